// The claim and service-line segments of an 837: CLM, the DTP, AMT, REF and
// NTE kinds, HI, CL1, the line documentation segments (PWK, CR1, CR2, CR3,
// CR5, CRC, LQ, FRM), QTY, OI, the service lines SV1, SV2 and SV5, and the
// line pricing and other-payer segments HCP, SVD, CAS, LIN and AMT.
//
// Every builder follows the convention of x12out/segment.hpp and returns
// one segment or "". The claim comes in a ClaimIds (x12out/parties.hpp);
// the line builders take line n from ids.line (the n-th procedure line of
// the invoice in key order; nothing is written for 0 or a line past the
// last). zq.cfg decides which segments appear, so the same builders write
// professional and institutional claims.
//
// Rules shared by these builders:
//   - an amount is written as its number without leading blanks, a whole
//     amount without ".00" (125.00 -> "125", 125.50 -> "125.50");
//   - the procedure composite is "HC", the code and up to four modifiers;
//   - a line's charge is the billed amount of the line in the batch (the
//     batch-line row's QDB23F), else the line's fee QDB14G; CLM02 is the sum
//     of the charges of the claim's lines (the invoice amount QDB12F for an
//     invoice without lines), so the claim always balances to the cent;
//   - the units of a line are written as a number: QDB14R when above 0
//     (10 stays "10", 1.50 becomes "1.5"), else QDB14I;
//   - a qualifier is written only beside its value, and a segment that
//     would carry no more than its fixed qualifiers is not written (REF
//     without REF02, CAS without reason code or amount, PWK without type,
//     the line documentation segments without their documentation row);
//   - no date or time is made up: DTP*435 is a date (D8), and DTP*573 is the
//     date of the insurance payment on file (none: no segment).
#pragma once
#include <string>
#include <string_view>

#include "platform/values.hpp"
#include "x12out/parties.hpp"
#include "x12out/rows.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out {

// The amount text of the builders.
std::string amountText(const platform::Decimal& amount);
// A count of units as a number text without trailing zeros ("10", "1.5").
std::string unitsText(const platform::Decimal& units);

// The charge of line n of an invoice in the compile's batch (see above);
// 0 for a line that does not exist.
platform::Decimal lineCharge(const Compile& c, RowReader& r, std::string_view invoice, int n);
// The claim amount CLM02 carries.
platform::Decimal claimAmount(const Compile& c, RowReader& r, std::string_view invoice);

std::string CTL21314(const Compile& c, std::string_view prefix, const ClaimIds& ids);          // CLM
// DTP kinds: 1 onset or latest visit, 2 service dates of line n, 3
// admission, 4 discharge, 5 latest visit, 6 payment date (claim, or line n
// when ids.line > 0), 7 statement span, 8 discharge hour.
std::string CTL21314A(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// AMT (claim): 1 "C5" claim amount, 2 "F5" patient paid, 3 "D" payer paid.
std::string CTL21314C(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// REF kinds 1 to 28.
std::string CTL21314E(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
// Numbered REF: the segment named n.REF (1 to 10) of the loop; "" when its
// switch is off or it holds nothing.
std::string CTL21309N(const Compile& c, std::string_view prefix, int n, const ClaimIds& ids);
// NTE: kind 1 the claim's note, kind 2 line n's.
std::string CTL21314I(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
std::string CTL21322A(const Compile& c, std::string_view prefix, const ClaimIds& ids);             // HI
// HI (institutional) kinds 1 principal diagnosis, 2 other diagnoses, 3
// occurrence span, 4 occurrence, 5 value, 6 condition codes, 7 admitting
// diagnosis.
std::string CTL21322B(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids);
std::string CTL21309P(const Compile& c, std::string_view prefix, const ClaimIds& ids);             // CL1
// Line documentation of line n.
std::string CTL21309D(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // PWK
std::string CTL21309L(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CR1
std::string CTL21309M(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CR2
std::string CTL21309E(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CR3
std::string CTL21309F(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CR5
std::string CTL21309G(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CRC
std::string CTL21309H(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // LQ
// FRM for question q of line n's form.
std::string CTL21309I(const Compile& c, std::string_view prefix, const ClaimIds& ids, int question);
// The number of answered questions of line n's form.
int CTL21309J(const Compile& c, const ClaimIds& ids);
std::string CTL21309O(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // QTY
// OI for the coverage in ids (the other coverage in the other-payer loop).
std::string CTL21314J(const Compile& c, std::string_view prefix, const ClaimIds& ids);
// Service lines and line pricing of line n.
std::string CTL21314F(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // SV1
std::string CTL21314M(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // SV2
std::string CTL21314O(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // SV5
std::string CTL21314G(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // HCP
// SVD; SVD01 is `otherPayer` (the other payer's id, as its NM109 has it)
// when given, else the contract's id.
std::string CTL21314K(const Compile& c, std::string_view prefix, const ClaimIds& ids,
                      std::string_view otherPayer = {});
std::string CTL21314L(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // CAS
std::string CTL21314N(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // LIN
// Whether line n has an earlier payer's adjudication on file: an insurance
// payment ("E") with its date. A 5010 set writes the line's repricing and
// adjudication (HCP, SVD, CAS, DTP*573) only for such a line of a claim
// that names the other payer.
bool linePaidOnFile(const Compile& c, const ClaimIds& ids);
std::string CTL21314P(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // AMT (line)
// "A" to "U" give "01" to "21".
std::string CTL21314H(std::string_view letter);

}  // namespace zq::x12out
