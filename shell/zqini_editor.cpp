// The zq.ini editor's file side: read the whole text, write it back.
#include "platform/messages.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"

namespace zq::shell {

std::string zqIniEditorText(platform::Session& s) {
    std::filesystem::path p = findZqIni(s.cwd());
    return p.empty() ? std::string() : platform::readFile(p);
}

// When no zq.ini is found, the text goes to a new one in the session's current directory, so the
// first save creates the file.
void zqIniEditorSave(platform::Session& s, std::string_view text) {
    std::filesystem::path p = findZqIni(s.cwd());
    if (p.empty()) p = s.cwd() / "zq.ini";
    platform::writeFileAtomic(p, text);
}

// Returns the text the editor is to show next and writes nothing itself. A "no", an empty pickFile
// or a cancelled choice gives back the given text unchanged.
std::string CTLD28100A(platform::Session& s, std::string_view text,
                       const std::function<std::optional<std::filesystem::path>()>& pickFile) {
    if (!s.messages().yesNo("WARNING ", "Replace current initialization file", false)) {
        return std::string(text);
    }
    std::optional<std::filesystem::path> picked = pickFile ? pickFile() : std::nullopt;
    if (!picked || picked->empty()) return std::string(text);
    return platform::readFile(*picked);
}

}  // namespace zq::shell
