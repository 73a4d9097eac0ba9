// Basic conversions cut short by kill -9 and run again, and several
// command-file runs on one data directory at once. What was posted is
// counted with an independent DBF reader (python3-dbf).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "conversion/bcu.hpp"
#include "conversion/tests/testing.hpp"
#include "platform/paths.hpp"
#include "translator/tests/run_command.hpp"

namespace zq::conversion {
namespace {

namespace fs = std::filesystem;
using database::testing::python;

const char* kDefinition =
    "[CONFIG]\n"
    "SOURCETYPE=DELIMITED\n"
    "SOURCEFILE=claims.txt\n"
    "CARRIER=MULTIPLE\n"
    "CARRIERMODE=ADDX12\n"
    "[FIELDS]\n"
    "FIELD=1,PATNAME\nFIELD=2,PATDOBCCYYMMDD\nFIELD=3,PATSEX\nFIELD=4,PATADDR1\nFIELD=5,PATCITY\n"
    "FIELD=6,PATST\nFIELD=7,PATZIP\nFIELD=8,PATREL\nFIELD=9,INSID\nFIELD=10,CARRIERNAME\n"
    "FIELD=11,DX1\nFIELD=12,DX2\n"
    "FIELD=13,PROCODE1\nFIELD=14,PRODOSFMMDDCCYY1\nFIELD=15,PRODXLNK1\nFIELD=16,PROAMT1\nFIELD=17,PROUNIT1\n"
    "FIELD=18,PROCODE2\nFIELD=19,PRODOSFMMDDCCYY2\nFIELD=20,PRODXLNK2\nFIELD=21,PROAMT2\nFIELD=22,PROUNIT2\n"
    "[TABLES]\nPATSEX=M,1\nPATSEX=F,2\nPATREL=18,11\n";

// `claims` claims of two lines each; every patient (named after `who`) has
// two claims on different days.
std::string claimsFile(const std::string& who, long claims) {
    static const char* carriers[] = {"ACME HEALTH", "BLUE RIVER", "STATE MEDICAID"};
    std::string out;
    char line[512];
    for (long i = 1; i <= claims; ++i) {
        const long patient = (i + 1) / 2;
        const int day = 1 + static_cast<int>(i % 2) * 14;
        int n = std::snprintf(line, sizeof line,
                              "\"%s%07ld, ALEX Q\",19%02ld%02ld%02ld,%s,\"%ld MAIN ST\",SPRINGFIELD,IL,62704,18,"
                              "W%09ld,%s,J069,R05,99213,01%02d2024,1,75.00,1,87880,01%02d2024,2,30.50,1\r\n",
                              who.c_str(), patient, 40 + patient % 50, 1 + patient % 12, 1 + patient % 28,
                              patient % 2 ? "M" : "F", patient, patient, carriers[patient % 3], day, day);
        out.append(line, static_cast<size_t>(n));
    }
    return out;
}

// What the tables hold, read by python3-dbf: live invoices, distinct
// invoice ids, live lines, lines whose invoice is not a live invoice,
// distinct line keys, live persons, distinct person ids.
std::string census(const fs::path& dir) {
    return python(
        "import dbf, os\n"
        "d = '" + dir.string() + "'\n"
        "def live(name, field):\n"
        "    t = dbf.Table(os.path.join(d, name)); t.open(dbf.READ_ONLY)\n"
        "    v = [str(r[field.lower()]).strip() for r in t if not dbf.is_deleted(r)]\n"
        "    t.close(); return v\n"
        "inv = live('qdb120.dbf', 'QDB12A')\n"
        "lines = live('qdb140.dbf', 'QDB14A')\n"
        "persons = live('qdb040.dbf', 'QDB04A')\n"
        "orphans = [l for l in lines if l[:10] not in set(inv)]\n"
        "print('invoices %d ids %d lines %d orphans %d line-keys %d persons %d person-ids %d' % (len(inv), "
        "len(set(inv)), len(lines), len(orphans), len(set(lines)), len(persons), len(set(persons))))\n");
}

std::string expected(long claims) {
    return "invoices " + std::to_string(claims) + " ids " + std::to_string(claims) + " lines " +
           std::to_string(2 * claims) + " orphans 0 line-keys " + std::to_string(2 * claims) + " persons " +
           std::to_string(claims / 2) + " person-ids " + std::to_string(claims / 2) + "\n";
}

struct CrashRun : testing::ConvDir {
    void SetUp() override {
        ConvDir::SetUp();
        addProvider("P0000001", "WELBY", "MARCUS");
    }
    BcuArgs args(const std::string& definition) const {
        BcuArgs a;
        a.systemId = "S0000001";
        a.providerId = "P0000001";
        a.display = 'D';   // the progress line, no dialog
        a.loadList = {definition};
        return a;
    }
};

// A bulk conversion killed at several points: each time the file check
// finds the tables and indexes in agreement, and the same import run again
// posts exactly what is missing, with no id given twice.
TEST_F(CrashRun, KilledBulkConversionRerunPostsWhatIsMissing) {
    constexpr long kClaims = 3000;
    write("claims.bcu", kDefinition);
    write("claims.txt", claimsFile("PATIENT", kClaims));
    // The progress line moves with every record: a child kills itself at
    // the given line (before the first commit, just after it, later on).
    for (long at : {300L, 1200L, 2600L, 4100L}) {
        SCOPED_TRACE("killed at progress line " + std::to_string(at));
        pid_t pid = ::fork();
        if (pid == 0) {
            platform::Session other(d.dir.path(), d.dir.path());
            other.sw = s().sw;
            BcuArgs a = args("claims");
            long lines = 0;
            a.progress = [&](const std::string&) {
                if (++lines == at) ::raise(SIGKILL);
            };
            CTLD35800(other, a);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before its kill point";

        database::CheckFindings f = database::inspectDataDirectory(s(), d.dir.path(), "", database::Progress{});
        EXPECT_TRUE(f.missing.empty()) << f.missing.front();
        // what is on file is whole: no id twice, no line without its invoice
        long inv = -1, ids = -2, lines = -3, orphans = -4, keys = -5, persons = -6, personIds = -7;
        const std::string after = census(d.dir.path());
        std::sscanf(after.c_str(), "invoices %ld ids %ld lines %ld orphans %ld line-keys %ld persons %ld person-ids %ld",
                    &inv, &ids, &lines, &orphans, &keys, &persons, &personIds);
        EXPECT_TRUE(inv == ids && orphans == 0 && lines == keys && lines == 2 * inv && persons == personIds)
            << after;
    }
    BcuResult r = CTLD35800(s(), args("claims"));
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.claimsPosted + r.claimsDuplicate, kClaims);
    EXPECT_EQ(census(d.dir.path()), expected(kClaims));
    // and once more: everything is on file already
    BcuResult again = CTLD35800(s(), args("claims"));
    EXPECT_EQ(again.claimsPosted, 0);
    EXPECT_EQ(census(d.dir.path()), expected(kClaims));
}

// A conversion in shared mode (every row reaches the files at once) killed
// in the middle of a claim: the next run takes back the rows of the
// unfinished claim before it posts, so no claim is left half-posted, and the
// rerun posts exactly what is missing.
TEST_F(CrashRun, KilledSharedConversionLeavesNoHalfClaim) {
    constexpr long kClaims = 300;
    write("claims.bcu", kDefinition);
    write("claims.txt", claimsFile("SHARED", kClaims));
    // the child kills itself after its n-th row of a claim
    for (long at : {3L, 301L, 1502L}) {
        SCOPED_TRACE("killed after row " + std::to_string(at));
        pid_t pid = ::fork();
        if (pid == 0) {
            platform::Session other(d.dir.path(), d.dir.path());
            other.sw = s().sw;
            BcuArgs a = args("claims");
            a.bulk = false;
            static long rows, killAt;
            rows = 0;
            killAt = at;
            RunTables::afterAppend = [] {
                if (++rows == killAt) ::raise(SIGKILL);
            };
            CTLD35800(other, a);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before its kill point";
        bool journalLeft = false;
        for (const auto& e : fs::directory_iterator(d.dir.path()))
            journalLeft = journalLeft || e.path().extension() == ".jnl";
        EXPECT_TRUE(journalLeft);
        {
            RunTables next(s(), false);   // what any run does first
            EXPECT_GT(next.recovered(), 0u);
        }
        for (const auto& e : fs::directory_iterator(d.dir.path())) EXPECT_NE(e.path().extension(), ".jnl");
        long inv = -1, ids = -2, lines = -3, orphans = -4, keys = -5, persons = -6, personIds = -7;
        const std::string after = census(d.dir.path());
        std::sscanf(after.c_str(), "invoices %ld ids %ld lines %ld orphans %ld line-keys %ld persons %ld person-ids %ld",
                    &inv, &ids, &lines, &orphans, &keys, &persons, &personIds);
        EXPECT_TRUE(inv == ids && orphans == 0 && lines == keys && lines == 2 * inv && persons == personIds &&
                    persons == (inv + 1) / 2)
            << after;
    }
    BcuArgs a = args("claims");
    a.bulk = false;
    BcuResult r = CTLD35800(s(), a);
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.claimsPosted + r.claimsDuplicate, kClaims);
    EXPECT_EQ(census(d.dir.path()), expected(kClaims));
}

// A bulk conversion killed between the count writes of one commit (some
// tables hold the claims since the last commit, some not): the next run
// takes them back from the tables that hold them, and the rerun posts them.
TEST_F(CrashRun, KilledBetweenCountWritesLeavesNoHalfClaim) {
    constexpr long kClaims = 3000;
    write("claims.bcu", kDefinition);
    write("claims.txt", claimsFile("COUNTS", kClaims));
    for (long at : {2L, 9L}) {
        SCOPED_TRACE("killed after count write " + std::to_string(at));
        pid_t pid = ::fork();
        if (pid == 0) {
            platform::Session other(d.dir.path(), d.dir.path());
            other.sw = s().sw;
            static long writes, killAt;
            writes = 0;
            killAt = at;
            RunTables::afterCount = [] {
                if (++writes == killAt) ::raise(SIGKILL);
            };
            CTLD35800(other, args("claims"));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before its kill point";
        {
            RunTables next(s(), true);
            EXPECT_GT(next.recovered(), 0u);
        }
        long inv = -1, ids = -2, lines = -3, orphans = -4, keys = -5, persons = -6, personIds = -7;
        const std::string after = census(d.dir.path());
        std::sscanf(after.c_str(), "invoices %ld ids %ld lines %ld orphans %ld line-keys %ld persons %ld person-ids %ld",
                    &inv, &ids, &lines, &orphans, &keys, &persons, &personIds);
        EXPECT_TRUE(inv == ids && orphans == 0 && lines == keys && lines == 2 * inv && persons == personIds)
            << after;
    }
    BcuResult r = CTLD35800(s(), args("claims"));
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.claimsPosted + r.claimsDuplicate, kClaims);
    EXPECT_EQ(census(d.dir.path()), expected(kClaims));
}

// A table that cannot be read (here a cut-short claim-line table) stops the
// import before it has written anything: no batch, no patient, no claim.
TEST_F(CrashRun, ADamagedTableStopsTheImportBeforeItWritesAnything) {
    write("claims.bcu", kDefinition);
    write("claims.txt", claimsFile("DAMAGED", 10));
    fs::resize_file(d.dir.path() / "qdb140.dbf", 20);
    bool stopped = false;
    try {
        const BcuResult r = CTLD35800(s(), args("claims"));
        stopped = !r.failures.empty();
    } catch (const std::exception&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(live("qdb200"), 0u);
    EXPECT_EQ(live("qdb040"), 0u);
    EXPECT_EQ(live("qdb120"), 0u);
}

// Three command-file runs on one data directory, each converting its own
// claims in bulk mode, the second and third started while the first holds
// its tables: each waits for the tables the others hold, posts every one of
// its claims, and completes (exit code 0).
TEST_F(CrashRun, ThreeRunsAtOnceAllFinish) {
    constexpr long kClaims = 3000;
    const char* who[] = {"ALPHA", "BRAVO", "CHARLIE"};
    for (const char* w : who) {
        std::string def = kDefinition;
        def.replace(def.find("claims.txt"), 10, std::string(w) + ".txt");
        write(std::string(w) + ".bcu", def);
        write(std::string(w) + ".txt", claimsFile(w, kClaims));
        write(std::string(w) + ".cmd", std::string("CONVERTBCU=CARRIER\r\nLOADBCU=") + w +
                                           "\r\nDISPLAY=OFF\r\nSTATUSLOG=OFF\r\n");
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> runs;
    for (const char* w : who) {
        pid_t pid = ::fork();
        if (pid == 0) {
            char c;
            if (::read(ready[0], &c, 1) != 1) ::_exit(97);   // all start together
            platform::Session other(d.dir.path(), d.dir.path());
            other.sw = s().sw;
            translator::RunResult r = translator::testing::runCommandFile(other, std::string(w) + ".cmd");
            if (!r.completed()) std::fprintf(stderr, "%s:\n%s\n", w, r.text.c_str());
            ::_exit(r.completed() ? 0 : 1);
        }
        runs.push_back(pid);
    }
    // The first run gets a head start and holds its tables exclusively
    // when the other two begin.
    ASSERT_EQ(::write(ready[1], "x", 1), 1);
    ::usleep(700 * 1000);
    ASSERT_EQ(::write(ready[1], "xx", 2), 2);
    for (pid_t pid : runs) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a run did not complete";
    }
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(census(d.dir.path()), expected(3 * kClaims));
    EXPECT_TRUE(database::inspectDataDirectory(s(), d.dir.path(), "", database::Progress{}).missing.empty());
    // each run filed its own claims into its own batch
    EXPECT_EQ(live("qdb200"), 3u);
    EXPECT_EQ(live("qdb220"), static_cast<size_t>(3 * kClaims));
}

}  // namespace
}  // namespace zq::conversion
