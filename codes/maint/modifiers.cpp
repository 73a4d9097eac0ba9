/*
 * Composes the fixed-width modifier key, writes one row under that key, and turns the carrier part
 * of a key back into display text. The save tests the first two characters and compares the whole
 * key with the stored field, so its key needs the layout modifierKey gives.
 */
#include "codes/maint/modifiers.hpp"

#include "database/openers.hpp"
#include "platform/text.hpp"

namespace zq::codes {

using platform::padded;
using platform::rtrimmed;
using platform::trimmed;

std::string modifierKey(std::string_view modifier, char type, std::string_view carrier) {
    return padded(modifier, 2) + std::string(1, type) + padded(carrier, 8);
}

ModifierSave saveModifier(platform::Session& s, std::string_view key, std::string_view description, int units,
                          bool add, uint32_t recno) {
    const std::string k = padded(key, 11);
    // "5 " trims to one character and is refused here, before the table is opened.
    if (trimmed(k.substr(0, 2)).size() < 2) return ModifierSave::Refused;
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1701(areas)) return ModifierSave::Locked;
    platform::Table& t = areas.current();
    // Another live row with the key refuses the save (for an edit: another
    // row than the one being edited).
    for (bool found = t.seek(k); found && !t.eof() && t.str("QDB17A") == k; t.skip())
        if (!t.deleted() && (add || t.recno() != recno)) return ModifierSave::Refused;
    if (add) {
        if (!t.append()) return ModifierSave::Locked;
    } else {
        // The duplicate walk has moved the table off the edited row, so it is positioned again
        // before the lock.
        t.go(recno);
        if (t.eof() || !t.rlock()) return ModifierSave::Locked;
    }
    t.put("QDB17A", k);
    t.put("QDB17B", description);
    t.put("QDB17C", static_cast<int64_t>(units));
    t.commit();
    t.unlock();
    return ModifierSave::Saved;
}

std::string modifierCarrierShown(std::string_view key) {
    const std::string carrier = key.size() > 3 ? trimmed(key.substr(3)) : std::string();
    if (carrier.size() != 8) return "N/A";
    // For "I0000123" this leaves "000123", shown as "I-123"; all zeros show as "I-0".
    std::string digits = carrier.substr(2);
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return "I-" + digits;
}

}  // namespace zq::codes
