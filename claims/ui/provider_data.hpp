// The provider screens: the solo provider (screen 153), the provider list and
// editor of a group or institution, their insurance contracts, facilities,
// procedure fees, supervising provider and dunning messages
// (claims/master_data.hpp does the work).
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// " Solo Provider Data" on "P0000001".
void CTLD15300(platform::Session& s, int mode);
// "Provider Data": the providers (all, or those of `institution`'s sites).
void CTLD17500(platform::Session& s, std::string_view institution);
// "Provider Data" of one provider.
void CTLD17503(platform::Session& s, std::string_view provider, std::string_view institution);
// "Provider Facilities" of an owner; "Provider Facilities Editor" of one site.
void CTLD15304(platform::Session& s, std::string_view owner, std::string_view ownerLink);
void CTLD15303(platform::Session& s, std::string_view owner, std::string_view site, std::string_view ownerLink);
// The contract loops of the solo provider and of a group provider.
void ICT15300(platform::Session& s, std::string_view provider, int mode);
void ICT17503(platform::Session& s, std::string_view provider);
// The institution's contract loop ("Institution Insurance Contract Table").
void ICT16400(platform::Session& s, std::string_view institution, int mode);
// The institution's dunning messages and statement configuration (row
// "I0000001").
void CTLD16410(platform::Session& s);
// "Provider Data" of the main menu: the group's providers under the
// institution "I0000001", else the provider list.
void ZQ_PROV(platform::Session& s, std::string_view institution, int mode);
// The procedure fee loop.
void PFT17503(platform::Session& s, std::string_view provider);
// "Transmission Script Editor" on the qdb360 lines of `prefix` (the
// provider screens' two variants; nothing opens them yet).
void CTLD15309(platform::Session& s, std::string_view prefix, std::string_view id, std::string_view name);
void CTLD17509(platform::Session& s, std::string_view prefix, std::string_view id, std::string_view name);
// "Supervising Provider".
void CTLD17510(platform::Session& s, std::string_view provider);
// "Provider Dunning Messages and Statement Configuration" on the qdb270 row `owner`.
void CTLD15310(platform::Session& s, std::string_view owner);
// A YES/NO delete confirmation: "Y" when "YES" (any case) was typed and
// "Continue" pressed, else `answer`.
std::string CTLD17506(platform::Session& s, std::string_view carrier, std::string_view answer);

// Screen 164 " Institution/Group Data". In a solo database (any id but
// "I0000001") it offers the conversion to a group practice;
// `seedInstitution` makes the institution and its dunning row.
void CTLD16400(platform::Session& s, std::string_view institution, int mode,
               const std::function<void()>& seedInstitution);
// "Institution Selector": an institution id or "?".
std::string CTLD16402A(platform::Session& s);

// "Referring Source": the list; "Referring Source Editor" of one source;
// its "Referring Source Insurance ID Table".
void CTLD06400(platform::Session& s, int order);
void CTLD06401(platform::Session& s, std::string_view source);
void CTLD06405(platform::Session& s, std::string_view source);
// "ID Type": shows `value` with "Exit" only and returns it (nothing opens it yet).
std::string CTLD06409A(platform::Session& s, std::string_view value);

}  // namespace zq::claims::ui
