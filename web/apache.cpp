/*
 * Builds and runs the Apache side of the web site: the httpd configuration, each user's folders,
 * password file and Perl CGI scripts, and the calls that test, restart and stop httpd. The scripts
 * and this program meet through files: interface.pl writes request.dat into the account's cgi
 * folder and waits for reply.dat, while pollSites goes through the accounts and hands each one to
 * an exchange function. coreBuild keeps the order the server needs, which is to write the site,
 * test the configuration and restart only if the test passed. The user id ties the parts together,
 * since it names the folder under www, the password file under pas, the realm and the URL.
 */
#include "web/apache.hpp"

#include <crypt.h>
#include <grp.h>
#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <system_error>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "web/account.hpp"
#include "web/face.hpp"
#include "web/pages.hpp"
#include "web/setup.hpp"

namespace zq::web {

namespace {

// Ends the configuration and report lines. The Perl scripts use a bare newline instead, because a
// carriage return on the #! line would become part of the interpreter's name.
constexpr const char* kEol = "\r\n";

// Quotes a path so that one with spaces stays a single argument of its directive. Quotes within
// the path are not escaped, so it must not hold any.
std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

// Local time in a strftime format. The buffer has to hold the result and its final zero; the
// longest format used here, date and time, gives 19 characters.
std::string stamp(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

// Shared Perl pieces: form decoding, HTML escaping and the tagged-text
// escaping of request.dat values.
constexpr const char* kPerlCommon = R"PL(use strict;
use warnings;
use File::Basename qw(dirname);
use Cwd qw(abs_path);
sub decode { my $v = shift; $v = '' unless defined $v; $v =~ tr/+/ /; $v =~ s/%([0-9A-Fa-f]{2})/chr(hex($1))/ge; return $v; }
sub h { my $v = shift; $v = '' unless defined $v; $v =~ s/&/&amp;/g; $v =~ s/</&lt;/g; $v =~ s/>/&gt;/g; $v =~ s/"/&quot;/g; return $v; }
sub esc { my $v = shift; $v = '' unless defined $v; $v =~ s/%(?=(?:3C|3E|25))/%25/gi; $v =~ s/</%3C/g; $v =~ s/>/%3E/g; return $v; }
sub tag { my ($t, $v) = @_; return "<$t>" . esc($v) . "</$t>"; }
sub posted {
    my %f;
    return %f unless ($ENV{REQUEST_METHOD} || '') eq 'POST';
    my $n = $ENV{CONTENT_LENGTH} || 0;
    return %f if $n !~ /^\d+$/ || $n > 1048576;
    my $body = '';
    read(STDIN, $body, $n);
    for my $pair (split /&/, $body) {
        my ($k, $v) = split /=/, $pair, 2;
        $f{decode($k)} = decode($v);
    }
    return %f;
}
sub write_whole {
    my ($file, $text) = @_;
    my $tmp = "$file.$$.tmp";
    open(my $fh, '>', $tmp) or return 0;
    binmode $fh;
    print $fh $text;
    close $fh or return 0;
    return rename($tmp, $file);
}
)PL";

// The login page's form posts the account id as "item". A plain id sends the browser on after one
// second to that account's interface.pl?login, anything else back to "/". No password is asked for
// here; that is left to the Basic authentication on the account's folder. The pattern of 1 to 16
// letters and digits must stay in step with validId.
std::string loginScript(const ApacheSetup& a) {
    return "#!" + a.perl + "\n" + kPerlCommon + R"PL(
my %f = posted();
my $id = $f{item};
$id = '' unless defined $id;
print "Content-type: text/html\n\n";
print "<HTML><HEAD><TITLE>Tarn Software, Inc. Login</TITLE>\n";
if ($id =~ /^[A-Za-z0-9]{1,16}$/) {
    print "<META HTTP-EQUIV=REFRESH CONTENT=\"1;URL=/www/$id/cgi/interface.pl?login\">\n</HEAD><BODY>\n";
    print "Loading Account.. $id\n";
} else {
    print "<META HTTP-EQUIV=REFRESH CONTENT=\"1;URL=/\">\n</HEAD><BODY>\n";
    print "<P> Invalid Account <P>\n";
}
print "</BODY></HTML>\n";
)PL";
}

// Prints two fixed menu links whatever was posted. The posted id is only echoed, and only after it
// has passed the same pattern as in the login script; it does not lead to another page.
std::string menuScript(const ApacheSetup& a) {
    return "#!" + a.perl + "\n" + kPerlCommon + R"PL(
my %f = posted();
my $id = $f{item};
$id = '' unless defined $id;
print "Content-type: text/html\n\n";
print "<HTML><HEAD><TITLE>Tarn Software, Inc. Proxy Server Test Account Main Menu</TITLE></HEAD><BODY>\n";
print "<A HREF=\"/www/admin/cgi/interface.pl?command:mainmenu\">Administration Main Menu</A><BR>\n";
print "<A HREF=\"/www/SA000001/cgi/interface.pl?command:mainmenu\">Service Account 1 Main Menu</A><BR>\n";
if ($id ne '') {
    if ($id =~ /^[A-Za-z0-9]{1,16}$/) { print "Loading Account.. $id<BR>\n"; }
    else { print "<P> Invalid Account <P>\n"; }
}
print "</BODY></HTML>\n";
)PL";
}

// The web end of the request exchange. The account is the name of the folder above the script's
// own, so www/SA000001/cgi/interface.pl speaks for SA000001 whatever the query says. "login"
// creates login.dat and answers with an error while that file exists; "reset" and "logout" delete
// it. A command is split at its colons into at most four parts, of which the third is ignored:
// "command:view:SA000001:5" gives command "view" and parameter "5", and further colons stay in the
// parameter.
std::string interfaceScript(const ApacheSetup& a) {
    // An existing request.dat means a request is still pending, so a second one gets the error
    // page at once. The old reply.dat is deleted before the new request is written, otherwise the
    // wait would end on the previous answer. The request goes through a temporary file and a
    // rename, so the polling side does not find it half written. replyWait is in seconds and the
    // loop sleeps a tenth of a second each time: 30 allows 300 rounds before the error page.
    return "#!" + a.perl + "\n" + kPerlCommon + "my $wait = " + std::to_string(a.replyWait) + ";\n" + R"PL(
my $dir = dirname(abs_path($0));
my $account = (split m{/}, dirname($dir))[-1];
my %f = posted();
my $query = $ENV{QUERY_STRING} || '';
print "Content-type: text/html\n\n";
my @kept = qw(ACCOUNTNAME ACCOUNTADDR1 ACCOUNTADDR2 ACCOUNTCITY ACCOUNTSTATE ACCOUNTZIP ACCOUNTPHONE ACCOUNTCONTACT ACCOUNTEMAIL DOCUMENT);
for my $k (@kept) { print "$k :<BR> " . h($f{$k}) . "<BR>\n" if defined $f{$k}; }
my $reset = "<A HREF=\"interface.pl?reset\">Reset Account Logon</A>";
if ($query eq 'login') {
    print "<HTML><HEAD><TITLE>Tarn Software, Inc. Logging in</TITLE></HEAD><BODY>\n";
    if (! -e "$dir/login.dat") {
        write_whole("$dir/login.dat", tag('LOGIN', scalar localtime) . tag('REMOTE_ADDR', $ENV{REMOTE_ADDR}) . tag('REMOTE_PORT', $ENV{REMOTE_PORT}));
        print "<A HREF=\"interface.pl?command:mainmenu\">Connect to the Account Main Menu</A>\n";
    } else {
        print "Error User Logged in<P>$reset\n";
    }
    print "</BODY></HTML>\n";
} elsif ($query eq 'reset') {
    unlink "$dir/login.dat";
    print "<HTML><BODY>User Account has been Reset.<P><A HREF=\"interface.pl?login\">Login to User Account</A></BODY></HTML>\n";
} elsif ($query eq 'logout') {
    unlink "$dir/login.dat";
    print "<HTML><BODY>User Account has logged out.<P><A HREF=\"/\">Continue</A></BODY></HTML>\n";
} elsif ($query =~ /^command:/) {
    my (undef, $command, undef, $parameter) = split /:/, decode($query), 4;
    if (! -e "$dir/request.dat") {
        unlink "$dir/reply.dat";
        my $req = tag('COMMAND', $command) . tag('PARAMETER', $parameter) . tag('ACCOUNT', $account);
        for my $k (@kept) { $req .= tag($k, $f{$k}) if defined $f{$k}; }
        $req .= tag('REMOTE_ADDR', $ENV{REMOTE_ADDR}) . tag('REMOTE_PORT', $ENV{REMOTE_PORT});
        write_whole("$dir/request.dat", $req);
        my $waited = 0;
        while (! -e "$dir/reply.dat" && $waited < $wait * 10) { select(undef, undef, undef, 0.1); $waited++; }
        if (open(my $fh, '<', "$dir/reply.dat")) { local $/; my $t = <$fh>; print $t; close $fh; }
        else { print "<P>Command Interface Error <P>$reset\n"; }
    } else {
        print "<P>Command Interface Error <P>$reset\n";
    }
} else {
    print "<P>Command Interface Error <P>$reset\n";
}
)PL";
}

