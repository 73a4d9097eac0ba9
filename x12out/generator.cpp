/*
 * Builds starter text for zq.cfg from a chosen transaction set, claim kind and X12 version, and
 * loads, replaces and saves that file for an editor. CTL39100B asks the questions and calls
 * generatedConfiguration, which writes the heading and lets sectionBody pick a builder. Each
 * builder adds segments to a Template in order and turns them into ON and OFF lines. Generated
 * text is only returned; the file changes when zqCfgEditorSave runs, directly or through
 * CTL39100A.
 */
#include "x12out/generator.hpp"

#include <map>
#include <vector>

#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"

namespace zq::x12out {

// The number in each row is the set number used throughout, not the row's index. A null setLine or
// section is skipped, so set 8 yields heading lines alone. Sets 4, 5 and 6 have a section name
// that is not written, because readsThe837Section is tested first.
const std::array<SetChoice, 10> kSetChoices = {{
    {"837 Claim Submission", 1, "********* Added 837 Claim Submission Configuration", "[X12837]"},
    {"835 Remittance", 2, "********* Added 835 Claim Submission Configuration", "[X12835]"},
    {"276 Claim Status Inquiry", 3, "***** Added 276 Claim Status Inquiry Configuration", "[X12276]"},
    {"277 Claim Status Response", 4, "**** Added 277 Claim Status Response Configuration", "[X12277]"},
    {"270 Eligibility Inquiry", 5, "****** Added 270 Eligibility Inquiry Configuration", "[X12270]"},
    {"271 Eligibility Response", 6, "***** Added 271 Eligibility Response Configuration", "[X12271]"},
    {"278 Services Review Request", 7, "***** Added 278 Health Care Services Review Request Configuration",
     "[X12278]"},
    {"278 Services Review Response", 8, nullptr, nullptr},
    {"834 Benefit Enrollment", 9, "***** Added 834 Benefit Enrollment and Maintenance", "[X12834]"},
    {"Exit", 0, nullptr, nullptr},
}};

// Read as kind - 1, so the order is tied to the tests in guideId and claimSubmission: kinds 4 and
// 5 must stay the hospital ones.
const std::array<KindChoice, 5> kKindChoices = {{
    {"Medicare Professional", "******************* Medicare Carrier Professional"},
    {"Standard Private Professional", "*********** Standard Private Carrier Professional"},
    {"Standard Managed Care Professional", "*********** Managed Care Professional"},
    {"Medicare Hospital", "******************* Medicare Carrier Hospital"},
    {"Standard Private Hospital", "*********** Standard Private Carrier Hospital"},
}};

namespace {

const std::string kEol = "\r\n";
const std::string kRule(50, '*');

// Implementation guide ids by set and version (4010, 5010).
struct GuideIds {
    int set;
    const char* v4010;
    const char* v5010;
};
// Set 1 is absent because its ids also depend on the kind, and set 8 because it has no section.
constexpr GuideIds kGuides[] = {
    {2, "004010X091A1", "005010X221A1"},   // 835
    {3, "004010X093A1", "005010X212"},     // 276
    {4, "004010X093A1", "005010X212"},     // 277
    {5, "004010X092A1", "005010X279A1"},   // 270
    {6, "004010X092A1", "005010X279A1"},   // 271
    {7, "004010X094A1", "005010X217"},     // 278 request
    {9, "004010X095A1", "005010X220A1"},   // 834
};

// One template: comment lines and segments in order.
class Template {
public:
    void loop(std::string title) { items_.push_back({true, std::move(title), 0, 0, false, {}}); }
    // The range is inclusive: first 1 and last 3 for N4 list N401, N402 and N403. A key in values
    // outside the range is never written. The off flag changes the segment's own line only; its
    // elements are still listed as ON.
    void seg(std::string name, int first, int last, std::map<int, std::string> values = {}, bool off = false) {
        items_.push_back({false, std::move(name), first, last, off, std::move(values)});
    }
    // A segment AG.DTP with elements 1 to 3 gives the indented line "AG.DTP=ON", then
    // "AG.DTP01=ON" to "AG.DTP03=ON" indented further, then a blank line. Output follows the order
    // of the calls.
    std::string text() const {
        std::string out;
        for (const Item& it : items_) {
            if (it.comment) {
                out += "********** " + it.name + kEol;
                continue;
            }
            // Loop segments ("AA.NM1") are indented; the reader trims lines.
            const bool looped = it.name.size() > 3 && it.name[2] == '.';
            const std::string indent = looped ? "   " : "";
            out += indent + it.name + (it.off ? "=OFF" : "=ON") + kEol;
            for (int n = it.first; n <= it.last; ++n) {
                char num[4];
                // The leading zero matters: element 2 of GS must read GS02. The buffer holds three
                // digits and the terminator.
                std::snprintf(num, sizeof num, "%02d", n);
                out += indent + "   " + it.name + num + "=ON";
                auto v = it.values.find(n);
                // An empty value is written as no value at all, so ISA12 without a version becomes
                // "ISA12=ON" with no comma after it.
                if (v != it.values.end() && !v->second.empty()) out += "," + v->second;
                out += kEol;
            }
            out += kEol;
        }
        return out;
    }

private:
    // Filled by position in loop() and seg(), so a field added or moved here must be matched in
    // both.
    struct Item {
        bool comment;
        std::string name;
        int first, last;
        bool off;
        std::map<int, std::string> values;
    };
    std::vector<Item> items_;
};

// The kind counts for set 1 alone. Set 1, kind 5, in 5010 gives "005010X223A2"; set 3 without a
// version gives "004010X093A1"; set 1 without a version gives an empty text, and the elements
// built from it then carry no value.
std::string guideId(int set, int kind, int version) {
    if (set == 1) {
        bool hospital = kind >= 4;
        if (version == kVersion4010) return hospital ? "004010X096A1" : "004010X098A1";
        if (version == kVersion5010) return hospital ? "005010X223A2" : "005010X222A1";
        return {};
    }
    for (const GuideIds& g : kGuides)
        if (g.set == set) {
            if (version == kVersion5010) return g.v5010;
            // The other sets carry the 4010 ids unless 5010 is chosen; the
            // 834 only when a version was chosen.
            if (set == 9 && version != kVersion4010) return {};
            return g.v4010;
        }
    return {};
}

// Treats an unchosen version as guideId does: nothing for sets 1 and 9, 4010 for the others. The
// two must change together, or ISA12 and GS08 would name different versions.
std::string isaVersion(int set, int version) {
    if (version == kVersion5010) return "00501";
    if (version == kVersion4010) return "00401";
    return set == 1 || set == 9 ? "" : "00401";
}

// ISA, GS, ST (with ST03 in 5010) and the header REF, as every set has them.
void envelopeHead(Template& t, int set, int kind, int version, bool bht, bool ref) {
    // One lookup serves GS08, ST03 and REF02, so they cannot name different guides.
    const std::string guide = guideId(set, kind, version);
    t.seg("ISA", 1, 16, {{12, isaVersion(set, version)}});
    t.seg("GS", 1, 8, {{8, guide}});
    if (version == kVersion5010) t.seg("ST", 1, 3, {{3, guide}});
    else t.seg("ST", 1, 2);
    if (bht) t.seg("BHT", 1, 6, {{6, "CH"}});
    // 5010 has no header REF: the segment is generated switched off.
    if (ref) t.seg("REF", 1, 2, {{2, guide}}, version == kVersion5010);
}

// Closes in reverse order what envelopeHead opened: SE ends ST, GE ends GS and IEA ends ISA.
void envelopeTail(Template& t) {
    t.seg("SE", 1, 2);
    t.seg("GE", 1, 2);
    t.seg("IEA", 1, 3);
}

std::string claimSubmission(int kind, int version) {
    Template t;
    // Kinds 1 and 4 are the Medicare ones, where the patient is the subscriber, so they get no
    // separate patient loop.
    const bool patientLoop = kind == 2 || kind == 3 || kind == 5;
    const bool hospital = kind == 4 || kind == 5;
    envelopeHead(t, 1, kind, version, true, true);
    t.loop("Submitter (Loop 1000A)");
    t.seg("AA.NM1", 1, 9);
    t.seg("AA.PER", 1, 6);
    t.loop("Receiver (Loop 1000B)");
    t.seg("AB.NM1", 1, 9);
    t.loop("Billing Provider (Loop 2000)");
    t.seg("AC.HL", 1, 4);
    t.seg("AC.PRV", 1, 3, {}, true);
    t.seg("AC.NM1", 1, 9);
    t.seg("AC.N3", 1, 2);
    t.seg("AC.N4", 1, 3);
    t.seg("AC.REF", 1, 3);
    t.seg("AC.PRV", 1, 3, {}, true);
    t.loop("Subscriber (Loop 2000B)");
    t.seg("AE.HL", 1, 4);
    t.seg("AE.SBR", 1, 9);
    t.seg("AE.NM1", 1, 9);
    t.seg("AE.N3", 1, 2);
    t.seg("AE.N4", 1, 3);
    t.seg("AE.DMG", 1, 3);
    if (patientLoop) {
        t.loop("Patient (2000C)");
        t.seg("AF.HL", 1, 4);
        t.seg("AF.PAT", 1, 9);
        t.seg("AF.NM1", 1, 9);
        t.seg("AF.N3", 1, 2);
        t.seg("AF.N4", 1, 3);
        t.seg("AF.DMG", 1, 3);
        t.seg("AF.PER", 1, 6);
        t.loop("Other Insurance");
        t.seg("AM.SBR", 1, 9);
        t.seg("AM.NM1", 1, 9);
        t.seg("AM.N3", 1, 2);
        t.seg("AM.N4", 1, 3);
        // 5010: no DMG for the other subscriber, and OI04 is "P" (signed
        // by the provider) or nothing.
        if (version != kVersion5010) t.seg("AM.DMG", 1, 3);
        if (version == kVersion5010) t.seg("AN.OI", 1, 6, {{3, "Y"}, {6, "Y"}});
        else t.seg("AN.OI", 1, 6, {{3, "Y"}, {4, "M"}, {6, "Y"}});
        t.seg("AN.NM1", 1, 9);
    }
    t.loop("Payor 2010BB");
    t.seg("AL.NM1", 1, 9);
    t.loop("Claim Header");
    // 5010: CLM10 takes "P" only, and an institutional claim uses neither
    // CLM06 nor CLM10.
    if (version == kVersion5010 && hospital) t.seg("AG.CLM", 1, 10, {{7, "A"}, {8, "Y"}, {9, "Y"}});
    else if (version == kVersion5010) t.seg("AG.CLM", 1, 10, {{6, "Y"}, {7, "A"}, {8, "Y"}, {9, "Y"}, {10, "P"}});
    else t.seg("AG.CLM", 1, 10, {{6, "Y"}, {7, "A"}, {8, "Y"}, {9, "Y"}, {10, "B"}});
    t.seg("AG.DTP", 1, 3);
    if (hospital) {
        t.loop("Claim Level CL1");
        t.seg("AG.CL1", 1, 6);
        t.loop("Claim Level REF");
        t.seg("AG.REF", 1, 3);
    }
    t.loop("Claim Level Notes");
    t.seg("AG.NTE", 1, 2);
    t.seg("AG.HI", 1, 8);
    t.seg("AG.LE", 1, 1);
    if (hospital) {
        t.loop("attending provider");
        t.seg("AT.NM1", 1, 9);
        t.seg("AT.PRV", 1, 3);
    }
    t.loop("referring provider");
    t.seg("AI.NM1", 1, 9);
    t.seg("AI.REF", 1, 3);
    t.loop("rendering provider");
    t.seg("AJ.NM1", 1, 9);
    // Written switched off with its elements listed as ON, so changing the one segment line is
    // enough to use it.
    t.seg("AJ.PRV", 1, 3, {}, true);
    t.seg("AJ.REF", 1, 3);
    t.loop("Service Facility");
    t.seg("AK.NM1", 1, 9);
    t.seg("AK.N3", 1, 2);
    t.seg("AK.N4", 1, 3);
    t.loop("Claim Detail");
    t.seg("AH.LX", 1, 1);
    // Institutional lines go in SV2 and professional ones in SV1, so a section gets one of the two
    // and never both.
    t.seg(hospital ? "AH.SV2" : "AH.SV1", 1, 9);
    t.seg("AH.DTP", 1, 3);
    // The line's control number (REF*6R), which a payer's 835 echoes and the
    // remittance posting matches the payment by.
    t.seg("AH.REF", 1, 3);
    t.seg("AH.NTE", 1, 2);
    if (kind == 2) {
        t.loop("Managed Care");
        t.seg("AP.HCP", 1, 9, {{1, "10"}});
        t.seg("AP.SVD", 1, 6);
        // 5010: the adjustment of a line an earlier payer adjudicated is
        // its contractual one on file, not a fixed value.
        if (version == kVersion5010) t.seg("AP.CAS", 1, 6, {{1, "CO"}, {2, "45"}});
        else t.seg("AP.CAS", 1, 6, {{2, "1"}, {3, "0"}, {5, "1"}, {6, "0"}});
        t.seg("AP.DTP", 1, 3);
        t.seg("AQ.DTP", 1, 3);
    }
    t.seg("AH.LE", 1, 1);
    envelopeTail(t);
    return t.text();
}

// 835 and 276: the envelope with BHT and the header REF.
std::string envelopeOnly(int set, int version) {
    // The kind is passed as 0 because guideId reads it for set 1 only.
    Template t;
    envelopeHead(t, set, 0, version, true, true);
    envelopeTail(t);
    return t.text();
}

// The two-letter prefixes have meaning only within one section: AE is the service provider here
// but the subscriber in claimSubmission, so lines cannot be moved between the two unchanged.
std::string servicesReview(int version) {
    Template t;
    envelopeHead(t, 7, 0, version, true, false);
    t.loop("Information Source (Loop 2000a)");
    t.seg("AA.HL", 1, 4);
    t.loop("UTILIZATION MANAGEMENT ORGANIZATION UMO (Loop 2010A)");
    t.seg("AA.NM1", 1, 9);
    t.loop("Information Source (Loop 2000a)");
    t.seg("AB.HL", 1, 4);
    t.loop("REQUESTER NAME (Loop 2010b)");
    t.seg("AB.NM1", 1, 9);
    t.seg("AB.REF", 1, 3);
    t.seg("AB.N3", 1, 2);
    t.seg("AB.N4", 1, 3);
    t.seg("AB.PER", 1, 6);
    t.seg("AB.PRV", 1, 3, {}, true);
    t.loop("Subscriber Level (Loop 2000c)");
    t.seg("AC.HL", 1, 4);
    t.seg("AC.DTP", 1, 3);
    t.seg("AC.HI", 1, 4);
    t.seg("AC.NM1", 1, 9);
    t.seg("AC.REF", 1, 3);
    t.seg("AC.DMG", 1, 3);
    t.loop("Dependent level (Loop 2000d)");
    t.seg("AD.HL", 1, 4);
    t.seg("AD.NM1", 1, 9);
    t.seg("AD.REF", 1, 3);
    t.seg("AD.DMG", 1, 3);
    t.seg("AD.INS", 1, 3);
    t.loop("Service Provider level (Loop 2000e)");
    t.seg("AE.HL", 1, 4);
    t.seg("AE.MSG", 1, 3);
    t.seg("AE.NM1", 1, 9);
    t.seg("AE.REF", 1, 3);
    t.seg("AE.N3", 1, 2);
    t.seg("AE.N4", 1, 3);
    t.seg("AE.PER", 1, 6);
    t.seg("AE.PRV", 1, 3, {}, true);
    t.loop("Service level (Loop 2000f)");
    t.seg("AF.HL", 1, 4);
    t.seg("AF.TRN", 1, 4);
    t.seg("AF.UM", 1, 9);
    t.seg("AF.REF", 1, 3);
    t.seg("AF.DTP", 1, 3);
    t.seg("AF.HI", 1, 4);
    t.seg("AF.HSD", 1, 8);
    t.seg("AF.CRC", 1, 8);
    t.seg("AF.CL1", 1, 4);
    t.seg("AF.CR1", 1, 9);
    t.seg("AF.CR2", 1, 9);
    t.seg("AF.CR5", 1, 9);
    t.seg("AF.CR6", 1, 9);
    t.seg("AE.MSG", 1, 3);
    envelopeTail(t);
    return t.text();
}

// Builds its own head instead of calling envelopeHead, because the 834 has BGN where the other
// sets have BHT. Without a chosen version the guide is empty, and ISA12 and GS08 are written
// without a value.
std::string benefitEnrollment(int version) {
    Template t;
    const std::string guide = guideId(9, 0, version);
    t.seg("ISA", 1, 16, {{12, isaVersion(9, version)}});
    t.seg("GS", 1, 8, {{8, guide}});
    if (version == kVersion5010) t.seg("ST", 1, 3, {{3, guide}});
    else t.seg("ST", 1, 2);
    // 5010 adds the action code (BGN08), which the compile fills.
    t.seg("BGN", 1, version == kVersion5010 ? 8 : 6, {{6, "CH"}});
    // Left out in 5010, where envelopeHead would write it switched off, and also without a
    // version, when there is no guide id to put in REF02.
    if (version == kVersion4010) t.seg("REF", 1, 2, {{2, guide}});
    t.loop("Sponser (Loop 1000A)");
    t.seg("AA.N1", 1, 9);
    t.loop("Payer (Loop 1000B)");
    t.seg("AB.N1", 1, 9);
    t.loop("TPA/Broker Name (Loop 1000C)");
    t.seg("AC.N1", 1, 9);
    t.loop("TPA/Broker Account information (Loop 1100C)");
    t.seg("AC.ACT", 1, 9);
    t.loop("MEMBER LEVEL DETAIL (Loop 2000)");
    t.seg("AD.INS", 1, 9);
    // 5010: the member's policy number (REF*0F) and the coverage's start
    // (DTP*348), which the guide requires.
    if (version == kVersion5010) t.seg("AD.REF", 1, 2);
    t.loop("MEMBER Name (Loop 2100)");
    t.seg("AE.NM1", 1, 9);
    t.seg("AE.N3", 1, 2);
    t.seg("AE.N4", 1, 3);
    t.seg("AE.DMG", 1, 3);
    t.loop("Disability Informatiom (Loop 2200)");
    t.seg("AF.DSB", 1, 9);
    t.loop("Health Coverage (Loop 2300)");
    t.seg("AG.HD", 1, 5);
    if (version == kVersion5010) t.seg("AG.DTP", 1, 3);
    envelopeTail(t);
    return t.text();
}

// Sets 4, 5 and 6 need no case, since generatedConfiguration deals with them before calling this,
// and set 8 has no section. A new set with a section needs a case here, a row in kSetChoices and a
// guide id in guideId or kGuides.
std::string sectionBody(int set, int kind, int version) {
    switch (set) {
    case 1: return claimSubmission(kind, version);
    case 2: case 3: return envelopeOnly(set, version);
    case 7: return servicesReview(version);
    case 9: return benefitEnrollment(version);
    default: return {};
    }
}

// The 277, 270 and 271 compiles write the claim body under the elements of
// [X12837]; a section of their own would be read by nothing.
bool readsThe837Section(int set) { return set == 4 || set == 5 || set == 6; }

// Zero is refused although the Exit row carries it, so Exit and an absent dialog callback both
// count as no choice.
const SetChoice* setChoice(int set) {
    for (const SetChoice& c : kSetChoices)
        if (c.number == set && set != 0) return &c;
    return nullptr;
}

}  // namespace

// An unknown set gives an empty text. For set 1 a kind outside 1 to 5 drops the kind line but
// still writes a section, in the form without hospital or patient loops. Date and time go into the
// heading as passed.
std::string generatedConfiguration(int set, int kind, int version, bool updated, std::string_view date,
                                   std::string_view time) {
    const SetChoice* choice = setChoice(set);
    if (!choice) return {};
    std::string out;
    out += "********** Tarn Software ANSI X12 Configuration" + kEol;
    out += std::string(updated ? "********** Updated :" : "********** Generated :") + std::string(date) + " " +
           std::string(time) + kEol;
    out += "********** Using the ZQ.CFG Generate" + kEol;
    out += kRule + kEol;
    if (version == kVersion4010) out += "********* X12 Version 4010" + kEol + kRule + kEol;
    if (version == kVersion5010) out += "********* X12 Version 5010" + kEol + kRule + kEol;
    if (choice->setLine) out += std::string(choice->setLine) + kEol + kRule + kEol;
    if (set == 1 && kind >= 1 && kind <= 5) out += std::string(kKindChoices[kind - 1].kindLine) + kEol + kRule + kEol;
    // Must come before the test of the section name, which these sets also have. Set 4 ends with
    // the remark that the 277 compile reads [X12837]; the number is cut from the button text,
    // which therefore has to begin with it.
    if (readsThe837Section(set)) {
        // No section of its own: its compile reads none.
        out += "********** The " + std::string(choice->button).substr(0, 3) + " compile reads the [X12837] section" +
               kEol;
    } else if (choice->section) {
        out += kEol;
        out += std::string(choice->section) + kEol;
        out += sectionBody(set, kind, version);
    }
    return out;
}

// Returns the text unchanged after a no to the first question, for Exit or an unknown set, and for
// a kind outside 1 to 5. An empty dialog callback counts as the answer 0. Nothing is saved here.
std::string CTL39100B(platform::Session& s, std::string_view text, const GeneratorDialogs& dialogs,
                      std::optional<std::string> date, std::optional<std::string> time) {
    if (!s.messages().yesNo("WARNING", "Generate New Configuration?", false)) return std::string(text);
    // This answer is used twice: it chooses "Updated" or "Generated" in the heading and decides
    // whether the old text is kept after the new.
    bool keep = s.messages().yesNo("Retain Current Information",
                                   "Include New Configuration with Existing Configuration?", false);
    int set = dialogs.chooseSet ? dialogs.chooseSet() : 0;
    if (!setChoice(set)) return std::string(text);
    int kind = 0;
    if (set == 1) {
        kind = dialogs.chooseKind ? dialogs.chooseKind() : 0;
        if (kind < 1 || kind > 5) return std::string(text);
    }
    int version = dialogs.chooseVersion ? dialogs.chooseVersion() : 0;
    // Unlike the set and the kind, an unexpected version does not cancel. It becomes 0, which
    // drops the version line and leaves the choice of ids to guideId and isaVersion.
    if (version != kVersion4010 && version != kVersion5010) version = 0;
    std::string d = date ? *date : shell::dateText(s, platform::Date::today());
    std::string t = time ? *time : shell::timeText();
    std::string out = generatedConfiguration(set, kind, version, keep, d, t);
    // The old text follows the new one untouched; sections are not merged, so one of the same name
    // stays as it was.
    if (keep) out += text;
    return out;
}

// A missing file opens as an empty text. The error code keeps exists() from throwing, so a path
// that cannot be examined counts as missing too.
std::string zqCfgEditorText(platform::Session& s) {
    std::filesystem::path p = s.resolve("zq.cfg");
    std::error_code ec;
    return std::filesystem::exists(p, ec) ? platform::readFile(p) : std::string();
}

// Writes to the path zqCfgEditorText reads and replaces the whole content, so the text passed must
// be the complete configuration.
void zqCfgEditorSave(platform::Session& s, std::string_view text) {
    platform::writeFileAtomic(s.resolve("zq.cfg"), text);
}

// A no leaves the file alone and returns the text. After a yes the file is written either way:
// with the picked file's content, or with the text passed in when no regular file was picked. The
// returned text is what was saved.
std::string CTL39100A(platform::Session& s, std::string_view text,
                      const std::function<std::optional<std::filesystem::path>()>& pickFile) {
    if (!s.messages().yesNo("WARNING ", "Replace current configuration?", false)) return std::string(text);
    std::string out(text);
    std::optional<std::filesystem::path> picked = pickFile ? pickFile() : std::nullopt;
    std::error_code ec;
    if (picked && !picked->empty() && std::filesystem::is_regular_file(*picked, ec)) out = platform::readFile(*picked);
    zqCfgEditorSave(s, out);
    return out;
}

}  // namespace zq::x12out
