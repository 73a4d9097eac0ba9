// Patients, guarantors, coverages and enrollments: the engine under the
// patient-account screens (claims/ui/patient_screens.cpp) and the web
// interface's patient list pages.
//
//   std::string id = claims::ADDPERSID(s, "NY", "212");      // next person id, under the table's lock
//   claims::PersonForm p = *claims::readPerson(s, id);
//   p.homePhone = "(212) 555-1212";                          // as the picture shows it
//   claims::writePerson(s, p);                               // stored as 2125551212
//   std::string cov = claims::ADDA13706(s, id, id, "I0000001");   // first coverage: Primary, Active
//
// Every function opens its tables in work areas of its own (claims::Tables)
// and closes them before it returns; the caller's work areas are not
// touched. A refused record lock skips that write, as the screens expect.
#pragma once
#include "platform/text.hpp"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "claims/process.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; class Table; }

namespace zq::claims {

// ---------------------------------------------------------------- persons

// ADDPERSID / ADDGSID: appends a person with the next id ("P0" + 6 digits,
// the highest on file plus one), gender and marital status "A", the default
// state, and both phones the area code blank-padded to 10. Returns the id,
// or "" when the table's lock was refused (nothing was added).
std::string ADDPERSID(platform::Session& s, std::string_view state, std::string_view areaCode);
inline std::string ADDGSID(platform::Session& s, std::string_view state, std::string_view areaCode) {
    return ADDPERSID(s, state, areaCode);
}

// A person ADDPERSID added and nobody named: the row is removed when its
// last name is still empty and no guarantor relation, coverage, enrollment
// or invoice names the person. True when it is gone.
bool dropUnnamedPerson(platform::Session& s, std::string_view person);

// SORTDISP: the heading tag "#1".."#4" of a list order, else
// "other display error".
std::string SORTDISP(int order);

// Which picker a list row is for: "Select Patient" or "Locate or Add
// Guarantor" (its name column is narrower).
enum class PickerKind { Patient, Guarantor };

// DISP02800: one row of the person pickers in list order 1-4.
std::string DISP02800(std::string_view id, int order, std::string_view first, std::string_view initial,
                      std::string_view last, std::string_view altId, std::string_view ssn,
                      PickerKind kind = PickerKind::Patient);
// The same for the current row of qdb040.
std::string personListRow(const platform::Table& t, int order, PickerKind kind = PickerKind::Patient);

// The value a seek dialog looks for, from what was typed in its field:
// order 1 the id digits ("P0" + 6 digits), 2 "LAST, FIRST" (upper-cased
// when `upperKey`, the name index's setting), 3 the SSN as typed through
// "999-99-9999", 4 the alternate id.
std::string seekValue(int order, std::string_view typed, bool upperKey = true);

// Phones and SSNs: stored as their digits, shown through their pictures.
std::string phoneShown(std::string_view digits);     // "(999) 999-9999"
std::string phoneDigits(std::string_view shown);     // positions 2-4, 7-9, 11-14
std::string ssnShown(std::string_view digits);       // "999-99-9999"
std::string ssnDigits(std::string_view shown);       // positions 1-3, 5-6, 8-11

// A person's row as the demographics screens show it.
struct PersonForm {
    std::string id;
    std::string last, first, initial, prefix, suffix;
    std::string address1, address2, city, state, zip;
    std::string homePhone, workPhone;    // shown form "(999) 999-9999"
    std::string ssn;                     // shown form "999-99-9999"
    std::string birth;                   // YYYYMMDD, blanks when empty
    char gender = 'A', marital = 'A';    // code table letters (0015, 0018)
    std::string altId, medicalRecord;
};
std::optional<PersonForm> readPerson(platform::Session& s, std::string_view id);
// Writes every field shown on the screens under the row's lock (QDB04J and
// QDB04R are left as they are). False when the person is gone or the lock
// was refused (nothing written).
bool writePerson(platform::Session& s, const PersonForm& p);
// "LAST, FIRST I" as the notes dialog and the lists name a person; "" when
// not on file.
std::string patientName(platform::Session& s, std::string_view id);

// ---------------------------------------------------------------- notes

// The 17-character prefix of a person's note lines: id, 8 blanks, "C".
std::string notePrefix(std::string_view person);
// The stored lines of a prefix (person, carrier or invoice notes), each
// followed by CR LF.
std::string readNotes(platform::Session& s, std::string_view prefix);
// Stores an edited text: line n (cut to 72 characters) under prefix + n,
// rows after the last line removed, the end row "9999" kept or added.
void saveNotes(platform::Session& s, std::string_view prefix, std::string_view text);

// ---------------------------------------------------------------- guarantors

struct GuarantorRow {
    std::string guarantor;   // person id
    char relationship = 'A'; // code table 0017
    std::string text;        // the list row of screen 130
};
// The patient's relations (qdb050 order 2) as screen 130 lists them.
std::vector<GuarantorRow> guarantorRows(platform::Session& s, std::string_view person);
// "Add as Self": a relation of the patient to himself with relationship
// "B", unless the patient has a "B" relation already. True when added.
bool addSelfRelation(platform::Session& s, std::string_view person);
// A relation of `guarantor` to the patient with `relationship`.
bool addRelation(platform::Session& s, std::string_view guarantor, std::string_view person, char relationship);
// The relationship letter of the first relation of the guarantor to the
// patient ('A' when none).
char relationship(platform::Session& s, std::string_view person, std::string_view guarantor);
// Writes the letter into every relation of this guarantor and patient.
void setRelationship(platform::Session& s, std::string_view person, std::string_view guarantor, char letter);

// CTLD13705: removes the relation unless the patient is enrolled in a
// coverage the guarantor holds.
enum class RemoveRelation { Removed, Enrolled, Missing, Locked };
RemoveRelation CTLD13705(platform::Session& s, std::string_view person, std::string_view guarantor);

// ---------------------------------------------------------------- coverages

// ADDA13706: a new coverage ("C0" + 8 digits) of the guarantor at the
// carrier and the patient's enrollment in it: Primary / Active when the
// patient has no primary enrollment yet, else Not Sure / Not Sure. Returns
// the coverage id, or "?" for a carrier id that is not 8 characters long or
// a refused lock.
std::string ADDA13706(platform::Session& s, std::string_view person, std::string_view guarantor,
                      std::string_view carrier);

// One enrollment as screens 137 and 140 list it.
struct EnrollmentRow {
    std::string coverage, insured, carrier;
    char order = 'A', status = 'A';
    std::string text;        // the list row
    bool coverageFound = false;
};
// Screen 137: the patient's enrollments in coverages the guarantor holds.
std::vector<EnrollmentRow> guarantorCoverages(platform::Session& s, std::string_view person,
                                              std::string_view guarantor);
// Screen 140: all of the patient's enrollments (qdb070 order 2).
std::vector<EnrollmentRow> patientCoverages(platform::Session& s, std::string_view person);

// ---------------------------------------------------------------- enrollment editor

struct EnrollmentForm {
    bool enrolled = false;             // the person has an enrollment in the coverage
    std::string carrier, insured;      // of the coverage
    char order = 'A', status = 'A';
    std::string insuredNumber;         // QDB06D
    std::string groupNumber, groupName, memberNumber, effective, ending;   // dates YYYYMMDD
    char signature = 'A';              // qdb420 of owner + person + coverage
    std::string organization, office, employer;
};
// OPENA19600: the form of the person's enrollment in the coverage; nullopt
// when the coverage is not on file.
std::optional<EnrollmentForm> readEnrollment(platform::Session& s, std::string_view owner,
                                             std::string_view person, std::string_view coverage);
// UPD19600: order, status and insured's number; the qdb420 row is added
// with signature "A" when missing and keeps its letter otherwise.
void UPD19600(platform::Session& s, std::string_view owner, std::string_view person, std::string_view coverage,
              const EnrollmentForm& f);
// UPD19601: the additional information, and the signature letter.
void UPD19601(platform::Session& s, std::string_view owner, std::string_view person, std::string_view coverage,
              const EnrollmentForm& f);

// The delete of the enrollment editor (after its question).
enum class EnrollmentDelete { Deleted, ClaimSent };
// Refused when a processed claim of the person went to the carrier on this
// coverage. Otherwise the person's enrollments in the coverage go, and the
// coverage too when the person is its insured and nobody else is enrolled
// in it any more.
EnrollmentDelete deleteEnrollment(platform::Session& s, std::string_view person, std::string_view guarantor,
                                  std::string_view coverage, std::string_view carrier);

// ---------------------------------------------------------------- account inquiries

// Screen 168: the patient's charges and payments by date (provider
// P0000001), with the running balance.
struct LedgerEntry {
    std::string invoice;
    char kind = 'A';                 // A charge, B line payment, C invoice payment
    platform::Date date;
    platform::Decimal amount{0, 2};
    std::string code;                // procedure code (A and B)
    char paymentType = ' ';          // code table 0083
    platform::Decimal balance{0, 2};
    std::string text;                // the list row
};
std::vector<LedgerEntry> accountByDate(platform::Session& s, std::string_view person, const Processing& p);

// Screen 112's three histories of an invoice, as list rows.
std::vector<std::string> insuranceHistory(platform::Session& s, std::string_view invoice);
std::vector<std::string> guarantorHistory(platform::Session& s, std::string_view invoice);
std::vector<std::string> statusHistory(platform::Session& s, std::string_view invoice);

// Screen 027: the suspended invoices (status "B") as list rows.
std::vector<std::string> suspendedInvoices(platform::Session& s);
// CTLD02700D: "?" when no invoice has status "B", else `value`.
std::string CTLD02700D(platform::Session& s, std::string_view value);

// ---------------------------------------------------------------- web page fragments

// The page values every fragment takes.
struct PageLinks {
    std::string requestKey, address, lineBreak = "<BR>", quote = "\"";
};
// CTL02800A: up to `rowsPerPage` person links of page `page` (from 0) in
// `order`.
std::string CTL02800A(platform::Session& s, const PageLinks& p, int order, std::string_view page, int rowsPerPage);
// CTL02800B: the links of the pages from `current` upward, at most 12.
std::string CTL02800B(const PageLinks& p, int current, int pageCount, int order);
// CTL02800C: the page links, the search form and the four order links.
std::string CTL02800C(const PageLinks& p, int current, int pageCount, int order);
// CTL02800D: mode 1 the number of persons, mode 2 the number of pages.
long CTL02800D(platform::Session& s, int rowsPerPage, int order, int mode);
// Text put into HTML: & < > " ' as character references.
using platform::htmlEscape;

// ---------------------------------------------------------------- line supplements

// Kind "0": certificate of medical necessity (DME).
struct CertificateSupplement {
    char type = 'A';                 // 35, code table 0029
    char documentation = 'E';        // 129, code table 0093
    std::string units = "  ";        // 130-131
    platform::Decimal quantity{0, 0};// 132: written in 10, read from 12
    char condition = 'A', signature = 'A', replacement = 'A';   // 146, 147, 148
    // The 01.02A form's dates, YYYYMMDD or blanks, kept at 36-43 and 44-51,
    // positions no other part uses.
    std::string initialDate = std::string(8, ' '), revisedDate = std::string(8, ' ');
};
CertificateSupplement readCertificate(std::string_view supplement);
std::string writeCertificate(const CertificateSupplement& c);

// Kind "1": oxygen.
struct OxygenSupplement {
    char type = 'A';                 // 129, code table 0029
    char condition = 'A', signature = 'A';   // 146, 147
    char test = 'B';                 // 149, code table 0094
    char edema = 'A', pulmonale = 'A', erythrocythemia = 'A', stationary = 'A', ambulation = 'A',
         discharged = 'A';           // 150-155
    platform::Decimal treatment{0, 0};    // 156: written in 10, read from 12
    platform::Decimal saturation{0, 0};   // 169
};
OxygenSupplement readOxygen(std::string_view supplement);
std::string writeOxygen(const OxygenSupplement& o);

}  // namespace zq::claims
