// The layout check: every screen the administration program can reach (its
// main window, the menu's actions, the screen table of the loops and the
// option screens, as the program wires them) and the translator's run-text
// dialog are opened on the Qt backend,
// offscreen, at 1280 x 1024, 1366 x 768 and 1920 x 1080, and at 1280 x 1024
// with two device pixels to the pixel (the same layout, pictured at twice
// the pixels). Each dialog is measured as it first shows and then closed:
//   - a widget lies outside its dialog, or two widgets overlap;
//   - a caption or value does not fit its widget by the font's metrics;
//   - a window leaves the available screen area;
//   - a box's title does not fit its title bar.
// A picture of every dialog is left in the test's build folder
// (layout-<width>x<height>/<title>.png). On failure the worst offenders are
// printed, largest first.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "apps/zqk4m510/tests/admin_data.hpp"
#include "apps/zqk4m510/tests/layout_check.hpp"
#include "apps/zqk4m510/wiring.hpp"
#include "claims/ui/cases.hpp"
#include "claims/ui/patients.hpp"
#include "comms/tests/fake_calls.hpp"
#include "comms/ui/port_config.hpp"
#include "comms/ui/port_screens.hpp"
#include "comms/ui/terminal_screens.hpp"
#include "claims/ui/invoices.hpp"
#include "claims/ui/provider_data.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/qt/qtkit_impl.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/navigation.hpp"
#include "shell/ui/systype.hpp"
#include "translator/startup.hpp"
#include "translator/ui/editors.hpp"
#include "forms/ui/listing_screens.hpp"
#include "forms/ui/reconciliation_screens.hpp"
#include "x12tm/ui/screens.hpp"
#include "x12in/loader.hpp"
#include "x12in/ui/export_dialog.hpp"
#include "x12in/ui/map_wizard.hpp"
#include "x12in/viewer_settings.hpp"

namespace zq {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

struct Screen {
    int width, height;                    // the available area in logical pixels
    int dpr = 1;                          // device pixels per logical pixel

    std::string name() const {
        return std::to_string(width) + "x" + std::to_string(height) + (dpr > 1 ? "_dpr" + std::to_string(dpr) : "");
    }
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name(); }

// Measures dialogs and boxes as the kit shows them.
class Checker {
public:
    Checker(fs::path pictures, int dpr) : check_(std::move(pictures), dpr) {}

    std::string where;                    // the menu item or screen being opened

    void dialog(gui::qt::Form& f) {
        gui::Dialog& d = f.dialog();
        check_.dialog(f, where);
        explore(d);
        if (!d.ended()) d.end(d.closeResult());
    }

    // The dialogs a dialog opens: each of its buttons is pressed once (the
    // first time a dialog of that title shows, two levels deep), so that
    // the dialogs they open are measured too. Buttons that leave, and
    // the dialog ending, stop it.
    void explore(gui::Dialog& d) {
        if (depth_ >= 2 || !explored_.insert(d.title()).second) return;
        ++depth_;
        const std::string from = where;
        std::vector<gui::Button*> buttons;
        for (const auto& c : d.controls())
            if (c->kind() == gui::Control::Kind::Button) buttons.push_back(static_cast<gui::Button*>(c.get()));
        for (gui::Button* b : buttons) {
            const std::string caption = gui::nameKey(b->caption());
            if (d.ended() || !d.running()) break;
            if (caption == "Exit" || caption == "Cancel" || caption == "Close" || caption == "Quit" ||
                caption.starts_with("Exit ") || !b->visible() || !b->enabled())
                continue;
            where = from + " > " + d.title() + " > " + (caption.empty() ? b->options().tooltip : caption);
            b->press();
        }
        where = from;
        --depth_;
    }

    bool box(QMessageBox& b) {
        check_.box(b, where);
        // While buttons are being explored "Yes" (on the throwaway data) so
        // that what they add or edit opens; otherwise "No".
        return depth_ > 0;
    }

    int dialogs() const { return check_.dialogs(); }
    int boxes() const { return check_.boxes(); }
    std::vector<apptest::Finding> findings() const { return check_.findings(); }

private:
    apptest::LayoutCheck check_;
    int depth_ = 0;
    std::set<std::string> explored_;
};

class Layout : public testing::TestWithParam<Screen> {};

TEST_P(Layout, EveryScreenFitsItsDialogAndTheScreen) {
    const Screen screen = GetParam();
    const std::string size = screen.name();
    database::testing::TempDir tmp;
    std::string reason;
    std::unique_ptr<gui::Kit> kit =
        apptest::offscreenKit(tmp.path(), "zqk4m510_layout_tests", screen.width, screen.height, screen.dpr, reason);
    if (!kit) GTEST_SKIP() << "no offscreen Qt platform: " << reason;
    auto& qtKit = static_cast<gui::qt::QtKit&>(*kit);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(screen.width, screen.height));

