// The session-bound entries of the text-file loader and the key-file
// reader: names resolved in the current directory, tables in work areas.
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"
#include "shell/keyfile.hpp"
#include "shell/textfile.hpp"

namespace zq::shell {

KeyFile KeyFile::load(platform::Session& s, std::string_view name, size_t width, size_t pad) {
    // The name as given goes into the error texts, while the resolved path is the one opened.
    // Control 1 selects plain lines without the 72-character split.
    return fromLoad(loadTextFile(s.resolve(name), 1, width, name), pad);
}

platform::Table& openLineTable(platform::Session& s, size_t width, std::string_view field) {
    const std::string file = s.scratch("qdb00x.dbf").string();
    // Area 1 must be selected first, because close and use act on the current area. Closing comes
    // before creating, since the area may still hold the same scratch file from an earlier call.
    s.areas().select(1);
    s.areas().close();
    platform::createTable(s, file, {{std::string(field), 'C', static_cast<int>(width), 0}});
    s.areas().use(file, "qdb00x");
    return s.areas().current();
}

std::string VTX_0026(platform::Session& s, std::string_view file, int control) {
    platform::Table* t = s.areas().area(1);
    if (!t) throw platform::Error("VTX_0026: no table open in work area 1");
    const std::string_view field = loaderField(control);
    const int fi = field.empty() ? -1 : t->fieldIndex(field);
    // Checked before the file is read, so a wrong control number throws without adding a record.
    if (fi < 0) {
        throw platform::Error("VTX_0026: " + t->alias() + " has no field for control " +
                              std::to_string(control));
    }
    const size_t width = static_cast<size_t>(t->fields()[static_cast<size_t>(fi)].len);
    TextLoad load = loadTextFile(s.resolve(file), control, width, file);
    std::string errors = load.errorText();
    for (const auto& line : load.lines) {
        // A failed append ends the loop, but the records added before it stay and are committed
        // below.
        if (!t->append()) {
            errors += "Cfile <ERROR> FC-Append #00";
            errors += "\n\r";
            errors += "File : ";
            errors += file;
            errors += "\n\r";
            break;
        }
        t->put(field, line);
    }
    t->commit();
    return errors;
}

}  // namespace zq::shell
