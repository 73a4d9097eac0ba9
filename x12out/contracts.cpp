/*
 * Keeps the carrier configurations in qdb660 and the script lines in qdb360, and deletes a
 * contract together with its configurations. A configuration is found by a 16-character contract
 * key followed by a transaction code, a script line by its script key followed by a line number.
 * The functions that touch a table make their own Open, test its pointer, and then seek, lock,
 * write and commit. Passwords are sealed on the way into the table and opened on the way out, both
 * under the same configuration key.
 */
#include "x12out/contracts.hpp"

#include <sys/stat.h>

#include <vector>

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12out/secrets.hpp"

namespace zq::x12out {

using platform::Table;

// The codes are the last part of the stored configuration keys. CTLD06900B walks this list to
// delete, so changing or removing a code leaves records behind under the old one.
const std::array<Transaction, 5> kTransactions = {{
    {"AA", "270", "X12 270 Eligability Configuration", 1},
    {"AB", "837", "X12 837 Claim Submission Configuration", 2},
    {"AC", "276", "X12 276 Claim Status Configuration", 3},
    {"AD", "835", "X12 835 Remittance Configuration", 4},
    {"AE", "278", "X12 278 Remittance Configuration", 0},
}};

const Transaction* transaction(std::string_view code) {
    for (const Transaction& t : kTransactions)
        if (code == t.code) return &t;
    return nullptr;
}

namespace {

// Runs parallel to fieldsOf: entry i here stores member i there, for instance QDB66H (index 6) the
// password. Change both lists together.
constexpr const char* kConfigFields[] = {"QDB66B", "QDB66C", "QDB66D", "QDB66E", "QDB66F",
                                         "QDB66G", "QDB66H", "QDB66I", "QDB66J"};

std::array<std::string*, 9> fieldsOf(TxConfig& c) {
    return {&c.controlMode, &c.senderId, &c.receiverId, &c.appSender, &c.appReceiver,
            &c.logon,       &c.password, &c.phone,      &c.url};
}

// A table of its own, shared, with index 1 controlling.
struct Open {
    platform::WorkAreas areas;
    // Stays null when the table cannot be opened, so callers test it before use.
    Table* t = nullptr;
    Open(platform::Session& s, const char* name, platform::OpenMode mode = {}) : areas(s) {
        areas.select(1);
        if (database::openTable(areas, database::table(name), 1, mode)) t = &areas.current();
    }
};

// Seeks the live row whose key field is exactly `key`.
bool findKey(Table& t, std::string_view field, std::string_view key) {
    // str() gives the field at its full width, so the key is padded to that width before it is
    // compared.
    const std::string k = platform::padded(key, t.str(field).size());
    if (!t.seek(k)) return false;
    // Deleted rows can stand before the live one under the same key, so the search goes on until
    // the key changes. On success the table is left on the found row, which the callers then read,
    // lock or delete.
    for (; !t.eof(); t.skip()) {
        if (t.str(field) != k) return false;
        if (!t.deleted()) return true;
    }
    return false;
}

}  // namespace

std::string contractKey(std::string_view owner, std::string_view carrier) {
    // Owner "AB" and carrier "C1" give "AB", six blanks, "C1", six blanks.
    return platform::padded(platform::trimmed(owner), 8) + platform::padded(platform::trimmed(carrier), 8);
}

std::string CTLD06900F(platform::Session& s, std::string_view configKey) {
    Open o(s, "qdb660");
    // A table that cannot be opened also reads as "Not Present".
    return o.t && findKey(*o.t, "QDB66A", configKey) ? "Present" : "Not Present";
}

std::optional<TxConfig> loadConfig(platform::Session& s, std::string_view configKey) {
    Open o(s, "qdb660");
    if (!o.t || !findKey(*o.t, "QDB66A", configKey)) return std::nullopt;
    TxConfig c;
    auto f = fieldsOf(c);
    for (size_t i = 0; i < f.size(); ++i) *f[i] = o.t->trim(kConfigFields[i]);
    if (c.controlMode.empty()) c.controlMode = "A";
    try {
        c.password = openCarrierPassword(s, configKey, c.password);
    } catch (const platform::Error& e) {
        // A password that cannot be opened does not fail the load: the other fields are returned,
        // with the password empty and the reason in passwordError.
        c.password.clear();
        c.passwordError = e.what();
    }
    return c;
}

bool saveConfig(platform::Session& s, std::string_view configKey, const TxConfig& cfg) {
    // Works on a copy so that the caller's configuration keeps its plain password.
    TxConfig c = cfg;
    // What the field kept before: at most its 16 characters, without the
    // trailing blanks.
    std::string password = cfg.password.substr(0, 16);
    while (!password.empty() && password.back() == ' ') password.pop_back();
    c.password = sealCarrierPassword(s, configKey, password);
    Open o(s, "qdb660");
    if (!o.t) return false;
    keepTablesPrivate(s, {"qdb660"});
    Table& t = *o.t;
    if (findKey(t, "QDB66A", configKey)) {
        if (!t.rlock()) return false;
    } else {
        if (!database::retryBriefly([&] { return t.append(); })) return false;
        // A new row needs its key written; an existing row was found by it.
        t.put("QDB66A", configKey);
    }
    auto f = fieldsOf(c);
    for (size_t i = 0; i < f.size(); ++i) t.put(kConfigFields[i], *f[i]);
    t.commit();
    t.unlock();
    return true;
}

bool deleteConfig(platform::Session& s, std::string_view configKey) {
    Open o(s, "qdb660");
    if (!o.t || !findKey(*o.t, "QDB66A", configKey) || !o.t->rlock()) return false;
    o.t->del();
    o.t->commit();
    o.t->unlock();
    return true;
}

std::string CTLD06900H(std::string_view flag, std::string_view answer) {
    std::string a = platform::trimmed(answer);
    for (char& ch : a) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Nothing but the whole word counts, in either case: " yes " gives "Y", while "y" leaves the
    // flag as it was.
    return a == "YES" ? "Y" : std::string(flag);
}

int CTLD06900B(platform::Session& s, std::string_view flag, std::string_view key) {
    if (flag != "Y") return 0;
    int n = 0;
    {
        // The inner block ends this Open before deleteConfig makes its own for qdb660.
        Open o(s, "qdb020");
        if (o.t && findKey(*o.t, "QDB02A", key) && o.t->rlock()) {
            o.t->del();
            o.t->commit();
            o.t->unlock();
            ++n;
        }
    }
    for (const Transaction& t : kTransactions)
        if (deleteConfig(s, platform::padded(key, 16) + t.code)) ++n;
    return n;
}

std::string loadScript(platform::Session& s, std::string_view scriptKey) {
    Open o(s, "qdb360");
    std::string out;
    // An empty key is refused because it would match the start of every row.
    if (!o.t || scriptKey.empty() || !o.t->seek(scriptKey)) return out;
    for (Table& t = *o.t; !t.eof(); t.skip()) {
        if (t.str("QDB36A").substr(0, scriptKey.size()) != scriptKey) break;
        if (t.deleted()) continue;
        out += platform::trimmed(t.str("QDB36B")) + "\r\n";
    }
    return out;
}

bool UPD06907(platform::Session& s, std::string_view scriptKey, std::string_view text) {
    // With an empty key the loop below would delete the scripts of the whole table. For the same
    // reason a key must not be the leading part of another script's key.
    if (scriptKey.empty()) return false;
    // Opened exclusively because pack() rewrites the table.
    Open o(s, "qdb360", platform::OpenMode{.shared = false});
    if (!o.t) return false;
    keepTablesPrivate(s, {"qdb360"});
    Table& t = *o.t;
    if (t.seek(scriptKey))
        for (; !t.eof(); t.skip()) {
            if (t.str("QDB36A").substr(0, scriptKey.size()) != scriptKey) break;
            t.del();
        }
    t.pack();
    std::vector<std::string> lines;
    size_t pos = 0;
    // "A\r\n\r\nB" gives three lines, the middle one empty; a line break at the very end adds no
    // further line.
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    int n = 0;
    for (std::string l : lines) {
        // A line break inside a line would make two lines of the script
        // that is written from it.
        std::erase_if(l, [](char c) { return c == '\r' || c == '\n'; });
        if (!t.append()) break;
        std::string number = std::to_string(++n);
        // Right-aligned to four places, 7 becomes "   7" and sorts before "  10", so index order
        // is line order up to 9999. The min keeps the subtraction from wrapping below zero for
        // longer numbers.
        number.insert(0, 4 - std::min<size_t>(4, number.size()), ' ');
        t.put("QDB36A", std::string(scriptKey) + number);
        // Text past 72 characters of a line is dropped.
        t.put("QDB36B", l.substr(0, 72));
    }
    t.commit();
    return true;
}

bool CTLD06908A(platform::Session& s, const std::filesystem::path& file, std::string_view scriptKey,
                std::string& error) {
    std::string text;
    {
        Open o(s, "qdb360");
        if (!o.t) {
            error = "The script table qdb360 cannot be opened.";
            return false;
        }
        if (!scriptKey.empty() && o.t->seek(scriptKey))
            for (Table& t = *o.t; !t.eof(); t.skip()) {
                if (t.str("QDB36A").substr(0, scriptKey.size()) != scriptKey) break;
                if (t.deleted()) continue;
                // Leading blanks are kept here, whereas loadScript trims both ends.
                text += platform::rtrimmed(t.str("QDB36B")) + "\r\n";
            }
    }
    try {
        // The file is readable and writable by its owner alone. A script without rows still
        // produces an empty file and counts as success.
        platform::writeFileAtomic(file, text, S_IRUSR | S_IWUSR);
    } catch (const std::exception& e) {
        error = std::string("The script cannot be written: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace zq::x12out
