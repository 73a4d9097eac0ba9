/*
 * Shows a claim as six linked pages of a form and returns a code naming the screen that follows.
 * CTLD27800 checks the claim, opens the first page and loops: a page function describes its boxes
 * in a PageDef, runPage draws them with values from a BoxReader and returns a result string, and
 * outcomeOf turns that string into a way out, a provider screen or the next page. The result
 * string is the one thing that links pages, buttons and the area table, so a change to its form
 * touches all three. The session needs its kit set before a page is opened, and the tables opened
 * here are closed before a dialog runs.
 */
#include "review/ui/review_screens.hpp"

#include <algorithm>
#include <vector>

#include "claims/tables.hpp"
#include "claims/ui/provider_data.hpp"
#include "codes/lines/status_lines.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "review/picture_layout.hpp"

namespace zq::review::ui {

namespace gui = platform::gui;
using platform::padded;
using platform::trimmed;

// ---------------------------------------------------------------- title, navigation

std::string HEAD27800(platform::Session& s, std::string_view invoice) {
    // Stands when the id is blank or has no row, and is also the text handed to the status lookup
    // as its fallback.
    std::string status = "error";
    {
        claims::Tables db(s, false);
        platform::Table& t = db.get("qdb110");
        // A blank id is ruled out before the search, and the id is trimmed so that padding from
        // the caller does not spoil the exact match.
        if (claims::given(trimmed(invoice)) && claims::findExact(t, "QDB11A", trimmed(invoice)))
            status = codes::QDB00003(t.str("QDB11B"), "error");
        db.closeAll();
    }
    return "Claim # :" + padded(displayId(invoice), 15) + "Status : " + status;
}

// Turns the digit into an index: '4' minus '1' is 3, which is "27803". The range check comes
// first, so a blank or '9' never reaches the array and opens "27816".
std::string firstPage(char form) {
    static const char* pages[] = {"27816", "27801", "27802", "27803", "27804", "27805"};
    return form >= '1' && form <= '6' ? pages[form - '1'] : "27816";
}

namespace {

// Keeps the review loop to the pages it can open. "27818" is not among them although a page
// answers with that code, so the loop ends on it.
bool isPage(std::string_view code) {
    for (const char* p : {"27816", "27801", "27802", "27803", "27804", "27805"})
        if (code == p) return true;
    return false;
}

// The areas that leave the review, by page and area number.
struct AreaRule {
    // The service-line page is listed as "27804", the name outcomeOf gives it before the search.
    const char* page;
    const char* area;
    enum { Demographics, ClaimScreen, Solo, Providers } to;
};
// Pairs a page with the last two digits of a result: "2780111" is page "27801", area "11". A pair
// that is not listed counts as a page change, so a new area in a PageDef needs its row here too.
constexpr AreaRule kAreas[] = {
    {"27816", "01", AreaRule::Demographics}, {"27816", "02", AreaRule::Demographics},
    {"27816", "03", AreaRule::Demographics}, {"27816", "05", AreaRule::Demographics},
    {"27816", "06", AreaRule::Demographics}, {"27801", "11", AreaRule::Demographics},
    {"27802", "14", AreaRule::ClaimScreen},  {"27802", "15", AreaRule::ClaimScreen},
    {"27802", "16", AreaRule::ClaimScreen},  {"27802", "17", AreaRule::ClaimScreen},
    {"27802", "18", AreaRule::ClaimScreen},  {"27803", "27", AreaRule::Demographics},
    {"27803", "28", AreaRule::Demographics}, {"27803", "29", AreaRule::Demographics},
    {"27803", "30", AreaRule::Demographics}, {"27803", "31", AreaRule::Demographics},
    {"27803", "32", AreaRule::Demographics}, {"27804", "35", AreaRule::ClaimScreen},
    {"27804", "36", AreaRule::Solo},         {"27804", "37", AreaRule::Providers},
    {"27804", "38", AreaRule::Providers},    {"27804", "39", AreaRule::Providers},
    {"27804", "40", AreaRule::Providers},    {"27805", "47", AreaRule::ClaimScreen},
    {"27805", "48", AreaRule::Providers},
};

}  // namespace

// Reads a page's result by its length: five characters of page code, then two for an area, one for
// a frame button, or nothing for a page to open. It touches no table and no dialog, which lets the
// tests call it directly.
Outcome outcomeOf(std::string_view result, std::string_view invoice, bool solo) {
    const std::string named(result.substr(0, std::min<size_t>(5, result.size())));
    // The service-line page answers as "27818": its areas and buttons are
    // those of page "27804"; as a page to open it names none.
    const std::string page = named == "27818" ? "27804" : named;
    // The length is checked first because substr throws when it starts behind the end, as it would
    // for "000".
    const std::string rest(result.size() > 5 ? result.substr(5) : std::string_view());
    const std::string claimScreen = "139278278" + std::string(trimmed(invoice));
    if (rest.size() == 2)
        for (const AreaRule& a : kAreas)
            if (page == a.page && rest == a.area) {
                switch (a.to) {
                case AreaRule::Demographics: return {Outcome::Leave, "129278278", {}};
                case AreaRule::ClaimScreen: return {Outcome::Leave, claimScreen, {}};
                case AreaRule::Solo: return {Outcome::SoloProvider, {}, {}};
                // An area marked Providers still leads to the solo provider when the claim has no
                // institution; one marked Solo does so in either case.
                case AreaRule::Providers: return {solo ? Outcome::SoloProvider : Outcome::Providers, {}, {}};
                }
            }
    if (rest.size() == 1) {
        // The letters are those runPage appends for Coverage, Guarantor, Demographics and Claim
        // Detail, in this order.
        switch (rest[0]) {
        case 'A': return {Outcome::Leave, "140278278", {}};
        case 'B': return {Outcome::Leave, "130278278", {}};
        case 'C': return {Outcome::Leave, "129278278", {}};
        case 'D': return {Outcome::Leave, claimScreen, {}};
        default: break;
        }
    }
    // What is left is a page change. The code travels with it because it becomes the review's
    // answer if the loop ends after this step. "000" is kept as the page, which stops the loop.
    return {Outcome::Go, solo ? "234278278" : "255278278", result == "000" ? "000" : named};
}

// Runs the review for one claim. The code returned is that of the area or button that left it;
// otherwise it is the code of the last page change, or the opening code if no page change took
// place.
std::string CTLD27800(platform::Session& s, std::string_view code, const ReviewCall& call) {
    const std::string received(code);
    // Before a page has answered, the reply is characters 4 to 6 of the received code, "278", and
    // characters 7 to 9: "278309309" gives "309278309". The size checks keep substr from throwing
    // on a short code, and padding fills what is missing with blanks.
    std::string out = padded(received.size() > 3 ? received.substr(3) : std::string(), 3) + "278" +
                      padded(received.size() > 6 ? received.substr(6) : std::string(), 3);
    const std::string invoice = trimmed(call.invoice);
    // An id of another length returns the opening code before a table or a page is opened.
    if (invoice.size() != 10) return out;
    Context c;
    c.batch = call.batch;
    c.invoice = invoice;
    c.carrier = call.carrier;
    c.provider = call.provider;
    // A blank institution is turned into "?", which counts as not given and makes the review a
    // solo one below.
    c.institution = trimmed(call.institution).empty() ? "?" : trimmed(call.institution);
    c.ihcfaini = call.ihcfaini;
    c.isysini = call.isysini;
    {
        claims::Tables db(s, false);
        platform::Table& t = db.get("qdb120");
        const bool found = claims::findExact(t, "QDB12A", invoice);
        if (found) {
            // The first eight characters are the person id; the field holds a further letter
            // behind it.
            c.person = trimmed(t.str("QDB12C").substr(0, 8));
            // Without a provider of the caller's, the claim's own.
            if (!claims::given(c.provider)) c.provider = trimmed(t.str("QDB12D"));
        }
        // Closing comes before the test of found, so the tables are closed on the early return as
        // well as before the first page.
        db.closeAll();
        if (!found) return out;
    }
    // Fixed for the whole review: it chooses both the code of a page change and which provider
    // screen opens.
    const bool solo = !claims::given(c.institution);
    std::string result = firstPage(call.form);
    while (result != "000") {
        const std::string page = result.substr(0, std::min<size_t>(5, result.size()));
        // Also ends the review when a page names itself "27818" or something else that cannot be
        // opened.
        if (!isPage(page)) break;
        // The last branch needs no test, since isPage has let through just the six codes.
        const std::string r = page == "27816"   ? CTLD27816(s, c)
                              : page == "27801" ? CTLD27801(s, c)
                              : page == "27802" ? CTLD27802(s, c)
                              : page == "27803" ? CTLD27803(s, c)
                              : page == "27804" ? CTLD27804(s, c)
                                                : CTLD27805(s, c);
        const Outcome o = outcomeOf(r, invoice, solo);
        if (o.kind == Outcome::Leave) return o.code;
        if (o.kind == Outcome::SoloProvider) {
            // The caller's function comes first and the claims screen is used when none is set;
            // the mode is 1 both ways. The break then leaves out as it was, so an area chosen on
            // the first page returns the opening code and one chosen later returns that of the
            // last page change.
            if (call.soloProvider) call.soloProvider(1);
            else claims::ui::CTLD15300(s, 1);
            break;
        }
        if (o.kind == Outcome::Providers) {
            if (call.groupProviders) call.groupProviders(c.institution);
            else claims::ui::CTLD17500(s, c.institution);
            break;
        }
        // Stored before the loop looks at the new page, so that Exit, whose page is "000", still
        // returns 234278278 or 255278278.
        out = o.code;
        result = o.page;
    }
    return out;
}

// ---------------------------------------------------------------- the page frame

namespace {

constexpr int kWidth = 600, kHeight = 390;
// Label and value widths are counted in characters and multiplied by this, and it is also the gap
// between two fields.
constexpr int kChar = 6;        // a character of the small font, grid units
constexpr int kHeader = 16, kRow = 13;
const gui::Color kGrey{192, 192, 192};

// A new source needs a case in both gatherName and valueOf, because their default branches treat
// it as Signature.
enum class G { Patient, Program, Other, Related, Insured, Claim, Totals, Line, Billing, Signature };

// One value in a box: gatherer, item, room in characters, a label before it.
struct Val {
    // v(), grey() and heading() fill the first fields by position, so their order must stay. When
    // text is set, runPage draws it as a label and does not look at g, item or line.
    G g;
    int item;
    int width;
    std::string label = {};
    int line = 0;                 // service line 1-6 (G::Line)
    bool grey = false;
    std::string text = {};        // a fixed text instead of a value (column headings)
};
using Row = std::vector<Val>;

// Drawn in one of three ways: with a picture and an area it is a button, with a picture alone a
// plain image, and without a picture the header text. The header is ignored as soon as picture is
// not 0.
struct Panel {
    std::string header;           // a box without a picture: its number and caption
    int picture = 0;              // the picture of the box
    std::string area;             // the result of a click on it ("" : a plain picture)
    bool full = false;            // across the page
    std::vector<Row> rows;
};

// code is the stem for the four lettered frame buttons. The areas carry their full result
// themselves, so on a page that answers with another code both have to agree.
struct PageDef {
    std::string code;             // what the page answers with ("27818" for page 5)
    std::vector<Panel> panels;
    std::vector<std::pair<int, std::string>> neighbours;   // picture, result
};

std::string gatherName(G g) {
    switch (g) {
    case G::Patient: return "CTLD27806";
    case G::Program: return "CTLD27807";
    case G::Other: return "CTLD27808";
    case G::Related: return "CTLD27809";
    case G::Insured: return "CTLD27810";
    case G::Claim: return "CTLD27811";
    case G::Totals: return "CTLD27812";
    case G::Line: return "CTLD27813";
    case G::Billing: return "CTLD27814";
    default: return "CTLD27815";
    }
}

// The default way from a Val to its text; a page that needs other rules passes runPage its own
// function and calls this one from there.
std::string valueOf(BoxReader& r, const Val& v) {
    switch (v.g) {
    case G::Patient: return r.patient(v.item);
    case G::Program: return r.program(v.item);
    case G::Other: return r.otherInsured(v.item);
    case G::Related: return r.relatedTo(v.item);
    case G::Insured: return r.insured(v.item);
    case G::Claim: return r.claimData(v.item);
    case G::Totals: return r.totals(v.item);
    case G::Line: return r.serviceLine(v.item, v.line);
    case G::Billing: return r.billing(v.item);
    default: return r.insuredSignature(v.item);
    }
}

// Runs one page: the frame (title, buttons, armed areas), the panels with
// their values and the neighbouring pictures. Returns the page's result.
std::string runPage(platform::Session& s, const Context& c, const PageDef& def,
                    const std::function<std::string(BoxReader&, const Val&)>& value = {}) {
    gui::Kit& kit = *s.kit;
    BoxReader reader(s, c);
    gui::DialogOptions opts;
    opts.font = gui::FontSize::Small;
    opts.bg = gui::colors::black;
    gui::Dialog dlg(kit, HEAD27800(s, c.invoice), 40, 20, 40 + kHeight, 20 + kWidth, opts);
    // Stays "000" when the window is closed without a button, which makes closing the same as
    // Exit.
    std::string result = "000";
    // Points at buttons of dlg. The click and timer handlers hold this vector by reference, which
    // works because dlg.run() returns before it goes out of scope.
    std::vector<gui::Button*> armed;
    // Sets the result before ending the dialog, since runPage returns it as soon as run() comes
    // back.
    auto leave = [&](std::string r) {
        result = std::move(r);
        dlg.end(1);
    };
    const gui::Look label{gui::FontSize::Small, false, gui::colors::white, gui::colors::black};

    // The boxes in two columns; a panel across the page starts below both.
    int yLeft = 4, yRight = 4;
    for (const Panel& p : def.panels) {
        // A panel of three rows takes 16 + 39 + 2 = 57 units, and the next one in its column
        // starts 2 units below it.
        const int height = kHeader + kRow * static_cast<int>(p.rows.size()) + 2;
        int x, y, w;
        if (p.full) {
            // Starts under the longer column and then moves both on, so the columns are level
            // again below it.
            y = std::max(yLeft, yRight);
            x = 6, w = kWidth - 12;
            yLeft = yRight = y + height + 2;
        } else if (yLeft <= yRight) {
            // The next panel goes to the shorter column, the left one on a tie, so the order in
            // the PageDef decides the places. The left column covers 6 to 297 and the right one
            // 303 to 594.
            y = yLeft, x = 6, w = kWidth / 2 - 9;
            yLeft = y + height + 2;
        } else {
            y = yRight, x = kWidth / 2 + 3, w = kWidth / 2 - 9;
            yRight = y + height + 2;
        }
        if (p.picture && !p.area.empty()) {
            gui::Button& b = dlg.button(y, x, "", [&, area = p.area] { leave(area); },
                                        {.width = w, .height = kHeader,
                                         .image = std::to_string(p.picture) + ".bmp",
                                         .tooltip = std::string(pictureTitle(p.picture))});
            // Named after the picture and not after the result: "Area 11" answers "2781601".
            b.setId("Area " + std::to_string(p.picture));
            armed.push_back(&b);
        } else if (p.picture) {
            dlg.image(y, x, kHeader, w, std::to_string(p.picture) + ".bmp").setId("Picture " + std::to_string(p.picture));
        } else {
            dlg.say(y, x, p.header, w).setLook(label);
        }
        int row = y + kHeader;
        for (const Row& r : p.rows) {
            int col = x + 2;
            for (const Val& v : r) {
                if (!v.label.empty()) {
                    // A label pushes its value to the right by its length and one gap: "Phone"
                    // takes 30 units and the value starts 36 units on.
                    const int lw = static_cast<int>(v.label.size()) * kChar;
                    dlg.say(row, col, v.label, lw).setLook(label);
                    col += lw + kChar;
                }
                const int vw = v.width * kChar;
                // Headings get the label's colours and no id, so a test cannot take them for
                // values.
                if (!v.text.empty()) {
                    dlg.say(row, col, v.text, vw).setLook(label);
                } else {
                    // The page's own function, if there is one, replaces valueOf for its values.
                    const std::string text = value ? value(reader, v) : valueOf(reader, v);
                    gui::Say& say = dlg.say(row, col, text, vw);
                    say.setLook({gui::FontSize::Small, false, gui::colors::black, v.grey ? kGrey : gui::colors::white});
                    // The line number is added for service lines alone, where the same item
                    // appears six times.
                    say.setId(gatherName(v.g) + " " + std::to_string(v.item) +
                              (v.g == G::Line ? " L" + std::to_string(v.line) : std::string()));
                }
                col += vw + kChar;
            }
            row += kRow;
        }
    }

    // The neighbouring parts of the form.
    int col = 6;
    for (const auto& [picture, target] : def.neighbours) {
        // target is copied into the handler, which runs long after this loop step. The copy is
        // named outright because a structured binding could not be captured directly before C++20.
        gui::Button& b = dlg.button(300, col, "", [&, target = target] { leave(target); },
                                    {.width = 90, .height = 36, .image = std::to_string(picture) + ".bmp",
                                     .tooltip = std::string(pictureTitle(picture))});
        b.setId("Area " + std::to_string(picture));
        armed.push_back(&b);
        // Buttons of 90 units with a gap of 6: five neighbours, the longest list here, end at 480
        // of the 600 units.
        col += 96;
    }

    // The frame's buttons.
    dlg.button(346, 6, "Exit", [&] { leave("000"); }, {.width = 60, .height = 22});
    // The letter is added to the page's code, giving "27816A" or, on the service-line page,
    // "27818A"; outcomeOf reads the letter.
    dlg.button(346, 72, "Coverage", [&] { leave(def.code + "A"); }, {.width = 84, .height = 22});
    dlg.button(346, 162, "Guarantor", [&] { leave(def.code + "B"); }, {.width = 84, .height = 22});
    dlg.button(346, 252, "Demographics", [&] { leave(def.code + "C"); }, {.width = 96, .height = 22});
    dlg.button(346, 354, "Claim Detail", [&] { leave(def.code + "D"); }, {.width = 96, .height = 22});
    // The Navigator runs as a second dialog while this page is still open. Its answer becomes the
    // page's result, so choosing a page moves there and closing it without a choice passes on
    // "000" and ends the review.
    gui::Button& nav = dlg.button(342, kWidth - 56, "", [&] { leave(CTLD27817(s, "000")); },
                                  {.width = 50, .height = 40, .image = "7.bmp", .tooltip = "Navigator"});
    nav.setId("Navigator");
    armed.push_back(&nav);

    // An area is chosen by a click on the page and, within a second, a
    // click on the area.
    for (gui::Button* b : armed) b->disable();
    gui::Timer& disarm = dlg.timer(1000, [&armed] {
        for (gui::Button* b : armed) b->disable();
    }, true);
    disarm.setId("Areas");
    dlg.onClick([&armed, &disarm] {
        for (gui::Button* b : armed) b->enable();
        // Stopping before starting gives the full second again after a further click.
        disarm.stop();
        disarm.start();
    });
    dlg.setCloseResult(0);
    // Returns once a handler has called end or the window was closed; until then result may still
    // change.
    dlg.run();
    return result;
}

Val v(G g, int item, int width, std::string label = {}) { return Val{g, item, width, std::move(label)}; }
Val grey(G g, int item, int width, std::string label = {}) {
    Val x{g, item, width, std::move(label)};
    x.grey = true;
    return x;
}
// The source and item are mere fillers here. The text must not be empty, or runPage would take the
// field for a value and ask the reader for item 0.
Val heading(std::string text, int width) {
    Val x{G::Line, 0, width};
    x.text = std::move(text);
    return x;
}

}  // namespace

// ---------------------------------------------------------------- the pages

std::string CTLD27816(platform::Session& s, const Context& c) {
    // The pairs at the end are the neighbouring pictures and the pages they open. Panels follow by
    // position: header, picture, result of a click, full width, rows.
    PageDef p{"27816", {}, {{14, "27802"}, {17, "27801"}, {18, "27803"}}};
    // The first panel spans the page and has one row, so it takes 31 units from 4 and both columns
    // go on at 37.
    p.panels = {
        {"", 11, "2781601", true,
         {{v(G::Program, 1, 1, "Medicare"), v(G::Program, 2, 1, "Medicaid"), v(G::Program, 3, 1, "Champus"),
           v(G::Program, 4, 1, "Champva"), v(G::Program, 5, 1, "Group"), v(G::Program, 6, 1, "FECA"),
           v(G::Program, 7, 1, "Other")}}},
        {"", 12, "2781602", false, {{v(G::Patient, 1, 44)}}},
        {"", 13, "2781603", false,
         {{v(G::Patient, 8, 2), v(G::Patient, 9, 2), v(G::Patient, 10, 4), v(G::Patient, 11, 1, "M"),
           v(G::Patient, 12, 1, "F")}}},
        {"", 15, "2781605", false,
         {{v(G::Patient, 2, 30)},
          {v(G::Patient, 3, 32), v(G::Patient, 4, 2)},
          {v(G::Patient, 5, 10), v(G::Patient, 6, 3, "Phone"), v(G::Patient, 7, 8)}}},
        {"", 16, "2781606", false,
         {{v(G::Patient, 13, 1, "Self"), v(G::Patient, 14, 1, "Spouse"), v(G::Patient, 15, 1, "Child"),
           v(G::Patient, 16, 1, "Other")}}},
        {"8 PATIENT STATUS", 0, "", false,
         {{v(G::Patient, 17, 1, "Single"), v(G::Patient, 18, 1, "Married"), v(G::Patient, 19, 1, "Other")},
          {v(G::Patient, 20, 1, "Employed"), v(G::Patient, 21, 1, "FT Stud"), v(G::Patient, 22, 1, "PT Stud")}}},
        {"9 OTHER INSURED", 0, "", false,
         {{v(G::Other, 1, 40)},
          {v(G::Other, 2, 16, "a")},
          {v(G::Other, 3, 2, "b"), v(G::Other, 4, 2), v(G::Other, 5, 4), v(G::Other, 6, 1, "M"),
           v(G::Other, 7, 1, "F")},
          {v(G::Other, 8, 16, "c")},
          {v(G::Other, 9, 32, "d")}}},
        {"10 CONDITION RELATED TO", 0, "", false,
         {{v(G::Related, 1, 1, "Employment  Yes"), v(G::Related, 2, 1, "No")},
          {v(G::Related, 3, 1, "Auto Acc.   Yes"), v(G::Related, 4, 1, "No")},
          {v(G::Related, 5, 1, "Other Acc.  Yes"), v(G::Related, 6, 1, "No")},
          {v(G::Related, 7, 16, "d")}}},
    };
    return runPage(s, c, p);
}

std::string CTLD27801(platform::Session& s, const Context& c) {
    // Picture 21 is the one box here that leaves the review; the two with a header text cannot be
    // clicked.
    PageDef p{"27801", {}, {{19, "27816"}, {20, "27802"}, {22, "27803"}}};
    p.panels = {
        {"1a INSURED'S I.D. NUMBER", 0, "", false, {{v(G::Insured, 1, 16)}}},
        {"", 21, "2780111", false,
         {{v(G::Insured, 2, 40, "4")},
          {v(G::Insured, 3, 30, "7")},
          {v(G::Insured, 4, 24), v(G::Insured, 5, 2), v(G::Insured, 6, 10)},
          {v(G::Insured, 7, 3, "Phone"), v(G::Insured, 8, 8)}}},
        {"11 INSURED'S POLICY GROUP", 0, "", true,
         {{v(G::Insured, 9, 16)},
          {v(G::Insured, 10, 2, "a"), v(G::Insured, 11, 2), v(G::Insured, 12, 4), v(G::Insured, 13, 1, "M"),
           v(G::Insured, 14, 1, "F")},
          {v(G::Insured, 15, 16, "b")},
          {v(G::Insured, 16, 32, "c")},
          {v(G::Insured, 17, 1, "d Another plan: Yes"), v(G::Insured, 18, 1, "No")}}},
    };
    return runPage(s, c, p);
}

std::string CTLD27802(platform::Session& s, const Context& c) {
    PageDef p{"27802", {}, {{23, "27816"}, {29, "27804"}, {30, "27801"}, {31, "27803"}, {32, "27805"}}};
    // Six panels of one row each fill both columns evenly, three to a side, so the diagnosis box
    // across the page starts at 4 + 3 * 33 = 103.
    p.panels = {
        {"12 PATIENT'S SIGNATURE", 0, "", false, {{v(G::Claim, 1, 17), v(G::Claim, 2, 10, "Date")}}},
        {"", 24, "2780214", false, {{v(G::Claim, 3, 2), v(G::Claim, 4, 2), v(G::Claim, 5, 2)}}},
        {"", 25, "2780215", false, {{v(G::Claim, 6, 16)}}},
        {"", 26, "2780216", false, {{v(G::Claim, 7, 10, "From"), v(G::Claim, 8, 10, "To")}}},
        {"", 27, "2780217", false, {{v(G::Claim, 9, 26)}}},
        {"", 28, "2780218", false, {{v(G::Claim, 10, 16), v(G::Claim, 11, 16)}}},
        {"21 DIAGNOSIS", 0, "", true,
         {{v(G::Claim, 12, 7, "1."), v(G::Claim, 13, 7, "2."), v(G::Claim, 14, 7, "3."), v(G::Claim, 15, 7, "4.")}}},
    };
    return runPage(s, c, p);
}

std::string CTLD27803(platform::Session& s, const Context& c) {
    PageDef p{"27803", {}, {{33, "27816"}, {34, "27802"}, {35, "27804"}, {36, "27801"}, {43, "27805"}}};
    // With one row in each box the panels alternate: 42 goes left, 37 right, 38 left again on the
    // tie, and so on. A second row in one of them would shift those that follow.
    p.panels = {
        {"", 42, "2780332", false, {{v(G::Signature, 1, 17)}}},
        {"", 37, "2780327", false,
         {{v(G::Signature, 2, 2, "From"), v(G::Signature, 3, 2), v(G::Signature, 4, 2), v(G::Signature, 5, 2, "To"),
           v(G::Signature, 6, 2), v(G::Signature, 7, 2)}}},
        {"", 38, "2780328", false,
         {{v(G::Signature, 8, 16), v(G::Signature, 14, 1), v(G::Signature, 15, 1), v(G::Signature, 16, 1),
           v(G::Signature, 17, 1), v(G::Signature, 18, 1)}}},
        {"", 39, "2780329", false,
         {{v(G::Signature, 9, 1, "Yes"), v(G::Signature, 10, 1, "No"), v(G::Signature, 11, 9, "Charges")}}},
        {"", 40, "2780330", false, {{v(G::Signature, 12, 11, "Code"), v(G::Signature, 13, 12, "Ref.")}}},
        {"", 41, "2780331", false, {{v(G::Signature, 19, 24)}}},
    };
    return runPage(s, c, p);
}

namespace {

// Box 24 of page "27804": six lines, dates by the date form.
Panel lineBox(bool fourDigit) {
    Panel p{"", 45, "2781835", true, {}};
    // A heading of 8 characters covers three two-character values and the two gaps between them,
    // so "From" stands over items 1 to 3 and "To" over 4 to 6, or over the single date fields of 8
    // characters.
    Row head{heading("From", 8), heading("To", 8)};
    // The same sum puts "Modifier" over items 10 to 12 and "Charges" over 14 and 15 (5 + 1 + 2).
    // The last two headings are a blank and not an empty text, which would be drawn as a value.
    const std::pair<const char*, int> heads[] = {{"PS", 2}, {"T", 1}, {"Proc.", 5}, {"Modifier", 8}, {"D", 1},
                                                 {"Charges", 8}, {"Un", 2}, {" ", 1}, {" ", 1}};
    for (const auto& [h, w] : heads) head.push_back(heading(h, w));
    p.rows.push_back(head);
    // Six rows are built whatever the claim holds; how an unused line reads is up to the reader.
    for (int n = 1; n <= 6; ++n) {
        Row r;
        auto add = [&](int item, int width, bool isGrey = false) {
            Val x{G::Line, item, width};
            x.line = n;
            x.grey = isGrey;
            r.push_back(x);
        };
        // Items 19 and 20 are whole dates; items 1 to 6 are the same dates in two-character parts.
        // Both forms take the same width, so the columns behind them do not move.
        if (fourDigit) {
            add(19, 8);
            add(20, 8);
        } else {
            for (int i = 1; i <= 6; ++i) add(i, 2);
        }
        add(7, 2), add(8, 1), add(9, 5), add(10, 2), add(11, 2), add(12, 2), add(13, 1);
        // The charges and what follows are grey here because page "27805" shows them on white.
        add(14, 5, true), add(15, 2, true), add(16, 2, true), add(17, 1, true), add(18, 1, true);
        p.rows.push_back(r);
    }
    return p;
}

}  // namespace

// The service-line page: gathered by CTLD27804, drawn by CTLD27818.
std::string CTLD27818(platform::Session& s, const Context& c, bool fourDigit) {
    // Answers as "27818", so its areas begin with that code too; outcomeOf reads them as those of
    // "27804", and the area table has to list them under that name.
    PageDef p{"27818", {}, {{44, "27802"}, {51, "27803"}, {52, "27805"}}};
    p.panels = {
        lineBox(fourDigit),
        {"", 46, "2781836", false, {{v(G::Billing, 2, 10), v(G::Billing, 3, 1, "SSN"), v(G::Billing, 4, 1, "EIN")}}},
        {"", 47, "2781837", false, {{v(G::Billing, 1, 16)}}},
        {"", 48, "2781838", false, {{v(G::Billing, 5, 1, "Yes"), v(G::Billing, 6, 1, "No")}}},
        {"", 49, "2781839", false, {{v(G::Billing, 7, 30)}, {v(G::Billing, 8, 12), v(G::Billing, 9, 8)}}},
        {"", 50, "2781840", false,
         {{v(G::Billing, 10, 25)}, {v(G::Billing, 11, 25)}, {v(G::Billing, 12, 25)}, {v(G::Billing, 13, 30)}}},
    };
    // With the six-part date form the line dates and box 31's date show
    // two-digit years.
    return runPage(s, c, p, [fourDigit](BoxReader& r, const Val& x) {
        // Asks for item 19 of the same line even when drawing item 20, so that a to date without
        // its from date stays blank.
        if (x.g == G::Line && fourDigit && (x.item == 19 || x.item == 20)) {
            // The to date only with a from date.
            if (r.serviceLine(19, x.line).empty()) return std::string();
        }
        std::string t = valueOf(r, x);
        // Drops the fifth and sixth characters, the century: "01052026" becomes "010526". Text of
        // another length is left as it is.
        if (x.g == G::Billing && x.item == 9 && !fourDigit && t.size() == 8) t = t.substr(0, 4) + t.substr(6, 2);
        return t;
    });
}

std::string CTLD27804(platform::Session& s, const Context& c) {
    // Letter 13 of the settings string chooses the form. A shorter string or another letter than
    // 'B' means six-part dates.
    const bool fourDigit = c.ihcfaini.size() >= 13 && c.ihcfaini[12] == 'B';
    return CTLD27818(s, c, fourDigit);
}

std::string CTLD27805(platform::Session& s, const Context& c) {
    PageDef p{"27805", {}, {{54, "27802"}, {55, "27804"}, {56, "27803"}}};
    Panel lines{"", 57, "2780547", true, {}};
    Row head;
    // The columns start with the day and year of the to date, items 5 and 6, so this table takes
    // up the line where the page before it is cut. Item 21, under "24K", appears on this page
    // alone.
    const std::pair<const char*, int> heads[] = {{"DD", 2}, {"YY", 2}, {"PS", 2}, {"T", 1}, {"Proc.", 5},
                                                 {"Modifier", 8}, {"D", 1}, {"Charges", 8}, {"Un", 2},
                                                 {" ", 1}, {" ", 1}, {"24K", 9}};
    for (const auto& [h, w] : heads) head.push_back(heading(h, w));
    lines.rows.push_back(head);
    for (int n = 1; n <= 6; ++n) {
        Row r;
        auto add = [&](int item, int width, bool isGrey) {
            Val x{G::Line, item, width};
            x.line = n;
            x.grey = isGrey;
            r.push_back(x);
        };
        // The colours are the reverse of lineBox: items 5 to 13 repeat the other page and are
        // grey, while the charges onward are white.
        add(5, 2, true), add(6, 2, true), add(7, 2, true), add(8, 1, true), add(9, 5, true);
        add(10, 2, true), add(11, 2, true), add(12, 2, true), add(13, 1, true);
        add(14, 5, false), add(15, 2, false), add(16, 2, false), add(17, 1, false), add(18, 1, false), add(21, 9, false);
        lines.rows.push_back(r);
    }
    // Picture 53 has no area and becomes a plain image. The last three panels repeat values of
    // other pages, so they are grey and cannot be clicked.
    p.panels = {
        lines,
        {"", 58, "2780548", false,
         {{v(G::Totals, 7, 28)}, {v(G::Totals, 8, 28)}, {v(G::Totals, 9, 28)}, {v(G::Totals, 10, 30)},
          {v(G::Totals, 11, 14, "PIN"), v(G::Totals, 12, 14, "GRP")}}},
        {"", 53, "", false,
         {{v(G::Totals, 1, 6, "28"), v(G::Totals, 2, 2), v(G::Totals, 3, 5, "29"), v(G::Totals, 4, 2),
           v(G::Totals, 5, 5, "30"), v(G::Totals, 6, 2)}}},
        {"21 DIAGNOSIS", 0, "", false, {{grey(G::Claim, 14, 7, "3."), grey(G::Claim, 15, 7, "4.")}}},
        {"25 TAX I.D.  26 ACCOUNT  27 ASSIGNMENT", 0, "", false,
         {{grey(G::Billing, 3, 1, "SSN"), grey(G::Billing, 4, 1, "EIN")},
          {grey(G::Billing, 1, 16)},
          {grey(G::Billing, 5, 1, "Yes"), grey(G::Billing, 6, 1, "No")}}},
        {"32 SERVICE FACILITY", 0, "", false,
         {{grey(G::Billing, 10, 25)}, {grey(G::Billing, 11, 25)}, {grey(G::Billing, 12, 25)},
          {grey(G::Billing, 13, 30)}}},
    };
    return runPage(s, c, p);
}

// ---------------------------------------------------------------- the navigator

std::string CTLD27817(platform::Session& s, const std::string& result) {
    gui::Kit& kit = *s.kit;
    gui::DialogOptions opts;
    opts.font = gui::FontSize::Small;
    gui::Dialog dlg(kit, "Navigator", 120, 200, 290, 420, opts);
    // Starts as the caller's value, which comes back unchanged if the dialog is closed without a
    // choice.
    std::string chosen = result;
    // In the same order as in firstPage, so button "Page 4" and form digit '4' both open "27803".
    // Pictures 60 to 65 must follow this order as well.
    static const char* pages[] = {"27816", "27801", "27802", "27803", "27804", "27805"};
    std::vector<gui::Button*> armed;
    for (int i = 0; i < 6; ++i) {
        const int picture = 60 + i;
        // Two buttons to a row: i = 3 stands at 58 down and 114 across. i is captured by value
        // because the click comes after the loop has ended.
        gui::Button& b = dlg.button(10 + (i / 2) * 48, 10 + (i % 2) * 104, "", [&, i] {
            chosen = pages[i];
            dlg.end(1);
        }, {.width = 96, .height = 42, .image = std::to_string(picture) + ".bmp",
            .tooltip = std::string(pictureTitle(picture))});
        b.setId("Page " + std::to_string(i + 1));
        b.disable();
        armed.push_back(&b);
    }
    // Works like the areas of a page: the buttons start disabled, a click on the dialog enables
    // them, and the timer disables them again after a second.
    gui::Timer& disarm = dlg.timer(1000, [&armed] {
        for (gui::Button* b : armed) b->disable();
    }, true);
    disarm.setId("Pages");
    dlg.onClick([&armed, &disarm] {
        for (gui::Button* b : armed) b->enable();
        disarm.stop();
        disarm.start();
    });
    // armed and chosen are used by reference in the handlers, so both have to outlive this call.
    dlg.run();
    return chosen;
}

}  // namespace zq::review::ui
