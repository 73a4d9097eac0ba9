// The built-in web server as a client meets it: the input is what the
// client sends (request line, headers, body), handed to the server through
// one end of a socketpair and served by its own rounds of socket events;
// "@@" in the input stands for a live session's token (of no session in a
// request that could log out). What follows a line
// "--" is a page template merged with the request as its parameters, and
// the name of a page looked up; what follows a second line "--" is the
// request of the account exchange (as the site's CGI script writes it from
// a browser's request), taken by an account user's and the
// administrator's folder.
//
// Beyond the sanitizers: an answer begins with a status line and its
// Content-length is the body's; no file from outside the page folder (nor a
// kind of file that is never served) reaches the client; a merged value
// never brings markup; the account exchange changes nothing outside the
// account folders.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "database/maintenance.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "fuzz/support.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/dbf.hpp"
#include "shell/ui/folders.hpp"
#include "web/account.hpp"
#include "web/pages.hpp"
#include "web/server.hpp"

using namespace zq;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOutside = "OUTSIDE-MARKER-7Q";
constexpr const char* kPrivate = "PRIVATE-MARKER-3K";

[[noreturn]] void fault(const char* what, std::string_view answer) {
    std::fprintf(stderr, "web_fuzz: %s\n%.*s\n", what, static_cast<int>(std::min<size_t>(answer.size(), 2000)),
                 answer.data());
    std::abort();
}

void put(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void table(platform::Session& s, const char* name, std::vector<std::pair<const char*, std::string>> row) {
    database::Problems problems;
    if (!database::restructureTable(s, database::table(name), problems) ||
        !database::reindexTable(s, database::table(name), "", problems))
        std::abort();
    s.areas().select(1);
    if (!database::openTable(s, name, 1)) std::abort();
    platform::Table& t = s.areas().current();
    if (!t.append()) std::abort();
    for (auto& [field, value] : row) t.put(field, value);
    t.commit();
    s.areas().closeAll();
}

// Sends `request` to the server over a socketpair and gives all it answered.
std::string exchange(web::ZQWebServer& server, std::string_view request) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL, 0) | O_NONBLOCK);
    if (!server.adopt(sv[1], "127.0.0.1")) std::abort();
    size_t sent = 0;
    bool shut = false;
    std::string answer;
    for (int round = 0;; ++round) {
        if (round > 20000) fault("the server never finished with the client", answer);
        while (sent < request.size()) {
            const ssize_t w = ::send(sv[0], request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (w <= 0) break;
            sent += static_cast<size_t>(w);
        }
        if (sent == request.size() && !shut) {
            ::shutdown(sv[0], SHUT_WR);
            shut = true;
        }
        // Passwords are checked on threads of their own: after the first
        // rounds the server is given time to hear back from them.
        server.poll(std::chrono::milliseconds(round < 100 ? 0 : 5));
        char buf[16384];
        ssize_t r;
        bool closed = false;
        while ((r = ::recv(sv[0], buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(r));
        if (r == 0) closed = true;
        if (closed && server.Sockets() == 0) break;
    }
    ::close(sv[0]);
    return answer;
}

void checkAnswer(std::string_view a, std::string_view request) {
    if (a.empty()) return;   // the client went before its request was whole
    const size_t eol = a.find("\r\n");
    if (eol == std::string_view::npos) fault("no status line", a);
    const std::string_view status = a.substr(0, eol);
    if (status.size() < 13 || !status.starts_with("HTTP/1.0 ") || !std::isdigit(static_cast<unsigned char>(status[9])) ||
        !std::isdigit(static_cast<unsigned char>(status[10])) || !std::isdigit(static_cast<unsigned char>(status[11])) ||
        status[12] != ' ')
        fault("malformed status line", a);
    const size_t end = a.find("\r\n\r\n");
    if (end == std::string_view::npos) fault("no end of headers", a);
    const std::string_view head = a.substr(0, end + 2), body = a.substr(end + 4);
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string_view::npos && at + 2 < head.size(); at += 2) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string_view line = head.substr(at + 2, next - at - 2);
        if (line.find(':') == std::string_view::npos) fault("header line without a name", a);
        if (line.starts_with("Content-length: ")) {
            std::string v(line.substr(16));
            while (!v.empty() && v.front() == ' ') v.erase(0, 1);
            if (std::strtoull(v.c_str(), nullptr, 10) != body.size()) fault("Content-length is not the body's", a);
        }
    }
    // (a page shows the query and the cookies: a request that names a
    // marker itself sees it again)
    const std::string unescaped = web::urlUnescape(request);
    auto named = [&](const char* marker) {
        return request.find(marker) != std::string_view::npos || unescaped.find(marker) != std::string::npos;
    };
    if (a.find(kOutside) != std::string_view::npos && !named(kOutside))
        fault("a file outside the page folder was served", a);
    if (a.find(kPrivate) != std::string_view::npos && !named(kPrivate))
        fault("a kind of file never served was served", a);
    if (body.find("<<") != std::string_view::npos) fault("a placeholder came through the merge", a);
}