// Stores a file posted from a form in the "upload" folder beside the script's cgi folder, then
// sends the browser to the account's view command. The name is cut after its last slash or
// backslash, so "C:\docs\a.txt" is stored as "a.txt"; names that are then empty, start with "." or
// hold control characters are refused. The data goes to a temporary name carrying the process id
// and is renamed at the end, replacing a file of the same name.
std::string uploadScript(const ApacheSetup& a) {
    return "#!" + a.perl + "\n" + kPerlCommon + R"PL(
use CGI;
$CGI::POST_MAX = 10240000;
my $dir = dirname(abs_path($0));
my $account = (split m{/}, dirname($dir))[-1];
my $q = CGI->new;
print "Content-type: text/html\n\n";
print "<HTML><HEAD><TITLE>File upload</TITLE>\n";
my $name = $q->param('file');
my $fh = $q->upload('file');
if (!defined $fh) { print "</HEAD><BODY>No file uploaded.</BODY></HTML>\n"; exit 0; }
my $base = "$name";
$base =~ s{.*[/\\]}{};
if ($base eq '' || $base =~ /^\./ || $base =~ /[\x00-\x1f]/) { print "</HEAD><BODY>Invalid file name.</BODY></HTML>\n"; exit 0; }
my $target = dirname($dir) . "/upload/$base";
my $tmp = "$target.$$.tmp";
open(my $out, '>', $tmp) or do { print "</HEAD><BODY>Cannot store the file.</BODY></HTML>\n"; exit 0; };
binmode $out;
binmode $fh;
my ($buf, $len) = ('', 0);
while (my $n = read($fh, $buf, 65536)) { print $out $buf; $len += $n; }
close $out;
rename($tmp, $target);
my $type = $q->uploadInfo($name) ? $q->uploadInfo($name)->{'Content-Type'} : '';
print "<META HTTP-EQUIV=REFRESH CONTENT=\"1;URL=interface.pl?command:view:$account\">\n</HEAD><BODY>\n";
print "Save as: $account<BR>Uploaded file name: " . h($base) . "<BR>File MIME type: " . h($type) . "<BR>File length: $len<BR>\n";
print "</BODY></HTML>\n";
)PL";
}

