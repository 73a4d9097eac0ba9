// The 835 remittance listing, a claim's detail and explanation of benefits
// as lines, the batch texts of the 835 viewer, and the 835 writer (one
// claim or the claims that pass a filter, as an interchange of its own).
// The dialogs are in ui/remit835.hpp.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/values.hpp"
#include "x12in/conv837.hpp"
#include "x12in/fields835.hpp"

namespace zq::forms { class PdfDocument; }

namespace zq::x12in {

// The listing: one row per claim, the footer, the totals.
struct Listing835 {
    static constexpr const char* heading =
        "Remittance Items                        Billed    Paid    Patient Responsibility";
    std::vector<std::string> rows;    // {"No Claims Detected"} without claims
    std::vector<int> items;           // the claim of each row
    std::vector<std::string> footer;  // two lines
    platform::Decimal billed{0, 2}, paid{0, 2}, patient{0, 2};
};
Listing835 listing835(const Fields835& f);

// CTL39407E: the detail lines of a claim, view 1 (claim, lines,
// transaction, provider adjustments) or 2 (the transaction only).
std::vector<std::string> CTL39407E(const Fields835& f, int item, int view);
// CTL39407Y: the explanation-of-benefits lines of a claim.
std::vector<std::string> CTL39407Y(const Fields835& f, int item);
constexpr const char* kEobHeading =
    "Serv. Date  Proc  Mods          Billed   Allowed Deductable CoInsurance   CoPay   Adjusted     Paid     Other";

// Lines joined for a batch mode: 100 CR LF, 101 "<BR>", 102 "\par".
std::string joinLines835(const std::vector<std::string>& lines, int mode);
// Modes 100-102: the listing, its footer and every claim's detail.
std::string report835(const Fields835& f, int mode);
// Mode 103: the same on pages of the open document.
void report835Pdf(forms::PdfDocument& pdf, const Fields835& f);
void claim835Pdf(forms::PdfDocument& pdf, const Fields835& f, int item);

// The filter of the 835 writer: FILTER=name,value.
struct Filter835 {
    std::string name, value;
    bool given() const { return !name.empty(); }
};
// A claim passes: its claim value, else its transaction value, else any of
// its lines' values match (trimmed, any case; "#start:length:text", ">text"
// and "<text" compare as operators).
bool passes835(const Fields835& f, int item, const Filter835& filter);

// CTL394CONVD: an 835 interchange of claim `item` (0: every claim that
// passes the filter). Error: the envelope values do not fit.
Converted CTL394CONVD(const Fields835& f, const ConversionSettings& cs, int item, const Filter835& filter = {},
                      const ConversionClock& now = conversionNow());

// Mode 113: the 835 files of a loaded 835 (options as PARSEOPTIONS gives
// them: IC, OW, FILTER=name,value, MAP=, SL). Returns the run text, which
// is also written to "temp.log" in the output folder.
struct Files835 {
    std::filesystem::path folder;      // the output folder
    std::filesystem::path input;       // the loaded file
    std::string options;               // PARSEOPTIONS
    std::string outputName;            // DESTINATIONFILE (without IC)
};
struct Meter835 {
    virtual ~Meter835() = default;
    virtual void open(const std::string& text, const std::string& title) = 0;
    virtual void percent(int) = 0;
    virtual void close() = 0;
};
std::string write835Files(const Fields835& f, const ConversionSettings& cs, const Files835& where,
                          Meter835* meter = nullptr, const ConversionClock& now = conversionNow());

}  // namespace zq::x12in
