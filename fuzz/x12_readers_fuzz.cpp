// The readers of X12 files that arrive from outside, on any bytes: the
// loader, then over what loaded the queries and the cutting into
// interchanges and sets, the raw view, the configured checks, the
// acknowledgement report, the 277 and 270/271 fields, the 835 fields,
// listing, detail and writer, the 837 fields, listing and conversions, and
// the file information read as a stream.
//
// An input "file\n--\nacknowledgement" also lays the second part over the
// first as its 997/999.
//
// Besides the sanitizers it checks what must always hold: a set cut with
// the places found in one pass is the set cut by walking the array, and
// an interchange the writers make from what loaded loads again (whole when
// the input was whole).
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "codes/refs/codetexts.hpp"
#include "fuzz/support.hpp"
#include "x12in/acks.hpp"
#include "x12in/checks.hpp"
#include "x12in/conv837.hpp"
#include "x12in/exportfields.hpp"
#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12in/list835.hpp"
#include "x12in/list837.hpp"
#include "x12in/loader.hpp"
#include "x12in/queries.hpp"
#include "x12in/rawview.hpp"
#include "x12in/streamtools.hpp"

namespace {

using namespace zq::x12in;

// Bounds that keep one input fast: the readers are linear or close to it,
// and a few items of each kind show what the rest would.
constexpr std::size_t kSets = 6;
constexpr int kItems = 4;
constexpr int kLines = 3;
constexpr std::size_t kRawLines = 64;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "x12_readers_fuzz: %s\n", what);
    std::abort();
}

const zq::codes::CodeTexts& texts() {
    static const zq::codes::CodeTexts t = zq::codes::CodeTexts::parse(
        "CARC|45|Charge exceeds fee schedule\n"
        "RARC|N130|Consult plan benefit documents\n"
        "277 STC01-2|20|Accepted for processing\n");
    return t;
}

std::tm fixedClock() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 9;
    t.tm_min = 30;
    return t;
}

const ConversionSettings& settings() {
    static const ConversionSettings cs;
    return cs;
}

// Whether the input loaded whole (the arrays cut from it are as whole).
bool sourceWhole = false;

// What our own writers hand on must read back as X12, and whole when what
// it was made from was whole (a copy of a damaged set keeps its damage).
void readsBackWhole(const Converted& c, const char* what) {
    if (!c.ok() || c.text.empty()) return;
    const LoadResult r = loadBytes(c.text, "written");
    if (!r.x12 || (sourceWhole && !r.whole())) {
        std::fprintf(stderr, "%s\n%s\n", c.text.c_str(), r.report().c_str());
        fail(what);
    }
}

std::vector<std::string> names(std::string_view setType, std::string_view claimType = {}) {
    std::vector<std::string> out;
    for (const ExportField& f : CTL39404C(setType, claimType, false)) out.push_back(f.name);
    return out;
}

void queries(const SegmentArray& a) {
    for (const char* w : {"ISA", "ST", "HL", "NM185"}) (void)CTL39400AA(w, a);
    (void)CTL39400AN(a, 1);
    (void)CTL39400AN(a, 2);
    for (int what : {1, 2, 3, 4, 10, 11})
        for (const char* id : {"ST", "ISA", "NM1"}) (void)CTL39400AB(a, 1, what, id);
    (void)CTL39400AB(a, 2, 1, "ST");
    for (const char* n : {"TRANSACTIONSETDATE", "TRANSACTIONSETTIME", "INTERCHANGESENDERID",
                          "INTERCHANGERECEIVERID", "APPLICATIONSENDERID", "APPLICATIONRECEIVERID"})
        (void)CTL39400AM(a, n);
    for (int kind : {1, 2, 3})
        for (std::size_t k : {1, 2}) (void)CTL39400AD(a, k, kind);
}

