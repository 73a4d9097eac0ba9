// The editor dialog shared by the text files of the administration
// program (command files, scripts, conversion definitions): the whole file in
// one entry, written back whole on "Save"; a file that cannot be written says
// so and the editor stays open with its text. "Note Pad" and the like open a
// file in the first of the text-editor programs that exists (else the
// desktop's handler), the file as one argument, never through a shell.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::conversion::ui {

using TextEditors = std::vector<std::string>;

bool isFile(const std::filesystem::path& p);
// The file's text, "" when it is missing; nothing (after a box) when it
// exists but cannot be read.
std::optional<std::string> readText(platform::Session& s, const std::filesystem::path& file);
// Writes the whole text; false (after a box) when it cannot.
bool writeText(platform::Session& s, const std::filesystem::path& file, const std::string& text);
void openInEditor(platform::Session& s, const std::filesystem::path& file, const TextEditors& editors);

// An extra button of the editor; its action returns true to close it.
struct Extra {
    std::string caption;
    std::function<bool()> action;
    bool shown = true;
};

// The editor: "Save" (without a file, `askName` chooses one), the extra
// buttons, an optional information line (id "info"), "Exit". The entry's id
// is "text".
void runEditor(platform::Session& s, const std::string& title, std::filesystem::path& file, std::string& text,
               const std::vector<Extra>& extras, const std::string& info = {},
               const std::function<std::optional<std::filesystem::path>()>& askName = {});

}  // namespace zq::conversion::ui
