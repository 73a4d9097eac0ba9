// Screen 047 (batch output control), screen 090 (processing register) and
// screen 089 (remittance register).
#include "claims/batch.hpp"
#include "claims/listing.hpp"
#include "claims/names.hpp"
#include "claims/registers.hpp"
#include "claims/tables.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/screens.hpp"
#include "platform/gui/source.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Table;

namespace detail {

// Measures the page before printing, then fills each page with the head, as many body lines as
// fit, and either "Continued." or the end lines. The loop tests at its bottom, so an empty body
// still gives one page with head and end. The result is that of ending the print job, or false
// when the page cannot hold a body line.
bool printReport(platform::Session& s, const gui::PrintJob& job,
                 const std::function<std::vector<std::string>(int page)>& head,
                 const std::vector<std::string>& body, const std::vector<std::string>& end) {
    gui::Kit& kit = *s.kit;
    // A job into a PDF file has the page of the PDF writer, not the
    // printer's.
    std::unique_ptr<gui::Printer> pdf = job.pdfFile.empty() ? nullptr : kit.startPrint(job);
    // An already started PDF job gives its own page size. For the printer only its information is
    // read here, so that no print job is started before the size check below has passed.
    const gui::PrinterInfo info = pdf ? pdf->info() : kit.printerInfo();
    // Six lines an inch, 132 columns across the page.
    const int lh = info.dpiY * 11 / 66;
    // At 600 dots an inch lh is 600 * 11 / 66 = 100, and a page 6600 dots high has 66 lines. The
    // test of lh keeps a resolution of 0 from dividing by zero.
    const int pageLines = lh > 0 ? info.pageHeight / lh : 0;
    // The head is measured once, with page 1, so it must return the same number of lines for every
    // page.
    const int first = static_cast<int>(head(1).size());
    // Three lines are kept free at the foot for the end lines or "Continued.". With 66 lines and a
    // head of 4 the body gets 59. An end of more than three lines would run past the counted page
    // when the last page is full.
    const int room = pageLines - first - 3;
    if (pageLines <= 0 || room <= 0) {
        s.messages().alert({"ERROR PLEN=0"});
        return false;
    }
    auto p = pdf ? std::move(pdf) : kit.startPrint(job);
    // At 600 dots an inch this is 600 * 8 / 140 = 34 dots, so 132 columns take 4488 dots, about
    // 7.5 inches. The lower bound of 1 avoids a character width of zero.
    const int cw = std::max(1, info.dpiX * 8 / 140);
    p->setFont({.height = lh, .width = cw});
    size_t next = 0;
    int page = 0;
    do {
        p->startPage();
        ++page;
        int row = 0;
        auto put = [&](const std::string& t) {
            // Each line sits three tenths of a line height below its row, which keeps the first
            // row off the top edge.
            p->text(0, static_cast<int>((row + 0.3) * lh), t);
            ++row;
        };
        for (const std::string& l : head(page)) put(l);
        // The index next runs on across pages. With room for 59, a body of 60 lines puts 59 and
        // "Continued." on page 1, then one line and the end on page 2.
        for (int n = 0; n < room && next < body.size(); ++n) put(body[next++]);
        if (next < body.size()) put(std::string(120, ' ') + "Continued.");
        else
            for (const std::string& l : end) put(l);
        p->endPage();
    } while (next < body.size());
    return p->end();
}

// Puts text at a zero-based column, filling with blanks up to it. Whatever the line held from that
// column on is dropped, so nested calls must place their texts from left to right.
std::string at(std::string line, size_t col, std::string_view text) {
    if (line.size() < col) line.resize(col, ' ');
    return line.substr(0, col) + std::string(text);
}

}  // namespace detail

