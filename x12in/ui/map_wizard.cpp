/*
 * Builds a list of field names from yes/no questions and saves it as a map file, either as XML or
 * as one comma-separated line. CTL394MAPA runs the dialogue: it takes the set type and file type,
 * asks before creating or replacing the file, then walks the question tables for that type.
 * wizardGroupNames turns an accepted group into names and finds the group by its text, so the
 * tables and its comparisons must agree. The names keep the order of the questions, and the file
 * is written before a text editor is started on it.
 */
#include "x12in/ui/map_wizard.hpp"

#include <cstdio>

#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12in/exportfields.hpp"

namespace zq::x12in::ui {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using platform::lowerAscii;
using platform::trimmed;

namespace {

// Gives two digits, so 7 becomes "07"; wizardGroupNames keeps its element numbers at 99 or below,
// so the width does not change.
std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::vector<std::string> withEndings(const std::string& stem, std::initializer_list<const char*> endings) {
    std::vector<std::string> v;
    for (const char* e : endings) v.push_back(stem + e);
    return v;
}

// The 837 groups asked in order, and the other-code groups with their stems.
struct Group {
    const char* question;   // "Include " + question + " Information?"
    // Compared literally in wizardGroupNames. A key that matches none of its branches yields an
    // empty list, not an error, so a changed spelling drops the group without notice.
    const char* key;
};
const Group kGroups837[] = {
    {"Submitter", "Submitter"}, {"Receiver", "Receiver"}, {"Billing Provider", "Billing Provider"},
    {"Pay to Provider", "Pay to Provider"}, {"Subscriber", "Subscriber"}, {"Patient", "Patient"},
    {"Payer", "Payer"}, {"Referring Provider", "Referring Provider"}, {"Attending Provider", "Attending Provider"},
    {"Operating Provider", "Operating Provider"}, {"Facility", "Facility"}};
// The label serves twice: in the question and, after "Other ", as the key that wizardGroupNames
// looks up in this same table. The stem is what reaches the map file.
const std::pair<const char*, const char*> kOtherCodes[] = {
    {"Diagnosis", "OTHERDX"},          {"Procedure", "OTHERPROC"},     {"Procedure Date", "OTHERPROCDATE"},
    {"Occurence Span", "OCCURRENCESPAN"}, {"Occurence Code", "OCCURRENCECODE"}, {"Occurence Date", "OCCURRENCEDATE"},
    {"Value Code", "VALUECODE"},       {"Value Amount", "VALUEAMOUNT"}, {"Value Quantity", "VALUEQTY"},
    {"Condition Code", "CONDITIONCODE"}, {"Condition Date", "CONDITIONDATE"}, {"Treatment Code", "TREATMENTCODE"}};
const Group kLineGroups837[] = {{"Service Line", "Service Line"}, {"National Drug Code", "National Drug Code"},
                                {"Rendering Provider", "Rendering Provider"}, {"Service Location", "Service Location"},
                                {"Independent LAB", "Independent LAB"}, {"Testing LAB", "Testing LAB"}};
const Group kGroups835[] = {{"Claim Payment", "Claim Payment"}, {"Claim Adjustments", "Claim Adjustments"},
                            {"Service Line", "Service Line"}, {"Provider Adjustments", "Provider Adjustments"}};

// A label ending in "Adjustments" is already a full phrase: "Claim Adjustments" gives "Include
// Claim Adjustments?", while "Payer" gives "Include Payer Information?".
std::string question(const std::string& what) {
    return what.ends_with("Adjustments") ? "Include " + what + "?" : "Include " + what + " Information?";
}

}  // namespace

// Selects by set type first and by group text second. An unknown type or group gives an empty
// list, which the caller adds without effect. The two counts matter only to the 837 "Other ..."
// groups.
std::vector<std::string> wizardGroupNames(std::string_view type, std::string_view group, int segments, int elements) {
    const std::string g(group);
    if (type.starts_with("837")) {
        // The fourth character picks the service line stems below; a bare "837" is treated as P.
        const char kind = type.size() > 3 ? type[3] : 'P';
        if (g == "Submitter") return withEndings("SUBMITTER", {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "PHONE", "CONTACT", "ID"});
        if (g == "Receiver") return withEndings("RECEIVER", {"ID", "NAME", "ADDITIONALNAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP"});
        if (g == "Billing Provider" || g == "Pay to Provider") {
            auto v = withEndings(g == "Billing Provider" ? "BILLINGPROVIDER" : "PAYTOPROVIDER",
                                 {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "IDTYPE", "IDCODE", "ID",
                                  "SECONDARYIDTYPE", "SECONDARYIDCODE", "SECONDARYID"});
            // These three belong to the billing provider alone and go in front, so it gets 15
            // names against 12 for the pay-to provider.
            if (g == "Billing Provider") v.insert(v.begin(), {"BILLINGPROVIDERTYPE", "BILLINGPROVIDERFIRSTNAME", "BILLINGPROVIDERLASTNAME"});
            return v;
        }
        if (g == "Subscriber")
            return withEndings("SUB", {"LNAME", "FNAME", "MI", "NAMEPREFIX", "NAMESUFIX", "ID", "ADDR1", "ADDR2", "CITY", "ST",
                                       "ZIP", "DOB", "SEX", "MSTATUS", "REL", "ORDER", "GROUPNAME", "GROUPID", "CLMTYPECODE"});
        if (g == "Patient")
            return withEndings("PAT", {"LNAME", "FNAME", "MI", "NAMEPREFIX", "NAMESUFIX", "ADDR1", "ADDR2", "CITY", "ST",
                                       "ZIP", "DOB", "SEX", "MSTAT", "REL"});
        if (g == "Payer") return withEndings("PAYER", {"NAME", "ID", "ADDR1", "ADDR2", "CITY", "STATE", "ZIP"});
        const std::initializer_list<const char*> person = {"LNAME", "FNAME", "ID", "SECONDARYIDTYPE", "SECONDARYIDCODE", "SECONDARYID"};
        if (g == "Referring Provider") return withEndings("REF", person);
        if (g == "Attending Provider") return withEndings("ATTEND", person);
        if (g == "Operating Provider") return withEndings("OPERATE", person);
        if (g == "Facility")
            return withEndings("FACILITY", {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "IDTYPE", "IDCODE", "ID",
                                            "SECONDARYIDTYPE", "SECONDARYIDCODE", "SECONDARYID"});
        if (g == "Rendering Provider")
            return withEndings("REN", {"LNAME", "FNAME", "IDTYPECODE", "ID", "SECONDARYIDTYPE", "SECONDARYIDCODE", "SECONDARYID"});
        if (g == "Service Location") return withEndings("SERVICELOCATION", {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "ID"});
        if (g == "Independent LAB") return withEndings("ILAB", {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "ID"});
        if (g == "Testing LAB") return withEndings("TLAB", {"NAME", "ADDR1", "ADDR2", "CITY", "ST", "ZIP", "ID"});
        std::vector<std::string> v;
        if (g == "Service Line" || g == "National Drug Code") {
            std::vector<const char*> stems;
            if (g == "National Drug Code") stems = {"NDCCODE", "NDCUNITS", "NDCUNITPRICE"};
            else if (kind == 'I') stems = {"IREVCODE", "IPROC", "IMODA", "IMODB", "IAMT", "IUNITS", "IDOS"};
            else if (kind == 'D') stems = {"DPROC", "DMODA", "DMODB", "DAMT", "TOOTH", "TOOTHSURFACE"};
            else stems = {"PROC", "MODA", "MODB", "MODC", "DOS", "AMT", "UNITS", "DXLINK"};
            // The line number is the outer loop, so the names run line by line: PROC1, MODA1 ...
            // DXLINK1, then PROC2. Ten lines of eight stems make 80 names for an 837P.
            for (int n = 1; n <= 10; ++n)
                for (const char* s : stems) v.push_back(s + std::to_string(n));
            return v;
        }
        for (const auto& [label, stem] : kOtherCodes) {
            // The limits of 26 and 99 keep the segment mark a single letter up to Z and the
            // element number at two digits. "Other Diagnosis" with 2 segments and 2 elements gives
            // OTHERDX01, OTHERDX02, OTHERDXB01, OTHERDXB02. A count of zero gives no names.
            if (g != std::string("Other ") + label) continue;
            // Segment 1 is the bare stem, segment 2 on take the letters B, C ...
            for (int s = 1; s <= std::min(segments, 26); ++s)
                for (int e = 1; e <= std::min(elements, 99); ++e)
                    v.push_back(std::string(stem) + (s == 1 ? "" : std::string(1, char('A' + s - 1))) + two(e));
            return v;
        }
        return v;
    }
    if (type == "835") {
        const std::vector<ExportField> list = CTL39404C("835", "", true);
        std::vector<std::string> v;
        if (g == "Claim Payment") {
            // Claim payment is what remains without the line level fields and the claim
            // adjustments, which have questions of their own.
            for (const ExportField& f : list)
                if (f.level != "L" && !f.name.starts_with("CLMADJ")) v.push_back(f.name);
        } else if (g == "Claim Adjustments") {
            for (const ExportField& f : list)
                if (f.name.starts_with("CLMADJ")) v.push_back(f.name);
        } else if (g == "Service Line") {
            for (const ExportField& f : list)
                if (f.level == "L") v.push_back(f.name);
        } else if (g == "Provider Adjustments") {
            // Built here instead of filtered from the list: two fixed names and six numbered
            // triples, 20 in all.
            v = {"PROVADJREFID", "PROVADJPERIOD"};
            for (int k = 1; k <= 6; ++k)
                for (const char* s : {"PROVADJREASONCODE", "PROVADJREASONID", "PROVADJAMT"}) v.push_back(s + std::to_string(k));
        }
        return v;
    }
    if (type == "271" || type == "270") {
        if (g.empty()) return {"SUBLNAME", "SUBFNAME", "SUBMI", "SUBID"};
        if (g == "Dependent") return {"DEPLNAME", "DEPFNAME", "DEPMI", "DEPID"};
        return {};
    }
    if (type == "277" || type == "276") {
        const std::vector<ExportField> list = CTL39404C("277", "", false);
        std::vector<std::string> v;
        // Splits the list by position: the empty group takes the first ten fields and "Claim" the
        // rest, because (k < 10) must equal g.empty(). Reordering the 277 field list therefore
        // moves names between the two halves.
        for (std::size_t k = 0; k < list.size(); ++k)
            if ((k < 10) == g.empty() && (g.empty() || g == "Claim")) v.push_back(list[k].name);
        return v;
    }
    return {};
}

// A count of three digits asked on its own.
int wizardCount(gui::Kit& kit, const std::string& question) {
    std::string value = "  0";
    gui::Dialog d(kit, "Map Wizard", 120, 40, 260, 600);
    d.say(10, 10, question, 540);
    d.get(40, 10, "Number:", value, gui::Picture("999"));
    d.button(75, 10, "OK", [&] { d.end(1); });
    // Leaving the dialog without OK counts as zero, and so does an entry that std::stoi cannot
    // convert, such as a blank one, which ends in the handler below.
    if (d.run() != 1) return 0;
    try {
        return std::max(0, std::stoi(trimmed(value)));
    } catch (...) {
        return 0;
    }
}

// Returns false without a GUI kit, when the user leaves the first dialog or declines the file
// question, and when writing fails. The file is touched only after the last question, so stopping
// early keeps an existing map as it was.
bool CTL394MAPA(platform::Session& s, const fs::path& dataDir, const std::vector<std::string>& textEditors) {
    if (!s.kit) return false;
    gui::Kit& kit = *s.kit;
    std::string type = "837P", fileType = "XML (Preferred)";
    {
        gui::Dialog d(kit, "Map Wizard", 80, 80, 240, 540);
        d.combo(10, 10, "Select Transaction Type:", type, {"837I", "837P", "837D", "835", "270", "271", "276", "277"}, 100);
        d.combo(45, 10, "Select File Type:", fileType, {"XML (Preferred)", "CSV"}, 200);
        d.button(100, 10, "Next", [&] { d.end(1); });
        d.button(100, 100, "Exit", [&] { d.end(0); });
        if (d.run() != 1) return false;
    }
    const bool xml = fileType.starts_with("XML");
    const std::string ext = xml ? "xml" : "csv";
    const fs::path target = dataDir / ("zq" + lowerAscii(type) + "." + ext);
    const std::string titleFile = "ZQ" + type + "." + (xml ? "XML" : "CSV");
    std::error_code ec;
    // With the error code overload a failed check does not throw; it reads as no existing file and
    // leads to the create question.
    if (fs::exists(target, ec)) {
        if (!kit.yesNo(" Erase Existing " + titleFile + " Mapping File?",
                       "A map file already exists. Do you wish to replace the existing " + type + " map file?", false))
            return false;
    } else if (!kit.yesNo(" Create a " + titleFile + " Mapping File?", "Do you wish to create an " + type + " map file?",
                          false)) {
        return false;
    }

    std::vector<std::string> names;
    auto add = [&](const std::vector<std::string>& v) { names.insert(names.end(), v.begin(), v.end()); };
    auto ask = [&](const std::string& what, const std::string& group) {
        if (kit.yesNo("Map Wizard", question(what), false)) add(wizardGroupNames(type, group));
    };
    if (type.starts_with("837")) {
        for (const Group& g : kGroups837) ask(g.question, g.key);
        // The stem is not needed here because wizardGroupNames finds it again from the label. The
        // counts are asked only after a Yes, and cancelling either one gives 0, so that group adds
        // no names.
        for (const auto& [label, stem] : kOtherCodes) {
            (void)stem;
            const std::string what = std::string("Other ") + label;
            if (!kit.yesNo("Map Wizard", question(what), false)) continue;
            const int segments = wizardCount(kit, "Number of " + what + " Segments to include?");
            const int elements = wizardCount(kit, "Number of " + what + " Elements to include per Segment?");
            add(wizardGroupNames(type, what, segments, elements));
        }
        for (const Group& g : kLineGroups837) ask(g.question, g.key);
    } else if (type == "835") {
        for (const Group& g : kGroups835) ask(g.question, g.key);
    } else if (type == "271" || type == "270") {
        add(wizardGroupNames(type, ""));
        ask("Dependent", "Dependent");
    } else {
        // Types 276 and 277 arrive here: the first ten fields go in without a question, and the
        // rest depend on the answer about the claim.
        add(wizardGroupNames(type, ""));
        ask("Claim", "Claim");
    }

    std::string text;
    if (xml) {
        text = xmlMapText(names);
    } else {
        // The comma goes before each name but the first, giving for example SUBLNAME,SUBFNAME with
        // no line end. With no names the text is empty and is still written.
        for (std::size_t k = 0; k < names.size(); ++k) text += (k ? "," : "") + names[k];
    }
    try {
        platform::writeFileAtomic(target, text);
    } catch (const std::exception& e) {
        kit.alert({"The map file " + target.string() + " cannot be written: " + e.what()});
        return false;
    }
    const gui::LaunchResult r = gui::openDocument(target.string(), textEditors);
    // The map is already on disk at this point, so a failed editor start only informs the user and
    // the result stays true.
    if (!r.started) kit.alert({"The map file " + target.string() + " was written; no text editor could open it: " + r.error});
    return true;
}

}  // namespace zq::x12in::ui
