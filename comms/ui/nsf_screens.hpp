// Screen 125 "National Standard Format" and its dialogs on the GUI kit
// (session.kit): compile a batch into NSF records, write and transmit the
// data file, mark the batch as transmitted, purge the records, preview and
// print the 320- and 80-column dumps, edit the transmission script.
#pragma once
#include <string>
#include <vector>

#include "comms/transmit.hpp"

namespace zq::platform::gui { class Kit; }

namespace zq::comms::ui {

// CTLD12500: mode 0 the dialog (its buttons decide the next navigation
// code), mode 1 a small dialog that compiles and transmits when first shown
// and closes. Without a kit, mode 1 runs unattended (CTLD12500Unattended).
std::string CTLD12500(platform::Session& s, const NsfScreenCall& call, int mode);

// CTLD12502 "Retransmit Batch": 1 from the file, 2 from the transmission
// database, 3 from a recompile, 4 preview ("-"), 0 Exit.
int CTLD12502(platform::Session& s, const std::string& fileName);

// CTLD12503 "NSF Preview": the file under a column ruler, read-only;
// "Print 80 Column Dump" / "Print 320 Column Dump" print it.
void CTLD12503(platform::Session& s, const std::vector<std::string>& records, const std::string& batchLabel,
               const std::string& name);

// CTLD12505 / CTLD12507: prints the 320- or 80-column dump of the file.
void printNsfDump(platform::Session& s, const std::vector<std::string>& records, const std::string& batchLabel,
                  const std::string& name, int columns);

}  // namespace zq::comms::ui
