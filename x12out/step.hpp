// The X12 compiles as steps of a translator run: COMPILEX12837=YES and the
// other families of x12out/family.hpp (COMPILEX12835=, 270, 271, 276, 277,
// 278, 834), each by the transaction of its X12Call.
//
// The dispatcher (translator/dispatcher.hpp) calls the compile head once per
// batch-carrier row of the run's batch (option 1), or, for one interchange
// per run (INTERCHANGECONTROL=CLEARING), option 0, option 2 per carrier and
// option 99; with a clearing service it first starts the clearing file and,
// with INTERCHANGENUMBERING=TYPEH, draws the clearing service's counter.
// The head runs without a window: run mode 2 when the display is OFF (no
// transmission), else 1 (the communications program is started when there
// is one). A failure goes to the run text and fails the run (StepContext::
// failed).
#pragma once
#include <string>

namespace zq::translator {
struct StepContext;
struct X12Call;
}  // namespace zq::translator

namespace zq::x12out {

std::string CTLD21300(const translator::StepContext& c, const translator::X12Call& call);
void startClearingFile(const translator::StepContext& c, const translator::X12Call& call);
void clearingNumbering(const translator::StepContext& c, const translator::X12Call& call);

}  // namespace zq::x12out
