/*
 * Runs the remittance dialogs and passes the work behind them to the batch, que, archive and
 * script functions. Screens 412, 411 and 414 form a loop: each returns a navigation code, and a
 * batch id appended to that code tells the next screen which batch to open. Between calls they
 * share only the session and the caller's RemitContext, so batch data is read again whenever a
 * screen opens. Lists that can change while open have a load lambda, which must run before the
 * Browse is built and again before its refresh. One script runner serves both the 835 header and
 * the 997 screen.
 */
#include "remit/ui/screens.hpp"

#include <chrono>
#include <ctime>

#include "codes/tables/codetables.hpp"
#include "conversion/ui/progress_dialog.hpp"
#include "database/filearchive.hpp"
#include "database/ids.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "remit/batches.hpp"
#include "remit/que.hpp"
#include "shell/dates.hpp"
#include "x12out/script.hpp"

namespace zq::remit::ui {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using platform::padded;
using platform::padTo;
using platform::trimmed;

namespace {

// An empty path, a missing file or anything but a regular file gives an empty text, so the screen
// shows its label with nothing after it. The error_code overloads report trouble through ec
// instead of throwing into the dialog. A file of three bytes reads "3 Bytes".
std::string fileSize(const fs::path& file) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return "";
    return std::to_string(fs::file_size(file, ec)) + " Bytes";
}

// Follows the rule of fileSize for paths without a regular file: the text is empty.
std::string fileDate(platform::Session& s, const fs::path& file) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return "";
    const auto t = fs::last_write_time(file, ec);
    // The file clock may count from another epoch than the system clock, so its value can't be
    // handed to to_time_t directly. The file's age relative to now is taken on the file clock and
    // laid onto the system clock's now, then cast to the system clock's own precision.
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        t - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t tt = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm counts years from 1900 and months from 0, hence the two corrections: tm_year 124 and
    // tm_mon 0 become January 2024. The day is the one in the local time zone, as localtime_r
    // filled it.
    return shell::dateText(s, platform::Date::fromYMD(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

// "Select Insurance Carrier": the id, or "?".
std::string pickCarrier(platform::Session& s, std::string_view heading, size_t gap, bool sorts) {
    // Both lambdas below work on these three by reference. The list starts in the order
    // carrierRows gives for byName false.
    bool byName = false;
    std::vector<std::pair<std::string, std::string>> rows;
    gui::RowsSource src;
    // Refills rows and src together, in the same order. Select relies on this: it uses the
    // position in the list as an index into rows, so a list line and its id must never drift
    // apart.
    auto load = [&] {
        rows = carrierRows(s, byName);
        std::vector<std::string> lines;
        // The gap widens the space between id and name to suit the caller's heading: with 5,
        // carrier I0000001 shows as "I0000001     ACME HEALTH".
        for (const auto& [id, name] : rows) lines.push_back(id + std::string(gap, ' ') + name);
        src = gui::RowsSource::lines(lines);
    };
    load();
    // Only Select replaces this value, so leaving in another way returns "?", which callers test
    // for as "no carrier chosen".
    std::string chosen = "?";
    gui::Dialog dlg(*s.kit, "Select Insurance Carrier", 60, 60, 460, 580);
    gui::Browse& list = dlg.browse(10, 10, 280, 490, src, {.columns = {{std::string(heading), 60}}});
    list.setId("Carriers");
    dlg.button(310, 10, "Select", [&] {
        // With no carriers there is no row to index, so Select does nothing and the dialog stays
        // open.
        if (rows.empty()) return;
        chosen = rows[list.current()].first;
        dlg.end(1);
    });
    if (sorts) {
        // The flag has to change before load() reads it, and the refresh has to come last so that
        // the list draws the new lines.
        dlg.button(310, 90, "ID", [&] { byName = false; load(); list.refresh(); });
        dlg.button(310, 170, "Name", [&] { byName = true; load(); list.refresh(); });
    }
    dlg.button(310, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

// "Select Achival File": an archive id, or "N" on "Exit".
std::string pickArchive(platform::Session& s, const fs::path& dataDir) {
    std::vector<std::pair<std::string, std::string>> rows;
    gui::RowsSource src;
    auto load = [&] {
        rows.clear();
        std::vector<std::string> lines;
        for (const std::string& l : database::fileArchiveLines(s)) {
            // An archive line carries the id in its first 8 characters and the description from
            // the tenth on; the character between is skipped. A line of 9 characters or fewer gets
            // an empty description, which also keeps substr within the text.
            const std::string id = l.substr(0, 8);
            const std::string desc = trimmed(l.size() > 9 ? l.substr(9) : "");
            rows.emplace_back(id, desc);
            // The list shows the id in its twoLetterId form, while rows keeps the full 8
            // characters that the caller needs.
            lines.push_back(twoLetterId(id) + "   " + desc);
        }
        src = gui::RowsSource::lines(lines);
    };
    load();
    std::string chosen = "N";
    gui::Dialog dlg(*s.kit, "Select Achival File", 60, 30, 460, 610);
    gui::Browse& list = dlg.browse(10, 10, 280, 530, src, {.columns = {{"File ID          Description", 70}}});
    list.setId("Archive");
    dlg.button(310, 10, "Select", [&] {
        if (rows.empty()) return;
        chosen = rows[list.current()].first;
        dlg.end(1);
    });
    dlg.button(310, 90, "Copy File into Archive", [&] {
        // The archive function asks for its file through this callback. Leaving the file picker
        // without a choice hands it an empty path.
        database::CTLD40900D(s, dataDir, [&](const std::string& title, const std::string& mask) {
            return s.kit->pickFile({.title = title, .mask = mask}).value_or("");
        });
        // The copy may have added an archive entry, so the rows are read again before the list is
        // redrawn.
        load();
        list.refresh();
    }, {.width = 160});
    dlg.button(310, 440, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

// The texts of one script run: the remittance ("J", ".rnf") or the
// acknowledgement ("L", ".raf") script.
struct ScriptTexts {
    // Last character of the script's key, after the carrier id padded to 16 characters.
    char type;
    // Makes the name of the receive file together with the carrier id, dot included.
    const char* extension;
    const char* olderTitle;
    const char* detectedTitle;
    const char* archiveQuestion;
    const char* description;
};
constexpr ScriptTexts kRemitScript{'J', ".rnf", "Older Remittance File Detected", "Remittance File Detected",
                                   "Archive Remittance File?", "Remittance Carrier:"};
constexpr ScriptTexts kAckScript{'L', ".raf", "Older Acknowledgemnt File Detected", "Acknowledgement File Detected",
                                 "Archive Acknowledgement File?", "Acknowledgement Carrier:"};

// Runs the carrier's script; returns the archive id the file source was
// redirected to ("" when it was not).
std::string runScript(platform::Session& s, const RemitContext& c, std::string_view carrierId,
                      const ScriptTexts& t) {
    gui::Kit& kit = *s.kit;
    const std::string carrier = trimmed(carrierId);
    if (!c.runComm) {
        kit.notAvailable("Running a communications script");
        return {};
    }
    // Carrier I0000001 with the remittance script receives into I0000001.rnf in the data
    // directory; the acknowledgement script uses I0000001.raf. The send file is I0000001.tcf for
    // both.
    const fs::path receive = c.dataDir / (carrier + t.extension);
    const fs::path send = c.dataDir / (carrier + ".tcf");
    std::error_code ec;
    // The check after the run looks only at whether this file exists, so an older one is offered
    // for deletion before the script starts. The default answer keeps it.
    if (fs::exists(receive, ec) && kit.yesNo(t.olderTitle, "Delete the Old File?", false)) fs::remove(receive, ec);
    {
        // The expanded script holds the logon and password: it is written
        // into a folder private to this run and goes with it.
        x12out::ScriptFolder folder(s);
        std::string error;
        // The script is looked up by carrier and type: "I0000001", eight blanks and "J" for the
        // remittance script. An empty path means the expansion failed, with the reason in error.
        const fs::path script =
            x12out::CTLD21300H(s, padded(carrier, 16) + std::string(1, t.type), folder.file(carrier + ".txt"),
                               c.institutionId, c.providerId, "", carrier, send, receive, {}, "", error);
        if (script.empty()) {
            kit.message("Script Not Run", "The script of carrier " + carrier + " cannot be expanded: " + error);
            return {};
        }
        // This call has to stay inside the block: the script file lives in the private folder,
        // which goes when folder leaves scope. The communications program must therefore be done
        // with it when runComm returns.
        c.runComm(script.string());
    }
    // runComm returns no result, so the presence of the receive file is what counts as something
    // received.
    if (!fs::exists(receive, ec)) return {};
    if (!kit.yesNo(t.detectedTitle, t.archiveQuestion, false)) return {};
    const std::string description = std::string(t.description) + carrier + " " +
                                    shell::dateText(s, platform::Date::today()) + " " + shell::timeText();
    // The copy comes before the deletion question below. If it fails, the id is empty and the
    // function leaves with the received file still in place.
    const std::string id = CTLD41800H(s, c.dataDir, receive.string(), description);
    if (id.empty()) {
        kit.message("File Not Archived", "The received file could not be copied into the file archive; it is kept.");
        return {};
    }
    std::string redirected;
    // Redirecting and deleting are separate choices. Declining the redirect still leaves the copy
    // in the archive, but its id isn't returned, so the caller's source stays as it was.
    if (kit.yesNo("Redirect Batch Header Source", "Update Batch Header to Archive?", false)) redirected = id;
    if (kit.yesNo("Delete Source File", "Delete Original File?", false)) fs::remove(receive, ec);
    return redirected;
}

}  // namespace

std::string batchOfCode(std::string_view code, std::string_view remembered) {
    // A full code is 9 characters of navigation followed by a 12-character batch id, 21 in all:
    // "411412412RB0000000001" gives "RB0000000001". A bare code such as "412411412" is too short
    // and falls back to the remembered batch.
    if (code.size() >= 21) return std::string(code.substr(9, 12));
    return std::string(remembered);
}

// ---------------------------------------------------------------- 412

std::string CTLD41200(platform::Session& s, std::string_view, const RemitContext& c) {
    gui::Kit& kit = *s.kit;
    std::vector<BatchRow> rows;
    gui::RowsSource src;
    // Reads the batches and their display lines in one pass, so that the list position chosen
    // under Select is also the index into rows.
    auto load = [&] {
        rows = remitBatchRows(s);
        std::vector<std::string> lines;
        for (const BatchRow& r : rows) lines.push_back(batchListLine(r));
        src = gui::RowsSource::lines(lines);
    };
    load();
    // The code returned when the dialog ends without a button having set another one, as on Exit.
    std::string next = "000412412";
    gui::Dialog dlg(kit, "X12 835 Remittance Notice Batch Processing", 30, 30, 450, 610);
    gui::Browse& list = dlg.browse(10, 10, 300, 550, src, {.columns = {{std::string(kBatchHeading), 72}}});
    list.setId("Batches");
    dlg.button(330, 10, "Select", [&] {
        if (rows.empty()) return;
        const BatchRow& r = rows[list.current()];
        // Status "A" leads to the batch header, where the file can still be fetched and processed;
        // other statuses lead to the posting view. Batch RB0000000001 in status "A" gives
        // "411412412RB0000000001".
        next = (r.status == "A" ? "411412412" : "414412412") + r.batch;
        dlg.end(1);
    });
    dlg.button(330, 90, "Create Batch", [&] {
        // "Batch Source Selection".
        char source = 0;
        {
            gui::Dialog pick(kit, "Batch Source Selection", 160, 170, 260, 470);
            pick.button(20, 20, "Online", [&] { source = 'B'; pick.end(1); });
            pick.button(20, 110, "File Archival", [&] { source = 'C'; pick.end(1); }, {.width = 100});
            pick.button(60, 110, "Exit", [&] { pick.end(0); });
            pick.run();
        }
        if (source == 0) return;
        const std::string carrier = pickCarrier(s, "System ID            Carrier Name", 5, false);
        if (carrier == "?") return;
        // For an online batch the carrier id itself serves as the file source; otherwise it is the
        // id picked from the archive.
        const std::string fileSource = source == 'B' ? carrier : pickArchive(s, c.dataDir);
        const std::string batch = createRemitBatch(s, c.owner(), carrier, fileSource);
        // An empty id means that the batch table was locked. The list stays open, so the user can
        // try again.
        if (batch.empty()) {
            kit.message("Batch Not Created", "The remittance batch table is locked by another user.");
            return;
        }
        // A new batch goes straight to its header instead of back to the list.
        next = "411412412" + batch;
        dlg.end(1);
    }, {.width = 100});
    dlg.button(330, 200, "Register", [&] {
        // The register code carries the owner where the batch codes carry a batch id: with no
        // institution and provider P0000001 it is "089412412P0000001".
        next = "089412412" + c.owner();
        dlg.end(1);
    });
    dlg.button(330, 480, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return next;
}

// ---------------------------------------------------------------- 411

std::string CTLD41100(platform::Session& s, std::string_view code, const RemitContext& c, std::string_view remembered) {
    gui::Kit& kit = *s.kit;
    const std::string batch = batchOfCode(code, remembered);
    // The batch is looked up before anything is drawn, because the lambdas below dereference h. An
    // unknown batch leads back to the list.
    std::optional<BatchHeader> h = remitBatch(s, batch);
    if (!h) {
        kit.message("Batch Not Found", "Remittance batch " + batch + " is not on file.");
        return "412411412";
    }
    const codes::CodeTable* statusTable = codes::codeTable(22);
    std::string idText, carrierText, statusText, sourceText, sizeText, dateText;
    // Fills the six texts from h. It runs once before the dialog is built, since the labels copy
    // the texts at that point, and again through refresh.
    auto show = [&] {
        // When the source maps to no file name the path is left empty rather than joined to the
        // data directory, which would point at the directory itself. The raw source is then shown,
        // with no size or date.
        const fs::path file = remitSourceFile(h->fileSource).empty()
                                  ? fs::path()
                                  : c.dataDir / remitSourceFile(h->fileSource);
        idText = h->batch;
        carrierText = h->carrierName;
        // Without the code table the stored status code is shown as it is.
        statusText = statusTable ? trimmed(codes::codeText(*statusTable, h->status)) : h->status;
        sourceText = file.empty() ? h->fileSource : file.filename().string();
        sizeText = fileSize(file);
        dateText = fileDate(s, file);
    };
    show();
    gui::Dialog dlg(kit, "X12 835 Remittance Notice Batch Header", 40, 40, 340, 580);
    gui::Say& sId = dlg.say(20, 20, "Reconciliation Batch ID: " + idText);
    gui::Say& sCarrier = dlg.say(45, 20, "Carrier: " + carrierText);
    gui::Say& sStatus = dlg.say(70, 20, "Status: " + statusText);
    gui::Say& sSource = dlg.say(95, 20, "File Source: " + sourceText);
    gui::Say& sSize = dlg.say(120, 20, "File Source Size: " + sizeText);
    gui::Say& sDate = dlg.say(145, 20, "File Source Date: " + dateText);
    // Reads the batch again, because a script run may have changed its file source. If the batch
    // can't be read now, the former header is kept, so h always holds a value.
    auto refresh = [&] {
        if (auto again = remitBatch(s, batch)) h = again;
        show();
        sId.setText("Reconciliation Batch ID: " + idText);
        sCarrier.setText("Carrier: " + carrierText);
        sStatus.setText("Status: " + statusText);
        sSource.setText("File Source: " + sourceText);
        sSize.setText("File Source Size: " + sizeText);
        sDate.setText("File Source Date: " + dateText);
    };
    dlg.button(200, 20, "Process", [&] {
        // The 835 mapping is the [X12835] section of the data directory's
        // zq.cfg: without it the run could only stop on a mapping error.
        const fs::path cfg = platform::resolvePath("zq.cfg", c.dataDir);
        std::error_code ec;
        const bool mapped = fs::is_regular_file(cfg, ec) &&
                            platform::upperAscii(platform::readFile(cfg)).find("[X12835]") != std::string::npos;
        if (!mapped) {
            kit.message("Process X12 Remittance File",
                        "There is no X12 835 configuration: the [X12835] section is not in " + cfg.string() +
                            ".\rAdd it to zq.cfg (Editors) before processing the remittance file.");
            return;
        }
        if (!kit.yesNo("Process X12 Remittance File", "Are you sure?", false)) return;
        // The source is taken from h at the moment of the click, so a redirect made by Run Script
        // just before is honoured. The run shows its own problems, and the header closes
        // afterwards whatever the outcome.
        CTLD41300(s, c, 'A', batch, remitSourceFile(h->fileSource));
        dlg.end(1);
    });
    dlg.button(200, 110, "Run Script", [&] {
        if (!kit.yesNo("Run the Remittance Script", "Are you sure?", false)) return;
        const std::string archived = runScript(s, c, h->carrier, kRemitScript);
        // Only a non-empty archive id changes the batch. If the update is refused because of a
        // lock, the archive copy remains and the batch keeps its old source.
        if (!archived.empty() && !redirectBatchSource(s, batch, archived))
            kit.message("Batch Not Updated", "The batch is locked by another user; its file source is unchanged.");
        refresh();
    }, {.width = 90});
    dlg.button(200, 220, "Cancel", [&] { dlg.end(0); });
    dlg.button(200, 310, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return "412411412";
}

// ---------------------------------------------------------------- 413

RemitResult CTLD41300(platform::Session& s, const RemitContext& c, char display, std::string_view batch,
                      std::string_view sourceFile) {
    RemitArgs a;
    a.dataDir = c.dataDir.string();
    a.systemId = c.systemId;
    a.providerId = c.providerId;
    a.institutionId = c.institutionId;
    a.sysini = c.sysini;
    a.display = display;
    a.batch = std::string(batch);
    a.sourceFile = std::string(sourceFile);
    RemitResult r;
    // The engine runs inside the dialog's callback, which fills r by reference; r is read only
    // after the dialog has returned.
    conversion::runInProgressDialog(s, "835 Remittance Processing", [&](const conversion::ProgressLine& line) {
        // Progress lines are passed on for display 'A' and 'B'. With another value a.progress
        // keeps its default and the engine gets no line to report to.
        if (display == 'A' || display == 'B') a.progress = line;
        r = CTL41300B(s, a);
    });
    if (!r.problems.empty()) {
        std::vector<std::string> lines = r.problems;
        // Keeps the alert to a readable length: 25 problems show as 20 lines and "... 5 more in
        // the command log." Only the copy is cut, so the caller still receives the full list in r.
        if (lines.size() > 20) {
            lines.resize(20);
            lines.push_back("... " + std::to_string(r.problems.size() - 20) + " more in the command log.");
        }
        s.messages().alert(lines);
    }
    return r;
}

// ---------------------------------------------------------------- 414

void CTLD41401(platform::Session& s, std::string_view batch) {
    gui::Kit& kit = *s.kit;
    // The pages are complete before the notice appears and before the print job starts, with one
    // date and time for the whole listing.
    const std::vector<Page> pages =
        listingPages(s, batch, shell::dateText(s, platform::Date::today()), shell::timeText());
    {
        // A notice that goes by itself after two seconds.
        gui::Dialog notice(kit, "Print X12 835 File....", 200, 200, 260, 440);
        notice.say(15, 20, "Printing X12 835 Listing..");
        notice.timer(2000, [&] { notice.end(0); }, true).start();
        notice.run();
    }
    auto p = kit.startPrint({.title = "Print X12 835 Listing."});
    const gui::PrinterInfo info = p->info();
    // The font is sized so that 66 lines of 80 characters fill the page: a height of 3300 units
    // gives 50 per line. Integer division would give 0 on a page of fewer units than that, hence
    // the minimum of 1.
    const int lh = std::max(1, info.pageHeight / 66);
    const int cw = std::max(1, info.pageWidth / 80);
    p->setFont({.height = lh, .width = cw});
    for (const Page& page : pages) {
        p->startPage();
        // The row number places the text, so skipping an empty row leaves a blank line and doesn't
        // move the rows below it.
        for (size_t row = 0; row < page.size(); ++row)
            if (!page[row].empty()) p->say(static_cast<int>(row), 0, page[row]);
        p->endPage();
    }
    p->end();
}

std::string CTLD41400(platform::Session& s, std::string_view code, const RemitContext&, std::string_view remembered) {
    gui::Kit& kit = *s.kit;
    const std::string batch = batchOfCode(code, remembered);
    gui::RowsSource src;
    // Reads the posting rows of this batch afresh each time; the list only displays them, so no
    // row data is kept beside the lines.
    auto load = [&] {
        std::vector<std::string> lines;
        for (const PostingRow& r : postingRows(s, batch)) lines.push_back(postingLine(r));
        src = gui::RowsSource::lines(lines);
    };
    load();
    gui::Dialog dlg(kit, "Remittance Notice Posting", 30, 30, 450, 610);
    gui::Browse& list = dlg.browse(10, 10, 300, 550, src, {.columns = {{std::string(kPostingHeading), 72}}});
    list.setId("Lines");
    dlg.button(330, 10, "Listing", [&] {
        gui::Dialog pr(kit, "Print Remittance Listing", 120, 120, 300, 480);
        pr.say(20, 20, "Reconciliation Batch ID: " + batch);
        pr.say(45, 20, "Status: Ready");
        pr.button(90, 20, "Print", [&] {
            CTLD41401(s, batch);
            pr.end(1);
        });
        pr.button(90, 120, "Exit", [&] { pr.end(0); });
        pr.run();
        load();
        list.refresh();
    });
    dlg.button(330, 90, "Post", [&] {
        load();
        list.refresh();
    });
    dlg.button(330, 480, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return "412414412";
}

// ---------------------------------------------------------------- 416

std::string CTLD41601(platform::Session& s) { return pickCarrier(s, "Carrier ID             Carrier Name", 2, true); }

std::string CTLD41600(platform::Session& s, const RemitContext& c, std::string_view carrierId) {
    gui::Kit& kit = *s.kit;
    std::string carrier = trimmed(carrierId);
    // The default argument "?" and an empty id both mean that the user has to choose. Only a "?"
    // left after that choice ends the screen.
    if (carrier.empty() || carrier == "?") carrier = CTLD41601(s);
    if (carrier == "?") return "000416000";
    // The que is read once. The list, View Item, Process and Purge all work on this same reading,
    // which is why the last two close the screen when done.
    const QueList q = readQue(c.dataDir, carrier);
    if (q.state == QueList::Missing) {
        s.messages().alert({"Que file not present for this carrier"});
        return "000416000";
    }
    if (q.state == QueList::Empty) {
        s.messages().alert({"Que file empty for this carrier"});
        return "000416000";
    }
    std::vector<std::string> lines;
    // Items are numbered from 1 on the screen, while q.rows counts from 0.
    for (size_t i = 0; i < q.rows.size(); ++i) lines.push_back(queLine(i + 1, q.rows[i]));
    gui::RowsSource src = gui::RowsSource::lines(lines);
    gui::Dialog dlg(kit, "X12 Que Processing", 30, 30, 450, 610);
    gui::Browse& list = dlg.browse(10, 10, 300, 550, src, {.columns = {{"Item", 72}}});
    list.setId("Items");
    // Speaks up only if some files were kept, with the heading line put in front of a copy of
    // their list.
    auto report = [&](const QueOutcome& o) {
        if (!o.kept.empty()) {
            std::vector<std::string> l = o.kept;
            l.insert(l.begin(), "These files stay in the que:");
            s.messages().alert(l);
        }
    };
    dlg.button(330, 10, "View Item", [&] {
        const QueRow& r = q.rows[list.current()];
        if (r.file.empty()) return;
        std::error_code ec;
        // X12 files go to the program's own viewer, if the context supplies one. Other files are
        // opened as documents, and only if they are still there.
        if (r.x12) {
            if (c.viewX12) c.viewX12(r.file.string());
            else kit.notAvailable("The X12 viewer");
        } else if (fs::is_regular_file(r.file, ec)) {
            gui::openDocument(r.file.string());
        }
    });
    dlg.button(330, 100, "Process Que", [&] {
        if (!kit.yesNo(" Process QUE Files.", "Process the " + carrier + " Que? ", false)) return;
        report(processQue(s, c.dataDir, q));
        dlg.end(1);
    }, {.width = 100});
    dlg.button(330, 210, "Purge Que", [&] {
        if (!kit.yesNo(" WARNING: Delete QUE Files.", "Purge the " + carrier + " Que? ", false)) return;
        // Purging takes two confirmations, both defaulting to No, and either No leaves the que
        // alone.
        if (!kit.yesNo("QUE PURGE WARNING.", "Are you sure? ", false)) return;
        purgeQue(q);
        dlg.end(1);
    });
    dlg.button(330, 480, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return "000416000";
}

// ---------------------------------------------------------------- 418

std::string CTLD41800(platform::Session& s, std::string_view, const RemitContext& c, std::string_view sourceId,
                      std::string_view carrierId) {
    gui::Kit& kit = *s.kit;
    const std::string carrier = trimmed(carrierId);
    std::string source = trimmed(sourceId);
    bool archive = source.size() == 8;
    fs::path file;
    std::string status;
    // Derives mode, file and status from source, so it must run again whenever source changes. An
    // 8-character source is an archive id: "FA000009" gives FA000009.arc. Any other length means
    // the carrier's receive file, such as I0000001.raf.
    auto choose = [&] {
        archive = source.size() == 8;
        file = archive ? c.dataDir / (source + ".arc") : c.dataDir / (carrier + ".raf");
        status = archive ? "Ready to Process from Archive" : "Ready to Run Script";
    };
    choose();
    // Only an archive copy has to exist, with content, before the screen opens. In script mode the
    // file may well be absent, since Run Script is what fetches it.
    if (archive) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            kit.message("File not present", file.filename().string() + " Not Present");
            return "000418000";
        }
        if (fs::file_size(file, ec) == 0) {
            kit.message("Nothing in File", file.filename().string() + " Empty File");
            return "000418000";
        }
    }
    gui::Dialog dlg(kit, "X12 997 Functional Acknowledgement", 40, 40, 320, 580);
    dlg.say(20, 20, "Carrier: " + carrierName(s, carrier));
    gui::Say& sStatus = dlg.say(45, 20, "Status: " + status);
    gui::Say& sSource = dlg.say(70, 20, "File Source: " + file.filename().string());
    gui::Say& sSize = dlg.say(95, 20, "File Source Size: " + fileSize(file));
    dlg.button(180, 20, "Run Script", [&] {
        // Once a run has been redirected to its archive copy, choose() has set archive, so a
        // second run from the same screen stops here.
        if (archive) {
            kit.message("Cannot run script.", "File Archive Transaction.");
            return;
        }
        if (!kit.yesNo("Run the Acknoledgement Script", "Are you sure?", false)) return;
        const std::string archived = runScript(s, c, carrier, kAckScript);
        if (!archived.empty()) {
            source = archived;
            choose();
        }
        status = "Script Complete";
        sStatus.setText("Status: " + status);
        sSource.setText("File Source: " + file.filename().string());
        sSize.setText("File Source Size: " + fileSize(file));
    }, {.width = 90});
    dlg.button(180, 120, "Post", [&] {
        if (!kit.yesNo("Process X12 997 Acknowledgement File", "Are you sure?", false)) return;
        RemitArgs a;
        a.dataDir = c.dataDir.string();
        a.systemId = c.systemId;
        a.providerId = c.providerId;
        a.institutionId = c.institutionId;
        a.carrier = carrier;
        // Only the name is passed, with the directory in dataDir. Since file is captured by
        // reference, a redirect made by Run Script decides which file is posted.
        a.sourceFile = file.filename().string();
        RemitResult r;
        conversion::runInProgressDialog(s, "997 Acknowledgemant Processing", [&](const conversion::ProgressLine& line) {
            a.progress = line;
            r = CTL41900B(s, a);
        });
        if (!r.problems.empty()) s.messages().alert(r.problems);
    });
    dlg.button(180, 220, "Cancel", [&] { dlg.end(0); });
    dlg.button(180, 310, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return "000418000";
}

}  // namespace zq::remit::ui
