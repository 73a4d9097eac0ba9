// The X12 834 benefit enrollment: its builders and the loop assembler
// CTL48119.
//
// Under the set header (ST, BGN) the sponsor N1*P5 (AA.) and the payer
// N1*IN (AB.), then one member per claim row of the batch, without
// hierarchical levels:
//
//   INS (AD.)   the member: INS01 "Y" when the patient is the subscriber,
//               INS02 the relationship (18 self, 01 spouse, 19 child, 23
//               sponsored dependent, G8 other), INS03 "030", INS05 "A"
//   REF (AD.)   REF*0F the subscriber's member id of the coverage
//   NM1 (AE.)   NM1*IL: the patient, with "34" and the SSN when on file
//   N3, N4, DMG (AE.)  the patient's address, birth date and sex
//   HD (AG.)    HD*030**HLT and the plan of the coverage
//   DTP (AG.)   DTP*348: the start of the patient's enrollment
//
// "005010X220A1" is the 5010 guide (GS08, ST03 of the [X12834] section).
#pragma once
#include <string>
#include <string_view>

#include "platform/session.hpp"
#include "x12out/assembler.hpp"
#include "x12out/parties.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out {

// N1: kind 1 the sponsor (P5: the compile's provider or institution, "FI"
// and its tax id), kind 2 the payer (IN: the carrier's name, "94" and its
// payer id QDB10H).
std::string CTL48110N(const Compile& c, std::string_view prefix, int kind);
std::string CTL48110I(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // INS
std::string CTL48110R(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // REF*0F
// NM1*IL, N3, N4 and DMG of the member (the patient).
std::string CTL48110(const Compile& c, std::string_view prefix, const ClaimIds& ids);
std::string CTL48110A(const Compile& c, std::string_view prefix, const ClaimIds& ids);
std::string CTL48110B(const Compile& c, std::string_view prefix, const ClaimIds& ids);
std::string CTL48110G(const Compile& c, std::string_view prefix, const ClaimIds& ids);
std::string CTL48114H(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // HD
std::string CTL48114D(const Compile& c, std::string_view prefix, const ClaimIds& ids);   // DTP*348

// The loop assembler of the 834 (options 0, 1, 2, 99 as CTL21319).
AssemblerResult CTL48119(platform::Session& s, const AssemblerCall& call);

}  // namespace zq::x12out
