// Where messages go. A screen program shows boxes; an unattended run writes
// lines to its run log and never waits for a person.
#pragma once
#include <string>
#include <vector>

namespace zq::platform {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // The "Alert" warning box: one value a line; the operation goes on.
    virtual void alert(const std::vector<std::string>& lines) = 0;
    // A modal message box with a title ("Invalid Parameter", ...).
    virtual void message(const std::string& title, const std::string& text) = 0;
    // A Yes/No box. Unattended sinks answer `unattended` and log the question.
    virtual bool yesNo(const std::string& title, const std::string& text, bool unattended) = 0;
};

// Collects everything as text lines; answers Yes/No questions with the
// unattended answer. Used by unattended runs and by tests.
class LogSink : public MessageSink {
public:
    void alert(const std::vector<std::string>& lines) override;
    void message(const std::string& title, const std::string& text) override;
    bool yesNo(const std::string& title, const std::string& text, bool unattended) override;
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
private:
    std::vector<std::string> lines_;
};

}  // namespace zq::platform
