// The values of one source claim as the conversions hand them to the
// posting: one text per name of the conversion vocabulary, the service lines
// (row n holds the values of the names ending in n) and the code arrays of
// institutional claims. Each conversion fills what its source gives; names a
// source does not give stay empty.
//
// Conventions of the values:
//   - dates are date texts MM/DD/CCYY (or MM/DD/YY) as the conversions make
//     them; the posting turns them into dates with the run's epoch;
//   - amounts and units are decimal texts ("12.50", "1");
//   - coded fields hold their letter ("B") after the value-table look-up:
//     PATSEX, INSSEX, SINSSEX (sex), PATREL, SPATREL, INSREL (relation),
//     CARRIERASSIGN, CARRIERTYPE, SCARTYPE, ASSIGNMENT; PROPOS holds the
//     3-character place-of-service code ("01D"), PROTOS and PROUNITSTYPE
//     one letter; an empty value counts as "A".
// Line columns a member prepares itself: DXFLAGS (the diagnosis flags, "A"
// or "B" per diagnosis; made from DX1-DX4 when empty), SUPPLEMENT (the
// 200-character line supplement string, stored when it begins "0" or "1"),
// OTHERPROVIDER (the 72-character other-provider text of the nested member),
// LINECONTROL and LINEPOS (the X12 line control number and the line's own
// place of service).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zq::conversion {

