// The command log and the run-text builder ZQ_CR (library zq_shell_log).
//
// The command log is the table vtx070: one entry per record in its
// 64-character field VTX07E (longer texts are cut there; the other fields
// stay empty). ZQ_CR builds run texts and writes the log:
//
//   mode  returns                                   command log
//   0     accumulated + text + LF CR                -
//   1     accumulated + text padded/cut to width    text appended as an entry
//   2     accumulated + text + LF CR                text appended as an entry
//   3     accumulated + text padded/cut to width    -
//   4     accumulated + text + LF CR                -
//   98    accumulated                               every entry, trimmed, one a
//                                                   line (CR LF) to "command.log"
//                                                   in the current directory
//   99    accumulated                               emptied (opened exclusively,
//                                                   every row removed)
//   other accumulated + text padded/cut to 45       -
//
// Run texts built here end their lines with LF CR (bytes 10, 13), unlike
// the CR LF of logs and generated files.
//
// The log table is opened in work areas of its own and closed before ZQ_CR
// returns, so the caller's work areas are left as they were. A missing or
// damaged log table, or one held exclusively by another user, leaves the
// log unwritten; the returned text is built all the same.
#pragma once
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::shell {

std::string ZQ_CR(platform::Session& s, int mode, int width, std::string_view text,
                  std::string_view accumulated);

}  // namespace zq::shell
