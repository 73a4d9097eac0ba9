// The word and phrase dictionary of the second database: categories
// (vtx290), words (vtx300, 8 characters each), phrases (vtx320) and their
// text lines (vtx310, 72 characters each, keyed phrase id + line number in 4
// characters right-aligned, ended by a terminal row numbered "9999").
//
// Changes that touch several rows (saving a phrase's text, removing a
// phrase) lock every row first and change nothing when one is refused.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "platform/session.hpp"

namespace zq::codes {

inline constexpr size_t wordWidth = 8;
inline constexpr size_t phraseLineWidth = 72;

struct DictEntry {
    std::string id;     // "CA000001", "W0000001", "PH000001"
    std::string text;   // category name, word or phrase title (trailing blanks removed)
};

enum class DictChange { Done, Locked, NotFound, NotEmpty };

// ---- categories (id order)
std::vector<DictEntry> categories(platform::Session& s);
std::string addCategory(platform::Session& s);                       // new id, "" when refused
DictChange writeCategory(platform::Session& s, std::string_view id, std::string_view name);
// Removes a category that holds no word and no phrase.
DictChange removeCategory(platform::Session& s, std::string_view id);

// ---- words (alphabetical within a category)
std::vector<DictEntry> words(platform::Session& s, std::string_view category);
std::string addWord(platform::Session& s, std::string_view category);
DictChange writeWord(platform::Session& s, std::string_view id, std::string_view text);
DictChange removeWord(platform::Session& s, std::string_view id);
// The word's text without trailing blanks; "" when no word has the id.
std::string CTLD35705G(platform::Session& s, std::string_view wordId);

// ---- phrases (alphabetical by title within a category)
std::vector<DictEntry> phrases(platform::Session& s, std::string_view category);
std::string addPhrase(platform::Session& s, std::string_view category);
DictChange writePhraseTitle(platform::Session& s, std::string_view id, std::string_view title);
// Removes the phrase and every line row (the terminal row included).
DictChange removePhrase(platform::Session& s, std::string_view id);
// The phrase's text: its lines, trailing blanks removed, each ended by CR LF.
std::string phraseText(platform::Session& s, std::string_view id);
// Replaces the phrase's lines by `text` (lines split at CR, LF or CR LF; a
// line longer than 72 characters wrapped at its last blank within 72, or cut
// there when it has none; trailing empty lines dropped) and the terminal row.
DictChange savePhraseText(platform::Session& s, std::string_view id, std::string_view text);
// Line `line` of the phrase (trailing blanks removed), "" when absent.
std::string CTLD35707G(platform::Session& s, std::string_view phraseId, int line);

// The lines `text` is stored as.
std::vector<std::string> phraseLines(std::string_view text);
// The key of a line row: id + the number in 4 characters right-aligned.
std::string phraseLineKey(std::string_view id, int line);

}  // namespace zq::codes
