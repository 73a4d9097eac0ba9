// Small hand-made X12 files for the loader tests. Segments are written with
// "*" as element separator, ":" as sub-element separator and no terminator;
// join() puts them together with the separators a test wants.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fx {

using Segs = std::vector<std::string>;

inline std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

inline std::string num9(int n) {
    std::string s = std::to_string(n);
    return std::string(9 - s.size(), '0') + s;
}

// A fixed-width ISA (105 characters before its terminator).
inline std::string isa(int control) {
    return "ISA*00*" + pad("", 10) + "*00*" + pad("", 10) + "*ZZ*" + pad("SUBMITTER", 15) +
           "*ZZ*" + pad("RECEIVER", 15) + "*230101*1200*^*00501*" + num9(control) + "*0*P*:";
}

// ST, the body and an SE that counts them.
inline Segs set(const std::string& st01, const std::string& control, const Segs& body) {
    Segs s{"ST*" + st01 + "*" + control + "*005010X222A1"};
    s.insert(s.end(), body.begin(), body.end());
    s.push_back("SE*" + std::to_string(s.size() + 1) + "*" + control);
    return s;
}

// An interchange with one functional group around the sets.
inline Segs interchange(int control, const std::vector<Segs>& sets) {
    Segs s{isa(control), "GS*HC*SENDER*RECEIVER*20230101*1200*" + std::to_string(control) +
                             "*X*005010X222A1"};
    for (const Segs& t : sets) s.insert(s.end(), t.begin(), t.end());
    s.push_back("GE*" + std::to_string(sets.size()) + "*" + std::to_string(control));
    s.push_back("IEA*1*" + num9(control));
    return s;
}

inline Segs cat(Segs a, const Segs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The segments joined: each followed by the terminator and `after`.
inline std::string join(const Segs& segs, const std::string& after = "", char e = '*',
                        char c = ':', char t = '~') {
    std::string out;
    for (const std::string& s : segs) {
        for (char ch : s) out += ch == '*' ? e : ch == ':' ? c : ch;
        out += t;
        out += after;
    }
    return out;
}

// `text` with a line break after every `width` characters.
inline std::string wrap(const std::string& text, std::size_t width, const std::string& eol = "\r\n") {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += width) {
        out += text.substr(i, width);
        out += eol;
    }
    return out;
}

// 837P body: one billing provider (HL 20) per entry of `subscribers`, each
// with that many subscribers (HL 22) holding one claim of one line.
inline Segs body837p(const std::vector<int>& subscribers) {
    const int billing = static_cast<int>(subscribers.size());
    Segs s{"BHT*0019*00*0123*20230101*1200*CH", "NM1*41*2*SUBMITTER CLINIC*****46*S123",
           "PER*IC*JANE*TE*5555551234", "NM1*40*2*PAYER CH*****46*R456"};
    int hl = 0;
    for (int b = 0; b < billing; ++b) {
        int parent = ++hl;
        s.push_back("HL*" + std::to_string(parent) + "**20*1");
        s.push_back("PRV*BI*PXC*207Q00000X");
        s.push_back("NM1*85*2*BILLING " + std::to_string(b + 1) + "*****XX*1234567893");
        s.push_back("N3*1 MAIN ST");
        s.push_back("N4*CITY*ST*12345");
        s.push_back("REF*EI*123456789");
        for (int k = 0; k < subscribers[static_cast<std::size_t>(b)]; ++k) {
            int n = ++hl;
            std::string id = std::to_string(b + 1) + "-" + std::to_string(k + 1);
            s.push_back("HL*" + std::to_string(n) + "*" + std::to_string(parent) + "*22*0");
            s.push_back("SBR*P*18*******CI");
            s.push_back("NM1*IL*1*DOE*JOHN" + id + "****MI*M" + id);
            s.push_back("N3*2 ELM ST");
            s.push_back("N4*TOWN*ST*54321");
            s.push_back("DMG*D8*19800101*M");
            s.push_back("NM1*PR*2*PAYER*****PI*999");
            s.push_back("CLM*C" + id + "*100***11:B:1*Y*A*Y*Y");
            s.push_back("HI*ABK:J020");
            s.push_back("LX*1");
            s.push_back("SV1*HC:99213*100*UN*1***1");
            s.push_back("DTP*472*D8*20230101");
        }
    }
    return s;
}

// 837I body: one subscriber with one claim of `lines` service lines.
inline Segs body837i(int lines) {
    Segs s{"BHT*0019*00*0456*20230101*1200*CH", "NM1*41*2*HOSPITAL*****46*S999",
           "PER*IC*BILLING OFFICE*TE*5555559876", "NM1*40*2*PAYER CH*****46*R456",
           "HL*1**20*1", "NM1*85*2*GENERAL HOSPITAL*****XX*1234567893", "N3*9 CARE WAY",
           "N4*CITY*ST*12345", "REF*EI*987654321", "HL*2*1*22*0", "SBR*P*18*******MC",
           "NM1*IL*1*ROE*MARY****MI*X123", "NM1*PR*2*MEDICARE*****PI*00123",
           "CLM*INST1*" + std::to_string(lines * 10) + "***11:A:1**A*Y*Y", "DTP*434*RD8*20230101-20230105",
           "CL1*1*7*01", "HI*ABK:I10"};
    for (int i = 1; i <= lines; ++i) {
        s.push_back("LX*" + std::to_string(i));
        s.push_back("SV2*0300*HC:80053*10*UN*1");
        s.push_back("DTP*472*D8*20230102");
    }
    return s;
}

// 835 body with `claims` CLP claims of one service line each.
inline Segs body835(int claims) {
    Segs s{"BPR*I*" + std::to_string(claims * 80) + "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110",
           "TRN*1*12345*1512345678", "DTM*405*20230109", "N1*PR*PAYER INC", "N3*1 PAYER WAY",
           "N4*CITY*ST*12345", "N1*PE*CLINIC*XX*1234567893", "LX*1"};
    for (int i = 1; i <= claims; ++i) {
        std::string n = std::to_string(i);
        s.push_back("CLP*PCN" + n + "*1*100*80**12*CLAIM" + n + "*11*1");
        s.push_back("CAS*CO*45*20");
        s.push_back("NM1*QC*1*DOE*JOHN****MI*M" + n);
        s.push_back("DTM*232*20230101");
        s.push_back("SVC*HC:99213*100*80**1");
        s.push_back("DTM*472*20230101");
        s.push_back("CAS*CO*45*20");
        s.push_back("AMT*B6*80");
    }
    return s;
}

// A scratch folder removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("zq_x12in_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

}  // namespace fx
