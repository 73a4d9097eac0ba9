// The CMS-1500 form of a loaded 837 on the printer and as a PDF, and the
// dialogs around it, on the GUI kit (session.kit): the printer rendering
// (CTL394PRTI), the PDF rendering opened in the PDF reader (CTL394PRTM),
// the screen rendering (CTL394PRTO),
// the print control (CTL394PRTP), "Select Format" (CTLD39417) and the
// "Form Alignment Offset" dialog of form.cfg (CTL394PRTK). The fill and the
// text rendering are in forms/cms837.hpp.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "forms/cms837.hpp"

namespace zq::platform { class Session; }
namespace zq::x12in { class Fields837; }

namespace zq::forms::ui {

// What the renderings take besides the file: the program folder (form.cfg
// and the form images) and the claims first to last.
struct Render837 {
    std::filesystem::path programFolder;
    int first = 1, last = 1;
    std::vector<std::string> pdfReaders;   // programs for PDF files (xdg-open when none starts)
};

// Form options of the printer rendering: 64 "A" except "B" at 8, 11, 13,
// 15, "G" at 29, "C" at 37, with zq.ini's claim-form keys applied (no
// carrier section).
std::string printerOptions837(platform::Session& s);

// CTL394PRTN with the session's settings: the text rendering of claims
// r.first to r.last, the batch printing's default form options with
// zq.ini's claim-form keys applied (no carrier section) and the viewer's
// box 25 settings.
std::string CTL394PRTN(platform::Session& s, const x12in::Fields837& f, const Render837& r);

// CTL394PRTI: the printer rendering, as a print preview; "" or "ERROR PLEN=0".
std::string CTL394PRTI(platform::Session& s, const x12in::Fields837& f, const Render837& r);
// CTL394PRTM: test.pdf in the current folder, then opened in the PDF reader
// (an alert naming the file + "  Created" when none starts). The file path,
// or "" when it could not be written (the user is told why).
std::string CTL394PRTM(platform::Session& s, const x12in::Fields837& f, const Render837& r);
// CTL394PRTO: the screen rendering: "Select Format" in mode 4 (every format
// gives the same picture; Cancel gives none), then a 712 x 920 pixel
// picture of the form (form.cfg's revision, art switch and horizontal
// offset) with the claim's form lines a row apart from the top, written to
// test.bmp and test.tif in the current folder and shown in the window
// "test". "ERROR PLEN=0" when the screen is smaller than the picture.
std::string CTL394PRTO(platform::Session& s, const x12in::Fields837& f, const Render837& r);
// CTL394PRTP: "Select Format" in mode 3; "Print" runs the printer rendering
// for claims 1 to r.last (the PDF and screen renderings for "B" and "C",
// which mode 3 does not offer).
std::string CTL394PRTP(platform::Session& s, const x12in::Fields837& f, const Render837& r);

// CTLD39417: the "Select Format" dialog; the letter of the button, "" for Cancel.
std::string CTLD39417(platform::Session& s, int mode, const std::filesystem::path& folder);
// CTL394PRTK: the "Form Alignment Offset" dialog of folder/form.cfg; the
// form.cfg text last written.
std::string CTL394PRTK(platform::Session& s, const std::filesystem::path& folder);

}  // namespace zq::forms::ui
