// The X12 278 health care services review request: the builders that
// differ from the 837's and the loop assembler CTL46719.
//
// One request per claim row of the batch, under this hierarchy (HL03, the
// loop prefix of the HL segment):
//
//   "20" UMO (AC.)  the carrier's utilization management organisation,
//                   with NM1*X3 (AA.)
//   "21" requester (AB.)   PROVIDERHIERARCH=SINGLE: the compile's provider
//                   or institution, NM1*1P
//   "22" subscriber (AC.)  one per claim, with the subscriber and patient
//                   data (AD.)
//   "19" provider of service (AE.)
//   "SS" service (AF.)     TRN, UM, DTP, HSD from the invoice's services-
//                   review row (qdb570)
//
// followed by the claim data (AG.), facility (AK.), other coverages (AM.,
// AN.) and the procedure lines as in the 837. With PROVIDERHIERARCH=
// MULTIPLE each change of provider opens another "20" level (AC.) that is
// the parent of the subscribers below it.
//
// Each HL that is written takes the next id and names the id of the
// nearest level above it that was written (none for the first). A claim
// whose invoice has no services-review row cannot be a request: it is left
// out, named in x12278.log and in the run's messages, and stays unmarked;
// so is one whose row has no trace number or request category.
#pragma once
#include <string>
#include <string_view>

#include "platform/session.hpp"
#include "x12out/assembler.hpp"
#include "x12out/parties.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out {

// CTL46710: NM1 of the 278. Kind 1 the UMO (X3, the carrier's name, "46"
// and the "AE" configuration row's QDB66F, else characters 1-15 of the
// contract's QDB02T; only when the contract row exists); kind 2 the
// requester (1P: the institution, else the provider); kinds 7, 12, 13, 15
// and 16 those of the 837 with NM101 "1P"; kinds 3 and 17 write nothing;
// the others as the 837.
std::string CTL46710(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// CTL46714: TRN*1 with the review's trace texts QDB57L, QDB57M.
std::string CTL46714(const Compile& c, std::string_view prefix, const ClaimIds& ids);
// CTL46714D: UM with the four review codes QDB57G-QDB57J and UM09 "Y".
std::string CTL46714D(const Compile& c, std::string_view prefix, const ClaimIds& ids);
// CTL46714O: HSD with the four review codes and HSD09 "Y".
std::string CTL46714O(const Compile& c, std::string_view prefix, const ClaimIds& ids);
// DTP kind 7 of the 278: "434" from the first procedure line (D8, or RD8 to
// its end date when the two differ); the other kinds as the 837.
std::string CTL46714A(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// Why the invoice cannot be a request ("" when it can): no services-review
// row, or a row without the trace number (TRN02) or the request category
// (UM01) that every request carries.
std::string reviewProblem(const Compile& c, std::string_view invoice);

// The loop assembler of the 278 (options 0, 1, 2, 99 as CTL21319).
AssemblerResult CTL46719(platform::Session& s, const AssemblerCall& call);

}  // namespace zq::x12out
