// Restructure (create or upgrade tables to the schema's layouts), reindex
// and the reconstruct that runs both.
//
// Every step works on the session's current directory (the data directory).
// A single table's restructure or reindex leaves the caller's work areas as
// they are (a table the caller holds open counts as in use); the runs over
// all tables close every table of the session first.
// What could not be done, and every value a restructure cut or dropped, is
// listed in `problems` ("qdb040: row 3: QDB04B cut from 20 to 16 characters").
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "database/schema.hpp"
#include "platform/session.hpp"

namespace zq::database {

using Problems = std::vector<std::string>;

// Where long runs report to: the status text and the percentage meter of
// their dialog. Either may be left empty.
struct Progress {
    std::function<void(const std::string&)> status;
    std::function<void(int)> percent;
    void setStatus(const std::string& text) const { if (status) status(text); }
    void setPercent(int p) const { if (percent) percent(p); }
};

// ---- restructure

// Brings the table `name` ("qdb040") of the current directory to `layout`:
// a missing table is created empty; an existing one is rebuilt beside the
// old file with every row taken over by field name (rows marked deleted stay
// deleted, new fields stay empty) and then put in place of the old file in
// one step. The table is held exclusively meanwhile; when another program
// has it open, or it cannot be read, it is left as it was and false is
// returned. A table that already has the layout is not touched.
bool restructureFile(platform::Session& s, std::string_view name,
                     const std::vector<platform::FieldDef>& layout, Problems& problems);
bool restructureTable(platform::Session& s, const TableDef& t, Problems& problems);

// The creators: five base tables each (CTLD115BA qdb010..qdb050 ...
// CTLD115BN qdb660..qdb700) and the second database's groups (ZQD033BA
// vtx010..vtx050 ... ZQD033BG vtx310..vtx400, ZQD033BH vtx410..vtx500;
// ZQD033BI and ZQD033BJ have no tables). False when a table failed.
bool CTLD115BA(platform::Session& s, Problems& problems);
bool CTLD115BB(platform::Session& s, Problems& problems);
bool CTLD115BC(platform::Session& s, Problems& problems);
bool CTLD115BD(platform::Session& s, Problems& problems);
bool CTLD115BE(platform::Session& s, Problems& problems);
bool CTLD115BF(platform::Session& s, Problems& problems);
bool CTLD115BG(platform::Session& s, Problems& problems);
bool CTLD115BH(platform::Session& s, Problems& problems);
bool CTLD115BI(platform::Session& s, Problems& problems);
bool CTLD115BJ(platform::Session& s, Problems& problems);
bool CTLD115BK(platform::Session& s, Problems& problems);
bool CTLD115BL(platform::Session& s, Problems& problems);
bool CTLD115BM(platform::Session& s, Problems& problems);
bool CTLD115BN(platform::Session& s, Problems& problems);
bool ZQD033BA(platform::Session& s, Problems& problems);
bool ZQD033BB(platform::Session& s, Problems& problems);
bool ZQD033BC(platform::Session& s, Problems& problems);
bool ZQD033BD(platform::Session& s, Problems& problems);
bool ZQD033BE(platform::Session& s, Problems& problems);
bool ZQD033BF(platform::Session& s, Problems& problems);
bool ZQD033BG(platform::Session& s, Problems& problems);
bool ZQD033BH(platform::Session& s, Problems& problems);
bool ZQD033BI(platform::Session& s, Problems& problems);
bool ZQD033BJ(platform::Session& s, Problems& problems);

// Restructures every table of both databases ("Reconstructing Files"), the
// meter following the creators. Refuses (false, nothing touched) a data
// directory whose version.xml names a newer version than this program's.
bool CTLD115AA(platform::Session& s, const Progress& progress, Problems& problems);

// ---- reindex

// Rebuilds every index file of one table from the schema's keys (the
// mode-dependent key under `sysini`), rows marked deleted included. The
// table is opened exclusively; false when it is missing, in use or damaged.
bool reindexTable(platform::Session& s, const TableDef& t, std::string_view sysini,
                  Problems& problems);
// Every table of both databases (or, for the console, the base tables and
// vtx010..vtx320), the meter at table number / 70 and / 50 percent.
bool reindexAll(platform::Session& s, std::string_view sysini, const Progress& progress,
                bool console, Problems& problems);

// The reindex with the meter ("Reindex Files").
bool CTLD005AB(platform::Session& s, std::string_view sysini, const Progress& progress);
// The reindex after a restructure: status text "Reindexing Files".
bool CTLD115AB(platform::Session& s, const Progress& progress, std::string_view sysini);
// The console's reindex: base tables and vtx010..vtx320, no meter.
bool CTL00500(platform::Session& s, std::string_view sysini);
// An empty entry.
void CTLD005AA();

// ---- reconstruct

// Restructure and reindex of both databases and, when both succeeded,
// version.xml; problems go to the session's messages. `reindexConsole`
// limits the reindex to the console's set of tables.
bool reconstruct(platform::Session& s, std::string_view sysini, std::string_view programCode,
                 const Progress& progress, bool reindexConsole = false);
// The confirmed reconstruct of the "Reconstruct Files" screens: asks
// " WARNING: Have you backed up your data?" first. False when declined or
// failed.
bool CTLD115B(platform::Session& s, const Progress& progress, std::string_view sysini);

// The data directory's version.xml names a version newer than this
// program's: a restructure would drop fields it does not know. Shows why
// (title "Reconstruct Files") and returns true.
bool refuseNewerData(platform::Session& s);

}  // namespace zq::database
