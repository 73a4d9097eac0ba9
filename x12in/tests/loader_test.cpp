// The loader: header search, separators, line breaks, bad input, envelope
// checks, the progress meter and the file operations.
#include <gtest/gtest.h>

#include "x12in/loader.hpp"
#include "x12in/tests/fixtures.hpp"

using namespace zq::x12in;
using fx::Segs;

namespace {

// Segment texts with the separators written back as "*" and ":".
std::vector<std::string> texts(const SegmentArray& a) {
    std::vector<std::string> out;
    const Separators& s = a.separators();
    for (auto seg : a) {
        std::string t(seg.text());
        for (char& c : t) c = c == s.element ? '*' : c == s.component ? ':' : c;
        out.push_back(t);
    }
    return out;
}

bool mentions(const LoadResult& r, const std::string& fragment) {
    for (const Problem& p : r.problems)
        if (p.text.find(fragment) != std::string::npos) return true;
    return false;
}

const Segs& sample837() {
    static const Segs s =
        fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))});
    return s;
}

}  // namespace

// However segments end or lines wrap, the file loads into the same model,
// and a header wrapped anywhere yields the right separators.
TEST(Loader, SameModelWhateverTheLineBreaks) {
    const std::string flat = fx::join(sample837());
    const LoadResult base = loadBytes(flat, "flat.837");
    ASSERT_TRUE(base.whole()) << base.report();
    ASSERT_EQ(base.segments.size(), sample837().size());
    const std::vector<std::string> want = texts(base.segments);
    EXPECT_EQ(want, sample837());

    struct Case {
        const char* name;
        std::string bytes;
        Separators seps;
    };
    const Separators std{'~', '*', ':'};
    const Case cases[] = {
        {"CR LF after every terminator", fx::join(sample837(), "\r\n"), std},
        {"LF after every terminator", fx::join(sample837(), "\n"), std},
        {"wrapped at 80 columns", fx::wrap(flat, 80), std},
        // Breaks at 52 and 104 put a second CR LF inside the stretch that a
        // probe counting line breaks once would skip.
        {"wrapped at 52 columns", fx::wrap(flat, 52), std},
        {"wrapped at 105 columns (break before the terminator)", fx::wrap(flat, 105), std},
        {"byte-order mark and blank lines", "\xEF\xBB\xBF\r\n\r\n" + flat, std},
        {"leading CR LF", "\r\n" + flat, std},
        {"line feed as terminator", fx::join(sample837(), "", '*', ':', '\n'), {'\n', '*', ':'}},
        {"CR as terminator, LF after it", fx::join(sample837(), "\n", '*', ':', '\r'), {'\r', '*', ':'}},
        {"other printable separators", fx::join(sample837(), "\r\n", '|', '>', '\''), {'\'', '|', '>'}},
        // Control bytes as separators are kept in the texts (they are the
        // separators), only other control bytes are dropped.
        {"control-byte separators", fx::join(sample837(), "\r\n", '\x1D', '\x1F', '\x1C'),
         {'\x1C', '\x1D', '\x1F'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadResult r = loadBytes(c.bytes, "x.837");
        ASSERT_TRUE(r.x12) << r.report();
        EXPECT_TRUE(r.whole()) << r.report();
        EXPECT_TRUE(r.problems.empty()) << r.report();
        EXPECT_EQ(r.segments.separators(), c.seps);
        EXPECT_EQ(texts(r.segments), want);
        EXPECT_EQ(r.index, base.index);
        EXPECT_EQ(r.segments.element(2, 1), "837");
        ASSERT_EQ(r.segments.id(20), "CLM");
        EXPECT_EQ(r.segments.component(20, 5, 2), "B");  // CLM05-2 of the first claim
    }
}

// Bad input gives a clear message naming the file; a loose but readable
// header and leading text load with a warning.
TEST(Loader, BadInputIsNamed) {
    std::string flat = fx::join(sample837());
    std::string alnumTerm = flat;
    alnumTerm[105] = 'X';
    std::string sameSeps = flat;
    sameSeps[104] = '*';
    Segs loose = sample837();
    loose[0] = "ISA*00**00**ZZ*SUB*ZZ*REC*230101*1200*^*00501*000000001*0*P*:";

    struct Case {
        const char* name;
        std::string bytes;
        bool searchIsa;
        bool x12;
        std::string fragment;
    };
    const Case cases[] = {
        {"empty", "\r\n", true, false, "bad.x12: the file is empty"},
        {"not X12", "Dear claims office,\r\nplease find...", true, false,
         "bad.x12 ISA segment is unreadable. This may not be a standard X12 file."},
        {"header cut short", flat.substr(0, 60), true, false,
         "bad.x12: segment 1 (ISA): the file ends inside its ISA segment"},
        {"letter as terminator", alnumTerm, true, false, "bad.x12: segment 1 (ISA): unknown separators"},
        {"sub-element separator equal to element separator", sameSeps, true, false,
         "unknown separators"},
        {"header without fixed widths", fx::join(loose), true, true,
         "bad.x12: segment 1 (ISA): the ISA segment's fields are not of fixed width"},
        {"mail text before the header", "Subject: claims\r\n\r\n" + flat, true, true,
         "bad.x12: 19 bytes before the ISA segment are not X12 and are skipped"},
        {"mail text before the header, no search", "Subject: claims\r\n\r\n" + flat, false, false,
         "ISA segment is unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOptions o;
        o.searchIsa = c.searchIsa;
        LoadResult r = loadBytes(c.bytes, "bad.x12", o);
        EXPECT_EQ(r.x12, c.x12);
        EXPECT_TRUE(mentions(r, c.fragment)) << r.report();
        if (c.x12) {
            EXPECT_TRUE(r.whole()) << r.report();  // warnings only
            EXPECT_EQ(r.segments.size(), sample837().size());
        } else {
            EXPECT_FALSE(r.whole());
            EXPECT_TRUE(r.segments.empty());
        }
    }
}

// Envelope faults: each is an error naming the file and the segment, and
// only the transaction set that did not load whole is refused.
TEST(Loader, EnvelopeFaultsMarkWhatDidNotLoadWhole) {
    const Segs good = fx::interchange(7, {fx::set("837", "0001", fx::body837p({1})),
                                          fx::set("837", "0002", fx::body837p({2}))});
    const std::size_t se1 = 2 + fx::set("837", "0001", fx::body837p({1})).size() - 1;
    const std::size_t se2 = good.size() - 3;
    ASSERT_EQ(good[se1].substr(0, 3), "SE*");
    ASSERT_EQ(good[se2].substr(0, 3), "SE*");

    struct Case {
        const char* name;
        Segs segs;
        std::string fragment;
        bool set1Whole, set2Whole;
    };
    auto with = [&](std::size_t i, std::string s) {
        Segs t = good;
        t[i] = std::move(s);
        return t;
    };
    Segs cut(good.begin(), good.begin() + static_cast<long>(se1 + 22));  // into its first claim
    const Case cases[] = {
        {"SE01 disagrees", with(se1, "SE*99*0001"),
         "f.837: segment " + std::to_string(se1 + 1) +
             " (SE): segment count disagrees: SE01 gives 99, transaction set 0001 holds " +
             std::to_string(se1 - 1) + " segments",
         false, true},
        {"SE02 disagrees", with(se2, good[se2].substr(0, good[se2].size() - 4) + "0009"),
         "(SE): SE02 \"0009\" does not match ST02 \"0002\"", true, false},
        {"GE01 disagrees", with(good.size() - 2, "GE*3*7"),
         "(GE): transaction set count disagrees: GE01 gives \"3\", functional group 7 holds 2", true,
         true},
        {"IEA02 disagrees", with(good.size() - 1, "IEA*1*000000008"),
         "(IEA): IEA02 \"000000008\" does not match ISA13 \"000000007\"", true, true},
        {"truncated in the second set", cut,
         "f.837: segment " + std::to_string(se1 + 2) +
             " (ST): transaction set 837 0002 has no SE (the file is truncated)",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadResult r = loadBytes(fx::join(c.segs, "\r\n"), "f.837");
        ASSERT_TRUE(r.x12);
        EXPECT_FALSE(r.whole());
        EXPECT_TRUE(mentions(r, c.fragment)) << r.report();
        ASSERT_EQ(r.envelope.sets.size(), 2u);
        EXPECT_EQ(r.envelope.sets[0].whole, c.set1Whole);
        EXPECT_EQ(r.envelope.sets[1].whole, c.set2Whole);
        // A claim of each set (its CLM segment) answers as its set does.
        std::size_t clm1 = 0, clm2 = 0;
        for (std::size_t i = 0; i < r.segments.size(); ++i)
            if (r.segments.is(i, "CLM")) (i < se1 ? clm1 : clm2) = i;
        EXPECT_EQ(r.envelope.setWhole(clm1), c.set1Whole);
        EXPECT_EQ(r.envelope.setWhole(clm2), c.set2Whole);
    }
    // The truncated file also misses its GE and IEA.
    LoadResult r = loadBytes(fx::join(cut), "f.837");
    EXPECT_TRUE(mentions(r, "(GS): functional group 7 has no GE (the file is truncated)"));
    EXPECT_TRUE(mentions(r, "(ISA): interchange 000000007 has no IEA (the file is truncated)"));
}

// The last segment without its terminator still loads (with a warning);
// segments outside any set are pointed out.
TEST(Loader, LooseEndsAreWarnings) {
    std::string flat = fx::join(sample837());
    flat.pop_back();  // IEA*1*000000001 without "~"
    LoadResult r = loadBytes(flat + "\r\n", "end.837");
    EXPECT_TRUE(r.whole()) << r.report();
    EXPECT_EQ(r.segments.size(), sample837().size());
    EXPECT_TRUE(mentions(r, "end.837: segment " + std::to_string(sample837().size()) +
                                " (IEA): the file ends without a segment terminator after it"));

    Segs stray = sample837();
    stray.insert(stray.end() - 2, {"NTE*ADD*NOTE ONE", "NTE*ADD*NOTE TWO"});
    LoadResult s = loadBytes(fx::join(stray), "stray.837");
    EXPECT_TRUE(mentions(s, "(NTE): segments " + std::to_string(stray.size() - 3) + " to " +
                                std::to_string(stray.size() - 2) +
                                " lie outside any transaction set"))
        << s.report();
}

// Several interchanges in one file; one with other separators is refused
// by name, the others load whole.
TEST(Loader, SeveralInterchanges) {
    const Segs a = fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))});
    const Segs b = fx::interchange(2, {fx::set("837", "0001", fx::body837p({1})),
                                       fx::set("837", "0002", fx::body837p({1}))});
    LoadResult r = loadBytes(fx::join(a, "\r\n") + fx::join(b, "\r\n"), "two.837");
    ASSERT_TRUE(r.whole()) << r.report();
    ASSERT_EQ(r.envelope.interchanges.size(), 2u);
    EXPECT_EQ(r.envelope.interchanges[1].isa, a.size());
    EXPECT_EQ(r.envelope.interchanges[1].control, "000000002");
    EXPECT_EQ(r.envelope.sets.size(), 3u);

    LoadResult m = loadBytes(fx::join(a) + fx::join(b, "", '|', '>', '~'), "mixed.837");
    EXPECT_TRUE(mentions(m, "mixed.837: segment " + std::to_string(a.size() + 1) +
                                " (ISA): this interchange header is not a 106-character ISA"))
        << m.report();
    EXPECT_TRUE(m.envelope.interchanges[0].whole);
    EXPECT_FALSE(m.envelope.setWhole(a.size() + 5));
}

