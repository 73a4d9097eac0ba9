// The medical-record screens (231 patient selection, 294 entry list, 236
// entry editors) and the screens of the clinical reference databases, on
// the GUI kit. No menu reaches them yet; each returns its navigation code.
#pragma once
#include <string>
#include <string_view>

#include "platform/session.hpp"
#include "records/entries.hpp"

namespace zq::records::ui {

// What the medical-record screens are given besides the navigation code.
struct RecordsContext {
    std::string folder;          // the medical-records folder
    std::string provider;        // the provider new entries are made by
    std::string systemId;        // for the user defaults (billing date)
    std::string pdfFile;         // print into this file instead of a printer (tests)
    bool preview = true;         // printouts open in the preview first
};

// Screen 231: the patient selection of the medical records.
std::string CTLD23100(platform::Session& s, std::string_view code, std::string_view callerId, const RecordsContext& c);
// Screen 294: a patient's entries.
std::string CTLD29400(platform::Session& s, std::string_view code, std::string_view patient, const RecordsContext& c);
// Screen 236: the editor of the entry's type.
std::string CTLD23600(platform::Session& s, std::string_view code, std::string_view patient, std::string_view entryId,
                      const RecordsContext& c);
// The editors of screen 236 by the entry's type: progress note (A),
// diagnostic record (B), prescription order (C), prescription intake (D),
// nutritional intake (E); each returns screen 236's navigation code.
std::string CTLD23604(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c);
std::string CTLD23605(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c);
std::string CTLD23606(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c);
std::string CTLD23607(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c);
std::string CTLD23608(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c);
// "Record Type": the type letter chosen, `given` when the dialog is closed.
std::string CTLD23603(platform::Session& s, std::string_view given);
// Prints pages built by the engine (entries.hpp) through the kit.
bool printPages(platform::Session& s, const std::string& title, const std::vector<PrintedPage>& pages,
                const RecordsContext& c);
// Prints one entry (preview first unless the context says otherwise).
bool CTLD23601(platform::Session& s, const Entry& e, const RecordsContext& c);

// "Select Diagnostic Test": "Select" adds a result row of the chosen test to
// the entry (today, now, the test's unit, result 0); the test id, or "?"
// when nothing was added.
std::string CTLD23609(platform::Session& s, std::string_view entryId);
// The panel list of the diagnostic record ("Diagnostic Test Panel
// Database"): "Select" and "Exit" only close it.
void CTLD23610(platform::Session& s);
// "Diagnostic Test Entry" of a test id (" Not present" when not on file).
void CTLD23611(platform::Session& s, std::string_view testId);
// The patient listing: its range dialog, then the print; false when left.
bool CTLD29401(platform::Session& s, std::string_view patient, const RecordsContext& c);
// The rounds report of `provider` ("?" or empty: chosen in "Provider Data").
bool CTLD23700(platform::Session& s, std::string_view provider, const RecordsContext& c);
// "Provider Data": a provider id, or "?".
std::string CTLD23703(platform::Session& s);

// The clinical reference lists (each returns when its "Exit" is pressed).
void CTLD38200(platform::Session& s);   // drugs
void CTLD38300(platform::Session& s);   // weights and measurements
void CTLD38500(platform::Session& s);   // foods
void CTLD38600(platform::Session& s);   // diagnostic tests
void CTLD38700(platform::Session& s);   // diagnostic test panels
// The unit picker: the chosen component id, `current` when left.
std::string CTLD38202(platform::Session& s, std::string_view current);
// "Generate Weights and Measurement Table": the new table id or "?".
std::string CTLD38306(platform::Session& s);
// The test picker: a test id or "?".
std::string CTLD38702(platform::Session& s);

}  // namespace zq::records::ui
