// Beautify of a conversion definition (CTLD36100A without its question).
#pragma once
#include <string>
#include <string_view>

namespace zq::conversion {

// FIELD= lines renumbered 1, 2 ... in the order they had and gathered under
// the [FIELDS] header; section headers ([CONFIG], [FIELDS], [TABLES])
// preceded by three empty lines and upper-cased; empty lines dropped and
// every line ended with CR LF. A FIELD= line that cannot be renumbered (no
// [FIELDS] header in the text, an empty name, or past entry 249) is kept as
// it was, so that Beautify never loses a line.
std::string beautify(std::string_view text);

}  // namespace zq::conversion
