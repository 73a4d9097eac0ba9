// The transaction manager's reports: the report files (*.rpt) and their
// run over the 837 or 835 rows, and the HTML Database Document. Every value
// taken from an X12 file is HTML-escaped where it goes into a page.
//
// Report file lines (any case, leading blanks dropped; the first line that
// carries a key gives its value):
//   REPORTNAME=  DATABASE=837|835  SORT=<label>  COLUMN<n>=<name>,<width>
//   SUBSORT<n>=  OUTPUT=HTML  OUTPUTFILE=<path>
#pragma once
#include <string>
#include <vector>

#include "platform/session.hpp"

namespace zq::x12tm {

// CTL44902C: the value of a report key: query 1 name, 2 database, 3 sort,
// 4 column n, 5 sub-sort n, 6 output, 7 output file; "" when absent (or the
// file cannot be read).
std::string CTL44902C(platform::Session& s, int query, const std::string& reportFile, int number = 0);
// CTL44902E: the n-th comma-separated part (from 0); "" past the last.
std::string CTL44902E(const std::string& text, int n);

// What a report run did.
struct ReportRun {
    bool ran = false;            // false: no such report file
    long records = 0;            // report records written
    int fileLoads = 0;           // X12 files loaded (each once per run)
    std::string output;          // the HTML file written, "" when none
    std::vector<std::string> problems;
};
// CTL44902B: runs report `name` (a plain file name) of `folder`. The report
// table report.dbf is made in the session's own scratch folder, so two users
// of one data directory never share it; it stays there until the next run
// of this session.
ReportRun CTL44902B(platform::Session& s, const std::string& folder, const std::string& name);

// CTL44904A: the Database Document page; `date` and `time` are the moment
// shown as generated, `lineEnd` ends every line.
std::string CTL44904A(platform::Session& s, const std::string& lineEnd, const std::string& date,
                      const std::string& time);

}  // namespace zq::x12tm
