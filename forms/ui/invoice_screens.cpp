/*
 * Prints the patient invoices of a batch and runs the "Print Invoice" screen around that.
 * CTLD05200 holds the screen's state, which is the art switch, the offsets and the options, and
 * its buttons change that state or hand a snapshot of it to CTLD05202. CTLD05202 fetches all pages
 * of the batch before it starts a print job, then draws them line by line on the claim form's
 * grid. Its result text comes back as the screen's status line, while the screen itself returns a
 * navigation code.
 */
#include "forms/ui/invoice_screens.hpp"

#include <cmath>
#include <system_error>

#include "comms/transmit.hpp"
#include "forms/print_image.hpp"
#include "forms/cms1500.hpp"
#include "forms/invoice.hpp"
#include "forms/ui/cms1500_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;
using platform::padded;
using platform::trimmed;

namespace {

bool given(std::string_view id) { return !trimmed(id).empty() && trimmed(id) != "?"; }

// Progress window for work that runs outside a dialog loop: it is shown, not run, so each new text
// needs a pump() to appear. The destructor closes it, which covers the early error returns of
// CTLD05202 as well. The dialog must stay declared before status, because status refers to a line
// inside it and members are initialised in order of declaration.
struct Progress {
    gui::Dialog dlg;
    gui::Say& status;
    Progress(gui::Kit& kit, const std::string& title)
        : dlg(kit, title, 200, 160, 290, 520), status(dlg.say(20, 20, "", 320)) {
        dlg.show();
    }
    ~Progress() {
        if (!dlg.ended()) dlg.end();
    }
    void say(const std::string& t) {
        status.setText(t);
        dlg.kit().pump();
    }
};

// Picks the code to leave with. If the last three characters are "052", the middle three are kept
// between zeros: "300052052" becomes "000052000". Otherwise the first nine characters go back
// unchanged, as with "456052789".
std::string exitCode(std::string_view code) {
    std::string c(code);
    if (c.size() >= 9 && c.substr(6, 3) == "052") return "000" + c.substr(3, 3) + "000";
    return c.substr(0, std::min<size_t>(9, c.size()));
}

// Blank text counts as 0 and so does text without leading digits, since atoi gives 0 for it. A
// sign is kept: "-05" gives -5.
int offsetOf(std::string_view text) {
    const std::string t = trimmed(text);
    return t.empty() ? 0 : std::atoi(t.c_str());
}

}  // namespace

std::string CTLD05202(platform::Session& s, const InvoiceRenderCall& c) {
    gui::Kit& kit = *s.kit;
    Progress progress(kit, "Preparing Invoice");
    const gui::PrinterInfo info = kit.printerInfo();
    if (info.dpiY * 11 == 0) {
        s.messages().alert({"Windows Printer Device OS Error"});
        return "ERROR PLEN=0";
    }
    const gui::PrintFont font = formFont(c.options.size() >= 29 ? c.options[28] : 'G');
    std::string result = kPrintingComplete;
    InvoicePage call;
    call.institution = given(c.institution) ? c.institution : "?";
    call.provider = c.provider;
    call.options = c.options;
    call.isysini = c.isysini;
    call.today = platform::Date::today();
    std::vector<InvoiceOfBatch> invoices;
    // All pages are built before the job starts, so an exception here leaves no half-printed batch
    // behind; its text becomes the result.
    try {
        invoices = invoiceBatchPages(s, c.batch, call);
    } catch (const std::exception& e) {
        result = std::string("ERROR ") + e.what();
        s.messages().alert({result});
        return result;
    }
    // A batch without invoices counts as complete, and no empty job is started.
    if (invoices.empty()) return result;
    auto job = kit.startPrint({.title = c.preview ? " Invoice Form Preview " : " Invoice ", .preview = c.preview,
                               .pdfFile = c.pdfFile});
    const double rowH = job->info().dpiY * 11.0 / 66.0, colW = job->info().dpiX * 8.5 / 85.0;
    for (const InvoiceOfBatch& inv : invoices) {
        // An invoice without pages stops the run, but the loop is left with break so that
        // job->end() still closes the job holding the invoices already drawn.
        if (inv.pages.empty()) {
            result = "ERROR INVSID:" + inv.invoice;
            s.messages().alert({result});
            break;
        }
        progress.say("Invoice:" + inv.invoice + "\r");
        for (const auto& lines : inv.pages) {
            job->startPage();
            if (c.art == 1)
                job->image(0, 0, static_cast<int>(std::lround(80 * colW)), static_cast<int>(std::lround(62 * rowH)),
                           c.imageFile);
            // These percentages are fixed texts for the start and the end of a page, not a
            // measured progress.
            progress.say("Printing 2%");
            for (size_t n = 1; n < lines.size(); ++n) {
                if (lines[n].empty()) continue;
                const double row = 0.3 + static_cast<double>(n - 1) + c.vertical / rowH;
                const double col = 0.01 + c.horizontal / colW;
                CTLD05902A(*job, col, row, colW, rowH, lines[n], font, c.options);
            }
            progress.say("Printing 100%");
            job->endPage();
        }
    }
    job->end();
    return result;
}

