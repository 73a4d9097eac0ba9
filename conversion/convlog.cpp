#include "conversion/convlog.hpp"

#include "platform/error.hpp"
#include "platform/session.hpp"

namespace zq::conversion {

ConversionLog::ConversionLog(platform::Session& s, ProgressLine progress, bool bulk)
    : s_(s), progress_(std::move(progress)), tables_(s, bulk) {}

ConversionLog::~ConversionLog() {
    try {
        close();
    } catch (...) {
    }
}

void ConversionLog::operator()(std::string_view text) {
    if (capture_) captured_.emplace_back(text);
    if (progress_) progress_(std::string(text));
    if (!usable_) return;
    try {
        platform::Table& t = tables_.get("vtx070", 0);
        tables_.append(t);
        t.put("VTX07E", text.substr(0, 64));
        tables_.beginClaim();  // log rows are never taken back
    } catch (const platform::Error&) {
        usable_ = false;  // a missing or damaged command log leaves it unwritten
    } catch (const LockRefused&) {
        // this one entry is lost; the run goes on
    }
}

void ConversionLog::problem(std::string_view text) {
    runText_.emplace_back(text);
    (*this)(text);
}

void ConversionLog::alert(const std::vector<std::string>& lines) {
    s_.messages().alert(lines);
    for (const auto& l : lines) (*this)(l);
}

void ConversionLog::close() { tables_.closeAll(); }

}  // namespace zq::conversion