// A later header cut short or led by a blank is measured before any of its
// bytes are read: refused as foreign, never read past its end. ("any 837
// followed by the 8 bytes ' ISA*00~'" once read byte 104 of a 7-byte segment.)
TEST(Loader, ShortOrBlankLedLaterHeaderIsForeign) {
    const std::string base = fx::join(sample837());
    const std::string full = fx::join(fx::interchange(2, {fx::set("837", "0001", fx::body837p({1}))}));
    const std::string tails[] = {" ISA*00~", "ISA*00~", "ISA~", " " + full.substr(0, full.find('~') + 1),
                                 "ISA*" + std::string(120, 'X') + "~"};
    for (const std::string& tail : tails) {
        LoadResult r = loadBytes(base + tail, "tail.837");
        EXPECT_TRUE(mentions(r, "not a 106-character ISA")) << tail << "\n" << r.report();
        EXPECT_TRUE(r.envelope.interchanges.at(0).whole) << tail;
    }
}

// The meter of a whole-file load: opened with the file name, moved up to
// 100 in whole percentages, closed once. A block load shows none.
TEST(Loader, ProgressMeter) {
    struct Meter : LoadProgress {
        std::vector<std::string> opened;
        std::vector<int> moves;
        int closed = 0;
        void open(const std::string& title, const std::string& text) override {
            opened = {title, text};
        }
        void percent(int v) override { moves.push_back(v); }
        void close() override { ++closed; }
    } meter;
    LoadOptions o;
    o.progress = &meter;
    const Segs big = fx::interchange(1, {fx::set("837", "0001", fx::body837p({40}))});
    LoadResult r = loadBytes(fx::join(big, "\r\n"), "big.837", o);
    ASSERT_TRUE(r.whole());
    EXPECT_EQ(meter.opened, (std::vector<std::string>{"Please Wait..", "Loading File big.837"}));
    ASSERT_GE(meter.moves.size(), 50u);
    EXPECT_TRUE(std::is_sorted(meter.moves.begin(), meter.moves.end()));
    EXPECT_EQ(std::adjacent_find(meter.moves.begin(), meter.moves.end()), meter.moves.end());
    EXPECT_EQ(meter.moves.back(), 100);
    EXPECT_EQ(meter.closed, 1);

    Meter none;
    std::vector<Problem> problems;
    std::string text = fx::join(big);
    loadSegments(ByteBuffer(text.begin(), text.end()), "b", {'~', '*', ':'}, 200, text.size(),
                 true, &none, problems);
    EXPECT_TRUE(none.moves.empty());
    EXPECT_EQ(none.closed, 0);
}

