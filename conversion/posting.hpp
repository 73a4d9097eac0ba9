// Claim posting shared by the four conversions (frame, nested, basic and
// X12 837): one source claim becomes rows of the base tables. It finds or
// creates the institution, the billing provider with its facility, the
// clearing service, the carrier with its contract rows, the patient, the
// guarantor and coverage, the referring and rendering sources, a case, and
// the invoice with its diagnoses, lines and modifiers, and files the invoice
// into the processing batch of the run.
//
//   ConversionLog log(s, progress);
//   PostingRules rules;                 // decoded from the definition
//   rules.member = Member::Basic; rules.carrierMode = CarrierMode::AddX12; ...
//   PostingRun run{systemId, sysini, institutionId, providerId};
//   Posting post(s, log, rules, run);
//   std::string batch = post.createBatch("");
//   for (each source claim) {
//       Claim c;  ...fill c...
//       post.postClaim(c, recordNumber);     // Posted, Duplicate or Rejected
//   }
//   post.close();
//
// A claim is posted whole or not at all: its values are checked first
// (dates, amounts, units; a bad value rejects the claim with a message naming
// the record and the value), and a write refused by another user's lock
// takes back every row the claim had appended.
//
// Differences between the members (provider, carrier, patient, insured,
// referring-source and line rules) follow PostingRules::member; the steps
// are public so that the remittance and X12 postings reuse them.
//
// Record ids are the highest id on file plus one, taken under the table's
// lock (database::appendNewId), so two programs posting into one data
// directory never hand out the same id.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "conversion/claim.hpp"
#include "conversion/convlog.hpp"
#include "conversion/tables.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::conversion {

enum class Member { Frame, Nested, Basic, X12 };

enum class CarrierMode {
    Error,
    Add1500Paper,
    Add1500Image,
    AddNsf,
    AddX12,
    AddX12_837,
    AddX12_278,
    AddX12_834,
    AddX12ErrorOn1500Paper,  // frame
};
enum class ProviderMode { Error, Id, Add, AddPlus, Name, AltId, SystemId, Npi, Default };
// Basic: First (letter A: the first institution on file), Add (ADD and
// ADDPROFESSIONAL), AddHospital. X12 837: Error, Add, Default.
enum class InstitutionMode { First, Add, AddHospital, Error, Default };
enum class ClearingMode { Set, Id, Add, Name, AddX12 };
// How the patient (nested MODE=) or the insured (frame MODE=, X12 PATREL=)
// is found.
enum class PersonMatch { Add, AltId, Id, Name, Ssn };
enum class RefSourceMode { Add, Name, AltId, Npi, Id };

// A field or table name as a template argument (put<"QDB04B">(t, v)).
template <size_t K>
struct FieldText {
    char text[K];
    constexpr FieldText(const char (&s)[K]) {
        for (size_t i = 0; i < K; ++i) text[i] = s[i];
    }
};

struct PostingRules {
    Member member = Member::Basic;
    CarrierMode carrierMode = CarrierMode::Error;
    ProviderMode providerMode = ProviderMode::Error;
    InstitutionMode institutionMode = InstitutionMode::First;
    ClearingMode clearingMode = ClearingMode::Set;
    bool dxLinkFill = false;        // DXLINK=FILL
    bool unitsFill = false;         // UNITS=FILL
    bool patRelSelf = false;        // PATREL=SELF
    bool providerNameMask = false;  // PROVIDERNAMEMASK=A
    std::string carrier = "?";      // CARRIER=: id, MULTIPLE, MULTIPLE+n, ALTID, PAYORID
    std::string clearingService = "?";
    std::string systemProvider;     // PROVIDER= (PROVIDERMODE=SYSTEMID)

