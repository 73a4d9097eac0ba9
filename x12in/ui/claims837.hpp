// The 837 screens: the "X12 837 Claims" listing (the set viewer of 837
// sets), the " Claim Data " dialog, and the two stream tools of the main
// menu, "X12 File Information" and "X12 File De-Identifier".
#pragma once
#include <string>

#include "x12in/fields837.hpp"
#include "x12in/viewer.hpp"

namespace zq::platform { class Session; }

namespace zq::x12in::ui {

// CTLD39406: the listing, or its batch text.
std::string CTLD39406(SetView& sv);

// CTLD39403: the claim dialog of one item (interactive modes), or its
// batch text (100-102).
struct ClaimCall {
    platform::Session& s;
    const Fields837& f;
    int item = 1;
    int occurrence = 1;
    int mode = 2;                          // above 1: the creating buttons too
    bool merged = false;                   // the sets were merged: no Create / View Data
    std::function<void()> viewData;
};
std::string CTLD39403(ClaimCall& c);

// "Create 276" for every item (the listing's button): one file per item,
// CLAIMID.276 (or claimstatus.276) in `folder`; an existing file replaced
// only when `overwrite`. Returns the files written.
int create276All(platform::Session& s, const Fields837& f, const std::filesystem::path& folder, bool overwrite);

// CTLD47300 and CTLD49200.
void CTLD47300(platform::Session& s, const std::string& folder = "");
void CTLD49200(platform::Session& s, const std::string& folder = "");

}  // namespace zq::x12in::ui
