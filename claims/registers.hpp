// The processing register of an owner's batches and the closing of the
// completed ones.
//
// An owner is a provider, an institution or a clearing service; its batches
// (qdb200, owner index) below Closed ("G") are what the register lists and
// what closing looks at.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::claims {

class Tables;

// Close completed batches: for each batch of `owner` below Closed, in the
// owner index, the batch closes ("G", today) when no carrier row (qdb210)
// and no statement row (qdb240) is pending and it is Complete or Void, has
// a completed row, or has no rows at all. A batch left open whose status is
// Complete goes back to "D". A refused record lock leaves that batch as it
// was.
//
// Closing needs the register to have been previewed or printed first
// (`printed`), unless letter 4 of the [SYSTEM] settings string is "B".
// Returns "Complete", or "Error Not Printed or Downloaded" (nothing
// changed).
inline constexpr const char* kClosedAnswer = "Complete";
inline constexpr const char* kNotPrintedAnswer = "Error Not Printed or Downloaded";
std::string CTL09000(platform::Session& s, std::string_view owner, bool printed, std::string_view isysini);

// The lines of the processing register (132 columns): each batch of the
// owner below Closed with its batch type text at column 51; `detail` adds
// the carrier heading and one line per carrier row. The last line is the
// register's end line.
std::vector<std::string> CTL09001(platform::Session& s, std::string_view owner, bool detail);

// The owner line of the registers: "  Provider : ", "  Institution : " or
// "  Clearing Service : " (with "CS-" and the number) and the owner's name.
std::string ownerLine(Tables& db, std::string_view owner);

}  // namespace zq::claims
