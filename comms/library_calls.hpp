// The transfer libraries as a screen calls them: loaded by number, called by
// wrapper name, released. The binding's loader is behind BindingCalls; tests
// give a fake that answers as a library would.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "comms/binding.hpp"

namespace zq::comms {

class LibraryCalls {
public:
    virtual ~LibraryCalls() = default;
    // Loads library `number`; false (with the reason in lastError()) when it
    // cannot be loaded.
    virtual bool load(int number) = 0;
    // Releases one load of library `number`.
    virtual void release(int number) = 0;
    // Calls a wrapper of a loaded library. A library that is not loaded or
    // a missing export gives a result whose `error` says so.
    virtual CallResult call(std::string_view wrapper, std::vector<Arg> args) = 0;
    const std::string& lastError() const { return lastError_; }

protected:
    std::string lastError_;
};

// The real libraries, from the program's library folder.
class BindingCalls : public LibraryCalls {
public:
    explicit BindingCalls(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~BindingCalls() override;
    bool load(int number) override;
    void release(int number) override;
    CallResult call(std::string_view wrapper, std::vector<Arg> args) override;

private:
    std::filesystem::path folder_;
    std::map<int, std::vector<Library>> loads_;
};

}  // namespace zq::comms
