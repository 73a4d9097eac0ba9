/*
 * Compiles a batch of claims into an outgoing X12 file: a claim set, a 278 review request or an
 * 834 enrollment, as the family in the call decides. The entry function loads the element switches
 * from zq.cfg, turns down a section that could not write a claim, and starts an Assembler. That
 * reads the batch's rows from the work copy, takes out claims a set cannot carry, and walks the
 * rest forward, passing a set of ids to one builder per segment. The HL counter, parent level and
 * last billing provider carry over between groups, so header, billing level, groups and trailers
 * must run in that order. The text gathers in memory and reaches the file at the end; an
 * interchange may also be spread over several calls that pass the counters on.
 */
#include "x12out/assembler.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <array>
#include <cstdint>
#include <cstring>

#include "x12out/claims.hpp"
#include "x12out/enrollment.hpp"
#include "x12out/review.hpp"
#include "x12out/envelope.hpp"
#include "x12out/lookups.hpp"
#include "x12out/parties.hpp"
#include "x12out/rows.hpp"
#include "x12out/writer.hpp"
#include "shell/keyfile.hpp"
#include "shell/dates.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace fs = std::filesystem;

// Lays the counters out in fixed columns: two right-aligned fields of 8 and a control number cut
// or padded to 9, 25 characters in all. With 3, 42 and "123" the result is seven spaces and 3, six
// spaces and 42, then 123 and six spaces. A counter of more than eight digits widens its field and
// shifts what follows, so a reader that goes by column relies on both staying below 100,000,000.
std::string compileTail(long hlCounter, long segmentCounter, std::string_view controlNumber) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%8ld%8ld", hlCounter, segmentCounter);
    std::string control(controlNumber.substr(0, 9));
    control.resize(9, ' ');
    return buf + control;
}

std::string AssemblerResult::tail() const { return compileTail(hlCounter, segmentCounter, controlNumber); }

namespace {

// Element n (1-based) of a built segment; "" when it has fewer.
std::string elementOf(const std::string& segment, const Separators& seps, int n) {
    // Skips n separators, so the segment's own name counts as element 0. With * and ~ as
    // separators, element 9 of NM1*PR*2*X*****PI*123~ is 123, and element 4 is found but empty.
    // The caller cannot tell an empty element from an absent one; both come back as "".
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = segment.find(seps.element, at);
        if (at == std::string::npos) return {};
        ++at;
    }
    // Stopping at the segment terminator too keeps it out of the value when the wanted element is
    // the last one; without a terminator the rest of the text is taken.
    size_t end = segment.find_first_of(std::string{seps.element, seps.segment}, at);
    return segment.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// One claim row of the work copy.
struct ClaimRow {
    // The whole QDB22A value. It begins with the carrier padded to 8 and the batch, and the
    // invoice id is cut out of it, so sorting by it groups the rows as the walk needs them.
    std::string key;
    std::string invoice;
    std::string subscriber;
    std::string coverage;
    // Patient and provider are not in the work copy; they stay empty until fillFromInvoice() has
    // run, and group() compares both, so a row must be filled before the walk reaches it.
    std::string patient;
    std::string provider;   // the invoice's QDB12D
};

// The patient and provider of a claim row, from its invoice.
void fillFromInvoice(ClaimRow& row, RowReader& r) {
    Row invoice = r.seek("qdb120", 1, row.invoice);
    row.patient = trimmed(invoice.sub("QDB12C", 1, 8));
    row.provider = invoice.trim("QDB12D");
}

// The claim rows of the call in key order; `filled` also reads each one's
// invoice for its patient and provider (else fillFromInvoice() does).
std::vector<ClaimRow> claimRows(platform::Session& s, RowReader& r, const AssemblerCall& a, bool filled) {
    // An unnamed, absent or unopenable work copy, or one without its key field, gives an empty
    // list and no error, so the caller sees it as a batch without claims.
    std::vector<ClaimRow> rows;
    std::error_code ec;
    if (a.workCopy.empty() || !fs::exists(a.workCopy, ec)) return rows;
    auto work = platform::openTable(s, a.workCopy.string());
    if (!work) return rows;
    // The carrier is brought to exactly 8 characters before the batch is appended, because the
    // keys hold it in a fixed-width column: carrier "ABC" and batch "0007" look for keys that
    // begin with "ABC", five spaces and "0007".
    std::string prefix = a.carrier;
    prefix.resize(8, ' ');
    prefix += a.batch;
    const int keyField = work->fieldIndex("QDB22A");
    const int subField = work->fieldIndex("QDB22B");
    const int covField = work->fieldIndex("QDB22E");
    if (keyField < 0) return rows;
    for (work->goTop(); !work->eof(); work->skip(1)) {
        if (work->deleted()) continue;
        std::string key = work->str(keyField);
        if (!key.starts_with(prefix)) continue;
        ClaimRow row;
        row.key = key;
        row.invoice = trimmed(substr1(key, 21, 10));
        // A work copy that lacks the subscriber or coverage column still gives its rows, with
        // those ids left empty.
        row.subscriber = subField >= 0 ? trimmed(work->str(subField)) : std::string();
        row.coverage = covField >= 0 ? trimmed(work->str(covField)) : std::string();
        rows.push_back(std::move(row));
    }
    work->close();
    // The work copy usually holds its rows in key order already.
    const auto byKey = [](const ClaimRow& x, const ClaimRow& y) { return x.key < y.key; };
    // The sort is stable, so rows with equal keys keep their order in the table and a repeated
    // compile writes them in the same sequence.
    if (!std::is_sorted(rows.begin(), rows.end(), byKey)) std::stable_sort(rows.begin(), rows.end(), byKey);
    if (filled)
        for (ClaimRow& row : rows) fillFromInvoice(row, r);
    return rows;
}

class Assembler {
public:
    // The initializers rely on the order of the member declarations: out_ takes its separators
    // from c_, which is declared before it. The call is kept by reference, so it must outlive the
    // assembler. The log callback captures this and c_.rows points at reader_, so a copied or
    // moved assembler would still use the old object.
    Assembler(platform::Session& s, const AssemblerCall& a, const ElementConfig& cfg)
        : s_(s), a_(a), c_(s, cfg, compileSeparators(cfg.elements, !a.family->differs.literalSeparators)),
          reader_(s), out_(c_.seps, cfg.tables, !a.family->differs.noCharacterSubstitutions) {
        c_.ix12ini = a.ix12ini;
        c_.family = a.family;
        c_.institution = a.institution.empty() ? "?" : a.institution;
        c_.provider = a.provider;
        c_.batch = a.batch;
        c_.carrier = a.carrier;
        // The clearing house counts only for a call with sw 2; other calls get the same "?" that
        // marks an unnamed institution.
        c_.clearing = a.sw == 2 ? a.clearing : "?";
        if (!a.today.empty()) c_.today = a.today;
        c_.hhmm = a.hhmm.empty() ? shell::timeDigits() : a.hhmm;
        // The compile's log lines go through log(), which holds them back
        // while the guide check still names claims it takes out.
        if (a.log) c_.log = [this](const std::string& line) { log(line); };
        // Remembering is on before the settings are worked out, and the builders get this same
        // reader through c_, so a row one builder has read need not be fetched again by the next.
        reader_.remember(true);
        c_.rows = &reader_;
        settleSeparators(c_);
        // The separators may change with the version (ISA11).
        out_ = SegmentOutput(c_.seps, cfg.tables, !a.family->differs.noCharacterSubstitutions);
        // Numbering starts from the caller's counters, not from zero, so that a call with option 2
        // can add levels to a set an earlier call opened.
        hl_ = static_cast<int>(a.hlCounter);
        parent_ = static_cast<int>(a.parentHl);
        control_ = a.controlNumber;
    }

    AssemblerResult run();

private:
    // The compile's setting letters, where 'B' picks the second choice: 4 gives a set to each
    // claim group, 5 allows several billing providers, 8 makes the claims count as hospital claims
    // in the guide check, 10 lets claims that follow each other share a patient level, and 11 asks
    // for a payment on the invoice before other coverages are named.
    char letter(int n) const { return c_.x12Letter(n); }
    void log(const std::string& line) {
        if (!a_.log) return;
        // While the guide check is still going on, the walk's lines wait here and settleAll()
        // passes them on. Nothing is stored when the caller gave no log, and settleAll() depends
        // on that when it calls a_.log without asking.
        if (deferring_) deferred_.push_back(line);
        else a_.log(line);
    }
    void emit(const std::string& segment) { out_.add(segment); }
    // For the segments around and at the ends of a set. They stay out of the count because ST and
    // SE are in the set's starting count already, and ISA, GS, GE and IEA belong to no set.
    void envelope(const std::string& segment) { out_.add(segment, SegmentOutput::kNotCounted); }

