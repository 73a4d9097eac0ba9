// A small 835: three claims (CLP02 1, 2 and 22) with claim and line
// adjustments, MOA and MIA, a PLB of two pairs and a second PLB; claim 2
// has no NM1*QC and no line DTM; claim 3 a reversal (negative amounts).
#pragma once
#include <string>

#include "x12in/tests/fixtures.hpp"

namespace fx835 {

using fx::Segs;

inline Segs body() {
    return {
        "BPR*I*1234.56*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110",
        "TRN*1*TRACE0001*1512345678*SUPP77",
        "REF*EV*RECV42",
        "DTM*405*20230109",
        "N1*PR*ACME INSURANCE",
        "N3*1 PAYER WAY*SUITE 9",
        "N4*SPRINGFIELD*IL*62701",
        "N1*PE*FIRST CLINIC*XX*1234567893",
        "REF*TJ*111222333",
        "LX*1",
        "CLP*PCN1*1*150*100.5*20*12*PAYER1*11*1",
        "CAS*OA*23*10*1*45*5.25",
        "NM1*QC*1*DOE*JOHN*Q***MI*M100",
        "NM1*IL*1*DOE*JANE*A***MI*S100",
        "NM1*82*1*WELBY*MARCUS****XX*1999999984",
        "MOA***MA01*N1",
        "REF*1L*GRP7",
        "DTM*232*20230101",
        "DTM*233*20230102",
        "AMT*AU*140",
        "SVC*HC:99213:25:59*100*80**1",
        "DTM*472*20230101",
        "CAS*CO*45*10",
        "CAS*PR*1*5**2*3.50**3*1.50",
        "CAS*PR*96*2.25",
        "AMT*B6*90",
        "AMT*T2*7",
        "LQ*HE*N130",
        "SVC*HC:85025*50*20.5**1",
        "CAS*CO*45*29.5",
        "REF*6R*LINE2CTL",
        "CLP*PCN2*2*80*0*80*13*PAYER2",
        "NM1*IL*1*ROE*RICHARD****MI*S200",
        "MIA*0***12.5*MA02",
        "SVC*HC:99212*80*0",
        "CAS*PR*1*80",
        "CLP*PCN3*22*-150*-100.5*-20*12*PAYER1",
        "CAS*CR*23*-10",
        "NM1*QC*1*DOE*JOHN*Q***MI*M100",
        "SVC*HC:99213*-100*-80",
        "CAS*CO*45*-10*1*45*-5*1",
        "PLB*1234567893*20231231*WO:REF1*-15.25*L6*2.10",
        "PLB*1234567893*20231231*FB:REF2*7",
    };
}

inline Segs file() {
    Segs s = fx::interchange(7, {fx::set("835", "0042", body())});
    s[1] = "GS*HP*PAYER*CLINIC*20230110*1200*7*X*005010X221A1";
    s[2] = "ST*835*0042*005010X221A1";
    return s;
}

}  // namespace fx835
