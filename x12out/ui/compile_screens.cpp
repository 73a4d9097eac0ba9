#include "x12out/ui/compile_screens.hpp"

#include <system_error>

#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"
#include "x12out/rows.hpp"
#include "x12out/script.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace gui = platform::gui;
namespace fs = std::filesystem;

namespace {

using platform::padded;

// The worker of a dialog, with its meter and status line.
WorkerResult runWorker(platform::Session& s, const HeadCall& call, gui::Kit& kit, gui::Meter& meter,
                       gui::Say& status, int viewFlag) {
    HeadCall c = call;
    c.meter = [&](int pct) {
        meter.set(pct);
        kit.pump();
    };
    c.status = [&](const std::string& text) {
        status.setText(" Status : " + text);
        kit.pump();
    };
    return compileCall(s, c, viewFlag);
}

std::string interactive(platform::Session& s, const HeadCall& call, const HeadState& h, gui::Kit& kit) {
    const Family& fam = *call.family;
    const std::string old = padded(call.navigation, 9);
    const std::string blankTail(16, ' ');
    std::string tail = blankTail;
    std::string result = EXIT21300(h.code, tail, fam.screen);
    const std::string id = h.clearing ? call.clearing : call.carrier;
    const std::string status =
        h.queued ? "Ready to retransmit file\r" + h.file.string() : std::string("Ready to compile and transmit");

    gui::Dialog dlg(kit, fam.title(), 40, 10, 420, 630);
    dlg.say(15, 20, "  Batch : " + h.label, 500);
    dlg.say(35, 20, (h.clearing ? "Clearing Service : " : "Carrier : ") + h.name, 500);
    gui::Say& statusLine = dlg.say(55, 20, " Status : " + status, 520);
    dlg.say(95, 20, "         File to Transmit : " + h.file.string(), 530);
    dlg.say(115, 20, " Transmission Claim Count : ", 500);
    dlg.say(135, 20, "Transmission Dollar Value : ", 500);
    gui::Meter& meter = dlg.meter(165, 20, 520);
    meter.set(h.queued ? 100 : 0);

    auto transmit = [&] {
        WorkerResult w = runWorker(s, call, kit, meter, statusLine, 0);
        tail = w.tail;
        if (w.ok && w.transmitted) {
            std::vector<std::string> held;
            for (const auto& h : w.assembly.heldBack) held.push_back(h.invoice);
            CTLD21300G(s, call, w.dataFile, held);
        } else if (w.ok) {
            // Nothing was sent: nothing is asked, nothing marked.
            kit.message(fam.title(), "The communications program was not found: " + w.dataFile.string() +
                                         " was written but not sent.\rSend it, then use \"Update as Complete\".");
        }
        result = EXIT21300(h.code, tail, fam.screen);
        dlg.end(1);
    };
    auto elsewhere = [&](const char* screen, const std::string& withTail) {
        result = EXIT21300(screen + old.substr(0, 3) + old.substr(6, 3), withTail, fam.screen);
        dlg.end(1);
    };
    const int row1 = 200, row2 = 240, row3 = 280;
    if (!h.queued) {
        dlg.button(row1, 20, "Compile and Transmit " + std::string(fam.dialogName) + " Batch", transmit, {.width = 288});
        dlg.button(row2, 20, "Create 276", [&] { elsewhere("437", padded(call.carrier, 8) + call.batch + std::string(10, ' ')); },
                   {.width = 120});
    } else {
        dlg.button(row1, 20, "Retransmit " + std::string(fam.dialogName) + " Batch", transmit, {.width = 288});
        dlg.button(row2, 20, "Purge", [&] {
            CTL21336(s, call.institution, call.provider, call.batch, id);
            elsewhere(fam.screen, blankTail);
        }, {.width = 120});
    }
    if (fam.claimFormButton)
        dlg.button(row1, 316, "Print CMS-1500",
                   [&] { elsewhere("059", padded(call.carrier, 8) + call.batch + std::string(10, ' ')); },
                   {.width = 128});
    dlg.button(row1, 452, "Update as Complete", [&] {
        CTLD21300G(s, call, h.file);
        result = EXIT21300(h.code, tail, fam.screen);
        dlg.end(1);
    }, {.width = 160});
    dlg.button(row2, 160, "View", [&] {
        WorkerResult w = runWorker(s, call, kit, meter, statusLine, 1);
        tail = w.tail;
        std::error_code ec;
        if (!call.viewer)
            kit.message(fam.title(), "The X12 viewer is not available in this version.");
        else if (w.ok && !w.dataFile.empty() && std::filesystem::is_regular_file(w.dataFile, ec))
            call.viewer(w.dataFile);
        result = EXIT21300(h.code, tail, fam.screen);
        dlg.end(1);
    }, {.width = 120});
    dlg.button(row2, 300, "Data Comm.", [&] {
        if (call.comm)
            call.comm(call.programCode, call.systemValue, call.passThrough, call.baseDir, call.dataDir.string(), "");
    }, {.width = 120});
    dlg.button(row2, 440, "Script", [&] { scriptEditor(s, fam, h.scriptKey, id, h.name, call); }, {.width = 140});
    dlg.button(row3, 440, "Exit", [&] {
        result = EXIT21300(h.code, tail, fam.screen);
        dlg.end(0);
    }, {.width = 140});
    dlg.run();
    s.areas().closeAll();
    return result;
}

std::string progress(platform::Session& s, const HeadCall& call, const HeadState& h, gui::Kit& kit) {
    const Family& fam = *call.family;
    std::string result = EXIT21300(h.code, std::string(16, ' '), fam.screen);
    gui::Dialog dlg(kit, fam.title(), 150, 120, 270, 520);
    gui::Say& statusLine =
        dlg.say(15, 20, std::string(" Status : ") + (h.queued ? "Ready to retransmit file" : "Ready "), 360);
    gui::Meter& meter = dlg.meter(60, 20, 360);
    meter.set(h.queued ? 100 : 0);
    dlg.onInit([&] {
        WorkerResult w = runWorker(s, call, kit, meter, statusLine, 0);
        result = EXIT21300(h.code, w.tail, fam.screen);
        dlg.end(1);
    });
    dlg.run();
    return result;
}

}  // namespace