namespace {

// The screen that called (characters 4-6), for "Exit".
std::string caller(std::string_view code, std::string_view fallback) {
    // A code too short to hold three characters here, or one with "000", names no caller, and the
    // fallback is used.
    const std::string c = substr1(code, 4, 3);
    return c.size() == 3 && c != "000" ? c : std::string(fallback);
}

// Right-aligns the number in four places, so 7 becomes three blanks and "7". A number of five or
// more digits is kept whole and makes the line longer.
std::string pageNumber(int page) {
    std::string n = std::to_string(page);
    if (n.size() < 4) n.insert(0, 4 - n.size(), ' ');
    return n;
}

// The owner a register reports on: the clearing service handed in
// characters 40-47, else the run's owner.
std::string registerOwner(std::string_view code, const Processing& p) {
    // The service in the code wins over the one in the settings, but only when it has eight
    // characters after trimming and starts with "CS". Anything else in that field is passed over
    // without a message.
    const std::string cs = trimmed(substr1(code, 40, 8));
    if (cs.size() == 8 && cs.starts_with("CS")) return cs;
    if (given(p.clearingService) && p.clearingService.starts_with("CS")) return p.clearingService;
    return p.owner();
}

}  // namespace

std::string CTLD04701(std::string_view code, char format, std::string_view batch, std::string_view carrier,
                      char rowStatus) {
    const std::string ret = returnScreen(code, "047");
    // The empty result is kept for rows that are not pending, so the caller can tell it from the
    // "047" code of an unhandled format letter.
    if (rowStatus != 'A') return {};
    std::string out;
    switch (format) {
        case 'B': out = "059"; break;
        case 'C': out = "307"; break;
        case 'I': out = "125"; break;
        case 'J': out = "213"; break;
        // The code back to 047 carries only the batch, in characters 10-21 where this screen reads
        // it. The output screens below get the carrier in 10-17 and the batch in 18-29.
        default: return nav("047", "047", ret, padded(batch, 12));
    }
    return nav(out, "047", ret, padded(carrier, 8) + padded(batch, 12));
}

