/*
 * Handles tagged text by comparing characters at each position, without building a tree. The two
 * value readers share one scan and differ only in the callback that joins the values or stops at
 * the wanted one. Escaping and unescaping share one test for what counts as a code, which is what
 * makes them exact inverses for written values. Case is folded in the text only, so tags are
 * upper-cased before they are compared.
 */
#include "shell/tagged.hpp"

#include <cctype>
#include "platform/text.hpp"

namespace zq::shell {

namespace {

char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

using platform::upperAscii;

// True when `text` at `pos` starts with `what` (which is upper case),
// ignoring the case of `text`.
bool atNoCase(std::string_view text, size_t pos, std::string_view what) {
    // The length test lets callers pass a position at the end of the text. isCode relies on it
    // when "%" is the last character.
    if (what.empty() || pos + what.size() > text.size()) return false;
    for (size_t i = 0; i < what.size(); ++i) {
        if (up(text[pos + i]) != what[i]) return false;
    }
    return true;
}

// One left-to-right scan over the elements `tag`: at each position the
// closing tag is tested first (it ends the value), then the character is
// collected when inside an element, then the opening tag is tested (it
// starts a value and is skipped). `onValue` gets each value in order, an
// unclosed last element too, and returns false to stop.
template <class OnValue>
void scanElements(std::string_view text, std::string_view tag, OnValue onValue) {
    const std::string open = "<" + upperAscii(tag) + ">";
    const std::string close = "</" + upperAscii(tag) + ">";
    bool inside = false;
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (atNoCase(text, i, close) && inside) {
            inside = false;
            // Codes are turned back only after the element has been cut out, so an escaped closing
            // tag inside a value cannot end it early.
            if (!onValue(unescapeTagValue(value))) return;
            value.clear();
        }
        if (inside) value += text[i];
        if (atNoCase(text, i, open)) {
            inside = true;
            // The loop's own ++i completes the skip: for "<A>x" at 0, adding 2 and then 1 lands on
            // the x.
            i += open.size() - 1;
        }
    }
    if (inside) onValue(unescapeTagValue(value));
}

bool isCode(std::string_view text, size_t pos) {
    // "3C", "3E" or "25" after a "%" at pos - 1, any case.
    return atNoCase(text, pos, "3C") || atNoCase(text, pos, "3E") || atNoCase(text, pos, "25");
}

}  // namespace

std::string escapeTagValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '<') out += "%3C";
        else if (c == '>') out += "%3E";
        else if (c == '%' && isCode(value, i + 1)) out += "%25";
        else out += c;
    }
    return out;
}

std::string unescapeTagValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && isCode(value, i + 1)) {
            char a = up(value[i + 1]), b = up(value[i + 2]);
            out += (a == '2') ? '%' : (b == 'C' ? '<' : '>');
            // Skips the two code characters, so a "%" just produced is not taken as the start of
            // another code.
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string VTX_0001A(std::string_view text, std::string_view tag) {
    std::string all;
    scanElements(text, tag, [&](std::string v) { all += v; return true; });
    return all;
}

std::string VTX_0001B(std::string_view value, std::string_view tag) {
    const std::string t = upperAscii(tag);
    return "<" + t + ">" + escapeTagValue(value) + "</" + t + ">";
}

int VTX_0001C(std::string_view text, std::string_view name) {
    // Letter case is ignored but spacing is not: exactly one blank must stand on each side of the
    // name.
    const std::string decl = "<!ELEMENT " + upperAscii(name) + " (#PCDATA)>";
    for (size_t i = 0; i + decl.size() <= text.size(); ++i) {
        if (atNoCase(text, i, decl)) return 1;
    }
    return 0;
}

// An unclosed last element is not counted, though VTX_0001H can return it: for "<A>1</A><A>2" the
// count is 1 and element 2 is "2".
int VTX_0001G(std::string_view text, std::string_view tag) {
    const std::string close = "</" + upperAscii(tag) + ">";
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (atNoCase(text, i, close)) {
            ++n;
            i += close.size() - 1;
        }
    }
    return n;
}

// An empty result can also mean that the n-th element exists and is empty. The scan stops as soon
// as that element is reached.
std::string VTX_0001H(std::string_view text, std::string_view tag, int n) {
    std::string found;
    if (n < 1) return found;
    int k = 0;
    scanElements(text, tag, [&](std::string v) {
        if (++k == n) {
            found = std::move(v);
            return false;
        }
        return true;
    });
    return found;
}

// Does not know "%25", so "%253C" passes through unchanged, unlike in unescapeTagValue.
std::string VTX_0001I(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "%3E") { out += '>'; i += 2; }
        else if (text.substr(i, 3) == "%3C") { out += '<'; i += 2; }
        else out += text[i];
    }
    return out;
}

std::string VTX_0001J(std::string_view text) {
    // The first match wins, so the "<BR>" rule must stand before the plain "&LT;" rule that begins
    // the same way. Replacements are not scanned again: "&amp;gt;" becomes "&GT;" and does not go
    // on to ">".
    static const std::pair<std::string_view, std::string_view> rules[] = {
        {"&LT;BR&GT;", "<BR>"}, {"&AMP;GT;", "&GT;"}, {"&AMP;LT;", "&LT;"},
        {"&GT;", ">"},          {"&LT;", "<"},        {";GT;", "&gt;"},
        {";LT;", "&lt;"},
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& [from, to] : rules) {
            if (atNoCase(text, i, from)) {
                out += to;
                i += from.size();
                done = true;
                break;
            }
        }
        if (!done) out += text[i++];
    }
    return out;
}

}  // namespace zq::shell
