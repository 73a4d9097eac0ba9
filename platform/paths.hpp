// Windows-style names from settings, command files and tables, resolved to
// real files on Linux. Every file access of the system goes through here.
#pragma once
#include <sys/types.h>
#include <filesystem>
#include <string>
#include <optional>
#include <string_view>

namespace zq::platform {

namespace fs = std::filesystem;

// Turns a name as the system writes it ("C:\ZQ\DATA\ZQ.INI", "\ZQ\X.TCF",
// "data\qdb010.dbf", "qdb010") into a path: "\" becomes "/", a drive letter
// is dropped, a relative name is taken from `base`. Each component that does
// not exist with its exact spelling is looked up case-insensitively in its
// folder; components that do not exist at all keep the spelling given
// (so a file about to be created gets the name as written).
fs::path resolvePath(std::string_view name, const fs::path& base);

// True when `name` is a plain file name: no separator of either kind, no
// drive, not "." or "..", not empty. Names that arrive from peers, requests
// or data must pass this before they are joined to a folder.
bool isPlainName(std::string_view name);

// A regular file (false for an empty path or anything else).
bool isFile(const fs::path& p);

// Case-insensitive existence test through resolvePath.
bool fileExists(std::string_view name, const fs::path& base);

// Writes `bytes` whole to a temporary file in the target's folder, flushes it
// and renames it over `target` in one step. The file gets `mode` when given
// (0600: its owner's only), else the mode of the file it replaces, else the
// usual one. Throws Error on failure.
void writeFileAtomic(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// Reads a whole file; throws Error naming the file when it cannot.
std::string readFile(const fs::path& file);

// A write lock on the whole of the open file `fd`, owned by its open file
// description (two opens in one process refuse each other too), never
// waiting; it goes when the file is closed or the process ends, however it
// ends. False when another open holds one.
bool lockWholeFile(int fd);

}  // namespace zq::platform
