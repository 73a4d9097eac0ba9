/*
 * Checks the platform layer against a real file system and real child processes: name resolution,
 * scratch folders, whole-file writes and program launches. The tests that touch the disk build
 * temporary folders of their own and judge by what is found there afterwards, so they share no
 * files. The one piece of process-wide state changed is TMPDIR, which the killed-run test points
 * at its own folder and puts back at its end; the sessions made in between keep their scratch
 * folders there.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>

#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/session.hpp"
#include "fixture.hpp"

namespace zq::platform {
namespace {

using test::TempDir;

TEST(PathsTest, ResolvesWindowsNamesCaseInsensitively) {
    TempDir t;
    const fs::path& b = t.path();
    fs::create_directories(b / "Data" / "sub");
    std::ofstream(b / "Data" / "qdb010.dbf") << "x";
    std::ofstream(b / "Data" / "ZQ.INI") << "x";
    std::ofstream(b / "Data" / "sub" / "Mixed.Txt") << "x";
    // The second name has a drive letter but no separator after it, so it resolves under the base
    // folder like a relative name. The fifth shows that a missing folder does not stop the work:
    // the backslash still becomes a separator and the rest keeps its spelling.
    struct Case {
        std::string name;
        fs::path want;
    } cases[] = {
        {"DATA\\QDB010.DBF", b / "Data" / "qdb010.dbf"},
        {"C:DATA\\zq.ini", b / "Data" / "ZQ.INI"},
        {"data/SUB/mixed.txt", b / "Data" / "sub" / "Mixed.Txt"},
        {"data\\new.dbf", b / "Data" / "new.dbf"},             // not there: spelling kept
        {"NOFOLDER\\X.TXT", b / "NOFOLDER" / "X.TXT"},
        {"  data\\qdb010.dbf  ", b / "Data" / "qdb010.dbf"},   // blanks of fixed-width fields
        {"", b},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvePath(c.name, b), c.want) << c.name;
    // an absolute name with a drive letter is taken from the root
    std::string abs = "C:" + (b / "DATA" / "QDB010.DBF").string();
    for (auto& ch : abs)
        if (ch == '/') ch = '\\';
    // The base folder here does not exist, so a right answer can only come from the name itself.
    EXPECT_EQ(resolvePath(abs, "/nowhere"), b / "Data" / "qdb010.dbf");
    EXPECT_TRUE(fileExists("data\\Qdb010.DBF", b));
    EXPECT_FALSE(fileExists("data\\qdb011.ntx", b));
}

TEST(SessionTest, ScratchFoldersArePrivateAndRemoved) {
    TempDir t;
    fs::path a, b;
    {
        // Both sessions get the same two folders, so a difference between their scratch folders
        // comes from the sessions alone.
        Session s1(t.path(), t.path()), s2(t.path(), t.path());
        a = s1.scratch("temp.dbf").parent_path();
        b = s2.scratch("temp.dbf").parent_path();
        EXPECT_NE(a, b);
        createTable(s1, s1.scratch("temp.dbf").string(), {{"X", 'C', 1, 0}});
        EXPECT_TRUE(fs::exists(a / "temp.dbf"));
        EXPECT_FALSE(fs::exists(b / "temp.dbf"));
        EXPECT_EQ(s1.resolve("SUB\\FILE.TXT"), t.path() / "SUB" / "FILE.TXT");
    }
    // Both sessions ended with the block above, and a's folder went although it still held a
    // table.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}

// A run killed before it could remove its scratch folder: the next session
// that makes one removes it, and leaves alone the folders of live sessions,
// folders without the lock file and what is not a folder of ours.
TEST(SessionTest, ScratchOfAKilledRunIsReclaimed) {
    TempDir t, tmp;
    const char* before = std::getenv("TMPDIR");
    // Copied before setenv, which may overwrite the storage that getenv's pointer refers to.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // The parent cannot work out the child's scratch folder name, so the child sends it through
    // this pipe, ended by a newline.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        Session s(t.path(), t.path());
        const std::string dir = s.scratchDir().string() + "\n";
        std::ofstream(s.scratch("temp.dbf")) << "x";
        // SIGKILL runs no destructors, so the session leaves its folder behind. A short write
        // exits normally instead, which the WIFSIGNALED check below turns into a failure.
        if (::write(report[1], dir.data(), dir.size()) != static_cast<ssize_t>(dir.size())) ::_exit(1);
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    // The parent has closed its own write end by now; otherwise a child that died before writing
    // would leave the read below waiting for ever instead of giving end of file.
    std::string killed;
    char c;
    while (::read(report[0], &c, 1) == 1 && c != '\n') killed += c;
    ::close(report[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Without this, the later check that the folder is gone would prove nothing.
    ASSERT_TRUE(fs::exists(fs::path(killed) / "temp.dbf"));

    fs::create_directories(tmp.path() / "zq-scratch.nolock");
    fs::create_directories(tmp.path() / "elsewhere");
    std::ofstream(tmp.path() / "elsewhere" / "zq-run.lock") << "";
    // The link has a scratch folder's name and leads to a folder with a lock file, so following it
    // would delete what lies elsewhere.
    fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "zq-scratch.link");
    Session live(t.path(), t.path());
    const fs::path liveDir = live.scratchDir();
    {
        Session next(t.path(), t.path());
        // Asked first, so that this session has made its folder, and any clearing that goes with
        // it is done, before the checks below.
        EXPECT_NE(next.scratchDir(), liveDir);
        EXPECT_FALSE(fs::exists(killed));
        EXPECT_TRUE(fs::exists(liveDir));
        EXPECT_TRUE(fs::exists(tmp.path() / "zq-scratch.nolock"));
        EXPECT_TRUE(fs::exists(tmp.path() / "elsewhere" / "zq-run.lock"));
        EXPECT_TRUE(fs::is_symlink(tmp.path() / "zq-scratch.link"));
    }
    if (before) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST(PathsTest, PlainNames) {
    for (const char* ok : {"a.txt", "ZQ.INI", "x..y"}) EXPECT_TRUE(isPlainName(ok)) << ok;
    // "C:x" holds no separator and is refused for its colon, while "x..y" above passes because its
    // dots are only part of a name.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "../x"}) EXPECT_FALSE(isPlainName(bad)) << bad;
}

TEST(PathsTest, WriteFileAtomicReplacesWholeAndKeepsMode) {
    TempDir t;
    fs::path f = t.path() / "out.txt";
    writeFileAtomic(f, "first\r\n");
    EXPECT_EQ(readFile(f), "first\r\n");
    ::chmod(f.c_str(), 0640);
    // The length is given because the text holds a zero byte: 6 + 1 + 5 = 12. Without it the
    // string would end after "second".
    writeFileAtomic(f, std::string("second\0bytes", 12));
    EXPECT_EQ(readFile(f), std::string("second\0bytes", 12));
    struct stat st {};
    ::stat(f.c_str(), &st);
    // The mask drops the file type bits and leaves the permissions set by chmod above, which a
    // newly created replacement would not have by itself.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int files = 0;
    for (auto& e : fs::directory_iterator(t.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);  // no temporary left behind
    EXPECT_THROW(writeFileAtomic(t.path() / "missing" / "x.txt", "y"), Error);
    EXPECT_THROW(readFile(t.path() / "none"), Error);
}

TEST(ProcessTest, ArgumentsReachTheProgramUnchanged) {
    TempDir t;
    fs::path out = t.path() / "args.txt";
    // With -c, the shell takes the first argument after the script as $0, so "sh" is not printed
    // and "$@" holds the four that follow. The brackets make the empty last one visible.
    std::vector<std::string> args = {"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt", "sh",
                                     "two words", "it's \"quoted\"", "$HOME;rm -rf x", ""};
    RunResult r = runProgram("/bin/sh", args, t.path(), true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(out), "[two words][it's \"quoted\"][$HOME;rm -rf x][]");

    // A bare program name works too, and a non-zero exit still counts as started.
    RunResult code = runProgram("sh", {"-c", "exit 7"}, t.path(), true);
    EXPECT_TRUE(code.started);
    EXPECT_EQ(code.exitCode, 7);

    RunResult missing = runProgram(t.path() / "no-such-program", {}, t.path(), true);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());

    RunResult bg = runProgram("/bin/sh", {"-c", "echo done > bg.txt"}, t.path(), false);
    EXPECT_TRUE(bg.started);
    // not waited for: up to a minute on a busy machine
    for (int i = 0; i < 6000 && !fs::exists(t.path() / "bg.txt"); ++i) ::usleep(10000);
    // Only existence is checked, since the shell creates the file before echo writes into it.
    EXPECT_TRUE(fs::exists(t.path() / "bg.txt"));
    EXPECT_FALSE(findProgram("sh").empty());
    EXPECT_TRUE(findProgram("zq-no-such-program").empty());
}

}  // namespace
}  // namespace zq::platform