    // frame: MODE= (insured match), INSID= ('B' SSN, 'C' ALTID), REFSOURCE=
    // nested: MODE= (patient), REFSOURCE=, multipliers, SYSTEMTYPE, DEMOGRAPHICS
    // X12 837: PATREL= (insured match), BATCHTYPE
    PersonMatch personMatch = PersonMatch::Add;
    char insIdMatch = 'A';
    RefSourceMode refSource = RefSourceMode::Add;
    platform::Decimal amountMultiplier = platform::Decimal(1, 0);
    platform::Decimal unitsMultiplier = platform::Decimal(1, 0);
    bool institutional = false;     // nested SYSTEMTYPE=INSTITUTIONAL
    char demographics = 'A';        // nested DEMOGRAPHICS= letter
    char invoiceStatus = 'C';       // X12 837: "E" for BATCHTYPE=SECONDARY
    // frame DEFAULTRELATEDTO=: the related-to letter of the claim's
    // diagnosis rows ("B" illness, "D" pregnancy); empty: the member's own
    std::string relatedTo;
};

struct PostingRun {
    std::string systemId;
    std::string sysini;             // [SYSTEM] settings string
    std::string institutionId = "?";
    std::string providerId = "?";
    bool bulk = true;               // RunTables bulk mode
    // A batch on file to post into instead of a new one ("?": none).
    std::string batchId = "?";
    // Told the batch's id as soon as it is on file, before any claim.
    std::function<void(const std::string&)> batchMade;
};

// What became of one claim.
enum class PostOutcome { Posted, Duplicate, Rejected };

// The ids a claim was posted under ("?" for none).
struct ClaimIds {
    std::string institution = "?";
    std::string provider = "?";
    std::string clearingService = "?";
    std::string carrier = "?";
    std::string patient = "?";
    std::string insured = "?";
    std::string coverage = "?";
    std::string preauth;
    std::string referring;
    std::string rendering;
    std::string caseId;
    std::string invoice;
    std::string facilityCode;       // X12 and nested: place-of-service code of the claim
};

class Posting {
public:
    Posting(platform::Session& s, ConversionLog& log, PostingRules rules, PostingRun run);
    ~Posting();
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;

    const PostingRules& rules() const { return rules_; }
    const std::string& batchId() const { return batch_; }
    // The default place of service of the batch ("00A", "01D" ...).
    const std::string& defaultPos() const { return defaultPos_; }

    // ---- the run
    // Creates the processing batch ("PB" + 10 digits) of the run; a
    // non-empty `altBatchId` goes to QDB20L. Returns the batch number.
    std::string createBatch(std::string_view altBatchId = {});
    // Writes the alternate batch id into the batch (a refused lock skips it).
    void writeAltBatchId(std::string_view id);

    // The checks of a claim's values that the posting relies on: one text a
    // problem ("PROAMT2 = 12,5x: not an amount"), none when all is well.
    std::vector<std::string> validate(const Claim& c) const;

    // Posts one claim in the member's order. `record` numbers it in the
    // messages. Rejected: a bad value or a refused lock (nothing is left
    // on file); Duplicate: the invoice is on file already.
    PostOutcome postClaim(Claim& c, long record);
    // The file (or data source) the next claims come from, for messages.
    void setSource(std::string name) { source_ = std::move(name); }
    // The billing provider the next claims start from ("?": none yet). The
    // X12 walk changes it between claims as it meets billing providers.
    void setRunProvider(std::string id) { run_.providerId = std::move(id); }
    const ClaimIds& lastIds() const { return ids_; }
    // A table of the posting could not be opened (another program holds it
    // exclusively): the run cannot go on.
    bool stopped() const { return stopped_; }
    // Claims not posted because a table stayed locked by another user.
    int lockedOut() const { return lockedOut_; }
    // Claims refused for their values, each named as the run text names it
    // ("claims.txt Record : 3"); the run then ends with exit code 1.
    const std::vector<std::string>& refused() const { return refused_; }
    // "claims not posted: claims.txt Record : 3, ... (n in all)"; "" none.
    std::string refusedText() const;
    int posted() const { return posted_; }

    // Writes what the run holds in memory (index pages of tables held
    // exclusively) to the files; the walk does it after 1,000, 2,000,
    // 4,000 ... claims so that a run cut short leaves less to reindex.
    void commit() { db_.commit(); }
    // The run's tables (the X12 posting writes its payments through them).
    RunTables& tables() { return db_; }
    void close();

