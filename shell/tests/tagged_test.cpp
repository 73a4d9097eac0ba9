/*
 * Checks the functions that read and write values as tagged elements in a string. The writer
 * upper-cases the tag and escapes what would break the element, and the reader finds tags in
 * either case and undoes the escapes. The last tests cover recognising an element declaration and
 * two separate decoders for percent codes and entities.
 */
#include <gtest/gtest.h>

#include "shell/tagged.hpp"

using namespace zq::shell;

TEST(TaggedText, ReadsElementsWithoutRegardToCase) {
    const std::string text = "<a>1</a><A>2</A><B>x</B>";
    EXPECT_EQ(VTX_0001A(text, "a"), "12");   // repeated tags join in order
    EXPECT_EQ(VTX_0001G(text, "a"), 2);
    EXPECT_EQ(VTX_0001H(text, "A", 1), "1");
    EXPECT_EQ(VTX_0001H(text, "a", 2), "2");
    // Occurrences count from 1, so 0 and numbers past the last one both give an empty string.
    EXPECT_EQ(VTX_0001H(text, "a", 3), "");
    EXPECT_EQ(VTX_0001H(text, "a", 0), "");
    EXPECT_EQ(VTX_0001A(text, "C"), "");
    EXPECT_EQ(VTX_0001G(text, "C"), 0);
    EXPECT_EQ(VTX_0001A("<AB>x</AB><A>y</A>", "A"), "y");  // a longer tag is another tag
}

TEST(TaggedText, WritesUpperCasedElement) {
    EXPECT_EQ(VTX_0001B("1.18H", "version"), "<VERSION>1.18H</VERSION>");
    EXPECT_EQ(VTX_0001B("", "Date"), "<DATE></DATE>");
}

// Whatever a value holds, the reader gives it back; plain values are written
// as they are so that other readers of the file see the same bytes.
TEST(TaggedText, ValuesRoundTrip) {
    const char* values[] = {"plain value", "C:\\ZQ\\DATA", "a<b>c", "x</PATH>y", "50%",
                            "%3C stays", "%25", "%%3e", "<PATH>", ""};
    for (const char* v : values) {
        // The neighbouring elements show that a value such as "x</PATH>y" neither ends its own
        // element early nor spills into the next one.
        std::string file = VTX_0001B("before", "x") + VTX_0001B(v, "path") + VTX_0001B("after", "y");
        EXPECT_EQ(VTX_0001A(file, "PATH"), v) << v;
        EXPECT_EQ(VTX_0001H(file, "path", 1), v) << v;
        EXPECT_EQ(VTX_0001G(file, "path"), 1) << v;
        EXPECT_EQ(VTX_0001A(file, "Y"), "after") << v;
    }
    // A percent sign is left alone when it can't be mistaken for an escape, whereas "<" becomes
    // %3C.
    EXPECT_EQ(VTX_0001B("50% & more", "A"), "<A>50% & more</A>");
    EXPECT_EQ(VTX_0001B("a<b", "A"), "<A>a%3Cb</A>");
    // Files written elsewhere read unchanged.
    EXPECT_EQ(VTX_0001A("<STATUS>RUNNING & 5%</STATUS>", "status"), "RUNNING & 5%");
}

TEST(TaggedText, Declaration) {
    // The tag and the keywords match in either case, but the spacing must be exact and the name
    // complete: two blanks or VERSIONS give 0.
    EXPECT_EQ(VTX_0001C("<?xml?><!ELEMENT version (#PCDATA)>", "VERSION"), 1);
    EXPECT_EQ(VTX_0001C("<!element Version (#pcdata)>", "version"), 1);
    EXPECT_EQ(VTX_0001C("<!ELEMENT  VERSION (#PCDATA)>", "VERSION"), 0);
    EXPECT_EQ(VTX_0001C("<!ELEMENT VERSIONS (#PCDATA)>", "VERSION"), 0);
    EXPECT_EQ(VTX_0001C("", "VERSION"), 0);
}

TEST(TaggedText, EntityAndPercentDecoding) {
    // Only the upper-case codes are decoded, so %3e stays as it is.
    EXPECT_EQ(VTX_0001I("a%3Eb%3Cc%3e"), "a>b<c%3e");
    struct Case { const char* in; const char* out; };
    // Text produced from &amp; isn't decoded a second time: "&amp;lt;" ends as "&LT;", not "<". A
    // name between two semicolons becomes an entity instead, so ";GT;" turns into "&gt;".
    const Case cases[] = {
        {"x&lt;BR&gt;y", "x<BR>y"},
        {"&AMP;GT;", "&GT;"},
        {"&amp;lt;", "&LT;"},
        {"a&gt;b&LT;c", "a>b<c"},
        {"1;GT;2;lt;3", "1&gt;2&lt;3"},
        {"no entities & here;", "no entities & here;"},
    };
    for (const auto& c : cases) EXPECT_EQ(VTX_0001J(c.in), c.out) << c.in;
}
