// Test support: one claim of a carrier batch with every row the CMS-1500
// form reads, and the form options of the tests.
#pragma once
#include <string>

#include "claims/tests/fixture.hpp"

namespace zq::forms::testing {

inline const std::string kBatch = "PB0000000001";
inline const std::string kCarrier = "I0000123";
inline const std::string kInvoice = "I000000010";
inline const std::string kProvider = "P0000001";
inline const std::string kPatient = "P0001234";
inline const std::string kSpouse = "P0000020";
inline const std::string kCoverage = "C000000010";

// The default form options (ZQINI mode 6 without zq.ini).
std::string defaultOptions();
// `options` with letter n (1-based) set to `letter`.
std::string withOption(std::string options, int n, char letter);

// Carrier I0000123 (group health), provider P0000001 with contract and site
// 01, patient P0001234 insured by himself (coverage C000000010, active,
// order B) and by his spouse P0000020 (C000000011, active, order C);
// invoice I000000010 with four diagnoses, two procedure lines (100.00 and
// 1234.50, modifiers on the first), cash entries, three documentation text
// lines, filed in batch PB0000000001.
void buildClaim(claims::testing::DataDir& d);

// A detail row (qdb230) and its procedure line (qdb140) for line `number`
// (diagnosis + line, 4 characters) of the test invoice.
void addLine(claims::testing::DataDir& d, const std::string& number, const std::string& fee,
             const std::string& flags = "AAAA");

}  // namespace zq::forms::testing
