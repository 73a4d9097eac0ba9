// Clearing services (qdb500, "CS" + 6 digits): vendors that take the claims
// of several carriers in one transmission. A carrier belongs to a service
// when its QDB10Q holds the service's id. The service's contract is the
// qdb020 row service + "I0000000"; its notes and transmission script are
// qdb360 text rows keyed service + 8 blanks + "G" / "I".
//
// The clearing-service batch itself is CTLD29207 (claims/gather.hpp).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"
#include "shell/script_line.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// A new service row with the next id and the new-row letters; empty when
// the table's lock was refused.
std::string addClearingService(platform::Session& s);

struct ClearingService {
    std::string id, name, address1, address2, city, state, zip, phone;
};
bool readClearingService(platform::Session& s, std::string_view id, ClearingService& out);
// "Save": writes the editable fields. False when the row is missing or locked.
bool saveClearingService(platform::Session& s, const ClearingService& c);
// "Delete": the service row and the first contract row whose key begins with
// its id are deleted and the two tables packed, and every carrier linked to
// it is unlinked. The tables are packed, so they must be free for exclusive
// use: when another user has either open, nothing changes and the answer is
// false (as for a missing service).
bool deleteClearingService(platform::Session& s, std::string_view id);
// The service's contract (id + "I0000000"), made on first use. False when it
// could not be made.
bool serviceContract(platform::Session& s, std::string_view id);

struct CarrierRow {
    std::string id, name, service;   // service: QDB10Q, blank when unlinked
};
// Every carrier, in id order.
std::vector<CarrierRow> allCarriers(platform::Session& s);
// The carriers linked to the service, in id order.
std::vector<CarrierRow> linkedCarriers(platform::Session& s, std::string_view service);

enum class LinkResult { Linked, AlreadyAssigned, Locked, Missing };
// Links the carrier to the service; a carrier already linked to a service
// (this one or another) stays as it is.
LinkResult linkCarrier(platform::Session& s, std::string_view service, std::string_view carrier);
// Unlinks the carrier (empties QDB10Q); false when its lock was refused.
bool unlinkCarrier(platform::Session& s, std::string_view carrier);

// ---- text rows (notes "G", transmission script "I")

std::string textKey(std::string_view id, char kind);
// The stored lines (rows key + "   1" ... up to the end row "9999").
std::vector<std::string> readTextRows(platform::Session& s, std::string_view key);
// Writes the lines back: line n updates or adds row key + n, rows after the
// last line are deleted, and the end row "9999" is added when missing.
void writeTextRows(platform::Session& s, std::string_view key, const std::vector<std::string>& lines);

// ---- batches of a service (screen 292)

struct ServiceBatch {
    std::string batch;
    char status = 'A';
    long carriers = 0, claims = 0;
};
// The service's batches with status A to F, in batch order.
std::vector<ServiceBatch> serviceBatches(platform::Session& s, std::string_view service);
// The browse row: "PB-12", the status text from column 13, and from
// column 27 the carrier count (4) and the claim count (5).
std::string serviceBatchRow(const ServiceBatch& b);

// "Update as Complete" (CTLD29203): the batch becomes Complete ("E") with
// today's date; its carrier rows, their batch-claim rows and the claims'
// batch-line rows get "B" and today. A refused lock skips that row.
void CTLD29203(platform::Session& s, std::string_view batch);

// ---- transmission script

using shell::ScriptValues;
// One script line as it is sent: upper-cased and scanned from its first
// character (shell::expandScriptLine). Empty when a value cannot stand
// between quotes.
std::optional<std::string> substituteScriptLine(std::string_view line, const ScriptValues& v);

}  // namespace zq::claims
