// Windows-1252 <-> UTF-8. Table data and files hold Windows-1252 bytes; only
// the GUI backends (and anything else that talks to a UTF-8 world) convert,
// and they do it here.
#pragma once
#include <string>
#include <string_view>

namespace zq::platform::gui {

// Every byte maps to a character; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, so the round trip is lossless for any byte string.
std::string cp1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte become `replacement`; malformed
// UTF-8 sequences become one `replacement` each.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

}  // namespace zq::platform::gui
