// The segment model: levels, loop ids, item numbering, offsets, queries,
// reshaping and the text operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "x12in/loader.hpp"
#include "x12in/queries.hpp"
#include "x12in/tests/fixtures.hpp"

using namespace zq::x12in;
using fx::Segs;

namespace {

// Joins the segments into bytes, loads them under a fixed name and expects a complete file. It
// uses EXPECT because the function returns a value, and an ASSERT compiles only in a void
// function. On failure the loader's report is printed and the test goes on with what was loaded.
LoadResult load(const Segs& segs, const std::string& after = "") {
    LoadResult r = loadBytes(fx::join(segs, after), "model.x12");
    EXPECT_TRUE(r.whole()) << r.report();
    return r;
}

// The positions come out in ascending order, so the result can be compared directly with an index.
// If nothing matches, the list is empty.
std::vector<std::size_t> positionsOf(const SegmentArray& a,
                                     const std::function<bool(std::string_view)>& pick) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (pick(a.text(i))) out.push_back(i);
    return out;
}

// substr clamps its length, so a text shorter than the prefix compares unequal instead of
// throwing: "HL" against "HL*" is false.
bool startsWith(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

}  // namespace

// Slot 1, 3 and 4 of each segment of a small 837 (and the 277's STC).
TEST(Model, LevelsAndLoopIds) {
    struct Row {
        const char* text;
        const char* id;
        const char* level;
        const char* loop;
    };
    // The rows form one running set and their order matters, since level and loop depend on the
    // neighbours. SBR switches the level to 6, CLM to 8, LX to 9 and PAT to 7. Known segments in
    // between keep the level reached, so HL*4 still shows 9 and the PAT behind it shows 7. An HL
    // takes its loop from the segment that follows it.
    const Row rows[] = {
        {"BHT*0019*00*1*20230101*1200*CH", "BHT", "4", ""},
        {"NM1*41*2*SUBMITTER", "NM1", "4", "1000A"},
        {"PER*IC*JANE*TE*5555551234", "PER", "4", "1000A"},
        {"NM1*40*2*RECEIVER", "NM1", "4", "1000B"},
        {"HL*1**20*1", "HL", "4", "2000A"},  // PRV*PT right after an HL
        {"PRV*PT*PXC*207Q00000X", "PRV", "4", "2000A"},
        {"NM1*85*2*BILLING", "NM1", "4", "2010AA"},
        {"REF*1C*X1", "REF", "4", "2010AA"},
        {"N3*1 MAIN ST", "N3", "4", "2010AA"},
        {"HL*2*1*22*0", "HL", "4", "2000B"},  // SBR right after an HL
        {"SBR*P*18", "SBR", "6", "2000B"},
        {"NM1*IL*1*DOE*JOHN", "NM1", "6", "2010BA"},
        {"DMG*D8*19800101*M", "DMG", "6", "2010BA"},
        {"NM1*PR*2*PAYER", "NM1", "6", "2010BB"},
        {"HL*3*2*23*0", "HL", "6", "---------"},  // no known first segment after it
        {"NM1*QC*1*KID", "NM1", "6", ""},
        {"CLM*X1*10", "CLM", "8", "2300"},
        {"HI*ABK:J020", "HI", "8", "2300"},
        {"PRV*BI*PXC*X", "PRV", "8", "2300"},
        {"LX*1", "LX", "9", "2400"},
        {"SV1*HC:99213*10", "SV1", "9", "2400"},
        {"DTP*472*D8*20230101", "DTP", "9", "2400"},
        {"REF*6R*1", "REF", "9", ""},
        {"LONELY", "", "", ""},              // no element separator: no id
        {" NM1*41*X ", "NM1", "9", ""},      // id trimmed; the loop rules see the blank
        {"HL*4*2*22*0", "HL", "9", "2000B"},  // PAT right after an HL
        {"PAT*19", "PAT", "7", "2000B"},
        {"XYZ*1", "XYZ", "", ""},
    };
    Segs body;
    for (const Row& r : rows) body.push_back(r.text);
    // The second set is needed for the STC. It must come out as level 3 although the 837 before it
    // ended on 7, so a level reached in one set does not leak into the next.
    Segs segs = fx::interchange(1, {fx::set("837", "0001", body),
                                    fx::set("277", "0002", {"BHT*0010*08*1", "STC*A1:20*20230101"})});
    LoadResult r = load(segs, "\r\n");
    const SegmentArray& a = r.segments;
    EXPECT_EQ(a.level(0), "1");  // ISA
    EXPECT_EQ(a.level(1), "2");  // GS
    EXPECT_EQ(a.level(2), "3");  // ST
    // ISA, GS and ST take positions 0 to 2, so row k is segment k + 3; the BHT of row 0 is segment
    // 3.
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].text);
        EXPECT_EQ(a.id(k + 3), rows[k].id);
        EXPECT_EQ(a.level(k + 3), rows[k].level);
        EXPECT_EQ(a.loopId(k + 3), rows[k].loop);
    }
    // Counted from the end, the tail is IEA, GE, SE and then the STC, hence size() - 4.
    std::size_t stc = a.size() - 4;
    ASSERT_EQ(a.id(stc), "STC");
    EXPECT_EQ(a.level(stc), "3");   // counts as ST
    EXPECT_EQ(a.level(a.size() - 1), "1");  // IEA
    EXPECT_EQ(a.level(a.size() - 2), "2");  // GE
}

