// Read-only reports over the base tables: the database document (an HTML
// page of counts, institutions, providers, referring sources, clearing
// services and persons with their contracts and coverages) and the claim
// analyser text (which benefit definitions cover the first procedure line).
//
// Both open their tables in work areas of their own and close them when
// done, so the caller's work areas are left as they were. Values taken from
// the tables are escaped before they go into the HTML page.
#pragma once
#include "platform/text.hpp"
#include <array>
#include <filesystem>
#include <string>

namespace zq::platform { class Session; }

namespace zq::forms {

// The database document, every line ended by `le`. `date` and `time` are
// the generation stamp as the caller shows it ("MM/DD/YYYY", "HH:MM:SS").
std::string CTL28300A(platform::Session& s, const std::string& date, const std::string& time,
                      const std::string& le = "\r\n");

// Writes the document to `dir` / "database.htm" (whole, replacing the old
// file). Returns the file written.
std::filesystem::path writeDatabaseDocument(platform::Session& s, const std::filesystem::path& dir,
                                            const std::string& date, const std::string& time);

// Text escaped for HTML: & < > " and ' as character references.
inline std::string htmlEscaped(std::string_view text) { return platform::htmlEscape(text); }

// The claim analyser: which benefits cover the first procedure line.
struct AnalyserLine {
    std::string carrier;                   // the claim's carrier id
    std::array<std::string, 4> dx;         // DX1-DX4
    std::string procedure;                 // the first line's procedure code
    int pointer = 0;                       // the first line's diagnosis pointer 1-4
};
// "Claim Analizer Report" and, in mode 1, the covering benefits and counts.
std::string CTLD36800A(platform::Session& s, int mode, const AnalyserLine& line);
// 1 when benefit `benefitId` has a detail for the line's procedure and the
// diagnosis its pointer names, else 0.
int CTLD36800C(platform::Session& s, const std::string& benefitId, const AnalyserLine& line);
// The block of one covering benefit.
std::string CTLD36800B(const std::string& owner, const std::string& title, int lineNumber,
                       const AnalyserLine& line);

}  // namespace zq::forms
