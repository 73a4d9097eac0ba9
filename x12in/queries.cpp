#include "x12in/queries.hpp"

#include <algorithm>
#include "platform/text.hpp"

namespace zq::x12in {

namespace {

bool isHl(SegKind k) { return k == SegKind::HL20 || k == SegKind::HL22 || k == SegKind::HL; }

using platform::upperAscii;

}  // namespace

std::size_t CTL39400AA(std::string_view what, const SegmentArray& a) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SegKind k = a.kind(i);
        if (what == "ISA") n += k == SegKind::ISA;
        else if (what == "ST") n += k == SegKind::ST;
        else if (what == "HL") n += k == SegKind::HL22;
        else if (what == "NM185") n += a.is(i, "NM1") && a.element(i, 1) == "85";
        else return 0;
    }
    return n;
}

std::size_t CTL39400AN(const SegmentArray& a, int kind) {
    SegKind want = kind == 1 ? SegKind::HL20 : kind == 2 ? SegKind::HL22 : SegKind::Other;
    if (want == SegKind::Other) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a.kind(i) == want;
    return n;
}

std::string CTL39400AB(const SegmentArray& a, std::size_t k, int what, std::string_view segId) {
    std::size_t i = 0, seen = 0;
    for (; i < a.size(); ++i)
        if (a.is(i, segId) && ++seen == k) break;
    if (k == 0 || i >= a.size()) return {};
    for (; i < a.size(); ++i) {
        switch (what) {
        case 1:
            if (a.kind(i) == SegKind::ST) return std::string(a.element(i, 1));
            break;
        case 2:
            if (a.kind(i) == SegKind::ISA) return std::string(a.element(i, 13));
            break;
        case 3:
            if (a.kind(i) == SegKind::ST) return std::string(a.element(i, 3));
            break;
        case 4:
            if (a.kind(i) == SegKind::ISA) {
                std::string_view v = a.element(i, 12);
                if (v == "00401") return "4010";
                if (v == "00501") return "5010";
                return std::string(v);
            }
            break;
        case 10:
            if (a.is(i, "NM1") && a.element(i, 1) == "IL") return std::string(a.element(i, 3));
            break;
        case 11:
            if (a.is(i, "NM1") && a.element(i, 1) == "41") return std::string(a.element(i, 3));
            break;
        default: return {};
        }
    }
    return {};
}

std::string CTL39400AM(const SegmentArray& a, std::string_view name) {
    struct Field { std::string_view name, id; std::size_t element; };
    static constexpr Field kFields[] = {
        {"TRANSACTIONSETDATE", "BHT", 4},    {"TRANSACTIONSETTIME", "BHT", 5},
        {"INTERCHANGESENDERID", "ISA", 6},   {"INTERCHANGERECEIVERID", "ISA", 8},
        {"APPLICATIONSENDERID", "GS", 2},    {"APPLICATIONRECEIVERID", "GS", 3},
    };
    const Field* f = nullptr;
    for (const Field& x : kFields)
        if (x.name == name) f = &x;
    if (!f) return {};
    for (std::size_t i = 0; i < a.size() && !isHl(a.kind(i)); ++i)
        if (a.is(i, f->id)) return std::string(a.element(i, f->element));
    return {};
}

std::uint64_t CTL39400AD(const SegmentArray& a, std::size_t k, int kind) {
    if (kind == 3) {
        for (std::size_t i = a.size(); i-- > 0;)
            if (isHl(a.kind(i))) return a.fileOffset(i).value_or(0);
        return 0;
    }
    SegKind want = kind == 1 ? SegKind::HL22 : kind == 2 ? SegKind::CLP : SegKind::Other;
    if (want == SegKind::Other || k == 0) return 0;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.kind(i) == want && ++seen == k) return a.fileOffset(i).value_or(0);
    return 0;
}

