// A damaged table (and memo file): opened, walked field by field, then a
// copy opened exclusively and appended to, replaced, packed and closed. The
// input is the table, optionally followed by "\n--\n" and its memo file.
#include "fuzz/support.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [dbf, dbt] = fuzz::split(fuzz::bytes(data, size));
    platform::Session& s = fuzz::session();
    fuzz::writeFile("f.dbf", dbf);
    fuzz::writeFile("f.dbt", dbt);
    try {
        auto t = platform::openTable(s, "f", platform::OpenMode{true, true});
        if (!t) return 0;
        const int nf = static_cast<int>(t->fields().size());
        int rows = 0;
        for (t->goTop(); !t->eof() && rows < 200; t->skip(), ++rows)
            for (int f = 0; f < nf; ++f) {
                const platform::FieldDef& d = t->fields()[static_cast<size_t>(f)];
                try {
                    (void)t->str(f);
                    if (d.type == 'N' || d.type == 'F') (void)t->num(f);
                    if (d.type == 'M') (void)t->memo(d.name);
                    (void)t->get(d.name);
                } catch (const platform::Error&) {
                }
            }
        t->goBottom();
        t->skip(-1);
        t->close();
    } catch (const platform::Error&) {
        return 0;
    }
    // The writing side, on a copy.
    fuzz::writeFile("g.dbf", dbf);
    fuzz::writeFile("g.dbt", dbt);
    try {
        auto t = platform::openTable(s, "g", platform::OpenMode{false, false});
        if (!t || t->recCount() > 5000) return 0;
        const auto& fields = t->fields();
        if (t->append())
            for (const auto& d : fields) {
                try {
                    if (d.type == 'C') t->put(d.name, "FUZZ");
                    else if (d.type == 'N') t->put(d.name, int64_t{7});
                    else if (d.type == 'L') t->put(d.name, true);
                } catch (const platform::Error&) {
                }
            }
        t->go(1);
        if (!t->eof()) {
            t->del();
            t->commit();
        }
        t->pack();
        t->close();
    } catch (const platform::Error&) {
    }
    return 0;
}
