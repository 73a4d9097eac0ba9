/*
 * Turns 835 remittance data into screens, text, PDF pages or files, with the mode number deciding
 * which. CTLD39407 builds a Fields835 for the selected set: from mode 100 up it answers as a batch
 * call, below that it opens the list of claims. Choosing a claim there calls CTLD39413, which
 * splits by mode in the same way and otherwise opens the claim's detail dialog. The returned
 * string carries batch text or a refusal; both screens return it empty.
 */
#include "x12in/ui/remit835.hpp"
#include "x12in/export_batch.hpp"

#include <filesystem>

#include "codes/refs/codetexts.hpp"
#include "forms/pdf/writer.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12in/ui/export_dialog.hpp"
#include "x12in/ui/printouts.hpp"
#include "x12in/list835.hpp"
#include "x12in/list837.hpp"
#include "x12in/ui/screens.hpp"

namespace zq::x12in::ui {

namespace fs = std::filesystem;

namespace {

// A batch mode this viewer does not serve: said in the run log and in the
// returned text, never passed off as done.
// A request the listing cannot serve (a mode it has not, a PDF with no
// document open): said, and given back as the listing's text.
std::string refused(platform::Session& s, const std::string& what) {
    s.messages().alert({what + "."});
    return what + ".\r\n";
}

// Lets write835Files drive the on-screen meter. Text and title pass straight through here, whereas
// ProgressMeter's own open() takes the title first. It holds only a reference, so the meter must
// outlive it.
struct MeterAdapter : Meter835 {
    ProgressMeter& m;
    explicit MeterAdapter(ProgressMeter& meter) : m(meter) {}
    void open(const std::string& text, const std::string& title) override { m.CTL394MTRA(text, title); }
    void percent(int v) override { m.CTL394MTRC(v); }
    void close() override { m.CTL394MTRB(); }
};

// Takes element 1 of the first ST segment, so ST*835*0001 gives "835". Data without an ST falls
// back to the same value.
std::string setId(const SegmentArray& a) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.kind(i) == SegKind::ST) return std::string(a.element(i, 1));
    return "835";
}

}  // namespace