    FamilyBody body() const { return a_.family->body; }
    void header(const std::string& setControl);
    void billing(const ClaimRow* row, const std::string& owner);
    // Writes the claims of one patient level starting at rows_[i] and leaves i on the first claim
    // not yet written. The caller must have had true from has(i), and the loops in run() end only
    // because i moves on by at least one.
    void group(size_t& i, const std::string& billingOwner);
    // The 278 (CTL46719): header block, provider levels, one request.
    void header278();
    void provider278(const ClaimRow& row, const std::string& owner);
    void group278(size_t& i, const std::string& billingOwner);
    void claim278(const ClaimRow& row, const ClaimIds& ids);
    // The 834 (CTL48119): sponsor and payer, one member.
    void header834();
    void group834(size_t& i, const std::string& billingOwner);
    // An HL of the 278 and 834: written under `prefix`, it takes the next
    // id; the id is 0 when the segment is not written.
    int level(const char* prefix, int parent, const char* code, const char* child, const ClaimIds& ids);
    void claim(const ClaimRow& row, const std::string& billingOwner);
    void line(const ClaimIds& ids, bool referring);
    // The loops of the earlier, smaller form (the translator-only members).
    bool early() const { return a_.family->differs.earlyLoops; }
    void groupEarly(size_t& i, const std::string& billingOwner);
    void claimEarly(const ClaimRow& row, const std::string& billingOwner);
    void lineEarly(const ClaimIds& ids);
    void otherCoverages(const ClaimRow& row, const ClaimIds& ids, RowReader& r);
    // The patient's coverages beside the claim's (as CTL21300F): none with
    // OTHERINSURANCE=PAID while the invoice has no payment, unless the
    // family names every other coverage.
    std::vector<std::string> otherCoverageIds(const ClaimRow& row, RowReader& r);
    void numberedRefs(const char* prefix, const ClaimIds& ids);
    // Whether the segment `id` of loop `prefix` is switched on, so that a
    // builder whose segment is off is not called at all; asked once per
    // place in this file (the texts are this file's own).
    bool on(const char* prefix, const char* id) {
        // The key is the pair of addresses, not the text. Equal texts at two addresses merely take
        // two slots, but the arguments must be string literals: a temporary buffer whose address
        // is used again with other text would get the old answer. The shift by 54 leaves 10 bits,
        // 0 to 1023, and must change together with the size of switches_.
        uint64_t h = (reinterpret_cast<uintptr_t>(prefix) ^ (reinterpret_cast<uintptr_t>(id) * 0x9E3779B97F4A7C15ULL)) *
                     0xFF51AFD7ED558CCDULL;
        const size_t slot = static_cast<size_t>(h >> 54);   // 1024 slots
        const Switch& sw = switches_[slot];
        if (sw.prefix == prefix && sw.id == id) return sw.on;
        return learn(slot, prefix, id);
    }
    // A place whose slot is taken by another, or asked for the first time
    // (kept out of line: on() is asked some hundred times per claim). Open
    // addressing: a place keeps the slot it first finds free (the places
    // are a few hundred at most).
    [[gnu::noinline]] bool learn(size_t slot, const char* prefix, const char* id) {
        // Tries up to 16 neighbouring slots and wraps at the end, so a start at 1020 looks at 1020
        // to 1023 and then 0 to 11. An answer stored here is not asked of the configuration again.
        // If the 16 slots all belong to other places, the configuration is asked directly and
        // nothing is stored: slower, with the same answer.
        for (size_t tries = 0; tries < 16; ++tries, slot = (slot + 1) % switches_.size()) {
            Switch& sw = switches_[slot];
            if (sw.prefix == prefix && sw.id == id) return sw.on;
            if (!sw.prefix) {
                sw = {prefix, id, c_.elements.on(std::string(prefix) + id)};
                return sw.on;
            }
        }
        return c_.elements.on(std::string(prefix) + id);
    }
    // A null prefix marks a free slot. Entries are not removed, which is what lets learn() stop at
    // the first free one.
    struct Switch {
        const char* prefix = nullptr;
        const char* id = nullptr;
        bool on = false;
    };
    std::array<Switch, 1024> switches_{};
    bool otherPayer_ = false;   // the claim at hand names another payer (2320)
    std::string otherPayerId_;  // and this is its id (2330B NM109)
    ClaimIds idsOf(const ClaimRow* row, const std::string& billingOwner) const;
    std::string guideProblem(const ClaimRow& row);
    void holdBack(AssemblerResult& res);
    // The 5010 guide check of the claims, made as the walk comes to each
    // claim (its rows are then read once for the check and the claim):
    // claims [0, kept_) of rows_ passed it, [settled_, end) are not yet
    // checked. The held-back claims are logged as found, and the walk's own
    // log lines after them all, as when every claim was checked first.
    bool has(size_t i);
    void settleNext();
    void settleAll();
    // The segments the guide check built for the claim it passed last (CLM,
    // the subscriber's and the payer's NM1): the walk writes them as they
    // are when it builds the same segment for the same claim.
    struct Checked {
        // A null prefix means that the segment has been handed out. The kind is the party code of
        // an NM1, and 0 for the CLM.
        const char* prefix = nullptr;
        int kind = 0;
        ClaimIds ids;
        std::string segment;
    };
    // Three places are enough for one claim: its CLM, the subscriber's NM1 and the payer's NM1. A
    // further segment would be dropped quietly by keepChecked() and built a second time by the
    // walk.
    std::array<Checked, 3> checked_{};
    size_t checkedCount_ = 0;
    void keepChecked(const char* prefix, int kind, const ClaimIds& ids, const std::string& segment) {
        if (checkedCount_ < checked_.size()) checked_[checkedCount_++] = {prefix, kind, ids, segment};
    }
    template <class Build>
    std::string checkedOr(const char* prefix, int kind, const ClaimIds& ids, Build build) {
        // Hands a kept segment out once and marks it as used, because its text is moved away; a
        // second request builds it anew. The ids must match in full. The check runs with an empty
        // billing owner, so a set written under an owner of its own does not match and gets
        // freshly built segments.
        for (size_t k = 0; k < checkedCount_; ++k) {
            Checked& c = checked_[k];
            if (c.prefix && c.kind == kind && std::strcmp(c.prefix, prefix) == 0 && sameIds(c.ids, ids)) {
                c.prefix = nullptr;
                return std::move(c.segment);
            }
        }
        return build();
    }
    // Decides whether a segment built for one set of ids may stand in for another. A field added
    // to ClaimIds that can change a segment must be compared here as well, or the walk would write
    // text built for other data.
    static bool sameIds(const ClaimIds& a, const ClaimIds& b) {
        return a.line == b.line && a.invoice == b.invoice && a.subscriber == b.subscriber && a.patient == b.patient &&
               a.coverage == b.coverage && a.provider == b.provider && a.billingOwner == b.billingOwner;
    }
    bool lazy_ = false;
    // While claims are checked one by one, kept_ <= settled_ <= rows_.size() and held_ equals
    // settled_ - kept_. With five rows of which the second is held back, three checks leave kept_
    // 2, settled_ 3 and held_ 1, and the third row has moved to index 1.
    size_t kept_ = 0;
    size_t settled_ = 0;
    size_t held_ = 0;
    // Points at the result local to run(); it is set only for the claim-by-claim check and must
    // not be used after run() has returned.
    AssemblerResult* result_ = nullptr;
    bool deferring_ = false;
    std::vector<std::string> deferred_;
    std::string setOwner(const ClaimRow& row);
    void progress();