// Where items start, by transaction set, and the index built over them.
TEST(Model, ItemsStartWhereTheSetSays) {
    // Elements count from 0 with the id first, so element 3 of "HL*2*1*22*0" is 22. The captured
    // view points into a string literal, which outlives the predicate.
    auto hl = [](std::string_view code) {
        return [code](std::string_view t) {
            return startsWith(t, "HL*") && CTL39400G(t, 3, '*') == code;
        };
    };
    auto ids = [](std::vector<std::string_view> list) {
        // The list is captured by value because the predicate is stored in a Case and called after
        // this lambda has returned; a reference would dangle.
        return [list](std::string_view t) {
            return std::any_of(list.begin(), list.end(),
                               [&](std::string_view id) { return CTL39400G(t, 0, '*') == id; });
        };
    };
    // Relabels the billing provider's HL from 20 to 19. Both HL 22 stay in the body, yet the case
    // below expects no items: an 837 without an HL 20 has none.
    Segs noHl20 = fx::body837p({2});
    for (std::string& s : noHl20)
        if (s == "HL*1**20*1") s = "HL*1**19*1";
    // The expected positions are derived from the text by "starts". The hand-written "items" count
    // guards that predicate, which could otherwise match nothing and still agree with an empty
    // result.
    struct Case {
        const char* name;
        std::string st01;
        Segs body;
        std::function<bool(std::string_view)> starts;
        std::size_t items;
    };
    // Each number given to body837p is one billing provider with that many subscribers. {1, 1} has
    // two HL 20 and two HL 22, so the count alone could not tell them apart; the positions show
    // that items start at the HL 20. {3} and {2, 1} have a provider with several subscribers, and
    // there items start at the HL 22.
    const Case cases[] = {
        {"837, one billing provider, three subscribers", "837", fx::body837p({3}), hl("22"), 3},
        {"837, two billing providers, two subscribers", "837", fx::body837p({1, 1}), hl("20"), 2},
        {"837, two billing providers, three subscribers", "837", fx::body837p({2, 1}), hl("22"), 3},
        {"837 without billing provider", "837", noHl20, [](std::string_view) { return false; }, 0},
        {"835", "835", fx::body835(3), ids({"CLP"}), 3},
        {"997: two AK3, one AK4", "997",
         {"AK1*HC*1", "AK2*837*0001", "AK3*NM1*8**8", "AK4*2**1", "AK3*CLM*20**8", "AK5*R*5",
          "AK9*R*1*1*0"},
         ids({"AK3", "AK4"}), 3},
        {"999", "999", {"AK1*HC*1", "AK2*837*0001", "IK3*NM1*8**8", "IK4*2**1", "IK5*R*5"},
         ids({"IK3", "IK4"}), 2},
        {"864", "864", {"BMG*00*NOTICE", "MIT*1*TITLE", "MSG*HELLO", "MSG*WORLD"}, ids({"MSG"}), 2},
        {"270", "270", {"BHT*0022*13*1", "HL*1**20*1", "HL*2*1*21*1", "HL*3*2*22*0", "TRN*1*1"},
         hl("22"), 1},
        {"other sets have none", "850", {"BEG*00*SA*1", "PO1*1*1*EA"}, [](std::string_view) { return false; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadResult r = load(fx::interchange(1, {fx::set(c.st01, "0001", c.body)}));
        const SegmentArray& a = r.segments;
        std::vector<std::size_t> want = positionsOf(a, c.starts);
        // This has to be an ASSERT, because want[0] is read below whenever items are expected.
        ASSERT_EQ(want.size(), c.items);
        ItemIndex idx = CTL39400C(a, ItemKind::Set);
        if (c.items == 0) {
            // No items gives an index with the single entry 0, not an empty one. Its size is
            // therefore 1 both for no item and for one item, and the entry must be looked at: 0 is
            // the position of the ISA, where no item starts.
            EXPECT_EQ(idx, ItemIndex{0});
            EXPECT_EQ(r.index, ItemIndex{0});
            EXPECT_EQ(a.itemText(5, ItemKind::Set), "");
        } else {
            EXPECT_EQ(idx, ItemIndex(want.begin(), want.end()));
            EXPECT_EQ(a.item(want[0] - 1, ItemKind::Set), 0);  // before the first item
            EXPECT_EQ(a.itemText(want[0] - 1, ItemKind::Set), "");
            EXPECT_EQ(a.item(a.size() - 1, ItemKind::Set), int(c.items));  // up to the IEA
        }
    }
}

// The three numberings over two interchanges, the second with two sets,
// and the running count of billing providers.
TEST(Model, NumberingAcrossSetsAndInterchanges) {
    Segs a = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))});
    Segs b = fx::interchange(2, {fx::set("837", "0001", fx::body837p({1})),
                                 fx::set("837", "0002", fx::body837p({2}))});
    LoadResult r = load(fx::cat(a, b), "\r\n");
    const SegmentArray& m = r.segments;
    std::vector<std::size_t> hl22;
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m.kind(i) == SegKind::HL22) hl22.push_back(i);
    // The loop below reads hl22[0] to hl22[4], so a wrong count must stop the test here.
    ASSERT_EQ(hl22.size(), 5u);
    struct Want { int file, set, ichg; std::uint32_t billing; };
    // The sets hold 2, 1 and 2 subscribers, the last two sets sharing the second interchange. The
    // file number runs from 1 to 5, the set number restarts at each set (1, 2, 1, 1, 2) and the
    // interchange number at each interchange (1, 2, 1, 2, 3). The billing count does not restart:
    // three providers give 1, 1, 2, 3, 3.
    const Want want[] = {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 1, 1, 2}, {4, 1, 2, 3}, {5, 2, 3, 3}};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m.item(hl22[k], ItemKind::File), want[k].file);
        EXPECT_EQ(m.item(hl22[k], ItemKind::Set), want[k].set);
        EXPECT_EQ(m.item(hl22[k], ItemKind::Interchange), want[k].ichg);
        EXPECT_EQ(m.hl20Count(hl22[k]), want[k].billing);
    }
    // The loader's own index follows the file numbering, so it reaches all five subscribers.
    EXPECT_EQ(r.index, ItemIndex(hl22.begin(), hl22.end()));
    // An index follows its numbering only while the numbers go up by one.
    EXPECT_EQ(CTL39400C(m, ItemKind::Set), (ItemIndex{hl22[0], hl22[1]}));
    // The index waits for the next number in turn. With 1, 2, 1, 2, 3 it takes the first 1 and 2,
    // passes over the second 1 and 2, and takes the 3. The set numbers 1, 2, 1, 1, 2 have no 3, so
    // the index above ends after two entries.
    EXPECT_EQ(CTL39400C(m, ItemKind::Interchange), (ItemIndex{hl22[0], hl22[1], hl22[4]}));
    // The count covers the providers met up to the given position: none at the first ISA, all
    // three at the last IEA.
    EXPECT_EQ(m.hl20Count(0), 0u);
    EXPECT_EQ(m.hl20Count(m.size() - 1), 3u);
}

