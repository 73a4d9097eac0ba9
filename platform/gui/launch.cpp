/*
 * Hands a file or an address to an outside program and reports which one took it. Both entry
 * points vet their argument first, then share one loop that tries the candidates in order until
 * one starts.
 */
#include "platform/gui/launch.hpp"

#include <cctype>
#include <filesystem>
#include <system_error>
#include "platform/process.hpp"

namespace zq::platform::gui {
namespace {

LaunchResult launch(const std::string& target, const std::vector<std::string>& programs) {
    std::vector<std::string> order;
    for (const auto& p : programs)
        if (!p.empty()) order.push_back(p);
    order.push_back("xdg-open");
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    LaunchResult out;
    for (const auto& name : order) {
        std::filesystem::path exe = findProgram(name);
        // With an error code passed, exists() answers false instead of throwing, so a bad entry is
        // merely passed over.
        if (exe.empty() || !std::filesystem::exists(exe, ec)) continue;
        RunResult r = runProgram(exe, {target}, cwd, false);
        if (r.started) {
            out.started = true;
            out.program = exe.string();
            out.error.clear();
            return out;
        }
        // A failed start is remembered while later candidates are tried; the last failure wins.
        out.error = exe.string() + ": " + r.error;
    }
    if (out.error.empty()) out.error = "no program found to open " + target;
    return out;
}

}  // namespace

LaunchResult openDocument(const std::string& file, const std::vector<std::string>& programs) {
    if (file.empty()) return {false, {}, "no document named"};
    return launch(file[0] == '-' ? "./" + file : file, programs);
}

LaunchResult openAddress(const std::string& address, const std::vector<std::string>& programs) {
    size_t colon = address.find(':');
    bool scheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(address[0]));
    for (size_t i = 0; scheme && i < colon; ++i) {
        char c = address[i];
        scheme = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    }
    if (!scheme) return {false, {}, "not an address: " + address};
    return launch(address, programs);
}

}  // namespace zq::platform::gui