    // ---- steps (each uses the ids found so far for the claim)
    std::string institutionStep(const Claim& c);
    std::string providerStep(const Claim& c);
    std::string clearingServiceStep(const Claim& c);
    std::string carrierStep(const Claim& c);
    // Patient, guarantor, coverage, pre-authorization, then the invoice.
    void patientAndClaim(Claim& c);
    // The facility step: place-of-service code of a claim from the
    // provider's facility rows (X12 and nested members).
    std::string facilityStep(std::string_view defaultCode, std::string_view provider,
                             const std::array<std::string, 6>& address,
                             const std::array<std::string, 4>& further);
    // A payment row (qdb150) of an invoice.
    void addPayment(std::string_view invoice, const platform::Decimal& amount, char kind,
                    std::string_view ids = {});
    // Recomputes QDB12F of an invoice from its lines, modifiers and payments.
    void recomputeBalance(std::string_view invoice);
    // The claim output format code of a carrier for the run's owner.
    std::string formatCode(std::string_view start, std::string_view carrier);

private:
    // One provider slot of the referring-source step.
    struct RefSlot {
        std::string id, last, first, mi, ssn, npi, taxId, taxonomy, altId, idType;
        std::array<std::string, 5> address;  // address lines, city, state, ZIP
    };
    enum class RefKind { Referring, Rendering, Other };
    std::string referringSource(const RefSlot& r, RefKind kind);
    std::optional<std::string> findPerson(const Claim& c, bool insured);
    std::string findDuplicateInvoice(const Claim& c, std::string_view patient);
    std::string addPerson(const Claim& c, bool insured, const std::string& status);
    std::string insuredPerson(const Claim& c);
    // Whether addContract() of this owner and carrier would add nothing
    // (no owner or carrier, or its row remembered as on file).
    bool contractKnown(std::string_view owner, std::string_view carrier) const;
    void addContract(std::string_view owner, std::string_view carrier,
                     const std::vector<std::pair<const char*, std::string>>& fields);
    std::string addCoverage(const Claim& c, std::string_view person, std::string_view patient,
                            std::string_view carrier, char order);
    void guarantorAndCoverage(const Claim& c, char relation, bool secondary);
    void invoiceStep(Claim& c);
    void caseStep(const Claim& c);
    void diagnoses(const Claim& c);
    void linesStep(Claim& c);
    void modifiers(const ClaimLine& line, std::string_view lineKey);
    std::string preauthorization(std::string_view patient, std::string_view coverage, std::string_view number,
                                 char kind, std::string_view referral = {});
    void addProcedure(std::string_view code, const platform::Decimal& amount);
    void addNote(std::string_view owner, std::string_view text, bool onlyWhenMissing);
    std::string primaryCarrier(std::string_view patient);
    void activateEnrollments();
    void addCodeWhenMissing(std::string_view table, std::string_view field, std::string_view code,
                            const std::vector<std::pair<const char*, std::string>>& more = {});
    platform::Date dateOf(std::string_view text) const;
    // The dates read so far (a claim names the same few dates again and
    // again: birth dates, dates of service).
    mutable std::array<std::pair<std::string, platform::Date>, 8> dates_;
    mutable size_t datesKnown_ = 0;
    // Today's date for the rows of the claim being posted: the clock is read
    // once per claim (outside postClaim, at every call).
    platform::Date today();
    bool inClaim_ = false;
    bool todayKnown_ = false;
    platform::Date today_;
    platform::Decimal amountOf(std::string_view text) const;
    platform::Decimal lineAmount(const ClaimLine& l, L column) const;
    int64_t lineUnits(const ClaimLine& l) const;