std::string CTLD39413(platform::Session& s, const Fields835& f, int item, int mode, forms::PdfDocument* pdf) {
    if (mode >= 100 && mode <= 102) return joinLines835(CTL39407E(f, item, 1), mode);
    if (mode == kFormatPdf) {
        // The pages go into the caller's document, so empty text means they were handed over,
        // while a refusal comes back as text.
        if (pdf && pdf->isOpen()) claim835Pdf(*pdf, f, item);
        else return refused(s, "The PDF rendering needs an open PDF document");
        return {};
    }
    if (mode == 104) {
        std::string out;
        for (const std::string& l : CTL39407E(f, item, 1)) out += l + "\r\n";
        return out;
    }
    if (mode == kClaimFilesJoined) {
        Converted c = CTL394CONVD(f, readConversionSettings(s), item);
        if (!c.ok()) s.messages().alert({c.error});
        return c.text;
    }
    // Ends the remaining batch modes, and any call without a kit, before the kit is dereferenced
    // below.
    if (mode >= 100 || !s.kit) return {};
    gui::Kit& kit = *s.kit;
    int view = 1;
    std::vector<std::string> lines = CTL39407E(f, item, view);
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    gui::Dialog dlg(kit, "Remittance Data", 20, 20, 440, 640);
    dlg.say(5, 10, "Remittance Data Detail", 400);
    auto& list = dlg.browse(25, 10, 325, 620, rows);
    list.setId("Remittance Data Detail");
    dlg.button(360, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(360, 80, "Change View", [&] {
        // The view flips between 1 and 2. The old rows are emptied first because the loop appends,
        // and the list is refreshed once the new ones are in.
        view = view == 1 ? 2 : 1;
        rows.setRows({});
        for (const std::string& l : CTL39407E(f, item, view)) rows.rows().push_back({l});
        list.refresh();
    });
    // Passing `item` limits the print-out to this claim; kind 0 is the EOB, kind 1 the data sheet.
    dlg.button(360, 190, "EOB", [&] { CTL394PRTJ(s, f, 0, item); });
    dlg.button(360, 260, "Print", [&] { CTL394PRTJ(s, f, 1, item); });
    dlg.run();
    return {};
}

std::string CTLD39407(SetView& sv) {
    // Fields835 receives the address of these texts, so they are declared first and destroyed
    // after it.
    codes::CodeTexts texts = codes::CodeTexts::loadFrom(sv.s.cwd());
    Fields835 f(sv.segments, sv.index, indexKind(sv.segments, sv.index), &texts);
    const int mode = sv.mode;
    // Answered ahead of the other batch modes: the message goes to the alert alone and the
    // returned text stays empty, whereas refused() also returns its message.
    if (mode == 110 || mode == 111) {
        sv.s.messages().alert({"276 cannot be created from an 835."});
        return {};
    }
    // Each path in this block returns, so no batch mode reaches the dialog.
    if (mode >= 100) {
        if (mode <= 102) return report835(f, mode);
        if (mode == kFormatPdf) {
            if (!sv.call.pdf || !sv.call.pdf->isOpen()) return refused(sv.s, "The PDF rendering needs an open PDF document");
            report835Pdf(*sv.call.pdf, f);
            return {};
        }
        if (mode == kClaimFilesJoined) {
            fs::path folder = sv.s.cwd();
            const std::string d = sv.params.size() > 2 ? platform::trimmed(sv.params[2]) : "";
            std::error_code ec;
            // The third parameter replaces the current folder only when it names an existing
            // directory. With the error_code overload a failed lookup counts as "not a directory"
            // instead of throwing.
            if (!d.empty() && fs::is_directory(sv.s.resolve(d), ec)) folder = sv.s.resolve(d);
            Files835 where{folder, sv.s.resolve(platform::trimmed(sv.call.file)),
                           sv.params.size() > 3 ? sv.params[3] : "", sv.params.size() > 4 ? sv.params[4] : ""};
            // Without a kit, or with meters off, this meter does nothing and the files are still
            // written. Its destructor closes the dialog on return.
            ProgressMeter meter(sv.s.kit, sv.call.metersOff);
            MeterAdapter m(meter);
            return write835Files(f, readConversionSettings(sv.s), where, &m);
        }
        if (mode == kExport) return exportBatch(sv, "835", "835");
        return refused(sv.s, "The X12 835 remittance listing has no mode " + std::to_string(mode));
    }
    if (!sv.s.kit) return {};
    gui::Kit& kit = *sv.s.kit;
    const Listing835 listing = listing835(f);
    std::vector<std::string> numbered;
    // The number takes five columns and a blank, matching the six blanks before the heading. It is
    // the row's position, not the claim number, which comes from listing.items. A listing without
    // items keeps its rows unnumbered.
    for (std::size_t i = 0; i < listing.rows.size(); ++i)
        numbered.push_back(listing.items.empty() ? listing.rows[i]
                                                 : platform::padded(std::to_string(i + 1), 5) + " " + listing.rows[i]);
    gui::RowsSource rows = gui::RowsSource::lines(numbered);
    gui::Dialog dlg(kit, "View X12 " + setId(sv.segments) + " Version " + sv.version, 10, 10, 470, 640);
    dlg.say(5, 10, std::string("      ") + Listing835::heading, 620);
    // Maps the highlighted row to its claim number; 0 means there is no claim on it, and select
    // then does nothing.
    auto current = [&]() -> int {
        if (listing.items.empty() || rows.current() >= listing.items.size()) return 0;
        return listing.items[rows.current()];
    };
    auto select = [&] {
        if (const int item = current()) CTLD39413(sv.s, f, item, 1);
    };
    auto& list = dlg.browse(25, 10, 310, 620, rows, {.onActivate = select});
    list.setId("Remittance Items");
    dlg.say(340, 10, listing.footer[0], 620);
    dlg.say(358, 10, listing.footer[1], 620);
    std::string lastSearch;
    dlg.button(385, 10, "Search", [&] {
        // CTL394SEEK pads its answer to 40 characters, so the trailing blanks come off before the
        // search. Leaving the dialog and entering only blanks both end up empty here.
        std::string text = CTL394SEEK(kit, lastSearch);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return;
        lastSearch = text;
        const int at = CTL39406AI(numbered, static_cast<int>(rows.current()), text);
        // A negative result must be caught before the cast, which would turn it into a huge row
        // number.
        if (at < 0) kit.alert({text + " Not Found"});
        else list.setCurrent(static_cast<std::size_t>(at));
    });
    dlg.button(385, 90, "Select", select);
    dlg.button(385, 170, "View Data", [&] { sv.rawView(sv.segments, mode); });
    // Hands this same function to formatReport, which calls it again in the batch mode the user
    // picks, so the branches above produce the report.
    dlg.button(385, 270, "Format", [&] { formatReport(sv, CTLD39407); });
    dlg.button(385, 350, "Listing", [&] { CTLD39404(sv, 2, 'A', "835"); });
    // With no claim number given, `only` stays 0 and all claims are printed.
    dlg.button(415, 10, "Print All", [&] { CTL394PRTJ(sv.s, f, 1); });
    dlg.button(415, 100, "EOB All", [&] { CTL394PRTJ(sv.s, f, 0); });
    // Mode 1 goes without this button; mode 2 has it.
    if (mode > 1) dlg.button(415, 190, "Export", [&] { exportButton(sv, "835"); });
    dlg.button(415, 270, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return {};
}

}  // namespace zq::x12in::ui
