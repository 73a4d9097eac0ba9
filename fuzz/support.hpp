// What the harnesses share: a private folder for the files an input becomes
// and a session on it.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/session.hpp"

namespace zq::fuzz {

namespace fs = std::filesystem;

inline const fs::path& folder() {
    static const fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "zqfuzz.XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return fs::path(t);
    }();
    return dir;
}

// The session, its log of messages emptied for each input: a long run
// would otherwise keep every message of every input.
inline platform::Session& session() {
    static platform::Session s(folder(), folder());
    s.log().clear();
    return s;
}

inline fs::path writeFile(const std::string& name, std::string_view bytes) {
    const fs::path p = folder() / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits an input at the first "\n--\n" (the rest is the second file);
// no marker: all of it is the first.
inline std::pair<std::string_view, std::string_view> split(std::string_view in) {
    const size_t at = in.find("\n--\n");
    if (at == std::string_view::npos) return {in, {}};
    return {in.substr(0, at), in.substr(at + 4)};
}

}  // namespace zq::fuzz
