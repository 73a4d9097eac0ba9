/*
 * Renders the CMS-1500 form of an 837's claims as text, as a print preview, as a PDF or as a
 * picture, and runs the dialogs that pick the output and adjust the form. Each rendering first has
 * fillFor turn the settings into a Fill837; the printer and screen ones then get the claim's text
 * lines from fill837 and place them on a grid of 66 rows and 85 columns. The printer, PDF and
 * screen renderings share form.cfg, which they read afresh on each call. CTL394PRTK rewrites that
 * file, so a change made through "Form Control" already counts for the print started from the same
 * dialog.
 */
#include "forms/ui/cms837_screens.hpp"

#include <cmath>

#include "forms/ui/cms1500_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"
#include "x12in/fields837.hpp"
#include "x12in/viewer_settings.hpp"

namespace zq::forms::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;

namespace {

// Collects what the form fill needs from three places: the revision from form.cfg, the options
// from the caller, and the two box 25 settings from the session. The revision test is an exact
// match, so a value other than "1290" selects the other revision. The options string is taken by
// value and moved, so a caller can pass a temporary without a second copy.
Fill837 fillFor(platform::Session& s, const FormCfg& cfg, std::string options) {
    Fill837 fill;
    fill.revision1290 = cfg.revision == "1290";
    fill.options = std::move(options);
    fill.box25Ein = x12in::CTL39400L(s, 116).text;
    fill.box25Ssn = x12in::CTL39400L(s, 117).text;
    return fill;
}

// Uses the same "1290" test as fillFor, so the background picture and the layout of the text on it
// always belong to the same revision.
fs::path formImageOf(const fs::path& folder, const FormCfg& cfg) {
    return folder / (cfg.revision == "1290" ? "A1249.ZQX" : "A1531.ZQX");
}

// The screen rendering's picture of the form, in pixels.
constexpr int kPictureWidth = 712, kPictureHeight = 920;

}  // namespace

std::string printerOptions837(platform::Session& s) {
    std::string o(64, 'A');
    // Options are numbered from 1 in the header but indexed from 0 here: index 7 is option 8 and
    // index 28 is option 29, the font letter that CTL394PRTI reads back.
    o[7] = o[10] = o[12] = o[14] = 'B';
    o[28] = 'G';
    o[36] = 'C';
    shell::SettingsStrings in = shell::SettingsStrings::defaults();
    // The defaults go in as the ihcfaini setting, so ZQINI has them as the base on which it
    // applies the claim-form keys.
    in.ihcfaini = o;
    return shell::ZQINI(s, 6, "?", in);
}

std::string CTL394PRTN(platform::Session& s, const x12in::Fields837& f, const Render837& r) {
    // The revision comes from form option 39, not from form.cfg.
    const Fill837 fill = fillFor(s, FormCfg{}, shell::ZQINI(s, 6, "?", shell::SettingsStrings::defaults()));
    return forms::CTL394PRTN(f, fill, r.first, r.last);
}

std::string CTL394PRTI(platform::Session& s, const x12in::Fields837& f, const Render837& r) {
    gui::Kit& kit = *s.kit;
    // The notice has no button of its own. run() holds the rendering until the two-second timer
    // ends the dialog, and a kit that is not interactive skips the wait altogether.
    if (kit.interactive()) {
        gui::Dialog wait(kit, "CMS-1500 Printing/Preview", 200, 200, 280, 520);
        wait.say(20, 20, " Printing/Preview...", 280);
        wait.timer(2000, [&] { wait.end(0); }, true).start();
        wait.run();
    }
    const gui::PrinterInfo info = kit.printerInfo();
    // A vertical resolution of 0 makes the page height 0. Stopping here also protects the offset
    // conversion below, which divides by the row height.
    if (info.dpiY * 11 == 0) {
        s.messages().alert({"Windows Printer Device OS Error"});
        return "ERROR PLEN=0";
    }
    const FormCfg cfg = readFormCfg(r.programFolder / "form.cfg");
    const Fill837 fill = fillFor(s, cfg, printerOptions837(s));
    // ZQINI may hand back a string of another length, so the letter is read only when option 29
    // exists; otherwise 'G' stands in, the same letter printerOptions837 sets.
    const gui::PrintFont font = formFont(fill.options.size() >= 29 ? fill.options[28] : 'G');
    const std::string image = formImageOf(r.programFolder, cfg).string();
    auto job = kit.startPrint({.title = " CMS-1500 Printing/Preview ", .preview = true});
    // The grid is 66 rows on 11 inches and 85 columns on 8.5 inches, so 6 rows and 10 columns to
    // the inch. At 600 dpi rowH is 100 and colW is 60 pixels. Both come from the job's own
    // resolution, not from the earlier printerInfo call, because the pixels are placed on the job.
    const double rowH = job->info().dpiY * 11.0 / 66.0, colW = job->info().dpiX * 8.5 / 85.0;
    for (const Claim837& c : claimsOf(f, r.first, r.last)) {
        // A claim can need more than one form. Each page number is filled separately and gets its
        // own sheet, so two claims never share one.
        const int pages = pagesOf(f, c);
        for (int p = 1; p <= pages; ++p) {
            const std::vector<std::string> lines = fill837(f, c, fill, p);
            job->startPage();
            // The art goes down before the text so that the text lies on top of it. It covers 80
            // columns by 62 rows, which is 4800 x 6200 pixels at 600 dpi. With art off the sheet
            // gets the text alone, for preprinted forms.
            if (cfg.art)
                job->image(0, 0, static_cast<int>(std::lround(80 * colW)), static_cast<int>(std::lround(62 * rowH)),
                           image);
            for (int n = 1; n <= 61; ++n) {
                if (lines[n].empty()) continue;
                // The offsets in form.cfg are pixels while CTLD05902A takes rows and columns,
                // hence the division. At 600 dpi a vertical offset of 50 moves the text by 50 /
                // 100 = 0.5 row. The art does not move with it, so the offset shifts the text
                // against the form.
                const double row = 0.3 + (n - 1) + cfg.vertical / rowH;
                const double col = 0.01 + cfg.horizontal / colW;
                CTLD05902A(*job, col, row, colW, rowH, lines[n], font, fill.options);
            }
            job->endPage();
        }
    }
    job->end();
    return {};
}

