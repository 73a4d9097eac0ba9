// Remittance batches (qdb190): the list of screen 412, batch creation, the
// header of screen 411, the posting view of screen 414 and the printed
// listing's pages.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::remit {

struct BatchRow {
    std::string carrierName;   // or "ISID Error " + carrier id
    std::string batch, status, kind;
};

// An id as the lists show it: its two letters, "-", the digits without
// leading zeros ("RB0000000012" -> "RB-12").
std::string twoLetterId(std::string_view id);

// Every batch, in carrier-name order.
std::vector<BatchRow> remitBatchRows(platform::Session& s);
inline constexpr std::string_view kBatchHeading = "Batch       Status  Type    Carrier";
std::string remitStatusText(std::string_view status);   // "Open", "Pending" ...
std::string batchListLine(const BatchRow& r);

// A new batch "RB" + 10 digits, status "A", kind "B", created today; "" when
// the table's lock was refused.
std::string createRemitBatch(platform::Session& s, std::string_view owner, std::string_view carrier,
                             std::string_view fileSource);

struct BatchHeader {
    std::string batch, status, carrier, carrierName, fileSource, owner;
};
std::optional<BatchHeader> remitBatch(platform::Session& s, std::string_view batch);
// The carrier's name, or "ISID Error " + id.
std::string carrierName(platform::Session& s, std::string_view carrier);

// Stores an archive id as the batch's file source under its record lock.
bool redirectBatchSource(platform::Session& s, std::string_view batch, std::string_view archiveId);

// Carriers for "Select Insurance Carrier": id and name, in id order (or
// name order with `byName`).
std::vector<std::pair<std::string, std::string>> carrierRows(platform::Session& s, bool byName = false);

// The posting view: one row per claim line of the batch, by patient name.
struct PostingRow {
    std::string name;      // "J. Doe", or "PERSID Error " + id
    std::string person;
};
std::vector<PostingRow> postingRows(platform::Session& s, std::string_view batch);
inline constexpr std::string_view kPostingHeading = "ID        Patient Name        Procedure   Allowed   Paid";
std::string postingLine(const PostingRow& r);

// The printed listing: pages of 66 lines by 80 columns.
using Page = std::vector<std::string>;
std::vector<Page> listingPages(platform::Session& s, std::string_view batch, std::string_view date,
                               std::string_view time);

}  // namespace zq::remit