// Slot 9: file offsets of HL and CLP ids, with CR LF between segments and
// blanks before an id; the offset queries over them.
TEST(Model, FileOffsetsOfHlAndClp) {
    Segs segs = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2})),
                                    fx::set("835", "0002", fx::body835(2))});
    segs[13] = "  " + segs[13];  // the first HL 22, with two blanks before its id
    std::string raw = fx::join(segs, "\r\n");
    LoadResult r = load(segs, "\r\n");
    const SegmentArray& a = r.segments;
    // Holds where segment i begins in the raw bytes, worked out here without the loader so that
    // the two can be compared.
    std::uint64_t at = 0;
    std::vector<std::uint64_t> hl22, clp, hl;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        // Two for segment 13 and zero for the others. The model's offset must point at the id
        // itself, not at the blanks before it.
        std::size_t lead = segs[i].find_first_not_of(' ');
        std::string_view id = a.id(i);
        if (id == "HL" || id == "CLP") {
            // An optional is compared with a plain number, so a missing offset counts as unequal
            // and ends the test.
            ASSERT_EQ(a.fileOffset(i), at + lead) << i;
            EXPECT_EQ(raw.substr(at + lead, id.size()), id);
            (id == "CLP" ? clp : hl).push_back(at + lead);
            if (a.kind(i) == SegKind::HL22) hl22.push_back(at + lead);
        } else {
            EXPECT_FALSE(a.fileOffset(i).has_value()) << i;
        }
        // Each segment is followed by three bytes: the terminator, CR and LF.
        at += segs[i].size() + 3;
    }
    ASSERT_EQ(hl22.size(), 2u);
    // The last argument selects what is looked up: 1 for the HL 22 and 2 for the CLP, both counted
    // from 1, and 3 for the last HL. Asking for a third HL 22 when there are two gives 0, which is
    // the offset of the ISA and so cannot be a real hit.
    EXPECT_EQ(CTL39400AD(a, 2, 1), hl22[1]);
    EXPECT_EQ(CTL39400AD(a, 1, 2), clp[0]);
    EXPECT_EQ(CTL39400AD(a, 2, 2), clp[1]);
    EXPECT_EQ(CTL39400AD(a, 0, 3), hl.back());
    EXPECT_EQ(CTL39400AD(a, 3, 1), 0u);
}

