/*
 * Expands at most one token per line, in a single left-to-right scan that ends at the first match,
 * so a variable name inside an inserted value is not expanded in turn. Each listed variable's
 * value passes quotable before the line is changed, which is how a refusal can leave the line
 * intact.
 */
#include "shell/script_line.hpp"

namespace zq::shell {

namespace {

bool quotable(std::string_view v) {
    // The unsigned type keeps bytes from 0x80 up out of the control-character test where char is
    // signed.
    for (unsigned char ch : v)
        if (ch == '"' || ch < 0x20 || ch == 0x7f) return false;
    return true;
}

}  // namespace

bool expandScriptLine(std::string& line, const ScriptValues& v, size_t from, std::string& refused) {
    struct Variable {
        std::string_view name;
        const std::string* value;
    };
    // The order the variables are tested in at each position.
    const Variable vars[] = {{"$LOGON", &v.logon},         {"$PASSWORD", &v.password}, {"$QUE", &v.queue},
                             {"$SENDFILE", &v.sendFile},   {"$RECEIVEFILE", &v.receiveFile},
                             {"$INSID", &v.insId},         {"$SUBID", &v.subId},
                             {"$PHONENUMBER", &v.phoneNumber}, {"$EMAIL", &v.email}, {"$URL", &v.url}};
    for (size_t p = from; p < line.size(); ++p) {
        const std::string_view rest = std::string_view(line).substr(p);
        if (rest.starts_with("$#")) {
            const std::string_view after = rest.substr(2);
            if (after.starts_with("TIME()")) line = line.substr(0, p) + "\"" + v.time + "\"";
            else if (after.starts_with("DATE()")) line = line.substr(0, p) + "\"" + v.date + "\"";
            else line = "$#-Error " + std::string(after);
            return true;
        }
        for (const Variable& var : vars) {
            if (!rest.starts_with(var.name)) continue;
            if (!quotable(*var.value)) {
                refused = std::string(var.name);
                return false;
            }
            // Built apart from `line` because `rest` still views its buffer. With a.txt as the
            // value, SEND $SENDFILE NOW becomes SEND "a.txt" NOW.
            std::string out = line.substr(0, p) + "\"" + *var.value + "\"";
            if (var.name == "$SENDFILE") out += rest.substr(var.name.size());
            line = std::move(out);
            return true;
        }
    }
    return true;
}

}  // namespace zq::shell
