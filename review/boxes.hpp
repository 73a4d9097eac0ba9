// The claim review's box values: the text of one box (or part of a box) of
// the CMS-1500 form for one professional claim, read from the tables.
//
//   review::Context c{.batch = b, .invoice = inv, .person = p, .carrier = car,
//                     .provider = prov, .institution = "?", .ihcfaini = f, .isysini = y};
//   std::string name = review::CTLD27806(s, c, 1);      // box 2, per call
//
//   review::BoxReader r(s, c);                          // one read for a page
//   for (int i = 1; i <= 22; ++i) shown[i] = r.patient(i);
//
// Each CTLDnnnnn call opens its tables, reads, and closes them again. A
// BoxReader keeps its tables open and the rows it has read for its life, so
// a page asks for all of its boxes with one read of the claim; the values
// are the same as the per-item calls. Nothing here writes.
//
// A check box is "X" when marked and "" otherwise. A missing row leaves its
// items empty. An item number a gatherer does not know gives "Error"
// (patient, other insured) or "ERR" (the others).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "claims/invoices.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }
namespace zq::claims { class Tables; class ClaimFiler; struct Processing; }

namespace zq::review {

// What every page and gatherer is given.
struct Context {
    std::string batch, invoice;
    std::string person;               // characters 1-8 of the invoice's QDB12C
    std::string carrier, provider;
    std::string institution = "?";    // "?" in a solo database
    std::string ihcfaini;             // the claim-form settings string
    std::string isysini;              // the system settings string (units of box 24F, 24G)
};

// "I000012345" -> "I-12345": the first letter, "-", the number without
// leading zeros.
std::string displayId(std::string_view id);
// An amount cut into dollars (right-aligned in `dollarsWidth`) and cents
// (2 digits). An amount too wide for the box keeps every digit of its
// dollars: it is never cut into a smaller number.
struct AmountParts {
    std::string dollars, cents;
};
AmountParts amountParts(const platform::Decimal& amount, int dollarsWidth);

class BoxReader {
public:
    BoxReader(platform::Session& s, Context c);
    ~BoxReader();
    BoxReader(const BoxReader&) = delete;
    BoxReader& operator=(const BoxReader&) = delete;

    const Context& context() const { return c_; }

    std::string patient(int item);          // boxes 2, 3, 5, 6, 8
    std::string program(int item);          // box 1
    std::string otherInsured(int item);     // box 9
    std::string relatedTo(int item);        // box 10
    std::string insured(int item);          // boxes 1a, 4, 7, 11
    std::string claimData(int item);        // boxes 12, 14, 17, 17a, 21
    std::string totals(int item);           // boxes 28, 29, 30, 33
    std::string serviceLine(int item, int line);   // box 24, line 1-6
    std::string billing(int item);          // boxes 25, 26, 27, 31, 32
    std::string insuredSignature(int item); // boxes 13, 23

    // Today as the boxes show it (box 12's date, box 31's date); tests
    // may fix it.
    platform::Date today;

private:
    struct Person {
        bool found = false;
        std::string last, first, initial, address1, address2, city, state, zip, phone, sex, marital, ssn, alternate;
        platform::Date birth;
    };
    struct Coverage {
        bool found = false;
        std::string id, insured, number, group, groupName;
    };
    struct Invoice {
        bool found = false;
        std::string provider, referring, signature, preauth;
        platform::Decimal amount{0, 2};
    };
    struct Diagnosis {
        bool found = false;
        std::string code, related;
        platform::Date date;
    };
    struct Line {
        bool found = false;
        std::string suffix, place, type, procedure;
        std::vector<std::string> modifiers;
        platform::Date from, to;
        platform::Decimal charges{0, 2}, units{0, 0};
    };
    struct Provider {
        bool found = false;
        std::string last, first, credentials, address1, address2, city, state, zip, ssn, taxId, licence;
    };

    claims::Tables& db();
    const Person& person(const std::string& id);
    const Coverage& coverage(char order);
    const Invoice& invoice();
    const Diagnosis& diagnosis(int n);       // 1-4
    const std::vector<Line>& lines();        // the first six, in key order
    const Provider& provider(const std::string& id);
    std::optional<char> planType();          // the claim's carrier; nullopt when not on file
    // QDB02B of the contract owner + carrier ("" when none); `letter` gets QDB02C.
    std::string contractId(const std::string& owner, std::string* letter = nullptr);
    bool signatureOnFile(bool insuredBox);
    std::string owner() const;

    platform::Session& s_;
    Context c_;
    std::unique_ptr<claims::Tables> db_;
    std::unique_ptr<claims::Processing> processing_;
    std::unique_ptr<claims::ClaimFiler> filer_;
    std::map<std::string, Person> persons_;
    std::map<char, Coverage> coverages_;
    std::optional<Invoice> invoice_;
    std::map<int, Diagnosis> diagnoses_;
    std::optional<std::vector<Line>> lines_;
    std::map<std::string, Provider> providers_;
    std::optional<std::optional<char>> plan_;
    std::optional<claims::CashTotals> paid_;   // the invoice's cash entries
};

// The gatherers, one call per box value.
std::string CTLD27806(platform::Session& s, const Context& c, int item);
std::string CTLD27807(platform::Session& s, const Context& c, int item);
std::string CTLD27808(platform::Session& s, const Context& c, int item);
std::string CTLD27809(platform::Session& s, const Context& c, int item);
std::string CTLD27810(platform::Session& s, const Context& c, int item);
std::string CTLD27811(platform::Session& s, const Context& c, int item);
std::string CTLD27812(platform::Session& s, const Context& c, int item);
std::string CTLD27813(platform::Session& s, const Context& c, int item, int line);
std::string CTLD27814(platform::Session& s, const Context& c, int item);
std::string CTLD27815(platform::Session& s, const Context& c, int item);

}  // namespace zq::review