// The file operations: the ISA tests and search, the separator reader, the
// counter and the loader with its block mode.
TEST(LoaderFiles, SystemOperations) {
    fx::TempDir dir;
    const std::string flat = fx::join(sample837(), "\r\n");
    auto plain = dir.write("plain.837", flat);
    auto led = dir.write("led.837", "\xEF\xBB\xBF\r\n" + fx::wrap(fx::join(sample837()), 80));
    auto noisy = dir.write("noisy.txt", "Claims attached:\r\n" + flat);
    auto medco = dir.write("medco.x12", "ISA 00 0000000000 00");
    auto missing = dir.path / "missing.837";

    EXPECT_TRUE(CTL39400AK(plain));
    EXPECT_TRUE(CTL39400AK(led));  // after a byte-order mark and a line break
    EXPECT_FALSE(CTL39400AK(noisy));
    EXPECT_FALSE(CTL39400AK(missing));
    EXPECT_TRUE(CTL39400AO(medco));
    EXPECT_FALSE(CTL39400AO(plain));
    EXPECT_EQ(CTL39400AJ(plain), 0u);
    EXPECT_EQ(CTL39400AJ(led), 5u);
    EXPECT_EQ(CTL39400AJ(noisy), 18u);
    EXPECT_EQ(CTL39400AJ(missing), 0u);

    EXPECT_EQ(CTL39400J(led, 1, 5), '~');
    EXPECT_EQ(CTL39400J(led, 2, 5), '*');
    EXPECT_EQ(CTL39400J(led, 3, 5), ':');
    EXPECT_EQ(CTL39400J(led, 101, 5), '\xEF');
    EXPECT_EQ(CTL39400J(plain, 103, 0), 'A');
    EXPECT_EQ(CTL39400J(missing, 1, 0), ' ');
    EXPECT_EQ(CTL39400I(plain, {'~', '*', ':'}, 0), sample837().size());
    EXPECT_EQ(CTL39400I(missing, {'~', '*', ':'}, 0), 0u);

    LoadResult gone = loadFile(missing);
    EXPECT_FALSE(gone.x12);
    EXPECT_TRUE(mentions(gone, missing.string() + " File Not Found (1)"));

    // A file with its ISA after a line break loads whole, with its items
    // numbered as any other (not as a block).
    LoadResult whole = loadFile(led);
    ASSERT_TRUE(whole.whole()) << whole.report();
    EXPECT_EQ(whole.isaOffset, 5u);
    EXPECT_EQ(whole.index.size(), 2u);
    EXPECT_EQ(CTL39400B(led, {'~', '*', ':'}, 5, 0, false).index, whole.index);

    // A block: the second claim's stretch, from its HL to the SE.
    LoadResult file = loadFile(plain);
    std::size_t hl = whole.index[1];
    std::uint64_t from = *file.segments.fileOffset(hl);
    std::uint64_t to = file.segments.startOffset(file.envelope.sets[0].se);
    LoadResult block = CTL39400B(plain, {'~', '*', ':'}, from, to, true);
    ASSERT_EQ(block.segments.size(), file.envelope.sets[0].se - hl);
    EXPECT_EQ(block.segments.id(0), "HL");
    EXPECT_EQ(block.segments.fileOffset(0), from);
    EXPECT_TRUE(block.problems.empty()) << block.report();
    for (std::size_t i = 0; i < block.segments.size(); ++i)
        EXPECT_EQ(block.segments.item(i, ItemKind::Set), 1);
}
