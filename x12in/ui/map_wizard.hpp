// The map wizard (CTL394MAPA): writes a set's map file (zq837p.xml,
// zq835.csv ...) in the data folder from Yes/No questions about groups of
// names, then opens it in the text editor of the settings.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::x12in::ui {

// The names of a wizard group, e.g. {"837P", "Submitter"}; the other-code
// groups ("Other Diagnosis" ...) take their segment and element counts.
std::vector<std::string> wizardGroupNames(std::string_view type, std::string_view group, int segments = 0,
                                          int elements = 0);

// A count of three digits asked on its own (0 when cancelled).
int wizardCount(platform::gui::Kit& kit, const std::string& question);

// CTL394MAPA: runs the wizard; true when a map file was written.
bool CTL394MAPA(platform::Session& s, const std::filesystem::path& dataDir,
                const std::vector<std::string>& textEditors);

}  // namespace zq::x12in::ui