std::string CTLD21300(platform::Session& s, const HeadCall& in, gui::Kit& kit) {
    if (in.runMode == 2) return CTLD21300(s, in);
    HeadCall call = in;
    HeadState h = headState(s, call);
    if (auto done = headWithoutCompile(s, call, h)) return *done;
    return call.runMode == 0 ? interactive(s, call, h, kit) : progress(s, call, h, kit);
}

// ---- the script editor

namespace {

// The storing and cleaning companions of each family's editor.
struct ScriptCompanions {
    int transaction;
    bool (*store)(platform::Session&, std::string_view, const std::vector<std::string>&);
    void (*clean)(platform::Session&);
};
constexpr ScriptCompanions kScriptCompanions[] = {
    {837, UPD21304, CTLD21300E}, {835, UPD43904, CU43904}, {270, UPD42504, CU42504},
    {271, UPD42604, CU42604},    {276, UPD43704, CU43704}, {277, UPD43804, CU43804},
};

const ScriptCompanions& companionsOf(const Family& family) {
    for (const ScriptCompanions& c : kScriptCompanions)
        if (c.transaction == family.transaction) return c;
    return kScriptCompanions[0];
}

}  // namespace

void CTLD21304(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, claimFamily(), key, carrier, name, call);
}
void CTLD43904(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, family(835), key, carrier, name, call);
}
void CTLD42504(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, family(270), key, carrier, name, call);
}
void CTLD42604(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, family(271), key, carrier, name, call);
}
void CTLD43704(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, family(276), key, carrier, name, call);
}
void CTLD43804(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call) {
    scriptEditor(s, family(277), key, carrier, name, call);
}

