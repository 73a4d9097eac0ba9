// Quick entry of a claim into a carrier batch (screen 106, "Add Claim to
// Batch"): the provider, the patient (a new one through "Batch Entry Patient
// Demographics", with the guarantor chosen or added through "Batch Entry
// Guarantor Demographics"), then a new invoice in the batch.
#pragma once
#include <string>
#include <string_view>

#include "claims/process.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// The new invoice's id, or "" when the entry was left before it was made.
std::string addClaimToBatch(platform::Session& s, std::string_view carrier, std::string_view batch,
                            const Processing& p);

// "Select Provider": the chosen provider id, or "".
std::string selectProvider(platform::Session& s);

}  // namespace zq::claims::ui
