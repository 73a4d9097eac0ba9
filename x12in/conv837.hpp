// Files made from a loaded 837: a 276 claim status request, an 837 of one
// claim item (or all of them) and a small HL7-style message. The envelope
// values come from [X12837TO276] / [X12837TO837] of zq.ini, or from the
// loaded file's own envelope.
//
//     ConversionSettings cs = conversionSettings(zqIni);   // or readConversionSettings(s)
//     Converted c = CTL394CONVA(fields, cs, 0);           // a 276 for every item
//     if (!c.ok()) alert(c.error); else write c.text whole
//
// Every text is built in memory and returned; callers write it whole. A
// setting that would break the interchange (an id over 15 characters, a
// control number that is not a number of 9 digits at most, a separator in a
// value) is refused with a message and nothing is returned.
#pragma once
#include <ctime>
#include <string>

#include "x12in/fields837.hpp"

namespace zq::platform { class Session; }
namespace zq::shell { class KeyFile; }

namespace zq::x12in {

struct ConversionSettings {
    // "" : the loaded file's own value (ISA06, ISA08, GS02, GS03).
    std::string isa06, isa08, gs2, gs3;
    std::string isa13 = "000000001", isa15 = "P", gs6 = "1001", st2 = "101";
    int type = 2;   // 837: 1 build, 2 copy
};

// CTL39406L: one setting by its query code 1-9 as zq.ini gives it ("" or
// the default when absent).
std::string CTL39406L(const shell::KeyFile& zqIni, int code);
ConversionSettings conversionSettings(const shell::KeyFile& zqIni);
ConversionSettings readConversionSettings(platform::Session& s);

struct Converted {
    std::string text;
    std::string error;
    bool ok() const { return error.empty(); }
};

// The clock used for ISA09/ISA10, GS04/GS05 and BHT04 (tests fix it).
using ConversionClock = std::tm;
ConversionClock conversionNow();

// A 276 request for one item (or every item for item 0): each claim of an
// item is one claim status request under the item's subscriber.
Converted CTL394CONVA(const Fields837& f, const ConversionSettings& cs, int item,
                      const ConversionClock& now = conversionNow());
// An 837: type 2 copies the header, the item's billing provider group and
// the item's segments with a new SE count; type 1 builds the 276 form with
// "837" in ST01.
Converted CTL394CONVB(const Fields837& f, const ConversionSettings& cs, int item,
                      const ConversionClock& now = conversionNow());
// The HL7-style message.
Converted CTL394CONVE(const Fields837& f, const ConversionSettings& cs, int item);

// The name of a claim's file: CLAIMID + extension when the id is a plain
// name (no path separator, no "..", no drive), else `fallback`.
std::string claimFileName(const std::string& claimId, const std::string& extension,
                          const std::string& fallback);

}  // namespace zq::x12in