void scriptEditor(platform::Session& s, const Family& family, std::string_view key, std::string_view carrier,
                  std::string_view name, const HeadCall& call) {
    const ScriptCompanions& companions = companionsOf(family);
    gui::Kit& kit = *s.kit;
    const std::string owner = padded(key, 17);
    std::string text;
    {
        RowReader r(s);
        for (const Row& row : r.all("qdb360", 1, owner)) {
            if (row.sub("QDB36A", 18, 4) == "9999") continue;
            std::string line = row.str("QDB36B");
            line.erase(line.find_last_not_of(' ') == std::string::npos ? 0 : line.find_last_not_of(' ') + 1);
            text += line + "\r\n";
        }
    }
    // The work file is private to this run (another user of the data
    // directory editing the same owner's script has a file of its own) and
    // readable by its owner only: a script may hold a logon and password.
    const fs::path file = s.scratch(trimmed(owner.substr(0, 8)) + ".txt");
    try {
        platform::writeFileAtomic(file, text, 0600);
    } catch (const std::exception&) {
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    struct RemoveAfter {
        fs::path f;
        ~RemoveAfter() {
            std::error_code e;
            fs::remove(f, e);
        }
    } removeAfter{file};

    auto store = [&] {
        platform::writeFileAtomic(file, text, 0600);
        std::vector<std::string> lines;
        std::string cur;
        for (char ch : text) {
            if (ch == '\n') {
                lines.push_back(cur);
                cur.clear();
            } else if (ch != '\r') {
                cur.push_back(ch);
            }
        }
        if (!cur.empty()) lines.push_back(cur);
        if (!companions.store(s, owner, lines))
            s.messages().alert({"Transmission Script Editor", "The script could not be stored: a line is locked."});
        companions.clean(s);
    };
    gui::Dialog dlg(kit, "Transmission Script Editor", 20, 40, 460, 600);
    gui::Memo& memo = dlg.memo(10, 10, 330, 540, text);
    memo.setId("script");
    dlg.say(350, 10, std::string(carrier) + "  " + std::string(name), 540);
    dlg.button(385, 20, "Save", [&] {
        store();
        dlg.end(1);
    }, {.width = 120});
    dlg.button(385, 200, "Run Script", [&] {
        store();
        if (call.comm)
            call.comm(call.programCode, call.systemValue, call.passThrough, call.baseDir, call.dataDir.string(),
                      file.string());
        dlg.end(2);
    }, {.width = 120});
    dlg.button(385, 380, "Exit", [&] { dlg.end(0); }, {.width = 120});
    dlg.run();
    s.areas().closeAll();
}

// ---- the print dialog and the segment dump

std::vector<std::string> dumpPageHeader(std::string_view batchLabel, std::string_view carrierName, size_t page,
                                        std::string_view date, std::string_view time, const Family& family) {
    return {std::string("ANSI ") + family.dialogName + " File Printing (80 column segment dump)",
            "  Batch : " + std::string(batchLabel), "Carrier : " + std::string(carrierName),
            "      Page :" + std::to_string(page), "Print Time : " + std::string(time),
            "Print Date : " + std::string(date), std::string(80, '=')};
}

std::vector<std::vector<std::string>> segmentDump(std::string_view x12, std::string_view batchLabel,
                                                  std::string_view carrierName, std::string_view date,
                                                  std::string_view time, const Family& family) {
    constexpr size_t kLinesPerPage = 50;
    const char terminator = x12.size() > 105 ? x12[105] : '~';
    const std::string rule(80, '='), dashes(80, '-');
    std::vector<std::vector<std::string>> pages;
    auto newPage = [&] { pages.push_back(dumpPageHeader(batchLabel, carrierName, pages.size() + 1, date, time, family)); };
    newPage();
    size_t onPage = 0, number = 0;
    auto add = [&](std::string line) {
        if (onPage == kLinesPerPage) {
            pages.back().push_back(rule);
            pages.back().push_back("Continued on next page.");
            newPage();
            onPage = 0;
        }
        pages.back().push_back(std::move(line));
        ++onPage;
    };
    std::string_view rest = x12;
    while (!rest.empty()) {
        // One segment (line breaks between segments are not printed).
        while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
        if (rest.empty()) break;
        size_t end = rest.find(terminator);
        std::string_view segment = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(segment.size());
        for (size_t at = 0; at < segment.size(); at += 80)
            add("<" + std::to_string(++number) + "> " + std::string(segment.substr(at, 80)));
        add(dashes);
    }
    pages.back().push_back(std::string("End of ") + family.dialogName + " File Printing.");
    return pages;
}

void CTLD21303(platform::Session& s, const fs::path& dataFile, std::string_view batch, std::string_view carrierName) {
    printDialog(s, claimFamily(), dataFile, batch, carrierName);
}

void CTLD43903(platform::Session& s, const fs::path& dataFile, std::string_view batch, std::string_view carrierName) {
    printDialog(s, family(835), dataFile, batch, carrierName);
}

std::vector<std::vector<std::string>> CTLD43907(std::string_view x12, std::string_view batchLabel,
                                                std::string_view carrierName, std::string_view date,
                                                std::string_view time) {
    return segmentDump(x12, batchLabel, carrierName, date, time, family(835));
}

std::vector<std::string> CTLD43908(std::string_view batchLabel, std::string_view carrierName, size_t page,
                                   std::string_view date, std::string_view time) {
    return dumpPageHeader(batchLabel, carrierName, page, date, time, family(835));
}

void printDialog(platform::Session& s, const Family& family, const fs::path& dataFile, std::string_view batch,
                 std::string_view carrierName) {
    std::error_code ec;
    if (!fs::is_regular_file(dataFile, ec)) return;
    gui::Kit& kit = *s.kit;
    const std::string name = family.dialogName;   // "X12 837"
    gui::Dialog dlg(kit, name + " Print", 120, 160, 300, 480);
    dlg.button(20, 40, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 240});
    dlg.button(60, 40, "Print 80 Column Segment Dump", [&] {
        // CTLD21307: the dump on the default printer, one say per line.
        gui::Dialog wait(kit, "Printing", 200, 200, 260, 440);
        wait.say(15, 20, "Printing " + name + " File ....", 200);
        wait.show();
        const auto pages = segmentDump(platform::readFile(dataFile), batchLabel(batch), carrierName,
                                       shell::dateText(s, platform::Date::today()), shell::timeText(), family);
        auto printer = kit.startPrint({.title = " " + name + " File "});
        printer->setFont({.face = "Courier New", .points = 9});
        for (const auto& page : pages) {
            printer->startPage();
            int row = 0;
            for (const std::string& line : page) printer->say(row++, 0, line);
            printer->endPage();
        }
        printer->end();
        wait.end();
    }, {.width = 240});
    dlg.button(100, 40, "Exit", [&] { dlg.end(0); }, {.width = 240});
    dlg.run();
}

}  // namespace zq::x12out
