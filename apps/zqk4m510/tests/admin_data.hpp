// A program folder (with its database list) and a complete solo-provider
// data directory beside it, with the files the bar shows buttons for: a
// patient who is his own guarantor, covered at a carrier, with an invoice
// that has a diagnosis, a line and a payment. Used by the layout test and
// the screen walker.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "apps/zqk4m510/wiring.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/systype.hpp"

namespace zq::apptest {

inline void makeProgramAndData(const std::filesystem::path& prog, const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    fs::create_directories(prog);
    {
        platform::Session setup(prog, prog);
        for (const fs::path& dir : {prog, data})
            ASSERT_TRUE(database::createDataDirectory(setup, dir, "ZQK4M510", shell::SettingsStrings::defaults().isysini));
        platform::Session inData(prog, data);
        shell::PROV21700(inData, "P0000001");
        // A patient who is his own guarantor, covered at a carrier: the
        // patient screens show their dialogs for him.
        platform::WorkAreas areas(inData);
        const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> rows = {
            {"qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "MARGARET"}, {"QDB04C", "A"}, {"QDB04D", "WORTHINGTON-SMYTHE"},
                        {"QDB04N", "C"}, {"QDB04O", "F"}}},
            {"qdb050", {{"QDB05A", "P0000001"}, {"QDB05B", "P0000001"}, {"QDB05C", "B"}}},
            {"qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "CONSOLIDATED AMALGAMATED INSURERS"}}},
            {"qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000001"}, {"QDB06C", "I0000001"}}},
            {"qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000001B"}, {"QDB07C", "B"}}},
            // His invoice with a diagnosis, a line and a payment (screens 031, 032).
            {"qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "A"}, {"QDB11C", "20260105"}}},
            {"qdb120", {{"QDB12A", "I000000001"}, {"QDB12B", "1"}, {"QDB12C", "P0000001A"}, {"QDB12D", "P0000001"},
                        {"QDB12E", "?"}, {"QDB12F", "150.00"}, {"QDB12G", "20260105"}}},
            {"qdb130", {{"QDB13A", "I00000000101"}, {"QDB13B", "250.00"}, {"QDB13C", "20260105"}, {"QDB13H", "1"}}},
            {"qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20260105"},
                        {"QDB14D", "20260105"}, {"QDB14E", "00D"}, {"QDB14F", "B"}, {"QDB14G", "150.00"},
                        {"QDB14I", "1"}, {"QDB14J", "AAAA"}}},
            {"qdb150", {{"QDB15A", "I0000000010101"}, {"QDB15C", "20260110"}, {"QDB15D", "CO-PAY"},
                        {"QDB15E", "20.00"}, {"QDB15F", "C"}}}};
        for (const auto& [table, fields] : rows) {
            areas.select(1);
            ASSERT_TRUE(database::openTable(areas, database::table(table), 1));
            ASSERT_TRUE(areas.current().append());
            for (const auto& [field, value] : fields) areas.current().put(field, value);
            areas.closeAll();
        }
    }
    // As many bar buttons as a working data directory shows (22).
    for (const char* f : {"NIGHTLY.CMD", "WEEKLY.CMD", "CLAIMS.CMD", "REMIT.CMD", "EXPORT.CMD", "zq.ini", "status.log",
                          "command.log", "suspend.log", "zq.cfg", "zq.bcu", "zq.acu", "zq.dbo"})
        std::ofstream(data / f) << "\r\n";

}

// The program's actions and screens on `admin`, working on `data` from the
// program folder `prog` as provider P0000001.
inline void wireAdmin(shell::Admin& admin, const std::filesystem::path& prog, const std::filesystem::path& data) {
    shell::registerShellActions(admin);
    apps::wireScreens(admin);
    admin.baseDir = prog;
    admin.dataDir = data;
    admin.settings = shell::startSettings(admin.s);
    admin.providerId = "P0000001";
}

}  // namespace zq::apptest