    // A complete solo-provider data directory with the files the bar shows buttons for.
    const fs::path prog = tmp.path() / "prog", data = tmp.path() / "data";
    apptest::makeProgramAndData(prog, data);
    if (testing::Test::HasFatalFailure()) return;
    Checker checker(fs::current_path() / ("layout-" + size), screen.dpr);
    // Buttons are pressed: no outside program (viewer, browser) may start.
    const fs::path noPrograms = tmp.path() / "no-programs";
    fs::create_directories(noPrograms);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", noPrograms.c_str(), 1);
    struct RestorePath {
        std::string path;
        ~RestorePath() { setenv("PATH", path.c_str(), 1); }
    } restorePath{oldPath};
    {
        platform::Session s(prog, data);
        s.kit = kit.get();
        s.setMessages(kit.get());
        shell::Admin admin(s);
        apptest::wireAdmin(admin, prog, data);
        qtKit.dialogShown = [&](gui::qt::Form& f) { checker.dialog(f); };
        qtKit.boxShown = [&](QMessageBox& b) { return checker.box(b); };

        // The main window with its menu and bar.
        checker.where = "main window";
        auto window = shell::makeMainWindow(admin);
        window->runWindow(gui::WindowState::Normal);

        // Every menu item's action (those that end the program or start
        // other programs are left out: they show nothing of their own).
        const std::set<std::string> skip = {"Exit/Quit Application", "Help/Documentation (web page)",
                                            "Help/Product Support"};
        std::set<std::string> done;
        for (const shell::MenuRow& row : shell::menuRows()) {
            const std::string action = row.actionName();
            if (skip.count(action) || !admin.actions.has(action) || !done.insert(action).second) continue;
            checker.where = action;
            SCOPED_TRACE(action);
            admin.changeDir(data);
            EXPECT_NO_THROW(admin.run(action, row.arg));
        }
        // The screens of the loops, one by one, and the option screens; the
        // patient screens for the patient above.
        const std::set<std::string> patientScreens = {"031", "032", "112", "129", "130", "137", "140", "168", "196", "434",
                                                      "273", "274", "275", "277", "356"};
        for (const std::string& number : admin.screens.numbers()) {
            checker.where = "screen " + number;
            SCOPED_TRACE(checker.where);
            admin.changeDir(data);
            shell::NavIds ids;
            if (patientScreens.count(number)) {
                ids.person = ids.guarantor = "P0000001";
                ids.coverage = "C000000001";
                ids.invoice = "I000000001";
            }
            shell::ScreenCall call{admin, s, "CBATCH510", number + "000" + number, ids};
            EXPECT_NO_THROW((*admin.screens.find(number))(call));
        }
        // The claim review's six pages, each opened first by its form digit.
        for (const char form : std::string("123456")) {
            if (!admin.screens.has("278")) break;
            checker.where = std::string("screen 278 page ") + form;
            SCOPED_TRACE(checker.where);
            admin.changeDir(data);
            shell::NavIds ids;
            ids.person = "P0000001";
            ids.invoice = "I000000001";
            ids.form = std::string(1, form);
            shell::ScreenCall call{admin, s, "ZQ_J712", "278309309", ids};
            EXPECT_NO_THROW((*admin.screens.find("278"))(call));
        }
        // Screens that open only for a batch: 059 and 107 with a carrier and batch.
        for (const char* number : {"059", "107"}) {
            if (!admin.screens.has(number)) continue;
            checker.where = std::string("screen ") + number + " of a batch";
            SCOPED_TRACE(checker.where);
            admin.changeDir(data);
            shell::NavIds ids;
            shell::ScreenCall call{admin, s, "CBATCH510",
                                   std::string(number) + "104000I0000001PB0000000001" + std::string(10, ' '), ids};
            EXPECT_NO_THROW((*admin.screens.find(number))(call));
        }
        for (const auto& [letter, screen] : admin.options) {
            checker.where = std::string("option screen ") + letter;
            admin.changeDir(data);
            EXPECT_NO_THROW(screen(admin, "", "", std::string(200, ' ')));
        }
        // The patient dialogs that only open from buttons of other dialogs.
        {
            checker.where = "patient dialogs";
            admin.changeDir(data);
            claims::ui::PatientContext pc;
            std::string sup(200, ' ');
            claims::ui::CTLD20301(s, sup, pc);
            claims::ui::CTLD20303(s, "1" + sup);
            claims::ui::CTLD20304(s, "0" + sup, pc);
            claims::ui::CTLD12901(s, "P0000001        C", "P0000001", "WORTHINGTON-SMYTHE, MARGARET A");
            claims::ui::CTLD13701(s, "P0000001", "P0000001", pc);
            claims::ui::CTLD13706(s, "137137137P0000001", 1, "P0000001", "P0000001");
            claims::ui::CTLD19601(s, "196137137", "P0000001", "P0000001", "C000000001", pc);
            claims::ui::CTLD13002(s, 1, "", pc);
            claims::ui::CTLD20302(s);
        }
        // The institutional claim form and the case dialogs it opens.
        {
            checker.where = "institutional dialogs";
            admin.changeDir(data);
            claims::ui::ClaimContext cc;
            claims::ClaimValues v = *claims::loadClaim(s, "I000000001", {});
            claims::ui::CTLD13927(s, v, cc, 1, "000", "Type 1 Claim Screen    ", "New Invoice");
            claims::ui::CTLD13923(s, "I000000001", "", "P0000001", cc);
            claims::ui::CTLD13926(s, "", "P0000001", cc);
            claims::ui::CTLD27501(s, "", "P0000001", "I000000001");
            claims::ui::CTLD13928(s, "", "CM000001");
            claims::ui::CTLD35606(s, "", 1);
            claims::ui::CTLD35608(s, "", 1);
            claims::ui::CTLD35610(s, "", 1);
        }
        // The communications screens no menu reaches: the port list and its
        // editor, the modem detection (against a stand-in for the serial
        // library), the terminals on a picked port, and the port and
        // user configuration.
        {
            checker.where = "communications screens";
            admin.changeDir(data);
            comms::ui::portList(s, "P0000001");
            comms::testing::FakeCalls calls;
            calls.defaults["ZQX06900AC"] = -1;
            comms::ui::modemDetection(s, calls);
            comms::testing::FakeCalls port;
            port.defaults["ZQX06900AC"] = 1;
            comms::ui::runTerminal(s, 1, "ABEAAB", tmp.path(), port);
            comms::ui::runTerminal(s, 2, "ABEAAB", tmp.path(), port);
            comms::ui::portConfiguration(s, 2);
            {
                platform::WorkAreas areas(s);
                areas.select(1);
                ASSERT_TRUE(database::openTable(areas, database::table("vtx040"), 1));
                ASSERT_TRUE(areas.current().append());
                areas.current().put("VTX04A", "U0000001");
                areas.current().put("VTX04C", "PAT DOE");
            }
            comms::ui::userConfiguration(s, "DATA", "M0000001", "data");
            comms::ui::addMenuItem(s, "M0000001", "U0000001", {{"Claims", "C1"}});
        }
        // The type 2 invoice's panel, editors and pickers.
        {
            checker.where = "type 2 invoice dialogs";
            admin.changeDir(data);
            claims::ui::PatientContext pc;
            claims::ui::CTLD03300(s, "032032032", "P0000001", "I000000001", pc);
            claims::ui::CTLD03301(s, "I000000001");
            claims::ui::CTLD03302(s, "I000000001");
            claims::ui::CTLD03303(s, "I000000001");
            claims::ui::CTLD03400(s, "I000000001", "01", pc);
            claims::ui::CTLD03500(s, "I000000001", "0101", pc);
            claims::ui::CTLD03502(s, 1);
            claims::ui::CTLD03503(s, "AAAA", "I000000001", 1);
            claims::ui::CTLD04100(s, "I000000001", "0101");
            claims::ui::CTLD03401(s, "", 1);
            claims::ui::CTLD03501(s, "");
            claims::ui::CTLD04101(s, 1);
            claims::ui::CTLD03504(s, "I000000001");
            claims::ui::CTLD03600(s, "I000000001", 1, pc);
        }
        // The X12 export dialogs the viewers' buttons open, on a small 835.
        {
            checker.where = "X12 export dialogs";
            admin.changeDir(data);
            const std::string remit =
                "ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *230110*1200*^*00501*000000001*0*P*:~"
                "GS*HP*PAYER*CLINIC*20230110*1200*1*X*005010X221A1~ST*835*0001*005010X221A1~"
                "BPR*I*100*C*ACH~TRN*1*T1*1512345678~N1*PR*ACME~N1*PE*CLINIC~LX*1~"
                "CLP*PCN1*1*150*100*20*12*PAYER1~NM1*QC*1*DOE*JOHN~SVC*HC:99213*150*100**1~"
                "SE*11*0001~GE*1*1~IEA*1*000000001~";
            x12in::LoadResult loaded = x12in::loadBytes(remit, "LAYOUT.835");
            x12in::ItemIndex index = x12in::CTL39400C(loaded.segments, x12in::ItemKind::Set);
            x12in::ViewerCall call;
            x12in::ViewerSettings settings;
            x12in::CheckTable checks;
            x12in::ParseParameters params;
            x12in::SetView sv{s, call, loaded.segments, index, settings, checks, params, x12in::kViewAsk, "5010", {}};
            x12in::ui::exportButton(sv, "835");
            x12in::ui::CTLD39404(sv, 1, 'A', "835");
            x12in::ui::CTLD39404(sv, 2, 'A', "835");
            x12in::ui::odbcTargetDialog(*kit);
            x12in::ui::CTL394MAPA(s, data, {});
            x12in::ui::wizardCount(*kit, "Number of Other Diagnosis Elements to include per Segment?");
        }
        // Dialogs that no menu or screen opens yet.
        {
            checker.where = "dialogs without a caller";
            admin.changeDir(data);
            claims::ui::CTLD15309(s, "I0000001        J", "I0000001", "WORTHINGTON-SMYTHE HEALTH PLAN");
            claims::ui::CTLD06409A(s, "1C");
            std::ofstream(data / "LAYOUT2.CMD") << "PATH=X\r\n";
            translator::ui::CTLD45900(s, data.string(), 1, "LAYOUT2.CMD");
            forms::ui::CTLD33301(s, data, platform::Date::today());
            forms::ui::CTLD33600(s, data);
            forms::ui::sortDialog(s, forms::Listing::Patients, 1);
            forms::ui::fieldSwitchDialog(s, forms::Listing::Carriers, "AAAAAAAAAAAAAAAA");
            forms::ui::CTLD41500(s, platform::Date::today());
            forms::ui::CTLD41502(s, "A");
            forms::ui::CTLD41503(s, "A");
            x12tm::ui::OrvaltContext orvalt;
            orvalt.folder = data.string();
            orvalt.openPage = [](const std::string&) {};
            x12tm::ui::CTLD44900(s, orvalt);
            x12tm::ui::CTLD44901(s, orvalt);
            x12tm::ui::CTLD44902(s, orvalt);
            x12tm::ui::CTLD44903(s, orvalt);
            x12tm::ui::CTLD44904(s, orvalt);
        }
        // The translator's run-text dialog (DISPLAY=DIALOG), as the
        // translator shows it before a run.
        checker.where = "translator, DISPLAY=DIALOG";
        std::ofstream(data / "LAYOUT.CMD") << "DISPLAY=DIALOG\r\n";
        admin.changeDir(data);
        translator::StartOptions options;
        options.startDir = data;
        options.programDir = prog;
        EXPECT_NO_THROW(translator::CTLD52000(s, "LAYOUT.CMD", admin.settings, prog.string(), kit.get(), options));
        qtKit.dialogShown = nullptr;
        qtKit.boxShown = nullptr;
        s.areas().closeAll();
        s.setMessages(nullptr);
    }
    std::printf("%s: %d dialogs and %d boxes measured\n", size.c_str(), checker.dialogs(), checker.boxes());
    EXPECT_GT(checker.dialogs(), 10);
    const auto findings = checker.findings();
    std::string worst;
    for (size_t i = 0; i < findings.size() && i < 40; ++i)
        worst += "  " + std::to_string(findings[i].badness) + " px  " + findings[i].text + "\n";
    EXPECT_TRUE(findings.empty()) << findings.size() << " layout faults at " << size << " in " << checker.dialogs()
                                  << " dialogs and " << checker.boxes() << " boxes; the worst:\n"
                                  << worst;
    kit.reset();
}

INSTANTIATE_TEST_SUITE_P(AdminQt, Layout,
                         testing::Values(Screen{1280, 1024}, Screen{1366, 768}, Screen{1920, 1080},
                                         Screen{1280, 1024, 2}),
                         [](const testing::TestParamInfo<Screen>& i) { return i.param.name(); });

}  // namespace
}  // namespace zq