// Claim-level names.
#define ZQ_CLAIM_VALUES(X)                                                                          \
    /* institution */                                                                               \
    X(INSTITUTIONNAME) X(INSTITUTIONADDR1) X(INSTITUTIONADDR2) X(INSTITUTIONCITY)                   \
    X(INSTITUTIONSTATE) X(INSTITUTIONZIP) X(INSTITUTIONPHONE) X(INSTITUTIONINSURANCEIDNUMBER)       \
    X(INSTITUTIONTAXID) X(INTITUTIONTAXONOMYCODE) X(INSTITUTIONNPI) X(INSTITUTIONIDQUALIFIER)       \
    /* submitter (provider and institution contracts) */                                            \
    X(SUBMITTERNUMBER) X(SUBMITTERNAME) X(SUBMITTERADDR1) X(SUBMITTERADDR2) X(SUBMITTERCITY)        \
    X(SUBMITTERSTATE) X(SUBMITTERZIP) X(SUBMITTERPHONE) X(SUBMITTERCONTACT) X(SUBMITTERTESTPROD)    \
    X(SUBMITTERIDQUALIFIER) X(RECEIVERID)                                                           \
    /* billing provider and its facility */                                                         \
    X(PROVNAME) X(PROVID) X(PROVLNAME) X(PROVFNAME) X(PROVMI) X(PROVPOS) X(PROVSSN) X(PROVTAXID)    \
    X(PROVIDERTAXONOMYCODE) X(PROVNPI) X(PROVPHONE) X(PROVALTID) X(PROVIDQUALIFIER) X(PROVCRED)     \
    X(FACPOS) X(FACTYPE) X(FACNPI) X(FACALTID) X(FACNAME) X(FACADDR1) X(FACADDR2) X(FACCITY)        \
    X(FACST) X(FACZIP)                                                                              \
    /* facility of the claim (facility step) */                                                     \
    X(FACILITYIDTYPE) X(FACILITYID) X(FACILITYNAME) X(FACILITYADDR1) X(FACILITYADDR2)               \
    X(FACILITYCITY) X(FACILITYST) X(FACILITYZIP) X(FACILITYPOS) X(FACILITYNPI)                      \
    /* clearing service */                                                                          \
    X(CLEARINGSERVICENAME) X(CLEARINGSERVICEADDRESSLINE1) X(CLEARINGSERVICEADDRESSLINE2)            \
    X(CLEARINGSERVICECITY) X(CLEARINGSERVICESTATE) X(CLEARINGSERVICEZIP)                            \
    /* carrier */                                                                                   \
    X(CARRIERALTID) X(CARRIERNAME) X(CARRIERID) X(CARRIERADDR1) X(CARRIERADDR2) X(CARRIERCITY)      \
    X(CARRIERST) X(CARRIERZIP) X(CARRIERASSIGN) X(CARRIERTYPE) X(PAYORID)                           \
    /* patient */                                                                                   \
    X(PATLNAME) X(PATFNAME) X(PATMI) X(PATADDR1) X(PATADDR2) X(PATCITY) X(PATST) X(PATZIP)          \
    X(PATPHONE) X(PATSEX) X(PATDOB) X(PATSTAT) X(PATALTID) X(PATSSN) X(PATREL) X(PATID)             \
    X(MEDICALRECORDNUMBER)                                                                          \
    /* primary insured */                                                                           \
    X(INSID) X(INSLNAME) X(INSFNAME) X(INSMI) X(INSADDR1) X(INSADDR2) X(INSCITY) X(INSST) X(INSZIP) \
    X(INSPHONE) X(INSSEX) X(INSDOB) X(INSGRP) X(PLANNAME) X(INSALTID) X(INSSSN) X(INSREL)           \
    /* second insured with its carrier */                                                           \
    X(SPATREL) X(SINSID) X(SINSLNAME) X(SINSFNAME) X(SINSMI) X(SINSADDR1) X(SINSADDR2)              \
    X(SINSCITY) X(SINSST) X(SINSZIP) X(SINSPHONE) X(SINSSEX) X(SINSDOB) X(SINSGRP) X(SINSALTID)     \
    X(SINSSSN) X(SCARRIERNAME) X(SCARRIERID) X(SCARRIERADDR1) X(SCARRIERADDR2) X(SCARRIERCITY)      \
    X(SCARRIERST) X(SCARRIERZIP) X(SCARTYPE)                                                        \
    /* referring, rendering, ordering and supervising providers */                                  \
    X(REFID) X(REFNPI) X(REFLNAME) X(REFFNAME) X(REFMI) X(REFALTID) X(REFTAXID)                     \
    X(RENIDTYPE) X(RENID) X(RENLNAME) X(RENFNAME) X(RENMI) X(RENSSN) X(RENNPI) X(RENTAXID)          \
    X(RENTAXONOMY) X(RENALTID)                                                                      \
    X(ORDID) X(ORDLNAME) X(ORDFNAME) X(ORDMI) X(ORDNPI) X(ORDTAXID)                                 \
    X(SUPID) X(SUPLNAME) X(SUPFNAME) X(SUPMI) X(SUPNPI) X(SUPTAXID)                                 \
    /* claim */                                                                                     \
    X(DX1) X(DX2) X(DX3) X(DX4) X(PREAUTH) X(REFERRALNUMBER) X(ASSIGNMENT) X(XDOC) X(CLAIMALTID)    \
    X(ALTBATCHID) X(TRACENUM) X(TRACECO) X(CERTTYPE) X(REQCAT) X(SOURCETYPE) X(LOSERVE)             \
    X(FACCODEQUAL) X(PROPERYCASUALTYCLAIMNUMBER) X(COBPAYERPAIDAMT) X(COBAPPROVEREDAMT)             \
    X(COBALLOWEDDAMT) X(COBPATRESPONSIBILITY) X(CLAIMFREQUENCYCODE) X(FACILITYCODEVALUE)            \
    X(FACILITYCODEQUALIFIER) X(USERDEFINEDKEY) X(USERDEFINEDDATA) X(ADMITTINGDATE)                  \
    X(DISCHARGEDATE) X(DISCHARGEHOUR) X(ADMISSIONTYPE) X(ADMISSIONSOURCE) X(STATEMENTFROM)          \
    X(STATEMENTTO) X(PRINCIPLEDX) X(ADMITDX) X(DATELASTSEEN) X(DIAGNOSISDATE) X(HOSPITALFROMDATE)   \
    X(HOSPITALTODATE) X(CLAIMLOCALUSE) X(CLIA) X(SIGNATURE) X(BENEFIT) X(EMERGENCY)

