// Insurance carrier master data: new carriers, and the exchange of carrier
// lists with other systems in four formats.
//
//   std::string id = claims::ADDA15400(s, "?", settings.isysini, [] { return true; });
//   claims::CarrierImport in;  in.format = CarrierFormat::Xml;  in.file = dir / "ins.xml";
//   claims::ExchangeResult r = claims::importCarriers(s, in);    // r.ok, r.count, r.message
//
// Every record of an exchange file holds, in this order: payer id, name,
// address 1, address 2, city, state, zip.
//
// Imports read and check the whole file first: a missing or unreadable file,
// a malformed XML file or a DBF with other fields imports nothing and says
// why. Exports are built whole and replace the old file in one step.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::claims {

enum class CarrierFormat { Blocked = 1, Delimited = 2, Xml = 3, Dbf = 4 };

// "txt", "seq", "xml", "dbf".
const char* carrierFileExtension(CarrierFormat f);
// "Block Sequential ASCII", "Delimited Sequential ASCII", "XML", "DBF File".
const char* carrierFormatTitle(CarrierFormat f);

struct CarrierRecord {
    std::string payerId, name, address1, address2, city, state, zip;
    bool operator==(const CarrierRecord&) const = default;
};

// Start position (1-based) and length of each of the seven fields of a
// blocked line.
struct BlockedLayout {
    std::array<int, 7> start{1, 33, 81, 129, 177, 209, 211};
    std::array<int, 7> length{32, 48, 48, 48, 32, 2, 9};
};

struct CarrierImport {
    CarrierFormat format = CarrierFormat::Blocked;
    std::filesystem::path file;
    std::string startId, endId;         // payer-id range, blank for none
    BlockedLayout layout;
    std::string fieldDelimiter = "*", recordDelimiter = "&";
    std::function<void(long done, long total)> progress;
};

struct CarrierExport {
    CarrierFormat format = CarrierFormat::Blocked;
    std::filesystem::path file;
    std::string fieldDelimiter = "*", recordDelimiter = "&";
};

struct ExchangeResult {
    bool ok = false;
    long count = 0;            // carriers added or written
    std::string message;       // why it failed
};

// The payer-id range of an import: taken when both bounds are blank; when
// only the end is given and the id sorts before it; when only the start is
// given and the id sorts after it; when the id sorts strictly between them;
// or when it begins with the start or the end value.
bool payerInRange(std::string_view payerId, std::string_view startId, std::string_view endId);

// The records of a file, in file order (before the payer-id range). Throws
// platform::Error with a message for the user when the file cannot be read
// or is not in the format.
std::vector<CarrierRecord> readBlocked(std::string_view bytes, const BlockedLayout& layout);
std::vector<CarrierRecord> readDelimited(std::string_view bytes, std::string_view fieldDelimiter,
                                         std::string_view recordDelimiter);
std::vector<CarrierRecord> readXml(std::string_view bytes);
std::vector<CarrierRecord> readCarrierDbf(platform::Session& s, const std::filesystem::path& file);

// The texts written for a list of carriers.
std::string blockedText(const std::vector<CarrierRecord>& rows);
std::string delimitedText(const std::vector<CarrierRecord>& rows, std::string_view fieldDelimiter,
                          std::string_view recordDelimiter);
std::string xmlText(const std::vector<CarrierRecord>& rows);

// Imports: every record in the payer-id range becomes a new carrier with the
// next id. Blocked and DBF rows get the new-carrier letters; delimited and
// XML rows leave them blank.
ExchangeResult importCarriers(platform::Session& s, const CarrierImport& in);
// Exports every carrier in id order.
ExchangeResult exportCarriers(platform::Session& s, const CarrierExport& out);

// True when a new carrier may be linked to the clearing service: the
// clearing-service table has rows and letter 12 of `isysini` is "A".
bool offerClearingLink(platform::Session& s, std::string_view isysini);

// Appends a new carrier ("I0" + 6 digits) with QDB10J "B", QDB10K "C",
// QDB10L "E", QDB10N "A", QDB10O "A" and QDB10Q `clearing` unless it is "?".
// When `clearing` is "?" and offerClearingLink() holds, `linkAnswer` is asked
// ("Link this carrier to the Clearing Service?"); yes links "CS000001".
// Returns the new id, "" when the table was held by another user.
std::string ADDA15400(platform::Session& s, std::string_view clearing, std::string_view isysini,
                      const std::function<bool()>& linkAnswer);

}  // namespace zq::claims