std::string CTLD05200(platform::Session& s, const Screen052Call& c) {
    const std::string old = padded(c.navigation, 9);
    // The incoming code shifts left by a group and "052" takes the middle: "123456789" becomes
    // "456052789". Padding to nine characters first keeps the substr calls in range for a short
    // code.
    const std::string nav = old.substr(3, 3) + "052" + old.substr(6, 3);
    // The screen needs a full batch number and invoice number and a GUI kit. Without them it
    // returns the code at once and shows nothing.
    if (c.batch.size() != 12 || c.invoice.size() != 10 || trimmed(c.batch) == "?" || trimmed(c.invoice) == "?" ||
        !s.kit)
        return nav;
    gui::Kit& kit = *s.kit;
    std::string options = c.options;
    const fs::path image = c.programFolder / "invoice.bmp";
    // Option 15 governs the art: 'C' starts with it on, 'A' hides the "Form Control" button, and a
    // string too short to hold the option counts as 'B', which starts with it off but lets the
    // user switch.
    const char o15 = options.size() >= 15 ? options[14] : 'B';
    bool art = o15 == 'C';
    std::error_code ec;
    const fs::path cfgFound = printerCfgPath(c.programFolder);
    // When no configuration file is found, the alignment dialog still needs a path to work with,
    // so it gets PRINTER.CFG in the program folder.
    const fs::path cfg = cfgFound.empty() ? c.programFolder / "PRINTER.CFG" : cfgFound;
    Offsets offsets = readPrinterCfg(cfgFound);
    auto artText = [&] { return art ? "Generate Color Invoices" : "Use Pre Printed Invoices"; };

    gui::Dialog dlg(kit, "Print Invoice", 40, 60, 360, 600);
    dlg.say(15, 20, "  Batch : " + comms::nsfBatchLabel(c.batch), 480);
    gui::Say& statusSay = dlg.say(35, 20, " Status : Ready to Print", 480);
    statusSay.setId("status");
    gui::Say& artSay = dlg.say(55, 20, artText(), 480);
    auto setStatus = [&](const std::string& t) {
        statusSay.setText(" Status : " + t);
        kit.pump();
    };
    // Reads art and offsets at the moment of the click, so a change made with "Alignment" or "Form
    // Control" applies to the next print without reopening the screen.
    auto render = [&](bool preview) {
        setStatus("Preparing Invoice");
        InvoiceRenderCall r;
        r.institution = c.institution;
        r.provider = c.provider;
        r.batch = c.batch;
        r.options = options;
        r.isysini = c.isysini;
        r.art = art ? 1 : 0;
        r.imageFile = image.string();
        r.vertical = offsets.vertical;
        r.horizontal = offsets.horizontal;
        r.preview = preview;
        setStatus(CTLD05202(s, r));
    };
    std::string result = nav;
    dlg.button(90, 20, "Print Invoices", [&] { render(false); }, {.width = 160});
    dlg.button(90, 200, "Preview", [&] { render(true); }, {.width = 160}).showIf([&] {
        return fs::exists(c.programFolder / "preview.dll", ec) || fs::exists(c.programFolder / "prev32.dll", ec);
    });
    dlg.button(130, 20, "Print Test Pattern", [&] {
        // The pattern letter goes into a copy, padded to reach option 39, so the options used for
        // the invoices stay as they were.
        std::string pattern = options;
        if (pattern.size() < 39) pattern.resize(39, 'A');
        pattern[38] = 'B';   // the 1290 revision's pattern
        setStatus(CTLD05901(s, 0.3, 0.01, offsets, 0, pattern, "", false));
    }, {.width = 160});
    dlg.button(130, 200, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 160});
    dlg.button(170, 20, "Alignment", [&] {
        // The answer holds two fields of three characters, vertical then horizontal: "012-05"
        // gives offsets of 12 and -5.
        const std::string tvh = CTLD05911(s, cfg, offsets.vertical, offsets.horizontal, options);
        offsets = {offsetOf(tvh.substr(0, 3)), offsetOf(tvh.substr(3, 3))};
    }, {.width = 160});
    dlg.button(170, 200, "Form Control", [&] {
        art = !art;
        artSay.setText(artText());
        setStatus("Form Art Option Changed");
    }, {.width = 160}).showIf([&] { return o15 != 'A' && fs::is_regular_file(image, ec); });
    dlg.button(210, 20, "Update as Complete", [&] {
        CTLD05910(s, c.batch, "?");
        result = exitCode(nav);
        dlg.end(1);
    }, {.width = 160});
    dlg.button(210, 200, "Exit", [&] {
        result = exitCode(nav);
        dlg.end(0);
    }, {.width = 160});
    // Closing the window returns nav as it is. "Exit" and "Update as Complete" send it through
    // exitCode first.
    dlg.setCloseResult(0);
    dlg.run();
    s.areas().closeAll();
    return result;
}

}  // namespace zq::forms::ui
