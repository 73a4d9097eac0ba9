// Interchange control numbers and their counters.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/paths.hpp"
#include "x12out/control.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

namespace fs = std::filesystem;

namespace {

// Real draws begin with 1, 2 or 3, so this value cannot be mistaken for a drawn number.
constexpr const char* kNoNumber = "000000000";
constexpr long long kWrap = 100000000;   // eight digits

// Skips leading blanks and stops at the first other character that is not a digit, so " 42A7"
// gives 42; blank or empty text gives 0, and the first draw after it is 1.
long long digitsValue(std::string_view text) {
    long long n = 0;
    bool any = false;
    for (char ch : text) {
        if (ch == ' ' && !any) continue;
        if (ch < '0' || ch > '9') break;
        n = n * 10 + (ch - '0');
        any = true;
        // Leaves the loop after the thirteenth significant digit, long before the multiplication
        // could overflow.
        if (n > 999999999999LL) break;
    }
    return n;
}

// The remainder keeps the result at eight digits, as the callers put a kind digit in front to
// reach nine: 100000005 becomes "00000005".
std::string eightDigits(long long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08lld", n % kWrap);
    return buf;
}

// The counter of a carrier (qdb100 QDB10R) or a clearing service (qdb500
// QDB50Q): "<kind>0" + 8 digits; the next value is written back under the
// row's record lock and returned as <kind> + 8 digits.
std::string rowCounter(platform::Session& s, const char* table, const char* field, std::string_view id, char kind,
                       bool* locked) {
    platform::WorkAreas areas(s);
    areas.select(1);
    // A table that cannot be opened is reported like a refused lock, while a blank id or a missing
    // or deleted row below returns no number and leaves `locked` as it was.
    if (!database::openTable(areas, database::table(table), 1)) {
        if (locked) *locked = false;
        return kNoNumber;
    }
    platform::Table& t = areas.current();
    if (id.find_first_not_of(' ') == std::string_view::npos || !t.seek(id) || t.deleted()) {
        areas.closeAll();
        return kNoNumber;
    }
    if (!database::retryBriefly([&] { return t.rlock(); })) {   // re-reads the row once locked
        if (locked) *locked = false;
        areas.closeAll();
        return kNoNumber;
    }
    // Must follow the lock, since a value read earlier could already have been drawn by another
    // run. "1000000041" loses its first two characters, 41 becomes 42, "1000000042" is stored and
    // "100000042" returned; after 99999999 the counter goes on at 0.
    const long long next = (digitsValue(t.str(field).substr(2)) + 1) % kWrap;
    const std::string digits = eightDigits(next);
    t.put(field, std::string(1, kind) + "0" + digits);
    // The new value has to be committed before the unlock, or the next run could draw the same
    // number.
    t.commit();
    t.unlock();
    areas.closeAll();
    return std::string(1, kind) + digits;
}

// X12.SEQ, read and rewritten while an open-file-description lock on its
// lock file is held, so that runs in other processes wait their turn. The
// counter itself is replaced whole (a new inode), which is why the lock
// sits on a file of its own.
std::string sequenceCounter(platform::Session& s, bool* locked) {
    const fs::path seq = s.resolve("X12.SEQ");
    const fs::path lockFile = s.resolve("x12seq.lck");
    // The lock file is created when missing and stays in place afterwards; deleting it would let
    // two runs lock different files of the same name.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (locked) *locked = false;
        return kNoNumber;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int rc;
    // A signal may interrupt the wait for the lock, which is then simply taken up again.
    do {
        rc = ::fcntl(fd, F_OFD_SETLKW, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        if (locked) *locked = false;
        return kNoNumber;
    }
    std::string result = kNoNumber;
    try {
        // Without X12.SEQ the count starts at 1, returned as "300000001".
        long long n = 1;
        std::error_code ec;
        if (fs::exists(seq, ec)) n = digitsValue(platform::readFile(seq)) + 1;
        platform::writeFileAtomic(seq, std::to_string(n));
        // Set only after the file was written, so a failed write hands out no number.
        result = "3" + eightDigits(n);
    } catch (const std::exception&) {
        if (locked) *locked = false;
    }
    fl.l_type = F_UNLCK;
    ::fcntl(fd, F_OFD_SETLK, &fl);
    ::close(fd);
    return result;
}

std::string nineDigits(std::string digits) {
    if (digits.size() > 9) digits = digits.substr(digits.size() - 9);
    return std::string(9 - digits.size(), '0') + digits;
}

std::string twoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

}  // namespace

// Dispatches by mode and closes the session's work areas at the end, so a caller must not count on
// tables it left open there.
std::string CTL21301B(platform::Session& s, std::string_view carrier, std::string_view clearing, int mode,
                      bool* locked) {
    if (locked) *locked = true;
    std::string result = kNoNumber;
    if (mode == 1) {
        const bool hasClearing = !clearing.empty() && clearing != "?";
        result = hasClearing ? rowCounter(s, "qdb500", "QDB50Q", clearing, '2', locked)
                             : rowCounter(s, "qdb100", "QDB10R", carrier, '1', locked);
    } else if (mode == 2) {
        result = sequenceCounter(s, locked);
    }
    s.areas().closeAll();
    return result;
}

std::string interchangeNumber(platform::Session& s, char letter, std::string_view batch, std::string_view carrier,
                              std::string_view clearing, const platform::Date& today, std::string_view hhmm) {
    const std::string b(batch);
    const std::string hour(hhmm.substr(0, 2)), minute(hhmm.size() >= 4 ? hhmm.substr(2, 2) : "00");
    switch (letter) {
    case 'A':
    case 'F':
        // Takes the last nine of the batch's ten digits: "PB0000000123" gives "000000123".
        return nineDigits(substr1(b, 4, 9));
    case 'B':
        // A leading 1 and the last eight batch digits: "PB0000000123" gives "100000123".
        return nineDigits("1" + substr1(b, 5, 8));
    case 'C':
        return nineDigits(std::to_string(today.year()) + twoDigits(today.day()) + twoDigits(today.month()));
    case 'D':
        // Six date digits padded on the left: 5 March 2024 gives "000240305".
        return nineDigits(twoDigits(today.year()) + twoDigits(today.month()) + twoDigits(today.day()));
    case 'E':
        // One year digit, month, day, hour and minute make exactly nine: 5 March 2024 at 14:07
        // gives "403051407". Two calls within one minute get the same number.
        return nineDigits(std::to_string(today.year() % 10) + twoDigits(today.month()) + twoDigits(today.day()) +
                          hour + minute);
    case 'G':
    case 'H': {
        bool locked = true;
        std::string n = CTL21301B(s, carrier, clearing, letter == 'G' ? 1 : 2, &locked);
        // A missing row and a failed lock both end as an empty string, which the caller must treat
        // as no number.
        if (!locked || n == kNoNumber) return {};
        return n;
    }
    default:
        return "123456789";
    }
}

}  // namespace zq::x12out