// One file with two interchanges: an 837 in the first, an 837 and an 835 in the second. Counts and
// occurrence numbers run across the whole file.
TEST(Model, Queries) {
    Segs a = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))});
    Segs b = fx::interchange(2, {fx::set("837", "0001", fx::body837p({1})),
                                 fx::set("835", "0002", fx::body835(1))});
    LoadResult r = load(fx::cat(a, b));
    const SegmentArray& m = r.segments;
    EXPECT_EQ(CTL39400AA("ISA", m), 2u);
    EXPECT_EQ(CTL39400AA("ST", m), 3u);
    // Counts the three HL 22; with the two HL 20 it would be five.
    EXPECT_EQ(CTL39400AA("HL", m), 3u);
    EXPECT_EQ(CTL39400AA("NM185", m), 2u);
    EXPECT_EQ(CTL39400AA("CLP", m), 0u);
    EXPECT_EQ(CTL39400AN(m, 1), 2u);
    EXPECT_EQ(CTL39400AN(m, 2), 3u);

    EXPECT_EQ(CTL39400AB(m, 3, 1, "ST"), "835");
    // The third argument is a field code, not necessarily an element position: 2 for the ISA gives
    // the control number, which is element 13.
    EXPECT_EQ(CTL39400AB(m, 2, 2, "ISA"), "000000002");
    EXPECT_EQ(CTL39400AB(m, 1, 3, "ST"), "005010X222A1");
    EXPECT_EQ(CTL39400AB(m, 1, 4, "ISA"), "5010");
    EXPECT_EQ(CTL39400AB(m, 3, 10, "HL"), "DOE");           // the NM1*IL after the 3rd HL
    EXPECT_EQ(CTL39400AB(m, 2, 11, "ST"), "SUBMITTER CLINIC");  // NM1*41 of the 2nd set
    // There are three ST segments, so the fourth gives an empty text instead of an error.
    EXPECT_EQ(CTL39400AB(m, 4, 1, "ST"), "");

    EXPECT_EQ(CTL39400AM(m, "TRANSACTIONSETDATE"), "20230101");
    EXPECT_EQ(CTL39400AM(m, "TRANSACTIONSETTIME"), "1200");
    // The ISA ids keep their padding to 15 characters, while the application ids come without any.
    // A caller comparing the two has to trim first.
    EXPECT_EQ(CTL39400AM(m, "INTERCHANGESENDERID"), "SUBMITTER      ");
    EXPECT_EQ(CTL39400AM(m, "INTERCHANGERECEIVERID"), "RECEIVER       ");
    EXPECT_EQ(CTL39400AM(m, "APPLICATIONSENDERID"), "SENDER");
    EXPECT_EQ(CTL39400AM(m, "APPLICATIONRECEIVERID"), "RECEIVER");
    EXPECT_EQ(CTL39400AM(m, "BHTREFID"), "");
}

