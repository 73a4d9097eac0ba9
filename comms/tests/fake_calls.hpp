// A stand-in for the transfer libraries: every call is recorded as
// "ZQX06900AE(3,ATZ)" and answered from a queue of results per wrapper
// (then from its default, else 0).
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comms/library_calls.hpp"

namespace zq::comms::testing {

// Keeps loads, calls and releases in one list in the order they were made, so a test can check the
// order too. It does not check that a library is loaded before it is called.
class FakeCalls : public LibraryCalls {
public:
    std::vector<std::string> calls;
    std::map<std::string, std::deque<int>> answers;
    std::map<std::string, int> defaults;
    std::set<int> missing;                // libraries that cannot be loaded
    // 0 after a transfer means loads and releases balance; a release without a load takes it below
    // 0.
    std::map<int, int> loaded;            // library -> loads held

    bool load(int n) override {
        calls.push_back("load " + std::to_string(n));
        if (missing.count(n)) {
            lastError_ = "library " + std::to_string(n) + " is missing";
            return false;
        }
        ++loaded[n];
        return true;
    }
    void release(int n) override {
        calls.push_back("release " + std::to_string(n));
        --loaded[n];
    }
    CallResult call(std::string_view wrapper, std::vector<Arg> args) override {
        std::string line(wrapper);
        line += "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ",";
            const Arg& a = args[i];
            // A text meant to be filled is recorded as <out> and left as it came.
            line += a.kind() == Arg::Kind::Int ? std::to_string(a.intValue())
                    : a.kind() == Arg::Kind::Text ? a.text() : std::string("<out>");
        }
        line += ")";
        calls.push_back(line);
        CallResult r;
        auto& q = answers[std::string(wrapper)];
        // With answers 5, 5, 1 the fourth call falls through to the default, or to 0 without one.
        if (!q.empty()) {
            r.value = q.front();
            q.pop_front();
        } else if (auto d = defaults.find(std::string(wrapper)); d != defaults.end()) {
            r.value = d->second;
        }
        return r;
    }
    // Matches the start of a line, so "load 1" also matches "load 12"; include the opening bracket
    // to name one wrapper exactly.
    bool called(const std::string& start) const {
        for (const auto& c : calls)
            if (c.rfind(start, 0) == 0) return true;
        return false;
    }
    int count(const std::string& start) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(start, 0) == 0;
        return n;
    }
};

}  // namespace zq::comms::testing
