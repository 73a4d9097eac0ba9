// A file written piece by piece and put in place whole (writeFileAtomic of
// platform/paths.hpp for a text too large to hold): the pieces go to a
// temporary file in the target's folder, buffered; commit() flushes it and
// renames it over the target in one step. A file destroyed without
// commit() is removed, so the target is never left half written. Errors
// throw Error naming the target.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zq::platform {

namespace fs = std::filesystem;

class AtomicFile {
public:
    // The file gets `mode` when given, else the mode of the file it
    // replaces, else the usual one.
    explicit AtomicFile(fs::path target, std::optional<mode_t> mode = std::nullopt);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    std::uint64_t size() const { return size_; }
    void commit();

private:
    void flush();
    void writeOut(std::string_view bytes);
    [[noreturn]] void fail(const std::string& what);

    fs::path target_;
    std::string temp_;
    int fd_ = -1;
    std::string buffer_;
    std::uint64_t size_ = 0;
};

}  // namespace zq::platform
