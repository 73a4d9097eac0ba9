// The code databases' screens: the browse of each member (opened from the
// Files menu), its editor (also opened by the claim screens to add or change
// one code), and the import and export dialogs in the four exchange formats.
#pragma once
#include <optional>
#include <string>
#include "codes/maint/codesets.hpp"
#include "platform/session.hpp"

namespace zq::codes::ui {

// ---- browses (order 1 code, 2 description where the member has one)
void CTLD02500(platform::Session& s, int order, const std::string& directory);   // diagnosis
// procedure; kind 2 titles it "Revenue Code Data" (same table and editor)
void CTLD02600(platform::Session& s, int order, const std::string& directory, int kind);
void CTLD31300(platform::Session& s, int order, const std::string& directory);   // condition
void CTLD31400(platform::Session& s, int order, const std::string& directory);   // occurrence
void CTLD31500(platform::Session& s, int order, const std::string& directory);   // value
void CTLD31600(platform::Session& s, int order, const std::string& directory);   // revenue

// ---- editors: true when the code was saved
bool CTLD02501(platform::Session& s, const std::string& code, const std::string& description);
bool CTLD02601(platform::Session& s, int screenKind, const CodeRow& row);
bool CTLD31301(platform::Session& s, const std::string& code, const std::string& description);
bool CTLD31401(platform::Session& s, const std::string& code, const std::string& description);
bool CTLD31501(platform::Session& s, const std::string& code, const std::string& description);
bool CTLD31601(platform::Session& s, const std::string& code, const std::string& description);
// The editor of any member ("" code: Add Code).
bool editCode(platform::Session& s, const CodeSet& m, CodeRow row, const std::string& title = {});

// ---- import and export dialogs (the type chooser first)
void CTLD02503(platform::Session& s, const std::string& directory);
void CTLD02603(platform::Session& s, const std::string& directory);
void CTLD31303(platform::Session& s, const std::string& directory);
void CTLD31403(platform::Session& s, const std::string& directory);
void CTLD31503(platform::Session& s, const std::string& directory);
void CTLD31603(platform::Session& s, const std::string& directory);
void CTLD02504(platform::Session& s, const std::string& directory);
void CTLD02604(platform::Session& s, const std::string& directory);
void CTLD31304(platform::Session& s, const std::string& directory);
void CTLD31404(platform::Session& s, const std::string& directory);
void CTLD31504(platform::Session& s, const std::string& directory);
void CTLD31604(platform::Session& s, const std::string& directory);
void importCodesDialog(platform::Session& s, const CodeSet& m, const std::string& directory);
void exportCodesDialog(platform::Session& s, const CodeSet& m, const std::string& directory);

// The "Import Type" / "Export Type" chooser: the type, or nothing when closed.
std::optional<Exchange> chooseExchange(platform::Session& s, bool import);

}  // namespace zq::codes::ui
