#include "translator/steps.hpp"

#include "translator/dbo.hpp"
#include "x12out/step.hpp"

namespace zq::translator {

int x12Index(int transaction) {
    for (size_t i = 0; i < kX12Order.size(); ++i)
        if (kX12Order[i] == transaction) return static_cast<int>(i);
    return -1;
}

void installSteps(RunSteps& steps) {
    // One line per subsystem. Slots left empty say "not available in this
    // version" when a command file asks for them.
    steps.databaseExport = [](const StepContext& c) { CTLD44300(c, 1); };
    X12Step& x837 = steps.x12[static_cast<size_t>(x12Index(837))];
    x837.compile = [](const StepContext& c, const X12Call& call) { return x12out::CTLD21300(c, call); };
    x837.startClearingFile = [](const StepContext& c, const X12Call& call) { x12out::startClearingFile(c, call); };
    x837.clearingNumbering = [](const StepContext& c, const X12Call& call) { x12out::clearingNumbering(c, call); };
}

}  // namespace zq::translator
