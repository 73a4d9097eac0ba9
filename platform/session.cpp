// The session of one program run, and the text-line message sink.
#include "platform/session.hpp"

#include <stdlib.h>

#include <system_error>
#include <vector>

#include "platform/error.hpp"

namespace zq::platform {

void LogSink::alert(const std::vector<std::string>& lines) {
    for (const auto& l : lines) lines_.push_back("Alert: " + l);
}

void LogSink::message(const std::string& title, const std::string& text) {
    lines_.push_back(title + ": " + text);
}

bool LogSink::yesNo(const std::string& title, const std::string& text, bool unattended) {
    lines_.push_back(title + ": " + text + (unattended ? " [Yes]" : " [No]"));
    return unattended;
}

Session::Session(fs::path programDir, fs::path currentDir)
    : programDir_(std::move(programDir)), cwd_(std::move(currentDir)), sink_(&log_),
      areas_(std::make_unique<WorkAreas>(*this)) {}

Session::~Session() {
    try {
        areas_->closeAll();
    } catch (...) {
        // closing must not throw out of a destructor
    }
    areas_.reset();
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
}

void Session::setMessages(MessageSink* sink) { sink_ = sink ? sink : &log_; }

const fs::path& Session::scratchDir() {
    if (scratch_.empty()) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string tmpl = (tmp / "zq-scratch.XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw Error(tmpl + ": cannot create the scratch folder");
        scratch_ = buf.data();
    }
    return scratch_;
}

fs::path Session::scratch(std::string_view name) { return scratchDir() / std::string(name); }

}  // namespace zq::platform
