// The claim output format code: three letters, of which the first routes a
// carrier's claims in a batch (code table CTLDT0003): A UB-82, B CMS-1500
// paper, C programmable EMC, D HCFA-1500 (1-84), E ODHS 6780, F CH-N 0252,
// G Prolink, H CMS-1500 file, I NSF, J X12 837, K X12 278, L X12 834; "?"
// means the carrier's claims are not output. Callers start from "?AA".
//
//   std::string code = CTL18205(s, "?AA", carrier, institution, provider, clearing);
//   if (code[0] != '?') ... claims of this carrier go out as code[0]
//
// The carrier decides first (its submission, paper-form and electronic
// letters), then the contract of the owner with the carrier (or, through a
// clearing service, the service's contract with "I0000000"), then the X12
// transaction rows of that contract (837 "AB", 278 "AE").
#pragma once
#include <string>
#include <string_view>

#include "platform/dbf.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// The three tables the rule reads, open with their first index controlling:
// qdb100 (carriers), qdb020 (contracts), qdb660 (X12 transaction rows).
struct FormatTables {
    platform::Table& carriers;
    platform::Table& contracts;
    platform::Table& x12;
};

// `start` is the caller's code ("?AA" or three blanks); `institution` is "?"
// when no institution owns the work, `owner` the provider (or system owner);
// `clearing` the clearing-service id or "?". An unknown carrier keeps the
// starting code.
std::string CTL18205(FormatTables t, std::string_view start, std::string_view carrier,
                     std::string_view institution, std::string_view owner, std::string_view clearing);
// The same on tables of its own.
std::string CTL18205(platform::Session& s, std::string_view start, std::string_view carrier,
                     std::string_view institution, std::string_view owner, std::string_view clearing);

// The two letter rules on their own: the paper rule (carrier's or contract's
// paper-form letter) and the electronic rule (electronic letter).
std::string paperRule(std::string code, char letter);
std::string electronicRule(std::string code, char letter);

}  // namespace zq::claims
