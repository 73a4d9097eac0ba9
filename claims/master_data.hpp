// The master data around the provider record: providers and their sites,
// insurance contracts of providers, institutions and referring sources,
// procedure fee overrides, referring sources, the conversion of a solo
// database to a group practice, and pre-authorizations with their usage and
// texts. Ids are taken under the table's lock (database::appendNewId).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// "YES" typed in any case (with blanks around) confirms a delete.
bool confirmedYes(std::string_view answer);
// The answer typed into a yes/no field: "Y" or "YES" is yes, "N" or "NO"
// is no, in any case and with blanks around; anything else is no answer.
std::optional<bool> yesNoAnswer(std::string_view typed);

// ---------------------------------------------------------------- contracts

enum class ContractOwner {
    Solo,         // ADD15301: the solo provider
    Group,        // ADD17501: a provider of a group or institution
    Institution,  // ADD16401
    Referring,    // ADD06405: a referring source's carrier ids
};

enum class AddResult { Added, NotAnId, Duplicate, Busy };

// Letter 2 of the carrier's X12 settings string (the built-in string with
// the carrier's zq.ini section applied).
char carrierX12Letter2(platform::Session& s, std::string_view carrier);

// A new qdb020 row owner + carrier with the letters of its kind. `mode` 1
// gives a solo contract transmission mode "A", any other "I".
AddResult addContract(platform::Session& s, ContractOwner kind, std::string_view owner, std::string_view carrier,
                      int mode = 1);
// The duplicate message of a kind: {title, text}.
std::pair<std::string, std::string> duplicateContractMessage(ContractOwner kind);

// ---------------------------------------------------------------- providers and sites

// A new provider ("P0" + 6 digits, QDB01M and QDB01N "A") with its first
// site id + "01" (QDB18J "A", QDB18K `institution`). "" when refused.
std::string addProvider(platform::Session& s, std::string_view institution);
// The next site of an owner (highest number + 1, 2 digits) with QDB18J "A"
// and QDB18K the owner link when it has 8 characters. "" when refused.
std::string addSite(platform::Session& s, std::string_view owner, std::string_view ownerLink);
// A fee override row provider + procedure code with units 1.
AddResult addFee(platform::Session& s, std::string_view provider, std::string_view code);

// ---------------------------------------------------------------- referring sources

// A new referring source "RS" + 6 digits; "" when refused.
std::string ADDA06400(platform::Session& s);

// ---------------------------------------------------------------- group conversion

struct ConversionResult {
    bool done = false;
    std::string message;   // why nothing was changed
};
// Converts a solo database to a group practice: takes qdb200, qdb190 and
// qdb180 exclusively first (when another user holds one, nothing changes);
// then `seedInstitution` (the institution and its dunning row), every
// processing batch's QDB20B and remittance batch's QDB19H := "I0000001",
// and every site's owner link QDB18K := "I0000001".
ConversionResult convertToGroup(platform::Session& s, const std::function<void()>& seedInstitution);

// ---------------------------------------------------------------- pre-authorizations

struct PreAuthUsage {
    long visitsUsed = 0;
    platform::Decimal amountUsed;
    int daysLeft = 0;
    std::string linkedInvoice;   // the first invoice that links it
};

// CTL27900: the text of a pre-authorization by type and mode (1 short
// name, 2 title, 3 usage, 4 title and usage, 5 the number).
struct PreAuthText {
    std::string id;             // "?" for none
    char status = 'B';
    char type = 'A';
    long visitsUsed = 0, visitsAuthorized = 0;
    platform::Decimal amountUsed, amountAuthorized;
    int daysLeft = 0;
    std::string number;         // QDB43F
};
std::string CTL27900(const PreAuthText& p, int mode);
// "A-" + the digits after "PA" from the first non-zero one.
std::string preAuthDisplayId(std::string_view id);
// The usage from the invoices that link `id` (qdb120 order 4).
PreAuthUsage CTL27902(platform::Session& s, char type, std::string_view id, const platform::Date& endDate,
                      const platform::Date& today);
// CTL27904: the claim-form text: the text above while the record is Active,
// else "Not in Use" / "Pre Authorization not in use." / "".
std::string CTL27904(platform::Session& s, std::string_view id, int mode, const platform::Date& today);

// CTL27901: a summary of `person`'s Active pre-authorizations, one line
// each in id order: the display id, two blanks and the claim-form text of
// `mode`.
std::vector<std::string> CTL27901(platform::Session& s, std::string_view person, int mode,
                                  const platform::Date& today);

// The link check of CTLD27901: "" when the pre-authorization can be linked
// to `invoice`; the refusal text otherwise ("-" when it is not Active, which
// links nothing and says nothing).
std::string preAuthLinkRefusal(platform::Session& s, std::string_view id, std::string_view invoice,
                               const platform::Date& today);
// Writes QDB12J of the invoice (under its lock); false when refused.
bool linkPreAuth(platform::Session& s, std::string_view invoice, std::string_view id);

// A new pre-authorization of `person` issued by `coverage` (10 characters):
// type "A", status "B", no visits or amount. "" when none was made.
std::string addPreAuth(platform::Session& s, std::string_view person, std::string_view coverage);

}  // namespace zq::claims