std::string CTL394PRTM(platform::Session& s, const x12in::Fields837& f, const Render837& r) {
    const FormCfg cfg = readFormCfg(r.programFolder / "form.cfg");
    // The PDF and the screen picture pass no option string, so zq.ini's claim-form keys do not
    // reach them as they do the printer and text renderings.
    const Fill837 fill = fillFor(s, cfg, "");
    const fs::path file = s.resolve("test.pdf");
    std::string error;
    if (!cms837Pdf(f, fill, r.first, r.last, file, error)) {
        s.messages().alert({"test.pdf could not be written", error});
        return {};
    }
    // A reader that does not start is no failure of the rendering: the file exists by then, so the
    // alert names it and the path is returned either way.
    const gui::LaunchResult opened = gui::openDocument(file.string(), r.pdfReaders);
    if (!opened.started) s.messages().alert({file.string() + "  Created"});
    return file.string();
}

std::string CTL394PRTO(platform::Session& s, const x12in::Fields837& f, const Render837& r) {
    gui::Kit& kit = *s.kit;
    const auto [screenWidth, screenHeight] = kit.screenSize();
    if (screenWidth < kPictureWidth || screenHeight < kPictureHeight) {
        s.messages().alert({"Minimum screen resolution required for process. Reqires 712 pixel width by 920 "
                            "pixel height or greater"});
        return "ERROR PLEN=0";
    }
    // The dialog's letter is tested just for being empty: Cancel leaves before any file is
    // written, and the other answers lead to the same picture.
    if (CTLD39417(s, 4, r.programFolder).empty()) return {};
    const FormCfg cfg = readFormCfg(r.programFolder / "form.cfg");
    const Fill837 fill = fillFor(s, cfg, "");
    const double rowH = kPictureHeight / 66.0, colW = kPictureWidth / 85.0;
    // Each claim is written on a fresh picture of the form, so the picture
    // shows the last claim whole instead of every claim over each other.
    gui::PrintedPage page;
    for (const Claim837& c : claimsOf(f, r.first, r.last)) {
        page.ops.clear();
        if (cfg.art)
            page.ops.push_back({.kind = gui::PrintOp::Kind::Image, .x1 = 0, .y1 = 0, .x2 = kPictureWidth,
                                .y2 = kPictureHeight, .text = formImageOf(r.programFolder, cfg).string()});
        page.ops.push_back({.kind = gui::PrintOp::Kind::Font,
                            .font = {.face = "Courier New", .height = static_cast<int>(rowH),
                                     .width = static_cast<int>(colW)}});
        // The picture shows page 1 of a claim; further pages are not drawn here.
        const std::vector<std::string> lines = fill837(f, c, fill, 1);
        for (int n = 1; n <= 61 && n < static_cast<int>(lines.size()); ++n) {
            if (lines[static_cast<size_t>(n)].empty()) continue;
            page.ops.push_back({.kind = gui::PrintOp::Kind::Text,
                                .x1 = static_cast<int>(std::lround(colW)) + cfg.horizontal,
                                .y1 = static_cast<int>(std::lround((n - 1) * rowH)),
                                .text = lines[static_cast<size_t>(n)]});
        }
    }
    // Both files are tried even when the first fails, so that one alert can name every file that
    // could not be written. The window opens in either case.
    std::vector<std::string> failed;
    for (const char* name : {"test.bmp", "test.tif"}) {
        const fs::path file = s.resolve(name);
        if (!kit.savePicture(page, kPictureWidth, kPictureHeight, file.string())) failed.push_back(file.string());
    }
    if (!failed.empty()) {
        failed.push_back("could not be written.");
        s.messages().alert(failed);
    }
    gui::Dialog window(kit, "test", 0, 0, 470, 630);
    window.image(5, 5, 430, 330, s.resolve("test.bmp").string()).setId("Picture");
    window.button(440, 5, "Exit", [&] { window.end(0); });
    window.run();
    return {};
}

