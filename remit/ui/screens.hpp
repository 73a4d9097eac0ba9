// The remittance screens of the REMITBATCH loop (412 batch list, 411 batch
// header, 414 posting view), the processing dialog, the printed listing, the
// que processing screen (416) and the 997 acknowledgement screen (418).
//
// Screens return navigation codes (shell/ui/navigation.hpp). What the
// screens need from the program (the communications program, the X12
// viewer) comes in a RemitContext, so that the screens know nothing of the
// program's shell.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "remit/remit.hpp"

namespace zq::platform { class Session; }

namespace zq::remit::ui {

struct RemitContext {
    std::string institutionId = "?";
    std::string providerId = "?";
    std::string systemId;
    std::string sysini;
    std::filesystem::path dataDir;
    // Starts the outside communications program with a script file and
    // waits for it; empty: running scripts is not available.
    std::function<void(const std::string& script)> runComm;
    // Shows an X12 file in the X12 viewer.
    std::function<void(const std::string& file)> viewX12;
    // The remittance batch's owner: the institution, else the provider.
    std::string owner() const { return institutionId != "?" && !institutionId.empty() ? institutionId : providerId; }
};

// Screen 412 "X12 835 Remittance Notice Batch Processing".
std::string CTLD41200(platform::Session& s, std::string_view code, const RemitContext& c);
// Screen 411 "X12 835 Remittance Notice Batch Header".
std::string CTLD41100(platform::Session& s, std::string_view code, const RemitContext& c, std::string_view batch);
// Screen 414 "Remittance Notice Posting".
std::string CTLD41400(platform::Session& s, std::string_view code, const RemitContext& c, std::string_view batch);
// "835 Remittance Processing": runs the engine once when it shows.
RemitResult CTLD41300(platform::Session& s, const RemitContext& c, char display, std::string_view batch,
                      std::string_view sourceFile);
// The printed listing of a batch.
void CTLD41401(platform::Session& s, std::string_view batch);
// "Select Insurance Carrier" of the que screen: the id, "?" on "Exit".
std::string CTLD41601(platform::Session& s);
// Screen 416 "X12 Que Processing"; returns "000416000".
std::string CTLD41600(platform::Session& s, const RemitContext& c, std::string_view carrier = "?");
// Screen 418 "X12 997 Functional Acknowledgement" (no menu opens it).
std::string CTLD41800(platform::Session& s, std::string_view code, const RemitContext& c, std::string_view source,
                      std::string_view carrier);

// The batch a screen of the loop works on: characters 10-21 of its code,
// else the one the loop remembers.
std::string batchOfCode(std::string_view code, std::string_view remembered);

}  // namespace zq::remit::ui
