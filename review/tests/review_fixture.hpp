// A professional claim to review: provider P0000001 (solo), patient
// P0000002 insured by his spouse P0000003 at carrier I0000001 (primary),
// invoice I000000001 with one diagnosis, two lines, a modifier, a
// supplement and payments.
#pragma once
#include <string>

#include "claims/tests/fixture.hpp"
#include "review/boxes.hpp"

namespace zq::review::testing {

struct ReviewClaim {
    explicit ReviewClaim(char planType = 'A');
    claims::testing::DataDir d;
    Context c;
    // A context whose settings strings carry `units` as letter 13 of
    // isysini and `form` as the first letters of ihcfaini.
    Context with(char units, const std::string& form = {}) const;
};

}  // namespace zq::review::testing

