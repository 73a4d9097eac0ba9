// The party segments of an 837: names (NM1 by party kind), addresses (N3,
// N4), contacts (PER), provider specialty (PRV), subscriber (SBR), patient
// relationship (PAT), demographics (DMG) and hierarchical levels (HL).
//
// Every builder follows the convention of x12out/segment.hpp and returns
// one segment or "". The claim's ids come in a ClaimIds; the compile's
// owner, carrier, batch and settings in the Compile.
//
// Rules shared by these builders:
//   - the NPI choice is letter 9 of the X12 settings string (NPI=);
//   - a qualifier is written only beside its value: when one of NM108/NM109,
//     PER03/PER04, PRV02/PRV03 or DMG01/DMG02 is empty, both are;
//   - "the patient is the subscriber" when the relationship row (qdb050,
//     subscriber + patient) has the letter "B", or when both ids are the
//     same person; the patient level, NM1 QC, its N3, N4, DMG and PAT are
//     then not written.
#pragma once
#include <string>
#include <string_view>

#include "x12out/rows.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out {

// ClaimIds, the claim a party segment belongs to, is in x12out/claimrows.hpp.

// NM1 party kinds.
enum PartyKind {
    kSubmitter = 1,
    kReceiver = 2,
    kBillingProvider = 3,
    kPatient = 4,
    kPayTo = 5,
    kSubscriber = 6,
    kRendering = 7,
    kPayer = 8,
    kServiceFacility = 9,
    kReferring = 10,
    kOrdering = 11,
    kSupervising = 12,
    kPurchasedService = 13,
    kLineFacility = 14,
    kAttending = 15,
    kOperating = 16,
    kLineRendering = 17,
};
// N3 and N4 use the kinds above, except that kind 15 is the payer address
// (the coverage's carrier).
constexpr int kPayerAddress = 15;

// The relationship letter of subscriber and patient (`QDB05C`): "B" when
// both are the same person without a row, "" when there is no row.
std::string relationLetter(RowReader& r, std::string_view subscriber, std::string_view patient);
bool patientIsSubscriber(RowReader& r, std::string_view subscriber, std::string_view patient);
bool patientIsSubscriber(platform::Session& s, std::string_view subscriber, std::string_view patient);

std::string CTL21310(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);   // NM1
std::string CTL21310A(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);  // N3
std::string CTL21310B(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);  // N4
// PER: kind 1 the submitter contact, kind 11 the line's ordering provider.
std::string CTL21310C(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// PRV: kind 1 billing, 3 rendering, 4 attending.
std::string CTL21310D(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// SBR: kind 1 the claim's coverage, kind 2 another coverage (ids.subscriber
// and ids.coverage name it).
std::string CTL21310E(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
std::string CTL21310F(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // PAT
// DMG: kind 2 the subscriber, kind 4 the patient, kind 1 the submitter
// contact.
std::string CTL21310G(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// HL: id, parent id (0: an empty element), level code, child code. Level
// "23" is not written when the patient is the subscriber.
std::string CTL21310H(const Compile& c, std::string_view prefix, int id, int parent, std::string_view level,
                      std::string_view child, const ClaimIds& ids);
// The next HL id: counter + 1 when prefix + "HL" is ON, else the counter;
// mode 3 (patient level) also keeps the counter when the patient is the
// subscriber.
int CTL21310I(const Compile& c, int mode, std::string_view prefix, int counter, const ClaimIds& ids);
// Child codes: mode 1 the subscriber level's ("0" when the patient is the
// subscriber, "1" when another relationship row exists), mode 2 the
// reverse; "0" when there is no relationship row.
std::string CTL21310K(platform::Session& s, int mode, std::string_view subscriber, std::string_view patient);
// Mode 1: `other` unless the patient is the subscriber (then `value`);
// mode 2: 1.
int CTL21310J(platform::Session& s, int mode, int value, std::string_view subscriber,
              std::string_view patient, int other);

}  // namespace zq::x12out
