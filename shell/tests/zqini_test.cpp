/*
 * Pins down how zq.ini text becomes settings strings, single values and a data directory. Three
 * tests run tables of cases: a short text goes through KeyFile::fromText with a limit of 80
 * characters, then into ZQINI or ZQINIA, and one letter or the whole answer is compared. The last
 * test writes real files and reads them with buildSettings, passing the first directory's result
 * into the second. Positions in the letter table count from 1, while direct indexes into the
 * strings count from 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/keyfile.hpp"
#include "shell/zqini.hpp"

using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// Starts from the default strings on each call, so no case depends on the one before it.
std::string ini(std::string_view text, int mode, std::string_view id = "?") {
    return ZQINI(KeyFile::fromText(text, 80), mode, id, SettingsStrings::defaults());
}

// Takes a position from 1 up and gives '-' when the string is shorter, so a wrong length shows as
// a failed comparison instead of a read past the end.
char letter(std::string_view text, int mode, int pos, std::string_view id = "?") {
    std::string s = ini(text, mode, id);
    return pos <= static_cast<int>(s.size()) ? s[static_cast<size_t>(pos) - 1] : '-';
}

}  // namespace

TEST(ZqIni, DefaultsAndMissingFile) {
    SettingsStrings d = SettingsStrings::defaults();
    EXPECT_EQ(d.isysini, "BAABA$AAAAAAAAAA");
    EXPECT_EQ(d.ihcfaini.size(), 64u);
    EXPECT_EQ(d.ihcfaini.substr(0, 30), "AAAAAAABAABAAABAAAAAAAAAAAAAGA");
    EXPECT_EQ(d.iset8ini, "AAAB" + std::string(12, 'A'));
    EXPECT_EQ(d.ix12ini.size(), 64u);

    KeyFile none;   // no zq.ini
    SettingsStrings in = d;
    in.isysini[1] = 'J';  // the string passed in is returned as it is
    EXPECT_EQ(ZQINI(none, 1, "?", in), in.isysini);
    for (int mode : {2, 3, 4, 5, 6, 7, 8, 9, 20}) EXPECT_EQ(ZQINI(none, mode, "?", in), *in.byMode(mode));
    // Without a file the text modes still answer at a fixed width: 48 blanks for modes 10 and 12,
    // two for 13 and one for 17. Modes 21 and 28 answer "0", and a number outside the known modes,
    // such as 99, gives an empty string.
    EXPECT_EQ(ZQINI(none, 10, "?", in), std::string(48, ' '));
    EXPECT_EQ(ZQINI(none, 12, "?", in), std::string(48, ' '));
    EXPECT_EQ(ZQINI(none, 13, "?", in), "  ");
    EXPECT_EQ(ZQINI(none, 17, "?", in), " ");
    EXPECT_EQ(ZQINI(none, 21, "?", in), "0");
    EXPECT_EQ(ZQINI(none, 28, "?", in), "0");
    EXPECT_EQ(ZQINI(none, 99, "?", in), "");
    EXPECT_EQ(ZQINIA(none, 1, "C:\\ZQ"), "C:\\ZQ");
}

TEST(ZqIni, LettersBySectionAndKey) {
    struct Case { const char* text; int mode; const char* id; int pos; char want; };
    // The order of lines matters in these cases. COMMAND=0 ends the effect of [SYSTEM], so a
    // PASSWORD line after it leaves letter 8 at 'A'. Sections with an id count only when the same
    // id is asked for. Where one value begins with another, as CLEARING and CLEARINGGROUP do, the
    // two must still give different letters, 'H' and 'D'. TOPOFFSET goes up one letter per 5: 5
    // gives 'B', 50 gives 'K' and 55 gives 'L', while 0 has its own letter 'Z' and 7, not a
    // multiple of 5, leaves the default 'A'.
    const Case cases[] = {
        {"[SYSTEM]\nPURGESYSTEM=CLEARING", 1, "?", 2, 'H'},
        {"[SYSTEM]\nPURGESYSTEM=CLEARINGGROUP", 1, "?", 2, 'D'},
        {"[SYSTEM]\nPURGESYSTEM=CARRIERGROUP", 1, "?", 2, 'E'},
        {"[SYSTEM]\nPURGESYSTEM=CARRIER", 1, "?", 2, 'I'},
        {"[system]\n  purgesystem=all  ", 1, "?", 2, 'J'},
        {"[SYSTEM]\nANALIZER=ONCE", 1, "?", 14, 'B'},          // a longer value counts
        {"[SYSTEM]\nPASSWORD=YES", 1, "?", 8, 'B'},
        {"[SYSTEM]\nOPTION=CHIROPRACTIC", 1, "?", 15, 'E'},
        {"[SYSTEM]\nUNITS=FRACTIONAL\nUNITS=WHOLE", 1, "?", 13, 'A'},   // later line wins
        {"[SYSTEM]\n[UNKNOWN]\nPASSWORD=YES", 1, "?", 8, 'B'},   // unknown header: no change
        {"[STATEMENT]\nPASSWORD=YES", 1, "?", 8, 'A'},
        {"[SYSTEM]\nCOMMAND=0\nPASSWORD=YES", 1, "?", 8, 'A'},
        {"PASSWORD=YES", 1, "?", 8, 'A'},                        // no section active
        {"[ENROLLMENT SCREEN]\nLOCATE=NAME", 2, "?", 1, 'B'},
        {"[CLAIM SCREEN]\nMODE=LEDGER\nSCREEN=TYPE3", 3, "?", 1, 'B'},
        {"[CLAIM SCREEN]\nMODE=LEDGER\nSCREEN=TYPE3", 3, "?", 2, 'C'},
        {"[PROCESSING]\ncheckdob=on", 4, "?", 3, 'B'},
        {"[PROCESSING]\ncheckdob = on", 4, "?", 3, 'A'},         // inner blanks count
        {"[PROCESSING]\nCHECKPAYERID=ON", 4, "?", 10, 'B'},
        {"[PROCESSING-I0000001]\nCHECKNAME=ON", 4, "I0000001", 1, 'B'},
        {"[PROCESSING-I0000001]\nCHECKNAME=ON", 4, "I0000002", 1, 'A'},
        {"[PROCESSING]\n[PROCESSING-I0000001]\nCHECKNAME=ON", 4, "?", 1, 'A'},
        {"[X12]\nUSE=ALTID", 20, "?", 1, 'B'},
        {"[X12]\nUSE=ALTID", 1, "?", 1, 'B'},                    // string 1 untouched
        {"[X12]\nINTERCHANGENUMBERING=TYPEH\nFUNCTIONALGROUP=X", 20, "?", 6, 'H'},
        {"[X12]\nFUNCTIONALGROUP=ANY", 20, "?", 3, 'A'},
        {"[X12]\nOTHERINSURANCE=PAID", 20, "?", 11, 'B'},
        {"[X12-I0000001]\nNPI=OFF", 20, "I0000001", 9, 'B'},
        {"[X12-I0000001]\nNPI=OFF", 20, "?", 9, 'A'},
        {"[X12]\n[X12-I0000002]\nNPI=OFF", 20, "I0000001", 9, 'A'},
        // [SYSTEM] straight before [X12-id]: its lines go to [SYSTEM] keys.
        {"[SYSTEM]\n[X12-I0000001]\nUSE=ALTID", 20, "I0000001", 1, 'A'},
        {"[SYSTEM]\nCOMMAND=0\n[X12-I0000001]\nUSE=ALTID", 20, "I0000001", 1, 'B'},
        {"[CMS1500]\nTOPOFFSET=0", 6, "?", 30, 'Z'},
        {"[CMS1500]\nTOPOFFSET=5", 6, "?", 30, 'B'},
        {"[CMS1500]\nTOPOFFSET=50", 6, "?", 30, 'K'},
        {"[CMS1500]\nTOPOFFSET=55", 6, "?", 30, 'L'},
        {"[CMS1500]\nTOPOFFSET=7", 6, "?", 30, 'A'},
        {"[HCFA1500]\nFORM=PREPRINTEDNOCHOICE", 6, "?", 15, 'A'},
        {"[HCFA1500]\nFORM=UPPERELITE", 6, "?", 17, 'B'},
        {"[HCFA1500]\nBOX20=BOX28", 6, "?", 19, 'B'},
        {"[HCFA1500]\nFONT=SANSERIF12", 6, "?", 29, 'L'},
        {"[HCFA1500]\nBOX1=OFF", 6, "?", 41, 'B'},
        {"[HCFA1500]\nSETPOS=11", 6, "?", 24, 'D'},
        {"[HCFA1500]\nSETTOS=", 6, "?", 27, 'C'},
        {"[HCFA1500-S0000000]\nBOX1=OFF", 6, "S0000000", 41, 'B'},
        {"[HCFA1500-S0000000]\nBOX1=OFF", 6, "?", 41, 'A'},
        {"[CMS1500-S0000000]\nBOX6=OFF", 6, "S0000000", 32, 'B'},
        // A carrier form section keeps [SYSTEM] active, which comes first.
        {"[SYSTEM]\n[CMS1500-S0000000]\nBOX6=OFF", 6, "S0000000", 32, 'A'},
    };
    for (const auto& c : cases) {
        // The message repeats the whole case, because the line number of a failure is the same for
        // the entire table.
        EXPECT_EQ(letter(c.text, c.mode, c.pos, c.id), c.want)
            << c.text << " | mode " << c.mode << " id " << c.id << " letter " << c.pos;
    }
    // Strings without keys never change, and no string changes its length.
    const char* all = "[SYSTEM]\nPASSWORD=YES\n[X12]\nUSE=ALTID\n[CMS1500]\nBOX1=OFF\n";
    for (int mode : {5, 7, 8, 9}) {
        EXPECT_EQ(ini(all, mode), *SettingsStrings::defaults().byMode(mode));
    }
    for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 20}) {
        EXPECT_EQ(ini(all, mode).size(), SettingsStrings::defaults().byMode(mode)->size());
    }
}

TEST(ZqIni, TextAndNumberValues) {
    // The answer is compared whole, so blanks and width count as well as the text.
    struct Case { std::string text; int mode; std::string want; };
    const std::string comm = "C:\\COMM\\RUN.EXE";
    // A DATACOMMUNICATIONS value comes back in capitals and at its own length, but the
    // [TRANSLATOR] command is filled up to 48: eight characters and 40 blanks. Of these two keys
    // the later line wins. SETTOS fills modes 14, 15 and 16 together and SETTOSUDF2 only mode 16,
    // so their order decides what mode 16 gives. In the last case the key with its "=" takes 19 of
    // the 80 characters, which leaves exactly 61 for the value, and BEYOND is lost.
    const Case cases[] = {
        {"[SYSTEM]\nDATACOMMUNICATIONS=X", 10, std::string(48, ' ')},   // too short
        {"[SYSTEM]\nDATACOMMUNICATIONS=c:\\comm\\run.exe", 11, comm},
        {"[SYSTEM]\nDATACOMMUNICATIONS=c:\\comm\\run.exe\n[TRANSLATOR]\nCOMMAND=zqk4m550", 11,
         "ZQK4M550" + std::string(40, ' ')},
        {"[TRANSLATOR]\nCOMMAND=zqk4m550\n[SYSTEM]\nDATACOMMUNICATIONS=c:\\comm\\run.exe", 10, comm},
        {"[SYSTEM]\nCOMMUNICATIONSDIRECTORY=C:\\COMM", 12, "C:\\COMM"},
        {"[SYSTEM]\nCOMMUNICATIONSDIRECTORY=C", 12, std::string(48, ' ')},
        {"[CMS1500]\nSETPOS=11", 13, "11"},
        {"[CMS1500]\nSETPOS=", 13, "  "},
        {"[CMS1500]\nSETTOS=1\nSETTOSUDF2=X", 14, "1"},
        {"[CMS1500]\nSETTOS=1\nSETTOSUDF2=X", 15, "1"},
        {"[CMS1500]\nSETTOS=1\nSETTOSUDF2=X", 16, "X"},
        {"[CMS1500]\nSETTOSUDF2=X\nSETTOS=1", 16, "1"},                  // the last line wins
        {"[CMS1500]\nSETTOSUDF5=Z", 19, "Z"},
        {"[CMS1500]\nSETTOSUDF5=Z", 18, " "},
        {"[CMS1500]\nSETTOS=1", 13, "  "},
        {"[X12]\nTRANSACTIONSEGOFFSET=12", 21, "12"},
        {"[X12]\nTRANSACTIONSEGOFFSET=", 21, "0"},
        {"[SYSTEM]\nTRANSACTIONSEGOFFSET=12", 21, "0"},
        {"[SYSTEM]\nSUPPORT=ONLINE", 28, "1"},
        {"[SYSTEM]\nSUPPORT=OFFLINE", 28, "0"},
        // A line is cut at 80 characters before matching.
        {"[SYSTEM]\nDATACOMMUNICATIONS=" + std::string(61, 'A') + "BEYOND", 10,
         std::string(61, 'A')},
    };
    for (const auto& c : cases) EXPECT_EQ(ini(c.text, c.mode), c.want) << c.text << " | mode " << c.mode;
}

TEST(ZqIni, DataDirectory) {
    struct Case { const char* text; int mode; const char* want; };
    // Modes 1 and 2 differ when the value is empty: mode 1 gives the third argument back, mode 2
    // gives the empty value itself. A line before any section or after COMMAND=0 does not count,
    // so the third argument comes back there too.
    const Case cases[] = {
        {"[SYSTEM]\nDATADIRECTORY=c:\\zq\\one\nDATADIRECTORY=d:\\two", 1, "D:\\TWO"},
        {"[SYSTEM]\nDATADIRECTORY=c:\\zq", 2, "C:\\ZQ"},
        {"[SYSTEM]\nCOMMAND=0\nDATADIRECTORY=c:\\zq", 1, "FALLBACK"},
        {"DATADIRECTORY=c:\\zq", 1, "FALLBACK"},
        {"[SYSTEM]\nDATADIRECTORY=", 1, "FALLBACK"},
        {"[SYSTEM]\nDATADIRECTORY=", 2, ""},
        {"[SYSTEM]\n[X12]\nDATADIRECTORY=c:\\zq", 1, "C:\\ZQ"},   // only [SYSTEM] is honoured
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZQINIA(KeyFile::fromText(c.text, 80), c.mode, "FALLBACK"), c.want) << c.text;
    }
}

// A real file with every kind of damage still gives the documented values.
TEST(ZqIni, FilesInFolders) {
    // The process number in the name keeps two test runs on one machine out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("zq_zqini_" + std::to_string(::getpid()));
    fs::path data = dir / "data";
    fs::create_directories(data);
    {
        // The inner block ends the stream's life, so the text is flushed and the file closed
        // before buildSettings reads it.
        std::ofstream f(dir / "ZQ.INI", std::ios::binary);
        // The damage is chosen to hit the line rules: a lone CR, a lone LF and LF CR as line ends,
        // a control byte inside a line, a line longer than 80 characters, a header without its
        // bracket, and byte 26 straight after the last value. The good lines between them must
        // still count.
        f << "[SYSTEM]\rPURGESYSTEM=ALL\n\x01garbage without equals\r\n"
          << std::string(200, '=') << "\r\n[NO SUCH SECTION\r\n[X12]\r\n"
          << "EXTENSION=TYPE\n\r[PROCESSING]\r\nCHECKNAME=ON\x1a";
    }
    {
        std::ofstream f(data / "zq.ini", std::ios::binary);
        f << "[system]\r\npurgesystem=carrier\r\n[x12]\r\nsort=subscriber\r\n\x1a";
    }
    SettingsStrings prog = buildSettings(dir, SettingsStrings::defaults());
    EXPECT_EQ(prog.isysini[1], 'J');
    EXPECT_EQ(prog.ix12ini[6], 'B');
    EXPECT_EQ(prog.iprocini[0], 'B');
    // The data directory's zq.ini applies on top of the program directory's.
    SettingsStrings both = buildSettings(data, prog);
    EXPECT_EQ(both.isysini[1], 'I');
    // The second file has no EXTENSION line, so this 'B' can only come from the first result that
    // was passed in.
    EXPECT_EQ(both.ix12ini[6], 'B');
    EXPECT_EQ(both.ix12ini[9], 'B');
    EXPECT_EQ(both.iprocini[0], 'B');
    // No zq.ini at all: the strings passed in.
    fs::path empty = dir / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(buildSettings(empty, prog), prog);
    EXPECT_FALSE(readZqIni(empty).found());
    // A directory that does not exist counts as having no file and must not throw.
    EXPECT_FALSE(readZqIni(dir / "missing").found());
    fs::remove_all(dir);
}
