// Two tools that read an X12 file as a stream of segments, without the
// segment model: the file information (a tree of interchanges, sets,
// subscribers and claims with counts and totals) and the de-identifier (a
// copy in which names, addresses, identifiers, claim numbers, free text and
// a person's dates are masked).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::x12in {

namespace fs = std::filesystem;

// Progress of a stream read: called with bytes read and the file's size.
using StreamProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// ---- X12 File Information ----
struct InfoNode {
    std::string text;
    std::vector<InfoNode> children;
};
struct FileInfo {
    bool ok = false;
    std::string error;          // the file could not be read / is not X12
    InfoNode tree;              // the root is the file name
    long claims = 0;            // CLM segments
    long sets = 0;              // ST segments
    platform::Decimal clmTotal{0, 2};   // sum of CLM02
    platform::Decimal slTotal{0, 2};    // sum of SV102, SV203, SV302
};
FileInfo CTLD47300A(const fs::path& file, const StreamProgress& progress = {});

// Element n counted from 1 (1 = segment id) of a segment text that may end
// with its terminator; the number of elements.
std::string_view CTLD47300B(std::string_view text, char sep, char terminator, std::size_t n);
std::size_t CTLD47300C(std::string_view text, char sep);

// ---- X12 File De-Identifier ----
// Which elements are masked (by segment id), and which hold a person's
// dates (kept to the year, CCYY0101). Data, one row a segment.
struct MaskRow {
    std::string_view segment;
    std::vector<int> masked;     // element positions; 0 = every element
    std::vector<int> dates;
};
const std::vector<MaskRow>& deidentifyTable();

// 1 when element `position` of segment `id` is masked.
int CTLD49200E(std::string_view id, int position);
// Digits become "0", upper-case letters "X", lower-case letters "x".
std::string CTLD49200F(std::string_view text);
// The masked segment (the text without its terminator).
std::string CTLD49200B(std::string_view segment, char sep, char terminator);

struct Deidentified {
    bool ok = false;
    std::string error;          // Alert text when the copy was not written
    fs::path copy;              // DI_ + the file's name, same folder
    std::string lastSegment;
    std::uint64_t segments = 0;
};
// The copy's name for a file.
fs::path deidentifiedName(const fs::path& file);
// Writes the masked copy whole (a temporary file renamed over the copy).
Deidentified CTLD49200A(const fs::path& file, const StreamProgress& progress = {});

}  // namespace zq::x12in
