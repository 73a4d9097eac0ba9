// Formatted X12 output (CTL52010C): an X12 file written as a readable text,
// HTML page or RTF document, the body being the viewer's rendering of the
// file. Used by the FORMAT step of a command-file run and by the console's
// FORMAT command.
//
// The output is written whole in one step, or not at all: a source that is
// missing or not X12 leaves no file behind. X12 data in an HTML page or an
// RTF document is escaped, so a segment cannot add markup to it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "translator/run_text.hpp"

namespace zq::platform { class Session; }

namespace zq::translator {

namespace fs = std::filesystem;

struct FormatCall {
    std::string source;              // file name inside sourceDir
    std::string destination;         // file name inside destinationDir
    std::string type;                // TXT, HTML / HTM, RTF, FORMTXT (as prefixes, any case)
    fs::path dataDir;                // named in the HTML page
    fs::path sourceDir;
    fs::path destinationDir;
    std::string lineEnding = "\r\n";
    bool quiet = true;               // no questions about a file that is not X12
};

struct FormatResult {
    std::string status;              // "  Format Text Complete" ...
    bool written = false;
    bool failed = false;             // something asked for was not done
    std::vector<std::string> errors;
};

FormatResult CTL52010C(platform::Session& s, const FormatCall& call, const Clock& clock = Clock::system());

}  // namespace zq::translator
