// Clean file copy: the CLEANFILECOPY= lines of a command file copy a file
// while removing every occurrence of a byte pattern, before the conversions
// read it.
//
//   CLEANFILECOPY=source,destination,pattern file
//
// Only lines longer than 18 characters count. After a PATH= line its value
// (upper-cased) and "\" go in front of each of the three names. The pattern
// file holds decimal byte codes, each ended by "," or "."; 999 stands for
// any byte; other characters are ignored, a number after the last separator
// too. Occurrences are removed from left to right without overlapping: a
// partial match that breaks gives back its first byte and matching goes on
// from the next one, so a pattern 13,10 takes the CR LF out of CR CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::translator {

// A pattern: byte values, -1 for "any byte".
std::vector<int> parseCleanPattern(std::string_view text);
// The source without the occurrences of the pattern; `removed` counts them.
std::string cleanBytes(std::string_view source, const std::vector<int>& pattern, long* removed = nullptr);

// One CLEANFILECOPY= line (as written) with the PATH= value seen last.
// Returns the log text (lines ended by LF CR); file errors also go to the
// "Alert" box.
std::string CTL52010(platform::Session& s, std::string_view line, std::string_view path);

// The pre-step of a run: every CLEANFILECOPY= line of the command file
// (first argument above 1000; anything else does nothing). Returns "".
std::string CTL52000C(platform::Session& s, int control, std::string_view commandFile);
// The same, returning the log lines of all copies (for the run's log).
std::vector<std::string> cleanCopies(platform::Session& s, std::string_view commandFile);

}  // namespace zq::translator
