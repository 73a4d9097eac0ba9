// The delimited and XML loaders of the basic conversion.
#include <gtest/gtest.h>

#include "conversion/bcu_sources.hpp"
#include "conversion/tests/testing.hpp"

namespace zq::conversion {
namespace {

using testing::ConvDir;

struct Loader : ConvDir {
    std::vector<std::vector<std::string>> load(const std::string& bytes, const DelimitedOptions& o = {}) {
        write("in.txt", bytes);
        ConversionLog log(s(), {});
        log.capture(true);
        ImportedRecords r;
        EXPECT_TRUE(loadDelimited(r, file("in.txt"), "in.txt", o, log));
        messages = log.captured();
        r.setFieldCount(r.mostFields());
        std::vector<std::vector<std::string>> out;
        std::vector<std::string> v;
        for (long n = 1; n <= r.count(); ++n) {
            int have = r.read(n, v);
            out.emplace_back(v.begin() + 1, v.begin() + 1 + have);
        }
        return out;
    }
    std::vector<std::string> messages;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(Loader, QuotedFieldsAndLineEnds) {
    const Rows want = {{"a", "b,c", "d"}, {"say \"hi\"", "", "x"}, {"1", "2", ""}};
    EXPECT_EQ(load("a,\"b,c\",d\r\n\"say \"\"hi\"\"\",,x\r\n1,2,\r\n"), want) << "CR LF";
    EXPECT_EQ(load("a,\"b,c\",d\n\"say \"\"hi\"\"\",,x\n1,2,"), want) << "LF only, no line end at the end";
    EXPECT_EQ(load("\r\na,\"b,c\",d\r\n\r\n\"say \"\"hi\"\"\",,x\n  \n1,2,\r\n\x1a"), want) << "blank lines";
    EXPECT_EQ(load("5'10\",\"two\r\nlines\"\n"), (Rows{{"5'10\"", "two lines"}}))
        << "a quote inside a field is text; a quoted line end is a blank";
}

TEST_F(Loader, ControlBytesAreReportedAndDropped) {
    EXPECT_EQ(load("a\x07" "b,c\n"), (Rows{{"ab", "c"}}));
    EXPECT_TRUE(testing::contains(messages, "Cfile <ERROR> FC-Fread Control Character # 7"));
    EXPECT_TRUE(testing::contains(messages, "Position : 1"));
    EXPECT_EQ(load("\"a\x07" "b c\",d\x01" "e\n"), (Rows{{"ab c", "de"}})) << "inside and after quotes";
    DelimitedOptions tabs;
    tabs.fieldDelimiter = '\t';
    EXPECT_EQ(load("\"a\tb\"\tc d\t\"x\r\ny\"\n", tabs), (Rows{{"a\tb", "c d", "x y"}}))
        << "a quoted tab delimiter is text, a quoted line end a blank";
}

TEST_F(Loader, OtherDelimitersAndFieldCount) {
    DelimitedOptions o;
    o.fieldDelimiter = '|';
    o.recordDelimiter = '~';
    EXPECT_EQ(load("a|b~c|d~\r\n", o), (Rows{{"a", "b"}, {"c", "d"}})) << "record delimiter ~";
    DelimitedOptions counted;
    counted.recordFieldCount = 2;
    EXPECT_EQ(load("a,b,c,d\n", counted), (Rows{{"a", "b"}, {"c", "d"}})) << "a new record after RECORDFIELDCOUNT=";
    DelimitedOptions parsed;
    parsed.recordParse = true;
    parsed.parseDelimiter = '|';
    parsed.parsePositions = {0, 2, 0};
    EXPECT_EQ(load("A|B|C,x|y\n", parsed), (Rows{{"B", "xy"}}));
}

TEST_F(Loader, UnreadableFileIsReported) {
    ConversionLog log(s(), {});
    log.capture(true);
    ImportedRecords r;
    EXPECT_FALSE(loadDelimited(r, file("missing.txt"), "missing.txt", {}, log));
    EXPECT_TRUE(testing::contains(log.captured(), "Cfile <ERROR> FC-Open #02"));
    EXPECT_TRUE(testing::contains(log.captured(), "File : missing.txt"));
}

TEST_F(Loader, XmlClaims) {
    write("in.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<EXPORT><claim><LAST>O&apos;Neil</LAST><first>Ren\xc3\xa9</first><LINE><CODE>99213</CODE></LINE>"
          "<LINE><CODE>99214</CODE></LINE><OTHER>x</OTHER></claim>"
          "<CLAIM><LAST>DOE</LAST></CLAIM></EXPORT>");
    std::vector<BcuField> fields(3);
    fields[0].sequence = 1;
    fields[0].parsePosition = "LAST";
    fields[1].sequence = 2;
    fields[1].parsePosition = "FIRST";
    fields[2].sequence = 3;
    fields[2].parsePosition = "CODE";
    ConversionLog log(s(), {});
    ImportedRecords r;
    ASSERT_TRUE(loadXml(r, file("in.xml"), "in.xml", fields, 3, log));
    r.setFieldCount(3);
    ASSERT_EQ(r.count(), 2);
    std::vector<std::string> v;
    r.read(1, v);
    EXPECT_EQ(v[1], "O'Neil");
    EXPECT_EQ(v[2], "Ren\xe9") << "UTF-8 becomes the single-byte text of the tables";
    EXPECT_EQ(v[3], "99214") << "the last element read wins";
    r.read(2, v);
    EXPECT_EQ(v[1], "DOE");
    EXPECT_EQ(v[2], "");

    write("bad.xml", "<CLAIM><LAST>DOE</CLAIM>");
    ConversionLog log2(s(), {});
    ImportedRecords r2;
    EXPECT_FALSE(loadXml(r2, file("bad.xml"), "bad.xml", fields, 3, log2));
    EXPECT_TRUE(testing::contains(log2.runText(), "BCU XML Source File : bad.xml cannot be read"));
}

}  // namespace
}  // namespace zq::conversion