std::string CTLD04700(platform::Session& s, std::string_view code, const Processing& p) {
    (void)p;
    const std::string ret = returnScreen(code, "047");
    const std::string back = nav(caller(code, ret), "047", ret);
    const std::string batch = substr1(code, 10, 12);
    // The first test catches a code that ends too early, the second a batch field padded with
    // blanks. Both leave before any table is opened.
    if (batch.size() < 12 || trimmed(batch).size() < 12) return back;
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;

    // The rows below are built one for each carrier in the same order, since "Select" uses the row
    // number as the index into this vector. Sorting or filtering one of them alone would open the
    // wrong carrier.
    std::vector<BatchCarrier> carriers = batchCarriers(s, batch);
    std::vector<std::vector<std::string>> r;
    bool printInvoices = false;
    {
        Tables db(s, false);
        for (const BatchCarrier& c : carriers) {
            std::string name = carrierName(db, c.carrier);
            if (name.empty()) name = c.carrier + " error";
            // Four blanks, 35 for the name and three more make 42, the column of the "Format"
            // heading. The status goes to column 68, and a longer format text is cut there.
            std::string line = "    " + padded(name, 35) + "   " + codeText("0003", std::string(1, c.format));
            line = at(line, 68, c.status == 'A' ? "Pending" : c.status == 'B' ? "Complete" : "Error");
            r.push_back({line});
        }
        Table& st = db.get("qdb240");
        printInvoices = findPrefix(st, "QDB24A", batch) && st.str("QDB24C") == "A";
    }
    gui::RowsSource rows;
    rows.setRows(std::move(r));
    gui::Dialog dlg(kit, "Batch Processing Output Control" + std::string(60, ' ') + "Batch# " + batchDisplay(batch),
                    40, 30, 440, 620);
    gui::Browse& list =
        dlg.browse(10, 10, 300, 580, rows, {.columns = {{at(at("    Carrier", 42, "Format"), 68, "Status"), 80}}});
    list.setId("Carriers");
    // Leaving the dialog without a choice returns to the caller, because only the buttons that
    // lead on replace this value.
    std::string next = back;
    dlg.button(330, 10, "Select", [&] {
        // Without carriers there is no row to index, so the click does nothing.
        if (carriers.empty()) return;
        const BatchCarrier& c = carriers[list.current()];
        const std::string to = CTLD04701(code, c.format, batch, c.carrier, c.status);
        if (to.empty()) {
            s.messages().message("Batch Item Complete", "These claims have been updated as complete.");
            return;
        }
        // An unhandled format letter gives a code back to this same screen. The dialog simply
        // stays open instead of being left and built again.
        if (to.starts_with("047")) return;
        next = to;
        dlg.end(1);
    });
    dlg.button(330, 80, "Batch Listing", [&] {
        // The eight blanks fill the carrier field, so the batch lands in characters 18-29, where
        // CTLD06800 reads it. It then finds an empty carrier.
        next = nav("068", "047", ret, std::string(8, ' ') + batch);
        dlg.end(1);
    }, {.width = 100});
    dlg.button(330, 190, "Print Invoices", [&] {
        next = nav("052", "047", ret, batch);
        dlg.end(1);
    }, {.width = 100}).showIf([printInvoices] { return printInvoices; });
    dlg.button(330, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return next;
}

std::string CTLD09000(platform::Session& s, std::string_view code, const Processing& p) {
    const std::string ret = returnScreen(code, "090");
    const std::string back = nav(caller(code, ret), "090", ret);
    const std::string owner = registerOwner(code, p);
    if (!given(owner) || trimmed(owner).size() != 8) return back;
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    std::string ownerText;
    {
        Tables db(s, false);
        ownerText = ownerLine(db, owner);
    }
    std::string type = codeText("0061", "A");
    std::string state = "       Status : Ready to Print";
    // Shared by the report and close buttons: it records whether a register was shown or printed
    // during this visit, and is handed to CTL09000 when batches are closed.
    bool printed = false;
    gui::Dialog dlg(kit, "Processing Register", 80, 80, 400, 560);
    dlg.say(10, 10, ownerText, 400).setId("Owner");
    dlg.combo(40, 10, "Type", type, codeItems("0061"));
    gui::Say& status = dlg.say(250, 10, state, 400);
    status.setId("Status");
    auto report = [&](bool preview) {
        // Only the preview can have the detailed form. A printed register is made without detail
        // even when the type with letter "B" is selected.
        const bool detail = preview && codeLetter("0061", type) == "B";
        const std::vector<std::string> body = CTL09001(s, owner, detail);
        const std::string title = preview ? "Previewing Invoice Status Report" : "Printing Invoice Status Report";
        // This dialog is shown but not run, so the code goes straight on with the report while it
        // is visible. It is ended once printReport returns.
        gui::Dialog wait(kit, title, 180, 170, 260, 470);
        wait.say(20, 20, "Printing Register", 260);
        wait.show();
        status.setText("       Status : Printing Register");
        const std::string printedOn = "Printed : " + platform::Date::today().dtoc(s.sw.century);
        auto head = [&](int page) {
            return std::vector<std::string>{
                at(at("", 52, "Processing Batch Register"), 121, "Page : " + pageNumber(page)),
                at("Status: " + statusText(status::Open) + " to " + statusText(status::Void), 112, printedOn),
                ownerText, std::string(132, '-')};
        };
        // The three end lines match the three that printReport keeps free at the foot of the page.
        const bool ok = printReport(s, {" Invoice Status Report ", preview}, head, body,
                                    {std::string(132, '-'),
                                     std::string(91, ' ') + "End of Processing Batch Register",
                                     std::string(132, '=')});
        wait.end(0);
        // A preview counts whatever its result, a printout only when it succeeded. Once set, the
        // flag stays set through later failed runs.
        printed = printed || ok || preview;
        status.setText("       Status : Ready to Print");
    };
    dlg.button(80, 10, "Preview", [&] { report(true); }, {.width = 150});
    dlg.button(110, 10, "Print Register", [&] { report(false); }, {.width = 150});
    dlg.button(140, 10, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 150});
    dlg.button(170, 10, "Close Completed Batches", [&] {
        if (!s.messages().yesNo("Close Completed Batches", "Are you Sure?", false)) return;
        const std::string answer = CTL09000(s, owner, printed, p.isysini);
        s.messages().message("Close Completed Batches", answer);
    }, {.width = 160});
    dlg.button(200, 10, "Exit", [&] { dlg.end(0); }, {.width = 150});
    dlg.run();
    s.areas().closeAll();
    return back;
}

