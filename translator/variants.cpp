/*
 * Stores print offsets as a six-character TVH value in a saved-variable file and picks titles and
 * default files for diagnosis imports, without showing a screen.
 */
#include "translator/variants.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/memvars.hpp"

namespace zq::translator {

namespace {

// The clamp keeps the result at three characters: 5 gives "  5" and 1200 gives "999".
std::string threeDigits(int v) {
    v = std::clamp(v, 0, 999);
    char b[8];
    std::snprintf(b, sizeof b, "%3d", v);
    return b;
}

// Longer text keeps its first three characters, shorter text is padded on the left: "12" becomes "
// 12".
std::string fit3(std::string_view s) {
    std::string t(s.substr(0, 3));
    return std::string(3 - t.size(), ' ') + t;
}

}  // namespace

std::string UPD05911(const std::filesystem::path& printerCfg, std::string_view vertical,
                     std::string_view horizontal) {
    const std::string tvh = fit3(vertical) + fit3(horizontal);
    platform::MemVars vars;
    vars.set("TVH", platform::Value::chr(tvh));
    vars.save(printerCfg);
    return tvh;
}

std::string CTLD05911(const std::filesystem::path& printerCfg, int vertical, int horizontal) {
    return UPD05911(printerCfg, threeDigits(vertical), threeDigits(horizontal));
}

DiagnosisImportSetup diagnosisImportSetup(std::string_view directory, int type) {
    static const char* const kTitles[] = {
        "Import Block Sequential ASCII Diagnosis Codes", "Import Delimited Sequential ASCII Diagnosis Codes",
        "Import XML Diagnosis Codes", "Import DBF File Diagnosis Codes"};
    static const char* const kFiles[] = {"\\dia.txt", "\\dia.seq", "\\dia.xml", "\\dia.dbf"};
    // The range test guards the index `type - 10`; any other type gives two empty strings.
    if (type < 10 || type > 13) return {};
    return {kTitles[type - 10], std::string(directory) + kFiles[type - 10]};
}

void CTLD02503(std::string_view directory, const std::function<int()>& askType) {
    // Without a chooser the type is 1, which prepares nothing.
    const int type = askType ? askType() : 1;
    if (type != 1) (void)diagnosisImportSetup(directory, type);
}

}  // namespace zq::translator
