#include "translator/steps.hpp"

#include "conversion/acu.hpp"
#include "conversion/bcu.hpp"
#include "database/purge.hpp"
#include "translator/dbo.hpp"

namespace zq::translator {

int x12Index(int transaction) {
    for (size_t i = 0; i < kX12Order.size(); ++i)
        if (kX12Order[i] == transaction) return static_cast<int>(i);
    return -1;
}

void installSteps(RunSteps& steps) {
    // One line per subsystem. Slots left empty say "not available in this
    // version" when a command file asks for them.
    steps.purge = [](const StepContext& c) { database::runSystemPurge(c.s, c.settings.isysini); };
    steps.databaseExport = [](const StepContext& c) { CTLD44300(c, 1); };
    steps.basicConversion = [](const StepContext& c, char) {
        using K = CommandKey;
        return conversion::basicConversionStep(
            c.s, {.dataDir = c.dataDir.string(), .systemId = c.systemId, .providerId = c.provider,
                  .institutionId = c.institution, .sysini = c.settings.isysini, .display = c.display ? c.display : 'A',
                  .inPath = c.keys.get(K::InPath), .inFile = c.keys.get(K::InFile), .platform = c.keys.get(K::Platform),
                  .jobControl = c.keys.get(K::JobControl), .userPath = c.keys.get(K::UserPath),
                  .loadList = c.keys.loadList, .progress = c.status});
    };
    steps.x12Conversion = [](const StepContext& c, char) {
        using K = CommandKey;
        return conversion::acuConversionStep(
            c.s, {.dataDir = c.dataDir.string(), .systemId = c.systemId, .providerId = c.provider,
                  .institutionId = c.institution, .sysini = c.settings.isysini, .display = c.display ? c.display : 'A',
                  .inPath = c.keys.get(K::InPath), .inFile = c.keys.get(K::InFile),
                  .jobControl = c.keys.get(K::JobControl), .loadList = c.keys.loadList, .batchId = c.batchId,
                  .progress = c.status});
    };
}

}  // namespace zq::translator