// The PUT method on a user's folder: the body is stored in the account's
// "upload" folder under the plain base name of the address. Apache runs it
// only for the user its Basic authentication let in; the script refuses
// anything without that user, names that are empty, start with "." or hold
// control characters, and bodies over the request limit.
std::string putScript(const ApacheSetup& a) {
    // Each call of "answer" ends the script, so the checks run in order and the first one that
    // fails decides the status. The copy loop asks for at most 65536 bytes and never for more than
    // is left: a body of 100000 bytes is asked for as 65536 and then 34464. If the body ends
    // early, the temporary file is deleted and an earlier file of that name stays as it was.
    return "#!" + a.perl + "\n" + kPerlCommon + R"PL(
my $dir = dirname(abs_path($0));
sub answer { my ($status, $text) = @_; print "Status: $status\nContent-type: text/html\n\n<HTML><BODY>" . h($text) . "</BODY></HTML>\n"; exit 0; }
answer('403 Forbidden', 'No user.') if ($ENV{REMOTE_USER} || '') eq '';
answer('405 Method Not Allowed', 'Only PUT.') if ($ENV{REQUEST_METHOD} || '') ne 'PUT';
my $path = $ENV{PATH_INFO} || '';   # the server has unescaped it
my $base = $path;
$base =~ s{.*[/\\]}{};
answer('403 Forbidden', 'Invalid file name.') if $base eq '' || $base =~ /^\./ || $base =~ /[\x00-\x1f]/;
my $n = $ENV{CONTENT_LENGTH};
answer('411 Length Required', 'No length.') if !defined $n || $n !~ /^\d+$/;
answer('413 Request Entity Too Large', 'Too large.') if $n > 10240000;
my $target = dirname($dir) . "/upload/$base";
my $tmp = "$target.$$.tmp";
open(my $out, '>', $tmp) or answer('500 Internal Server Error', 'Cannot store the file.');
binmode $out;
binmode STDIN;
my ($buf, $len) = ('', 0);
while ($len < $n) {
    my $got = read(STDIN, $buf, $n - $len > 65536 ? 65536 : $n - $len);
    last if !$got;
    print $out $buf;
    $len += $got;
}
close $out;
if ($len != $n) { unlink $tmp; answer('400 Bad Request', 'Incomplete body.'); }
rename($tmp, $target) or do { unlink $tmp; answer('500 Internal Server Error', 'Cannot store the file.'); };
answer('201 Created', "Stored: $base ($len bytes)");
)PL";
}

