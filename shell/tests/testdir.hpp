// A temporary folder with a session working in it, for the shell tests.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "platform/messages.hpp"
#include "platform/session.hpp"

namespace zq::shell::shtest {

namespace fs = std::filesystem;

// Keeps every message; answers Yes/No questions with `answer`.
class Sink : public platform::MessageSink {
public:
    bool answer = false;
    std::vector<std::string> lines;
    // Stores an alert's lines one by one, so lines.size() counts lines and not alerts.
    void alert(const std::vector<std::string>& l) override { lines.insert(lines.end(), l.begin(), l.end()); }
    void message(const std::string& title, const std::string& text) override { lines.push_back(title + ": " + text); }
    bool yesNo(const std::string& title, const std::string& text, bool) override {
        lines.push_back(title + "? " + text);
        return answer;
    }
    bool said(const std::string& part) const {
        for (const auto& l : lines) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

// Owns the folder and the session working in it. The unique_ptr and the declared destructor rule
// out copying and moving, so the sink address given to the session stays valid.
class TestDir {
public:
    TestDir() {
        std::random_device rd;
        // The process id and a random number keep test programs running at the same time out of
        // each other's folders.
        path_ = fs::temp_directory_path() / ("zqsh-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(path_);
        session_ = std::make_unique<platform::Session>(path_, path_);
        session_->setMessages(&sink);
    }
    ~TestDir() {
        // The session goes first, so that it is gone before its folder is deleted. The error_code
        // overload reports a failed removal without throwing from the destructor.
        session_.reset();
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    platform::Session& s() { return *session_; }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps CR, LF and byte 26 as given, and the temporary stream closes at the
        // end of the statement, so the bytes can be read at once.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    Sink sink;

private:
    fs::path path_;
    std::unique_ptr<platform::Session> session_;
};

}  // namespace zq::shell::shtest
