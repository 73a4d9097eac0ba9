// Institutional claims on the GUI kit: the case and claims selectors, single
// claim processing, the type 3 claim screen, the patient case editor with
// its UB code dialogs and pickers, and the case dialogs of the
// institutional claim form.
#include <algorithm>

#include "claims/cases.hpp"
#include "claims/single.hpp"
#include "claims/tables.hpp"
#include "claims/ui/cases.hpp"
#include "claims/ui/code_picker.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/invoices.hpp"
#include "codes/lines/status_lines.hpp"
#include "codes/maint/codesets.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "shell/sysdef.hpp"

namespace zq::claims::ui {

namespace gui = platform::gui;
using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Session;
using platform::Table;

namespace {

// Nine zeros for the three screens and 16 blanks in place of data, 25 characters in all. CTLD27500
// returns it when the person or the invoice is too short.
const std::string kIdError = "000000000" + std::string(16, ' ');

// Used on entry to screens 277, 273 and 274, which return their own code unchanged if the id
// doesn't have eight characters after trimming.
bool personOk(std::string_view person) { return trimmed(person).size() == 8; }

gui::Picture datePicture(Session& s) { return gui::Picture::date(s.sw.century, s.sw.epoch); }

void headerLines(gui::Dialog& dlg, Session& s, std::string_view options, std::string_view person, int top,
                 int width = 600) {
    // Seven lines at a distance of 14: with top 6 they run from 6 to 90, which is why the callers
    // place their next text at 108.
    for (int n = 1; n <= 7; ++n)
        dlg.say(top + 14 * (n - 1), 6, codes::QDB00004(s, options, n, person), width).setId("Header " + std::to_string(n));
}

// A date button beside a date field held as its stored text.
void dateButton(gui::Dialog& dlg, Session& s, int row, int col, std::string& value, const ClaimContext& c,
                const std::string& id) {
    // The handler keeps references to the value and the claim context, so both have to live until
    // the dialog has finished. The button has no caption, so its id is what tells it apart from
    // the others.
    dlg.button(row, col, "", [&dlg, &s, &value, &c] {
           // The picker is a callback in the claim context and may be unset, in which case the
           // field can still be filled in by typing.
           if (!c.pickDate) {
               s.kit->notAvailable("The date picker");
               return;
           }
           // The field's text is turned into a date for the picker and the result back into text.
           // The dialog is then updated because the field doesn't notice a change to its variable
           // by itself.
           value = c.pickDate(Date::fromDTOS(value)).dtos();
           dlg.update();
       }, {.width = 16, .height = 16})
        .setId(id);
}

// ---------------------------------------------------------------- code pickers

struct PickerDef {
    // Describes one code set for the shared picker: its table, the columns with code and text, and
    // the headings by label number. The function addCode lets the user create a code that the
    // table lacks.
    const char* table;
    const char* codeField;
    const char* textField;
    const char* title;
    std::vector<std::pair<int, std::string>> labels;
    bool descriptionOrder;                // "Description" sorts by text; else it keeps code order
    std::function<bool(Session&)> addCode;
};

// Label 99 marks callers that accept a typed code without the picker, see withLabel99. The value
// and condition code pickers use this list as well, so a changed text shows up there too.
const std::vector<std::pair<int, std::string>> kDiagnosisLabels = {
    {1, "Primary Diagnosis"},   {2, "Secondary Diagnosis"}, {3, "Tertiary Diagnosis"},
    {4, "Quadinary Diagnosis"}, {99, "Primary Diagnosis"}};

std::string labelOf(const PickerDef& p, int label) {
    // A label that isn't in the list gets the first entry's text, so an unexpected number still
    // produces a heading. An empty list gives an empty one.
    for (const auto& [n, text] : p.labels)
        if (n == label) return text;
    return p.labels.empty() ? std::string() : p.labels.front().second;
}

std::string codePicker(Session& s, const PickerDef& p, std::string_view current, int label) {
    // Only the heading depends on the label here; the table, columns and order come unchanged from
    // the definition.
    CodePicker c{p.table, p.codeField, p.textField, p.title, labelOf(p, label), p.descriptionOrder};
    c.addCode = p.addCode;
    return pickCode(s, c, current);
}

const PickerDef& diagnosisPicker() {
    // Built on the first call and kept from then on, so the returned reference stays valid for
    // later callers.
    static const PickerDef p{"qdb080", "QDB08A", "QDB08B", "Add or Edit Diagnosis Code in Claim", kDiagnosisLabels, true,
                             [](Session& s) { return codes::ui::CTLD02501(s, "", ""); }};
    return p;
}

// A code of two or more characters is taken without a dialog under label 99.
std::string withLabel99(Session& s, const PickerDef& p, std::string_view code, int label) {
    // With label 99, a code of "25" comes straight back as it was passed, without a check against
    // the table. A blank or one-character code still opens the picker.
    if (label == 99 && trimmed(code).size() >= 2) return std::string(code);
    return codePicker(s, p, code, label);
}

}  // namespace

// Has the same signature as CTLD35608 and CTLD35610, because codeListDialog takes its picker as a
// plain function pointer.
std::string CTLD35601(Session& s, std::string_view code, int label) {
    return withLabel99(s, diagnosisPicker(), code, label);
}

std::string CTLD35604(Session& s, std::string_view code, int label) {
    // Label 0 clears the code: the caller gets five blanks, the width of a procedure field, and no
    // dialog opens.
    if (label == 0) return std::string(5, ' ');
    static const PickerDef p{"qdb090", "QDB09A", "QDB09B", "Add or Edit Procedure Code of Claim",
                             {{1, "First Procedure"}, {2, "Second Procedure"}, {3, "Third Procedure"},
                              {4, "Fourth Procedure"}, {5, "Fifth Procedure"}, {6, "Sixth Procedure"}},
                             true,
                             [](Session& s) {
                                 // A new procedure code starts with a fee of 0.00, method and type
                                 // 'A' and one unit, so the editor opens on a filled row.
                                 codes::CodeRow row;
                                 row.fee = Decimal(0, 2);
                                 row.method = row.type = 'A';
                                 row.units = 1;
                                 return codes::ui::CTLD02601(s, 1, row);
                             }};
    return codePicker(s, p, code, label);
}

std::string CTLD35606(Session& s, std::string_view code, int label) {
    // CTLD35603 passes label 1 for a single occurrence and 2 for a span, which changes the heading
    // but not the list of codes. The false keeps the list in code order.
    static const PickerDef p{"qdb540", "QDB54A", "QDB54B", "Add or Edit Occurance Code",
                             {{1, "Occurance Code"}, {2, "Occurance Span"}, {99, "Occurance"}}, false,
                             [](Session& s) { return codes::ui::CTLD31401(s, "", ""); }};
    return withLabel99(s, p, code, label);
}

std::string CTLD35608(Session& s, std::string_view code, int label) {
    static const PickerDef p{"qdb550", "QDB55A", "QDB55B", "Add or Edit Value Codes in Claim", kDiagnosisLabels, false,
                             [](Session& s) { return codes::ui::CTLD31501(s, "", ""); }};
    return withLabel99(s, p, code, label);
}

std::string CTLD35610(Session& s, std::string_view code, int label) {
    static const PickerDef p{"qdb530", "QDB53A", "QDB53B", "Add or Edit Condition Codess in Claim", kDiagnosisLabels,
                             false, [](Session& s) { return codes::ui::CTLD31301(s, "", ""); }};
    return withLabel99(s, p, code, label);
}

std::string CTLD13928(Session& s, std::string_view code, std::string_view caseId) {
    // Without a case there is nothing to pick for, so the code is returned as it came. With one,
    // the picker opens even if a code is already filled in.
    if (trimmed(caseId).empty()) return std::string(code);
    static const PickerDef p{"qdb560", "QDB56A", "QDB56B", "Add or Edit Revenue Code in Claim", {{1, "Revenue Code"}},
                             true, [](Session& s) { return codes::ui::CTLD31601(s, "", ""); }};
    return codePicker(s, p, code, 1);
}

// ---------------------------------------------------------------- case code dialogs

namespace {

// Eight (or seven) code fields in two columns under a two-line heading, each
// with its picker button.
template <size_t N>
bool codeListDialog(Session& s, const std::string& title, const std::string& heading1, const std::string& heading2,
                    std::string_view person, std::array<std::string, N>& values, size_t width,
                    std::string (*pick)(Session&, std::string_view, int)) {
    // The fields edit padded copies. The caller's array changes on Save alone, so leaving by Exit
    // returns false with the values untouched.
    std::array<std::string, N> text;
    for (size_t k = 0; k < N; ++k) text[k] = padded(values[k], width);
    bool saved = false;
    gui::Dialog dlg(*s.kit, title, 60, 40, 360, 600);
    dlg.say(6, 10, codes::QDB00004(s, "", 1, person), 530).setId("Header 1");
    dlg.say(26, 10, heading1, 200);
    dlg.say(40, 10, heading2, 200);
    for (size_t k = 0; k < N; ++k) {
        // Four codes go in each column: the one at k = 5 lands in row 60 + 26 = 86 and column 10 +
        // 280 = 290. An array of seven simply leaves the last place free.
        const int row = 60 + 26 * static_cast<int>(k % 4);
        const int col = 10 + 280 * static_cast<int>(k / 4);
        const std::string n = std::to_string(k + 1);
        dlg.get(row, col, std::to_string(k + 1) + ":", text[k]).setId("Code " + n);
        // k is captured by value because the handler runs after the loop has ended, while the
        // arrays and the dialog live until run() returns.
        dlg.button(row, col + 130, "-", [&, k] {
               // Trimming and padding again keeps the text at the width of the field, whatever
               // length the picker returns.
               text[k] = padded(trimmed(pick(s, text[k], 1)), width);
               dlg.update();
           }, {.width = 16, .height = 16})
            .setId("Pick " + n);
    }
    dlg.button(180, 10, "Save", [&] {
        // The blanks added for editing are removed again, so an empty field goes back as an empty
        // string.
        for (size_t k = 0; k < N; ++k) values[k] = trimmed(text[k]);
        saved = true;
        dlg.end(1);
    });
    dlg.button(180, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return saved;
}

}  // namespace

void CTLD35602(Session& s, std::string_view caseId, std::string_view person) {
    CaseData d = loadCase(s, caseId);
    // If the case or its code data is missing, the dialog starts with blank fields. The changes go
    // to CTLD35602A only after Save.
    if (!d.found || !d.hasCodes) d.otherDx = {};
    if (codeListDialog(s, "Edit Other Diagnosis", "Other Dx", "  Codes:", person, d.otherDx, 6, CTLD35601))
        CTLD35602A(s, caseId, d.otherDx);
}

void CTLD35607(Session& s, std::string_view caseId, std::string_view person) {
    CaseData d = loadCase(s, caseId);
    // Value codes have a flag of their own in the case data, separate from hasCodes. The fields
    // are two characters wide, against six for a diagnosis.
    if (!d.found || !d.hasValues) d.values = {};
    if (codeListDialog(s, "Value Codes", "Other vcode", "  Codes:", person, d.values, 2, CTLD35608))
        CTLD35607A(s, caseId, d.values);
}

void CTLD35609(Session& s, std::string_view caseId, std::string_view person) {
    CaseData d = loadCase(s, caseId);
    // For the conditions it is enough that the case was found; no further flag is consulted here.
    if (!d.found) d.conditions = {};
    if (codeListDialog(s, "Condition Codes", "Condition", "  Codes:", person, d.conditions, 2, CTLD35610))
        CTLD35609A(s, caseId, d.conditions);
}

void CTLD35603(Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c) {
    CaseData d = loadCase(s, caseId);
    // Occurrences and spans share one flag, so both start blank together. They are also stored
    // together, by one call at the end.
    if (!d.found || !d.hasOccurrences) {
        d.occurrences = {};
        d.spans = {};
    }
    static const char* const labels[] = {"  First Occurrence :", " Second Occurrence :", "  Third Occurrence :",
                                         " Fourth Occurrence :", "  Fifth Occurrence :", "  Sixth Occurrence :",
                                         "Seventh Occurrence :", " Eighth Occurrence :"};
    // The fields work on text, so the dates are held in their stored form while the dialog is open
    // and turned back into dates after Save.
    std::array<std::string, 8> code, date;
    std::array<std::string, 2> spanCode, spanFrom, spanTo;
    for (size_t k = 0; k < 8; ++k) {
        code[k] = padded(d.occurrences[k].code, 2);
        date[k] = d.occurrences[k].date.dtos();
    }
    for (size_t k = 0; k < 2; ++k) {
        spanCode[k] = padded(d.spans[k].code, 2);
        spanFrom[k] = d.spans[k].from.dtos();
        spanTo[k] = d.spans[k].to.dtos();
    }
    bool saved = false;
    gui::Dialog dlg(*s.kit, "Occurrence Codes Data", 10, 20, 440, 620);
    dlg.say(6, 10, codes::QDB00004(s, "", 1, person), 530).setId("Header 1");
    // Places 0 to 7 belong to the occurrences, 8 and 9 to the spans. The pointers are set while
    // the rows are built, and describe uses all ten, so it must not be called before both loops
    // are done.
    std::array<gui::Say*, 10> texts{};
    auto describe = [&] {
        for (size_t k = 0; k < 8; ++k) texts[k]->setText(CTLD35603B(s, code[k]));
        for (size_t k = 0; k < 2; ++k) texts[8 + k]->setText(CTLD35603B(s, spanCode[k]));
    };
    for (size_t k = 0; k < 8; ++k) {
        const int row = 28 + 26 * static_cast<int>(k);
        const std::string n = std::to_string(k + 1);
        dlg.get(row, 10, labels[k], date[k], datePicture(s)).setId("Occurrence Date " + n);
        dateButton(dlg, s, row, 270, date[k], c, "Occurrence Date " + n + " date");
        dlg.get(row, 292, code[k], "XX").setId("Occurrence Code " + n);
        dlg.button(row, 330, "-", [&, k] {
               // Label 1 gives the heading for a single occurrence. The description is a plain
               // text line that isn't tied to the code field, so describe has to run after a pick.
               code[k] = padded(trimmed(CTLD35606(s, code[k], 1)), 2);
               describe();
               dlg.update();
           }, {.width = 16, .height = 16})
            .setId("Occurrence " + n);
        texts[k] = &dlg.say(row, 352, "", 240);
        texts[k]->setId("Occurrence Text " + n);
    }
    static const char* const spanLabels[] = {" First Span Occurrence :", "Second Span Occurrence :"};
    for (size_t k = 0; k < 2; ++k) {
        // Each span takes two lines, the label at 244 or 292 and its fields 20 below. The last
        // fields are thus at 312, clear of the buttons at 350.
        const int row = 244 + 48 * static_cast<int>(k);
        const std::string n = std::to_string(k + 1);
        dlg.say(row, 10, spanLabels[k], 250);
        dlg.get(row + 20, 10, spanFrom[k], datePicture(s)).setId("Span From " + n);
        dateButton(dlg, s, row + 20, 96, spanFrom[k], c, "Span From " + n + " date");
        dlg.get(row + 20, 120, spanTo[k], datePicture(s)).setId("Span To " + n);
        dateButton(dlg, s, row + 20, 206, spanTo[k], c, "Span To " + n + " date");
        dlg.get(row + 20, 292, spanCode[k], "XX").setId("Span Code " + n);
        dlg.button(row + 20, 330, "-", [&, k] {
               // The same picker as for the occurrences, with label 2 for the span heading.
               spanCode[k] = padded(trimmed(CTLD35606(s, spanCode[k], 2)), 2);
               describe();
               dlg.update();
           }, {.width = 16, .height = 16})
            .setId("Span " + n);
        texts[8 + k] = &dlg.say(row + 20, 352, "", 240);
        texts[8 + k]->setId("Span Text " + n);
    }
    // Fills in the descriptions of the codes already stored. This is the first point at which all
    // ten text lines exist.
    describe();
    dlg.button(350, 10, "Save", [&] {
        saved = true;
        dlg.end(1);
    });
    dlg.button(350, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
    // Exit leaves here, before the edited text is copied into the case data, so nothing is
    // written.
    if (!saved) return;
    // All eight occurrences are handed over in their places, including the blank ones, so clearing
    // a field also reaches the stored case.
    for (size_t k = 0; k < 8; ++k) d.occurrences[k] = {trimmed(code[k]), Date::fromDTOS(date[k])};
    for (size_t k = 0; k < 2; ++k)
        d.spans[k] = {trimmed(spanCode[k]), Date::fromDTOS(spanFrom[k]), Date::fromDTOS(spanTo[k])};
    CTLD35603A(s, caseId, d.occurrences, d.spans);
}

void CTLD35605(Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c) {
    CaseData d = loadCase(s, caseId);
    // Other procedures depend on the same flag as the other diagnoses in CTLD35602. Without it,
    // the five rows start blank.
    if (!d.found || !d.hasCodes) d.otherProcedures = {};
    std::array<std::string, 5> code, date;
    for (size_t k = 0; k < 5; ++k) {
        code[k] = padded(d.otherProcedures[k].code, 5);
        date[k] = d.otherProcedures[k].date.dtos();
    }
    bool saved = false;
    gui::Dialog dlg(*s.kit, "Other Procedure Codes", 60, 40, 330, 600);
    dlg.say(6, 10, codes::QDB00004(s, "", 1, person), 530).setId("Header 1");
    for (size_t k = 0; k < 5; ++k) {
        const int row = 30 + 26 * static_cast<int>(k);
        // The rows are lettered instead of numbered: k = 0 gives "A" and k = 4 gives "E". The
        // letter also goes into the ids of the row's fields and buttons.
        const std::string n(1, static_cast<char>('A' + k));
        dlg.get(row, 10, " Other Procedure " + n + " :", code[k], "XXXXX").setId("Procedure " + n);
        dlg.button(row, 250, "-", [&, k] {
               code[k] = padded(trimmed(CTLD35604(s, code[k], 1)), 5);
               dlg.update();
           }, {.width = 16, .height = 16})
            .setId("Pick " + n);
        dlg.get(row, 280, date[k], datePicture(s)).setId("Date " + n);
        dateButton(dlg, s, row, 370, date[k], c, "Date " + n + " date");
    }
    dlg.button(170, 10, "Save", [&] {
        saved = true;
        dlg.end(1);
    });
    dlg.button(170, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
    // As in CTLD35603, the case data is changed and stored only after Save. The five entries then
    // go to CTLD35605A as a whole.
    if (!saved) return;
    for (size_t k = 0; k < 5; ++k) d.otherProcedures[k] = {trimmed(code[k]), Date::fromDTOS(date[k])};
    CTLD35605A(s, caseId, d.otherProcedures);
}

// ---------------------------------------------------------------- case editors

namespace {

// The case editor of screen 356 (`claimSide` false) and of the claim form
// (`claimSide` true). Returns 0 "Exit", 1 "Save", 2 "Demographics", 3 "Print".
int caseEditor(Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c, bool claimSide) {
    // The fields edit copies of the case and are written by Save. The code dialogs opened from
    // here load and store the case on their own, so what was saved in them remains even if this
    // dialog is left by Exit.
    const CaseData d = loadCase(s, caseId);
    std::string admission = d.admission.dtos(), discharge = d.discharge.dtos();
    // The padding matches the pictures of the fields, six characters for a diagnosis and five for
    // a procedure.
    std::string principal = padded(d.principal, 6), admitting = padded(d.admitting, 6);
    std::string procedure = padded(d.procedure, 5), procDate = d.procedureDate.dtos();
    // Type of admission and admission source start at "A" and are not stored.
    std::string admissionType = codeText("0088", "A"), admissionSource = codeText("0089", "A");
    std::string status = codeText("0086", std::string(1, d.status));
    // Also the result if the dialog is closed without one of its buttons, which then counts as
    // Exit.
    int result = 0;
    gui::Dialog dlg(*s.kit, "Patient Case Editor ", 20, 20, 440, 620);
    dlg.say(6, 10, "Case Number : " + std::string(caseId), 300).setId("Case Number");
    dlg.say(22, 10, codes::QDB00004(s, c.iesini, 1, person), 580).setId("Header 1");
    dlg.get(46, 10, "Admission Date:", admission, datePicture(s)).setId("Admission Date");
    dateButton(dlg, s, 46, 260, admission, c, "Admission Date date");
    dlg.get(72, 10, "Discharge Date:", discharge, datePicture(s)).setId("Discharge Date");
    dateButton(dlg, s, 72, 260, discharge, c, "Discharge Date date");
    dlg.get(98, 10, "Principal Diagnosis:", principal, "XXXXXX").setId("Principal Diagnosis");
    dlg.button(98, 260, "-", [&] {
           principal = padded(trimmed(CTLD35601(s, principal, 1)), 6);
           dlg.update();
       }, {.width = 16, .height = 16})
        .setId("Pick Principal");
    dlg.get(124, 10, "Admitting Diagnosis:", admitting, "XXXXXX").setId("Admitting Diagnosis");
    dlg.button(124, 260, "-", [&] {
           admitting = padded(trimmed(CTLD35601(s, admitting, 1)), 6);
           dlg.update();
       }, {.width = 16, .height = 16})
        .setId("Pick Admitting");
    dlg.combo(150, 10, "Type of Admission:", admissionType, codeItems("0088"), 360);
    dlg.combo(176, 10, "Admission Source:", admissionSource, codeItems("0089"), 360);
    dlg.combo(202, 10, "Patient Status:", status, codeItems("0086"), 360);
    dlg.get(228, 10, "Principal Procedure:", procedure, "XXXXX").setId("Principal Procedure");
    dlg.button(228, 260, "-", [&] {
           procedure = padded(trimmed(CTLD35604(s, procedure, 1)), 5);
           dlg.update();
       }, {.width = 16, .height = 16})
        .setId("Pick Procedure");
    dlg.get(228, 290, procDate, datePicture(s)).setId("Procedure Date");
    dateButton(dlg, s, 228, 380, procDate, c, "Procedure Date date");

    const int b1 = 270, b2 = 300;
    dlg.button(b1, 10, "Other DX", [&] { CTLD35602(s, caseId, person); });
    // The claim form offers condition and value codes in addition. The two sides differ in
    // captions and button positions, but open the same dialogs for occurrences and other
    // procedures.
    if (claimSide) {
        dlg.button(b1, 100, "Condition", [&] { CTLD35609(s, caseId, person); });
        dlg.button(b1, 190, "Occurrence", [&] { CTLD35603(s, caseId, person, c); });
        dlg.button(b1, 290, "Value", [&] { CTLD35607(s, caseId, person); });
        dlg.button(b1, 360, "Other Procedure", [&] { CTLD35605(s, caseId, person, c); });
    } else {
        dlg.button(b1, 100, "Occurrence Data", [&] { CTLD35603(s, caseId, person, c); });
        dlg.button(b1, 250, "Other Procedure", [&] { CTLD35605(s, caseId, person, c); });
    }
    dlg.button(b2, 10, "Exit", [&] {
        result = 0;
        dlg.end(0);
    });
    dlg.button(b2, 80, "Save", [&] {
        CaseEdit e;
        e.admission = Date::fromDTOS(admission);
        e.discharge = Date::fromDTOS(discharge);
        // The combo holds the status text, so its letter has to be looked up. If the text has
        // none, the case keeps the status it was loaded with.
        const std::string letter = codeLetter("0086", status);
        e.status = letter.empty() ? d.status : letter[0];
        e.principal = trimmed(principal);
        e.admitting = trimmed(admitting);
        e.procedure = trimmed(procedure);
        e.procedureDate = Date::fromDTOS(procDate);
        CTLD35600A(s, caseId, e);
        result = 1;
        dlg.end(1);
    });
    // These two buttons only report what was pressed. The fields aren't stored on the way out,
    // because Save is the one button that calls CTLD35600A.
    if (!claimSide) {
        dlg.button(b2, 150, "Demographics", [&] {
            result = 2;
            dlg.end(1);
        });
        dlg.button(b2, 270, "Print", [&] {
            result = 3;
            dlg.end(1);
        });
    }
    dlg.run();
    return result;
}

}  // namespace

std::string CTLD35600(Session& s, std::string_view code, std::string_view caseId, std::string_view person,
                      const ClaimContext& c) {
    const std::string ret = returnScreen(code, "000");
    const int r = caseEditor(s, caseId, person, c, false);
    // After Exit or Save the code leads to the case selector 277, with ret as its return screen.
    // Demographics and Print return the code that came in.
    return r >= 2 ? std::string(code) : "277277" + ret;
}

void CTLD13926(Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c) {
    // The result is dropped, as the claim form's version can only end with Exit or Save and its
    // caller goes on the same way after both.
    caseEditor(s, caseId, person, c, true);
}

std::string CTLD13923(Session& s, std::string_view invoice, std::string_view caseId, std::string_view person,
                      const ClaimContext& c) {
    (void)invoice;
    // Exit returns this value, so the invoice keeps the case it had. Select alone replaces it;
    // adding or editing a case returns to the list first.
    std::string result(caseId);
    for (;;) {
        // Read again on each pass, so a case just added or edited shows its current data. The
        // lines are built in the same order, which lets the list index pick the case.
        const std::vector<CaseRow> cases = personCases(s, person);
        std::vector<std::string> lines;
        for (const CaseRow& k : cases)
            lines.push_back(at(DISP27700(k, s.sw.century), 36, codeText("0086", std::string(1, k.status))));
        gui::RowsSource rows = gui::RowsSource::lines(lines);
        // Starts as Exit, so closing the dialog without a button ends the loop instead of
        // repeating it.
        enum { Exit, Select, Add, Edit } action = Exit;
        size_t chosen = 0;
        {
            // The dialog lives in a block of its own and is gone before the switch opens the case
            // editor. The choice is carried out of it in action and chosen.
            gui::Dialog dlg(*s.kit, "Invoice Case Selector", 20, 20, 440, 620);
            headerLines(dlg, s, c.iesini, person, 6, 580);
            dlg.say(108, 10, at(at("Case No.", 9, "Admission  Discharge"), 36, "Patient Status"), 580);
            gui::Browse& list = dlg.browse(124, 10, 200, 580, rows);
            list.setId("Cases");
            dlg.button(340, 10, "Exit", [&] { dlg.end(0); });
            dlg.button(340, 80, "Select", [&] {
                if (list.empty()) return;
                chosen = list.current();
                action = Select;
                dlg.end(1);
            });
            dlg.button(340, 160, "Add Case", [&] {
                action = Add;
                dlg.end(1);
            });
            dlg.button(340, 250, "Edit Case", [&] {
                if (list.empty()) return;
                chosen = list.current();
                action = Edit;
                dlg.end(1);
            });
            dlg.run();
        }
        switch (action) {
        case Exit: return result;
        case Select: return cases[chosen].id;
        case Add: {
            // An empty id means that no case was added. The break leaves the switch but not the
            // loop, so the selector comes up again after the message.
            const std::string id = ADD27700(s, c.institution, c.provider, person);
            if (id.empty()) {
                s.kit->message("Invoice Case Selector", "The case table is in use; no case was added.");
                break;
            }
            // The new case opens in the editor right away. It already exists at this point, so
            // leaving the editor by Exit doesn't take it back.
            CTLD13926(s, id, person, c);
            break;
        }
        case Edit: CTLD13926(s, cases[chosen].id, person, c); break;
        }
    }
}

// ---------------------------------------------------------------- screen 277

std::string CTLD27700(Session& s, std::string_view code, std::string_view person, const ClaimContext& c) {
    if (!personOk(person)) return std::string(code);
    const std::vector<CaseRow> cases = personCases(s, person);
    std::vector<std::string> lines;
    for (const CaseRow& k : cases)
        lines.push_back(at(DISP27700(k, s.sw.century), 36, codeText("0086", std::string(1, k.status))));
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    // Holds if the dialog is closed without a button and equals what Exit returns.
    std::string result = "000000000";
    gui::Dialog dlg(*s.kit, "HCFA-1450 Case Selector", 0, 0, 420, 630);
    headerLines(dlg, s, "", person, 6);
    dlg.say(108, 10, at(at("Case No.", 9, "Admission  Discharge"), 36, "Patient Status"), 600);
    gui::Browse& list = dlg.browse(124, 10, 220, 600, rows);
    list.setId("Cases");
    // The parameter hides the function's own code inside this lambda. The handlers below are
    // outside it, so "Add Case" still passes on the code the screen was called with.
    auto leave = [&](std::string code) {
        result = std::move(code);
        dlg.end(1);
    };
    const int b = 356, b2 = 384;
    dlg.button(b, 10, "Exit", [&] { leave("000000000"); });
    dlg.button(b, 80, "Select", [&] {
        // The code names screen 273, with 277 as both the current and the return screen, and the
        // case id follows from position 10. On an empty list the click has no effect.
        if (!list.empty()) leave("273277277" + cases[list.current()].id);
    });
    dlg.button(b, 160, "Add Case", [&] {
        if (ADD27700(s, c.institution, c.provider, person).empty())
            s.kit->message("HCFA-1450 Case Selector", "The case table is in use; no case was added.");
        // The screen's own code is returned whether or not a case was added, since the list here
        // is built once on entry and has no refresh. Unlike CTLD13923, this doesn't open the new
        // case in the editor.
        leave(std::string(code));
    });
    dlg.button(b, 260, "Edit Case", [&] {
        if (!list.empty()) leave("356277277" + cases[list.current()].id);
    });
    dlg.button(b2, 10, "Demographics", [&] { leave("129277277"); });
    dlg.button(b2, 140, "Guarantor", [&] { leave("130277277"); });
    dlg.button(b2, 250, "Coverage", [&] { leave("140277277"); });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- screen 273

std::string CTLD27300(Session& s, std::string_view code, std::string_view person, std::string_view caseId,
                      const ClaimContext& c) {
    if (!personOk(person)) return std::string(code);
    const std::string ret = returnScreen(code, "000");
    const std::vector<CaseClaimRow> claims = caseClaims(s, caseId, s.sw.century);
    std::vector<std::string> lines;
    // One line for each claim in the order of claims, so the list index leads back to the invoice
    // of the row.
    for (const CaseClaimRow& k : claims) lines.push_back(k.text);
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    std::string result = ret + ret + ret;
    gui::Dialog dlg(*s.kit, "HCFA-1450 Claims Selector Case Number:" + std::string(caseId), 0, 0, 430, 630);
    headerLines(dlg, s, "", person, 6);
    dlg.say(108, 10, at(at(at("Claim No.", 14, "Status"), 47, "Claim Date"), 61, "Claim Amount"), 600);
    gui::Browse& list = dlg.browse(124, 10, 220, 600, rows);
    list.setId("Claims");
    // The claim of the row ("" on an empty list) and its batch and carrier.
    auto context = [&](const std::string& invoice, int mode) {
        std::string batch = CTLD27301(s, invoice);
        // A batch that starts with '?' marks a claim that hasn't been processed. The warning comes
        // up for mode 1, which "Print" uses, but the context is still returned and the screen
        // change goes ahead.
        if (mode == 1 && batch[0] == '?')
            s.kit->message("WARNING: Claim not processed", "This claim cannot be printed unless it is processed first.");
        return CTLD27303(s, invoice, batch, 2) + batch + padded(invoice, 10);
    };
    // On an empty list this is "", and the buttons still leave the screen with it. The selectors
    // above ignore the click instead.
    auto rowInvoice = [&] { return list.empty() ? std::string() : claims[list.current()].invoice; };
    auto leave = [&](std::string code) {
        result = std::move(code);
        dlg.end(1);
    };
    const int b = 356, b2 = 384;
    dlg.button(b, 10, "Exit", [&] { leave(ret + ret + ret); });
    dlg.button(b, 80, "Select", [&] { leave("275273" + ret + context(rowInvoice(), 2)); });
    dlg.button(b, 160, "Add Claim", [&] {
        const shell::UserDefaults ud = shell::readUserDefaults(s, c.systemId);
        // Padding guarantees a first character to look at. If the user's default is blank, the new
        // claim gets 'B'.
        const std::string related = padded(ud.relatedTo, 1);
        const std::string id = ADD27300(s, person, c.provider, ud.billingDate, caseId, related[0] == ' ' ? 'B' : related[0]);
        if (id.empty()) {
            s.kit->message("HCFA-1450 Claims Selector", "The invoice table is in use; no claim was added.");
            return;
        }
        // A claim just added goes to the claim screen with mode 2, so the warning about
        // unprocessed claims is left out.
        leave("275273" + ret + context(id, 2));
    });
    dlg.button(b, 260, "Print", [&] { leave("059273273" + context(rowInvoice(), 1)); });
    dlg.button(b2, 10, "Demographics", [&] { leave("129273273"); });
    dlg.button(b2, 140, "Guarantor", [&] { leave("130273273"); });
    dlg.button(b2, 250, "Coverage", [&] { leave("140273273"); });
    // Six image buttons with the form pages of the claim.
    for (int k = 1; k <= 6; ++k)
        dlg.button(b, 330 + 48 * (k - 1), "", [&, k] {
               // The page number from 1 to 6 is appended after the invoice as the last character
               // of the code. k is captured by value because the loop is over when a button is
               // pressed.
               leave("290273273" + context(rowInvoice(), 2) + std::to_string(k));
           }, {.width = 40, .height = 20})
            .setId("Image " + std::to_string(k));
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- screen 274

std::string CTLD27400(Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      std::string_view guarantor, const ClaimContext& c) {
    if (!personOk(person)) return std::string(code);
    const std::string ret = returnScreen(code, "000");
    std::string out = ret + "274" + ret;
    // If the return screen is 274 itself, the code would lead straight back here, so it becomes
    // "000274000". With 273 as the return screen it stays "273274273".
    if (out.substr(6, 3) == "274") out = "000" + out.substr(3, 3) + "000";   // EXIT27400
    struct Row {
        std::string coverage, text;
    };
    std::vector<Row> all;
    // If the invoice isn't found, the header shows this amount and leaves the date and status
    // blank.
    std::string billing, statusText, amount = "$0.00";
    {
        Tables db(s, false);
        Table& head = db.get("qdb120");
        if (findExact(head, "QDB12A", invoice)) {
            billing = head.date("QDB12G").dtoc(s.sw.century);
            // QDB12C holds the person in the first eight characters and the status letter right
            // after them, at index 8.
            statusText = codes::QDB00003(head.str("QDB12C").substr(8, 1), "?");
            amount = head.num("QDB12F").rescaled(2).str(9, 2);
        }
        Table& cov = db.get("qdb060");
        Table& car = db.get("qdb100");
        Table& per = db.get("qdb040");
        scanPrefix(db.get("qdb070", 2), "QDB07B", padded(person, 8), [&](Table& t) {
            const std::string id = t.trim("QDB07A");
            const std::string b = t.str("QDB07B");
            std::string carrier, insured;
            // A broken link doesn't remove the coverage from the list. The row shows the id with
            // "err in" and the digits of the table where the lookup failed: 060 for the coverage,
            // 100 for the carrier, 040 for the person.
            if (findExact(cov, "QDB06A", id)) {
                const std::string cid = cov.trim("QDB06C");
                const std::string pid = cov.trim("QDB06B");
                carrier = findExact(car, "QDB10A", cid) ? car.trim("QDB10B").substr(0, 28) : cid + " err in 100";
                insured = findExact(per, "QDB04A", pid) ? per.trim("QDB04B") + ", " + per.trim("QDB04D")
                                                        : pid + " err in 040";
            } else {
                carrier = id + "err in 060";
            }
            // The order letter follows the person in QDB07B. The scan matched those eight
            // characters, so substr(8, 1) is within bounds and at worst empty. The texts start at
            // columns 0, 36, 46 and 62.
            std::string row = padded(carrier, 36) + codeText("0008", b.substr(8, 1));
            row = padded(row, 46) + codeText("0009", t.str("QDB07C").substr(0, 1));
            row = padded(row, 62) + insured;
            all.push_back({id, row});
            return true;
        });
    }
    std::vector<std::string> lines;
    for (const Row& r : all) lines.push_back(r.text);
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    gui::Dialog dlg(*s.kit, "Select Carrier for Claim", 20, 20, 420, 620);
    dlg.say(6, 10, "     Invoice : " + std::string(invoice), 400).setId("Invoice");
    dlg.say(20, 10, "Billing Date : " + billing, 400).setId("Billing Date");
    dlg.say(34, 10, "Invoice Status : " + statusText, 400).setId("Invoice Status");
    dlg.say(48, 10, "      Amount : " + amount, 400).setId("Amount");
    dlg.say(70, 10, "Select the coverage that you wish to process", 500);
    dlg.say(84, 10, "this insurance claim for:", 500);
    dlg.say(104, 10, padded("Carrier", 36) + padded("Order", 10) + padded("Status", 17) + "Guarantor", 580);
    gui::Browse& list = dlg.browse(120, 10, 200, 580, rows);
    list.setId("Coverages");
    dlg.button(336, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(336, 80, "Select", [&] {
        if (!list.empty()) {
            // The coverage is taken from the row's id, not from its text. The question about
            // cancelling is passed as a function, so it is put to the user only if CTLD27401 calls
            // it during the run.
            const InstitutionalRun r = CTLD27401(
                s, c.institution, c.provider, invoice, person, guarantor, all[list.current()].coverage, c.isysini,
                [&] { return s.kit->yesNo("WARNING:Remove Claim From System", "Cancel this claim?", false); });
            using O = InstitutionalRun::Outcome;
            switch (r.outcome) {
            case O::NotReleased: s.kit->message("Cannot Process Claim", "Claim not in a RELEASED Status."); break;
            case O::NotComplete: s.kit->message("Cannot Process Claim", "Claim not Updated as Complete."); break;
            case O::NotPrimary: s.kit->message("Cannot Process Claim", "Coverage Not Primary."); break;
            case O::NoLines: s.kit->message("Cannot Process Claim", "Claim has no service lines."); break;
            case O::Failed:
                s.kit->message("Cannot Process Claim", "The claim or the batch tables are in use; nothing was processed.");
                break;
            case O::Processed: {
                // A second dialog on top of the selector. It runs until it is closed, and only
                // then does the selector end as well.
                gui::Dialog res(*s.kit, "Single Claim Processing Results", 100, 100, 260, 540);
                res.say(10, 10, "Processing Batch Number :" + r.batch, 400).setId("Batch");
                res.say(26, 10, "Claim Invoice Number :" + std::string(invoice), 400).setId("Invoice");
                res.say(42, 10, "Billed Amount :" + r.amount.str(9, 2), 400).setId("Billed");
                res.say(66, 10, "PROCESSING SUCCESSFUL", 400);
                res.button(100, 10, "Continue", [&] { res.end(1); });
                res.run();
                break;
            }
            // Other outcomes get no message of their own, and the selector simply closes.
            default: break;
            }
        }
        // Reached after each outcome and also with an empty list, so a refused claim isn't offered
        // for a second try here. The returned code is the same as for Exit.
        dlg.end(1);
    });
    dlg.run();
    return out;
}

// ---------------------------------------------------------------- screen 275

void CTLD27501(Session& s, std::string_view caseId, std::string_view person, std::string_view invoice) {
    // The ten places are fixed: 0 is the principal diagnosis, 1 the admitting one and 2 to 9 the
    // others. They are read from the case but written to the invoice, so saving here leaves the
    // case as it is.
    const std::array<std::string, 10> start = caseDiagnoses(s, caseId);
    std::array<std::string, 10> text;
    for (size_t k = 0; k < 10; ++k) text[k] = padded(start[k], 6);
    gui::Dialog dlg(*s.kit, "Claim Diagnosis Codes", 40, 40, 380, 600);
    dlg.say(6, 10, codes::QDB00004(s, "", 1, person), 530).setId("Header 1");
    auto field = [&](size_t k, int row, int col, const std::string& label, const std::string& id) {
        dlg.get(row, col, label, text[k], "XXXXXX").setId(id);
        // The button's place follows from the label: 25 characters at 8 each plus 70 put it 270 to
        // the right of the field's column. k is copied because this parameter is gone when the
        // handler runs.
        dlg.button(row, col + static_cast<int>(label.size()) * 8 + 70, "-", [&, k] {
               text[k] = padded(trimmed(CTLD03401(s, text[k], 1)), 6);
               dlg.update();
           }, {.width = 16, .height = 16})
            .setId("Pick " + id);
    };
    field(0, 30, 10, "Principle Diagnosis Code:", "Principal");
    field(1, 56, 10, "Admitting Diagnosis Code:", "Admitting");
    dlg.say(86, 10, "Other DX", 100);
    dlg.say(100, 10, "  Codes:", 100);
    for (size_t k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k + 1);
        // The other codes start at place 2 of the array. The one at k = 5 is place 7 and sits in
        // row 120 + 26 = 146 and column 290, labelled "6:".
        field(k + 2, 120 + 26 * static_cast<int>(k % 4), 10 + 280 * static_cast<int>(k / 4), n + ":", "Other " + n);
    }
    auto write = [&] {
        std::array<std::string, 10> chosen;
        // All ten codes are passed on in their places, so a blank field reaches the invoice as an
        // empty code. "Synchronize" and "Save" share this function and do the same.
        for (size_t k = 0; k < 10; ++k) chosen[k] = trimmed(text[k]);
        CTLD27501A(s, invoice, chosen);
        dlg.end(1);
    };
    dlg.button(240, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(240, 80, "Synchronize", write);
    dlg.button(240, 190, "Save", write);
    dlg.run();
}

std::string CTLD27500(Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      std::string_view caseId, int mode, const ClaimContext& c) {
    (void)mode;
    // Used in the error messages only. It moves the second and third screen forward and repeats
    // the third: "275273000" becomes "273000000". A code under nine characters is shown as it is.
    const std::string rebuilt = code.size() >= 9 ? std::string(code.substr(3, 3)) + std::string(code.substr(6, 3)) +
                                                       std::string(code.substr(6, 3))
                                                 : std::string(code);
    // A person needs at least 8 characters and an invoice at least 10 after trimming. Both are
    // checked before any table is read, since they serve as keys below.
    if (trimmed(person).size() < 8) {
        s.kit->message("Module Error", "Error Code: CTLDW275 PERSID=LEN : " + rebuilt);
        return kIdError;
    }
    if (trimmed(invoice).size() < 10) {
        s.kit->message("Module Error", "Error Code: CTLDW275 INVSID=LEN : " + rebuilt);
        return kIdError;
    }
    const std::string ret = returnScreen(code, "000");
    // Each pass builds the screen from the tables again. It repeats only after the diagnosis
    // dialog, so that the principal diagnosis shown is the one just saved.
    for (;;) {
        // The screen body (CTLD27519): "0" leaves, "2" the diagnosis dialog.
        int body = 0;
        {
            char status = ' ';
            std::vector<std::string> lines;
            {
                Tables db(s, false);
                Table& st = db.get("qdb110");
                // Without a row the status stays ' ', which sorts below 'D' and is therefore
                // handled like an early status by the buttons below.
                if (findExact(st, "QDB11A", invoice)) status = st.str("QDB11B")[0];
                scanPrefix(db.get("qdb140"), "QDB14A", padded(invoice, 10), [&](Table& t) {
                    const std::string k = t.str("QDB14A").substr(10, 2);
                    // The line number follows the ten-character invoice in the key. Comparing it
                    // as text works because both sides have two characters, and it leaves out
                    // "00".
                    if (k >= "01" && k <= "99") lines.push_back("");
                    return true;
                });
            }
            const std::string inv = trimmed(invoice);
            const std::string title = std::string("Type 3 Claim Screen    ") +
                                      (inv == "?" ? std::string("(New Invoice)    ") : "(Invoice:" + inv + ")    ") +
                                      "Status:" + codes::QDB00003(std::string(1, status), "?");
            gui::RowsSource rows = gui::RowsSource::lines(lines);
            gui::Dialog dlg(*s.kit, title, 0, 0, 420, 630);
            headerLines(dlg, s, c.iesini, person, 6);
            dlg.say(108, 10, "Principle", 100);
            dlg.say(122, 10, "Diagnosis :", 100);
            dlg.say(122, 110, CTLD27500A(s, "01", invoice), 100).setId("Principal");
            dlg.say(122, 220, "Warning", 100).setLook({.fg = gui::colors::red});
            dlg.say(144, 10, "Revenue Codes", 200);
            dlg.browse(160, 10, 170, 600, rows).setId("Revenue Codes");
            const int b = 350, b2 = 380;
            dlg.button(b, 10, "Exit", [&] {
                body = 0;
                dlg.end(0);
            });
            dlg.button(b, 80, "", [&] {
                   body = 2;
                   dlg.end(1);
               }, {.width = 40})
                .setId("Diagnosis Codes");
            // The remaining buttons of this screen have no action of their own.
            const bool early = status < 'D';
            // The tests status < 'D' and status > 'C' are exact opposites, so either these two
            // buttons are shown or "Reorder" is, but not both.
            dlg.button(b, 140, "Save as New", [] {}).show(early);
            dlg.button(b, 250, "Release", [] {}).show(early);
            dlg.button(b, 330, "Reorder", [] {}).show(status > 'C');
            dlg.button(b, 410, "Cancel", [] {});
            dlg.button(b2, 10, "REMARKS", [] {});
            dlg.button(b2, 100, "ATTENDING PHYSICIAN", [] {});
            dlg.button(b2, 290, "OTHER PHYSICIAN", [] {});
            dlg.run();
        }
        // Exit, or closing the window, leaves body at 0 and ends the loop. The code returned then
        // leads to the return screen.
        if (body != 2) break;
        // Called after the block, when the claim screen's dialog no longer exists, so the two
        // dialogs aren't open at the same time.
        CTLD27501(s, caseId, person, invoice);
    }
    return ret + "275" + ret;
}

}  // namespace zq::claims::ui
