// Tagged text: the flat angle-bracket files of the system (version.xml, the
// job-control file, archive, queue and support files). A tagged text is a
// string of elements "<TAG>value</TAG>" one after another: no nesting, no
// attributes, no line structure. Tags are compared without regard to case
// and written upper-cased.
//
// Values that hold "<" or ">" would break the element they stand in, so
// VTX_0001B writes them as "%3C" and "%3E", and writes a "%" that is followed
// by "3C", "3E" or "25" (any case) as "%25"; the readers VTX_0001A and
// VTX_0001H turn these three codes back. Every other value is written as it
// is, so files written elsewhere read as before and a value such as "50%"
// is unchanged in the file.
//
// A file of tagged text is written whole and replaced in one step
// (platform::writeFileAtomic), e.g.
//     writeFileAtomic(s.resolve("version.xml"),
//                     VTX_0001B("1.18", "VERSION") + VTX_0001B(date, "DATE"));
// and read whole (platform::readFile) before VTX_0001A picks values out.
#pragma once
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::shell {

// The value of the element `tag`; when the tag occurs several times the
// values are joined in file order; "" when absent.
std::string VTX_0001A(std::string_view text, std::string_view tag);
// The element: "<" TAG ">" value "</" TAG ">" with the tag upper-cased and
// the value escaped as described above.
std::string VTX_0001B(std::string_view value, std::string_view tag);
// 1 when the text holds the declaration "<!ELEMENT name (#PCDATA)>" (name
// compared without case), else 0.
int VTX_0001C(std::string_view text, std::string_view name);
// The number of elements `tag`, counted by their closing tags.
int VTX_0001G(std::string_view text, std::string_view tag);
// The value of the n-th element `tag` (n from 1); "" when there is none.
std::string VTX_0001H(std::string_view text, std::string_view tag, int n);
// "%3E" -> ">" and "%3C" -> "<" (exactly these, upper case).
std::string VTX_0001I(std::string_view text);
// HTML-entity clean-up, testing at each position, without regard to case and
// in this order: "&LT;BR&GT;" -> "<BR>", "&AMP;GT;" -> "&GT;",
// "&AMP;LT;" -> "&LT;", "&GT;" -> ">", "&LT;" -> "<", ";GT;" -> "&gt;",
// ";LT;" -> "&lt;"; every other character is copied.
std::string VTX_0001J(std::string_view text);

// Small file writers of the same family, each opening, writing and closing
// at once; the file is a name in the session's current directory. Every
// write replaces the file in one step (an append rewrites it whole).
// Failures are ignored (the return value tells them for callers that care).
//   VTX_0001E (text, file, mode): 1 creates the file, or replaces it, with
//     the text ("" empties it); 2 appends the text at the end (creating the
//     file when missing); 10 creates it like 1 and makes it read-only;
//     11 and 12 (hidden, system) create it like 1: Linux has no such
//     attributes.
//   VTX_0001F (text, file, mode) and VTX_0001D (text, ignored, file, mode):
//     modes 1 and 2 only.
bool VTX_0001E(platform::Session& s, std::string_view text, std::string_view file, int mode);
bool VTX_0001F(platform::Session& s, std::string_view text, std::string_view file, int mode);
bool VTX_0001D(platform::Session& s, std::string_view text, std::string_view ignored,
               std::string_view file, int mode);

// The escaping used by VTX_0001B and undone by the readers (exposed for
// writers that build elements by hand).
std::string escapeTagValue(std::string_view value);
std::string unescapeTagValue(std::string_view value);

}  // namespace zq::shell