// Merging the sets of one interchange, cutting out an interchange or a set:
// new arrays over the same bytes, the old one unchanged.
TEST(Model, Reshaping) {
    const Segs one = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2})),
                                         fx::set("837", "0002", fx::body837p({1})),
                                         fx::set("837", "0003", fx::body837p({2}))});
    LoadResult r = load(one);
    const SegmentArray& a = r.segments;
    const std::size_t before = a.size();

    // The set numbers 1, 2, 1, 1, 2 of the source become 1 to 5 in the merged array, which is what
    // lets one index run over all subscribers.
    SegmentArray merged = CTL39400AH(a);
    ItemIndex idx = CTL39400C(merged, ItemKind::Set);
    ASSERT_EQ(idx.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(merged.kind(idx[k]), SegKind::HL22);
        EXPECT_EQ(merged.item(idx[k], ItemKind::Set), int(k + 1));
    }
    EXPECT_EQ(CTL39400AA("ST", merged), 1u);   // later sets' headers are gone
    EXPECT_EQ(CTL39400AN(merged, 1), 1u);      // and so are their billing providers
    EXPECT_EQ(merged.id(merged.size() - 1), "IEA");
    EXPECT_EQ(merged.item(idx[2], ItemKind::File), 3);  // slot 10 kept
    EXPECT_EQ(a.size(), before);
    // Still two entries, because the source keeps its numbers 1, 2, 1, 1, 2; the merge renumbered
    // its own array alone.
    EXPECT_EQ(CTL39400C(a, ItemKind::Set).size(), 2u);

    SegmentArray set2 = CTL39424A(2, a);
    const Segs want2 = fx::set("837", "0002", fx::body837p({1}));
    // The cut set brings its own ST to SE; the four extra segments are ISA, GS, GE and IEA,
    // wrapped around it.
    ASSERT_EQ(set2.size(), want2.size() + 4);
    EXPECT_EQ(set2.id(0), "ISA");
    EXPECT_EQ(set2.id(1), "GS");
    EXPECT_EQ(set2.text(2), want2.front());
    EXPECT_EQ(set2.text(set2.size() - 3), want2.back());
    EXPECT_EQ(set2.id(set2.size() - 2), "GE");
    EXPECT_EQ(set2.id(set2.size() - 1), "IEA");
    for (std::size_t i = 0; i < set2.size(); ++i) {
        bool afterHl22 = i >= 2 + 1 + 4 + 6;  // ISA, GS, ST, 4 header and 6 billing segments
        // A cut-out set starts all three numberings afresh: its HL 22 had file number 3 in the
        // source and reads "1" here. Segments before it read "0", where a loaded array gives an
        // empty text.
        for (ItemKind k : {ItemKind::Set, ItemKind::File, ItemKind::Interchange})
            EXPECT_EQ(set2.itemText(i, k), afterHl22 ? "1" : "0") << i;
    }
    // The file has three sets; a number beyond them gives an empty array.
    EXPECT_TRUE(CTL39424A(4, a).empty());

    const Segs first = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))});
    const Segs last = fx::interchange(2, {fx::set("837", "0001", fx::body837p({1}))});
    LoadResult t = load(fx::cat(first, last), "\r\n");
    SegmentArray second = CTL39405A(2, t.segments);
    // An interchange already has its own envelope, so nothing is added to it, and nothing of its
    // neighbour may come along.
    ASSERT_EQ(second.size(), last.size());
    EXPECT_EQ(second.element(0, 13), "000000002");
    EXPECT_EQ(second.id(second.size() - 1), "IEA");
    // Unlike the cut-out set, this one is not renumbered: two subscribers of the first interchange
    // come before it. Its interchange number is 1, so the index below can start with it.
    EXPECT_EQ(second.item(13, ItemKind::File), 3);  // its HL 22 keeps its numbers
    EXPECT_EQ(CTL39400C(second, ItemKind::Interchange), ItemIndex{13});
    EXPECT_TRUE(CTL39405A(3, t.segments).empty());
}

