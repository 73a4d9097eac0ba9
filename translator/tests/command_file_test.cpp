// Command-file keys: what each line gives, in the reader's order of tests.
#include <gtest/gtest.h>

#include "shell/keyfile.hpp"
#include "translator/command_file.hpp"
#include "translator/tests/support.hpp"

namespace zq::translator {
namespace {

using K = CommandKey;

CommandValues parse(const std::string& text) {
    return readCommandValues(shell::KeyFile::fromText(text, 256));
}

struct KeyCase {
    const char* file;     // command file text
    K key;
    const char* value;    // expected value
};

TEST(CommandFileTest, KeysAndTheirValues) {
    const KeyCase cases[] = {
        // conversions: prefix of the value, one setting for BCU and DBF
        {"convertbcu=carrierbatch\n", K::ConvertBcu, "B"},
        {"CONVERTDBF=Carrier\n", K::ConvertBcu, "B"},
        {"CONVERTDBF=RELEASE\nCONVERTBCU=CARRIER\n", K::ConvertBcu, "C"},
        {"CONVERTBCU=YES\n", K::ConvertBcu, "A"},
        {"CONVERTNCU=RELEASE\n", K::ConvertNcu, "C"},
        {"CONVERTFCU=CARRIER\n", K::ConvertFcu, "B"},
        {"CONVERTACU=carrier\n", K::ConvertAcu, "B"},
        {"REM nothing\n", K::ConvertBcu, ""},
        // processing letters
        {"PROCESSDATA=CARRIER\n", K::ProcessData, "B"},
        {"PROCESSDATA=RELEASE\n", K::ProcessData, "C"},
        {"PROCESSDATA=CLEARINGSERVICEBATCH\n", K::ProcessData, "D"},
        {"PROCESSDATA=GENERAL\n", K::ProcessData, "E"},
        {"PROCESSDATA=SECONDARYCARRIERBATCH\n", K::ProcessData, "F"},
        {"PROCESSDATA=SECONDARYCARRIER\n", K::ProcessData, "A"},
        // YES and ON switches
        {"COMPILEX12837=Y\n", K::CompileX12837, "A"},
        {"COMPILEX12837=yes please\n", K::CompileX12837, "B"},
        {"COMPILEX12278=YES\n", K::CompileX12278, "B"},
        {"DBOCOMPILE=YES\n", K::DatabaseCompile, "B"},
        {"DATABASECOMPILE=NO\nDBOCOMPILE=YES\n", K::DatabaseCompile, "A"},
        {"X12SCAN=YES\n", K::X12Scan, "B"},
        {"statuslog=on\n", K::StatusLog, "B"},
        {"COMMANDLOG=OFF\n", K::CommandLog, "A"},
        // display letters
        {"DISPLAY=ICON\n", K::Display, "B"},
        {"DISPLAY=OFF\n", K::Display, "C"},
        {"DISPLAY=WINDOW\n", K::Display, "D"},
        {"DISPLAY=DIALOG\n", K::Display, "A"},
        {"DISPLAY=SOMETHING\n", K::Display, "A"},
        // texts: case kept or upper-cased; the first line wins; indented
        {"  DIRECTORY=/Data/One\nDIRECTORY=/data/two\n", K::Directory, "/Data/One"},
        {"provider=P0000abc\n", K::Provider, "P0000abc"},
        {"CLEARINGSERVICE=Cs000002\n", K::ClearingService, "Cs000002"},
        {"SECONDARYCARRIER=I0000009\n", K::SecondaryCarrier, "I0000009"},
        {"inpath=/in/dir\n", K::InPath, "/IN/DIR"},
        {"JOB#=42a\n", K::JobNumber, "42A"},
        {"JOBCONTROL=on\n", K::JobControl, "ON"},
        {"JOBCONTROLDIRECTORY=/jobs\n", K::JobControlDirectory, "/JOBS"},
        {"DESTINATIONFILE=out.tcf\n", K::DestinationFile, "OUT.TCF"},
        // keys without "=": the text after the letters
        {"FORMAT a.tcf,b.htm,html\n", K::Format, " A.TCF,B.HTM,HTML"},
        {"DOCUMENT /tmp/doc\n", K::Document, " /TMP/DOC"},
        {"X12REPORT=yes\n", K::X12Report, "=YES"},
        {"RUN=notepad.exe\n", K::Run, "NOTEPAD.EXE"},
        {"RUN=X\nRUN=prep.sh -a\n", K::Run, "PREP.SH -A"},
        {"RUN\n", K::Run, ""},
    };
    for (const KeyCase& c : cases) {
        CommandValues v = parse(c.file);
        EXPECT_EQ(v.get(c.key), c.value) << c.file;
        EXPECT_EQ(CTL52000A(c.key, v), c.value) << c.file;
    }
    // Every value also as written: files the run creates and the RUN=
    // program's arguments keep the user's letters.
    const KeyCase written[] = {
        {"jobcontrolfile=Job.xml\n", K::JobControlFile, "Job.xml"},
        {"JOBCONTROLDIRECTORY=/Jobs\n", K::JobControlDirectory, "/Jobs"},
        {"DESTINATIONFILE=out/Copy.tcf\n", K::DestinationFile, "out/Copy.tcf"},
        {"OUTFILE=batch.x12\n", K::OutFile, "batch.x12"},
        {"FORMAT a.tcf,b.htm,html\n", K::Format, " a.tcf,b.htm,html"},
        {"RUN=/bin/cp a.xml Snap\n", K::Run, "/bin/cp a.xml Snap"},
        {"provider=P0000abc\n", K::Provider, "P0000abc"},
        {"COMPILEX12837=yes\n", K::CompileX12837, "B"},
    };
    for (const KeyCase& c : written) EXPECT_EQ(parse(c.file).written(c.key), c.value) << c.file;
    // A value beyond column 256 is lost.
    CommandValues longLine = parse("DIRECTORY=" + std::string(250, 'd') + "XYZ\n");
    EXPECT_EQ(longLine.get(K::Directory), std::string(246, 'd'));
}

TEST(CommandFileTest, LoadListKeepsFileOrderAndSkipsBareLines) {
    CommandValues v = parse("LOADACU=First.acu\nLOADACU=\nLOADBCU=second.BCU\n  loadacu=third.acu\n");
    ASSERT_EQ(v.loadList, (std::vector<std::string>{"First.acu", "second.BCU", "third.acu"}));
    // One empty entry is replaced by the first value; otherwise appended.
    EXPECT_EQ(CTL52000A(v, {""}), v.loadList);
    EXPECT_EQ(CTL52000A(v, {"x"}), (std::vector<std::string>{"x", "First.acu", "second.BCU", "third.acu"}));
    EXPECT_EQ(CTL52000A(CommandValues{}, {"kept"}), std::vector<std::string>{"kept"});
}

TEST(CommandFileTest, MissingFileGivesEmptyValues) {
    testing::DataDirectory d(false);
    CommandValues v = readCommandFile(d.s(), "nothere.cmd");
    EXPECT_FALSE(v.found);
    for (const CommandKeyDef& def : kCommandKeys) EXPECT_EQ(v.get(def.key), "") << def.text;
    // A name in another case is found through the path layer.
    d.write("Run.CMD", "STATUSLOG=ON\r\n");
    EXPECT_TRUE(readCommandFile(d.s(), "RUN.cmd").is(K::StatusLog, 'B'));
}

}  // namespace
}  // namespace zq::translator
