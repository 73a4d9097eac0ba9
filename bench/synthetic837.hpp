// synthetic837: an 837P for the benchmarks, written in pieces (a file of
// any size without holding it): one billing provider and `claims`
// subscribers of one claim of two lines each.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace zq::bench {

// Subscriber names and ids carry the claim number, so each claim has its own. With `lineBreaks` a
// CR LF follows every "~"; the segments are the same either way.
inline void write837(const std::filesystem::path& p, long claims, bool lineBreaks) {
    std::ofstream out(p, std::ios::binary);
    std::string buf;
    const std::string after = lineBreaks ? "\r\n" : "";
    long count = 0;
    // Pads to seven digits, 42 to 0000042; a longer number stays whole, and the test keeps the
    // subtraction from wrapping.
    auto num = [](long n) {
        std::string s = std::to_string(n);
        return std::string(s.size() < 7 ? 7 - s.size() : 0, '0') + s;
    };
    auto seg = [&](const std::string& s, bool inSet = true) {
        buf += s;
        buf += '~';
        buf += after;
        count += inSet;
        // Written out at each megabyte or so, which keeps memory flat whatever the number of
        // claims.
        if (buf.size() > (1 << 20)) {
            out << buf;
            buf.clear();
        }
    };
    seg("ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *230101*1200*^*00501*000000001*0*P*:", false);
    seg("GS*HC*SENDER*RECEIVER*20230101*1200*1*X*005010X222A1", false);
    count = 0;
    seg("ST*837*0001*005010X222A1");
    seg("BHT*0019*00*0123*20230101*1200*CH");
    seg("NM1*41*2*SUBMITTER CLINIC*****46*S123");
    seg("PER*IC*JANE DOE*TE*5551234567");
    seg("NM1*40*2*RECEIVER CO*****46*R999");
    seg("HL*1**20*1");
    seg("NM1*85*2*FIRST CLINIC*****XX*1234567890");
    seg("N3*100 MAIN ST");
    seg("N4*SPRINGFIELD*IL*62701");
    seg("REF*EI*111222333");
    for (long k = 1; k <= claims; ++k) {
        const std::string n = num(k);
        // The billing provider is HL 1, so subscriber k is HL k+1 with parent 1.
        seg("HL*" + std::to_string(k + 1) + "*1*22*0");
        seg("SBR*P*18*GRP" + n + "******CI");
        seg("NM1*IL*1*LAST" + n + "*FIRST*Q***MI*M" + n);
        seg("N3*" + std::to_string(k) + " ELM ST");
        seg("N4*SPRINGFIELD*IL*62702");
        seg("DMG*D8*19800214*M");
        seg("NM1*PR*2*ACME INSURANCE*****PI*PAY01");
        // The claim's charge is the sum of its two lines, 100 and 25.50.
        seg("CLM*PCN" + n + "*125.50***11:B:1*Y*A*Y*Y");
        seg("DTP*431*D8*20230101");
        seg("HI*ABK:J449*ABF:E119");
        seg("LX*1");
        seg("SV1*HC:99213:25*100*UN*1***1:2");
        seg("DTP*472*D8*20230105");
        seg("LX*2");
        seg("SV1*HC:85025*25.50*UN*1***1");
        seg("DTP*472*D8*20230105");
    }
    // SE counts itself. There are 10 segments before the claims and 16 in each, so two claims give
    // 43.
    seg("SE*" + std::to_string(count + 1) + "*0001");
    seg("GE*1*1", false);
    seg("IEA*1*000000001", false);
    // The rest, which never reached the flush size.
    out << buf;
}

}  // namespace zq::bench