// Error notes of the overlay, kept through a reshape.
TEST(Model, ErrorNotes) {
    LoadResult r = load(fx::interchange(1, {fx::set("837", "0001", fx::body837p({1}))}));
    SegmentArray a = r.segments;
    // A segment without notes returns a list with one empty string, so testing the list with
    // empty() would not tell whether there are notes.
    EXPECT_EQ(a.segmentNotes(5), std::vector<std::string>{""});
    a.setSegmentNotes(5, {"Segment has data element errors"});
    a.setElementNotes(5, {"Element 3 too long", "x"});
    SegmentArray cut = CTL39405A(1, a);
    EXPECT_EQ(cut.segmentNotes(5), std::vector<std::string>{"Segment has data element errors"});
    EXPECT_EQ(cut.elementNotes(5).front(), "Element 3 too long");
    EXPECT_EQ(r.segments.segmentNotes(5), std::vector<std::string>{""});  // the copy was changed
}

// An institutional claim with 999 lines loads whole: nothing is capped.
TEST(Model, InstitutionalClaimWith999Lines) {
    LoadResult r = load(fx::interchange(1, {fx::set("837", "0001", fx::body837i(999))}), "\r\n");
    const SegmentArray& a = r.segments;
    std::size_t lines = 0, last = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.is(i, "LX")) {
            ++lines;
            // Ends up as the position of the last LX, from which the checks after the loop are
            // counted.
            last = i;
            EXPECT_EQ(a.loopId(i), "2400");
        }
    EXPECT_EQ(lines, 999u);
    EXPECT_EQ(a.element(last, 1), "999");
    EXPECT_EQ(a.component(last + 1, 2, 2), "80053");
    EXPECT_EQ(r.index.size(), 1u);
    // All 999 lines belong to one subscriber, so the item number must still be 1 two segments
    // after the last LX.
    EXPECT_EQ(a.item(last + 2, ItemKind::Set), 1);
    EXPECT_TRUE(r.envelope.setWhole(last));
}

