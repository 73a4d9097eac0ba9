// The small file writers of the tagged-text family.
#include <filesystem>

#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/tagged.hpp"

namespace zq::shell {

namespace {

// `allModes` separates VTX_0001E from the other two writers: with it false, modes 10 to 12 return
// false before any file is touched.
bool write(platform::Session& s, std::string_view text, std::string_view file, int mode, bool allModes) {
    namespace fs = std::filesystem;
    const bool create = mode == 1 || (allModes && (mode == 10 || mode == 11 || mode == 12));
    if (!create && mode != 2) return false;
    try {
        const fs::path p = s.resolve(file);
        std::string bytes;
        // Appending loads the old bytes and writes everything back. For a missing file `bytes`
        // stays empty, so mode 2 then creates it.
        if (mode == 2 && fs::exists(p)) bytes = platform::readFile(p);
        bytes += text;
        platform::writeFileAtomic(p, bytes);
        // The write bits go last, once the content is in place. If removing them fails, the result
        // is false although the text has already been written.
        if (mode == 10) {
            fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool VTX_0001E(platform::Session& s, std::string_view text, std::string_view file, int mode) {
    return write(s, text, file, mode, true);
}

bool VTX_0001F(platform::Session& s, std::string_view text, std::string_view file, int mode) {
    return write(s, text, file, mode, false);
}

bool VTX_0001D(platform::Session& s, std::string_view text, std::string_view /*ignored*/,
               std::string_view file, int mode) {
    return write(s, text, file, mode, false);
}

}  // namespace zq::shell