// Service-line columns.
#define ZQ_LINE_VALUES(X)                                                                           \
    X(PRODOSF) X(PRODOST) X(PROPOS) X(PROTOS) X(PREAUTHLINE) X(XDOCLINE) X(SERVICELINEALTID)        \
    X(DMEID) X(DMEUNIT) X(DMEQUANTITY) X(DMERENTAMT) X(DMEPURCHASEAMT) X(DMEFC) X(REVCODE)          \
    X(PROCODE) X(PROMODA) X(PROMODB) X(PROMODC) X(PRODXPOINTER) X(PROAMT) X(PROUNITSTYPE)           \
    X(PROUNIT) X(PRORENIDTYPE) X(PRORENID) X(PRORENLNAME) X(PRORENFNAME) X(PRORENMI) X(PRORENSSN)   \
    X(PRORENNPI) X(PRORENTAXID) X(APPROVEDAMOUNT) X(NDCCODE) X(PRORENALTID)                         \
    /* nested: remittance amounts, other provider, line supplement; X12: control number */          \
    X(PROALLOWEDAMT) X(PROPAIDAMT) X(PROADJUSTEDAMT) X(DXFLAGS) X(SUPPLEMENT) X(OTHERPROVIDER)      \
    X(LINECONTROL) X(LINEPOS) X(SERVICEFACILITYNAME) X(SERVICEFACILITYADDR1)                        \
    X(SERVICEFACILITYADDR2) X(SERVICEFACILITYCITY) X(SERVICEFACILITYST) X(SERVICEFACILITYZIP)       \
    X(SERVICEFACILITYPOS) X(SERVICEFACILITYID) X(SERVICEFACILITYIDTYPE)                            \
    /* nested: the line's other provider (XPROVTYPE its letter, A to C) */                          \
    X(XPROVID) X(XPROVLNAME) X(XPROVFNAME) X(XPROVMI) X(XPROVADDR1) X(XPROVADDR2) X(XPROVCITY)      \
    X(XPROVSTATE) X(XPROVZIP) X(XPROVTYPE) X(XPROVSSN) X(XPROVNPI) X(XPROVTAXID)                    \
    /* nested: the second text of the line supplement row (QDB33D) */                               \
    X(SUPPLEMENTTEXT)                                                                               \
    /* X12: "Y" when PROAMT is the charge of the whole line (its units do not */                    \
    /* divide it in whole cents): billed as one unit, the units kept apart */                        \
    X(WHOLECHARGE)

enum class V : int {
#define ZQ_ENUM_ITEM(n) n,
    ZQ_CLAIM_VALUES(ZQ_ENUM_ITEM)
#undef ZQ_ENUM_ITEM
    Count
};

enum class L : int {
#define ZQ_ENUM_ITEM(n) n,
    ZQ_LINE_VALUES(ZQ_ENUM_ITEM)
#undef ZQ_ENUM_ITEM
    Count
};

inline constexpr int kClaimValueCount = static_cast<int>(V::Count);
inline constexpr int kLineValueCount = static_cast<int>(L::Count);
inline constexpr int kMaxLines = 100;
inline constexpr int kCodeSlots = 12;

// The name of a value ("PATLNAME"), for messages and tests.
std::string_view valueName(V v);
std::string_view lineValueName(L v);

struct ClaimLine {
    std::array<std::string, kLineValueCount> v;
    std::string& operator[](L n) { return v[static_cast<size_t>(n)]; }
    const std::string& operator[](L n) const { return v[static_cast<size_t>(n)]; }
    bool empty() const;
};

struct Claim {
    std::array<std::string, kClaimValueCount> v;
    std::vector<ClaimLine> lines;  // lines[n - 1] is line n; grows on demand
    // Institutional codes by position 1..12 (index 0..11).
    std::array<std::string, kCodeSlots> otherDx, conditionCode, occurrenceCode, occurrenceDate, valueCode,
        valueAmount;

    std::string& operator[](V n) { return v[static_cast<size_t>(n)]; }
    const std::string& operator[](V n) const { return v[static_cast<size_t>(n)]; }
    // Line n (1-based), created when missing.
    ClaimLine& line(int n);
    // A coded letter with its default: the first character, 'A' when empty.
    char letter(V n) const;
    void clear();
    // clear() that keeps the lines, emptied: a source whose claims name the
    // same line positions fills them again without building them anew.
    // Empty lines are skipped wherever lines are read.
    void clearValues();
};

}  // namespace zq::conversion