// The splitters differ in base and argument order. CTL39400G takes the number before the separator
// and counts from 0, CTL39400AG takes it last and counts from 1, and CTL39400AX takes it before
// the separator and counts from 1. A number out of range gives an empty text.
TEST(Model, TextOperations) {
    EXPECT_EQ(CTL39400G("NM1*IL*1*DOE", 0, '*'), "NM1");
    EXPECT_EQ(CTL39400G("NM1*IL*1*DOE", 3, '*'), "DOE");
    EXPECT_EQ(CTL39400G("NM1*IL*1*DOE", 4, '*'), "");
    EXPECT_EQ(CTL39400AG("a*b*c", '*', 1), "a");
    EXPECT_EQ(CTL39400AG("a*b*c", '*', 0), "");
    EXPECT_EQ(CTL39400AX("a*b*c", 3, '*'), "c");
    EXPECT_EQ(CTL39400F("a*b*c", '*'), 3u);
    EXPECT_EQ(CTL39400F("a*b*", '*'), 2u);  // a separator as last character does not count
    EXPECT_EQ(CTL39400F("", '*'), 1u);
    EXPECT_EQ(CTL39400AE("SUBLNAME,20,3,10", 1), "SUBLNAME");
    EXPECT_EQ(CTL39400AE("SUBLNAME,20,3,10", 4), "10");
    EXPECT_EQ(CTL39400AE("SUBLNAME", 2), "");
    // Splits at dots and counts from 0, whereas the comma version above counts from 1.
    EXPECT_EQ(CTL39400AW("zq.ini.bak", 0), "zq");
    EXPECT_EQ(CTL39400AW("zq.ini.bak", 2), "bak");
    EXPECT_TRUE(CTL39400AS("a.b"));
    EXPECT_FALSE(CTL39400AS("ab"));
    EXPECT_EQ(CTL39400AT("claims.837"), "claims");
    EXPECT_EQ(CTL39400AT("claims"), "claims");
    // The cut is made at the CR, so the LF stays at the front of the rest.
    EXPECT_EQ(CTL39400AI("first\r\nsecond"), "\nsecond");

    struct Case { const char* value; const char* kind; const char* want; };
    // "$" fills up to two decimals but leaves an empty value empty. "D" turns eight digits into
    // month/day/year and returns the seven digits of 2023011 unchanged, as an unknown kind does
    // with its value.
    const Case af[] = {
        {"12.5", "$", "12.50"}, {"12", "$", "12.00"},     {"12.50", "$", "12.50"},
        {"12.", "$", "12.00"},  {"7", "$", "7.00"},       {"", "$", ""},
        {"20230115", "D", "01/15/2023"}, {"2023011", "D", "2023011"}, {"12.5", "X", "12.5"},
    };
    for (const Case& c : af) EXPECT_EQ(CTL39400AF(c.value, c.kind), c.want) << c.value << c.kind;

    const auto& loops = CTL39400AC();
    EXPECT_EQ(loops.size(), 39u);
    EXPECT_EQ(loops.front(), "1000A");
    // The list holds 2310B twice, so it cannot be turned into a set or used for unique keys
    // without losing an entry.
    EXPECT_EQ(std::count(loops.begin(), loops.end(), "2310B"), 2);
    EXPECT_EQ(loops.back(), "2440");

    const std::vector<std::string> pp{"CSV", "in.837", "OUT", "HO,IC", "base"};
    // The name matches in lower case too. Its value comes from a fixed place in the list, "CSV"
    // from the first and "base" from the fifth, while X12TYPE returns the third argument and an
    // unknown name an empty text.
    EXPECT_EQ(CTL39400AV("parsetype", pp, "837"), "CSV");
    EXPECT_EQ(CTL39400AV("DESTINATIONFILE", pp, "837"), "base");
    EXPECT_EQ(CTL39400AV("X12TYPE", pp, "835"), "835");
    EXPECT_EQ(CTL39400AV("OTHER", pp, "835"), "");
}