    platform::Session& s_;
    const AssemblerCall& a_;
    Compile c_;
    RowReader reader_;
    SegmentOutput out_;
    std::vector<ClaimRow> rows_;
    int hl_ = 0;
    // The HL id that the next subscriber level names as its parent; billing() and the 278's header
    // and provider levels set it.
    int parent_ = 0;
    int umo_ = 0;   // the 278's UMO level (0: not written)
    std::string control_;
    // The provider whose billing level was written last. The "?" matches no real provider, so with
    // several billing providers the first claim opens a level.
    std::string lastBilling_ = "?";
    int claims_ = 0;
    int sets_ = 0;
    // Starts at -1 so that a first value of 0 percent is still reported.
    int lastMeter_ = -1;
    bool billingChecked_ = false;
    std::string billingProblem_;
    std::string billingProblem(const ClaimIds& ids);
};

// Without a row, as when a header is written for a batch that has no claims, only the billing
// owner is filled. The line number keeps its default; callers that need a service line set it on
// their own copy.
ClaimIds Assembler::idsOf(const ClaimRow* row, const std::string& billingOwner) const {
    ClaimIds ids;
    if (row) {
        ids.subscriber = row->subscriber;
        ids.patient = row->patient;
        ids.coverage = row->coverage;
        ids.invoice = row->invoice;
        ids.provider = row->provider;
    }
    ids.billingOwner = billingOwner;
    return ids;
}

// One switch, 1.REF, turns the whole numbered series on or off. The first empty one ends it, so
// with numbers 1, 2 and 4 filled only 1 and 2 are written.
void Assembler::numberedRefs(const char* prefix, const ClaimIds& ids) {
    if (!on(prefix, "1.REF")) return;
    for (int n = 1; n <= 10; ++n) {
        std::string seg = CTL21309N(c_, prefix, n, ids);
        if (seg.empty()) break;
        emit(seg);
    }
}

void Assembler::header(const std::string& setControl) {
    const ClaimIds none;
    // The new set begins before its ST is added, so that the count later given to the SE belongs
    // to this set alone.
    out_.startSet();
    if (body() != FamilyBody::Claims) {
        envelope(CTL21308(c_, "", setControl));   // ST: counted in the initial 2
        if (body() == FamilyBody::Review) {
            emit(CTL21309C(c_, "", setControl));   // BHT
            header278();
        } else {
            emit(CTL21309(c_, "", setControl));    // BGN
            header834();
        }
        return;
    }
    envelope(CTL21308(c_, "", setControl));   // ST: counted in the initial 2
    emit(CTL21309(c_, "", setControl));       // BGN
    emit(CTL21309C(c_, "", setControl));      // BHT
    emit(CTL21314E(c_, "", 1, none));         // REF 87
    emit(CTL21310(c_, "AA.", kSubmitter, none));
    emit(CTL21310A(c_, "AA.", kSubmitter, none));
    emit(CTL21310B(c_, "AA.", kSubmitter, none));
    emit(CTL21310C(c_, "AA.", kSubmitter, none));
    emit(CTL21310(c_, "AB.", kReceiver, none));
    if (early()) return;   // the receiver is named only
    emit(CTL21310A(c_, "AB.", kReceiver, none));
    emit(CTL21310B(c_, "AB.", kReceiver, none));
}

// Opens the level the claims hang under and remembers its provider, which keeps group() from
// opening it again for the next claim. An 834 has no such level and writes nothing here.
void Assembler::billing(const ClaimRow* row, const std::string& owner) {
    if (body() == FamilyBody::Review) {
        // The requester level of a single provider hierarchy.
        const ClaimIds ids = idsOf(row, owner);
        const int id = level("AB.", umo_, "21", "1", ids);
        // When the requester's HL is switched off, level() gives 0 and the parent stays the UMO
        // level set by header278(), so the subscribers still hang under a level that exists.
        if (id) parent_ = id;
        if (on("AB.", "NM1")) emit(CTL46710(c_, "AB.", kReceiver, ids));
        if (on("AB.", "REF")) emit(CTL21314E(c_, "AB.", 4, ids));
        numberedRefs("AB.", ids);
        lastBilling_ = row ? row->provider : std::string();
        return;
    }
    if (body() == FamilyBody::Enrollment) return;
    ClaimIds ids = idsOf(row, owner);
    hl_ = CTL21310I(c_, 1, "AC.", hl_, ids);
    parent_ = hl_;
    emit(CTL21310H(c_, "AC.", hl_, 0, "20", "1", ids));
    emit(CTL21310D(c_, "AC.", 1, ids));
    emit(CTL21310(c_, "AC.", kBillingProvider, ids));
    emit(CTL21310A(c_, "AC.", kBillingProvider, ids));
    emit(CTL21310B(c_, "AC.", kBillingProvider, ids));
    emit(CTL21310C(c_, "AC.", kBillingProvider, ids));
    emit(CTL21314E(c_, "AC.", 4, ids));
    if (!early()) numberedRefs("AC.", ids);
    emit(CTL21310(c_, "AD.", kPayTo, ids));
    emit(CTL21310A(c_, "AD.", kPayTo, ids));
    emit(CTL21310B(c_, "AD.", kPayTo, ids));
    emit(CTL21314E(c_, "AD.", 4, ids));
    emit(CTL21310C(c_, "AD.", kPayTo, ids));
    lastBilling_ = row ? row->provider : std::string();
}

void Assembler::group(size_t& i, const std::string& billingOwner) {
    if (body() == FamilyBody::Review) return group278(i, billingOwner);
    if (body() == FamilyBody::Enrollment) return group834(i, billingOwner);
    if (early()) return groupEarly(i, billingOwner);
    // This reference stays good through the loop below although has(i + 1) can move rows: a kept
    // row is only ever moved to index kept_, which lies beyond i, and rows_ is not resized before
    // settleAll().
    const ClaimRow& first = rows_[i];
    // With several billing providers, a claim of another provider opens
    // its own billing provider level first.
    if (letter(5) == 'B' && first.provider != lastBilling_) billing(&first, billingOwner);
    ClaimIds ids = idsOf(&first, billingOwner);
    // When the patient is the subscriber the HL carries "0", which in X12 says that no lower level
    // follows; otherwise it carries "1" to announce the patient level.
    const bool self = patientIsSubscriber(reader_, ids.subscriber, ids.patient);

    hl_ = CTL21310I(c_, 2, "AE.", hl_, ids);
    // Saved because hl_ moves on to the patient level, whose HL has to name the subscriber level
    // as its parent.
    const int subscriberHl = hl_;
    emit(CTL21310H(c_, "AE.", hl_, parent_, "22", self ? "0" : "1", ids));
    if (on("AE.", "SBR")) emit(CTL21310E(c_, "AE.", 1, ids));
    if (on("AE.", "NM1")) emit(checkedOr("AE.", kSubscriber, ids, [&] { return CTL21310(c_, "AE.", kSubscriber, ids); }));
    if (on("AE.", "N3")) emit(CTL21310A(c_, "AE.", kSubscriber, ids));
    if (on("AE.", "N4")) emit(CTL21310B(c_, "AE.", kSubscriber, ids));
    if (on("AE.", "DMG")) emit(CTL21310G(c_, "AE.", 2, ids));
    if (on("AE.", "REF")) emit(CTL21314E(c_, "AE.", 27, ids));
    if (on("AE.", "REF")) emit(CTL21314E(c_, "AE.", 26, ids));

    if (on("AL.", "NM1")) emit(checkedOr("AL.", kPayer, ids, [&] { return CTL21310(c_, "AL.", kPayer, ids); }));
    if (on("AL.", "N3")) emit(CTL21310A(c_, "AL.", kPayerAddress, ids));
    if (on("AL.", "N4")) emit(CTL21310B(c_, "AL.", kPayerAddress, ids));

    hl_ = CTL21310I(c_, 3, "AF.", hl_, ids);
    emit(CTL21310H(c_, "AF.", hl_, subscriberHl, "23", "0", ids));
    if (on("AF.", "PAT")) emit(CTL21310F(c_, "AF.", ids));
    if (on("AF.", "NM1")) emit(CTL21310(c_, "AF.", kPatient, ids));
    if (on("AF.", "N3")) emit(CTL21310A(c_, "AF.", kPatient, ids));
    if (on("AF.", "N4")) emit(CTL21310B(c_, "AF.", kPatient, ids));
    if (on("AF.", "DMG")) emit(CTL21310G(c_, "AF.", 4, ids));
    if (on("AF.", "PER")) emit(CTL21310C(c_, "AF.", kPatient, ids));

    for (;;) {
        // The claim is written before has(i + 1) is asked. Checking the next claim discards the
        // segments kept for this one, so the other order would throw away work and have them built
        // again.
        claim(rows_[i], billingOwner);
        ++claims_;
        if (letter(10) != 'B' || !has(i + 1)) break;
        const ClaimRow& next = rows_[i + 1];
        // The claims share one patient level while coverage and patient stay the same. With rows
        // P1/C1, P1/C1, P2/C1 the first two go under one level and i returns as 2. Only neighbours
        // are compared, so the same patient further down the batch gets a new level.
        if (next.coverage != first.coverage || next.patient != first.patient) break;
        if (letter(5) == 'B' && next.provider != first.provider) break;
        ++i;
    }
    ++i;
    progress();
    // The rows remembered stay few: those of the last claims.
    if (reader_.remembered() > 2000) reader_.forget();
}

void Assembler::claim(const ClaimRow& row, const std::string& billingOwner) {
    ClaimIds ids = idsOf(&row, billingOwner);
    RowReader r(s_, &reader_);
    Row invoice = r.seek("qdb120", 1, row.invoice);
    // Cuts one provider id out of the packed QDB12R field. Only a full eight characters count as
    // an id; a blank or shorter value gives "", and the loop of that provider is then left out.
    // Position 41 is the attending provider and 57 the operating one.
    auto idAt = [&](size_t from) {
        std::string id = trimmed(invoice.sub("QDB12R", from, 8));
        return id.size() == 8 ? id : std::string();
    };
    const bool referring = invoice.trim("QDB12E").size() == 8;

    const char* G = "AG.";
    if (on(G, "CLM")) emit(checkedOr(G, 0, ids, [&] { return CTL21314(c_, G, ids); }));
    // The order of the kinds is the order of the segments in the file, not a numeric one. The CL1
    // stands between two groups of dates, so these loops cannot be merged without changing the
    // output.
    for (int kind : {8, 7, 1, 3}) if (on(G, "DTP")) emit(CTL21314A(c_, G, kind, ids));
    if (on(G, "CL1")) emit(CTL21309P(c_, G, ids));
    for (int kind : {4, 5}) if (on(G, "DTP")) emit(CTL21314A(c_, G, kind, ids));
    if (on(G, "AMT")) emit(CTL21314C(c_, G, 2, ids));
    for (int kind : {3, 18, 15, 13}) if (on(G, "REF")) emit(CTL21314E(c_, G, kind, ids));
    if (on(G, "AMT")) emit(CTL21314C(c_, G, 1, ids));
    if (on(G, "NTE")) emit(CTL21314I(c_, G, 1, ids));
    {
        ClaimIds first = ids;
        first.line = 1;
        if (on(G, "CR1")) emit(CTL21309L(c_, G, first));
        if (on(G, "CRC")) emit(CTL21309G(c_, G, first));
    }
    if (on(G, "HI")) emit(CTL21322A(c_, G, ids));
    for (int kind : {1, 7, 2, 3, 4, 5, 6}) if (on(G, "HI")) emit(CTL21322B(c_, G, kind, ids));
    if (on(G, "QTY")) emit(CTL21309O(c_, G, ids));

    if (!idAt(41).empty()) {
        if (on("AT.", "NM1")) emit(CTL21310(c_, "AT.", kAttending, ids));
        if (on("AT.", "PRV")) emit(CTL21310D(c_, "AT.", 4, ids));
        if (on("AT.", "REF")) emit(CTL21314E(c_, "AT.", 19, ids));
        if (on("AT.", "REF")) emit(CTL21314E(c_, "AT.", 20, ids));
    }
    if (!idAt(57).empty()) {
        if (on("AU.", "NM1")) emit(CTL21310(c_, "AU.", kOperating, ids));
        if (on("AU.", "REF")) emit(CTL21314E(c_, "AU.", 21, ids));
        if (on("AU.", "REF")) emit(CTL21314E(c_, "AU.", 22, ids));
    }
    if (referring) {
        if (on("AI.", "NM1")) emit(CTL21310(c_, "AI.", kReferring, ids));
        if (on("AI.", "REF")) emit(CTL21314E(c_, "AI.", 5, ids));
        if (on("AI.", "REF")) emit(CTL21314E(c_, "AI.", 16, ids));
    }
    // 5010: the rendering provider loop is for a provider other than the
    // billing provider; one with the billing provider's NPI is not named.
    bool renderingIsBilling = false;
    if (c_.v5010() && on("AJ.", "NM1")) {
        // Both NM1 segments are built just to compare their ninth elements. A blank id is never
        // taken as a match, so a rendering provider without one is still written. The comparison
        // is skipped when AJ.NM1 is off, and the other AJ segments then follow their own switches.
        const std::string npi = elementOf(CTL21310(c_, "AJ.", kRendering, ids), c_.seps, 9);
        renderingIsBilling =
            !platform::isBlank(npi) && npi == elementOf(CTL21310(c_, "AC.", kBillingProvider, ids), c_.seps, 9);
    }
    if (!renderingIsBilling) {
        if (on("AJ.", "NM1")) emit(CTL21310(c_, "AJ.", kRendering, ids));
        if (on("AJ.", "N3")) emit(CTL21310A(c_, "AJ.", kRendering, ids));
        if (on("AJ.", "N4")) emit(CTL21310B(c_, "AJ.", kRendering, ids));
        if (on("AJ.", "PRV")) emit(CTL21310D(c_, "AJ.", 3, ids));
        if (on("AJ.", "REF")) emit(CTL21314E(c_, "AJ.", 2, ids));
        numberedRefs("AJ.", ids);
    }
    if (on("AO.", "NM1")) emit(CTL21310(c_, "AO.", kPurchasedService, ids));
    if (on("AO.", "REF")) emit(CTL21314E(c_, "AO.", 2, ids));
    numberedRefs("AO.", ids);
    if (on("AK.", "NM1")) emit(CTL21310(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N3")) emit(CTL21310A(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N4")) emit(CTL21310B(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "REF")) emit(CTL21314E(c_, "AK.", 9, ids));
    if (referring) {
        // The supervising provider shares the AI. switches and the condition with the referring
        // one, so turning AI.NM1 off removes both.
        if (on("AI.", "NM1")) emit(CTL21310(c_, "AI.", kSupervising, ids));
        if (on("AI.", "REF")) emit(CTL21314E(c_, "AI.", 12, ids));
        numberedRefs("AI.", ids);
    }

    // The patient's other coverages.
    const std::vector<std::string> others = otherCoverageIds(row, r);
    // Both values are set afresh for each claim and before its lines are written, since line()
    // reads them to decide on the adjudication segments. Without the clearing, a claim could name
    // the payer of the claim before it.
    otherPayer_ = !others.empty();
    otherPayerId_.clear();
    for (const std::string& coverage : others) {
        ClaimIds other = ids;
        // Only the coverage and its subscriber change, the latter read from the coverage's own
        // row. Invoice and patient stay those of the claim, so the builders look at the same claim
        // from the other payer's side.
        other.coverage = coverage;
        other.subscriber = r.seek("qdb060", 1, coverage).trim("QDB06B");
        if (on("AM.", "SBR")) emit(CTL21310E(c_, "AM.", 2, other));
        if (on("AM.", "AMT")) emit(CTL21314C(c_, "AM.", 3, other));
        // 5010 has no DMG for the other subscriber.
        if (!c_.v5010() && on("AM.", "DMG")) emit(CTL21310G(c_, "AM.", 2, other));
        if (on("AN.", "OI")) emit(CTL21314J(c_, "AN.", other));
        if (on("AM.", "NM1")) emit(CTL21310(c_, "AM.", kSubscriber, other));
        if (on("AM.", "N3")) emit(CTL21310A(c_, "AM.", kSubscriber, other));
        if (on("AM.", "N4")) emit(CTL21310B(c_, "AM.", kSubscriber, other));
        if (on("AM.", "REF")) emit(CTL21314E(c_, "AM.", 28, other));
        if (on("AN.", "NM1")) {
            // The id taken is the first one that is not empty: if the first payer's NM1 has none,
            // the second payer's id is used. With AN.NM1 off it stays empty for the whole claim.
            const std::string payer = CTL21310(c_, "AN.", kPayer, other);
            // The line adjudication names the first other payer by its id.
            if (otherPayerId_.empty()) otherPayerId_ = elementOf(payer, c_.seps, 9);
            emit(payer);
        }
        if (on("AN.", "REF")) emit(CTL21314E(c_, "AN.", 28, other));
    }
    if (on("AQ.", "DTP")) emit(CTL21314A(c_, "AQ.", 6, ids));

    // Lines are addressed by position from 1 to the count, not by a stored number. An invoice
    // without lines writes its claim segments and no line loop.
    const int lines = static_cast<int>(r.count("qdb140", 1, row.invoice));
    for (int n = 1; n <= lines; ++n) {
        ClaimIds l = ids;
        l.line = n;
        line(l, referring);
    }
}

// Writes one service line, for claims and for the 278 alike; ids.line must already be set to 1 or
// more. The referring flag comes from the caller, so the invoice is not read again for each line.
void Assembler::line(const ClaimIds& ids, bool referring) {
    const char* H = "AH.";
    const char* P = "AP.";
    if (on(H, "LX")) emit(CTL21309B(c_, H, ids.invoice, ids.line));
    if (on(H, "SV1")) emit(CTL21314F(c_, H, ids));
    if (on(H, "SV2")) emit(CTL21314M(c_, H, ids));
    // The 278 has no SV5, line REF 23 to 25, line AMT or line rendering.
    const bool review = body() == FamilyBody::Review;
    if (!review && on(H, "SV5")) emit(CTL21314O(c_, H, ids));
    if (on(H, "PWK")) emit(CTL21309D(c_, H, ids));
    if (on(H, "CR1")) emit(CTL21309L(c_, H, ids));
    if (on(H, "CR2")) emit(CTL21309M(c_, H, ids));
    if (on(H, "CR3")) emit(CTL21309E(c_, H, ids));
    if (on(H, "CR5")) emit(CTL21309F(c_, H, ids));
    if (on(H, "CRC")) emit(CTL21309G(c_, H, ids));
    if (on(H, "DTP")) emit(CTL21314A(c_, H, 2, ids));
    if (!review && on(H, "REF")) emit(CTL21314E(c_, H, 23, ids));
    if (!review && on(H, "REF")) emit(CTL21314E(c_, H, 24, ids));
    if (!review && on(H, "AMT")) emit(CTL21314P(c_, H, ids));
    if (on(H, "NTE")) emit(CTL21314I(c_, H, 2, ids));
    // 5010: the line's repricing and adjudication belong to a payer that
    // adjudicated it before; a line no other payer has paid has none.
    const bool adjudicated = !c_.v5010() || (otherPayer_ && linePaidOnFile(c_, ids));
    // Before 5010 the condition holds for any line. In 5010 it takes both an other payer on the
    // claim and a payment on file for this line. The 278 walk does not set otherPayer_, so a 5010
    // review request writes none of the segments tied to it.
    if (adjudicated && on(P, "HCP")) emit(CTL21314G(c_, P, ids));
    if (on(P, "LIN")) emit(CTL21314N(c_, P, ids));
    if (referring) {
        if (on("AS.", "NM1")) emit(CTL21310(c_, "AS.", kReferring, ids));
        if (on("AS.", "REF")) emit(CTL21314E(c_, "AS.", 5, ids));
        numberedRefs("AS.", ids);
    }
    if (on("AR.", "NM1")) emit(CTL21310(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "N3")) emit(CTL21310A(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "N4")) emit(CTL21310B(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "REF")) emit(CTL21314E(c_, "AR.", 14, ids));
    if (adjudicated && on(P, "SVD")) emit(CTL21314K(c_, P, ids, c_.v5010() ? otherPayerId_ : std::string()));
    if (adjudicated && on(P, "CAS")) emit(CTL21314L(c_, P, ids));
    if (adjudicated && on(P, "DTP")) emit(CTL21314A(c_, P, 6, ids));
    if (on(H, "LQ")) emit(CTL21309H(c_, H, ids));
    if (on(H, "FRM")) {
        // The builder is called once more than the number of answered questions: with 3 answered q
        // runs from 1 to 4, and with none it is still called for q = 1.
        const int answered = CTL21309J(c_, ids);
        for (int q = 1; q <= answered + 1; ++q) emit(CTL21309I(c_, H, ids, q));
    }
    // Line rendering and ordering provider share the switch AH.NM1, and their REF segments share
    // AH.REF, so neither party can be switched off alone.
    if (!review && on(H, "NM1")) emit(CTL21310(c_, H, kLineRendering, ids));
    if (!review && on(H, "REF")) emit(CTL21314E(c_, H, 25, ids));
    if (on(H, "NM1")) emit(CTL21310(c_, H, kOrdering, ids));
    if (on(H, "N3")) emit(CTL21310A(c_, H, kOrdering, ids));
    if (on(H, "N4")) emit(CTL21310B(c_, H, kOrdering, ids));
    if (on(H, "REF")) emit(CTL21314E(c_, H, 11, ids));
    numberedRefs(H, ids);
    if (on(H, "PER")) emit(CTL21310C(c_, H, kOrdering, ids));
}

// ---- the earlier form: one claim per subscriber level, fewer segments

void Assembler::groupEarly(size_t& i, const std::string& billingOwner) {
    // One claim per call: setting letter 10 is not looked at, so two claims of the same patient
    // get two subscriber levels. The segments are built directly, without asking for those kept by
    // the guide check.
    const ClaimRow& row = rows_[i];
    if (letter(5) == 'B' && row.provider != lastBilling_) billing(&row, billingOwner);
    ClaimIds ids = idsOf(&row, billingOwner);
    const bool self = patientIsSubscriber(reader_, ids.subscriber, ids.patient);

    hl_ = CTL21310I(c_, 2, "AE.", hl_, ids);
    const int subscriberHl = hl_;
    emit(CTL21310H(c_, "AE.", hl_, parent_, "22", self ? "0" : "1", ids));
    if (on("AE.", "SBR")) emit(CTL21310E(c_, "AE.", 1, ids));
    if (on("AE.", "NM1")) emit(CTL21310(c_, "AE.", kSubscriber, ids));
    if (on("AE.", "N3")) emit(CTL21310A(c_, "AE.", kSubscriber, ids));
    if (on("AE.", "N4")) emit(CTL21310B(c_, "AE.", kSubscriber, ids));
    if (on("AE.", "DMG")) emit(CTL21310G(c_, "AE.", 2, ids));
    if (on("AL.", "NM1")) emit(CTL21310(c_, "AL.", kPayer, ids));

    hl_ = CTL21310I(c_, 3, "AF.", hl_, ids);
    emit(CTL21310H(c_, "AF.", hl_, subscriberHl, "23", "0", ids));
    if (on("AF.", "PAT")) emit(CTL21310F(c_, "AF.", ids));
    if (on("AF.", "NM1")) emit(CTL21310(c_, "AF.", kPatient, ids));
    if (on("AF.", "N3")) emit(CTL21310A(c_, "AF.", kPatient, ids));
    if (on("AF.", "N4")) emit(CTL21310B(c_, "AF.", kPatient, ids));
    if (on("AF.", "DMG")) emit(CTL21310G(c_, "AF.", 4, ids));
    if (on("AF.", "PER")) emit(CTL21310C(c_, "AF.", kPatient, ids));

    claimEarly(row, billingOwner);
    ++claims_;
    ++i;
    progress();
    if (reader_.remembered() > 2000) reader_.forget();
}

// Shorter than claim(): there are no attending or operating loops, and the rendering provider is
// written without being compared to the billing provider. A segment added to claim() does not
// appear in this form until it is added here too.
void Assembler::claimEarly(const ClaimRow& row, const std::string& billingOwner) {
    ClaimIds ids = idsOf(&row, billingOwner);
    RowReader r(s_, &reader_);
    Row invoice = r.seek("qdb120", 1, row.invoice);
    const bool referring = invoice.trim("QDB12E").size() == 8;

    const char* G = "AG.";
    if (on(G, "CLM")) emit(CTL21314(c_, G, ids));
    for (int kind : {1, 3, 4, 5}) if (on(G, "DTP")) emit(CTL21314A(c_, G, kind, ids));
    for (int kind : {3, 15, 13}) if (on(G, "REF")) emit(CTL21314E(c_, G, kind, ids));
    if (on(G, "AMT")) emit(CTL21314C(c_, G, 1, ids));
    if (on(G, "NTE")) emit(CTL21314I(c_, G, 1, ids));
    {
        ClaimIds first = ids;
        first.line = 1;
        if (on(G, "CR1")) emit(CTL21309L(c_, G, first));
        if (on(G, "CRC")) emit(CTL21309G(c_, G, first));
    }
    if (on(G, "HI")) emit(CTL21322A(c_, G, ids));
    if (referring) {
        if (on("AI.", "NM1")) emit(CTL21310(c_, "AI.", kReferring, ids));
        if (on("AI.", "REF")) emit(CTL21314E(c_, "AI.", 5, ids));
    }
    if (on("AJ.", "NM1")) emit(CTL21310(c_, "AJ.", kRendering, ids));
    if (on("AJ.", "N3")) emit(CTL21310A(c_, "AJ.", kRendering, ids));
    if (on("AJ.", "N4")) emit(CTL21310B(c_, "AJ.", kRendering, ids));
    if (on("AJ.", "PRV")) emit(CTL21310D(c_, "AJ.", 3, ids));
    if (on("AJ.", "REF")) emit(CTL21314E(c_, "AJ.", 2, ids));
    if (on("AJ.1.", "REF")) emit(CTL21314E(c_, "AJ.1.", 2, ids));
    if (on("AO.", "NM1")) emit(CTL21310(c_, "AO.", kPurchasedService, ids));
    if (on("AO.", "REF")) emit(CTL21314E(c_, "AO.", 2, ids));
    if (on("AK.", "NM1")) emit(CTL21310(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N3")) emit(CTL21310A(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N4")) emit(CTL21310B(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "REF")) emit(CTL21314E(c_, "AK.", 9, ids));
    if (referring) {
        if (on("AI.", "NM1")) emit(CTL21310(c_, "AI.", kSupervising, ids));
        if (on("AI.", "REF")) emit(CTL21314E(c_, "AI.", 12, ids));
    }
    // The other coverages of the patient.
    otherCoverages(row, ids, r);
    if (on("AQ.", "DTP")) emit(CTL21314A(c_, "AQ.", 6, ids));

    const int lines = static_cast<int>(r.count("qdb140", 1, row.invoice));
    for (int n = 1; n <= lines; ++n) {
        ClaimIds l = ids;
        l.line = n;
        lineEarly(l);
    }
}

// The repricing and adjudication segments depend on their switches alone here, whatever the
// version, so nothing about an other payer has to be set before this is called.
void Assembler::lineEarly(const ClaimIds& ids) {
    const char* H = "AH.";
    const char* P = "AP.";
    if (on(H, "LX")) emit(CTL21309B(c_, H, ids.invoice, ids.line));
    if (on(H, "SV1")) emit(CTL21314F(c_, H, ids));
    if (on(H, "PWK")) emit(CTL21309D(c_, H, ids));
    if (on(H, "CR1")) emit(CTL21309L(c_, H, ids));
    if (on(H, "CR2")) emit(CTL21309M(c_, H, ids));
    if (on(H, "CR3")) emit(CTL21309E(c_, H, ids));
    if (on(H, "CR5")) emit(CTL21309F(c_, H, ids));
    if (on(H, "CRC")) emit(CTL21309G(c_, H, ids));
    if (on(H, "DTP")) emit(CTL21314A(c_, H, 2, ids));
    if (on(H, "NTE")) emit(CTL21314I(c_, H, 2, ids));
    if (on(P, "HCP")) emit(CTL21314G(c_, P, ids));
    if (on("AR.", "NM1")) emit(CTL21310(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "N3")) emit(CTL21310A(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "N4")) emit(CTL21310B(c_, "AR.", kLineFacility, ids));
    if (on("AR.", "REF")) emit(CTL21314E(c_, "AR.", 14, ids));
    if (on(P, "SVD")) emit(CTL21314K(c_, P, ids));
    if (on(P, "CAS")) emit(CTL21314L(c_, P, ids));
    if (on(P, "DTP")) emit(CTL21314A(c_, P, 6, ids));
    if (on(H, "LQ")) emit(CTL21309H(c_, H, ids));
    if (on(H, "FRM")) {
        const int answered = CTL21309J(c_, ids);
        for (int q = 1; q <= answered + 1; ++q) emit(CTL21309I(c_, H, ids, q));
    }
    if (on(H, "NM1")) emit(CTL21310(c_, H, kOrdering, ids));
    if (on(H, "N3")) emit(CTL21310A(c_, H, kOrdering, ids));
    if (on(H, "N4")) emit(CTL21310B(c_, H, kOrdering, ids));
    if (on(H, "REF")) emit(CTL21314E(c_, H, 11, ids));
    if (on(H, "PER")) emit(CTL21310C(c_, H, kOrdering, ids));
}

// ---- the 278 and the 834

int Assembler::level(const char* prefix, int parent, const char* code, const char* child, const ClaimIds& ids) {
    // With the HL off nothing is numbered, so the ids that are written stay without gaps. The 0
    // lets a caller hang the next level on the nearest one that was written.
    if (!on(prefix, "HL")) return 0;
    ++hl_;
    emit(CTL21310H(c_, prefix, hl_, parent, code, child, ids));
    return hl_;
}

void Assembler::header278() {
    const ClaimIds none;
    // The UMO level: its HL is written under AC., its party under AA.
    umo_ = level("AC.", 0, "20", "1", none);
    parent_ = umo_;
    if (on("AA.", "NM1")) emit(CTL46710(c_, "AA.", kSubmitter, none));
    if (on("AA.", "PER")) emit(CTL21310C(c_, "AA.", kSubmitter, none));
}

// Used when a claim of another provider turns up with several billing providers. It opens a new
// top level, so the claims that follow hang under this one and no longer under the level from the
// header.
void Assembler::provider278(const ClaimRow& row, const std::string& owner) {
    const ClaimIds ids = idsOf(&row, owner);
    parent_ = level("AC.", 0, "20", "1", ids);
    if (on("AC.", "PRV")) emit(CTL21310D(c_, "AC.", 1, ids));
    if (on("AC.", "REF")) emit(CTL21314E(c_, "AC.", 4, ids));
    numberedRefs("AC.", ids);
    lastBilling_ = row.provider;
}

// Builds the chain subscriber, provider, service for one request. Each level names the nearest
// written one above it: with subscriber 3 and provider 4 the service level hangs on 4; with the
// provider's HL off it hangs on 3, and with both off on parent_. One claim is written per call,
// whatever setting letter 10 says.
void Assembler::group278(size_t& i, const std::string& billingOwner) {
    const ClaimRow& row = rows_[i];
    if (letter(5) == 'B' && row.provider != lastBilling_) provider278(row, billingOwner);
    const ClaimIds ids = idsOf(&row, billingOwner);
    const bool self = patientIsSubscriber(reader_, ids.subscriber, ids.patient);

    // 1. The subscriber level and its diagnoses.
    const int subscriber = level("AC.", parent_, "22", self ? "0" : "1", ids);
    const char* C = "AC.";
    if (on(C, "HI")) emit(CTL21322A(c_, C, ids));
    for (int kind : {1, 2}) if (on(C, "HI")) emit(CTL21322B(c_, C, kind, ids));
    // 2. Subscriber and patient.
    const char* D = "AD.";
    if (on(D, "SBR")) emit(CTL21310E(c_, D, 1, ids));
    if (on(D, "NM1")) emit(CTL46710(c_, D, kSubscriber, ids));
    if (on(D, "N3")) emit(CTL21310A(c_, D, kSubscriber, ids));
    if (on(D, "N4")) emit(CTL21310B(c_, D, kSubscriber, ids));
    if (on(D, "DMG")) emit(CTL21310G(c_, D, 2, ids));
    if (on(D, "PAT")) emit(CTL21310F(c_, D, ids));
    if (on(D, "NM1")) emit(CTL46710(c_, D, kPatient, ids));
    if (on(D, "N3")) emit(CTL21310A(c_, D, kPatient, ids));
    if (on(D, "N4")) emit(CTL21310B(c_, D, kPatient, ids));
    if (on(D, "DMG")) emit(CTL21310G(c_, D, 4, ids));
    if (on(D, "PER")) emit(CTL21310C(c_, D, kPatient, ids));
    // 3. The provider of service.
    const int provider = level("AE.", subscriber ? subscriber : parent_, "19", "1", ids);
    RowReader r(s_, &reader_);
    Row invoice = r.seek("qdb120", 1, row.invoice);
    auto idAt = [&](size_t from) {
        std::string id = trimmed(invoice.sub("QDB12R", from, 8));
        return id.size() == 8 ? id : std::string();
    };
    const bool referring = invoice.trim("QDB12E").size() == 8;
    const char* E = "AE.";
    if (on(E, "NM1")) emit(CTL46710(c_, E, kRendering, ids));
    if (on(E, "N3")) emit(CTL21310A(c_, E, kRendering, ids));
    if (on(E, "N4")) emit(CTL21310B(c_, E, kRendering, ids));
    if (on(E, "PRV")) emit(CTL21310D(c_, E, 3, ids));
    for (int kind : {2, 17}) if (on(E, "REF")) emit(CTL21314E(c_, E, kind, ids));
    numberedRefs(E, ids);
    if (!idAt(41).empty()) {
        if (on(E, "NM1")) emit(CTL46710(c_, E, kAttending, ids));
        if (on(E, "PRV")) emit(CTL21310D(c_, E, 4, ids));
        for (int kind : {19, 20}) if (on(E, "REF")) emit(CTL21314E(c_, E, kind, ids));
    }
    if (!idAt(57).empty()) {
        if (on(E, "NM1")) emit(CTL46710(c_, E, kOperating, ids));
        for (int kind : {21, 22}) if (on(E, "REF")) emit(CTL21314E(c_, E, kind, ids));
    }
    if (referring) {
        if (on(E, "NM1")) emit(CTL46710(c_, E, kSupervising, ids));
        if (on(E, "REF")) emit(CTL21314E(c_, E, 12, ids));
        numberedRefs(E, ids);
    }
    // 4. The service level: the review, and the dates of this claim's
    // first procedure line.
    level("AF.", provider ? provider : (subscriber ? subscriber : parent_), "SS", "0", ids);
    const char* F = "AF.";
    if (on(F, "TRN")) emit(CTL46714(c_, F, ids));
    if (on(F, "UM")) emit(CTL46714D(c_, F, ids));
    if (on(F, "DTP")) {
        ClaimIds first = ids;
        first.line = 1;
        emit(CTL46714A(c_, F, 2, first));
    }
    if (on(F, "HSD")) emit(CTL46714O(c_, F, ids));
    claim278(row, ids);
    ++claims_;
    ++i;
    progress();
    if (reader_.remembered() > 2000) reader_.forget();
}

// The rest of a request after its service level. Its lines go through line(), which leaves out
// what a review request does not carry, so a change there affects the 837 and the 278 together.
void Assembler::claim278(const ClaimRow& row, const ClaimIds& ids) {
    RowReader r(s_, &reader_);
    const bool referring = r.seek("qdb120", 1, row.invoice).trim("QDB12E").size() == 8;
    // 5. Claim data.
    const char* G = "AG.";
    for (int kind : {7, 1, 3}) if (on(G, "DTP")) emit(CTL46714A(c_, G, kind, ids));
    if (on(G, "CL1")) emit(CTL21309P(c_, G, ids));
    for (int kind : {4, 5}) if (on(G, "DTP")) emit(CTL21314A(c_, G, kind, ids));
    for (int kind : {3, 18, 15, 13}) if (on(G, "REF")) emit(CTL21314E(c_, G, kind, ids));
    if (on(G, "AMT")) emit(CTL21314C(c_, G, 1, ids));
    if (on(G, "NTE")) emit(CTL21314I(c_, G, 1, ids));
    {
        ClaimIds first = ids;
        first.line = 1;
        if (on(G, "CR1")) emit(CTL21309L(c_, G, first));
        if (on(G, "CRC")) emit(CTL21309G(c_, G, first));
    }
    // Starts at 3 because kinds 1 and 2 were already written with the subscriber's diagnoses in
    // group278(); starting at 1 would repeat them where the AG.HI switch is on as well.
    for (int kind = 3; kind <= 6; ++kind) if (on(G, "HI")) emit(CTL21322B(c_, G, kind, ids));
    if (on(G, "QTY")) emit(CTL21309O(c_, G, ids));
    // 6. Facility.
    if (on("AK.", "NM1")) emit(CTL21310(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N3")) emit(CTL21310A(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "N4")) emit(CTL21310B(c_, "AK.", kServiceFacility, ids));
    if (on("AK.", "REF")) emit(CTL21314E(c_, "AK.", 9, ids));
    // 7. Other coverages.
    otherCoverages(row, ids, r);
    // 8. and 9.
    if (on("AQ.", "DTP")) emit(CTL21314A(c_, "AQ.", 6, ids));
    const int lines = static_cast<int>(r.count("qdb140", 1, row.invoice));
    for (int n = 1; n <= lines; ++n) {
        ClaimIds l = ids;
        l.line = n;
        line(l, referring);
    }
}

void Assembler::header834() {
    if (on("AA.", "N1")) emit(CTL48110N(c_, "AA.", 1));
    if (on("AB.", "N1")) emit(CTL48110N(c_, "AB.", 2));
}

void Assembler::group834(size_t& i, const std::string& billingOwner) {
    // One row of the batch stands for one member. There are no HL levels here, so neither hl_ nor
    // parent_ moves, and the order of the calls alone ties the coverage segments to the member
    // before them.
    const ClaimIds ids = idsOf(&rows_[i], billingOwner);
    if (on("AD.", "INS")) emit(CTL48110I(c_, "AD.", ids));
    if (on("AD.", "REF")) emit(CTL48110R(c_, "AD.", ids));
    if (on("AE.", "NM1")) emit(CTL48110(c_, "AE.", ids));
    if (on("AE.", "N3")) emit(CTL48110A(c_, "AE.", ids));
    if (on("AE.", "N4")) emit(CTL48110B(c_, "AE.", ids));
    if (on("AE.", "DMG")) emit(CTL48110G(c_, "AE.", ids));
    if (on("AG.", "HD")) emit(CTL48114H(c_, "AG.", ids));
    if (on("AG.", "DTP")) emit(CTL48114D(c_, "AG.", ids));
    ++claims_;
    ++i;
    progress();
    if (reader_.remembered() > 2000) reader_.forget();
}

namespace {

using platform::isBlank;


}  // namespace

std::vector<std::string> Assembler::otherCoverageIds(const ClaimRow& row, RowReader& r) {
    std::vector<std::string> others;
    // No payment row for the invoice means that no other payer is named, which in claim() also
    // turns off the 5010 adjudication segments of its lines. A family that names every other
    // coverage skips the test and the count.
    if (!a_.family->differs.everyOtherCoverage && letter(11) == 'B' && r.count("qdb150", 1, row.invoice) == 0)
        return others;
    // The patient's coverages come in the order they are read and without the claim's own: for C1,
    // C2 and C3 on a claim under C2 the list is C1, C3. That order decides which payer's id the
    // lines name.
    for (const Row& e : r.all("qdb070", 2, row.patient))
        if (e.trim("QDB07A") != row.coverage) others.push_back(e.trim("QDB07A"));
    return others;
}

// The other coverages of the claim's patient (its own coverage left out):
// SBR, DMG, OI and the other subscriber and payer.
void Assembler::otherCoverages(const ClaimRow& row, const ClaimIds& ids, RowReader& r) {
    // The variant for the earlier form and the 278. Unlike the loop in claim() it writes the DMG
    // in 5010 too, has no AMT or REF, and does not record the other payer for line().
    for (const std::string& coverage : otherCoverageIds(row, r)) {
        ClaimIds other = ids;
        other.coverage = coverage;
        other.subscriber = r.seek("qdb060", 1, coverage).trim("QDB06B");
        if (on("AM.", "SBR")) emit(CTL21310E(c_, "AM.", 2, other));
        if (on("AM.", "DMG")) emit(CTL21310G(c_, "AM.", 2, other));
        if (on("AN.", "OI")) emit(CTL21314J(c_, "AN.", other));
        if (on("AM.", "NM1")) emit(CTL21310(c_, "AM.", kSubscriber, other));
        if (on("AM.", "N3")) emit(CTL21310A(c_, "AM.", kSubscriber, other));
        if (on("AM.", "N4")) emit(CTL21310B(c_, "AM.", kSubscriber, other));
        if (on("AN.", "NM1")) emit(CTL21310(c_, "AN.", kPayer, other));
    }
}

// Why a claim cannot go into a 5010 set as it stands ("" when it can): more
// service lines than the guide allows (50 professional, 999 institutional),
// no place of service or facility code in CLM05-1, or no id (NM109) for the
// billing provider, the subscriber or the payer.
std::string Assembler::guideProblem(const ClaimRow& row) {
    // Segments kept for an earlier claim are dropped first. The checks then run in turn and the
    // first problem ends them, so a held-back claim is logged with one reason even when it has
    // several.
    checkedCount_ = 0;
    ClaimIds ids = idsOf(&row, "");
    RowReader r(s_, &reader_);
    // Any one of three things makes it a hospital claim: an institutional 5010 version, setting
    // letter 8, or an institution whose QDB26K begins with A. This picks the line limit, the
    // wording of the message and whether diagnosis and service dates are demanded.
    const bool hospital = c_.v5010Institutional() || letter(8) == 'B' ||
                          (c_.institutionBased() && r.seek("qdb260", 1, c_.institution).sub("QDB26K", 1, 1) == "A");
    const size_t limit = hospital ? 999 : 50;
    const size_t lines = r.count("qdb140", 1, row.invoice);
    const std::string claim = "Claim " + row.invoice + " held back: ";
    if (lines > limit)
        return claim + "LX: " + std::to_string(lines) + " service lines, more than the " + std::to_string(limit) +
               " the guide allows in one claim";
    if (on("AG.", "CLM")) {
        // Built whole (with the claim amount) for the walk to write.
        std::string clm = CTL21314(c_, "AG.", ids);
        std::string clm05 = elementOf(clm, c_.seps, 5);
        keepChecked("AG.", 0, ids, clm);
        // Takes the part before the first sub-element separator: "11:B:1" gives "11". Without a
        // separator the whole element is used, so a plain "11" passes and an empty one is
        // reported.
        std::string facility = clm05.substr(0, clm05.find(c_.seps.sub));
        if (isBlank(facility))
            return claim + "CLM05-1: no " + std::string(hospital ? "facility type code" : "place of service");
    }
    // A professional claim has a diagnosis (HI) and every line its date of
    // service (DTP*472).
    if (c_.v5010() && !hospital && !c_.family->differs.earlyClaims) {
        // The builders are called only to see whether they give anything; their text is dropped.
        // Asking the builder itself keeps the check in step with what the walk would write, and a
        // segment that is switched off is not demanded.
        if (on("AG.", "HI") && CTL21322A(c_, "AG.", ids).empty())
            return claim + "HI (AG.HI): the claim has no diagnosis, which the guide requires";
        if (on("AH.", "DTP"))
            for (size_t n = 1; n <= lines; ++n) {
                ClaimIds line = ids;
                line.line = static_cast<int>(n);
                if (CTL21314A(c_, "AH.", 2, line).empty())
                    return claim + "DTP*472 (AH.DTP): line " + std::to_string(n) +
                           " has no date of service, which the guide requires";
            }
    }
    // An institutional claim names its attending provider (2310A).
    if (c_.v5010Institutional() && !c_.family->differs.earlyClaims && on("AT.", "NM1") &&
        CTL21310(c_, "AT.", kAttending, ids).empty())
        return claim + "NM1*71 (AT.NM1): the claim names no attending provider, which the guide requires";
    const struct {
        const char* prefix;
        int kind;
        const char* party;
    } required[] = {{"AC.", kBillingProvider, "billing provider"}, {"AE.", kSubscriber, "subscriber"},
                    {"AL.", kPayer, "payer"}};
    for (const auto& p : required) {
        if (!on(p.prefix, "NM1")) continue;
        // The billing provider is the compile's own: asked once.
        if (p.kind == kBillingProvider) {
            // The answer from the first claim checked is kept for the whole compile. If the
            // billing provider has a problem, each claim that reaches this point is held back for
            // the same reason without building the segments again.
            if (!billingChecked_) {
                billingChecked_ = true;
                billingProblem_ = billingProblem(ids);
            }
            if (!billingProblem_.empty()) return claim + billingProblem_;
            continue;
        }
        const std::string nm1 = CTL21310(c_, p.prefix, p.kind, ids);
        keepChecked(p.prefix, p.kind, ids, nm1);
        // Only an NM1 that would be written without its ninth element is a problem here. One that
        // comes back empty passes, as there is then no segment that lacks an id.
        if (!nm1.empty() && isBlank(elementOf(nm1, c_.seps, 9)))
            return claim + "NM109 (" + p.prefix + "NM1): the " + p.party + " has no id";
    }
    return {};
}

// What the guide refuses in the billing provider (2010AA): no id, no tax
// id (REF*EI / REF*SY), and, in an 837, an address whose ZIP code is not
// the nine digits of a ZIP+4.
std::string Assembler::billingProblem(const ClaimIds& ids) {
    const std::string nm1 = CTL21310(c_, "AC.", kBillingProvider, ids);
    if (!nm1.empty() && isBlank(elementOf(nm1, c_.seps, 9))) return "NM109 (AC.NM1): the billing provider has no id";
    if (on("AC.", "REF") && CTL21314E(c_, "AC.", 4, ids).empty())
        return "REF02 (AC.REF): the billing provider has no tax id";
    // The translator's claim-shaped sets keep their earlier form.
    if (!c_.family->differs.earlyClaims && on("AC.", "N4")) {
        const std::string n4 = CTL21310B(c_, "AC.", kBillingProvider, ids);
        const std::string zip = n4.empty() ? std::string() : elementOf(n4, c_.seps, 3);
        // "123456789" passes, while "12345" is too short and "12345-6789" fails because the hyphen
        // makes it ten characters. An address line that is not built leaves the ZIP code empty,
        // which is reported as well.
        if (zip.size() != 9 || !std::all_of(zip.begin(), zip.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return "N403 (AC.N4): the billing provider's ZIP code \"" + zip +
                   "\" is not the 9-digit ZIP+4 the guide requires";
    }
    return {};
}

// Takes the claims a 5010 set cannot carry out of the walk, each named in
// the compile log and in the result.
void Assembler::holdBack(AssemblerResult& res) {
    // A review request is checked in any version, a claim or an enrollment only in 5010. In the
    // other cases the rows are left as they are.
    const bool review = body() == FamilyBody::Review;
    const bool guide = c_.v5010() && body() == FamilyBody::Claims;
    const bool enrollment = c_.v5010() && body() == FamilyBody::Enrollment;
    if (!review && !guide && !enrollment) return;
    std::vector<ClaimRow> kept;
    kept.reserve(rows_.size());
    for (ClaimRow& row : rows_) {
        // A 278 request without its services-review row would carry no
        // trace number and no review codes.
        std::string why;
        if (review) {
            const std::string problem = reviewProblem(c_, row.invoice);
            if (!problem.empty()) why = "Claim " + row.invoice + " left out: " + problem;
        } else if (enrollment) {
            // The 5010 834 names the member's policy (REF*0F) and the
            // coverage's start (DTP*348).
            const ClaimIds ids = idsOf(&row, "");
            if (on("AD.", "REF") && CTL48110R(c_, "AD.", ids).empty())
                why = "Claim " + row.invoice + " held back: REF*0F (AD.REF): the member's coverage has no subscriber id";
            else if (on("AG.", "DTP") && CTL48114D(c_, "AG.", ids).empty())
                why = "Claim " + row.invoice +
                      " held back: DTP*348 (AG.DTP): no coverage start date is on file for the member";
        } else {
            why = guideProblem(row);
        }
        if (reader_.remembered() > 2000) reader_.forget();
        if (why.empty()) {
            // Rows are moved into a new list in their old order. The row is empty-handed after
            // that, so the log line and the result below must use only rows that were not kept.
            kept.push_back(std::move(row));
            continue;
        }
        log(why);
        res.heldBack.push_back({row.invoice, why});
    }
    rows_ = std::move(kept);
    reader_.forget();
}

bool Assembler::has(size_t i) {
    // When claims are checked on the way, asking for claim i can check several rows: it goes on
    // until i + 1 claims have passed or the rows run out, logging held-back ones as it goes. Code
    // in the walk must therefore ask this and not compare with rows_.size(), which still counts
    // rows that are unchecked or held back.
    if (!lazy_) return i < rows_.size();
    while (i >= kept_ && settled_ < rows_.size()) settleNext();
    return i < kept_;
}

void Assembler::settleNext() {
    // Settles exactly one row. The invoice fields are filled first, because the check builds
    // segments from patient and provider and the walk later expects the same ids.
    ClaimRow& row = rows_[settled_];
    fillFromInvoice(row, reader_);
    const std::string why = guideProblem(row);
    if (why.empty()) {
        // Kept claims move up over the held-back ones; a claim the walk
        // holds stays where it is.
        if (kept_ != settled_) rows_[kept_] = std::move(row);
        ++kept_;
    } else {
        // Goes straight to the caller's log: log() would put the line among the deferred ones and
        // it would come out after the walk's lines.
        if (a_.log) a_.log(why);
        result_->heldBack.push_back({row.invoice, why});
        ++held_;
    }
    ++settled_;
}

void Assembler::settleAll() {
    // Does nothing when the claims were checked beforehand. Otherwise it finishes the check, so
    // that the result lists the held-back claims the walk did not reach, and then releases the
    // waiting log lines. A return from run() that skipped this would lose them.
    if (!lazy_) return;
    while (settled_ < rows_.size()) {
        settleNext();
        if (reader_.remembered() > 2000) reader_.forget();
    }
    // The tail holds only held-back or moved-from rows. Cutting it off and setting held_ to 0 in
    // the same step keeps rows_.size() - held_, which progress() uses, at the number of kept
    // claims.
    rows_.resize(kept_);
    held_ = 0;
    lazy_ = false;
    deferring_ = false;
    for (const std::string& line : deferred_) a_.log(line);
    deferred_.clear();
}

std::string Assembler::setOwner(const ClaimRow& row) {
    // The site id of the facility of the set's first claim, else the
    // compile's own billing provider.
    RowReader r(s_, &reader_);
    // The place code is the first two characters of QDB14E on the first line. It is appended to
    // the provider field as stored, untrimmed, to form the facility key. No lines, a blank place,
    // no provider or a facility without QDB18K all lead to the compile's own owner.
    Row invoice = r.seek("qdb120", 1, row.invoice);
    std::vector<Row> lines = r.all("qdb140", 1, row.invoice, 1);
    std::string place = lines.empty() ? std::string() : lines.front().sub("QDB14E", 1, 2);
    if (!trimmed(place).empty() && !invoice.trim("QDB12D").empty()) {
        Row facility = r.seek("qdb180", 1, invoice.str("QDB12D") + place);
        if (!facility.trim("QDB18K").empty()) return facility.trim("QDB18K");
    }
    return c_.owner();
}

void Assembler::progress() {
    // The claims to write: those not held back (so far).
    const size_t expected = rows_.size() - held_;
    if (!a_.meter || expected == 0) return;
    int pct = static_cast<int>(static_cast<long long>(claims_) * 100 / static_cast<long long>(expected));
    // The earlier form refreshes the meter after every claim.
    if (pct != lastMeter_ || early()) a_.meter(pct);
    lastMeter_ = pct;
}

AssemblerResult Assembler::run() {
    // One share of an interchange is built per call. Control number and counters go back in the
    // result so that the caller can hand them to the next share.
    AssemblerResult res;
    res.controlNumber = control_;
    // Claims checked as the walk comes to them have their invoices read
    // then (once, for the check and the claim); else they are read here,
    // for their patients only, without remembering them: a batch remembered
    // whole would hold every invoice of it at once.
    const bool lazy = c_.v5010() && body() == FamilyBody::Claims;
    reader_.remember(false);
    rows_ = claimRows(s_, reader_, a_, !lazy);
    reader_.remember(true);
    if (lazy) {
        lazy_ = true;
        result_ = &res;
        deferring_ = true;
    } else {
        holdBack(res);
    }
    // This first question already checks rows up to the first good claim. Only a complete
    // interchange is refused; a batch that never had rows holds nothing back and goes on to an
    // interchange without claims.
    if (!has(0) && !res.heldBack.empty() && a_.option == 1) {
        // Nothing is left to send: no interchange without a claim.
        settleAll();
        res.ok = false;
        res.error = "every claim of batch " + a_.batch + " was " +
                    (body() == FamilyBody::Review ? "left out" : "held back") + "; nothing compiled";
        return res;
    }
    const std::string interchange = isa13(c_, control_);
    // With a single billing provider the level is written once after the header; otherwise group()
    // opens one whenever the provider changes.
    const bool single = letter(5) != 'B';

    // Option 1 writes a whole interchange. The others write shares of one: 0 opens it and leaves
    // the set open, 2 adds claims, and 99 closes it. Run in that order, each must be given the
    // counters the share before it returned.
    switch (a_.option) {
    case 0: {
        log("X-Interchange Control = 0");
        log("Interchange ISA/GS Option A");
        envelope(CTL21305(c_, control_));
        envelope(CTL21307(c_, control_));
        header(interchange);
        // rows_.front() may be used because has(0) has just confirmed that the first place holds a
        // claim that passed. With no claim the level is built from the compile's own settings.
        if (single) billing(has(0) ? &rows_.front() : nullptr, "");
        res.hlCounter = hl_;
        break;
    }
    case 1: {
        log("X-Interchange Control = 1");
        envelope(CTL21305(c_, control_));
        envelope(CTL21307(c_, control_));
        // The translator-only members write one set per interchange.
        if (letter(4) == 'B' && !a_.family->differs.oneSetPerInterchange) {
            log("Interchange ISA/GS Option B");
            // Raised before use, so the sets are numbered 1001, 1002 and so on; X12 wants at least
            // four characters in this number. ST and SE of a set get the same text.
            int setCounter = 1000;
            for (size_t i = 0; has(i);) {
                const std::string owner = setOwner(rows_[i]);
                ++setCounter;
                const std::string setControl = std::to_string(setCounter);
                header(setControl);
                // Every set has its own billing provider level.
                lastBilling_ = "?";
                if (single) billing(&rows_[i], owner);
                group(i, owner);
                envelope(CTL21308A(c_, "", out_.count() + a_.segmentOffset, setControl));
                ++sets_;
                // Levels are numbered anew in the next set, so its first HL is 1; only the first
                // set can start from the caller's counter.
                hl_ = 0;
            }
            envelope(CTL21307A(c_, sets_, control_));
        } else {
            log("Interchange ISA/GS Option C");
            header(interchange);
            if (single) billing(has(0) ? &rows_.front() : nullptr, "");
            for (size_t i = 0; has(i);) group(i, "");
            // The count is read when all claims are out and before the trailer is added. The
            // caller's offset is added for segments this output has not counted itself.
            envelope(CTL21308A(c_, "", out_.count() + a_.segmentOffset, interchange));
            sets_ = 1;
            envelope(CTL21307A(c_, 1, control_));
        }
        envelope(CTL21305A(c_, control_));
        // The interchange is closed, so no later share can continue the numbering, and the caller
        // gets its own value back.
        res.hlCounter = a_.hlCounter;
        break;
    }
    case 2: {
        log("X-Interchange Control = 2");
        // Takes up the count where the earlier share stopped; the share that closes the set needs
        // the total over all of them.
        out_.setCount(static_cast<int>(a_.segmentCounter));
        for (size_t i = 0; has(i);) group(i, "");
        res.hlCounter = hl_;
        break;
    }
    case 99: {
        log("X-Interchange Control = 99");
        // Nothing but trailers is written here, so the number in the SE rests wholly on the count
        // handed in.
        out_.setCount(static_cast<int>(a_.segmentCounter));
        envelope(CTL21308A(c_, "", out_.count() + a_.segmentOffset, interchange));
        sets_ = 1;
        envelope(CTL21307A(c_, 1, control_));
        envelope(CTL21305A(c_, control_));
        res.hlCounter = a_.hlCounter;
        break;
    }
    default:
        // An unknown option has written nothing, but the claims are settled all the same so that
        // the result and the log are complete.
        settleAll();
        res.ok = false;
        res.error = "Interchange ISA/GS Option " + std::to_string(a_.option) + " is not known";
        return res;
    }
    settleAll();
    res.segmentCounter = out_.count();
    res.claims = claims_;
    res.sets = sets_;
    res.bytes = out_.text().size();
    // A carrier batch starts its file with the opening of the interchange;
    // every other share is appended to what the file holds.
    const bool starts = a_.sw == 1 && (a_.option == 0 || a_.option == 1);
    // This is the only place that touches the file, so the refusals above leave an existing one
    // unchanged. If writing fails, counters and size still describe what was built, and ok has to
    // be looked at first.
    if (!out_.writeTo(a_.dataFile, !starts)) {
        res.ok = false;
        res.error = "The " + std::string(a_.family->name) + " file " + a_.dataFile.string() + " could not be written";
    }
    return res;
}

}  // namespace

// a.family must be set, as it is used at once. The result starts with the caller's counters, so a
// refused call gives them back unchanged and they can be used for another attempt.
AssemblerResult CTL21319(platform::Session& s, const AssemblerCall& a) {
    const Family& fam = *a.family;
    const std::string section = fam.section;
    shell::KeyFile zqCfg = readZqCfg(a.dataDir);
    AssemblerResult res;
    res.hlCounter = a.hlCounter;
    res.segmentCounter = a.segmentCounter;
    res.controlNumber = a.controlNumber;
    if (!zqCfg.found()) {
        res.ok = false;
        res.error = "zq.cfg is missing in " + a.dataDir.string() + ": no " + fam.name + " element configuration";
        return res;
    }
    ElementConfig cfg{readElements(zqCfg, a.carrier, section, fam.differs.blanksSkipped), readTables(zqCfg, a.carrier)};
    if (cfg.elements.count() == 0) {
        res.ok = false;
        res.error = "zq.cfg holds no [" + section + "] section: no " + fam.name + " element configuration";
        return res;
    }
    // A section that writes no claim would give a set without one (ST,
    // BHT, SE): nothing is written.
    const char* claimSegment = fam.body == FamilyBody::Review       ? "AF.UM"
                               : fam.body == FamilyBody::Enrollment ? "AD.INS"
                                                                    : "AG.CLM";
    // The segment asked for is the one that carries the request, the member or the claim in that
    // family. With it off, the other segments would still form a set around nothing.
    if (!cfg.elements.on(claimSegment)) {
        res.ok = false;
        res.error = "zq.cfg [" + section + "] does not switch on " + claimSegment +
                    ": no claim can be written; nothing compiled";
        return res;
    }
    // The assembler refers to the call it is given, which lives in the caller, and is used up by
    // this one run: its counters, rows and text are not reset for a second.
    Assembler assembler(s, a, cfg);
    return assembler.run();
}

AssemblerResult CTL46719(platform::Session& s, const AssemblerCall& call) {
    // The call is copied because its family is replaced: whatever the caller had set there is
    // ignored, and the caller's own object stays as it was.
    AssemblerCall a = call;
    a.family = &family(278);
    return CTL21319(s, a);
}

AssemblerResult CTL48119(platform::Session& s, const AssemblerCall& call) {
    AssemblerCall a = call;
    a.family = &family(834);
    return CTL21319(s, a);
}

}  // namespace zq::x12out
