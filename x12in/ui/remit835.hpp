// The 835 screens: the remittance listing (the set viewer of 835 sets) and
// the "Remittance Data" dialog of one claim, with their batch modes.
#pragma once
#include <string>

#include "x12in/fields835.hpp"
#include "x12in/viewer.hpp"

namespace zq::platform { class Session; }
namespace zq::forms { class PdfDocument; }

namespace zq::x12in::ui {

// CTLD39407: the listing (modes 1, 2), or its batch output: 100-103 the
// listing with every claim's detail, 113 the 835 files, 110 and 111
// refused.
std::string CTLD39407(SetView& sv);

// CTLD39413: one claim: 100-102 its detail text, 103 its pages of `pdf`,
// 113 the claim as an 835 interchange; otherwise the "Remittance Data"
// dialog.
std::string CTLD39413(platform::Session& s, const Fields835& f, int item, int mode,
                      forms::PdfDocument* pdf = nullptr);

}  // namespace zq::x12in::ui
