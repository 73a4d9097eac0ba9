/*
 * Holds the map of where values stand in the fixed-column claim records, kept as data rather than
 * as code. Two small makers, T for text and N for numbers, turn each row into an NsfField, and
 * nsfLayouts() hands out the finished rows as one read-only list. The list is flat, with the
 * record id repeated in every row, so a field is identified by record id and name together.
 * Nothing here writes a record: a change of columns is a change to one row, while a renamed field
 * also touches whatever asks for it by name.
 */
#include "comms/nsf.hpp"

namespace zq::comms {

// The NSF record layouts: record id, first and last column, field name and
// kind. Every record starts with its id in columns 1-3; every column not
// listed stays blank. A field stands at its own columns, blank-padded to
// their width, and overwrites what stood there: a longer text is cut, a
// number that does not fit stops the compile (see NsfRecord::set).
namespace {
// Makes a text row; the false at the end marks it as not a number. Columns count from 1 and both
// ends belong to the field, so the width is to - from + 1: T("AA0", 4, 19, ...) is 16 characters
// wide and begins at offset 3 of a zero-based string. A one-character field has from equal to to,
// as with 243, 243.
constexpr NsfField T(const char* r, int from, int to, const char* name) { return {r, from, to, name, false}; }
// Makes a number row, which differs from T only in the flag. The width sets the largest value:
// "batchNumber" in columns 22-25 holds up to 9999, and the two-column "line" of FA0 and HA0 ends
// at 99. Dates and times are number rows too, eight and six columns wide, whereas codes such as
// "zip", "taxId" and "payerId" are text rows although they may look like numbers.
constexpr NsfField N(const char* r, int from, int to, const char* name) { return {r, from, to, name, true}; }
}  // namespace

// Gives the whole list, so a search must compare both the record id and the name. "address1", for
// example, stands at 23-52 in DA1 and DA2 but at 53-82 in EA1, and "zip" has nine columns in the
// other records that carry it but only five in DA1.
const std::vector<NsfField>& nsfLayouts() {
    // Built once, on the first call; the language makes that first call safe to race from several
    // threads. Within a record the rows run in rising column order, do not overlap and use each
    // name once; keep this when adding a row, or one field would overwrite part of another. Some
    // places must agree across records: "pcn" stands at 6-22 wherever it occurs. Totals widen on
    // the way up: "charges" has 7 columns in XA0, 9 in YA0 and 11 in ZA0.
    static const std::vector<NsfField> kLayouts = {
        // AA0 submitter
        T("AA0", 4, 19, "submitter"), T("AA0", 29, 34, "commType"), T("AA0", 35, 40, "submitter2"),
        T("AA0", 41, 73, "name"), T("AA0", 74, 103, "address1"), T("AA0", 104, 133, "address2"),
        T("AA0", 134, 153, "city"), T("AA0", 154, 155, "state"), T("AA0", 156, 164, "zip"),
        T("AA0", 165, 169, "submitter3"), T("AA0", 170, 202, "contact"), T("AA0", 203, 212, "phone"),
        N("AA0", 213, 220, "date"), N("AA0", 221, 226, "time"), T("AA0", 227, 242, "receiver"),
        T("AA0", 243, 243, "receiverType"), T("AA0", 244, 248, "version1"), T("AA0", 249, 253, "version2"),
        T("AA0", 254, 257, "testProd"),
        // BA0 provider batch header
        T("BA0", 4, 18, "batchSubmitter"), T("BA0", 19, 21, "kind"), N("BA0", 22, 25, "batchNumber"),
        T("BA0", 32, 40, "taxId"), T("BA0", 47, 47, "taxType"), T("BA0", 48, 62, "providerNumberB"),
        T("BA0", 75, 89, "providerNumberC"), T("BA0", 90, 104, "providerNumberD"),
        T("BA0", 105, 119, "providerNumberJ"), T("BA0", 120, 134, "providerNumberA"),
        T("BA0", 165, 197, "institutionName"), T("BA0", 198, 217, "last"), T("BA0", 218, 229, "first"),
        T("BA0", 230, 230, "initial"), T("BA0", 231, 233, "specialty"),
        // BA1 provider address
        T("BA1", 4, 18, "batchSubmitter"), T("BA1", 19, 21, "kind"), N("BA1", 22, 25, "batchNumber"),
        T("BA1", 35, 64, "address1"), T("BA1", 65, 94, "address2"), T("BA1", 95, 114, "city"),
        T("BA1", 115, 116, "state"), T("BA1", 117, 125, "zip"), T("BA1", 126, 135, "phone"),
        T("BA1", 136, 165, "payAddress1"), T("BA1", 166, 195, "payAddress2"), T("BA1", 196, 215, "payCity"),
        T("BA1", 216, 217, "payState"), T("BA1", 218, 226, "payZip"), T("BA1", 227, 236, "payPhone"),
        // CA0 patient
        T("CA0", 6, 22, "pcn"), T("CA0", 23, 42, "last"), T("CA0", 43, 54, "first"), T("CA0", 55, 55, "initial"),
        N("CA0", 59, 66, "birth"), T("CA0", 67, 67, "sex"), T("CA0", 69, 98, "address1"),
        T("CA0", 99, 128, "address2"), T("CA0", 129, 148, "city"), T("CA0", 149, 150, "state"),
        T("CA0", 151, 159, "zip"), T("CA0", 160, 169, "phone"), T("CA0", 170, 170, "marital"),
        T("CA0", 213, 227, "providerNumber"),
        // DA0 insurance
        T("DA0", 4, 5, "payerSequence"), T("DA0", 6, 22, "pcn"), T("DA0", 23, 23, "p"),
        T("DA0", 24, 24, "source"), T("DA0", 25, 26, "mp"), T("DA0", 27, 31, "payerId"),
        T("DA0", 36, 68, "carrierName"), T("DA0", 69, 84, "group"), T("DA0", 89, 120, "groupName"),
        T("DA0", 154, 154, "supplemental"), T("DA0", 155, 156, "relation"), T("DA0", 157, 172, "insuredId"),
        T("DA0", 182, 201, "last"), T("DA0", 202, 213, "first"), T("DA0", 214, 214, "initial"),
        T("DA0", 218, 218, "sex"), N("DA0", 219, 226, "birth"), T("DA0", 227, 227, "nine"),
        // DA1 carrier address
        T("DA1", 4, 5, "payerSequence"), T("DA1", 6, 22, "pcn"), T("DA1", 23, 52, "address1"),
        T("DA1", 53, 82, "address2"), T("DA1", 83, 102, "city"), T("DA1", 103, 104, "state"),
        T("DA1", 105, 109, "zip"), T("DA1", 163, 163, "coverageLetter"), T("DA1", 164, 165, "coverageCode"),
        T("DA1", 166, 166, "coverageKind"),
        // DA2 patient address
        T("DA2", 4, 5, "payerSequence"), T("DA2", 6, 22, "pcn"), T("DA2", 23, 52, "address1"),
        T("DA2", 53, 82, "address2"), T("DA2", 83, 102, "city"), T("DA2", 103, 104, "state"),
        T("DA2", 105, 113, "zip"),
        // EA0 claim
        T("EA0", 6, 22, "pcn"), T("EA0", 23, 23, "employment"), T("EA0", 24, 24, "accident"),
        T("EA0", 25, 25, "dateKind"), N("EA0", 26, 33, "conditionDate"), T("EA0", 34, 39, "externalCause"),
        T("EA0", 45, 45, "option15"), T("EA0", 80, 94, "referringNumber"), T("EA0", 95, 109, "referringNumber2"),
        T("EA0", 120, 139, "referringLast"), T("EA0", 140, 151, "referringFirst"),
        T("EA0", 153, 154, "referringState"), T("EA0", 179, 183, "diagnosis1"), T("EA0", 184, 188, "diagnosis2"),
        T("EA0", 189, 193, "diagnosis3"), T("EA0", 194, 198, "diagnosis4"), T("EA0", 199, 199, "assignment"),
        T("EA0", 200, 200, "signature"), T("EA0", 209, 241, "facilityName"), T("EA0", 242, 242, "notes"),
        T("EA0", 249, 249, "assigned"), N("EA0", 267, 274, "date2"),
        // EA1 claim, continued
        T("EA1", 6, 22, "pcn"), T("EA1", 23, 37, "facilityId"), T("EA1", 53, 82, "address1"),
        T("EA1", 83, 112, "address2"), T("EA1", 113, 132, "city"), T("EA1", 133, 134, "state"),
        T("EA1", 135, 143, "zip"), T("EA1", 193, 207, "providerNumber"),
        // FA0 service line
        N("FA0", 4, 5, "line"), T("FA0", 6, 22, "pcn"), T("FA0", 23, 36, "lineKey"), N("FA0", 40, 47, "from"),
        N("FA0", 48, 55, "to"), T("FA0", 56, 57, "place"), T("FA0", 58, 59, "typeOfService"),
        T("FA0", 60, 64, "procedure"), T("FA0", 65, 66, "modifier1"), T("FA0", 67, 68, "modifier2"),
        T("FA0", 69, 70, "modifier3"), N("FA0", 71, 77, "charge"), T("FA0", 78, 78, "pointer1"),
        T("FA0", 79, 79, "pointer2"), T("FA0", 80, 80, "pointer3"), T("FA0", 81, 81, "pointer4"),
        N("FA0", 82, 85, "units"), T("FA0", 90, 90, "emergency"), T("FA0", 93, 107, "providerNumber"),
        T("FA0", 108, 122, "referringNumber"), T("FA0", 123, 124, "referringState"), T("FA0", 125, 125, "option8"),
        // HA0 narrative
        N("HA0", 4, 5, "line"), T("HA0", 6, 22, "pcn"), T("HA0", 40, 319, "notes"),
        // XA0 claim trailer
        T("XA0", 6, 22, "pcn"), N("XA0", 23, 24, "patientRecords"), N("XA0", 25, 26, "insuranceRecords"),
        N("XA0", 27, 28, "claimRecords"), N("XA0", 29, 30, "lineRecords"), N("XA0", 31, 32, "otherRecords"),
        N("XA0", 33, 34, "narrativeRecords"), N("XA0", 35, 37, "records"), N("XA0", 78, 84, "charges"),
        N("XA0", 85, 91, "zero1"), N("XA0", 92, 98, "zero2"), N("XA0", 99, 105, "zero3"),
        N("XA0", 106, 112, "zero4"), N("XA0", 113, 119, "zero5"), N("XA0", 120, 126, "paidE"),
        N("XA0", 127, 133, "paidCD"), N("XA0", 134, 140, "zero6"),
        // YA0 provider batch trailer
        T("YA0", 4, 18, "batchSubmitter"), T("YA0", 19, 21, "kind"), N("YA0", 22, 25, "batchNumber"),
        T("YA0", 32, 40, "taxId"), N("YA0", 47, 53, "lines"), N("YA0", 54, 60, "records"),
        N("YA0", 61, 67, "claims"), N("YA0", 68, 76, "charges"),
        // ZA0 file trailer
        T("ZA0", 4, 19, "submitter"), T("ZA0", 29, 44, "receiver"), N("ZA0", 45, 51, "lines"),
        N("ZA0", 52, 58, "records"), N("ZA0", 59, 65, "claims"), N("ZA0", 66, 69, "batches"),
        N("ZA0", 70, 80, "charges"),
    };
    // The reference stays good until the program ends, and the list is const, so its rows never
    // move. A caller may keep pointers to single rows instead of copying them.
    return kLayouts;
}

}  // namespace zq::comms
