// Files a run holds locked while it lives (journals, the scratch folder's
// lock file), found again after the run is gone.
#pragma once
#include <filesystem>

namespace zq::platform {

// Opens `file` (read and write, no symbolic link) and takes its whole lock
// (lockWholeFile): the descriptor of a file whose owner is gone, or -1 when
// it cannot be opened or its owner still holds it.
int openAbandoned(const std::filesystem::path& file);

}  // namespace zq::platform
