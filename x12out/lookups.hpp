// Batch and claim look-ups shared by the segment builders and the loop
// assembler, and the place-of-service table.
//
// The work copy of a compile is the table "<work-file name>.tmp" (the
// layout of the batch-claim table qdb220) in the session's current
// directory, holding the batch's claim rows in key order (carrier id 8 +
// batch number 12 + invoice id 10 + 1); the compile control makes it.
// Rows are addressed by record number.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"

namespace zq::x12out {

// The file of the work copy named `workFile` ("<name>.tmp").
std::filesystem::path workCopyPath(platform::Session& s, std::string_view workFile);

// CTL21301: a value of work-copy row `row` when its key begins with
// carrier + batch (for modes 11, 13 and 14: when the batch number stands
// in key characters 9-20). Values are trimmed.
//   1 invoice id ("?")          2 QDB22B subscriber ("?")   3 QDB22E coverage ("?")
//   4 patient id ("?")          5 invoice QDB12E ("?")      6 invoice QDB12I ("A")
//   7 invoice QDB12K ("A")      8 patient QDB04Q ("")       9 invoice QDB12D ("?")
//  10 "1" when the next row belongs too, else "0" ("")
//  11, 13, 14 the 8-character id in characters 9-16, 41-48, 57-64 of the
//     invoice's QDB12R ("")
//  12 the site id QDB18K of the facility of the invoice's provider and the
//     first line's place of service, else `institution` ("")
// The value in brackets is the answer when the row does not belong.
std::string CTL21301(platform::Session& s, int mode, int row, std::string_view institution,
                     std::string_view provider, std::string_view batch, std::string_view carrier,
                     std::string_view workFile);

// CTL21300E: indexes the work copy on its key and returns the record number
// of its first row with key carrier + batch (1 when there is none).
int CTL21300E(platform::Session& s, std::string_view institution, std::string_view provider,
              std::string_view batch, std::string_view carrier, std::string_view workFile);

// CTL21300C: the number of procedure lines of an invoice.
int CTL21300C(platform::Session& s, std::string_view invoice);
// CTL21300H: characters 11-14 of each procedure-line key of an invoice
// (diagnosis number and line number), in key order.
std::vector<std::string> CTL21300H(platform::Session& s, std::string_view invoice);

// CTL21300F: the patient's other coverages (enrollment rows of the patient
// whose coverage is not `coverage`, in enrollment key order). Mode 1 their
// number (0 with OTHERINSURANCE=PAID, letter 11 "B", when the invoice has
// no payment row); mode 2 the n-th one's coverage id; mode 3 that
// coverage's insured person (QDB06B). Modes 2 and 3 give "" for no such
// coverage.
std::string CTL21300F(platform::Session& s, int mode, int n, std::string_view patient,
                      std::string_view coverage, std::string_view invoice, std::string_view ix12ini);

// CTL21302K: drops one leading "0", then one trailing "0" (unit counts).
std::string CTL21302K(std::string_view text);

// CTL21303: place-of-service letter to code ("A" a blank, "B" "21" ...);
// "" for anything else.
std::string CTL21303(std::string_view letter);
// CTL21303A: "A" to "U" give "01" to "21"; "" for anything else.
std::string CTL21303A(std::string_view letter);

}  // namespace zq::x12out
