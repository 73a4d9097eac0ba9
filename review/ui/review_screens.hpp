// Screen 278, the claim review: one professional claim shown read-only in the
// layout of the CMS-1500 form, cut into six pages. Each page draws the
// pictures of its part of the form, writes the claim's values into its
// boxes (review/boxes.hpp) and offers the pictures of the neighbouring parts
// as buttons. Nothing is written.
//
//   std::string next = review::ui::CTLD27800(s, "309278309", call);
//
// Page codes: "27816" (boxes 1-10), "27801" (1a, 4, 7, 11), "27802" (12-21),
// "27803" (13, 18-23), "27804" (24 and 25-32), "27805" (24F-K, 21, 25-33).
// A page returns a page code (go there), a page code + a two-digit area (an
// area that leaves the review), a page code + "A" .. "D" (the buttons
// "Coverage", "Guarantor", "Demographics", "Claim Detail") or "000".
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "review/boxes.hpp"

namespace zq::platform { class Session; }

namespace zq::review::ui {

// What screen 278 is called with besides the navigation code.
struct ReviewCall {
    std::string batch, carrier, invoice, provider;
    std::string institution = "?";    // "?" in a solo database
    char form = '1';                  // the page to open first: '1'-'6'
    std::string ihcfaini, isysini;
    // The provider data the areas of the service-line pages open: the solo
    // provider (mode 1) and a group's provider list. Default: the screens.
    std::function<void(int mode)> soloProvider;
    std::function<void(const std::string& institution)> groupProviders;
};

// The page title: "Claim # :" + the invoice id in display form padded to
// 15, + "Status : " + the invoice's status text ("error" without a status row).
std::string HEAD27800(platform::Session& s, std::string_view invoice);

// The first page of a form digit: 1 "27816" ... 6 "27805"; any other "27816".
std::string firstPage(char form);

// What the review does with a page's result: leave with `code`, open the
// provider data (then end), or go on with the page named by `page`.
struct Outcome {
    enum Kind { Leave, SoloProvider, Providers, Go } kind = Go;
    std::string code;                 // Leave: the navigation code
    std::string page;                 // Go: the next page ("000": none)
};
Outcome outcomeOf(std::string_view result, std::string_view invoice, bool solo);

// Screen 278: returns the next navigation code.
std::string CTLD27800(platform::Session& s, std::string_view code, const ReviewCall& call);

// The pages and the "Navigator" dialog.
std::string CTLD27816(platform::Session& s, const Context& c);
std::string CTLD27801(platform::Session& s, const Context& c);
std::string CTLD27802(platform::Session& s, const Context& c);
std::string CTLD27803(platform::Session& s, const Context& c);
std::string CTLD27804(platform::Session& s, const Context& c);
std::string CTLD27805(platform::Session& s, const Context& c);
// Page "27804" as CTLD27804 gathers it: `fourDigit` is the date form of
// form option 13 ("B": dates as MMDDYYYY).
std::string CTLD27818(platform::Session& s, const Context& c, bool fourDigit);
std::string CTLD27817(platform::Session& s, const std::string& result);

}  // namespace zq::review::ui
