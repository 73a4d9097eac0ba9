// The acknowledgement and response sets: the 997/999 acknowledgement's
// summary and error lines, the 864 message title, the 277 claim status
// response and the 270/271 eligibility request and response, each with its
// named fields, listing rows and item detail lines. The dialogs are in
// ui/acks.hpp.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "x12in/segments.hpp"

namespace zq::codes { class CodeTexts; }

namespace zq::x12in {

// ---- 997 / 999 ----

// Code texts, matched as whole codes ("" for a code outside the list unless
// the list has a fallback).
std::string ackSegmentText(std::string_view code);   // segment syntax error; "Error Code Not Set"
std::string ackElementText(std::string_view code);   // element syntax error; "Error Code Not Set"
// AK501 / IK501 / AK901: the text + " (Transaction Set Response)" or
// " (Functional Group Response)".
std::string ackCodeText(std::string_view code, bool group);
std::string ackErrorText(std::string_view code);  // transaction set error codes
std::string ta104Text(std::string_view code);
std::string ta105Text(std::string_view code);

struct AckReport {
    std::vector<std::string> summary;   // the eight summary lines
    std::vector<std::string> errors;    // the error lines (empty without AK3/AK4/IK3/IK4)
    int count = 0;                      // errors counted
    std::string countLine() const { return "Acknowledgement Error Count :  " + std::to_string(count); }
};
// CTL39408: the summary and error lines of a 997 or 999.
AckReport ackReport(const SegmentArray& a);
// Modes 100-102: summary, count line, empty line, error lines.
std::string ackText(const AckReport& r, int mode);

// ---- 864 ----
// MIT02 of the last MIT segment.
std::string messageTitle864(const SegmentArray& a);

// ---- the item spans of the 277 and 270/271 ----
struct ItemSpans {
    std::vector<std::pair<std::size_t, std::size_t>> items;   // [first, end) of each item
};
// 277: an item at every HL. 270/271: at every HL whose HL03 is "22". An
// item ends at the next item's HL, or at the set's end.
ItemSpans spans277(const SegmentArray& a);
ItemSpans spans271(const SegmentArray& a);

// ---- 277 ----
// CTL39410E: claim status category texts; any other code + " Industry Code Not Found".
std::string CTL39410E(std::string_view code);
// CTL39410H: claim status texts from the code-text file (list "277 STC01-2");
// a code without a text + " F2 Industry Status Code Not Found".
std::string CTL39410H(std::string_view code, const codes::CodeTexts* texts);

class Fields277 {
public:
    Fields277(const SegmentArray& a, const codes::CodeTexts* texts = nullptr);
    Fields277(SegmentArray&&, const codes::CodeTexts* = nullptr) = delete;   // it keeps a reference
    int itemCount() const { return static_cast<int>(spans_.items.size()); }
    // CTL39410AB (and CTL39410AD for SERVICELINE...n): a name of item `item`.
    std::string value(int item, std::string_view name) const;
    const SegmentArray& segments() const { return a_; }
    int serviceLines(int item) const;

private:
    const SegmentArray& a_;
    const codes::CodeTexts* texts_;
    ItemSpans spans_;
};
// The listing rows ({"No Response Detected"} without items) and a row's item.
std::vector<std::string> rows277(const Fields277& f);
// CTLD39425: the detail lines of an item.
std::vector<std::string> detail277(const Fields277& f, int item);
// Modes 100-102: every row with its item's detail.
std::string report277(const Fields277& f, int mode);

// ---- 270 / 271 ----
class Fields271 {
public:
    Fields271(const SegmentArray& a, const codes::CodeTexts* texts = nullptr);
    Fields271(SegmentArray&&, const codes::CodeTexts* = nullptr) = delete;   // it keeps a reference
    int itemCount() const { return static_cast<int>(spans_.items.size()); }
    // CTL39412AB (the item's names), CTL39412AC (the set's names: AAA, TRN,
    // NM1*1P, LINE), CTL39412AE (BENEFITn ... AMOUNTn of the n-th EB).
    std::string value(int item, std::string_view name) const;
    int benefits(int item) const;   // EB segments of the item
    const SegmentArray& segments() const { return a_; }
    bool is271() const { return is271_; }

private:
    const SegmentArray& a_;
    const codes::CodeTexts* texts_;
    ItemSpans spans_;
    bool is271_ = true;
};
std::vector<std::string> rows271(const Fields271& f);
// CTL39412E: the detail lines of an item ("Eligibility Data Detail").
std::vector<std::string> CTL39412E(const Fields271& f, int item);
std::string report271(const Fields271& f, int mode);

// Lines joined for a batch mode: 100 CR LF, 101 "<BR>", 102 "\par".
std::string joinLinesAck(const std::vector<std::string>& lines, int mode);

}  // namespace zq::x12in
