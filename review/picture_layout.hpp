// The pictures of the claim review: each picture is a piece of the CMS-1500
// form, drawn from this table as box outlines with their numbers and
// captions (review_picture_gen writes them as NN.bmp at build time). The
// pages use the same rows for their buttons' tooltips.
//
// A picture is `cols` x `rows` cells; each box of it covers a rectangle of
// cells (x, y, w, h) and shows its number and caption in its top-left
// corner. Texts are upper case: the drawing font has capitals, digits and a
// few marks only.
#pragma once
#include <string_view>

namespace zq::review {

struct PictureBox {
    int picture;
    int x, y, w, h;              // cells
    std::string_view number;     // "24", "11A", "" for a plain outline
    std::string_view caption;
};

struct PictureSize {
    int picture;
    int cols, rows;              // cells
    std::string_view title;      // what the picture shows (tooltips)
};

inline constexpr PictureSize kPictures[] = {
    {7, 4, 4, "Navigator"},
    // Page 1: boxes 1-10.
    {11, 12, 1, "Box 1 Program"},
    {12, 12, 1, "Box 2 Patient's Name"},
    {13, 12, 1, "Box 3 Patient's Birth Date and Sex"},
    {14, 6, 2, "Boxes 12-21: Signatures, Dates, Referring Source, Diagnoses"},
    {15, 12, 1, "Box 5 Patient's Address"},
    {16, 12, 1, "Box 6 Patient Relationship to Insured"},
    {17, 6, 2, "Boxes 1a, 4, 7, 11: Insured"},
    {18, 6, 2, "Boxes 13, 18-23: Insured's Signature, Authorization"},
    // Page 2: boxes 1a, 4, 7, 11.
    {19, 6, 2, "Boxes 1-10: Patient"},
    {20, 6, 2, "Boxes 12-21: Signatures, Dates, Referring Source, Diagnoses"},
    {21, 12, 1, "Boxes 4, 7, 11: Insured's Name, Address and Policy"},
    {22, 6, 2, "Boxes 13, 18-23: Insured's Signature, Authorization"},
    // Page 3: boxes 12-21.
    {23, 6, 2, "Boxes 1-10: Patient"},
    {24, 12, 1, "Box 14 Date of Current Illness"},
    {25, 12, 1, "Box 15 Same or Similar Illness"},
    {26, 12, 1, "Box 16 Dates Unable to Work"},
    {27, 12, 1, "Box 17 Referring Source"},
    {28, 12, 1, "Box 17a Referring Source's Id"},
    {29, 6, 2, "Boxes 24-32: Service Lines, Provider"},
    {30, 6, 2, "Boxes 1a, 4, 7, 11: Insured"},
    {31, 6, 2, "Boxes 13, 18-23: Insured's Signature, Authorization"},
    {32, 6, 2, "Boxes 24F-33: Charges, Totals, Billing Provider"},
    // Page 4: boxes 13 and 18-23.
    {33, 6, 2, "Boxes 1-10: Patient"},
    {34, 6, 2, "Boxes 12-21: Signatures, Dates, Referring Source, Diagnoses"},
    {35, 6, 2, "Boxes 24-32: Service Lines, Provider"},
    {36, 6, 2, "Boxes 1a, 4, 7, 11: Insured"},
    {37, 12, 1, "Box 18 Hospitalization Dates"},
    {38, 12, 1, "Box 19 Reserved for Local Use"},
    {39, 12, 1, "Box 20 Outside Lab"},
    {40, 12, 1, "Box 22 Resubmission"},
    {41, 12, 1, "Box 23 Prior Authorization"},
    {42, 12, 1, "Box 13 Insured's Signature"},
    {43, 6, 2, "Boxes 24F-33: Charges, Totals, Billing Provider"},
    // Page 5: service lines and boxes 25-32.
    {44, 6, 2, "Boxes 12-21: Signatures, Dates, Referring Source, Diagnoses"},
    {45, 12, 1, "Box 24 Service Lines"},
    {46, 12, 1, "Box 25 Federal Tax Id"},
    {47, 12, 1, "Box 26 Patient's Account Number"},
    {48, 12, 1, "Box 27 Accept Assignment"},
    {49, 12, 1, "Box 31 Signature of Physician"},
    {50, 12, 1, "Box 32 Service Facility"},
    {51, 6, 2, "Boxes 13, 18-23: Insured's Signature, Authorization"},
    {52, 6, 2, "Boxes 24F-33: Charges, Totals, Billing Provider"},
    // Page 6: the right-hand part of the service lines, boxes 21, 25-33.
    {53, 12, 1, "Boxes 28-30 Total Charge, Amount Paid, Balance Due"},
    {54, 6, 2, "Boxes 12-21: Signatures, Dates, Referring Source, Diagnoses"},
    {55, 6, 2, "Boxes 24-32: Service Lines, Provider"},
    {56, 6, 2, "Boxes 13, 18-23: Insured's Signature, Authorization"},
    {57, 12, 1, "Box 24 Service Lines, Charges and Units"},
    {58, 12, 1, "Box 33 Billing Provider"},
    // The Navigator's pages (also the claim selectors' views).
    {60, 6, 2, "Page 1: Boxes 1-10"},
    {61, 6, 2, "Page 2: Boxes 1a, 4, 7, 11"},
    {62, 6, 2, "Page 3: Boxes 12-21"},
    {63, 6, 2, "Page 4: Boxes 13, 18-23"},
    {64, 6, 2, "Page 5: Boxes 24-32"},
    {65, 6, 2, "Page 6: Boxes 24F-33"},
};

// The miniature of each page: the outlines of its boxes.
#define ZQ_PAGE1_BOXES(p) \
    {p, 0, 0, 2, 1, "1", ""}, {p, 2, 0, 2, 1, "2", ""}, {p, 4, 0, 2, 1, "3", ""}, \
    {p, 0, 1, 2, 1, "5", ""}, {p, 2, 1, 1, 1, "6", ""}, {p, 3, 1, 1, 1, "8", ""}, \
    {p, 4, 1, 1, 1, "9", ""}, {p, 5, 1, 1, 1, "10", ""}
#define ZQ_PAGE2_BOXES(p) \
    {p, 0, 0, 3, 1, "1A", ""}, {p, 3, 0, 3, 1, "4", ""}, {p, 0, 1, 3, 1, "7", ""}, {p, 3, 1, 3, 1, "11", ""}
#define ZQ_PAGE3_BOXES(p) \
    {p, 0, 0, 2, 1, "12", ""}, {p, 2, 0, 1, 1, "14", ""}, {p, 3, 0, 1, 1, "15", ""}, \
    {p, 4, 0, 2, 1, "16", ""}, {p, 0, 1, 2, 1, "17", ""}, {p, 2, 1, 2, 1, "17A", ""}, {p, 4, 1, 2, 1, "21", ""}
#define ZQ_PAGE4_BOXES(p) \
    {p, 0, 0, 3, 1, "13", ""}, {p, 3, 0, 3, 1, "18", ""}, {p, 0, 1, 2, 1, "20", ""}, \
    {p, 2, 1, 2, 1, "22", ""}, {p, 4, 1, 2, 1, "23", ""}
#define ZQ_PAGE5_BOXES(p) \
    {p, 0, 0, 6, 1, "24", "A-E"}, {p, 0, 1, 1, 1, "25", ""}, {p, 1, 1, 1, 1, "26", ""}, \
    {p, 2, 1, 1, 1, "27", ""}, {p, 3, 1, 2, 1, "31", ""}, {p, 5, 1, 1, 1, "32", ""}
#define ZQ_PAGE6_BOXES(p) \
    {p, 0, 0, 6, 1, "24", "F-K"}, {p, 0, 1, 1, 1, "28", ""}, {p, 1, 1, 1, 1, "29", ""}, \
    {p, 2, 1, 1, 1, "30", ""}, {p, 3, 1, 3, 1, "33", ""}

inline constexpr PictureBox kPictureBoxes[] = {
    {7, 0, 0, 4, 1, "", ""}, {7, 0, 1, 2, 1, "", ""}, {7, 2, 1, 2, 1, "", ""}, {7, 0, 2, 4, 2, "", ""},
    {11, 0, 0, 12, 1, "1", "MEDICARE MEDICAID CHAMPUS CHAMPVA GROUP FECA OTHER"},
    {12, 0, 0, 12, 1, "2", "PATIENT'S NAME"},
    {13, 0, 0, 12, 1, "3", "PATIENT'S BIRTH DATE  SEX"},
    ZQ_PAGE3_BOXES(14),
    {15, 0, 0, 12, 1, "5", "PATIENT'S ADDRESS"},
    {16, 0, 0, 12, 1, "6", "PATIENT RELATIONSHIP TO INSURED"},
    ZQ_PAGE2_BOXES(17),
    ZQ_PAGE4_BOXES(18),
    ZQ_PAGE1_BOXES(19),
    ZQ_PAGE3_BOXES(20),
    {21, 0, 0, 12, 1, "4", "INSURED'S NAME, ADDRESS, POLICY"},
    ZQ_PAGE4_BOXES(22),
    ZQ_PAGE1_BOXES(23),
    {24, 0, 0, 12, 1, "14", "DATE OF CURRENT ILLNESS"},
    {25, 0, 0, 12, 1, "15", "SAME OR SIMILAR ILLNESS"},
    {26, 0, 0, 12, 1, "16", "DATES UNABLE TO WORK"},
    {27, 0, 0, 12, 1, "17", "REFERRING SOURCE"},
    {28, 0, 0, 12, 1, "17A", "I.D. OF REFERRING SOURCE"},
    ZQ_PAGE5_BOXES(29),
    ZQ_PAGE2_BOXES(30),
    ZQ_PAGE4_BOXES(31),
    ZQ_PAGE6_BOXES(32),
    ZQ_PAGE1_BOXES(33),
    ZQ_PAGE3_BOXES(34),
    ZQ_PAGE5_BOXES(35),
    ZQ_PAGE2_BOXES(36),
    {37, 0, 0, 12, 1, "18", "HOSPITALIZATION DATES"},
    {38, 0, 0, 12, 1, "19", "RESERVED FOR LOCAL USE"},
    {39, 0, 0, 12, 1, "20", "OUTSIDE LAB"},
    {40, 0, 0, 12, 1, "22", "RESUBMISSION CODE"},
    {41, 0, 0, 12, 1, "23", "PRIOR AUTHORIZATION NUMBER"},
    {42, 0, 0, 12, 1, "13", "INSURED'S SIGNATURE"},
    ZQ_PAGE6_BOXES(43),
    ZQ_PAGE3_BOXES(44),
    {45, 0, 0, 12, 1, "24", "DATES  POS  TOS  PROCEDURE  MODIFIERS  DX  CHARGES  UNITS"},
    {46, 0, 0, 12, 1, "25", "FEDERAL TAX I.D. NUMBER  SSN EIN"},
    {47, 0, 0, 12, 1, "26", "PATIENT'S ACCOUNT NO."},
    {48, 0, 0, 12, 1, "27", "ACCEPT ASSIGNMENT"},
    {49, 0, 0, 12, 1, "31", "SIGNATURE OF PHYSICIAN"},
    {50, 0, 0, 12, 1, "32", "SERVICE FACILITY"},
    ZQ_PAGE4_BOXES(51),
    ZQ_PAGE6_BOXES(52),
    {53, 0, 0, 4, 1, "28", "TOTAL CHARGE"}, {53, 4, 0, 4, 1, "29", "AMOUNT PAID"},
    {53, 8, 0, 4, 1, "30", "BALANCE DUE"},
    ZQ_PAGE3_BOXES(54),
    ZQ_PAGE5_BOXES(55),
    ZQ_PAGE4_BOXES(56),
    {57, 0, 0, 12, 1, "24", "POS TOS PROCEDURE MODIFIERS DX  F CHARGES  G UNITS  K"},
    {58, 0, 0, 12, 1, "33", "BILLING PROVIDER, ADDRESS, PIN, GRP"},
    ZQ_PAGE1_BOXES(60),
    ZQ_PAGE2_BOXES(61),
    ZQ_PAGE3_BOXES(62),
    ZQ_PAGE4_BOXES(63),
    ZQ_PAGE5_BOXES(64),
    ZQ_PAGE6_BOXES(65),
};

#undef ZQ_PAGE1_BOXES
#undef ZQ_PAGE2_BOXES
#undef ZQ_PAGE3_BOXES
#undef ZQ_PAGE4_BOXES
#undef ZQ_PAGE5_BOXES
#undef ZQ_PAGE6_BOXES

// The title of a picture ("" when there is none).
constexpr std::string_view pictureTitle(int picture) {
    for (const PictureSize& p : kPictures)
        if (p.picture == picture) return p.title;
    return {};
}

}  // namespace zq::review
