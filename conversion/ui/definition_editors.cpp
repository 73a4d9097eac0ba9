/*
 * Opens conversion definition files in a text editor window. Each entry point resolves a path
 * against the session, reads the text and passes it to runEditor with a list of extra buttons, and
 * a failed read ends the call before a window appears. Three of the four also dig a source file
 * name out of the text, so that a button can open the data which the definition refers to. The
 * button callbacks capture locals by reference, so they are valid only while the entry point is
 * still running.
 */
#include "conversion/ui/definition_editors.hpp"

#include <cctype>
#include <filesystem>
#include <vector>

#include "conversion/acu.hpp"
#include "conversion/bcu.hpp"
#include "conversion/beautify.hpp"
#include "conversion/definition.hpp"
#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::conversion::ui {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
    // The cast to unsigned char matters because toupper has undefined behaviour for negative
    // values, which a plain char above 127 can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Lines split at every CR or LF, empty lines dropped.
std::vector<std::string> editorLines(std::string_view text) { return platform::nonEmptyLines(text); }

}  // namespace

void CTLD29900(platform::Session& s, int which, const TextEditors& editors) {
    // Any value other than 2 selects zq.fcu.
    const std::string name = which == 2 ? "zq.dbo" : "zq.fcu";
    fs::path file = s.resolve(name);
    auto text = readText(s, file);
    if (!text) return;
    std::vector<Extra> extras = {{"Note Pad", [&] { openInEditor(s, file, editors); return true; }}};
    runEditor(s, which == 2 ? "ZQ.DBO Editor" : "ZQ.FCU Editor", file, *text, extras);
}

void CTLD32600(platform::Session& s, const TextEditors& editors) {
    fs::path file = s.resolve("zq.ncu");
    auto text = readText(s, file);
    if (!text) return;
    fs::path source;
    for (const std::string& l : editorLines(*text)) {
        // The search runs on an uppercase copy, so the key matches in any case and anywhere in the
        // line, while the value is cut from the original line and keeps its case.
        const size_t at = upper(l).find("SOURCEFILE=");
        if (at == std::string::npos) continue;
        std::string v;
        // 11 is the length of "SOURCEFILE=". Spaces are dropped throughout the value, so
        // "SourceFile= my data.txt" gives "mydata.txt".
        for (char c : l.substr(at + 11))
            if (c != ' ') v += c;
        // There is no break, so the last matching line wins, and an empty value there clears an
        // earlier one.
        source = v.empty() ? fs::path() : s.resolve(v);
    }
    std::vector<Extra> extras = {
        {"Source File", [&] { openInEditor(s, source, editors); return false; }, isFile(source)}};
    runEditor(s, "ZQ.NCU Editor", file, *text, extras);
}

void CTLD42300(platform::Session& s, const std::string& name, const TextEditors& editors,
               const std::function<void(const std::string&)>& viewX12) {
    fs::path file = s.resolve(name);
    auto text = readText(s, file);
    if (!text) return;
    const std::string src = conversion::CTL38004(conversion::Definition::fromText(*text, 255), 1);
    // An empty name stays an empty path and is not resolved against the session.
    const fs::path source = src.empty() ? fs::path() : s.resolve(src);
    std::vector<Extra> extras = {
        {"Note Pad", [&] { openInEditor(s, file, editors); return true; }},
        {"Source", [&] { if (viewX12) viewX12(source.string()); return false; }, isFile(source)},
    };
    runEditor(s, "ACU Editor : " + name, file, *text, extras);
}

void CTLD36100(platform::Session& s, const std::string& startFolder, const std::string& given,
               const TextEditors& editors, const std::function<void(const std::string&)>& viewCsv) {
    fs::path file;
    // An existing file is opened directly; any other non-empty value becomes the picker's mask,
    // such as "ab*.bcu".
    if (!given.empty() && isFile(s.resolve(given))) {
        file = s.resolve(given);
    } else {
        const auto picked = s.kit->pickFile({.title = "Select a BCU file", .mask = given.empty() ? "*.bcu" : given,
                                             .folder = startFolder});
        // Cancelling the picker leaves file empty, and the editor then starts with empty text.
        if (picked && isFile(*picked)) file = *picked;
    }
    std::string text;
    if (!file.empty()) {
        auto t = readText(s, file);
        if (!t) return;
        text = *t;
    }
    const std::string src = conversion::CTL35802(conversion::Definition::fromText(text), 1, "?", "?", "?");
    const fs::path source = src.empty() ? fs::path() : s.resolve(src);
    // Uppercasing first lets "data.csv" and "DATA.Csv" both pass.
    const bool csv = upper(source.string()).ends_with("CSV") && isFile(source);
    std::vector<Extra> extras = {
        {"Note Pad", [&] {
             // Without a file on disk there is nothing to hand to the other editor.
             if (file.empty()) return false;
             openInEditor(s, file, editors);
             return true;
         }},
        {"Source", [&] { if (viewCsv) viewCsv(source.string()); return false; }, csv},
        {"Beautify", [&] {
             if (s.messages().yesNo("Beautify", "Beautify and Resequence Fields?", false)) text = conversion::beautify(text);
             return false;
         }},
    };
    // Opened without a file, "Save" asks where to write.
    auto askName = [&]() -> std::optional<fs::path> {
        const auto picked = s.kit->pickFile(
            {.title = "Save the BCU file as", .mask = "*.bcu", .folder = startFolder, .save = true});
        // A cancelled dialog and an empty name both come back as nullopt.
        if (!picked || picked->empty()) return std::nullopt;
        return fs::path(*picked);
    };
    runEditor(s, "Basic Conversion Utility Editor ", file, text, extras, {}, askName);
}

// ---- CSV viewer

}  // namespace zq::conversion::ui