std::string CTL394PRTP(platform::Session& s, const x12in::Fields837& f, const Render837& r) {
    const std::string letter = CTLD39417(s, 3, r.programFolder);
    Render837 all = r;
    // The copy keeps the folder, the readers and the last claim of the call, but the print always
    // starts at claim 1, whatever r.first says.
    all.first = 1;
    if (letter == "A") return CTL394PRTI(s, f, all);
    if (letter == "B") return CTL394PRTM(s, f, all);
    if (letter == "C") return CTL394PRTO(s, f, all);
    return {};
}

// The letter gives the button's place in its mode, not a fixed format: "A" is Text in mode 1, CSV
// in mode 2, Print in mode 3 and BMP in mode 4. A caller must read the answer against the mode it
// passed. A mode outside 1 to 4 offers just Cancel.
std::string CTLD39417(platform::Session& s, int mode, const fs::path& folder) {
    gui::Kit& kit = *s.kit;
    std::vector<std::pair<std::string, std::string>> buttons;
    switch (mode) {
    case 1: buttons = {{"Text", "A"}, {"HTML", "B"}, {"RTF", "C"}, {"PDF", "D"}}; break;
    case 2: buttons = {{"CSV", "A"}, {"XML", "B"}, {"DBF", "C"}}; break;
    case 3: buttons = {{"Print", "A"}}; break;
    case 4: buttons = {{"BMP", "A"}, {"JPG", "B"}, {"TIF", "C"}}; break;
    default: break;
    }
    std::string answer;
    gui::Dialog dlg(kit, "Select Format", 150, 200, 250, 200 + 20 + 110 * 5);
    int col = 20;
    for (const auto& [caption, letter] : buttons) {
        // Each handler keeps its own copy of the letter, because it runs inside dlg.run(), after
        // this loop has finished.
        dlg.button(20, col, caption, [&, l = letter] {
            answer = l;
            dlg.end(1);
        }, {.width = 100});
        col += 110;
    }
    if (mode == 3) {
        // This button does not end the dialog. The user returns to it after changing form.cfg and
        // can then print with the new values.
        dlg.button(20, col, "Form Control", [&] { CTL394PRTK(s, folder); }, {.width = 100});
        col += 110;
    }
    dlg.button(20, col, "Cancel", [&] {
        answer.clear();
        dlg.end(0);
    }, {.width = 100});
    dlg.run();
    return answer;
}

std::string CTL394PRTK(platform::Session& s, const fs::path& folder) {
    gui::Kit& kit = *s.kit;
    const fs::path file = folder / "form.cfg";
    FormCfg cfg = readFormCfg(file);
    // The one way this dialog writes form.cfg. Every write carries all four values, so a button
    // that changes one of them must pass the others along unchanged.
    auto write = [&](const FormCfg& c, const std::string& v, const std::string& h) {
        return CTL394PRTL(file, v, h, c.art ? "ON" : "OFF", c.revision);
    };
    std::string v = std::to_string(cfg.vertical), h = std::to_string(cfg.horizontal);
    // form.cfg is written once before the dialog opens, so there is a text to return even when the
    // window is closed without a choice.
    std::string text = write(cfg, v, h);
    gui::Dialog dlg(kit, "Form Alignment Offset", 80, 100, 330, 540);
    dlg.get(20, 20, "Height offset in pixels:", v, gui::Picture::number(3, 0));
    dlg.get(45, 20, " Width offset in pixels:", h, gui::Picture::number(3, 0));
    dlg.button(80, 20, "Continue", [&] {
        text = write(cfg, v, h);
        dlg.end(1);
    }, {.width = 120});
    dlg.say(120, 20, cfg.art ? "Currently set to print with form" : "Currently set to print on perprinted forms", 300);
    // Each of the switch buttons works on a copy of cfg, saves the offsets as typed so far along
    // with its own change, and closes the dialog. Changing both art and revision therefore takes
    // two visits.
    dlg.button(145, 20, cfg.art ? "Use Preprinted Forms" : "Print with Form", [&] {
        FormCfg c = cfg;
        c.art = !cfg.art;
        text = write(c, v, h);
        dlg.end(1);
    }, {.width = 200});
    const bool r0805 = cfg.revision == "0805";
    dlg.say(180, 20, r0805 ? "Currently Form Revision 0805" : "Currently Form Revision 1290", 300);
    dlg.button(205, 20, r0805 ? "Use Form Revision 1290" : "Use Form Revision 0805", [&] {
        FormCfg c = cfg;
        c.revision = r0805 ? "1290" : "0805";
        text = write(c, v, h);
        dlg.end(1);
    }, {.width = 200});
    dlg.run();
    return text;
}

}  // namespace zq::forms::ui