// The account folders under www: the administrator's and one account's.
void accountTree(const fs::path& www) {
    std::error_code ec;
    for (const char* id : {"admin", "A001"}) {
        const fs::path a = www / id;
        fs::remove_all(a, ec);
        for (const char* sub : {"cgi", "upload", "download", "archive", "manuals", "database"})
            fs::create_directories(a / sub, ec);
        put(a / "upload" / "claims.txt", "uploaded");
        put(a / "download" / "reply.835", "downloaded");
        put(a / "database" / "example.cmd", "FILEASSOCIATION=txt\r\n");
        put(a / "database" / "zq.ini", "[ZQ]\r\n");
        put(a / "database" / "run.log", "log");
    }
}

// The entries of a folder, by name.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct World {
    fs::path base = fuzz::folder(), www = base / "www";
    std::unique_ptr<web::ZQWebServer> server;
    std::string token;
    std::atomic<bool> loggedOn{false};

    World() {
        platform::Session& s = fuzz::session();
        table(s, "vtx040", {{"VTX04A", "U0000007"}, {"VTX04B", "clerk"}, {"VTX04H", shell::userPasswordHash("Tulip-42")}});
        table(s, "qdb040", {{"QDB04A", "P0000001"}, {"QDB04D", "<b>SMITH"}, {"QDB04B", "ANN"}});
        put(www / "index.htm", "<html>Index <<QUERY>> <<cookie>> <<nsocket>></html>");
        put(www / "hello.htm", "<html>Hello <<QUERY>> on <<nsocket>>: <<nothing()>> <<ctl45400a()>> <<ctl45400b()>></html>");
        put(www / "sub" / "inner.htm", "inner page");
        put(www / "style.css", "body { color: black }");
        put(www / "private.dbf", kPrivate);
        std::string big(40001, 'x');
        for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
        put(www / "big.gif", big);
        put(base / "outside" / "secret.htm", kOutside);
        put(base / "secret.htm", kOutside);
        put(base / "outside.css", kOutside);
        std::error_code ec;
        fs::create_directory_symlink(base / "outside", www / "link", ec);
        fs::create_symlink(base / "outside.css", www / "away.css", ec);
        accountTree(www);
        web::WebServerOptions o;
        o.userFolder = base;   // no proxy hosts: nothing is ever forwarded
        // Only the first log-on is checked for real: no input pays for a
        // password hash.
        o.passwordCheck = [this](const std::string& stored, const std::string& password) {
            return !loggedOn && shell::userPasswordMatches(stored, password);
        };
        server = std::make_unique<web::ZQWebServer>(s, 0, www, "index.htm", "", "ZQK4M510", base.string(), o);
        // One log-on through the server for the session the inputs use;
        // then the user's password is made one that never matches, so no
        // input pays for a password hash.
        const std::string body = "logon=clerk&password=Tulip-42";
        const std::string a = exchange(*server, "POST /login HTTP/1.0\r\nContent-Length: " +
                                                    std::to_string(body.size()) + "\r\n\r\n" + body);
        const size_t at = a.find("ZQSESSION=");
        if (at == std::string::npos) fault("no session", a);
        token = a.substr(at + 10, a.find(';', at) - at - 10);
        loggedOn = true;
        s.areas().select(1);
        if (!database::openTable(s, "vtx040", 1)) std::abort();
        if (!s.areas().current().rlock()) std::abort();
        s.areas().current().put("VTX04H", std::string("none"));
        s.areas().current().commit();
        s.areas().closeAll();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World w;
    (void)fuzz::session();   // its log emptied
    const auto [first, second] = fuzz::split(fuzz::bytes(data, size));
    std::string request(first);
    // A request that could log out gets a token of no session: the one
    // session the inputs share stays.
    const bool logout = request.substr(0, request.find('\n')).find("logout") != std::string::npos;
    const std::string token = logout ? std::string(w.token.size(), '0') : w.token;
    for (size_t at = 0; (at = request.find("@@", at)) != std::string::npos; at += token.size())
        request.replace(at, 2, token);
    // The command exchange of a POST finds a request waiting and no reply.
    if (request.starts_with("POST")) {
        std::error_code ec;
        fs::remove(w.www / "reply.dat", ec);
        if (!platform::isFile(w.www / "request.dat")) put(w.www / "request.dat", "<COMMAND>mainmenu</COMMAND>");
    }
    const std::string answer = exchange(*w.server, request);
    static const bool show = std::getenv("WEB_FUZZ_SHOW") != nullptr;   // to look at one input's answer
    if (show) std::fprintf(stderr, "%s\n", answer.c_str());
    checkAnswer(answer, request);

    const auto [merge, exchangeText] = fuzz::split(second);
    if (!exchangeText.empty()) {
        const std::vector<std::string> baseBefore = entries(w.base), wwwBefore = entries(w.www);
        for (const char* id : {"A001", "admin"}) {
            web::AccountContext ac;
            ac.page.account = id;
            ac.page.siteFolder = w.www;
            ac.page.session = &fuzz::session();
            ac.accountFolder = w.www / id;
            ac.mode = std::string_view(id) == "admin" ? 1 : 0;
            put(ac.accountFolder / "cgi" / "request.dat", exchangeText);
            if (!web::accountExchange(ac)) fault("the account exchange took no request", exchangeText);
            std::string reply;
            try {
                reply = platform::readFile(ac.accountFolder / "cgi" / "reply.dat");
            } catch (...) {
                fault("the account exchange wrote no reply", exchangeText);
            }
            if (reply.find("<<") != std::string::npos) fault("a placeholder came into an account page", reply);
        }
        if (entries(w.base) != baseBefore || entries(w.www) != wwwBefore)
            fault("the account exchange changed files outside the account folders", exchangeText);
        accountTree(w.www);
    }
    if (!second.empty()) {
        const std::string_view name = merge.substr(0, merge.find('\n'));
        const std::string page = w.server->HtmlRead(name);
        if (page.find(kOutside) != std::string::npos)
            fault("HtmlRead gave a file outside the page folder", page);
        (void)w.server->FileExist(name);
        const std::string merged = w.server->HtmlMerge(merge, first, 7, first);
        if (merge.find("<<") == std::string_view::npos && merged != merge) fault("a text with no placeholder changed", merged);
        const std::string values = w.server->HtmlMerge("[<<parameters>>|<<QUERY>>|<< cookie >>]", first, 7, second);
        if (values.find_first_of("<>\"") != std::string::npos) fault("a merged value brought markup", values);
    }
    return 0;
}
