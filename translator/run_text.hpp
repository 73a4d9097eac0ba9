// The run text of a command-file run and where its messages go.
//
// The run text is a text of CR LF lines. A line added with line() also goes
// to the command log (vtx070) as one entry; block() adds a line and the
// divider "---------------". Parts that only the run text holds (the closing
// block, the error line) are added with textOnly().
//
// An unattended run never waits for a person: while a run is going, the
// RunLog sink turns every "Alert", message box and Yes/No question of any
// step into run-text lines (a question gets its unattended answer), so they
// reach status.log. With a person watching (the run dialog) the boxes are
// also shown through the sink the session had before.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::translator {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kDivider = "---------------";

// Today and the time of day; tests give a fixed clock.
struct Clock {
    std::function<platform::Date()> today;
    std::function<std::string()> time;     // "HH:MM:SS"
    static Clock system();
    static Clock fixed(platform::Date day, std::string time);
};

class RunText {
public:
    RunText(platform::Session& s, const Clock& clock) : s_(s), clock_(clock) {}

    // The date as the translator shows it (MM/DD/YYYY) and the time.
    std::string date() const;
    std::string time() const;

    void line(std::string_view text);       // run text + command-log entry
    void block(std::string_view text);      // line(text), line(divider)
    void textOnly(std::string_view text);   // run text only
    const std::string& text() const { return text_; }

private:
    platform::Session& s_;
    const Clock& clock_;
    std::string text_;
};

// The message sink of a run. Lines given before the run text exists (the
// clean copies, the start-up) are kept and added when the run starts.
class RunLog : public platform::MessageSink {
public:
    // `shown`: a sink that also shows the boxes to a person (nullptr when
    // nobody watches).
    explicit RunLog(platform::MessageSink* shown = nullptr) : shown_(shown) {}

    void alert(const std::vector<std::string>& lines) override;
    void message(const std::string& title, const std::string& text) override;
    bool yesNo(const std::string& title, const std::string& text, bool unattended) override;

    void attach(RunText* text);             // nullptr: keep lines until a run text comes
    const std::vector<std::string>& pending() const { return pending_; }
    std::vector<std::string> takePending();
    // Every line logged so far, in order.
    const std::vector<std::string>& all() const { return all_; }

private:
    void add(std::string line);
    platform::MessageSink* shown_;
    RunText* text_ = nullptr;
    std::vector<std::string> pending_;
    std::vector<std::string> all_;
};

}  // namespace zq::translator
