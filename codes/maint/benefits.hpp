// Benefit tables: a benefit (qdb460, "B0" + 6 digits, owned by a carrier or
// by "G0000000" for a global benefit) lists the procedure and diagnosis
// pairs it covers (qdb470, key benefit id + procedure (5) + diagnosis (6),
// so one benefit holds a pair once).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/session.hpp"

namespace zq::codes {

inline constexpr std::string_view globalOwner = "G0000000";

struct Benefit {
    std::string id, title, owner;
};
struct BenefitDetail {
    uint32_t recno = 0;
    std::string key, description, diagnosis, procedure;
};

// The benefits of an owner, in id order.
std::vector<Benefit> benefits(platform::Session& s, std::string_view owner);
// A new benefit of `owner` with an empty title: its id, "" when refused.
std::string addBenefit(platform::Session& s, std::string_view owner);
bool writeBenefitTitle(platform::Session& s, std::string_view id, std::string_view title);
// The benefit's details in key order.
std::vector<BenefitDetail> benefitDetails(platform::Session& s, std::string_view id);

enum class BenefitChange { Done, Locked, NotFound, NoDiagnosis, NoProcedure, OnFile };
std::string detailKey(std::string_view benefit, std::string_view procedure, std::string_view diagnosis);
// Adds (recno 0) or rewrites row `recno`. A missing diagnosis or procedure,
// or a pair on file on another row, changes nothing.
BenefitChange saveDetail(platform::Session& s, std::string_view benefit, const BenefitDetail& d, uint32_t recno);
BenefitChange deleteDetail(platform::Session& s, std::string_view key);
// Removes the benefit and all its details; when any of them is locked by
// another user nothing is removed.
BenefitChange removeBenefit(platform::Session& s, std::string_view id);

// Fills the benefit with every procedure and diagnosis pair of the invoices
// on file (for a carrier benefit: only invoices with insurance activity for
// `owner`); pairs on file are passed over. Returns the details added.
// percent(0..100) follows the invoices done.
size_t autoGenerate(platform::Session& s, std::string_view benefit, std::string_view owner,
                    const std::function<void(int)>& percent = {});

// The lines of the benefit detail listing.
std::vector<std::string> benefitListing(platform::Session& s, std::string_view benefit);

}  // namespace zq::codes
