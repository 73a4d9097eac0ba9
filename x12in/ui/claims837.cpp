/*
 * Turns the 837 claims of a loaded set into listings, claim details, PDFs, CMS-1500 forms,
 * converted files and exports, and runs the dialogs that offer the same work by hand. CTLD39406 is
 * the entry: it wraps the set in one Fields837, then either picks a batch output by mode number
 * (100 and up) and hands back a report text, or opens the listing dialog. Select in that dialog
 * passes one item to CTLD39403, which borrows the same Fields837 by reference. Converted files go
 * through writeMade, which raises the Alert on failure. The stream tools at the end work on a
 * picked file instead and need no loaded set.
 */
#include "x12in/ui/claims837.hpp"
#include "x12in/export_batch.hpp"

#include <filesystem>

#include "forms/cms837.hpp"
#include "forms/pdf/writer.hpp"
#include "forms/ui/cms837_screens.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12in/checks.hpp"
#include "x12in/conv837.hpp"
#include "x12in/list837.hpp"
#include "x12in/streamtools.hpp"
#include "x12in/ui/export_dialog.hpp"
#include "x12in/ui/printouts.hpp"
#include "x12in/ui/screens.hpp"

namespace zq::x12in::ui {

namespace fs = std::filesystem;

namespace {

// Writes a made file whole; an Alert on failure.
bool writeMade(platform::Session& s, const fs::path& file, const Converted& c) {
    // A refused conversion is reported before the disk is touched, so a file already under that
    // name keeps its content.
    if (!c.ok()) {
        s.messages().alert({c.error});
        return false;
    }
    try {
        platform::writeFileAtomic(file, c.text);
        return true;
    } catch (const std::exception& e) {
        // The exception ends here as an Alert and a false, which lets the loops over many claims
        // go on with the next one.
        s.messages().alert({file.string() + " <ERROR> " + e.what()});
        return false;
    }
}

// "Create 276" / "Create 837" of one claim: the picker, the overwrite
// question, the file.
void createOne(platform::Session& s, const Fields837& f, int item, bool is276) {
    // Requires s.kit to be set. Both calls come from buttons of the claim dialog, which is built
    // only when there is a kit.
    gui::Kit& kit = *s.kit;
    const std::string id = f.claim(item, "CLAIMID");
    const std::string name = is276 ? claimFileName(id, ".276", "claimstatus.276") : claimFileName(id, ".837", "claims.837");
    std::optional<std::string> chosen = kit.pickFile({is276 ? "Create a 276 Claims File" : "Create a 837 Claims File",
                                                      is276 ? "*.276" : "*.837", s.cwd().string(), name, true});
    // A cancelled picker and an empty name both leave before any conversion is made.
    if (!chosen || chosen->empty()) return;
    const fs::path file = s.resolve(*chosen);
    std::error_code ec;
    // With the error code given, exists does not throw: a path that cannot be examined counts as
    // absent, and the write then reports the real trouble through writeMade.
    if (fs::exists(file, ec) &&
        !kit.yesNo("Overwite File?", file.filename().string() + " already exists. Overwrite it?", false))
        return;
    const ConversionSettings cs = readConversionSettings(s);
    writeMade(s, file, is276 ? CTL394CONVA(f, cs, item) : CTL394CONVB(f, cs, item));
}

// Modes 110 and 111: one 837 or 276 file per claim item, named by its
// claim id (or "Claim" + number), in DESTINATIONFOLDER when that folder
// exists; an existing file is replaced only with the option OW.
// The folder that modes 110, 111 and 114 write to: DESTINATIONFOLDER when
// that folder exists, else the current folder.
fs::path destinationFolder(SetView& sv) {
    fs::path folder = sv.s.cwd();
    if (sv.params.size() > 2 && !sv.params[2].empty()) {
        // Trailing blanks are cut because they would otherwise become part of the path.
        std::string d = sv.params[2];
        while (!d.empty() && d.back() == ' ') d.pop_back();
        const fs::path p = sv.s.resolve(d);
        std::error_code ec;
        // A parameter of blanks only has been trimmed to nothing by now, so d is tested again; it
        // and a folder that does not exist both leave the current folder in place, without a
        // message.
        if (!d.empty() && fs::is_directory(p, ec)) folder = p;
    }
    return folder;
}

// Looks for the capitals OW at any place in the fourth parameter, so "OW" and "IC,OW" both count
// and "ow" does not. individualClaims reads the same parameter by other rules: whole words between
// commas, in either case.
bool overwriteGiven(const SetView& sv) { return sv.params.size() > 3 && sv.params[3].find("OW") != std::string::npos; }

// Makes the files one after another and returns a report with a line for each file written or left
// alone. A claim whose conversion or write fails has no line there; its only trace is the Alert
// from writeMade, and the loop goes on.
std::string claimFiles(SetView& sv, const Fields837& f, bool is276) {
    const fs::path folder = destinationFolder(sv);
    const bool overwrite = overwriteGiven(sv);
    const ConversionSettings cs = readConversionSettings(sv.s);
    const std::string ext = is276 ? ".276" : ".837";
    std::string report;
    for (int k = 1; k <= f.itemCount(); ++k) {
        // The item number in the fallback keeps claims without an id apart: the third item becomes
        // Claim3.837 or Claim3.276.
        const fs::path file = folder / claimFileName(f.claim(k, "CLAIMID"), ext, "Claim" + std::to_string(k) + ext);
        std::error_code ec;
        // Tested for each item just before its write, so files made earlier in this same run count
        // too. When two claims share an id, the first file stays without OW, and with OW the later
        // claim replaces it.
        if (fs::exists(file, ec) && !overwrite) {
            report += file.filename().string() + " exists; not replaced.\r\n";
            continue;
        }
        if (writeMade(sv.s, file, is276 ? CTL394CONVA(f, cs, k) : CTL394CONVB(f, cs, k)))
            report += file.filename().string() + "\r\n";
    }
    return report;
}

// Mode 114: one HL7-style message for all claims of the selection, named
// after the loaded file with the extension ".hl7", in the folder of modes
// 110 and 111; an existing file is replaced only with the option OW.
std::string hl7File(SetView& sv, const Fields837& f) {
    const fs::path folder = destinationFolder(sv);
    // Only the last extension is dropped: "in/batch1.txt" gives batch1.hl7 and "in.837.txt" gives
    // in.837.hl7. With no loaded file name the result is claims.hl7.
    const std::string stem = fs::path(sv.call.file).stem().string();
    const fs::path file = folder / ((stem.empty() ? std::string("claims") : stem) + ".hl7");
    std::error_code ec;
    if (fs::exists(file, ec) && !overwriteGiven(sv)) return file.filename().string() + " exists; not replaced.\r\n";
    // Item 0 asks the converter for all claims at once, where the per-claim callers pass 1 and up.
    // An empty return means failure, and the Alert has been raised by then.
    if (!writeMade(sv.s, file, CTL394CONVE(f, readConversionSettings(sv.s), 0))) return {};
    return file.filename().string() + "\r\n";
}

// Mode 103 with the option IC: one PDF per claim item, named CLAIMID.pdf
// (or "Claim" + number + ".pdf"), in the folder of modes 110 and 111; an
// existing file is replaced only with the option OW.
std::string claimPdfFiles(SetView& sv, const Fields837& f) {
    const fs::path folder = destinationFolder(sv);
    const bool overwrite = overwriteGiven(sv);
    std::string report;
    for (int k = 1; k <= f.itemCount(); ++k) {
        const std::string name = claimFileName(f.claim(k, "CLAIMID"), ".pdf", "Claim" + std::to_string(k) + ".pdf");
        const fs::path file = folder / name;
        std::error_code ec;
        if (fs::exists(file, ec) && !overwrite) {
            report += name + " exists; not replaced.\r\n";
            continue;
        }
        // Each claim has its own document and its own try block, so one that fails adds an error
        // line to the report and the following claims are still made.
        try {
            forms::PdfDocument pdf;
            pdf.open(file, 200, true);
            claimPdf(pdf, f, k, k);
            // Closed inside the try and before the name enters the report, so an exception while
            // closing counts as a failure and not as a written file.
            pdf.close();
            report += name + "\r\n";
        } catch (const std::exception& e) {
            sv.s.messages().alert({file.string() + " <ERROR> " + e.what()});
            report += "<ERROR> " + name + " could not be written: " + e.what() + "\r\n";
        }
    }
    return report;
}

// Tells whether IC is one of the comma separated words of the fourth parameter, ignoring case and
// surrounding blanks.
bool individualClaims(const SetView& sv) {
    if (sv.params.size() <= 3) return false;
    std::string word;
    // Runs one step past the last character so the final word is tested without a closing comma.
    // For "OW, ic" the comma ends "OW", which does not match; the extra step then tests " ic",
    // which trims and uppercases to IC.
    for (std::size_t i = 0; i <= sv.params[3].size(); ++i) {
        if (i == sv.params[3].size() || sv.params[3][i] == ',') {
            if (platform::upperAscii(platform::trimmed(word)) == "IC") return true;
            word.clear();
        } else {
            word += sv.params[3][i];
        }
    }
    return false;
}

// Modes 105-108: the CMS-1500 form of every claim of the selection on the
// printer (105), as text (106, returned), as a PDF (107, test.pdf in the
// current folder, opened in the PDF reader) and on screen (108). The
// printer and the screen need a display.
std::string formRenderings(SetView& sv, const Fields837& f) {
    const forms::ui::Render837 r{.programFolder = sv.s.programDir(), .first = 1, .last = forms::claimCountOf(f),
                                 .pdfReaders = sv.call.pdfReaders};
    // The text and PDF renderings are settled before the kit is looked at, because they work
    // without a display. The order of these tests is what lets modes 106 and 107 run in batch.
    if (sv.mode == 106) return forms::ui::CTL394PRTN(sv.s, f, r);
    if (sv.mode == 107) {
        const std::string file = forms::ui::CTL394PRTM(sv.s, f, r);
        return file.empty() ? "<ERROR> test.pdf could not be written.\r\n" : file + "\r\n";
    }
    if (!sv.s.kit) {
        const std::string what = sv.mode == 105 ? "The CMS-1500 printing" : "The CMS-1500 screen rendering";
        sv.s.messages().alert({what + " needs a display."});
        return "<ERROR> " + what + " needs a display.\r\n";
    }
    // Both renderers answer with an error text, empty on success, so an empty report here means
    // the forms went through.
    const std::string r2 = sv.mode == 105 ? forms::ui::CTL394PRTI(sv.s, f, r) : forms::ui::CTL394PRTO(sv.s, f, r);
    return r2.empty() ? std::string() : "<ERROR> " + r2 + "\r\n";
}

}  // namespace

// Writes the files in item order and counts those that succeed. Existing files are skipped
// silently, with no report as in claimFiles. The fallback name carries no item number, so items
// without an id all meet at the same file, and `overwrite` decides whether the first or the last
// of them remains.
int create276All(platform::Session& s, const Fields837& f, const fs::path& folder, bool overwrite) {
    const ConversionSettings cs = readConversionSettings(s);
    int written = 0;
    for (int k = 1; k <= f.itemCount(); ++k) {
        const fs::path file = folder / claimFileName(f.claim(k, "CLAIMID"), ".276", "claimstatus.276");
        std::error_code ec;
        if (fs::exists(file, ec) && !overwrite) continue;
        // The bool adds 1 for a written file and 0 for a failed one, whose Alert has already been
        // raised.
        written += writeMade(s, file, CTL394CONVA(f, cs, k));
    }
    return written;
}

std::string CTLD39403(ClaimCall& c) {
    // Read in view 0 for the batch text as well as for the first display; the dialog reads the
    // claim again when the view changes.
    std::vector<std::string> lines = CTL39403C(c.f, c.item, 0, c.occurrence);
    if (c.mode >= 100 && c.mode <= 102) return claimDetailText(lines, c.mode);
    if (c.mode == 110 || c.mode == 111 || c.mode == 114) {
        // this claim's conversion as text (an Alert and nothing when refused)
        const ConversionSettings cs = readConversionSettings(c.s);
        Converted made = c.mode == 110 ? CTL394CONVB(c.f, cs, c.item)
                       : c.mode == 111 ? CTL394CONVA(c.f, cs, c.item) : CTL394CONVE(c.f, cs, c.item);
        if (!made.ok()) c.s.messages().alert({made.error});
        return made.text;
    }
    // The remaining batch modes have no text for a single claim and give an empty result, as does
    // an interactive mode without a display.
    if (c.mode >= 100 || !c.s.kit) return {};
    gui::Kit& kit = *c.s.kit;
    int view = 0;
    // Declared before the dialog so that it is destroyed after it: the browse list reads these
    // rows, and the button callbacks hold references to them and to `view`.
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    gui::Dialog dlg(kit, " Claim Data ", 20, 20, 440, 620);
    auto& list = dlg.browse(10, 10, 340, 580, rows);
    list.setId("Claim Data");
    dlg.button(360, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(360, 80, "Print", [&] {
        std::vector<std::string> shown;
        // Prints from the rows on display and not from `lines`, which still holds view 0 after
        // Change View. A row without cells prints as an empty line, since taking its first cell
        // would read past the end.
        for (const std::vector<std::string>& r : rows.rows()) shown.push_back(r.empty() ? std::string() : r[0]);
        CTL394PRTC(c.s, shown, "X12 837 Claim Data", false);
    });
    dlg.button(360, 150, "Change View", [&] {
        // Cycles through the views 0, 1, 2 and back to 0.
        view = (view + 1) % 3;
        rows.setRows({});
        for (const std::string& l : CTL39403C(c.f, c.item, view, c.occurrence)) rows.rows().push_back({l});
        list.refresh();
    });
    if (c.mode > 1) {
        if (c.f.claim(c.item, "CLAIMTYPE", c.occurrence) == "Professional")
            dlg.button(360, 250, "CMS-1500", [&] {
                // The form printer numbers claims through the whole set, while this dialog knows
                // an item and an occurrence within it. The converted number is used as both first
                // and last, so just this one claim is printed.
                const int number = forms::claimNumberOf(c.f, {c.item, c.occurrence});
                forms::ui::CTL394PRTI(c.s, c.f, {.programFolder = c.s.programDir(), .first = number, .last = number});
            });
        if (!c.merged) {
            dlg.button(360, 330, "Create 837", [&] { createOne(c.s, c.f, c.item, false); });
            dlg.button(360, 410, "Create 276", [&] { createOne(c.s, c.f, c.item, true); });
            // The callback is optional in ClaimCall, and calling an empty std::function would
            // throw.
            dlg.button(360, 490, "View Data", [&] { if (c.viewData) c.viewData(); });
        }
    }
    dlg.run();
    return {};
}

std::string CTLD39406(SetView& sv) {
    Fields837 f(sv.segments, sv.index, indexKind(sv.segments, sv.index), CTL39404V(sv.s),
                nullptr);
    const int mode = sv.mode;
    if (mode >= 100) {
        if (mode <= 102) {
            // With a text sink the report is streamed there and the returned string stays empty;
            // without one the whole report is the return value. Callers must look in the place
            // they asked for.
            if (!sv.call.textOut) return listingReport(f, mode);
            listingReport(f, mode, sv.call.textOut);
            return {};
        }
        if (mode == kFormatPdf) {
            // Tested before the open document, because IC makes its own files and needs none from
            // the caller.
            if (individualClaims(sv)) return claimPdfFiles(sv, f);
            if (!sv.call.pdf || !sv.call.pdf->isOpen()) {
                sv.s.messages().alert({"The X12 837 claims in PDF need an open PDF document or the option IC."});
                return "<ERROR> The X12 837 claims in PDF need an open PDF document or the option IC.\r\n";
            }
            listingPdf(*sv.call.pdf, f);
            return {};
        }
        if (mode >= 105 && mode <= 108) return formRenderings(sv, f);
        if (mode == 110 || mode == 111) return claimFiles(sv, f, mode == 111);
        if (mode == 114) return hl7File(sv, f);
        if (mode == kExport) {
            // The first item decides the claim type for the whole export. A set without items
            // passes an empty type.
            std::string claimType = f.itemCount() > 0 ? platform::upperAscii(f.claim(1, "CLAIMTYPE")) : std::string();
            return exportBatch(sv, "837", claimType);
        }
        // 104, 112 and 113: no output of 837 claims.
        const std::string what = "The X12 837 claims have no output in mode " + std::to_string(mode) + ".";
        sv.s.messages().alert({what});
        return "<ERROR> " + what + "\r\n";
    }
    if (!sv.s.kit) return {};
    gui::Kit& kit = *sv.s.kit;
    const ListingColumns columns = listingColumns(sv.settings);
    Listing listing = CTL39406A(f, columns);
    std::string st01;
    // Takes the set identifier for the window title from the first ST segment, such as "837";
    // without an ST the title just has a gap there.
    for (std::size_t i = 0; i < sv.segments.size(); ++i)
        if (sv.segments.kind(i) == SegKind::ST) {
            st01 = std::string(sv.segments.element(i, 1));
            break;
        }
    gui::RowsSource rows = gui::RowsSource::lines(listing.lines);
    gui::Dialog dlg(kit, "View X12 " + st01 + " Version " + sv.version, 10, 10, 460, 630);
    const bool hasItems = !listing.items.empty();
    // Maps the highlighted row to its item number through listing.items, which runs parallel to
    // the lines. Items count from 1, so 0 is free to mean that no claim is selected, as on an
    // empty listing.
    auto current = [&]() -> int {
        if (!hasItems || rows.current() >= listing.items.size()) return 0;
        return listing.items[rows.current()];
    };
    auto select = [&] {
        const int item = current();
        if (!item) return;
        // Opens the first occurrence of the item. The mode is handed on, so the claim dialog
        // offers its creating buttons under the same mode as this listing.
        ClaimCall c{sv.s, f, item, 1, mode, false, [&] { sv.rawView(sv.segments, mode); }};
        CTLD39403(c);
    };
    auto& list = dlg.browse(10, 10, 330, 610, rows, {.onActivate = select});
    list.setId("Claim");
    auto& footer = dlg.say(345, 10, listing.footer, 600);
    // Replaces the listing, the rows and the footer together. Print, Search and the row-to-item
    // lookup all read `listing`, so rows refilled without it would open or find the wrong claim.
    auto rebuild = [&](int kind) {
        listing = CTL39406A(f, columns, "ALL", kind);
        rows.setRows({});
        for (const std::string& l : listing.lines) rows.rows().push_back({l});
        list.refresh();
        footer.setText(listing.footer);
    };
    dlg.button(370, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(370, 70, "Select", select);
    dlg.button(370, 140, "Print", [&] { CTL394PRTC(sv.s, listing.lines, "X12 837 Claim Data", false); });
    dlg.button(370, 200, "Load 997/999", [&] {
        std::optional<std::string> ack = kit.pickFile({"Select 997 File", "*.*", sv.call.folder});
        if (!ack || ack->empty()) return;
        // An acknowledgement of another file says so and changes nothing:
        // the lines show acknowledgement notes only when there are some.
        if (CTL39400O(sv.s, sv.s.resolve(*ack), sv.segments).found) rebuild(2);
    });
    dlg.button(370, 300, "View Data", [&] { sv.rawView(sv.segments, mode); });
    // Lives outside the callback so that the next search is offered the previous text.
    std::string lastSearch;
    dlg.button(370, 380, "Search", [&] {
        std::string text = CTL394SEEK(kit, lastSearch);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return;
        lastSearch = text;
        // Searches from the current row. A negative answer means no match and must be tested
        // before the cast, which would turn -1 into a huge row number.
        const int at = CTL39406AI(listing.lines, static_cast<int>(rows.current()), text);
        if (at < 0) kit.alert({text + " Not Found"});
        else list.setCurrent(static_cast<std::size_t>(at));
    });
    if (mode == kViewAsk) {
        dlg.button(400, 10, "Export", [&] { exportButton(sv, "837"); });
        dlg.button(400, 90, "Format", [&] { formatReport(sv, CTLD39406); });
        dlg.button(400, 170, "Create 276", [&] {
            if (!hasItems) return;
            // One answer covers all the files: with No, create276All still writes the claims that
            // have no file yet.
            const bool overwrite = kit.yesNo("Overwite Files?", "Overwrite any existing files?", false);
            create276All(sv.s, f, sv.s.cwd(), overwrite);
        });
        // Only the first claim is asked, so this button appears or stays away for the listing as a
        // whole; the claim dialog makes the same test for its own claim.
        if (f.claim(1, "CLAIMTYPE") == "Professional")
            dlg.button(400, 270, "CMS-1500", [&] {
                forms::ui::CTL394PRTP(sv.s, f, {.programFolder = sv.s.programDir(), .first = 1,
                                                .last = forms::claimCountOf(f)});
            });
    }
    dlg.run();
    return {};
}

// ---------------------------------------------------------------------------
// The stream tools
// ---------------------------------------------------------------------------
namespace {
// Copies an information tree into the widget depth first. A node is added before its children
// because they need the id that the widget gave it.
void addNodes(gui::Tree& t, int parent, const InfoNode& n) {
    const int id = t.add(parent, n.text, !n.children.empty());
    for (const InfoNode& c : n.children) addNodes(t, id, c);
}
// Makes a progress callback that thins out updates, as the parser may call it very often. It keeps
// a reference to the meter, which must outlive it, and remembers the last reported position in its
// own copy of `last`.
StreamProgress meterFor(ProgressMeter& m) {
    return [&m, last = std::uint64_t(0)](std::uint64_t done, std::uint64_t total) mutable {
        const std::uint64_t step = total > 1000000000ULL ? 1000000ULL : 1000ULL;
        // Skips small steps but never the final call. With a total of 50000 the step is 1000: 1500
        // is shown as 3 percent, 2000 is skipped as only 500 further on, and 50000 passes and
        // shows 100.
        if (done - last < step && done < total) return;
        last = done;
        // Multiplies before dividing, since done / total alone would be 0 until the end. An empty
        // file counts as complete, which also avoids a division by zero.
        m.CTL394MTRC(total ? static_cast<int>(done * 100 / total) : 100);
    };
}
}  // namespace

void CTLD47300(platform::Session& s, const std::string& folder) {
    if (!s.kit) return;
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "X12 File Information", 20, 20, 460, 600);
    dlg.say(10, 10, "Batches: ");
    auto& batches = dlg.say(10, 90, "", 150);
    dlg.say(30, 10, "Claims: ");
    auto& claims = dlg.say(30, 90, "", 150);
    dlg.say(10, 300, "CLM Total: ");
    auto& clmTotal = dlg.say(10, 400, "", 150);
    dlg.say(30, 300, "SL Total: ");
    auto& slTotal = dlg.say(30, 400, "", 150);
    auto& tree = dlg.tree(60, 10, 320, 560);
    tree.setId("Tree");
    auto& message = dlg.say(390, 10, "", 560);
    tree.onSelect([&](int node) {
        // Node 0 is the parent that the top entry is hung under, so it has no text to show;
        // numbers outside the node list are ignored as well.
        if (node <= 0 || node >= static_cast<int>(tree.nodes().size())) return;
        message.setText(tree.nodes()[static_cast<std::size_t>(node)].text);
    });
    dlg.button(410, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(410, 100, "Select a File", [&] {
        tree.clear();
        std::optional<std::string> file = kit.pickFile({"Select X12 File", "*.*", folder.empty() ? s.cwd().string() : folder});
        if (!file || file->empty()) return;
        const fs::path path = s.resolve(*file);
        ProgressMeter meter(&kit);
        meter.CTL394MTRA("Parsing File " + path.filename().string(), "Please Wait..");
        FileInfo info = CTLD47300A(path, meterFor(meter));
        // Called before the result is examined, so the meter is finished with on the failing path
        // too, before the Alert comes up.
        meter.CTL394MTRB();
        if (!info.ok) {
            kit.alert({info.error});
            return;
        }
        addNodes(tree, 0, info.tree);
        batches.setText(std::to_string(info.sets));
        claims.setText(std::to_string(info.claims));
        // Both totals are brought to the same scale so that they can be compared directly.
        clmTotal.setText(info.clmTotal.rescaled(2).str());
        slTotal.setText(info.slTotal.rescaled(2).str());
    });
    dlg.run();
}

void CTLD49200(platform::Session& s, const std::string& folder) {
    if (!s.kit) return;
    gui::Kit& kit = *s.kit;
    std::optional<std::string> file = kit.pickFile({"Select X12 File", "*.*", folder.empty() ? s.cwd().string() : folder});
    if (!file || file->empty()) return;
    const fs::path path = s.resolve(*file);
    const fs::path copy = deidentifiedName(path);
    std::error_code ec;
    // Asked before the parse starts. CTLD49200A gets only the source path, so it and
    // deidentifiedName must agree on the target for this question to concern the right file.
    if (fs::exists(copy, ec) && !kit.yesNo("WARNING File Exists", "Replace " + copy.filename().string() + "?", false))
        return;
    ProgressMeter meter(&kit);
    meter.CTL394MTRA("Parsing File " + path.filename().string(), "Please Wait..");
    Deidentified r = CTLD49200A(path, meterFor(meter));
    meter.CTL394MTRB();
    // Only a failure is announced; after a success the tool simply ends.
    if (!r.ok) kit.alert({r.error});
}

}  // namespace zq::x12in::ui