void rawView(const SegmentArray& a) {
    const std::size_t n = std::min(a.size(), kRawLines);
    for (std::size_t i = 0; i < n; ++i)
        for (int view = 1; view <= 5; ++view) (void)CTL39400A(a, i, view);
    (void)CTL39420B(a);
    (void)CTL39420C(a, 0, 3);
    (void)CTL39420C(a, 0, long(a.size()));
    zq::platform::Session& s = zq::fuzz::session();
    (void)CTL39420A(s.messages(), a, "NM1*", 0);
    if (a.size() <= kRawLines * 4)
        for (int mode : {100, 101, 102}) (void)rawViewText(a, mode);
}

void acknowledgement(const SegmentArray& a) {
    const AckReport r = ackReport(a);
    for (int mode : {100, 101, 102}) (void)ackText(r, mode);
    (void)messageTitle864(a);
}

void status277(const SegmentArray& a, int items) {
    const Fields277 f(a, &texts());
    (void)report277(f, 100);
    const std::vector<std::string> all = names("277");
    for (int item = 1; item <= std::min(f.itemCount(), items); ++item) {
        (void)f.serviceLines(item);
        for (const std::string& n : all) (void)f.value(item, n);
        (void)f.value(item, "SERVICELINE1");
        (void)f.value(item, "SERVICELINE2");
    }
}

void eligibility271(const SegmentArray& a, int items) {
    const Fields271 f(a, &texts());
    (void)report271(f, 101);
    const std::vector<std::string> all = names("271");
    for (int item = 1; item <= std::min(f.itemCount(), items); ++item) {
        (void)f.benefits(item);
        for (const std::string& n : all) (void)f.value(item, n);
        for (const char* n : {"BENEFIT1", "AMOUNT1", "BENEFIT2", "AMOUNT3"}) (void)f.value(item, n);
    }
}

void remittance(const SegmentArray& a, ItemKind kind, int items) {
    const ItemIndex idx = CTL39400C(a, kind);
    const Fields835 f(a, idx, kind, &texts());
    (void)listing835(f);
    const int claims = std::min(f.claimCount(), items);
    for (int item = 1; item <= claims; ++item) {
        (void)CTL39407E(f, item, 1);
        (void)CTL39407E(f, item, 2);
        (void)CTL39407Y(f, item);
        const int lines = std::min(f.lineCount(item), kLines);
        for (const Name835& n : names835()) {
            (void)f.value(item, n.name, 1);
            if (n.suffix != Suffix835::None) (void)f.value(item, n.name + "2", 1);
            if (n.level == Level835::Line)
                for (int l = 2; l <= lines; ++l) (void)f.line(item, n.name, l);
        }
        (void)f.line(item, "PROCADJAMT1.2.1");
        (void)f.line(item, "PROCADJAMT2.1.3");
        (void)CTL39407AL(f, item, "CLMADJCODE", "45");
        (void)passes835(f, item, {"CLAIMSTATUS", "#1:1:1"});
        readsBackWhole(CTL394CONVD(f, settings(), item, {}, fixedClock()), "an 835 of one claim does not load whole");
    }
    (void)f.transaction("TRANSTOTALPAYAMT");
    if (f.claimCount() <= kItems * 4) {
        (void)report835(f, 100);
        readsBackWhole(CTL394CONVD(f, settings(), 0, {}, fixedClock()), "an 835 of every claim does not load whole");
    }
}

void claims837(const SegmentArray& a, ItemKind kind, int most) {
    const ItemIndex idx = CTL39400C(a, kind);
    const Fields837 f(a, idx, kind, {}, &texts());
    const int items = std::min(f.itemCount(), most);
    (void)CTL39406A(f, {}, "ALL", 2);
    const std::vector<std::string> all = names("837", "PROFESSIONAL");
    for (const std::string& n : all) (void)f.header(n);
    for (int item = 1; item <= items; ++item) {
        (void)f.claimCount(item);
        (void)f.lineCount(item);
        for (int view = 0; view <= 2; ++view) (void)CTL39403C(f, item, view);
        for (const std::string& n : all) {
            (void)f.claim(item, n);
            (void)f.claim(item, n, 2);
        }
        readsBackWhole(CTL394CONVA(f, settings(), item, fixedClock()), "a 276 does not load whole");
        readsBackWhole(CTL394CONVB(f, settings(), item, fixedClock()), "an 837 of one item does not load whole");
        (void)CTL394CONVE(f, settings(), item);
    }
    if (f.itemCount() <= kItems * 4) (void)listingReport(f, 100);
}

