// Interchange, functional-group and transaction-set envelopes and the
// header segments (ISA, IEA, GS, GE, ST, SE, BGN, BHT) and LX.
//
// Each builder follows the convention of x12out/segment.hpp and returns
// one segment or "". The caller passes the control numbers:
//
//   interchange control number  ISA13, IEA02, GS06, GE02 (default)
//   set control number          ST02, SE02, BHT03, BGN02 (default)
//
// The token $ALTBATCHID of every envelope builder is the batch's alternate
// id (`QDB20L` of the processing batch).
//
// Rows read: the contract row (qdb020: owner id + carrier id, or clearing
// id + "I0000000" for a clearing-service compile; the GS and BGN builders
// take the first row of the clearing id) and its 837 configuration row
// (qdb660: contract key + "AB"), whose fields replace the contract's
// wherever the row exists.
//
// The interchange always has the fixed ISA layout: every ISA element is
// padded or cut to its width, ISA09 is YYMMDD, ISA13 nine digits, ISA16 the
// compile's sub-element separator; a blank ISA12 declares the version GS08
// names ("00501" for 005010..., else "00401"), and in a 5010 interchange
// ISA11 is the repetition separator.
#pragma once
#include <string>
#include <string_view>

#include "x12out/rows.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out {

// The contract row of the compile and its transaction configuration row
// (the family's: "AB" for the 837, "AE" for the 278 and 834; `transaction`
// names another).
struct ContractRows {
    Row contract;
    Row config;
    std::string key;   // the contract key (16)
};
ContractRows contractRows(RowReader& r, const Compile& c, std::string_view transaction = {});
// The control mode letter: `QDB66B` of the configuration row when it
// exists, else `QDB02D` of the contract row.
std::string controlMode(const ContractRows& rows);

// The version the interchange declares in ISA12 ("00401" or "00501", or a
// configured ISA12).
std::string interchangeVersion(const Compile& c);
// The guide GS08 names: the configured GS08, else the contract's version
// (characters 1-5 of QDB02U).
std::string groupGuide(const Compile& c);
// The repetition separator of a 5010 interchange (ISA11): a configured
// single special character that is not already a separator, else "^" (or
// the first of ^ ! | { } that is free); 0 for any other version.
char repetitionSeparator(const Compile& c);
// Sets c.guide (groupGuide) and c.seps.repetition for the interchange's
// version. Call once after
// the compile's ids are set and before any segment is built, so that data
// never carries the repetition separator.
void settleSeparators(Compile& c);

// ISA13 as written: nine digits (the default control number padded on the
// left with zeros; a configured value, resolved, padded on the right).
std::string isa13(const Compile& c, std::string_view controlNumber);

std::string CTL21305(const Compile& c, std::string_view controlNumber);        // ISA
std::string CTL21305A(const Compile& c, std::string_view controlNumber);       // IEA
// GS; with c.log set it also writes the contract lines of the compile log.
std::string CTL21307(const Compile& c, std::string_view controlNumber);
std::string CTL21307A(const Compile& c, int sets, std::string_view controlNumber);  // GE
std::string CTL21308(const Compile& c, std::string_view prefix, std::string_view setControl);  // ST
// SE: `count` is the set's segments including ST and SE plus
// TRANSACTIONSEGOFFSET=.
std::string CTL21308A(const Compile& c, std::string_view prefix, int count, std::string_view setControl);
std::string CTL21309(const Compile& c, std::string_view prefix, std::string_view setControl);   // BGN
std::string CTL21309C(const Compile& c, std::string_view prefix, std::string_view setControl);  // BHT
// LX: written only for a line number between 1 and the invoice's number of
// procedure lines.
std::string CTL21309B(const Compile& c, std::string_view prefix, std::string_view invoice, int line);

}  // namespace zq::x12out
