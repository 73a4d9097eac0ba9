/*
 * Upper-cases a help topic, a to z only whatever the locale, and places text character by
 * character through a caller-supplied printer.
 */
#include "shell/helpers.hpp"

namespace zq::shell {

std::string ZQHELP(std::string_view topic) {
    std::string t(topic);
    for (char& c : t) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}

void ZQPRNTLINE(const PrintCharacter& printer, double column, double row, double step, int /*unused*/,
                std::string_view text, std::string_view font) {
    if (!printer) return;
    // Column 10, step 2.5: the third character lands at 15.
    for (size_t i = 0; i < text.size(); ++i) {
        printer(row, column + step * static_cast<double>(i), text[i], font);
    }
}

}  // namespace zq::shell
