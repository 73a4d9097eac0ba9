// The CMS-1500 form filled from a loaded X12 837 professional file: one
// fill takes a claim's named fields (x12in/fields837.hpp) and builds the
// form lines of the 66 x 85 grid of the batch printing (columns from 0,
// form.hpp's `at`); the text and PDF renderings put them out here, the
// printer rendering and the dialogs are in forms/ui/cms837_screens.hpp.
//
//     Fields837 f(...);
//     Fill837 fill{.revision1290 = false, .options = ihcfaini};
//     for (const Claim837& c : claimsOf(f, 1, f.itemCount()))
//         for (int page = 1; page <= pagesOf(f, c); ++page)
//             std::vector<std::string> lines = fill837(f, c, fill, page);
//
// A claim of more than six service lines goes on over further pages (six
// lines a page, every other box repeated) in every rendering.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::x12in { class Fields837; }
namespace zq::forms::pdf {}

namespace zq::forms {

namespace fs = std::filesystem;

// ---- form.cfg: the alignment file of these renderings (tagged text)

struct FormCfg {
    bool art = true;                 // ARTSWITCH "ON": the form image under the text
    std::string revision = "0805";   // FORMREVISION "0805" or "1290"
    int vertical = 0, horizontal = 0;   // printer pixels
};
// form.cfg of a folder (defaults for a missing file or tag).
FormCfg readFormCfg(const fs::path& file);
// The file's text: ARTSWITCH, FORMREVISION, VERTICAL, HORIZONTAL, the
// offsets right-aligned in 3.
std::string formCfgText(const FormCfg& c);
// CTL394PRTL: writes form.cfg (whole, replaced in one step) and returns its
// text. Offsets are read as numbers (0-999; anything else 0); the art switch
// is "ON" unless "OFF" and the revision "0805" unless "1290".
std::string CTL394PRTL(const fs::path& file, std::string_view vertical, std::string_view horizontal,
                       std::string_view art, std::string_view revision);

// ---- the fill

// A claim of the file: the item of the index and the claim within it.
struct Claim837 {
    int item = 0;
    int occurrence = 1;
};
// The claims numbered first to last over the file (claim 1 is the first
// claim of item 1); numbers outside the file are left out.
std::vector<Claim837> claimsOf(const x12in::Fields837& f, int first, int last);
// The number over the file of a claim, and the file's claim count.
int claimNumberOf(const x12in::Fields837& f, const Claim837& c);
int claimCountOf(const x12in::Fields837& f);

struct Fill837 {
    bool revision1290 = false;
    std::string options;             // the 64 form option letters ("" none apply)
    std::string box25Ein, box25Ssn;  // viewer settings BOX25EIN= and BOX25SSN=
    platform::Date today = platform::Date::today();
};

// Service lines of the claim (PROCk present, k = 1 ... 50).
int serviceLinesOf(const x12in::Fields837& f, const Claim837& c);
// Pages of the claim: one per six service lines, at least 1, at most 9.
int pagesOf(const x12in::Fields837& f, const Claim837& c);
// Form lines of page `page` (index 0 unused, lines 1-61): page p shows
// service lines 6 (p - 1) + 1 to 6 p.
std::vector<std::string> fill837(const x12in::Fields837& f, const Claim837& c, const Fill837& fill, int page = 1);

// ---- renderings

// Form options of the text rendering: the batch printing's default with
// the zq.ini claim-form keys applied (no carrier section).
// CTL394PRTN: the text rendering of claims first to last. Per page 72
// lines (three blank, form lines 1-61, blank), cut at 80 characters, CR LF;
// option 40 "A" all 72 lines, "B" the first 65 and a form feed, any other
// nothing. The revision comes from option 39 ("B" 1290).
std::string CTL394PRTN(const x12in::Fields837& f, const Fill837& fill, int first, int last);

// CTL394PRTM's document: the PDF rendering of claims first to last into
// `file` (Courier 10 point, one page per form page, 12 points a line from
// y = 760). False, with `error`, when the file could not be written.
bool cms837Pdf(const x12in::Fields837& f, const Fill837& fill, int first, int last, const fs::path& file,
               std::string& error);

}  // namespace zq::forms