// One selection as the viewer hands it to the set viewer its ST01 names;
// the whole file is read item by item, the arrays cut from it only their
// first item (the same readers over the same segments).
void dispatch(const SegmentArray& a, ItemKind kind, bool whole = false) {
    const std::string st01 = CTL39400AB(a, 1, 1, "ST");
    const int items = whole ? kItems : 1;
    acknowledgement(a);
    if (st01.starts_with("835")) remittance(a, kind, items);
    else if (st01.starts_with("837")) claims837(a, kind, items);
    else if (st01.starts_with("277")) status277(a, items);
    else if (st01.starts_with("27")) eligibility271(a, items);
}

bool sameArray(const SegmentArray& x, const SegmentArray& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x.text(i) != y.text(i) || x.level(i) != y.level(i) || x.loop(i) != y.loop(i)) return false;
        for (ItemKind k : {ItemKind::File, ItemKind::Set, ItemKind::Interchange})
            if (x.itemText(i, k) != y.itemText(i, k)) return false;
    }
    return true;
}

void reshaped(const SegmentArray& a) {
    std::size_t sets = 0, interchanges = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.kind(i) == SegKind::ST) ++sets;
        if (a.kind(i) == SegKind::ISA) ++interchanges;
    }
    const SetPlaces places = setPlaces(a);
    for (std::size_t m = 1; m <= std::min(sets, kSets); ++m) {
        const SegmentArray set = CTL39424A(m, a, places);
        if (!sameArray(set, CTL39424A(m, a))) fail("a set cut with its places differs from the set cut by a walk");
        const std::string st01 = CTL39400AB(set, 1, 1, "ST");
        dispatch(set, st01.starts_with("835")   ? ItemKind::Set
                      : st01.starts_with("837") ? ItemKind::Interchange
                                                : ItemKind::File);
    }
    (void)CTL39424A(sets + 1, a, places);
    for (std::size_t n = 1; n <= std::min(interchanges, kSets); ++n) {
        const SegmentArray cut = CTL39405A(n, a);
        queries(cut);
        dispatch(cut, ItemKind::Interchange);
    }
    (void)CTL39405A(interchanges + 1, a);
    if (interchanges == 1 && sets > 1) {
        const SegmentArray merged = CTL39400AH(a);
        queries(merged);
        dispatch(merged, ItemKind::File);
    }
}

void checks(SegmentArray& a, std::string_view ackBytes) {
    zq::platform::Session& s = zq::fuzz::session();
    static const std::string ini =
        "[X12CHECKTABLE]\r\nFREQ=1\r\nPLACE=11:B:1\r\nCOMMAND=0\r\n"
        "[X12CHECK]\r\nLOOP2300,CLM,2,100\r\nLOOP2300,CLM,5,%PLACE\r\nLOOP2400,SV1,1\r\n"
        "LOOP2010BA,NM1,3\r\nLOOP2000B,SBR,1,P\r\nLOOP1000A,N1,1,PR\r\nCOMMAND=0\r\n";
    static const CheckTable table = checkTableFromText(ini);
    (void)runChecks(s, ini, table, a);
    if (ackBytes.empty()) return;
    const LoadResult ack = loadBytes(ackBytes, "fuzz.999");
    (void)acknowledgementText(ack.segments, a, 1);
    (void)acknowledgementText(ack.segments, a, 2);
    (void)overlay(s, ack.segments, a);
    acknowledgement(ack.segments);
    rawView(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [file, ackBytes] = zq::fuzz::split(zq::fuzz::bytes(data, size));
    LoadResult r = loadBytes(file, "fuzz.x12");
    if (!r.x12) return 0;
    sourceWhole = r.whole();
    SegmentArray& a = r.segments;
    queries(a);
    rawView(a);
    dispatch(a, ItemKind::File, true);
    reshaped(a);
    checks(a, ackBytes);
    if (size <= 16384) (void)CTLD47300A(zq::fuzz::writeFile("info.x12", file));
    return 0;
}
