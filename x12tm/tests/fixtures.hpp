// X12 files for the transaction manager's tests and benchmark: 837 sets of
// n claims of three lines, 835 sets paying them, 997, 999 and 277 sets.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "x12in/tests/fixtures.hpp"

namespace fxtm {

using fx::Segs;

// One subscriber item with one professional claim of `lines` lines (line 2
// charges 25.50); claim n is subscriber LAST<n>, claim id PCN<n>.
inline Segs claim837(int n, int hl, int lines = 3) {
    const std::string id = std::to_string(n);
    // The item names HL 1 as its parent, so the set around it must hold the billing provider as HL
    // 1, as set837 does.
    Segs s{"HL*" + std::to_string(hl) + "*1*22*0", "SBR*P*18*GRP01******CI",
           "NM1*IL*1*LAST" + id + "*FIRST*M***MI*ID" + id, "NM1*PR*2*ACME INSURANCE*****PI*PAY01",
           "CLM*PCN" + id + "*" + std::to_string(100 * lines) + "***11:B:1*Y*A*Y*Y", "HI*ABK:I10"};
    for (int l = 1; l <= lines; ++l) {
        s.push_back("LX*" + std::to_string(l));
        s.push_back("SV1*HC:9921" + std::to_string(l % 10) + "*" + (l == 2 ? "25.50" : "100") + "*UN*1***1");
        s.push_back("DTP*472*D8*2023010" + std::to_string(l % 10));
    }
    return s;
}

// An 837 set of claims first .. first + count - 1.
inline Segs set837(int first, int count, const std::string& control = "0001", int lines = 3) {
    Segs body{"BHT*0019*00*0123*20230101*1230*CH", "NM1*41*2*SUBMITTER CLINIC*****46*S123",
              "NM1*40*2*RECEIVER CO*****46*R999", "HL*1**20*1", "NM1*85*2*FIRST CLINIC*****XX*1234567890"};
    for (int k = 0; k < count; ++k) {
        // HL 1 is taken by the billing provider, so the claim at k = 0 gets HL 2 and the numbers
        // run on without gaps.
        Segs c = claim837(first + k, k + 2, lines);
        body.insert(body.end(), c.begin(), c.end());
    }
    return fx::set("837", control, body);
}

// An 835 set paying claims first .. first + count - 1, three lines each.
inline Segs set835(int first, int count, const std::string& control = "0042") {
    // The control number also goes into the trace number, so the default gives TRACE0042 and each
    // set can be told apart by its payment trace.
    Segs body{"BPR*I*1234.56*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110",
              "TRN*1*TRACE" + control + "*1512345678", "DTM*405*20230109", "N1*PR*ACME INSURANCE",
              "N1*PE*FIRST CLINIC*XX*1234567893", "LX*1"};
    for (int k = 0; k < count; ++k) {
        const std::string id = std::to_string(first + k);
        // The charge of 225.50 is the sum of the three lines, 100 + 25.50 + 100, and the payment
        // of 180 is three times 60. Change the lines below and these totals must follow.
        body.push_back("CLP*PCN" + id + "*1*225.50*180*20*12*PAYER" + id);
        body.push_back("NM1*QC*1*LAST" + id + "*FIRST*M***MI*ID" + id);
        body.push_back("NM1*IL*1*LAST" + id + "*FIRST*M***MI*ID" + id);
        for (int l = 1; l <= 3; ++l) {
            body.push_back("SVC*HC:9921" + std::to_string(l) + "*" + (l == 2 ? "25.50" : "100") + "*60**1");
            body.push_back("DTM*472*2023010" + std::to_string(l));
            body.push_back("AMT*B6*" + std::string(l == 2 ? "25.50" : "90"));
        }
    }
    Segs s = fx::set("835", control, body);
    // The first segment is replaced so that ST carries the implementation version as its third
    // element.
    s[0] = "ST*835*" + control + "*005010X221A1";
    return s;
}

// A 997 (or 999) acknowledging set `acked` with code `code`.
inline Segs ack(const std::string& acked, const std::string& code = "A", bool is999 = false,
                const std::string& control = "0001") {
    // Both kinds share the AK1, AK2 and AK9 segments; the set identifier and the choice of IK5 or
    // AK5 differ. The code is written twice, in the set's response and in the group's.
    return fx::set(is999 ? "999" : "997", control,
                   {"AK1*HC*1", "AK2*837*" + acked, is999 ? "IK5*" + code : "AK5*" + code, "AK9*" + code + "*1*1*1"});
}

// The HL chain descends 1, 2, 3, 4 to a single subscriber item, which should give one row.
// Subscriber JANE and patient JOHN differ so that a test can see which name landed in which field.
inline Segs set277(const std::string& control = "0001") {
    return fx::set("277", control,
                   {"BHT*0010*08*X1*20230115*1200*DG", "HL*1**20*1", "NM1*PR*2*ACME INSURANCE*****PI*PAY01",
                    "HL*2*1*21*1", "NM1*41*2*FIRST CLINIC*****46*S123", "HL*3*2*19*1",
                    "NM1*85*2*FIRST CLINIC*****XX*1234567890", "HL*4*3*22*0", "NM1*IL*1*DOE*JANE****MI*S1",
                    "NM1*QC*1*DOE*JOHN****MI*M1", "TRN*2*PCN1", "STC*A1:20*20230115"});
}

inline std::string file(const std::vector<Segs>& interchanges) {
    std::string out;
    // Interchanges follow one another in vector order, which is the order their numbers count in.
    for (const Segs& s : interchanges) out += fx::join(s, "\r\n");
    return out;
}

inline void write(const std::filesystem::path& p, const std::string& bytes) {
    // Binary mode keeps the line ends as given on Windows. The temporary stream is closed at the
    // end of the statement, so the file is complete on return. The folder must already exist.
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace fxtm
