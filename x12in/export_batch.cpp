#include "x12in/export_batch.hpp"

#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::x12in {

char exportTarget(std::string_view type) {
    const std::string t = platform::upperAscii(platform::trimmed(type));
    if (t == "CSV") return 'A';
    if (t == "XML") return 'B';
    if (t == "DBF") return 'C';
    if (t == "ODBC") return 'D';
    if (t == "835") return 'E';
    if (t == "ACU") return 'F';
    return '\0';
}

std::string exportBatch(SetView& sv, std::string_view setType, std::string_view claimType) {
    const std::string type = sv.params.empty() ? std::string() : platform::upperAscii(platform::trimmed(sv.params[0]));
    std::string text = " Export Type : " + std::string(claimType) + "<BR>" + " Export To : " + type + "<BR>";
    const char target = exportTarget(type);
    if (target == '\0') return text;
    std::string what;
    if (target == 'F') {
        if (sv.call.posting) return text + sv.call.posting(sv, setType);
        what = "The posting of X12 " + std::string(setType) + " data";
    } else {
        what = "The " + std::string(setType) + " export";
    }
    sv.s.messages().alert({what + " is not available in this version."});
    return text + what + " is not available in this version.\r\n";
}

}  // namespace zq::x12in