std::string CTLD08900(platform::Session& s, std::string_view code, const Processing& p) {
    const std::string ret = returnScreen(code, "089");
    const std::string back = nav(caller(code, ret), "089", ret);
    const std::string owner = registerOwner(code, p);
    if (!given(owner) || trimmed(owner).size() != 8) return back;
    gui::Kit& kit = *s.kit;
    std::string ownerText;
    {
        Tables db(s, false);
        // The text is fetched while the tables are held in this block, and the dialog then works
        // with the string alone.
        ownerText = ownerLine(db, owner);
    }
    gui::Dialog dlg(kit, "Remittance Processing Register", 80, 80, 360, 560);
    dlg.say(10, 10, ownerText, 400).setId("Owner");
    // The remittance register is a report of the remittance side; closing
    // is done from the processing register.
    dlg.button(80, 10, "Close Completed Batches", [&] {
        s.messages().yesNo("Close Completed Batches", "Are you Sure?", false);
    }, {.width = 160});
    dlg.button(110, 10, "Print Register", [] {}, {.width = 150});
    dlg.button(140, 10, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 150});
    dlg.button(170, 10, "Exit", [&] { dlg.end(0); }, {.width = 150});
    dlg.run();
    return back;
}

std::string CTLD06800(platform::Session& s, std::string_view code, const Processing& p) {
    const std::string ret = returnScreen(code, "068");
    const std::string back = nav(caller(code, ret), "068", ret);
    // The carrier may be empty, as when 047 asks for the listing of a whole batch, but the batch
    // must have its full 12 characters.
    const std::string carrier = trimmed(substr1(code, 10, 8));
    const std::string batch = trimmed(substr1(code, 18, 12));
    if (batch.size() != 12 || batch == "?") {
        s.messages().alert({batch});
        return back;
    }
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    std::string ownerName;
    {
        Tables db(s, false);
        // An institution takes precedence: the provider's name is looked up only when no
        // institution is given.
        ownerName = given(p.institution) ? institutionName(db, p.institution) : CTL00601(db, p.provider);
    }
    std::string format = codeText("0056", "A");
    gui::Dialog dlg(kit, "Batch Listing", 80, 80, 380, 560);
    dlg.combo(10, 10, "Listing Format : ", format, codeItems("0056"), 26);
    dlg.say(200, 10, "         Batch : " + batch, 400).setId("Batch");
    gui::Say& status = dlg.say(220, 10, "        Status : Ready to Print", 400);
    status.setId("Status");
    auto run = [&](bool preview) {
        const std::string l = codeLetter("0056", format);
        // A text without a code letter falls back to format 'A', which also avoids reading the
        // first character of an empty string.
        const char letter = l.empty() ? 'A' : l[0];
        status.setText("        Status : Preparing Form");
        gui::Dialog wait(kit, "Printing Batch Listing", 180, 170, 260, 470);
        gui::Say& step = wait.say(20, 20, "Starting", 260);
        wait.show();
        step.setText("Sorting");
        const std::vector<std::string> body = CTL06801(s, p, batch, carrier, letter);
        step.setText("Printing");
        // CTL06800 supplies both parts: with 1 the head, called anew for each page number, and
        // with 2 the end lines, which are fetched once with page 0.
        printReport(s, {" Batch Listing ", preview},
                    [&](int page) { return CTL06800(s, 1, batch, letter, ownerName, page); }, body,
                    CTL06800(s, 2, batch, letter, ownerName, 0));
        wait.end(0);
        status.setText("        Status : Ready to Print");
    };
    dlg.button(50, 10, "Print Batch Listing", [&] { run(false); }, {.width = 150});
    dlg.button(80, 10, "Preview Batch Listing", [&] { run(true); }, {.width = 150});
    dlg.button(110, 10, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 150});
    dlg.button(140, 10, "Exit", [&] { dlg.end(0); }, {.width = 150});
    dlg.run();
    s.areas().closeAll();
    return back;
}

}  // namespace zq::claims::ui
