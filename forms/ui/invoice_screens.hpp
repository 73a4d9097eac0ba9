// Patient invoices on the printer, on the GUI kit: screen 052 "Print
// Invoice" (CTLD05200) and the invoice renderer of a batch (CTLD05202). The
// grid, offsets (printer.cfg), fonts, art switch, alignment and "Update as
// Complete" are those of the claim-form printing (forms/ui/cms1500_screens).
#pragma once
#include <filesystem>
#include <string>

namespace zq::platform { class Session; }

namespace zq::forms::ui {

struct Offsets;

struct InvoiceRenderCall {
    std::string institution = "?";
    std::string provider;
    std::string batch;
    std::string options;                  // ihcfaini
    std::string isysini;                  // letter 13: how units count in the line amounts
    int art = 0;                          // 0 text, 1 image and text
    std::string imageFile;                // invoice.bmp
    int vertical = 0, horizontal = 0;     // printer.cfg offsets
    bool preview = false;
    std::string pdfFile;
};
// CTLD05202: every invoice of the batch; "PRINTING COMPLETE", "ERROR PLEN=0"
// or "ERROR INVSID:" + invoice.
std::string CTLD05202(platform::Session& s, const InvoiceRenderCall& c);

struct Screen052Call {
    std::string navigation = "000000000";
    std::string institution = "?";
    std::string provider = "?";
    std::string batch, invoice;           // 12, 10
    std::filesystem::path programFolder;
    std::string options;                  // ihcfaini
    std::string isysini;
};
// CTLD05200: screen 052; returns the 9-character navigation code.
std::string CTLD05200(platform::Session& s, const Screen052Call& c);

}  // namespace zq::forms::ui