// A user id that can name a folder, a realm and a URL: letters and digits.
bool validId(const std::string& id) {
    // The limit of 16 is also written into the patterns of the login and menu scripts; change them
    // together, or an id served here would be refused there.
    if (id.empty() || id.size() > 16) return false;
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // become where char is signed.
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A logon Apache can name in "Require user" and a password file.
bool validLogon(const std::string& logon) {
    // The allowed characters keep the logon one word in both places: a space would make two names
    // of it in "Require user", and a colon would end it early in the password file's "logon:hash"
    // line.
    if (logon.empty() || logon.size() > 24) return false;
    for (char c : logon)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// Apache starts the scripts directly through their #! line, so they need the execute permission
// that mode 0755 gives.
void writeScript(const fs::path& file, const std::string& text) { platform::writeFileAtomic(file, text, 0755); }

// The run user takes the folders the scripts write into.
void handOver(const ApacheSetup& a, const fs::path& folder) {
    // Only root can give a folder to another user. In a run without root, or with no run user set,
    // ownership stays as it is.
    if (a.runUser.empty() || ::geteuid() != 0) return;
    if (const passwd* pw = ::getpwnam(a.runUser.c_str())) {
        // The user's primary group is the default; a configured group replaces it only if the
        // system knows that name.
        gid_t gid = pw->pw_gid;
        if (!a.runGroup.empty())
            if (const group* g = ::getgrnam(a.runGroup.c_str())) gid = g->gr_gid;
        // A failed chown is not reported, and the build goes on with the old owner.
        if (::chown(folder.c_str(), pw->pw_uid, gid) != 0) {
        }
    }
}

}  // namespace

// Makes a SHA-512 crypt hash ("$6$") with a fresh random salt, so the same password gives a
// different text each time. Returns an empty string on failure, which the caller must test for
// before writing a password file.
std::string apachePasswordHash(const std::string& password) {
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure and calling it for each user is fine.
    if (sodium_init() < 0) return {};
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    // The count 0 asks for the method's default number of rounds.
    if (!crypt_gensalt_rn("$6$", 0, reinterpret_cast<const char*>(random), sizeof random, setting, sizeof setting))
        return {};
    // crypt_r needs its work area zeroed before the first use, which the braces do.
    crypt_data data{};
    const char* h = crypt_r(password.c_str(), setting, &data);
    // On failure crypt_r may return null or a short text starting with "*" instead of a hash; a
    // real one starts with "$".
    return h && h[0] == '$' ? std::string(h) : std::string();
}

// Returns the whole httpd.conf as text and writes nothing. Modules are loaded before the
// directives that depend on them. Apache applies Directory sections from the shortest path to the
// longest, so a user's section overrides what the www section grants, and the cgi and upload
// sections below it refine the user's.
std::string apacheConfig(const ApacheSetup& a, const std::vector<WebUser>& users) {
    const fs::path www = a.base / "www", pas = a.base / "pas", cgi = a.base / "cgi";
    std::string c;
    auto l = [&](const std::string& line) { c += line + kEol; };
    l("ServerRoot " + q(a.serverRoot));
    l("PidFile " + (a.serverRoot / "logs" / "httpd.pid").string());
    l("DefaultRuntimeDir " + (a.serverRoot / "logs").string());
    l("Timeout 300");
    l("KeepAlive On");
    l("MaxKeepAliveRequests 100");
    l("KeepAliveTimeout 15");
    // mod_cgi, loaded below, is the CGI module that goes with the prefork model; the threaded
    // models use mod_cgid.
    l("LoadModule mpm_prefork_module " + (a.modules / "mod_mpm_prefork.so").string());
    l("<IfModule mpm_prefork_module>");
    l("    StartServers 2");
    l("    MaxRequestWorkers 32");
    l("    MaxConnectionsPerChild  0");
    l("</IfModule>");
    l("Listen " + a.listenAddress + ":" + std::to_string(a.port));
    // Each short name gives both the module's name and its file: "alias" becomes alias_module and
    // mod_alias.so.
    for (const char* m : {"authz_core", "authn_core", "authn_file", "auth_basic", "authz_user", "authz_host", "actions", "alias",
                          "cgi", "dir", "env", "mime", "setenvif"})
        l("LoadModule " + std::string(m) + "_module " + (a.modules / ("mod_" + std::string(m) + ".so")).string());
    // The SSL directives further down are written under the same condition. Without mod_ssl httpd
    // would not know them and would refuse the configuration.
    if (a.secure()) {
        l("LoadModule socache_shmcb_module " + (a.modules / "mod_socache_shmcb.so").string());
        l("LoadModule ssl_module " + (a.modules / "mod_ssl.so").string());
    }
    // With no group set, the group is taken to have the same name as the user.
    if (!a.runUser.empty()) {
        l("User " + a.runUser);
        l("Group " + (a.runGroup.empty() ? a.runUser : a.runGroup));
    }
    if (!a.admin.empty()) l("ServerAdmin " + a.admin);
    l("ServerName " + a.host + ":" + std::to_string(a.port));
    l("UseCanonicalName Off");
    l("DocumentRoot " + q(www));
    // Closes the whole disk first; the sections that follow open only www and the cgi folder
    // again, so the password files under pas are not served.
    l("<Directory />");
    l("    Options None");
    l("    AllowOverride None");
    l("    Require all denied");
    l("</Directory>");
    l("<Directory " + q(www) + ">");
    l("    Options None");
    l("    AllowOverride None");
    l("    Require all granted");
    l("</Directory>");
    // www is also the document root, so "/SA000001/" and "/www/SA000001/" reach the same folder.
    // The generated scripts and the PUT handler use the "/www/" form.
    l("Alias /www/ " + q(www.string() + "/"));
    l("DirectoryIndex index.html index.htm");
    l("AccessFileName .htaccess");
    l("<Files \".ht*\">");
    l("    Require all denied");
    l("</Files>");
    l("TypesConfig " + a.mimeTypes.string());
    l("HostnameLookups Off");
    // Relative names such as this one are resolved against ServerRoot.
    l("ErrorLog logs/error.log");
    l("LogLevel warn");
    l("LogFormat \"%h %l %u %t \\\"%r\\\" %>s %b \\\"%{Referer}i\\\" \\\"%{User-Agent}i\\\"\" combined");
    l("LogFormat \"%h %l %u %t \\\"%r\\\" %>s %b\" common");
    l("LogFormat \"%{Referer}i -> %U\" referer");
    l("LogFormat \"%{User-agent}i\" agent");
    l("CustomLog logs/access.log common");
    l("ServerTokens Full");
    l("ServerSignature On");
    if (a.secure()) {
        l("SSLEngine on");
        // Switches every protocol off and then adds just TLS 1.2 and 1.3.
        l("SSLProtocol -all +TLSv1.2 +TLSv1.3");
        l("SSLCipherSuite HIGH:MEDIUM");
        l("SSLSessionCache none");
        l("SSLCertificateFile " + a.certificate.string());
        l("SSLCertificateKeyFile " + a.key.string());
    }
    l("Redirect permanent /test http://localhost");
    l("Redirect permanent /test1 http://localhost");
    l("ScriptAlias /cgi/ " + q(forwardSlashes(cgi.string()) + "/"));
    l("<Directory " + q(cgi) + ">");
    l("    Options +ExecCGI");
    l("    AddHandler cgi-script .cgi .pl");
    l("    Require all granted");
    l("</Directory>");
    // The same limit, 10240000 bytes, stands in the upload and PUT scripts and in each user's
    // section; raising one alone has no effect on larger files.
    l("LimitRequestBody 10240000");
    for (const WebUser& u : users) {
        // This test must match the one in writeApacheSite, so that the sections and the folders
        // made there cover the same users. It also keeps quotes and line breaks out of the
        // directives built from the id and logon.
        if (!validId(u.id) || !validLogon(u.logon)) continue;
        const fs::path home = www / u.id;
        l("<Directory " + q(home) + ">");
        l("    Options None");
        l("    AllowOverride None");
        // Basic authentication sends the password merely encoded, not encrypted, so it is offered
        // only over TLS. Otherwise the account's folder is closed to everyone. The password file
        // is named after the id, and only that account's own logon is admitted.
        if (a.secure()) {
            l("    SSLRequireSSL");
            l("    AuthType Basic");
            l("    AuthName \"" + u.id + "\"");
            l("    AuthUserFile " + q(pas / u.id));
            l("    Require user " + u.logon);
            // PUT stores a file in the user's upload folder.
            l("    Script PUT /www/" + u.id + "/cgi/put.pl");
        } else {
            // Never without TLS.
            l("    Require all denied");
        }
        l("    LimitRequestBody 10240000");
        l("</Directory>");
        // The user's section has set Options None, so script execution is switched on again for
        // this folder alone. The access rules carry over from the user's section.
        l("<Directory " + q(home / "cgi") + ">");
        l("    Options +ExecCGI");
        l("    AddHandler cgi-script .cgi .pl");
        l("</Directory>");
        // Uploaded files are to be delivered, not run: the script handlers are taken away and the
        // type is forced, so an uploaded "x.pl" comes back as plain bytes.
        l("<Directory " + q(home / "upload") + ">");
        l("    Options None");
        l("    RemoveHandler .cgi .pl");
        l("    SetHandler none");
        l("    ForceType application/octet-stream");
        l("</Directory>");
    }
    return c;
}

// Writes everything the configuration refers to and returns a report. Folders come before the
// files put into them. Each run writes the generated pages, scripts and password files again, so
// changes made to them by hand are lost.
std::string writeApacheSite(const ApacheSetup& a, const std::vector<WebUser>& users) {
    std::string report;
    const fs::path www = a.base / "www", pas = a.base / "pas", cgi = a.base / "cgi";
    for (const fs::path& f : {a.serverRoot / "conf", a.serverRoot / "logs", www, pas, cgi})
        report += folderCheck(f, kEol);
    std::error_code ec;
    // Only the owner may enter the password folder. An error here is dropped and the build goes
    // on.
    fs::permissions(pas, fs::perms::owner_all, fs::perm_options::replace, ec);
    // Apache's worker processes run as this user, so it must be able to read the password files.
    if (!a.runUser.empty()) {
        handOver(a, pas);
        handOver(a, a.serverRoot / "logs");
    }
    for (const WebUser& u : users) {
        // A refused user is named in the report and gets no folders; the others are still built.
        if (!validId(u.id) || !validLogon(u.logon)) {
            report += "User not served (id or logon not letters and digits) : " + u.id + kEol;
            continue;
        }
        const fs::path home = www / u.id;
        // The empty name stands for the account's folder itself and comes first, so the parent is
        // handled before its subfolders.
        for (const char* sub : {"", "cgi", "upload", "download", "archive", "manuals", "database"}) {
            // Joining an empty name would leave a slash at the end of the path, so the folder is
            // then used as it is.
            const fs::path f = *sub ? home / sub : home;
            report += folderCheck(f, kEol);
            // These are the two folders the scripts write into: login.dat, request.dat and their
            // temporary files in cgi, stored files in upload.
            if (std::string_view(sub) == "cgi" || std::string_view(sub) == "upload") handOver(a, f);
        }
        const std::string hash = apachePasswordHash(u.password);
        // Without a hash this user's password file, page and scripts are not written; the folders
        // made above remain.
        if (hash.empty()) continue;
        // The password file holds this single line. It is handed to the run user afterwards, as
        // mode 0640 gives others no access.
        platform::writeFileAtomic(pas / u.id, u.logon + ":" + hash + "\n", 0640);
        handOver(a, pas / u.id);
        platform::writeFileAtomic(home / "index.html", "<HTML><BODY>Test Account Number : " + htmlEscape(u.id) +
                                                           "<BR>Initialization :<BR>Date : " + stamp("%m/%d/%Y") +
                                                           "<BR>Time : " + stamp("%H:%M:%S") + "</BODY></HTML>\r\n");
        writeScript(home / "cgi" / "interface.pl", interfaceScript(a));
        writeScript(home / "cgi" / "upload.pl", uploadScript(a));
        writeScript(home / "cgi" / "put.pl", putScript(a));
    }
    platform::writeFileAtomic(a.configFile(), apacheConfig(a, users));
    const std::string login = "<HTML><HEAD><TITLE>" + ZQTITLE(a.modelCode) +
                              " Login Page</TITLE></HEAD><BODY>\r\nWelcome.<P>\r\n<FORM METHOD=\"POST\" "
                              "ACTION=\"/cgi/login.pl\">\r\nPlease enter your System Number : <INPUT TYPE=\"text\" "
                              "NAME=\"item\" SIZE=\"30\">\r\n<INPUT TYPE=\"submit\" VALUE=\"Login\">\r\n</FORM>\r\n"
                              "Updated: " + stamp("%m/%d/%Y %H:%M:%S") + "\r\n</BODY></HTML>\r\n";
    // The same page is written under both names that DirectoryIndex lists. Its form posts "item",
    // the field login.pl reads.
    platform::writeFileAtomic(www / "index.htm", login);
    platform::writeFileAtomic(www / "index.html", login);
    writeScript(cgi / "login.pl", loginScript(a));
    report += "Login CGI Generated." + std::string(kEol);
    writeScript(cgi / "menu.pl", menuScript(a));
    report += "Login CGI Generated." + std::string(kEol);
    report += "Apache General Configuration Complete." + std::string(kEol);
    return report;
}

// Has httpd parse the configuration file with -t, without serving anything. "output" is set in
// either case: "exit 0" after a good test, or the error text if the program could not be started.
bool apacheCheck(const ApacheSetup& a, std::string& output) {
    const platform::RunResult r = platform::runProgram(a.program, {"-t", "-f", a.configFile().string()}, a.serverRoot, true);
    output = r.started ? "exit " + std::to_string(r.exitCode) : r.error;
    return r.started && r.exitCode == 0;
}

// "-k restart" also starts httpd when it is not running. On failure the message gives the error
// text if there is one, else the exit code, as in "exit 1".
std::string apacheRestart(const ApacheSetup& a, const std::string& eol) {
    const platform::RunResult r =
        platform::runProgram(a.program, {"-f", a.configFile().string(), "-k", "restart"}, a.serverRoot, true);
    if (!r.started || r.exitCode != 0)
        return "Apache httpd Service Not Restarted: " + (r.error.empty() ? "exit " + std::to_string(r.exitCode) : r.error) +
               eol;
    return "Apache httpd Service Restarted." + eol;
}

bool apacheStop(const ApacheSetup& a) {
    const platform::RunResult r =
        platform::runProgram(a.program, {"-f", a.configFile().string(), "-k", "stop"}, a.serverRoot, true);
    return r.started && r.exitCode == 0;
}

// Runs the full build and returns its report, with start and end times around the steps.
std::string coreBuild(const ApacheSetup& a, const std::vector<WebUser>& users) {
    std::string r = "Core System Build" + std::string(kEol);
    r += "Start Date = " + stamp("%m/%d/%Y") + kEol;
    r += "Start Time = " + stamp("%H:%M:%S") + kEol;
    r += writeApacheSite(a, users);
    std::string said;
    // Testing first means that a refused configuration leaves a running server on the one it has
    // already loaded.
    if (apacheCheck(a, said)) r += apacheRestart(a, kEol);
    else r += "Apache configuration refused." + std::string(kEol);
    r += "End Date = " + stamp("%m/%d/%Y") + kEol;
    r += "End Time = " + stamp("%H:%M:%S") + kEol;
    return r;
}

// Collects the trimmed VTX04A value of each record not marked deleted, in table order and with
// duplicates kept. The session has to stand in userFolder while the table is opened, and its old
// folder is restored afterwards even when reading throws; the ids read up to then are still
// returned.
std::vector<std::string> webUserIds(platform::Session& s, const fs::path& userFolder) {
    std::vector<std::string> ids;
    const fs::path saved = s.cwd();
    s.setCwd(userFolder);
    try {
        platform::WorkAreas areas(s);
        areas.select(1);
        if (database::VTXF0401(areas)) {
            platform::Table& t = areas.current();
            for (t.goTop(); !t.eof(); t.skip())
                if (!t.deleted()) ids.push_back(platform::trimmed(t.str("VTX04A")));
        }
        // The tables are closed before the session leaves their folder.
        areas.closeAll();
    } catch (...) {
    }
    s.setCwd(saved);
    // The list ends with an empty entry, so it is not empty even when no table could be opened.
    // pollSites skips that entry.
    ids.emplace_back();
    return ids;
}

// Without the running mark in controlFolder this returns 0 and no account is looked at, so
// requests stay where they are. The call leaves the last two arguments of pollSites at their
// defaults.
int pollWhenRunning(const fs::path& controlFolder, const fs::path& base, const std::vector<std::string>& userIds,
                    const std::string& modelCode) {
    return proxyRunning(controlFolder) ? pollSites(base, userIds, modelCode) : 0;
}

// Makes one pass over the accounts and returns how many exchanges took a request. The flag
// "accounts" chooses between the account exchange, which gets the account's folder, and the simple
// one, which gets its cgi folder.
int pollSites(const fs::path& base, const std::vector<std::string>& userIds, const std::string& modelCode,
              bool accounts, platform::Session* session) {
    int taken = 0;
    for (const std::string& id : userIds) {
        // The id becomes part of a path, so anything that is not a plain name is passed over, as
        // is the empty entry webUserIds adds.
        if (id.empty() || !platform::isPlainName(id)) continue;
        PageContext c;
        c.modelCode = modelCode;
        c.script = "interface.pl";
        c.account = id;
        c.siteFolder = base / "www" / id;
        c.session = session;
        if (accounts) {
            AccountContext ac;
            ac.page = c;
            ac.accountFolder = base / "www" / id;
            // The comparison is exact, so an id written "Admin" is polled as an ordinary account
            // user.
            ac.mode = id == "admin" ? 1 : 0;
            if (accountExchange(ac)) ++taken;
        } else if (simpleExchange(base / "www" / id / "cgi", c)) {
            ++taken;
        }
    }
    return taken;
}

}  // namespace zq::web
