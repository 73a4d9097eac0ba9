// Pictures of entry fields: how a value is shown, what may be typed and what
// is stored back into the screen's variable.
//
// A picture text is an optional function part, "@" and letters ended by a
// blank, followed by a template:
//   "@!"                  free text, upper-cased
//   "999-99-9999"         a template; the literals are part of the stored value
//   "@R (999) 999-9999"   the same, but only the typed positions are stored
//                         ("2125551212")
//   "@N 99999.99"         a number: shown and stored right-aligned in the
//                         template's width with its decimals ("   12.50"),
//                         the form of an N field of that width
//   "@D"                  a date shown MM/DD/YY and stored as YYYYMMDD
//                         (blanks when empty); Picture::date() chooses the
//                         century form and the two-digit year window
// Template positions: 9 digit, # digit or sign, A letter, N letter or digit,
// X any character, ! any character upper-cased, L one of T F Y N, Y Y or N.
// Every other template character is a literal. A blank is accepted at every
// input position (an unfilled position). Values are Windows-1252 bytes.
#pragma once
#include <string>
#include <string_view>

namespace zq::platform::gui {

class Picture {
public:
    enum class Kind { Text, Template, Number, Date };

    Picture() = default;                      // free text of the field's width
    Picture(const char* text) : Picture(std::string_view(text)) {}
    Picture(std::string_view text);
    Picture(const std::string& text) : Picture(std::string_view(text)) {}
    static Picture number(int width, int decimals);
    static Picture date(bool century = false, int epoch = 1900);

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const std::string& mask() const { return mask_; }   // the template; empty for free text
    bool upper() const { return upper_; }
    bool raw() const { return raw_; }
    int width() const { return static_cast<int>(mask_.size()); }  // shown width; 0 for free text
    int decimals() const { return decimals_; }
    bool century() const { return century_; }
    int epoch() const { return epoch_; }

    // True when `pos` of the shown text is a literal of the template.
    bool isLiteral(size_t pos) const;
    // True when `c` may stand at `pos` of the shown text.
    bool accepts(size_t pos, char c) const;

    // Stored value -> shown text. Free text is padded or cut to `freeWidth`
    // (when not 0); every other kind is exactly width() characters.
    std::string display(std::string_view stored, size_t freeWidth = 0) const;

    // Shown text -> stored value. Returns false, leaving `stored` alone and
    // setting `error`, when the text breaks the picture (a letter in a digit
    // position, a date that does not exist, a number that does not fit).
    bool store(std::string_view shown, std::string& stored, std::string* error = nullptr,
               size_t freeWidth = 0) const;

    // The shown text after a user types `keys` into an empty field: typed
    // characters fill the input positions in order, literals are skipped
    // (a typed character equal to the literal in its way is taken as that
    // literal). A number or free text is taken as typed.
    std::string type(std::string_view keys, size_t freeWidth = 0) const;

private:
    bool storeTemplate(std::string_view shown, std::string& stored, std::string* error) const;
    bool storeNumber(std::string_view shown, std::string& stored, std::string* error) const;
    bool storeDate(std::string_view shown, std::string& stored, std::string* error) const;

    Kind kind_ = Kind::Text;
    std::string text_;
    std::string mask_;
    bool upper_ = false;
    bool raw_ = false;
    int decimals_ = 0;
    bool century_ = false;
    int epoch_ = 1900;
};

}  // namespace zq::platform::gui
