// Beautify, and the definition editors through the scripted GUI kit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "conversion/beautify.hpp"
#include "conversion/ui/definition_editors.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"

namespace zq::conversion::ui {
namespace {

namespace gui = platform::gui;
namespace fs = std::filesystem;


// Each case compares the whole output, blank lines included. Section headers come out in upper
// case after three line breaks, and renumbered lines get two leading spaces. In the last case
// FIELD=2,B becomes number 1 with its missing columns added as empty ones, and the line with the
// empty name follows it unindented.
TEST(Beautify, RenumbersAndKeepsWhatItCannot) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"[config]\r\nA=1\r\n[FIELDS]\r\nFIELD=7,A,C,10\r\n  field=3,B,N,5\r\n",
         "\r\n\r\n\r\n[CONFIG]\r\nA=1\r\n\r\n\r\n\r\n[FIELDS]\r\n  FIELD=1,A,C,10\r\n  FIELD=2,B,N,5\r\n"},
        // FIELD= lines before their header are gathered under it
        {"FIELD=9,X,C,1\n[FIELDS]\n[TABLES]\nREL=1,2", "\r\n\r\n\r\n[FIELDS]\r\n  FIELD=1,X,C,1\r\n\r\n\r\n\r\n"
                                                         "[TABLES]\r\nREL=1,2\r\n"},
        // no [FIELDS] header: the lines stay where they were
        {"[CONFIG]\r\nFIELD=4,A,C,1\r\n", "\r\n\r\n\r\n[CONFIG]\r\nFIELD=4,A,C,1\r\n"},
        // an empty name cannot be renumbered and is kept as written
        {"[FIELDS]\r\nFIELD=1,,C,1\r\nFIELD=2,B\r\n", "\r\n\r\n\r\n[FIELDS]\r\n  FIELD=1,B,,\r\nFIELD=1,,C,1\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(beautify(c.text), c.expected) << c.text;

    // 251 fields go past what is renumbered: 249 is still rewritten with its indent, while 250 and
    // 251 must follow exactly as written. The indent is what tells the two kinds apart here, since
    // the numbers are the same before and after.
    std::string many = "[FIELDS]\r\n";
    for (int i = 1; i <= 251; ++i) many += "FIELD=" + std::to_string(i) + ",F" + std::to_string(i) + ",C,1\r\n";
    const std::string out = beautify(many);
    EXPECT_NE(out.find("  FIELD=249,F249,C,1\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\nFIELD=250,F250,C,1\r\nFIELD=251,F251,C,1\r\n"), std::string::npos);
    EXPECT_EQ(out.find("  FIELD=250"), std::string::npos);
}

// Runs a screen against a scripted kit on the session of a fresh data folder. The kit serves both
// as the display and as the receiver of message boxes, so one script covers both in order.
class Editors : public ::testing::Test {
protected:
    database::testing::DataDir d;
    void run(const gui::Script& script, const std::function<void()>& screen) {
        gui::ScriptedKit kit(script);
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        screen();
        // The kit is a local of this method, so the session has to let go of both pointers before
        // it is destroyed.
        d.s().kit = nullptr;
        d.s().setMessages(nullptr);
        kit.expectFinished();
    }
    std::string dir() const { return d.dir.path().string(); }
};

TEST_F(Editors, SaveFailureKeepsTheEditorOpen) {
    // zq.dbo cannot be written where a folder of that name stands.
    fs::create_directory(d.file("zq.dbo"));
    // Content in the folder keeps a plain remove of an empty directory from making room for the
    // file.
    platform::writeFileAtomic(d.file("zq.dbo") / "keep.txt", "x");
    gui::Script script;
    script.expectDialog("ZQ.DBO Editor")
        .set("text", "EXPORT=ON\r\n")
        .press("Save")
        .expectMessage("cannot be written")
        .expectValue("text", "EXPORT=ON\r\n")
        .press("Exit");
    run(script, [&] { CTLD29900(d.s(), 2, {}); });
    EXPECT_TRUE(fs::is_directory(d.file("zq.dbo")));
}

TEST_F(Editors, NotePadStartsTheEditorWithTheFile) {
    platform::writeFileAtomic(d.file("zq.fcu"), "[CONFIG]\r\n");
    const fs::path stub = d.file("stub.sh");
    const fs::path out = d.file("args.txt");
    // The stub writes each argument followed by a bar, so a path split into two arguments would
    // show an additional bar.
    platform::writeFileAtomic(stub, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out.string() + "'\n");
    fs::permissions(stub, fs::perms::owner_all);
    gui::Script script;
    script.expectDialog("ZQ.FCU Editor").press("Note Pad");
    run(script, [&] { CTLD29900(d.s(), 1, {stub.string()}); });
    // the editor is not waited for: its line, up to a minute on a busy machine
    const std::string expected = d.file("zq.fcu").string() + "|";
    // The shell creates the output file before printf fills it, so existence alone is not enough
    // and the content is compared too. 3000 rounds of 20 ms make the minute.
    for (int i = 0; i < 3000 && !(fs::exists(out) && platform::readFile(out) == expected); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::readFile(out), expected);
}

TEST_F(Editors, NcuSourceFileAndBeautify) {
    // claims.txt is not created, so the button must be absent although the definition names a
    // source file.
    platform::writeFileAtomic(d.file("zq.ncu"), "[CONFIG]\r\nSOURCEFILE = claims.txt\r\n");
    gui::Script missing;
    missing.expectDialog("ZQ.NCU Editor").expectButton("Source File", false).press("Exit");
    run(missing, [&] { CTLD32600(d.s(), {}); });

    platform::writeFileAtomic(d.file("a.bcu"), "[FIELDS]\r\nFIELD=7,A,C,10\r\nFIELD=3,B,N,5\r\n");
    gui::Script beautify;
    beautify.expectDialog("Basic Conversion Utility Editor ")
        .press("Beautify")
        .answer("Yes", "Beautify and Resequence Fields?")
        .press("Save");
    // Numbers follow the order of the lines, not the old numbers: 7 and 3 become 1 and 2.
    run(beautify, [&] { CTLD36100(d.s(), dir(), "a.bcu", {}, {}); });
    EXPECT_EQ(platform::readFile(d.file("a.bcu")),
              "\r\n\r\n\r\n[FIELDS]\r\n  FIELD=1,A,C,10\r\n  FIELD=2,B,N,5\r\n");

    // Opened without a file, "Save" asks where to write.
    gui::Script start;
    // Queued ahead of the editor, this dismisses the choice of a file to open, so the editor
    // starts without one.
    start.cancel();
    run(start.expectDialog("Basic Conversion Utility Editor ").set("text", "[CONFIG]\r\n").press("Save")
            .pickFile(d.file("new.bcu").string()),
        [&] { CTLD36100(d.s(), dir(), "", {}, {}); });
    EXPECT_EQ(platform::readFile(d.file("new.bcu")), "[CONFIG]\r\n");
}

}  // namespace
}  // namespace zq::conversion::ui