SegmentArray CTL39400AH(const SegmentArray& a) {
    SegmentArray out = SegmentArray::sharing(a);
    out.entries().reserve(a.size());
    // The first set's SE: everything up to it stays.
    std::size_t firstSe = a.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.kind(i) == SegKind::SE) {
            firstSe = i;
            break;
        }
    std::int32_t running = 0, prevItem = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.kind(i) == SegKind::ST) prevItem = 0;  // comparison starts afresh in each set
        std::int32_t item = a.item(i, ItemKind::Set);
        if (item > 0 && item != prevItem) ++running;
        if (item > 0) prevItem = item;
        if (i > firstSe && item <= 0) continue;  // later sets' headers are dropped
        out.copyEntry(a, i);
        if (item > 0) out.entries().back().setItem = running;
    }
    return out;
}

SegmentArray CTL39405A(std::size_t n, const SegmentArray& a) {
    SegmentArray out = SegmentArray::sharing(a);
    std::size_t seen = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.id(i).starts_with("ISA")) ++seen;
        if (seen == n && n > 0) out.copyEntry(a, i);
        else if (seen > n) break;
    }
    return out;
}

SegmentArray CTL39424A(std::size_t n, const SegmentArray& a) {
    SegmentArray out = SegmentArray::sharing(a);
    if (n == 0) return out;
    std::size_t st = a.size(), seen = 0, isa = a.size(), gs = a.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        SegKind k = a.kind(i);
        if (k == SegKind::ISA) isa = i;
        if (k == SegKind::GS) gs = i;
        if (k == SegKind::ST && ++seen == n) {
            st = i;
            break;
        }
    }
    if (st >= a.size()) return out;
    // The set: ST up to SE, or up to the next envelope segment when SE is missing.
    std::size_t last = st;
    for (std::size_t i = st + 1; i < a.size(); ++i) {
        SegKind k = a.kind(i);
        if (k == SegKind::ST || k == SegKind::GE || k == SegKind::IEA || k == SegKind::ISA ||
            k == SegKind::GS)
            break;
        last = i;
        if (k == SegKind::SE) break;
    }
    std::size_t ge = a.size(), iea = a.size();
    for (std::size_t i = last + 1; i < a.size(); ++i) {
        SegKind k = a.kind(i);
        if (k == SegKind::ISA) break;
        if (k == SegKind::GE && ge == a.size()) ge = i;
        if (k == SegKind::IEA) {
            iea = i;
            break;
        }
    }
    std::vector<std::size_t> take;
    if (isa < st) take.push_back(isa);
    if (gs < st && (isa >= st || gs > isa)) take.push_back(gs);
    for (std::size_t i = st; i <= last; ++i) take.push_back(i);
    if (ge < a.size()) take.push_back(ge);
    if (iea < a.size()) take.push_back(iea);

    std::string_view st01 = a.element(st, 1);
    auto starts = [&](std::size_t i) {
        SegKind k = a.kind(i);
        if (st01 == "837") return k == SegKind::HL22;
        if (st01 == "277") return k == SegKind::HL20 || k == SegKind::HL22 || k == SegKind::HL;
        if (st01 == "835") return k == SegKind::CLP;
        if (st01 == "270" || st01 == "271") return k == SegKind::HL22;
        if (st01 == "997") return k == SegKind::AK3 || k == SegKind::AK4;
        if (st01 == "999") return k == SegKind::IK3 || k == SegKind::IK4;
        if (st01 == "864") return k == SegKind::MSG;
        return false;
    };
    std::int32_t item = 0;
    for (std::size_t i : take) {
        if (i >= st && i <= last && starts(i)) ++item;
        out.copyEntry(a, i);
        auto& e = out.entries().back();
        e.setItem = e.fileItem = e.ichgItem = item;
    }
    return out;
}

std::string CTL39400AV(std::string_view key, const std::vector<std::string>& params,
                       std::string_view x12Type) {
    static constexpr std::string_view kKeys[] = {"PARSETYPE", "SOURCEFILE", "DESTINATIONFOLDER",
                                                 "PARSEOPTIONS", "DESTINATIONFILE"};
    std::string k = upperAscii(key);
    if (k == "X12TYPE") return std::string(x12Type);
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        if (k == kKeys[i]) return i < params.size() ? params[i] : std::string();
    return {};
}

}  // namespace zq::x12in
