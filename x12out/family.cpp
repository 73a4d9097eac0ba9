/*
 * Keeps one constant table with a row per transaction set: its screen, zq.cfg section, default
 * codes, loop assembler and differences from the 837. Callers find a row by transaction number or
 * by screen number and get a reference or pointer into static data, so it stays valid for the
 * whole run.
 */
#include "x12out/family.hpp"

#include <array>

namespace zq::x12out {

namespace {

// All flags stay false, so a family with this value follows the 837 in each listed difference; the
// 834 uses it too.
constexpr Differences kAsThe837{};
// The 278 names every other coverage of the patient.
constexpr Differences kReview{.everyOtherCoverage = true};
// The translator-only members.
constexpr Differences kEarlyForm{
    .plainDataFile = true,
    .noCompileLog = true,
    .onesForUnknownNumbering = true,
    .carrierScriptKey = true,
    .shortSubmitterId = true,
    .noSilentRun = true,
    .blanksSkipped = true,
    .literalSeparators = true,
    .fewerTokens = true,
    .noCharacterSubstitutions = true,
    .everyOtherCoverage = true,
    .contractEnvelope = true,
    .earlyParties = true,
    .earlyClaims = true,
    .earlyLoops = true,
    .oneSetPerInterchange = true,
};

// clang-format off
constexpr std::array<Family, 8> kFamilies = {{
    // tx   screen name       dialog     section   ST01   GS01  row   EXTENSION=TYPE body                  translator form differences
    {837, "213", "X12 837", "X12 837", "X12837", "837", "HC", "AB", "837",   FamilyBody::Claims,     false, true,  kAsThe837},
    {278, "467", "X12 278", "X12 278", "X12278", "278", "HI", "AE", "278",   FamilyBody::Review,     false, true,  kReview},
    {834, "481", "X12 834", "X12 834", "X12834", "834", "BE", "AE", "834",   FamilyBody::Enrollment, false, true,  kAsThe837},
    {835, "439", "X12 835", "X12 837", "X12837", "835", "HP", "AB", nullptr, FamilyBody::Claims,     true,  true,  kEarlyForm},
    {270, "425", "X12 270", "X12 837", "X12837", "270", "HS", "AB", nullptr, FamilyBody::Claims,     true,  true,  kEarlyForm},
    {271, "426", "X12 271", "X12 837", "X12837", "271", "HB", "AB", nullptr, FamilyBody::Claims,     true,  true,  kEarlyForm},
    {276, "437", "X12 276", "X12 276", "X12276", "276", "HR", "AB", nullptr, FamilyBody::Claims,     true,  false, kEarlyForm},
    {277, "438", "X12 277", "X12 837", "X12837", "277", "HN", "AB", nullptr, FamilyBody::Claims,     true,  true,  kEarlyForm},
}};
// clang-format on

}  // namespace

// The 837 must stay row 0: this function and the fallback of family() both take it by position.
const Family& claimFamily() { return kFamilies[0]; }

const Family& family(int transaction) {
    for (const Family& f : kFamilies)
        if (f.transaction == transaction) return f;
    // A number without a row, such as 820, is treated as the 837 and not refused.
    return kFamilies[0];
}

// Compares the whole text, so "467" finds the 278 and "0467" finds nothing.
const Family* familyOfScreen(std::string_view screen) {
    for (const Family& f : kFamilies)
        if (screen == f.screen) return &f;
    return nullptr;
}

}  // namespace zq::x12out