    // Writes field F of the current row of `t`. The field's position is
    // looked up once per table of the run (a run's tables stay open until
    // close()), not by its name at every row.
    template <FieldText F, class T>
    void put(platform::Table& t, const T& v) {
        static_assert(!std::is_same_v<T, bool>, "no logical fields are written here");
        struct Slot {
            const platform::Table* table = nullptr;
            uint64_t serial = 0;
            int index = -1;
            char type = ' ';
        };
        static thread_local Slot slot;
        if (slot.table != &t || slot.serial != serial_) {
            const int index = t.fieldIndex(F.text);
            slot = {&t, serial_, index, index >= 0 ? t.fields()[static_cast<size_t>(index)].type : ' '};
        }
        if (slot.index < 0) {
            t.put(F.text, v);   // the table's own error
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            const std::string_view text(v);
            // No text over a blank character or date field (most of a new
            // row) changes nothing.
            if (text.empty() && (slot.type == 'C' || slot.type == 'D') &&
                t.raw(slot.index).find_first_not_of(' ') == std::string_view::npos)
                return;
            t.putAt(slot.index, text);
        } else if constexpr (std::is_integral_v<T>) {
            t.putAt(slot.index, platform::Decimal::fromInt(static_cast<int64_t>(v)));
        } else {
            t.putAt(slot.index, v);
        }
    }
    uint64_t serial_ = 0;   // this run's tables (see put)

    platform::Session& s_;
    ConversionLog& log_;
    PostingRules rules_;
    PostingRun run_;
    RunTables db_;
    std::string batch_ = "?";
    std::string defaultPos_ = "00A";
    ClaimIds ids_;
    std::string primaryCarrier_;   // of the current claim's patient, once looked up
    bool primaryKnown_ = false;
    std::optional<std::string> patientFound_;  // the patient found by the duplicate check
    bool patientLooked_ = false;
    // Persons added by the current claim: no row on file can name them yet,
    // so their relation, coverage and enrollment rows need no look-up.
    std::set<std::string, std::less<>> newPersons_;
    // Coverages of the current claim to make the patient's active one in
    // their order (patient id, order letter, coverage id): set once the
    // claim's rows are all in.
    struct Activation {
        std::string patient;
        char order;
        std::string coverage;
    };
    std::vector<Activation> activations_;
    bool isNew(std::string_view person) const { return !newPersons_.empty() && newPersons_.find(person) != newPersons_.end(); }
    platform::Decimal balance_;    // of the invoice being posted
    int64_t modifierUnits_ = 0;    // of the line being posted
    bool stopped_ = false;
    int lockedOut_ = 0;
    std::vector<std::string> refused_;
    void forget();                 // drops the run's remembered look-ups

    // Look-ups remembered for the run. Only tables this run holds
    // exclusively are remembered: nobody else can change them meanwhile.
    bool remembered(std::string_view table, std::string_view key) const;
    void remember(std::string_view table, std::string_view key);
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> known_;   // "table|key" of rows on file
    mutable std::string knownKey_;                     // room for the key looked up
    std::map<std::string, std::string> carriers_;      // carrier look-up -> id
    std::map<std::string, std::string, std::less<>> formats_;   // format code per carrier and owner
    std::string formatKey_;                            // room for the key looked up
    std::map<std::string, std::pair<std::string, int64_t>> modifierRows_;
    long record_ = 0;
    std::string source_;
    std::string where() const;
    int posted_ = 0;
};

// The carrier mode's word as definitions write it ("ADDX12").
std::string_view carrierModeWord(CarrierMode m);
// The carrier mode of a setting letter: B 1500 paper, C 1500 image, D NSF,
// E X12; Error for any other.
CarrierMode carrierModeLetter(char letter);

// Claim output format code (three letters; the first routes a carrier's
// claims: B CMS-1500 paper, H CMS-1500 file, I NSF, J X12 837, K X12 278,
// L X12 834; "?" not output) of `carrier` for an owner, starting from
// `start` ("?AA"): claims::CTL18205 on the run's tables, used here for the
// batch-carrier rows of the conversions.
std::string CTL18205(RunTables& db, std::string_view start, std::string_view carrier,
                     std::string_view institution, std::string_view owner, std::string_view clearing);

}  // namespace zq::conversion
