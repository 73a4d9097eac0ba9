#include "translator/steps.hpp"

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
}

}  // namespace zq::translator
