// Small shared entry points: the help stub, the letter-spaced print helper
// and the routines that other code calls and that do nothing.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "codes/tables/codetables.hpp"

namespace zq::shell {

// Returns the topic upper-cased; no help is shown.
std::string ZQHELP(std::string_view topic);

// Prints one character at (row, column) in `font` on the page being built
// (the printing layer supplies it).
using PrintCharacter = std::function<void(double row, double column, char c, std::string_view font)>;
// ZQPRNTLINE: prints `text` one character at a time at `row`, starting at
// `column` and advancing by `step` for each character (letter-spaced print
// into form boxes). The fifth argument is not used.
void ZQPRNTLINE(const PrintCharacter& printer, double column, double row, double step, int unused,
                std::string_view text, std::string_view font);

// Routines that exist to be called and do nothing, whatever they are given.
using codes::QDBT0000;
template <class... A> void GETPRINTDE(A&&...) {}
template <class... A> void CTLD47801I(A&&...) {}
template <class... A> void DBFDBT(A&&...) {}
template <class... A> void CTLD367(A&&...) {}
template <class... A> void CTL48001A(A&&...) {}

}  // namespace zq::shell
