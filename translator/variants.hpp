// The translator's forms of shared operations: the same name, arguments and
// result, but no dialog and no waiting, so an unattended run never stops on
// a screen.
//
// Of the shared screens only the batch creation's progress callback is
// reached by a translator run; here it does nothing. The form alignment
// stores the offsets it is given. The other shared screens with a
// translator form (the clearing-house print control, the claim reorder and
// the claim save check) show nothing whenever the session has no GUI kit,
// which is always the case in a translator run; they keep their results.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::translator {

// The progress callback of batch creation: progress entry 1 keeps the
// run's start time.
inline void CTLD04603(std::array<std::string, 20>& /*progress*/, std::string_view /*text*/) {}

// printer.cfg: a saved-variable file holding TVH, 6 characters, the
// vertical and horizontal offsets each right-aligned in 3. Writes the file
// whole and returns TVH.
std::string UPD05911(const std::filesystem::path& printerCfg, std::string_view vertical,
                     std::string_view horizontal);
// Form alignment without its dialog: stores the two offsets unchanged
// (0-999) and returns TVH ("  5 12" for 5 and 12).
std::string CTLD05911(const std::filesystem::path& printerCfg, int vertical, int horizontal);

// What the diagnosis code import prepares for an import type (10 blocked,
// 11 delimited, 12 XML, 13 DBF): its dialog title and default file.
struct DiagnosisImportSetup {
    std::string title;
    std::string defaultFile;
};
DiagnosisImportSetup diagnosisImportSetup(std::string_view directory, int type);
// The diagnosis code import: asks the import type (`askType`, the "Import
// Type" chooser) and imports nothing.
void CTLD02503(std::string_view directory, const std::function<int()>& askType);

// Operations the translator holds only so that shared code links: each
// accepts its arguments and does nothing.
template <class... A> void ZQXOP(A&&...) {}
template <class... A> void ZQ_ARCDB(A&&...) {}
template <class... A> void RUNBROWSER(A&&...) {}
template <class... A> void RUNPDF(A&&...) {}
template <class... A> void ZQ_D670(A&&...) {}
template <class... A> void ZQ_RUN(A&&...) {}

}  // namespace zq::translator
