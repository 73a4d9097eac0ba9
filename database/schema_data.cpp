// The layouts and index keys of both databases. Field rows are {name, type,
// width, decimals}; keys are listed in the order of the index files (key 1 is
// index file ...1.ntx). A date in a key is written DTOS() so keys sort by date.
#include <array>
#include "database/schema.hpp"

namespace zq::database {
namespace {

// qdb010: providers
constexpr FieldRow qdb010_f[] = {
    {"QDB01A", 'C', 8, 0}, {"QDB01B", 'C', 48, 0}, {"QDB01C", 'C', 48, 0},
    {"QDB01D", 'C', 48, 0}, {"QDB01E", 'C', 32, 0}, {"QDB01F", 'C', 2, 0},
    {"QDB01G", 'C', 10, 0}, {"QDB01H", 'C', 32, 0}, {"QDB01I", 'C', 11, 0},
    {"QDB01J", 'C', 10, 0}, {"QDB01K", 'C', 9, 0}, {"QDB01L", 'C', 12, 0},
    {"QDB01M", 'C', 1, 0}, {"QDB01N", 'C', 1, 0}, {"QDB01Q", 'C', 18, 0},
    {"QDB01R", 'C', 12, 0}, {"QDB01S", 'C', 20, 0}, {"QDB01T", 'C', 1, 0},
    {"QDB01U", 'C', 12, 0}, {"QDB01V", 'C', 12, 0}
};
// The position in this array is the index number: entry 1 belongs to qdb011.ntx and entry 2 to
// qdb012.ntx. TableDef::indexName() builds the name from the position alone, so inserting or
// reordering entries changes what an existing file name stands for. Key 2 joins three character
// fields to 48+20+1 = 69 characters; the fields keep their trailing blanks, so QDB01S starts at
// character 49 however short QDB01B is.
constexpr const char* qdb010_k[] = {"QDB01A", "QDB01B+QDB01S+QDB01T", "QDB01U", "QDB01V"};
// These numbers are positions in qdb010_k, counted from 1. Index 4 is left out because it has no
// named opener, but it still counts: indexCount() gives 4 and keyExpr(4) gives QDB01V.
constexpr int qdb010_o[] = {1, 2, 3};
// qdb020: provider contracts
constexpr FieldRow qdb020_f[] = {
    {"QDB02A", 'C', 16, 0}, {"QDB02B", 'C', 18, 0}, {"QDB02C", 'C', 1, 0},
    {"QDB02D", 'C', 1, 0}, {"QDB02E", 'C', 45, 0}, {"QDB02F", 'C', 1, 0},
    {"QDB02G", 'C', 1, 0}, {"QDB02H", 'C', 1, 0}, {"QDB02I", 'C', 1, 0},
    {"QDB02J", 'C', 15, 0}, {"QDB02K", 'C', 48, 0}, {"QDB02L", 'C', 48, 0},
    {"QDB02M", 'C', 48, 0}, {"QDB02N", 'C', 32, 0}, {"QDB02O", 'C', 2, 0},
    {"QDB02P", 'C', 9, 0}, {"QDB02Q", 'C', 10, 0}, {"QDB02R", 'C', 48, 0},
    {"QDB02S", 'C', 8, 0}, {"QDB02T", 'C', 24, 0}, {"QDB02U", 'C', 10, 0},
    {"QDB02V", 'C', 2, 0}, {"QDB02W", 'C', 1, 0}, {"QDB02X", 'C', 64, 0},
    {"QDB02Y", 'C', 128, 0}
};
// One field for each key, 16 and 18 characters. QDB02A belongs to qdb021.ntx and QDB02B to
// qdb022.ntx.
constexpr const char* qdb020_k[] = {"QDB02A", "QDB02B"};
constexpr int qdb020_o[] = {1, 2};
// qdb030: fee and units overrides of an owner for a procedure code
constexpr FieldRow qdb030_f[] = {
    {"QDB03A", 'C', 13, 0}, {"QDB03B", 'N', 7, 2}, {"QDB03C", 'N', 3, 0}
};
// A single 13-character key finds the override, so whatever tells one override from another has to
// fit into QDB03A. The two numbers behind it are not indexed.
constexpr const char* qdb030_k[] = {"QDB03A"};
constexpr int qdb030_o[] = {1};
// qdb040: patients and guarantors (persons)
constexpr FieldRow qdb040_f[] = {
    {"QDB04A", 'C', 8, 0}, {"QDB04B", 'C', 16, 0}, {"QDB04C", 'C', 1, 0},
    {"QDB04D", 'C', 24, 0}, {"QDB04E", 'C', 48, 0}, {"QDB04F", 'C', 48, 0},
    {"QDB04G", 'C', 32, 0}, {"QDB04H", 'C', 2, 0}, {"QDB04I", 'C', 10, 0},
    {"QDB04J", 'C', 32, 0}, {"QDB04K", 'C', 10, 0}, {"QDB04L", 'C', 9, 0},
    {"QDB04M", 'D', 8, 0}, {"QDB04N", 'C', 1, 0}, {"QDB04O", 'C', 1, 0},
    {"QDB04P", 'C', 10, 0}, {"QDB04Q", 'C', 16, 0}, {"QDB04R", 'C', 8, 0},
    {"QDB04S", 'C', 12, 0}, {"QDB04T", 'C', 10, 0}, {"QDB04U", 'C', 10, 0}
};
// Key 2 is 24+16+1 = 41 characters, sorted by QDB04D and, where that is equal, by QDB04B. It is
// the expression that keyExpr() may wrap in UPPER(), picked by the upperKey value 2 in the qdb040
// row, so moving this entry means changing that number too. The id form P0 plus 6 digits takes 8
// characters, the width of QDB04A in key 1.
constexpr const char* qdb040_k[] = {"QDB04A", "QDB04D+QDB04B+QDB04C", "QDB04L", "QDB04Q"};
// Index 2 may hold upper-cased text, depending on the settings string, so a value searched there
// has to be in the same case as the key was built with.
constexpr int qdb040_o[] = {1, 2, 3, 4};
// qdb050: patient-guarantor relations
constexpr FieldRow qdb050_f[] = {
    {"QDB05A", 'C', 8, 0}, {"QDB05B", 'C', 8, 0}, {"QDB05C", 'C', 1, 0}
};
// Either side of the relation has its own index, so records can be found from QDB05A or from
// QDB05B. Both are 8 wide, like QDB04A.
constexpr const char* qdb050_k[] = {"QDB05A", "QDB05B"};
constexpr int qdb050_o[] = {1, 2};
// qdb060: patient contracts
constexpr FieldRow qdb060_f[] = {
    {"QDB06A", 'C', 10, 0}, {"QDB06B", 'C', 8, 0}, {"QDB06C", 'C', 8, 0},
    {"QDB06D", 'C', 16, 0}, {"QDB06E", 'C', 16, 0}, {"QDB06F", 'C', 32, 0},
    {"QDB06G", 'C', 9, 0}, {"QDB06H", 'C', 1, 0}, {"QDB06I", 'N', 3, 0}, {"QDB06J", 'N', 5, 0},
    {"QDB06K", 'N', 2, 0}, {"QDB06L", 'N', 2, 0}, {"QDB06M", 'D', 8, 0}, {"QDB06N", 'D', 8, 0},
    {"QDB06O", 'C', 8, 0}, {"QDB06P", 'C', 1, 0}, {"QDB06Q", 'C', 2, 0}, {"QDB06R", 'C', 1, 0},
    {"QDB06S", 'C', 1, 0}, {"QDB06T", 'C', 32, 0}, {"QDB06U", 'C', 2, 0}
};
// The id form C0 plus 8 digits fills the 10 characters of QDB06A exactly. Key 2 puts records with
// the same QDB06B side by side.
constexpr const char* qdb060_k[] = {"QDB06A", "QDB06B"};
constexpr int qdb060_o[] = {1, 2};
// qdb070: patient enrollment
constexpr FieldRow qdb070_f[] = {
    {"QDB07A", 'C', 10, 0}, {"QDB07B", 'C', 9, 0}, {"QDB07C", 'C', 1, 0},
    {"QDB07D", 'C', 12, 0}, {"QDB07E", 'D', 8, 0}, {"QDB07F", 'D', 8, 0},
    {"QDB07G", 'N', 9, 2}, {"QDB07H", 'C', 16, 0}
};
// QDB07A has the width of QDB06A, 10 characters, and key 2 sorts by the 9 characters of QDB07B.
// The dates QDB07E and QDB07F are in neither key, so testing them takes a read of the record.
constexpr const char* qdb070_k[] = {"QDB07A", "QDB07B"};
constexpr int qdb070_o[] = {1, 2};
// qdb080: diagnosis codes
constexpr FieldRow qdb080_f[] = {
    {"QDB08A", 'C', 7, 0}, {"QDB08B", 'C', 48, 0}
};
// Key 1 sorts by code and key 2 by the 48-character text. upperKey is 0 in this table's row, so
// key 2 keeps the case of the stored text whatever the settings string says.
constexpr const char* qdb080_k[] = {"QDB08A", "QDB08B"};
constexpr int qdb080_o[] = {1, 2};
// qdb090: procedure codes
constexpr FieldRow qdb090_f[] = {
    {"QDB09A", 'C', 5, 0}, {"QDB09B", 'C', 48, 0}, {"QDB09C", 'N', 9, 2},
    {"QDB09D", 'C', 1, 0}, {"QDB09E", 'C', 1, 0}, {"QDB09F", 'N', 3, 0},
    {"QDB09G", 'C', 15, 0}
};
// Code first and text second, as in qdb080. QDB09A is 5 characters against 7 for QDB08A, so search
// values for the two tables differ in length.
constexpr const char* qdb090_k[] = {"QDB09A", "QDB09B"};
constexpr int qdb090_o[] = {1, 2};
// qdb100: insurance carriers, with payer ids and a per-carrier interchange counter
constexpr FieldRow qdb100_f[] = {
    {"QDB10A", 'C', 8, 0}, {"QDB10B", 'C', 48, 0}, {"QDB10C", 'C', 48, 0},
    {"QDB10D", 'C', 48, 0}, {"QDB10E", 'C', 32, 0}, {"QDB10F", 'C', 2, 0},
    {"QDB10G", 'C', 10, 0}, {"QDB10H", 'C', 32, 0}, {"QDB10I", 'C', 15, 0},
    {"QDB10J", 'C', 1, 0}, {"QDB10K", 'C', 1, 0}, {"QDB10L", 'C', 1, 0},
    {"QDB10M", 'C', 15, 0}, {"QDB10N", 'C', 1, 0}, {"QDB10O", 'C', 1, 0},
    {"QDB10P", 'C', 32, 0}, {"QDB10Q", 'C', 8, 0}, {"QDB10R", 'C', 10, 0},
    {"QDB10S", 'C', 12, 0}, {"QDB10T", 'C', 8, 0}
};
// This array numbers the files, not the layout: QDB10Q is key 3 (qdb103.ntx) and QDB10H key 4
// (qdb104.ntx), although QDB10H comes earlier among the fields. The id form I0 plus 6 digits gives
// the 8 characters of QDB10A.
constexpr const char* qdb100_k[] = {"QDB10A", "QDB10B", "QDB10Q", "QDB10H", "QDB10S"};
constexpr int qdb100_o[] = {1, 2, 3, 4, 5};
// qdb110: invoice numbers with the invoice status letter
constexpr FieldRow qdb110_f[] = {
    {"QDB11A", 'C', 10, 0}, {"QDB11B", 'C', 1, 0}, {"QDB11C", 'D', 8, 0},
    {"QDB11D", 'C', 1, 0}, {"QDB11E", 'C', 1, 0}
};
// The id form I0 plus 8 digits fills the 10 characters of QDB11A. qdb100 uses the same prefix with
// 6 digits, so the two kinds of id differ in length. Key 2 is a single character that many records
// share: it groups invoices and does not identify one.
constexpr const char* qdb110_k[] = {"QDB11A", "QDB11B"};
constexpr int qdb110_o[] = {1, 2};
// qdb120: invoices (claim headers)
constexpr FieldRow qdb120_f[] = {
    {"QDB12A", 'C', 10, 0}, {"QDB12B", 'N', 2, 0}, {"QDB12C", 'C', 9, 0},
    {"QDB12D", 'C', 8, 0}, {"QDB12E", 'C', 8, 0}, {"QDB12F", 'N', 18, 2},
    {"QDB12G", 'D', 8, 0}, {"QDB12H", 'C', 8, 0}, {"QDB12I", 'C', 1, 0}, {"QDB12J", 'C', 8, 0},
    {"QDB12K", 'C', 1, 0}, {"QDB12L", 'C', 48, 0}, {"QDB12M", 'C', 1, 0},
    {"QDB12N", 'N', 9, 2}, {"QDB12O", 'C', 12, 0}, {"QDB12P", 'C', 12, 0},
    {"QDB12Q", 'C', 1, 0}, {"QDB12R", 'C', 64, 0}, {"QDB12S", 'C', 16, 0},
    {"QDB12T", 'C', 3, 0}, {"QDB12U", 'C', 1, 0}, {"QDB12V", 'C', 24, 0},
    {"QDB12W", 'C', 1, 0}, {"QDB12X", 'C', 2, 0}
};
// DTOS turns the date QDB12G into 8 characters, year, month, day, so that text order is date
// order; an empty date becomes blanks and sorts first. Key 4 is QDB12J and key 5 QDB12H, the
// reverse of their order in the layout.
constexpr const char* qdb120_k[] = {"QDB12A", "QDB12C", "DTOS(QDB12G)", "QDB12J", "QDB12H"};
// Index 3 holds text, so a search through it needs the DTOS form of the date and not a date value.
constexpr int qdb120_o[] = {1, 2, 3, 4, 5};
// qdb130: invoice diagnoses with onset and other dates
constexpr FieldRow qdb130_f[] = {
    {"QDB13A", 'C', 12, 0}, {"QDB13B", 'C', 7, 0}, {"QDB13C", 'D', 8, 0},
    {"QDB13D", 'D', 8, 0}, {"QDB13E", 'C', 1, 0}, {"QDB13F", 'C', 10, 0},
    {"QDB13G", 'C', 1, 0}, {"QDB13H", 'N', 2, 0}, {"QDB13I", 'D', 8, 0}, {"QDB13J", 'D', 8, 0},
    {"QDB13K", 'D', 8, 0}, {"QDB13L", 'D', 8, 0}, {"QDB13M", 'D', 8, 0}
};
// 12 characters, two more than QDB12A. Records whose keys begin alike stand together, so a search
// on a shorter start of the key reaches the first of such a group.
constexpr const char* qdb130_k[] = {"QDB13A"};
constexpr int qdb130_o[] = {1};
// qdb140: invoice procedure lines
constexpr FieldRow qdb140_f[] = {
    {"QDB14A", 'C', 14, 0}, {"QDB14B", 'C', 5, 0}, {"QDB14C", 'D', 8, 0},
    {"QDB14D", 'D', 8, 0}, {"QDB14E", 'C', 3, 0}, {"QDB14F", 'C', 1, 0}, {"QDB14G", 'N', 9, 2},
    {"QDB14H", 'N', 2, 0}, {"QDB14I", 'N', 3, 0}, {"QDB14J", 'C', 20, 0},
    {"QDB14K", 'C', 72, 0}, {"QDB14L", 'C', 48, 0}, {"QDB14M", 'C', 4, 0},
    {"QDB14N", 'C', 8, 0}, {"QDB14O", 'C', 1, 0}, {"QDB14P", 'N', 9, 2},
    {"QDB14Q", 'C', 10, 0}, {"QDB14R", 'N', 5, 2}, {"QDB14S", 'C', 2, 0}
};
// Key 1 is 14 characters. Key 2 uses QDB14C, the first of the two dates in the layout; QDB14D has
// no index. Key 3 sorts by the 48 characters of QDB14L.
constexpr const char* qdb140_k[] = {"QDB14A", "DTOS(QDB14C)", "QDB14L"};
constexpr int qdb140_o[] = {1, 2, 3};
// qdb150: invoice payments and adjustments
constexpr FieldRow qdb150_f[] = {
    {"QDB15A", 'C', 14, 0}, {"QDB15B", 'C', 20, 0}, {"QDB15C", 'D', 8, 0},
    {"QDB15D", 'C', 24, 0}, {"QDB15E", 'N', 9, 2}, {"QDB15F", 'C', 1, 0}
};
// QDB15A is 14 characters, as wide as QDB14A. Key 2 orders the whole table by date, across
// different QDB15A values, because QDB15A is not part of it.
constexpr const char* qdb150_k[] = {"QDB15A", "DTOS(QDB15C)"};
constexpr int qdb150_o[] = {1, 2};
// qdb160: procedure-line modifiers
constexpr FieldRow qdb160_f[] = {
    {"QDB16A", 'C', 16, 0}, {"QDB16B", 'C', 11, 0}, {"QDB16C", 'N', 3, 0}
};
// 16 characters, two more than QDB14A. QDB16B, which is 11 wide like the code in QDB17A, has no
// index, so finding records by it takes a pass over the table.
constexpr const char* qdb160_k[] = {"QDB16A"};
constexpr int qdb160_o[] = {1};
// qdb170: modifier codes
constexpr FieldRow qdb170_f[] = {
    {"QDB17A", 'C', 11, 0}, {"QDB17B", 'C', 48, 0}, {"QDB17C", 'N', 3, 0}
};
// The 11-character code is the one key. Unlike qdb080 and qdb090 there is no second index on the
// text.
constexpr const char* qdb170_k[] = {"QDB17A"};
constexpr int qdb170_o[] = {1};
// qdb180: provider sites and facilities of a provider or institution
constexpr FieldRow qdb180_f[] = {
    {"QDB18A", 'C', 10, 0}, {"QDB18B", 'C', 48, 0}, {"QDB18C", 'C', 48, 0},
    {"QDB18D", 'C', 48, 0}, {"QDB18E", 'C', 32, 0}, {"QDB18F", 'C', 2, 0},
    {"QDB18G", 'C', 10, 0}, {"QDB18H", 'C', 32, 0}, {"QDB18I", 'C', 11, 0},
    {"QDB18J", 'C', 1, 0}, {"QDB18K", 'C', 8, 0}, {"QDB18L", 'C', 8, 0},
    {"QDB18M", 'C', 16, 0}, {"QDB18N", 'C', 2, 0}, {"QDB18O", 'C', 48, 0},
    {"QDB18P", 'C', 2, 0}, {"QDB18Q", 'C', 12, 0}, {"QDB18R", 'C', 10, 0},
    {"QDB18S", 'C', 12, 0}, {"QDB18T", 'C', 2, 0}
};
// Key 1 joins the first field to the eleventh: QDB18A fills characters 1 to 10 and QDB18K 11 to
// 18. QDB18A alone can be searched as the start of the key, while QDB18K alone cannot.
constexpr const char* qdb180_k[] = {"QDB18A+QDB18K", "QDB18Q"};
constexpr int qdb180_o[] = {1, 2};
// qdb190: remittance (reconciliation) batches
constexpr FieldRow qdb190_f[] = {
    {"QDB19A", 'C', 12, 0}, {"QDB19B", 'C', 16, 0}, {"QDB19C", 'D', 8, 0},
    {"QDB19D", 'C', 1, 0}, {"QDB19E", 'D', 8, 0}, {"QDB19F", 'N', 12, 2},
    {"QDB19G", 'C', 16, 0}, {"QDB19H", 'C', 8, 0}, {"QDB19I", 'C', 8, 0},
    {"QDB19J", 'D', 8, 0}, {"QDB19K", 'C', 1, 0}, {"QDB19L", 'C', 8, 0}
};
// The id form RB plus 10 digits fills the 12 characters of QDB19A. Key 2 is 8+1 = 9 characters,
// where the last one, QDB19D, divides the records of one QDB19H value.
constexpr const char* qdb190_k[] = {"QDB19A", "QDB19H+QDB19D"};
// Index 2 has no named opener, but it is in the keys array, so indexCount() gives 2 and keyExpr(2)
// answers.
constexpr int qdb190_o[] = {1};
// qdb200: processing batch headers (carrier, status, date, output format)
constexpr FieldRow qdb200_f[] = {
    {"QDB20A", 'C', 12, 0}, {"QDB20B", 'C', 8, 0}, {"QDB20C", 'C', 1, 0},
    {"QDB20D", 'D', 8, 0}, {"QDB20E", 'C', 1, 0}, {"QDB20F", 'N', 3, 0},
    {"QDB20G", 'N', 11, 2}, {"QDB20H", 'C', 3, 0}, {"QDB20I", 'C', 1, 0},
    {"QDB20J", 'C', 1, 0}, {"QDB20K", 'C', 8, 0}, {"QDB20L", 'C', 9, 0}
};
// The id form PB plus 10 digits fills the 12 characters of QDB20A. QDB20C has key 3 to itself
// because in key 2 it is character 9, behind QDB20B, and cannot be searched there without a QDB20B
// value.
constexpr const char* qdb200_k[] = {"QDB20A", "QDB20B+QDB20C", "QDB20C"};
constexpr int qdb200_o[] = {1, 2, 3};
// qdb210: batch output rows per carrier
constexpr FieldRow qdb210_f[] = {
    {"QDB21A", 'C', 21, 0}, {"QDB21B", 'C', 1, 0}, {"QDB21C", 'D', 8, 0}
};
// 21 characters in one field, so the parts of the key are laid out by whoever writes the record
// and not by this expression. The date QDB21C has no index.
constexpr const char* qdb210_k[] = {"QDB21A"};
constexpr int qdb210_o[] = {1};
// qdb220: the invoices of a batch
constexpr FieldRow qdb220_f[] = {
    {"QDB22A", 'C', 31, 0}, {"QDB22B", 'C', 8, 0}, {"QDB22C", 'C', 1, 0},
    {"QDB22D", 'D', 8, 0}, {"QDB22E", 'C', 10, 0}, {"QDB22F", 'C', 8, 0},
    {"QDB22G", 'C', 8, 0}
};
// SUBSTR counts from 1, so key 3 takes characters 21 to 30 of the 31 in QDB22A and adds QDB22C, 11
// characters together. That allows a search on the inner part of QDB22A, which key 1 cannot give
// because it sorts from the first character. If the parts inside QDB22A ever move or grow, the 21
// and the 10 have to follow. Key 2 is 8+1 = 9 characters.
constexpr const char* qdb220_k[] = {"QDB22A", "QDB22F+QDB22C", "SUBSTR(QDB22A,21,10)+QDB22C"};
// Index 3 wants a value of 11 characters: the 10 that stand at position 21 of QDB22A, then QDB22C.
constexpr int qdb220_o[] = {1, 2, 3};
// qdb230: insurance activity per invoice line
constexpr FieldRow qdb230_f[] = {
    {"QDB23A", 'C', 30, 0}, {"QDB23B", 'C', 4, 0}, {"QDB23C", 'C', 1, 0},
    {"QDB23D", 'D', 8, 0}, {"QDB23E", 'C', 20, 0}, {"QDB23F", 'N', 15, 2},
    {"QDB23G", 'N', 15, 2}, {"QDB23H", 'N', 15, 2}, {"QDB23I", 'C', 1, 0},
    {"QDB23J", 'C', 6, 0}, {"QDB23K", 'C', 6, 0}, {"QDB23L", 'C', 6, 0}, {"QDB23M", 'C', 6, 0},
    {"QDB23N", 'C', 6, 0}, {"QDB23O", 'C', 6, 0}, {"QDB23P", 'C', 6, 0}
};
// Keys of 30 and 20 characters. The amounts QDB23F to QDB23H and the 6-character fields QDB23J to
// QDB23P are in neither key, so changing them leaves the order of both indexes alone.
constexpr const char* qdb230_k[] = {"QDB23A", "QDB23E"};
constexpr int qdb230_o[] = {1, 2};
// qdb240: patient and guarantor activity per invoice
constexpr FieldRow qdb240_f[] = {
    {"QDB24A", 'C', 29, 0}, {"QDB24B", 'C', 8, 0}, {"QDB24C", 'C', 1, 0},
    {"QDB24D", 'D', 8, 0}, {"QDB24E", 'N', 9, 2}, {"QDB24F", 'C', 10, 0}
};
// QDB24A is 29 characters, one fewer than QDB23A, so a key value made for the one table does not
// have the right length for the other. Key 2 sorts by the 10 characters of QDB24F.
constexpr const char* qdb240_k[] = {"QDB24A", "QDB24F"};
constexpr int qdb240_o[] = {1, 2};
// qdb250: invoice status history
constexpr FieldRow qdb250_f[] = {
    {"QDB25A", 'C', 10, 0}, {"QDB25B", 'C', 1, 0}, {"QDB25C", 'D', 8, 0},
    {"QDB25D", 'C', 1, 0}
};
// The date QDB25C is not in the key, so records with the same QDB25A are grouped by it but not put
// in date order.
constexpr const char* qdb250_k[] = {"QDB25A"};
constexpr int qdb250_o[] = {1};
// qdb260: institutions and group practices
constexpr FieldRow qdb260_f[] = {
    {"QDB26A", 'C', 8, 0}, {"QDB26B", 'C', 48, 0}, {"QDB26C", 'C', 48, 0},
    {"QDB26D", 'C', 48, 0}, {"QDB26E", 'C', 32, 0}, {"QDB26F", 'C', 2, 0},
    {"QDB26G", 'C', 10, 0}, {"QDB26H", 'C', 32, 0}, {"QDB26I", 'C', 15, 0},
    {"QDB26J", 'C', 1, 0}, {"QDB26K", 'C', 1, 0}, {"QDB26L", 'C', 9, 0},
    {"QDB26M", 'C', 15, 0}, {"QDB26O", 'C', 12, 0}
};
// Field letters are not positions: the layout goes from QDB26M to QDB26O, which makes QDB26O the
// 14th field. The row in kTables has no id prefix, so hasId() is false although QDB26A is 8 wide
// like the ids of qdb010.
constexpr const char* qdb260_k[] = {"QDB26A", "QDB26B"};
constexpr int qdb260_o[] = {1, 2};
// qdb270: dunning messages and statement settings per provider or institution
constexpr FieldRow qdb270_f[] = {
    {"QDB27A", 'C', 14, 0}, {"QDB27B", 'C', 48, 0}, {"QDB27C", 'C', 48, 0},
    {"QDB27D", 'N', 3, 0}, {"QDB27E", 'C', 48, 0}, {"QDB27F", 'C', 48, 0},
    {"QDB27G", 'N', 3, 0}, {"QDB27H", 'C', 48, 0}, {"QDB27I", 'C', 48, 0},
    {"QDB27J", 'N', 3, 0}, {"QDB27K", 'C', 48, 0}, {"QDB27L", 'C', 48, 0},
    {"QDB27M", 'N', 3, 0}, {"QDB27N", 'C', 48, 0}, {"QDB27O", 'C', 48, 0},
    {"QDB27P", 'N', 3, 0}, {"QDB27Q", 'C', 48, 0}, {"QDB27R", 'C', 48, 0},
    {"QDB27S", 'C', 48, 0}, {"QDB27T", 'C', 48, 0}, {"QDB27U", 'C', 1, 0},
    {"QDB27V", 'N', 3, 0}, {"QDB27W", 'N', 3, 0}
};
// 14 characters. Five groups of two texts and a number, QDB27B to QDB27P, lie in one record, so a
// single search on this key brings them together; a sixth group would need new fields, not another
// record.
constexpr const char* qdb270_k[] = {"QDB27A"};
constexpr int qdb270_o[] = {1};
// qdb280: scratch lines of 80 columns
constexpr FieldRow qdb280_f[] = {
    {"QDB28A", 'C', 28, 0}, {"QDB28B", 'C', 80, 0}
};
// The 80-character lines come back in the text order of QDB28A. A number inside such a key needs
// leading zeros, because as text 10 sorts before 9.
constexpr const char* qdb280_k[] = {"QDB28A"};
constexpr int qdb280_o[] = {1};
// qdb290: kept in the layout; not used by any screen
constexpr FieldRow qdb290_f[] = {
    {"QDB29A", 'C', 16, 0}, {"QDB29B", 'C', 3, 0}, {"QDB29C", 'C', 5, 0},
    {"QDB29D", 'C', 8, 0}, {"QDB29E", 'D', 8, 0}, {"QDB29F", 'N', 9, 2}, {"QDB29G", 'N', 9, 2},
    {"QDB29H", 'C', 10, 0}, {"QDB29I", 'D', 8, 0}, {"QDB29J", 'C', 1, 0},
    {"QDB29K", 'C', 35, 0}
};
// This table has a row in kTables like those in use, and the row holds a place: if it were removed
// while the base count in schema.cpp stayed at 70, baseTables() would take in vtx010.
constexpr const char* qdb290_k[] = {"QDB29A"};
constexpr int qdb290_o[] = {1};
// qdb300: kept in the layout; not used by any screen
constexpr FieldRow qdb300_f[] = {
    {"QDB30A", 'C', 16, 0}, {"QDB30B", 'C', 8, 0}, {"QDB30C", 'C', 32, 0},
    {"QDB30D", 'C', 10, 0}, {"QDB30E", 'C', 9, 0}, {"QDB30F", 'C', 8, 0}
};
// 16 characters, as wide as QDB29A and QDB31A. The 8-character QDB30B has no index.
constexpr const char* qdb300_k[] = {"QDB30A"};
constexpr int qdb300_o[] = {1};
// qdb310: kept in the layout; not used by any screen
constexpr FieldRow qdb310_f[] = {
    {"QDB31A", 'C', 16, 0}, {"QDB31B", 'C', 8, 0}, {"QDB31C", 'C', 8, 0},
    {"QDB31D", 'C', 10, 0}, {"QDB31E", 'C', 5, 0}, {"QDB31F", 'D', 8, 0},
    {"QDB31G", 'N', 9, 2}, {"QDB31H", 'C', 1, 0}, {"QDB31I", 'C', 16, 0},
    {"QDB31J", 'C', 1, 0}, {"QDB31K", 'C', 24, 0}
};
// The date QDB31F and the 8-character fields QDB31B and QDB31C are outside the one key, so a
// search by them takes a pass over the records.
constexpr const char* qdb310_k[] = {"QDB31A"};
constexpr int qdb310_o[] = {1};
// qdb320: referring sources and referring physicians
constexpr FieldRow qdb320_f[] = {
    {"QDB32A", 'C', 8, 0}, {"QDB32B", 'C', 32, 0}, {"QDB32C", 'C', 24, 0},
    {"QDB32D", 'C', 48, 0}, {"QDB32E", 'C', 48, 0}, {"QDB32F", 'C', 32, 0},
    {"QDB32G", 'C', 2, 0}, {"QDB32H", 'C', 10, 0}, {"QDB32I", 'C', 32, 0},
    {"QDB32J", 'C', 10, 0}, {"QDB32K", 'C', 1, 0}, {"QDB32L", 'C', 24, 0},
    {"QDB32M", 'C', 1, 0}, {"QDB32N", 'C', 11, 0}, {"QDB32O", 'C', 12, 0},
    {"QDB32P", 'C', 12, 0}, {"QDB32Q", 'C', 12, 0}, {"QDB32R", 'C', 15, 0}
};
// The id form RS plus 6 digits fills the 8 characters of QDB32A. Keys 3 and 4 are the 12-character
// fields QDB32O and QDB32P; QDB32Q has the same width but no index.
constexpr const char* qdb320_k[] = {"QDB32A", "QDB32B", "QDB32O", "QDB32P"};
constexpr int qdb320_o[] = {1, 2, 3, 4};
// qdb330: claim documentation texts per invoice line
constexpr FieldRow qdb330_f[] = {
    {"QDB33A", 'C', 14, 0}, {"QDB33B", 'C', 200, 0}, {"QDB33C", 'N', 5, 1},
    {"QDB33D", 'C', 200, 0}
};
// 14 characters, the width of QDB14A. The two 200-character texts are outside the key and can be
// changed without moving the record in the index.
constexpr const char* qdb330_k[] = {"QDB33A"};
constexpr int qdb330_o[] = {1};
// qdb340: kept in the layout; not used by any screen
constexpr FieldRow qdb340_f[] = {
    {"QDB34A", 'C', 28, 0}, {"QDB34B", 'C', 128, 0}
};
// 28 characters, the key width of QDB28A and QDB37A, here with a 128-character text behind it.
constexpr const char* qdb340_k[] = {"QDB34A"};
constexpr int qdb340_o[] = {1};
// qdb350: kept in the layout; not used by any screen
constexpr FieldRow qdb350_f[] = {
    {"QDB35A", 'C', 16, 0}
};
// The key is the one field of the table, so a record holds nothing beyond its key value.
constexpr const char* qdb350_k[] = {"QDB35A"};
constexpr int qdb350_o[] = {1};
// qdb360: text lines of notes, communications scripts and transmission-script templates
constexpr FieldRow qdb360_f[] = {
    {"QDB36A", 'C', 21, 0}, {"QDB36B", 'C', 72, 0}
};
// QDB36B holds 72 characters, so a longer text takes several records. They come back in order when
// their 21-character keys share a start and rise from line to line.
constexpr const char* qdb360_k[] = {"QDB36A"};
constexpr int qdb360_o[] = {1};
// qdb370: transmission records of 320 columns (NSF output) and import scratch lines
constexpr FieldRow qdb370_f[] = {
    {"QDB37A", 'C', 28, 0}, {"QDB37B", 'C', 320, 0}
};
// The key is 28 characters as in qdb280, but QDB37B is 320 wide against 80 there, so a full line
// of this table does not fit into that one.
constexpr const char* qdb370_k[] = {"QDB37A"};
constexpr int qdb370_o[] = {1};
// qdb380: kept in the layout; not used by any screen
constexpr FieldRow qdb380_f[] = {
    {"QDB38A", 'C', 8, 0}, {"QDB38B", 'C', 32, 0}, {"QDB38C", 'C', 24, 0},
    {"QDB38D", 'C', 48, 0}, {"QDB38E", 'C', 48, 0}, {"QDB38F", 'C', 32, 0},
    {"QDB38G", 'C', 2, 0}, {"QDB38H", 'C', 10, 0}, {"QDB38I", 'C', 32, 0},
    {"QDB38J", 'C', 10, 0}, {"QDB38K", 'C', 10, 0}
};
// The first ten fields agree with qdb320 in type and width, but QDB38K is 10 wide where QDB32K is
// 1, so the two layouts are not interchangeable.
constexpr const char* qdb380_k[] = {"QDB38A", "QDB38B"};
// Index 2, on QDB38B, is counted and has a key expression but no named opener.
constexpr int qdb380_o[] = {1};
// qdb390: cases
constexpr FieldRow qdb390_f[] = {
    {"QDB39A", 'C', 8, 0}, {"QDB39B", 'C', 8, 0}, {"QDB39C", 'C', 8, 0}, {"QDB39D", 'C', 8, 0},
    {"QDB39E", 'D', 8, 0}, {"QDB39F", 'C', 1, 0}, {"QDB39G", 'C', 2, 0}, {"QDB39H", 'C', 7, 0},
    {"QDB39I", 'D', 8, 0}, {"QDB39J", 'C', 1, 0}, {"QDB39K", 'C', 2, 0}, {"QDB39L", 'C', 2, 0},
    {"QDB39M", 'C', 2, 0}, {"QDB39N", 'C', 2, 0}, {"QDB39O", 'C', 2, 0}, {"QDB39P", 'C', 2, 0},
    {"QDB39Q", 'C', 2, 0}, {"QDB39R", 'C', 2, 0}, {"QDB39S", 'C', 2, 0}, {"QDB39T", 'C', 4, 0},
    {"QDB39U", 'D', 8, 0}, {"QDB39V", 'D', 8, 0}
};
// The id form CM plus 6 digits fills the 8 characters of QDB39A. Key 2 is 8+8 = 16 characters,
// sorted by QDB39B and then by QDB39C, so it can be searched by QDB39B alone but not by QDB39C
// alone.
constexpr const char* qdb390_k[] = {"QDB39A", "QDB39B+QDB39C", "QDB39D"};
constexpr int qdb390_o[] = {1, 2, 3};
// qdb400: kept in the layout; not used by any screen
constexpr FieldRow qdb400_f[] = {
    {"QDB40A", 'C', 8, 0}, {"QDB40B", 'C', 8, 0}, {"QDB40C", 'C', 8, 0}, {"QDB40D", 'D', 8, 0},
    {"QDB40E", 'C', 8, 0}, {"QDB40F", 'D', 8, 0}, {"QDB40G", 'C', 8, 0}, {"QDB40H", 'C', 1, 0},
    {"QDB40I", 'C', 8, 0}, {"QDB40J", 'C', 48, 0}, {"QDB40K", 'C', 1, 0},
    {"QDB40L", 'C', 1, 0}
};
// Key 1 gives date order within one QDB40A value and is 8+8+8 = 24 characters. Key 2 puts QDB40B
// in between, which makes 32 characters and gives date order within a pair of QDB40A and QDB40B.
// DTOS is needed for the joining as well as for the sorting, because the parts around the date are
// text.
constexpr const char* qdb400_k[] = {"QDB40A+DTOS(QDB40D)+QDB40E", "QDB40A+QDB40B+DTOS(QDB40D)+QDB40E", "QDB40C"};
// Indexes 2 and 3 have no named opener, yet indexCount() is 3.
constexpr int qdb400_o[] = {1};
// qdb410: kept in the layout; not used by any screen
constexpr FieldRow qdb410_f[] = {
    {"QDB41A", 'C', 8, 0}, {"QDB41B", 'C', 48, 0}, {"QDB41C", 'C', 8, 0}
};
// Key 2 sorts by the 48-character QDB41B in its stored case, as the row sets no upperKey.
constexpr const char* qdb410_k[] = {"QDB41A", "QDB41B"};
constexpr int qdb410_o[] = {1};
// qdb420: enrollment additional information
constexpr FieldRow qdb420_f[] = {
    {"QDB42A", 'C', 8, 0}, {"QDB42B", 'C', 10, 0}, {"QDB42C", 'C', 8, 0},
    {"QDB42D", 'C', 1, 0}, {"QDB42E", 'C', 1, 0}
};
// The expression puts QDB42C ahead of QDB42B, unlike the layout: QDB42A fills characters 1 to 8,
// QDB42C 9 to 16 and QDB42B 17 to 26. A search value has to be put together in that order, with
// short parts padded to full width, or the later parts stand in the wrong place.
constexpr const char* qdb420_k[] = {"QDB42A+QDB42C+QDB42B"};
constexpr int qdb420_o[] = {1};
// qdb430: pre-authorizations (single, multiple visit, dollar value, time span) linked to invoices
constexpr FieldRow qdb430_f[] = {
    {"QDB43A", 'C', 8, 0}, {"QDB43B", 'C', 8, 0}, {"QDB43C", 'C', 10, 0},
    {"QDB43D", 'C', 1, 0}, {"QDB43E", 'C', 1, 0}, {"QDB43F", 'C', 24, 0},
    {"QDB43G", 'N', 3, 0}, {"QDB43H", 'N', 9, 2}, {"QDB43I", 'D', 8, 0}, {"QDB43J", 'D', 8, 0},
    {"QDB43K", 'C', 24, 0}
};
// The id form PA plus 6 digits fills the 8 characters of QDB43A. Key 2 is 8+10 = 18 characters and
// can be searched by QDB43B alone, as its first 8.
constexpr const char* qdb430_k[] = {"QDB43A", "QDB43B+QDB43C"};
constexpr int qdb430_o[] = {1, 2};
// qdb440: kept in the layout; not used by any screen
constexpr FieldRow qdb440_f[] = {
    {"QDB44A", 'C', 16, 0}, {"QDB44B", 'C', 8, 0}, {"QDB44C", 'C', 10, 0},
    {"QDB44D", 'C', 8, 0}, {"QDB44E", 'N', 9, 2}, {"QDB44F", 'C', 6, 0}, {"QDB44G", 'D', 8, 0},
    {"QDB44H", 'C', 1, 0}
};
// Keys of 16 and 6 characters. Neither holds the date QDB44G, so records with the same QDB44F are
// not in date order by key.
constexpr const char* qdb440_k[] = {"QDB44A", "QDB44F"};
constexpr int qdb440_o[] = {1};
// qdb450: medical record entries of a patient
constexpr FieldRow qdb450_f[] = {
    {"QDB45A", 'C', 8, 0}, {"QDB45B", 'C', 8, 0}, {"QDB45C", 'C', 1, 0}, {"QDB45D", 'D', 8, 0},
    {"QDB45E", 'C', 8, 0}, {"QDB45F", 'C', 48, 0}, {"QDB45G", 'C', 8, 0},
    {"QDB45H", 'C', 8, 0}, {"QDB45I", 'C', 10, 0}
};
// Keys 2 and 3 have the same form: an 8-character field, the date as 8 characters and QDB45E as 8,
// 24 together. They differ in the leading field, so the same entries can be read in date order
// under QDB45B or under QDB45G. QDB45E settles the order of entries with the same date.
constexpr const char* qdb450_k[] = {"QDB45A", "QDB45B+DTOS(QDB45D)+QDB45E", "QDB45G+DTOS(QDB45D)+QDB45E"};
constexpr int qdb450_o[] = {1, 2, 3};
// qdb460: benefits
constexpr FieldRow qdb460_f[] = {
    {"QDB46A", 'C', 8, 0}, {"QDB46B", 'C', 48, 0}, {"QDB46C", 'C', 8, 0},
    {"QDB46D", 'C', 1, 0}, {"QDB46E", 'C', 8, 0}, {"QDB46F", 'C', 1, 0}, {"QDB46G", 'D', 8, 0},
    {"QDB46H", 'D', 8, 0}
};
// The id form B0 plus 6 digits fills the 8 characters of QDB46A. Key 2 leaves out the dates QDB46G
// and QDB46H, so records with one QDB46C value are grouped but not ordered by date.
constexpr const char* qdb460_k[] = {"QDB46A", "QDB46C"};
constexpr int qdb460_o[] = {1, 2};
// qdb470: benefit details
constexpr FieldRow qdb470_f[] = {
    {"QDB47A", 'C', 19, 0}, {"QDB47B", 'C', 48, 0}, {"QDB47C", 'C', 1, 0},
    {"QDB47D", 'C', 1, 0}, {"QDB47E", 'C', 1, 0}, {"QDB47F", 'C', 6, 0}, {"QDB47G", 'C', 5, 0},
    {"QDB47H", 'C', 1, 0}, {"QDB47I", 'C', 3, 0}
};
// 19 characters, against 8 for QDB46A. Records whose QDB47A begins alike follow one another, so a
// group can be read by searching its common start.
constexpr const char* qdb470_k[] = {"QDB47A"};
constexpr int qdb470_o[] = {1};
// qdb480: drug database
constexpr FieldRow qdb480_f[] = {
    {"QDB48A", 'C', 8, 0}, {"QDB48B", 'C', 48, 0}, {"QDB48C", 'C', 48, 0},
    {"QDB48D", 'C', 8, 0}, {"QDB48E", 'N', 18, 9}, {"QDB48F", 'C', 8, 0},
    {"QDB48G", 'N', 18, 9}, {"QDB48H", 'C', 48, 0}, {"QDB48I", 'C', 48, 0}
};
// The texts have no index, so looking a record up by name takes a pass over the table. The N 18,9
// fields hold at most 8 digits before the point, since the point takes one of the 18 places.
constexpr const char* qdb480_k[] = {"QDB48A"};
constexpr int qdb480_o[] = {1};
// qdb490: diagnostic test results of medical record entries
constexpr FieldRow qdb490_f[] = {
    {"QDB49A", 'C', 8, 0}, {"QDB49B", 'C', 8, 0}, {"QDB49C", 'D', 8, 0}, {"QDB49D", 'C', 8, 0},
    {"QDB49E", 'C', 8, 0}, {"QDB49F", 'N', 18, 9}
};
// QDB49B, QDB49D and QDB49E are 8 wide like the key field but have no index, so results are not
// found quickly by them.
constexpr const char* qdb490_k[] = {"QDB49A"};
constexpr int qdb490_o[] = {1};
// qdb500: clearing services, with a per-service interchange counter
constexpr FieldRow qdb500_f[] = {
    {"QDB50A", 'C', 8, 0}, {"QDB50B", 'C', 48, 0}, {"QDB50C", 'C', 48, 0},
    {"QDB50D", 'C', 48, 0}, {"QDB50E", 'C', 32, 0}, {"QDB50F", 'C', 2, 0},
    {"QDB50G", 'C', 10, 0}, {"QDB50H", 'C', 32, 0}, {"QDB50I", 'C', 15, 0},
    {"QDB50J", 'C', 1, 0}, {"QDB50K", 'C', 1, 0}, {"QDB50L", 'C', 15, 0},
    {"QDB50M", 'C', 15, 0}, {"QDB50N", 'C', 1, 0}, {"QDB50O", 'C', 1, 0},
    {"QDB50P", 'C', 32, 0}, {"QDB50Q", 'C', 10, 0}, {"QDB50R", 'C', 8, 0}
};
// The id form CS plus 6 digits fills the 8 characters of QDB50A. The first eleven fields agree
// with qdb100 in type and width, but that table has five indexes and this one two, so index
// numbers above 2 do not carry over.
constexpr const char* qdb500_k[] = {"QDB50A", "QDB50B"};
constexpr int qdb500_o[] = {1, 2};
// qdb510: other diagnosis codes (10) and other procedure codes with dates (6) of a case, with a flag string
constexpr FieldRow qdb510_f[] = {
    {"QDB51A", 'C', 8, 0}, {"QDB51B", 'C', 7, 0}, {"QDB51C", 'C', 7, 0}, {"QDB51D", 'C', 7, 0},
    {"QDB51E", 'C', 7, 0}, {"QDB51F", 'C', 7, 0}, {"QDB51G", 'C', 7, 0}, {"QDB51H", 'C', 7, 0},
    {"QDB51I", 'C', 7, 0}, {"QDB51J", 'C', 7, 0}, {"QDB51K", 'C', 7, 0}, {"QDB51L", 'C', 5, 0},
    {"QDB51M", 'D', 8, 0}, {"QDB51N", 'C', 5, 0}, {"QDB51O", 'D', 8, 0}, {"QDB51P", 'C', 5, 0},
    {"QDB51Q", 'D', 8, 0}, {"QDB51R", 'C', 5, 0}, {"QDB51S", 'D', 8, 0}, {"QDB51T", 'C', 5, 0},
    {"QDB51U", 'D', 8, 0}, {"QDB51V", 'C', 5, 0}, {"QDB51W", 'D', 8, 0}, {"QDB51X", 'C', 8, 0}
};
// 8 characters, like QDB39A. The codes are fields, not records: ten of 7 characters in QDB51B to
// QDB51K, then six pairs of a 5-character code and a date from QDB51L to QDB51W. One search brings
// the whole set, and an eleventh code would need a new field.
constexpr const char* qdb510_k[] = {"QDB51A"};
constexpr int qdb510_o[] = {1};
// qdb520: reason and message texts printed on invoices (code, text, kind)
constexpr FieldRow qdb520_f[] = {
    {"QDB52A", 'C', 6, 0}, {"QDB52B", 'C', 48, 0}, {"QDB52C", 'C', 1, 0}
};
// The third field leads key 1: one character of QDB52C, then six of QDB52A, 7 together. The same
// code can therefore stand under two kinds with different keys, and a search needs the kind in
// front of the code.
constexpr const char* qdb520_k[] = {"QDB52C+QDB52A", "QDB52B"};
// Index 2, on the text, has no named opener.
constexpr int qdb520_o[] = {1};
// qdb530: UB condition codes
constexpr FieldRow qdb530_f[] = {
    {"QDB53A", 'C', 2, 0}, {"QDB53B", 'C', 48, 0}
};
// The layout is the same as that of qdb540, a 2-character code and a text. As the tables are
// separate, the same code can stand in both.
constexpr const char* qdb530_k[] = {"QDB53A"};
constexpr int qdb530_o[] = {1};
// qdb540: UB occurrence codes
constexpr FieldRow qdb540_f[] = {
    {"QDB54A", 'C', 2, 0}, {"QDB54B", 'C', 48, 0}
};
// 2 characters, the width of the code fields in qdb590.
constexpr const char* qdb540_k[] = {"QDB54A"};
constexpr int qdb540_o[] = {1};
// qdb550: UB value codes
constexpr FieldRow qdb550_f[] = {
    {"QDB55A", 'C', 5, 0}, {"QDB55B", 'C', 48, 0}, {"QDB55C", 'N', 11, 2}
};
// 5 characters, wider than the 2 of the code fields in qdb690, so a code from there has to be
// padded with blanks to match this key in full.
constexpr const char* qdb550_k[] = {"QDB55A"};
constexpr int qdb550_o[] = {1};
// qdb560: UB revenue codes
constexpr FieldRow qdb560_f[] = {
    {"QDB56A", 'C', 5, 0}, {"QDB56B", 'C', 48, 0}, {"QDB56C", 'N', 9, 2},
    {"QDB56D", 'C', 1, 0}, {"QDB56E", 'C', 1, 0}, {"QDB56F", 'N', 3, 0}
};
// 5 characters, like QDB09A. The types and widths are the same as in qdb580, field for field.
constexpr const char* qdb560_k[] = {"QDB56A"};
constexpr int qdb560_o[] = {1};
// qdb570: services review data per invoice for the 278 request
constexpr FieldRow qdb570_f[] = {
    {"QDB57A", 'C', 10, 0}, {"QDB57B", 'C', 1, 0}, {"QDB57C", 'C', 6, 0},
    {"QDB57D", 'N', 3, 0}, {"QDB57E", 'N', 9, 2}, {"QDB57F", 'D', 8, 0}, {"QDB57G", 'C', 2, 0},
    {"QDB57H", 'C', 2, 0}, {"QDB57I", 'C', 2, 0}, {"QDB57J", 'C', 2, 0}, {"QDB57K", 'C', 2, 0},
    {"QDB57L", 'C', 30, 0}, {"QDB57M", 'C', 30, 0}, {"QDB57N", 'N', 9, 2},
    {"QDB57O", 'N', 9, 2}, {"QDB57P", 'N', 9, 2}, {"QDB57Q", 'N', 9, 2},
    {"QDB57R", 'C', 30, 0}
};
// 10 characters, the width of QDB12A. The other fields are outside the index, so changing them
// does not move the record in it.
constexpr const char* qdb570_k[] = {"QDB57A"};
constexpr int qdb570_o[] = {1};
// qdb580: kept in the layout; not used by any screen
constexpr FieldRow qdb580_f[] = {
    {"QDB58A", 'C', 5, 0}, {"QDB58B", 'C', 48, 0}, {"QDB58C", 'N', 9, 2},
    {"QDB58D", 'C', 1, 0}, {"QDB58E", 'C', 1, 0}, {"QDB58F", 'N', 3, 0}
};
// The start-up check goes by number, not by use: 58 is below the limit of 69 in checked(), so this
// table and its index are looked for.
constexpr const char* qdb580_k[] = {"QDB58A"};
constexpr int qdb580_o[] = {1};
// qdb590: occurrence codes with dates and occurrence spans of a case
constexpr FieldRow qdb590_f[] = {
    {"QDB59A", 'C', 8, 0}, {"QDB59B", 'C', 2, 0}, {"QDB59C", 'D', 8, 0}, {"QDB59D", 'C', 2, 0},
    {"QDB59E", 'D', 8, 0}, {"QDB59F", 'C', 2, 0}, {"QDB59G", 'D', 8, 0}, {"QDB59H", 'C', 2, 0},
    {"QDB59I", 'D', 8, 0}, {"QDB59J", 'C', 2, 0}, {"QDB59K", 'D', 8, 0}, {"QDB59L", 'C', 2, 0},
    {"QDB59M", 'D', 8, 0}, {"QDB59N", 'C', 2, 0}, {"QDB59O", 'D', 8, 0}, {"QDB59P", 'C', 2, 0},
    {"QDB59Q", 'D', 8, 0}, {"QDB59R", 'C', 2, 0}, {"QDB59S", 'D', 8, 0}, {"QDB59T", 'D', 8, 0},
    {"QDB59U", 'C', 2, 0}, {"QDB59V", 'D', 8, 0}, {"QDB59W", 'D', 8, 0}
};
// 8 characters, like QDB39A. Eight pairs of a code and a date run from QDB59B to QDB59Q. The two
// spans after them, QDB59R to QDB59T and QDB59U to QDB59W, have one code and two dates each, so
// the step from code to code changes from two fields to three.
constexpr const char* qdb590_k[] = {"QDB59A"};
constexpr int qdb590_o[] = {1};
// qdb600: weights and measurements
constexpr FieldRow qdb600_f[] = {
    {"QDB60A", 'C', 8, 0}, {"QDB60B", 'C', 48, 0}, {"QDB60C", 'C', 1, 0},
    {"QDB60D", 'N', 18, 9}, {"QDB60E", 'C', 8, 0}, {"QDB60F", 'C', 8, 0}
};
// The three keys are 8 characters wide, so a value meant for one index fits the other two just as
// well; the index number alone decides which field is searched.
constexpr const char* qdb600_k[] = {"QDB60A", "QDB60E", "QDB60F"};
constexpr int qdb600_o[] = {1, 2, 3};
// qdb610: nutrition (food) database
constexpr FieldRow qdb610_f[] = {
    {"QDB61A", 'C', 8, 0}, {"QDB61B", 'C', 48, 0}, {"QDB61C", 'C', 48, 0},
    {"QDB61D", 'C', 8, 0}, {"QDB61E", 'N', 18, 9}, {"QDB61F", 'C', 8, 0},
    {"QDB61G", 'N', 18, 9}
};
// The first seven fields agree with qdb480 in type and width. As there, the one key leaves the two
// texts without an index.
constexpr const char* qdb610_k[] = {"QDB61A"};
constexpr int qdb610_o[] = {1};
// qdb620: diagnostic test database (test, unit, upper and lower thresholds)
constexpr FieldRow qdb620_f[] = {
    {"QDB62A", 'C', 8, 0}, {"QDB62B", 'C', 48, 0}, {"QDB62C", 'C', 8, 0},
    {"QDB62D", 'N', 18, 9}, {"QDB62E", 'N', 18, 9}
};
// The numbers QDB62D and QDB62E are outside the key, so picking tests by threshold takes a pass
// over the records.
constexpr const char* qdb620_k[] = {"QDB62A"};
constexpr int qdb620_o[] = {1};
// qdb630: diagnostic test panels and their tests
constexpr FieldRow qdb630_f[] = {
    {"QDB63A", 'C', 8, 0}, {"QDB63B", 'C', 48, 0}, {"QDB63C", 'C', 8, 0},
    {"QDB63D", 'C', 8, 0}
};
// With an index on QDB63C and another on QDB63D, records can be grouped by either field as well as
// found by QDB63A. The text QDB63B has none.
constexpr const char* qdb630_k[] = {"QDB63A", "QDB63C", "QDB63D"};
constexpr int qdb630_o[] = {1, 2, 3};
// qdb640: kept in the layout; not used by any screen
constexpr FieldRow qdb640_f[] = {
    {"QDB64A", 'C', 8, 0}, {"QDB64B", 'C', 48, 0}, {"QDB64C", 'C', 48, 0},
    {"QDB64D", 'C', 48, 0}
};
// 8 characters; none of the three 48-character texts behind it has an index.
constexpr const char* qdb640_k[] = {"QDB64A"};
constexpr int qdb640_o[] = {1};
// qdb650: file archive index
constexpr FieldRow qdb650_f[] = {
    {"QDB65A", 'C', 8, 0}, {"QDB65B", 'C', 64, 0}, {"QDB65C", 'D', 8, 0},
    {"QDB65D", 'C', 1, 0}
};
// The id form FA plus 6 digits fills the 8 characters of QDB65A. The 64-character QDB65B has no
// index, so finding a record by it takes a pass over the table.
constexpr const char* qdb650_k[] = {"QDB65A"};
constexpr int qdb650_o[] = {1};
// qdb660: X12 transaction configuration per contract and transaction
constexpr FieldRow qdb660_f[] = {
    {"QDB66A", 'C', 18, 0}, {"QDB66B", 'C', 1, 0}, {"QDB66C", 'C', 15, 0},
    {"QDB66D", 'C', 15, 0}, {"QDB66E", 'C', 16, 0}, {"QDB66F", 'C', 16, 0},
    {"QDB66G", 'C', 16, 0}, {"QDB66H", 'C', 16, 0}, {"QDB66I", 'C', 16, 0},
    {"QDB66J", 'C', 48, 0}, {"QDB66K", 'C', 12, 0}
};
constexpr const char* qdb660_k[] = {"QDB66A", "QDB66K"};
constexpr int qdb660_o[] = {1, 2};
// qdb670: kept in the layout; not used by any screen
constexpr FieldRow qdb670_f[] = {
    {"QDB67A", 'C', 10, 0}, {"QDB67B", 'C', 256, 0}
};
// Key 2 covers the full 256 characters of QDB67B, so its index carries a copy of that text,
// against 10 characters for key 1.
constexpr const char* qdb670_k[] = {"QDB67A", "QDB67B"};
constexpr int qdb670_o[] = {1, 2};
// qdb680: procedure code to drug identification cross-reference
constexpr FieldRow qdb680_f[] = {
    {"QDB68A", 'C', 256, 0}, {"QDB68B", 'C', 256, 0}
};
// The key is the full 256 characters of QDB68A. QDB68B has no index, so the cross-reference is
// quick from QDB68A to QDB68B and needs a pass over the table the other way round.
constexpr const char* qdb680_k[] = {"QDB68A"};
constexpr int qdb680_o[] = {1};
// qdb690: value codes with amounts of a case (12 code and amount pairs)
constexpr FieldRow qdb690_f[] = {
    {"QDB69A", 'C', 8, 0}, {"QDB69B", 'C', 2, 0}, {"QDB69C", 'N', 9, 2}, {"QDB69D", 'C', 2, 0},
    {"QDB69E", 'N', 9, 2}, {"QDB69F", 'C', 2, 0}, {"QDB69G", 'N', 9, 2}, {"QDB69H", 'C', 2, 0},
    {"QDB69I", 'N', 9, 2}, {"QDB69J", 'C', 2, 0}, {"QDB69K", 'N', 9, 2}, {"QDB69L", 'C', 2, 0},
    {"QDB69M", 'N', 9, 2}, {"QDB69N", 'C', 2, 0}, {"QDB69O", 'N', 9, 2}, {"QDB69P", 'C', 2, 0},
    {"QDB69Q", 'N', 9, 2}, {"QDB69R", 'C', 2, 0}, {"QDB69S", 'N', 9, 2}, {"QDB69T", 'C', 2, 0},
    {"QDB69U", 'N', 9, 2}, {"QDB69V", 'C', 2, 0}, {"QDB69W", 'N', 9, 2}, {"QDB69X", 'C', 2, 0},
    {"QDB69Y", 'N', 9, 2}
};
// 8 characters, like QDB39A. The twelve codes stand in QDB69B, QDB69D and so on to QDB69X, and the
// amount of each is in the field right after it. An N 9,2 amount reaches 999999.99, since the
// point counts as one of the 9 places.
constexpr const char* qdb690_k[] = {"QDB69A"};
constexpr int qdb690_o[] = {1};
// qdb700: kept in the layout; not used by any screen
constexpr FieldRow qdb700_f[] = {
    {"QDB70A", 'C', 5, 0}, {"QDB70B", 'C', 48, 0}, {"QDB70C", 'N', 11, 2}
};
// Number 70 is above the 69 that checked() accepts, so the start-up check passes this table over.
// There is no opener array: the row in kTables has {} and the openers span is empty, while
// indexCount() is still 1.
constexpr const char* qdb700_k[] = {"QDB70A"};
// vtx010: port configuration
constexpr FieldRow vtx010_f[] = {
    {"VTX01A", 'C', 8, 0}, {"VTX01B", 'C', 48, 0}, {"VTX01C", 'C', 8, 0},
    {"VTX01D", 'C', 1, 0}, {"VTX01E", 'C', 1, 0}, {"VTX01F", 'C', 1, 0}, {"VTX01G", 'C', 8, 0},
    {"VTX01H", 'N', 9, 2}, {"VTX01I", 'C', 1, 0}, {"VTX01J", 'C', 1, 0}, {"VTX01K", 'C', 1, 0}
};
// This is the first table of the second database, where index names begin with vtx: number 1 and
// key 1 give vtx011.ntx. Its row must come directly after the 70 base rows.
constexpr const char* vtx010_k[] = {"VTX01A"};
constexpr int vtx010_o[] = {1};
// vtx020: communications ports
constexpr FieldRow vtx020_f[] = {
    {"VTX02A", 'C', 8, 0}, {"VTX02B", 'C', 1, 0}, {"VTX02C", 'C', 1, 0}, {"VTX02D", 'C', 1, 0},
    {"VTX02E", 'C', 1, 0}, {"VTX02F", 'C', 1, 0}, {"VTX02G", 'C', 1, 0},
    {"VTX02H", 'C', 11, 0}, {"VTX02I", 'C', 1, 0}
};
// 8 characters, the width of VTX01A. The one-character fields behind it and the 11-character
// VTX02H are not indexed.
constexpr const char* vtx020_k[] = {"VTX02A"};
constexpr int vtx020_o[] = {1};
// vtx030: address blocks
constexpr FieldRow vtx030_f[] = {
    {"VTX03A", 'C', 8, 0}, {"VTX03B", 'C', 48, 0}, {"VTX03C", 'C', 48, 0},
    {"VTX03D", 'C', 48, 0}, {"VTX03E", 'C', 32, 0}, {"VTX03F", 'C', 32, 0},
    {"VTX03G", 'C', 2, 0}, {"VTX03H", 'C', 10, 0}, {"VTX03I", 'C', 14, 0},
    {"VTX03J", 'C', 48, 0}, {"VTX03K", 'C', 125, 0}, {"VTX03L", 'C', 72, 0},
    {"VTX03M", 'C', 8, 0}, {"VTX03N", 'C', 1, 0}, {"VTX03O", 'N', 9, 0}, {"VTX03P", 'C', 1, 0},
    {"VTX03Q", 'D', 8, 0}, {"VTX03R", 'C', 48, 0}, {"VTX03S", 'C', 8, 0},
    {"VTX03T", 'C', 8, 0}, {"VTX03U", 'C', 1, 0}, {"VTX03V", 'C', 6, 0}, {"VTX03W", 'N', 4, 0},
    {"VTX03X", 'C', 8, 0}, {"VTX03Y", 'C', 48, 0}, {"VTX03Z", 'D', 8, 0}
};
constexpr const char* vtx030_k[] = {"VTX03A", "VTX03M", "VTX03B"};
constexpr int vtx030_o[] = {1, 2, 3};
// vtx040: users
constexpr FieldRow vtx040_f[] = {
    {"VTX04A", 'C', 8, 0}, {"VTX04B", 'C', 32, 0}, {"VTX04C", 'C', 48, 0},
    {"VTX04D", 'C', 48, 0}, {"VTX04E", 'C', 1, 0}, {"VTX04F", 'D', 8, 0},
    {"VTX04G", 'C', 8, 0}, {"VTX04H", 'C', 32, 0}, {"VTX04I", 'C', 16, 0}
};
// The id form is U plus 7 digits, 8 characters like VTX04A. It is the one prefix of a single
// letter, so code that handles ids has to take the prefix length from idPrefix and not count on
// two. Key 2 sorts by the 32 characters of VTX04B in their stored case.
constexpr const char* vtx040_k[] = {"VTX04A", "VTX04B"};
constexpr int vtx040_o[] = {1, 2};
// vtx050: database list
constexpr FieldRow vtx050_f[] = {
    {"VTX05A", 'C', 8, 0}, {"VTX05B", 'C', 4, 0}, {"VTX05C", 'C', 6, 0},
    {"VTX05D", 'C', 24, 0}, {"VTX05E", 'C', 32, 0}, {"VTX05F", 'C', 1, 0},
    {"VTX05G", 'D', 8, 0}, {"VTX05H", 'C', 8, 0}, {"VTX05I", 'N', 9, 2}, {"VTX05J", 'C', 1, 0},
    {"VTX05K", 'C', 48, 0}, {"VTX05L", 'C', 48, 0}
};
// Key 2 tells records apart by the 4 characters of VTX05B and no more.
constexpr const char* vtx050_k[] = {"VTX05A", "VTX05B"};
constexpr int vtx050_o[] = {1, 2};
// vtx060: menu items of a user
constexpr FieldRow vtx060_f[] = {
    {"VTX06A", 'C', 8, 0}, {"VTX06B", 'C', 48, 0}, {"VTX06C", 'C', 48, 0},
    {"VTX06D", 'C', 48, 0}, {"VTX06E", 'C', 32, 0}, {"VTX06F", 'C', 2, 0},
    {"VTX06G", 'C', 10, 0}, {"VTX06H", 'C', 16, 0}, {"VTX06I", 'C', 48, 0},
    {"VTX06J", 'C', 256, 0}, {"VTX06K", 'C', 1, 0}, {"VTX06L", 'C', 120, 0}
};
// Records with the same VTX06A are grouped, but their order within the group does not come from
// the key, as nothing else is part of it.
constexpr const char* vtx060_k[] = {"VTX06A"};
constexpr int vtx060_o[] = {1};
// vtx070: command log
constexpr FieldRow vtx070_f[] = {
    {"VTX07A", 'D', 8, 0}, {"VTX07B", 'C', 8, 0}, {"VTX07C", 'C', 8, 0}, {"VTX07D", 'C', 8, 0},
    {"VTX07E", 'C', 64, 0}
};
constexpr const char* vtx070_k[] = {"VTX07A"};
constexpr int vtx070_o[] = {1};
// vtx080: kept in the layout; not used by any screen
constexpr FieldRow vtx080_f[] = {
    {"VTX08A", 'C', 8, 0}, {"VTX08B", 'C', 8, 0}, {"VTX08C", 'C', 1, 0}, {"VTX08D", 'C', 1, 0},
    {"VTX08E", 'C', 1, 0}, {"VTX08F", 'C', 48, 0}, {"VTX08G", 'D', 8, 0},
    {"VTX08H", 'N', 11, 2}
};
// Key 1 is 8+8 = 16 characters, VTX08A and then VTX08B. vtx240 has the same field types, widths
// and key forms; vtx150 has the same fields but a key on the first one alone.
constexpr const char* vtx080_k[] = {"VTX08A+VTX08B", "VTX08F"};
// Index 2, on the 48-character VTX08F, has no named opener.
constexpr int vtx080_o[] = {1};
// vtx090: kept in the layout; not used by any screen
constexpr FieldRow vtx090_f[] = {
    {"VTX09A", 'C', 21, 0}, {"VTX09B", 'C', 72, 0}
};
// 21 characters in front of a 72-character line, the same shape as qdb360 and vtx140.
constexpr const char* vtx090_k[] = {"VTX09A"};
constexpr int vtx090_o[] = {1};
// vtx100: kept in the layout; not used by any screen
constexpr FieldRow vtx100_f[] = {
    {"VTX10A", 'C', 9, 0}, {"VTX10B", 'C', 8, 0}, {"VTX10C", 'C', 16, 0}
};
// The keys cover the three fields one by one, with 9, 8 and 16 characters. No opener array
// follows, so the row has {} in that place; the indexes still count, and keyExpr(3) gives VTX10C.
constexpr const char* vtx100_k[] = {"VTX10A", "VTX10B", "VTX10C"};
// vtx110: kept in the layout; not used by any screen
constexpr FieldRow vtx110_f[] = {
    {"VTX11A", 'C', 8, 0}, {"VTX11B", 'C', 48, 0}, {"VTX11C", 'C', 48, 0},
    {"VTX11D", 'C', 48, 0}, {"VTX11E", 'C', 32, 0}, {"VTX11F", 'C', 2, 0},
    {"VTX11G", 'C', 9, 0}, {"VTX11H", 'C', 10, 0}, {"VTX11I", 'C', 48, 0},
    {"VTX11J", 'C', 48, 0}, {"VTX11K", 'C', 48, 0}, {"VTX11L", 'C', 1, 0},
    {"VTX11M", 'C', 64, 0}, {"VTX11N", 'C', 64, 0}, {"VTX11O", 'C', 1, 0}
};
// Key 3 is VTX11N, the second of two 64-character fields; VTX11M before it has no index.
constexpr const char* vtx110_k[] = {"VTX11A", "VTX11B", "VTX11N"};
constexpr int vtx110_o[] = {1, 2, 3};
// vtx120: kept in the layout; not used by any screen
constexpr FieldRow vtx120_f[] = {
    {"VTX12A", 'C', 8, 0}, {"VTX12B", 'C', 8, 0}, {"VTX12C", 'D', 8, 0}, {"VTX12D", 'C', 8, 0},
    {"VTX12E", 'C', 1, 0}, {"VTX12F", 'C', 8, 0}, {"VTX12G", 'C', 48, 0},
    {"VTX12H", 'C', 1, 0}, {"VTX12I", 'N', 7, 1}, {"VTX12J", 'C', 8, 0}, {"VTX12K", 'C', 8, 0},
    {"VTX12L", 'C', 1, 0}, {"VTX12M", 'C', 1, 0}, {"VTX12N", 'C', 1, 0}
};
// Five keys, vtx121.ntx to vtx125.ntx. Keys 2 and 3 both begin with the one-character VTX12H,
// followed by VTX12E for 2 characters in all or by VTX12F for 9, so either one can also group
// records by VTX12H alone. Key 1 and keys 4 and 5 are 8 characters each.
constexpr const char* vtx120_k[] = {"VTX12A", "VTX12H+VTX12E", "VTX12H+VTX12F", "VTX12J", "VTX12K"};
// vtx130: kept in the layout; not used by any screen
constexpr FieldRow vtx130_f[] = {
    {"VTX13A", 'C', 12, 0}, {"VTX13B", 'D', 8, 0}, {"VTX13C", 'D', 8, 0},
    {"VTX13D", 'C', 8, 0}, {"VTX13E", 'C', 8, 0}, {"VTX13F", 'N', 6, 0}, {"VTX13G", 'C', 1, 0}
};
// 12 characters. The dates VTX13B and VTX13C are not indexed, so choosing records by date takes a
// pass over the table.
constexpr const char* vtx130_k[] = {"VTX13A"};
// vtx140: kept in the layout; not used by any screen
constexpr FieldRow vtx140_f[] = {
    {"VTX14A", 'C', 21, 0}, {"VTX14B", 'C', 72, 0}
};
// The fields have the types and widths of vtx090, but that table has a named opener for index 1
// and this one has none.
constexpr const char* vtx140_k[] = {"VTX14A"};
// vtx150: kept in the layout; not used by any screen
constexpr FieldRow vtx150_f[] = {
    {"VTX15A", 'C', 8, 0}, {"VTX15B", 'C', 8, 0}, {"VTX15C", 'C', 1, 0}, {"VTX15D", 'C', 1, 0},
    {"VTX15E", 'C', 1, 0}, {"VTX15F", 'C', 48, 0}, {"VTX15G", 'D', 8, 0},
    {"VTX15H", 'N', 11, 2}
};
// The key is VTX15A alone, 8 characters, where vtx080 with the same kind of fields joins the
// second one on for 16. A search value made for the one has the wrong length for the other.
constexpr const char* vtx150_k[] = {"VTX15A"};
constexpr int vtx150_o[] = {1};
// vtx160: kept in the layout; not used by any screen
constexpr FieldRow vtx160_f[] = {
    {"VTX16A", 'C', 21, 0}, {"VTX16B", 'C', 78, 0}
};
// The key is 21 characters as in vtx090, but the line behind it is 78 wide against 72, so a full
// line from here does not fit there.
constexpr const char* vtx160_k[] = {"VTX16A"};
constexpr int vtx160_o[] = {1};
// vtx170: kept in the layout; not used by any screen
constexpr FieldRow vtx170_f[] = {
    {"VTX17A", 'C', 8, 0}, {"VTX17B", 'C', 72, 0}, {"VTX17C", 'C', 1, 0}
};
// Keys of 8 and 72 characters; key 2 takes the whole of VTX17B with its trailing blanks.
constexpr const char* vtx170_k[] = {"VTX17A", "VTX17B"};
// vtx180: kept in the layout; not used by any screen
constexpr FieldRow vtx180_f[] = {
    {"VTX18A", 'C', 16, 0}, {"VTX18B", 'D', 8, 0}, {"VTX18C", 'C', 8, 0},
    {"VTX18D", 'C', 48, 0}, {"VTX18E", 'C', 48, 0}
};
// VTX18C is the one field without an index, so from key 3 on the index number and the field
// position part: key 3 is the fourth field and key 4 the fifth.
constexpr const char* vtx180_k[] = {"VTX18A", "VTX18B", "VTX18D", "VTX18E"};
// vtx190: kept in the layout; not used by any screen
constexpr FieldRow vtx190_f[] = {
    {"VTX19A", 'C', 24, 0}, {"VTX19B", 'C', 255, 0}, {"VTX19C", 'C', 255, 0},
    {"VTX19D", 'C', 125, 0}, {"VTX19E", 'C', 255, 0}, {"VTX19F", 'C', 255, 0},
    {"VTX19G", 'C', 255, 0}, {"VTX19H", 'C', 255, 0}, {"VTX19I", 'C', 32, 0},
    {"VTX19J", 'C', 125, 0}, {"VTX19K", 'C', 1, 0}
};
constexpr const char* vtx190_k[] = {"VTX19A", "VTX19B+VTX19A"};
// vtx200: kept in the layout; not used by any screen
constexpr FieldRow vtx200_f[] = {
    {"VTX20A", 'C', 8, 0}, {"VTX20B", 'C', 48, 0}, {"VTX20C", 'C', 1, 0},
    {"VTX20D", 'C', 1, 0}, {"VTX20E", 'C', 48, 0}, {"VTX20F", 'C', 48, 0},
    {"VTX20G", 'C', 32, 0}, {"VTX20H", 'C', 2, 0}, {"VTX20I", 'C', 9, 0},
    {"VTX20J", 'C', 12, 0}
};
// 8 characters. The 48-character VTX20B has no index, unlike the second field of many tables with
// this kind of layout.
constexpr const char* vtx200_k[] = {"VTX20A"};
// vtx210: kept in the layout; not used by any screen
constexpr FieldRow vtx210_f[] = {
    {"VTX21A", 'C', 16, 0}, {"VTX21B", 'C', 48, 0}, {"VTX21C", 'C', 48, 0},
    {"VTX21D", 'C', 1, 0}, {"VTX21E", 'D', 8, 0}, {"VTX21F", 'C', 8, 0}
};
// 16 characters, twice the width of the first field in vtx200. The date VTX21E is not indexed.
constexpr const char* vtx210_k[] = {"VTX21A"};
// vtx220: kept in the layout; not used by any screen
constexpr FieldRow vtx220_f[] = {
    {"VTX22A", 'C', 120, 0}, {"VTX22B", 'C', 120, 0}, {"VTX22C", 'D', 8, 0},
    {"VTX22D", 'C', 8, 0}, {"VTX22E", 'C', 120, 0}, {"VTX22F", 'C', 1, 0},
    {"VTX22G", 'C', 8, 0}, {"VTX22H", 'C', 8, 0}, {"VTX22I", 'C', 1, 0}, {"VTX22J", 'N', 9, 0},
    {"VTX22K", 'N', 9, 0}
};
// Key 1 is 120 characters, keys 2 and 3 are 8. VTX22B and VTX22E are 120 wide as well but have no
// index, so key 1 does not help to find their values.
constexpr const char* vtx220_k[] = {"VTX22A", "VTX22G", "VTX22H"};
// vtx230: kept in the layout; not used by any screen
constexpr FieldRow vtx230_f[] = {
    {"VTX23A", 'C', 100, 0}, {"VTX23B", 'C', 100, 0}, {"VTX23C", 'C', 200, 0},
    {"VTX23D", 'D', 8, 0}, {"VTX23E", 'C', 8, 0}, {"VTX23F", 'C', 200, 0},
    {"VTX23G", 'C', 24, 0}
};
// The last field leads: VTX23G fills characters 1 to 24, VTX23A 25 to 124 and VTX23B 125 to 224.
// Records are grouped by VTX23G, and a search on VTX23A needs a VTX23G value in front of it,
// padded to 24.
constexpr const char* vtx230_k[] = {"VTX23G+VTX23A+VTX23B"};
// vtx240: kept in the layout; not used by any screen
constexpr FieldRow vtx240_f[] = {
    {"VTX24A", 'C', 8, 0}, {"VTX24B", 'C', 8, 0}, {"VTX24C", 'C', 1, 0}, {"VTX24D", 'C', 1, 0},
    {"VTX24E", 'C', 1, 0}, {"VTX24F", 'C', 48, 0}, {"VTX24G", 'D', 8, 0},
    {"VTX24H", 'N', 11, 2}
};
// The same two forms as in vtx080, 16 and 48 characters. The arrays cannot be shared because the
// expressions name the fields of their own table.
constexpr const char* vtx240_k[] = {"VTX24A+VTX24B", "VTX24F"};
// vtx250: kept in the layout; not used by any screen
constexpr FieldRow vtx250_f[] = {
    {"VTX25A", 'C', 8, 0}, {"VTX25B", 'C', 8, 0}, {"VTX25C", 'C', 72, 0},
    {"VTX25D", 'C', 3, 0}
};
// 8 characters. VTX25B and VTX25D are not in the key, so it does not set the order of records with
// the same VTX25A.
constexpr const char* vtx250_k[] = {"VTX25A"};
// vtx260: kept in the layout; not used by any screen
constexpr FieldRow vtx260_f[] = {
    {"VTX26A", 'C', 8, 0}, {"VTX26B", 'C', 8, 0}, {"VTX26C", 'C', 4, 0}, {"VTX26D", 'C', 8, 0}
};
// Keys of 8, 8 and 4 characters, one for each of the first three fields; VTX26D has no index.
constexpr const char* vtx260_k[] = {"VTX26A", "VTX26B", "VTX26C"};
// vtx270: kept in the layout; not used by any screen
constexpr FieldRow vtx270_f[] = {
    {"VTX27A", 'C', 8, 0}, {"VTX27B", 'C', 100, 0}, {"VTX27C", 'C', 1, 0}
};
// Key 2 takes the 100 characters of VTX27B in their stored case, since the row sets no upperKey.
constexpr const char* vtx270_k[] = {"VTX27A", "VTX27B"};
// vtx280: kept in the layout; not used by any screen
constexpr FieldRow vtx280_f[] = {
    {"VTX28A", 'C', 8, 0}, {"VTX28B", 'C', 1, 0}, {"VTX28C", 'D', 8, 0}, {"VTX28D", 'C', 1, 0},
    {"VTX28E", 'D', 8, 0}
};
// 8 characters. VTX28C and VTX28E, the dates that follow the two one-character fields, are not
// indexed.
constexpr const char* vtx280_k[] = {"VTX28A"};
// vtx290: word and phrase categories of the phrase library
constexpr FieldRow vtx290_f[] = {
    {"VTX29A", 'C', 8, 0}, {"VTX29B", 'C', 255, 0}, {"VTX29C", 'C', 8, 0}
};
// Keys of 8, 255 and 8 characters. vtx300 has the same three widths but joins its third and first
// fields in key 1, so index numbers do not mean the same in the two tables.
constexpr const char* vtx290_k[] = {"VTX29A", "VTX29B", "VTX29C"};
// Indexes 2 and 3 have no named opener, while vtx300 has one for both of its indexes.
constexpr int vtx290_o[] = {1};
// vtx300: words of a category
constexpr FieldRow vtx300_f[] = {
    {"VTX30A", 'C', 8, 0}, {"VTX30B", 'C', 255, 0}, {"VTX30C", 'C', 8, 0}
};
// Key 1 puts VTX30C ahead of VTX30A, 8+8 = 16 characters, so records with one VTX30C value stand
// together and are ordered by VTX30A among themselves. Key 2 sorts the whole table by VTX30B,
// whatever VTX30C holds.
constexpr const char* vtx300_k[] = {"VTX30C+VTX30A", "VTX30B"};
constexpr int vtx300_o[] = {1, 2};
// vtx310: phrase text lines
constexpr FieldRow vtx310_f[] = {
    {"VTX31A", 'C', 12, 0}, {"VTX31B", 'C', 72, 0}
};
// VTX31B holds 72 characters, so a longer phrase takes several records, which follow one another
// when their 12-character keys begin alike.
constexpr const char* vtx310_k[] = {"VTX31A"};
constexpr int vtx310_o[] = {1};
// vtx320: phrases of a category (phrase title)
constexpr FieldRow vtx320_f[] = {
    {"VTX32A", 'C', 48, 0}, {"VTX32B", 'C', 8, 0}, {"VTX32C", 'C', 8, 0}
};
// Key 1 is 8+48 = 56 characters: VTX32C forms the groups and VTX32A sorts inside each. Number 32
// is the last one that checked() accepts in the second database.
constexpr const char* vtx320_k[] = {"VTX32C+VTX32A", "VTX32B"};
constexpr int vtx320_o[] = {1, 2};
// vtx330: kept in the layout; not used by any screen
constexpr FieldRow vtx330_f[] = {
    {"VTX33A", 'C', 48, 0}, {"VTX33B", 'C', 48, 0}, {"VTX33C", 'C', 32, 0},
    {"VTX33D", 'C', 32, 0}, {"VTX33E", 'C', 9, 0}, {"VTX33F", 'C', 48, 0},
    {"VTX33G", 'C', 48, 0}, {"VTX33H", 'C', 32, 0}, {"VTX33I", 'C', 32, 0},
    {"VTX33J", 'C', 9, 0}, {"VTX33K", 'C', 16, 0}, {"VTX33L", 'C', 48, 0},
    {"VTX33M", 'C', 10, 0}, {"VTX33N", 'C', 16, 0}, {"VTX33O", 'C', 8, 0},
    {"VTX33P", 'C', 120, 0}, {"VTX33Q", 'C', 20, 0}, {"VTX33R", 'C', 16, 0},
    {"VTX33S", 'C', 32, 0}, {"VTX33T", 'C', 1, 0}, {"VTX33U", 'C', 1, 0},
    {"VTX33V", 'C', 8, 0}, {"VTX33W", 'C', 32, 0}, {"VTX33X", 'C', 40, 0},
    {"VTX33Y", 'C', 12, 0}, {"VTX33Z", 'C', 4, 0}
};
// The key is the 14th field, VTX33N, with 16 characters, and not the first. vtx460 has the same 26
// types and widths but its key on the first field. From number 33 on, checked() is false.
constexpr const char* vtx330_k[] = {"VTX33N"};
// A named opener and the start-up check are independent: this table has the one and is passed over
// by the other.
constexpr int vtx330_o[] = {1};
// vtx340: kept in the layout; not used by any screen
constexpr FieldRow vtx340_f[] = {
    {"VTX34A", 'C', 8, 0}, {"VTX34B", 'C', 48, 0}, {"VTX34C", 'C', 1, 0},
    {"VTX34D", 'C', 1, 0}, {"VTX34E", 'D', 8, 0}, {"VTX34F", 'C', 12, 0},
    {"VTX34G", 'C', 16, 0}, {"VTX34H", 'C', 1, 0}, {"VTX34I", 'C', 1, 0},
    {"VTX34J", 'C', 1, 0}, {"VTX34K", 'C', 1, 0}, {"VTX34L", 'C', 48, 0},
    {"VTX34M", 'C', 16, 0}, {"VTX34N", 'C', 48, 0}, {"VTX34O", 'N', 7, 2}
};
// Key 2 is the single character VTX34H, so it divides the table into groups and cannot pick out
// one record.
constexpr const char* vtx340_k[] = {"VTX34A", "VTX34H"};
// vtx350: kept in the layout; not used by any screen
constexpr FieldRow vtx350_f[] = {
    {"VTX35A", 'C', 100, 0}, {"VTX35B", 'D', 8, 0}, {"VTX35C", 'C', 8, 0},
    {"VTX35D", 'N', 9, 0}, {"VTX35E", 'C', 48, 0}, {"VTX35F", 'C', 8, 0}
};
// The key takes the whole 100 characters of VTX35A; the date VTX35B is not indexed.
constexpr const char* vtx350_k[] = {"VTX35A"};
// vtx360: kept in the layout; not used by any screen
constexpr FieldRow vtx360_f[] = {
    {"VTX36A", 'C', 8, 0}, {"VTX36B", 'C', 48, 0}, {"VTX36C", 'N', 7, 2},
    {"VTX36D", 'C', 1, 0}, {"VTX36E", 'C', 1, 0}, {"VTX36F", 'C', 1, 0}, {"VTX36G", 'N', 7, 2},
    {"VTX36H", 'N', 7, 2}, {"VTX36I", 'N', 7, 2}, {"VTX36J", 'N', 5, 0}, {"VTX36K", 'N', 7, 2},
    {"VTX36L", 'N', 7, 2}, {"VTX36M", 'N', 5, 0}, {"VTX36N", 'N', 7, 2}, {"VTX36O", 'N', 7, 2},
    {"VTX36P", 'N', 5, 0}, {"VTX36Q", 'N', 7, 2}, {"VTX36R", 'N', 7, 2}, {"VTX36S", 'N', 5, 0},
    {"VTX36T", 'N', 7, 2}, {"VTX36U", 'N', 7, 2}, {"VTX36V", 'N', 5, 0}
};
// 8 characters. From VTX36H to VTX36V the layout repeats a group of two N 7,2 fields and one N 5,0
// field five times, in one record, so one search on the key brings the five groups together.
constexpr const char* vtx360_k[] = {"VTX36A"};
// vtx370: kept in the layout; not used by any screen
constexpr FieldRow vtx370_f[] = {
    {"VTX37A", 'C', 8, 0}, {"VTX37B", 'C', 8, 0}, {"VTX37C", 'C', 8, 0}
};
// 8+8 = 16 characters from the first and third fields. VTX37B lies between them in the layout but
// not in the key, so two records that differ in it alone have equal keys.
constexpr const char* vtx370_k[] = {"VTX37A+VTX37C"};
// vtx380: kept in the layout; not used by any screen
constexpr FieldRow vtx380_f[] = {
    {"VTX38A", 'C', 255, 0}, {"VTX38B", 'C', 255, 0}, {"VTX38C", 'C', 255, 0},
    {"VTX38D", 'C', 255, 0}, {"VTX38E", 'C', 255, 0}, {"VTX38F", 'C', 255, 0},
    {"VTX38G", 'D', 8, 0}, {"VTX38H", 'C', 120, 0}, {"VTX38I", 'C', 120, 0},
    {"VTX38J", 'C', 120, 0}, {"VTX38K", 'C', 8, 0}
};
// Key 1 is 255 characters and key 2 the date as 8. Index 2 has to be searched with the DTOS text
// of a date, not with the date itself.
constexpr const char* vtx380_k[] = {"VTX38A", "DTOS(VTX38G)"};
// vtx390: kept in the layout; not used by any screen
constexpr FieldRow vtx390_f[] = {
    {"VTX39A", 'C', 255, 0}, {"VTX39B", 'N', 9, 0}, {"VTX39C", 'C', 255, 0}
};
// 255 characters. VTX39C has the same width but no index.
constexpr const char* vtx390_k[] = {"VTX39A"};
// vtx400: kept in the layout; not used by any screen
constexpr FieldRow vtx400_f[] = {
    {"VTX40A", 'C', 8, 0}, {"VTX40B", 'C', 120, 0}, {"VTX40C", 'N', 7, 0},
    {"VTX40D", 'C', 8, 0}
};
// Both keys are 8 characters; key 2 is the fourth field, so vtx402.ntx does not belong to VTX40B.
constexpr const char* vtx400_k[] = {"VTX40A", "VTX40D"};
// vtx410: kept in the layout; not used by any screen
constexpr FieldRow vtx410_f[] = {
    {"VTX41A", 'C', 8, 0}, {"VTX41B", 'C', 255, 0}, {"VTX41C", 'C', 255, 0},
    {"VTX41D", 'N', 3, 0}, {"VTX41E", 'N', 3, 0}, {"VTX41F", 'N', 3, 0}, {"VTX41G", 'N', 3, 0},
    {"VTX41H", 'N', 3, 0}, {"VTX41I", 'C', 255, 0}, {"VTX41J", 'C', 255, 0}
};
// 8 characters. This table and vtx420 have a named opener for index 1, while their neighbours
// vtx400 and vtx430 have none.
constexpr const char* vtx410_k[] = {"VTX41A"};
constexpr int vtx410_o[] = {1};
// vtx420: kept in the layout; not used by any screen
constexpr FieldRow vtx420_f[] = {
    {"VTX42A", 'C', 8, 0}, {"VTX42B", 'C', 1, 0}, {"VTX42C", 'C', 255, 0},
    {"VTX42D", 'C', 255, 0}, {"VTX42E", 'C', 255, 0}, {"VTX42F", 'N', 3, 0},
    {"VTX42G", 'N', 3, 0}, {"VTX42H", 'C', 255, 0}
};
// 8 characters; the one-character VTX42B is not joined on, so records that differ in it can have
// equal keys.
constexpr const char* vtx420_k[] = {"VTX42A"};
constexpr int vtx420_o[] = {1};
// vtx430: kept in the layout; not used by any screen
constexpr FieldRow vtx430_f[] = {
    {"VTX43A", 'C', 48, 0}, {"VTX43B", 'C', 255, 0}, {"VTX43C", 'C', 24, 0},
    {"VTX43D", 'C', 1, 0}, {"VTX43E", 'C', 1, 0}, {"VTX43F", 'C', 255, 0},
    {"VTX43G", 'C', 255, 0}, {"VTX43H", 'C', 255, 0}, {"VTX43I", 'C', 255, 0},
    {"VTX43J", 'C', 255, 0}, {"VTX43K", 'C', 255, 0}, {"VTX43L", 'C', 255, 0},
    {"VTX43M", 'C', 255, 0}, {"VTX43N", 'C', 255, 0}, {"VTX43O", 'C', 255, 0},
    {"VTX43P", 'C', 48, 0}, {"VTX43Q", 'C', 1, 0}, {"VTX43R", 'C', 32, 0},
    {"VTX43S", 'C', 32, 0}, {"VTX43T", 'C', 48, 0}
};
// Keys 2 and 3 run against the layout: vtx432.ntx belongs to the third field, VTX43C with 24
// characters, and vtx433.ntx to the second, VTX43B with 255.
constexpr const char* vtx430_k[] = {"VTX43A", "VTX43C", "VTX43B"};
// vtx440: kept in the layout; not used by any screen
constexpr FieldRow vtx440_f[] = {
    {"VTX44A", 'C', 48, 0}, {"VTX44B", 'C', 8, 0}, {"VTX44C", 'C', 24, 0},
    {"VTX44D", 'D', 8, 0}, {"VTX44E", 'C', 8, 0}, {"VTX44F", 'C', 8, 0}, {"VTX44G", 'C', 1, 0},
    {"VTX44H", 'C', 255, 0}, {"VTX44I", 'C', 255, 0}
};
// Keys of 48, 8 and 8 characters. Key 2 puts the table in date order through DTOS, and key 3 goes
// back to the second field, so the last two have the same width but quite different values.
constexpr const char* vtx440_k[] = {"VTX44A", "DTOS(VTX44D)", "VTX44B"};
// vtx450: kept in the layout; not used by any screen
constexpr FieldRow vtx450_f[] = {
    {"VTX45A", 'C', 24, 0}, {"VTX45B", 'C', 24, 0}, {"VTX45C", 'C', 24, 0},
    {"VTX45D", 'C', 24, 0}, {"VTX45E", 'N', 6, 3}, {"VTX45F", 'N', 6, 3},
    {"VTX45G", 'C', 48, 0}, {"VTX45H", 'C', 48, 0}, {"VTX45I", 'C', 10, 0}
};
// VTX45B to VTX45D are 24 wide like the key field but not indexed. The N 6,3 fields reach 99.999,
// as the point takes one of the 6 places.
constexpr const char* vtx450_k[] = {"VTX45A"};
// vtx460: kept in the layout; not used by any screen
constexpr FieldRow vtx460_f[] = {
    {"VTX46A", 'C', 48, 0}, {"VTX46B", 'C', 48, 0}, {"VTX46C", 'C', 32, 0},
    {"VTX46D", 'C', 32, 0}, {"VTX46E", 'C', 9, 0}, {"VTX46F", 'C', 48, 0},
    {"VTX46G", 'C', 48, 0}, {"VTX46H", 'C', 32, 0}, {"VTX46I", 'C', 32, 0},
    {"VTX46J", 'C', 9, 0}, {"VTX46K", 'C', 16, 0}, {"VTX46L", 'C', 48, 0},
    {"VTX46M", 'C', 10, 0}, {"VTX46N", 'C', 16, 0}, {"VTX46O", 'C', 8, 0},
    {"VTX46P", 'C', 120, 0}, {"VTX46Q", 'C', 20, 0}, {"VTX46R", 'C', 16, 0},
    {"VTX46S", 'C', 32, 0}, {"VTX46T", 'C', 1, 0}, {"VTX46U", 'C', 1, 0},
    {"VTX46V", 'C', 8, 0}, {"VTX46W", 'C', 32, 0}, {"VTX46X", 'C', 40, 0},
    {"VTX46Y", 'C', 12, 0}, {"VTX46Z", 'C', 4, 0}
};
// The key is the first field with 48 characters, where vtx330, with the same types and widths,
// uses its 14th with 16.
constexpr const char* vtx460_k[] = {"VTX46A"};
// vtx470: kept in the layout; not used by any screen
constexpr FieldRow vtx470_f[] = {
    {"VTX47A", 'C', 8, 0}
};
// One field and one 8-character key, as in the three tables after it. layout() handles this like
// the others and gives a list with a single entry.
constexpr const char* vtx470_k[] = {"VTX47A"};
// vtx480: kept in the layout; not used by any screen
constexpr FieldRow vtx480_f[] = {
    {"VTX48A", 'C', 8, 0}
};
// The file name follows the usual rule: number 48 and key 1 give vtx481.ntx.
constexpr const char* vtx480_k[] = {"VTX48A"};
// vtx490: kept in the layout; not used by any screen
constexpr FieldRow vtx490_f[] = {
    {"VTX49A", 'C', 8, 0}
};
constexpr const char* vtx490_k[] = {"VTX49A"};
// vtx500: kept in the layout; not used by any screen
constexpr FieldRow vtx500_f[] = {
    {"VTX50A", 'C', 8, 0}
};
// The last of the 50 rows of the second database. secondTables() runs from row 70 to the end of
// the array, so a table added after this one is taken in without a count to change.
constexpr const char* vtx500_k[] = {"VTX50A"};

// The order of the rows matters. schema.cpp takes the first 70 as the base database, so the qdb
// rows have to stay ahead of the vtx rows. Names have to be in lower case, because findTable()
// lowers its argument and compares exactly. Name and number must agree: the .dbf name comes from
// the name, index names from the number, so number 4 gives qdb042.ntx beside qdb040.dbf. The spans
// point at the arrays above and copy nothing. Values left off a row's end default to no
// upper-cased key and no suffixes.
const TableDef kTables[] = {
    {"qdb010", Db::Base, 1, qdb010_f, qdb010_k, qdb010_o, "P0", 6},
    {"qdb020", Db::Base, 2, qdb020_f, qdb020_k, qdb020_o, nullptr, 0},
    {"qdb030", Db::Base, 3, qdb030_f, qdb030_k, qdb030_o, nullptr, 0},
    {"qdb040", Db::Base, 4, qdb040_f, qdb040_k, qdb040_o, "P0", 6, 2},  // the name index follows [SYSTEM] letter 1
    {"qdb050", Db::Base, 5, qdb050_f, qdb050_k, qdb050_o, nullptr, 0},
    {"qdb060", Db::Base, 6, qdb060_f, qdb060_k, qdb060_o, "C0", 8},
    {"qdb070", Db::Base, 7, qdb070_f, qdb070_k, qdb070_o, nullptr, 0},
    {"qdb080", Db::Base, 8, qdb080_f, qdb080_k, qdb080_o, nullptr, 0},
    {"qdb090", Db::Base, 9, qdb090_f, qdb090_k, qdb090_o, nullptr, 0},
    {"qdb100", Db::Base, 10, qdb100_f, qdb100_k, qdb100_o, "I0", 6},
    {"qdb110", Db::Base, 11, qdb110_f, qdb110_k, qdb110_o, "I0", 8},
    {"qdb120", Db::Base, 12, qdb120_f, qdb120_k, qdb120_o, nullptr, 0},
    {"qdb130", Db::Base, 13, qdb130_f, qdb130_k, qdb130_o, nullptr, 0},
    {"qdb140", Db::Base, 14, qdb140_f, qdb140_k, qdb140_o, nullptr, 0},
    {"qdb150", Db::Base, 15, qdb150_f, qdb150_k, qdb150_o, nullptr, 0},
    {"qdb160", Db::Base, 16, qdb160_f, qdb160_k, qdb160_o, nullptr, 0},
    {"qdb170", Db::Base, 17, qdb170_f, qdb170_k, qdb170_o, nullptr, 0},
    {"qdb180", Db::Base, 18, qdb180_f, qdb180_k, qdb180_o, nullptr, 0},
    {"qdb190", Db::Base, 19, qdb190_f, qdb190_k, qdb190_o, "RB", 10},
    {"qdb200", Db::Base, 20, qdb200_f, qdb200_k, qdb200_o, "PB", 10},
    {"qdb210", Db::Base, 21, qdb210_f, qdb210_k, qdb210_o, nullptr, 0},
    {"qdb220", Db::Base, 22, qdb220_f, qdb220_k, qdb220_o, nullptr, 0},
    {"qdb230", Db::Base, 23, qdb230_f, qdb230_k, qdb230_o, nullptr, 0},
    {"qdb240", Db::Base, 24, qdb240_f, qdb240_k, qdb240_o, nullptr, 0},
    {"qdb250", Db::Base, 25, qdb250_f, qdb250_k, qdb250_o, nullptr, 0},
    {"qdb260", Db::Base, 26, qdb260_f, qdb260_k, qdb260_o, nullptr, 0},
    {"qdb270", Db::Base, 27, qdb270_f, qdb270_k, qdb270_o, nullptr, 0},
    {"qdb280", Db::Base, 28, qdb280_f, qdb280_k, qdb280_o, nullptr, 0},
    {"qdb290", Db::Base, 29, qdb290_f, qdb290_k, qdb290_o, nullptr, 0},
    {"qdb300", Db::Base, 30, qdb300_f, qdb300_k, qdb300_o, nullptr, 0},
    {"qdb310", Db::Base, 31, qdb310_f, qdb310_k, qdb310_o, nullptr, 0},
    {"qdb320", Db::Base, 32, qdb320_f, qdb320_k, qdb320_o, "RS", 6},
    {"qdb330", Db::Base, 33, qdb330_f, qdb330_k, qdb330_o, nullptr, 0},
    {"qdb340", Db::Base, 34, qdb340_f, qdb340_k, qdb340_o, nullptr, 0},
    {"qdb350", Db::Base, 35, qdb350_f, qdb350_k, qdb350_o, nullptr, 0},
    {"qdb360", Db::Base, 36, qdb360_f, qdb360_k, qdb360_o, nullptr, 0},
    {"qdb370", Db::Base, 37, qdb370_f, qdb370_k, qdb370_o, nullptr, 0},
    {"qdb380", Db::Base, 38, qdb380_f, qdb380_k, qdb380_o, nullptr, 0},
    {"qdb390", Db::Base, 39, qdb390_f, qdb390_k, qdb390_o, "CM", 6},
    {"qdb400", Db::Base, 40, qdb400_f, qdb400_k, qdb400_o, nullptr, 0},
    {"qdb410", Db::Base, 41, qdb410_f, qdb410_k, qdb410_o, nullptr, 0},
    {"qdb420", Db::Base, 42, qdb420_f, qdb420_k, qdb420_o, nullptr, 0},
    {"qdb430", Db::Base, 43, qdb430_f, qdb430_k, qdb430_o, "PA", 6},
    {"qdb440", Db::Base, 44, qdb440_f, qdb440_k, qdb440_o, nullptr, 0},
    {"qdb450", Db::Base, 45, qdb450_f, qdb450_k, qdb450_o, nullptr, 0},
    {"qdb460", Db::Base, 46, qdb460_f, qdb460_k, qdb460_o, "B0", 6},
    {"qdb470", Db::Base, 47, qdb470_f, qdb470_k, qdb470_o, nullptr, 0},
    {"qdb480", Db::Base, 48, qdb480_f, qdb480_k, qdb480_o, nullptr, 0},
    {"qdb490", Db::Base, 49, qdb490_f, qdb490_k, qdb490_o, nullptr, 0},
    {"qdb500", Db::Base, 50, qdb500_f, qdb500_k, qdb500_o, "CS", 6},
    {"qdb510", Db::Base, 51, qdb510_f, qdb510_k, qdb510_o, nullptr, 0},
    {"qdb520", Db::Base, 52, qdb520_f, qdb520_k, qdb520_o, nullptr, 0},
    {"qdb530", Db::Base, 53, qdb530_f, qdb530_k, qdb530_o, nullptr, 0},
    {"qdb540", Db::Base, 54, qdb540_f, qdb540_k, qdb540_o, nullptr, 0},
    {"qdb550", Db::Base, 55, qdb550_f, qdb550_k, qdb550_o, nullptr, 0},
    {"qdb560", Db::Base, 56, qdb560_f, qdb560_k, qdb560_o, nullptr, 0},
    {"qdb570", Db::Base, 57, qdb570_f, qdb570_k, qdb570_o, nullptr, 0},
    {"qdb580", Db::Base, 58, qdb580_f, qdb580_k, qdb580_o, nullptr, 0},
    {"qdb590", Db::Base, 59, qdb590_f, qdb590_k, qdb590_o, nullptr, 0},
    {"qdb600", Db::Base, 60, qdb600_f, qdb600_k, qdb600_o, nullptr, 0},
    {"qdb610", Db::Base, 61, qdb610_f, qdb610_k, qdb610_o, nullptr, 0},
    {"qdb620", Db::Base, 62, qdb620_f, qdb620_k, qdb620_o, nullptr, 0},
    {"qdb630", Db::Base, 63, qdb630_f, qdb630_k, qdb630_o, nullptr, 0},
    {"qdb640", Db::Base, 64, qdb640_f, qdb640_k, qdb640_o, nullptr, 0},
    {"qdb650", Db::Base, 65, qdb650_f, qdb650_k, qdb650_o, "FA", 6},
    {"qdb660", Db::Base, 66, qdb660_f, qdb660_k, qdb660_o, nullptr, 0},
    {"qdb670", Db::Base, 67, qdb670_f, qdb670_k, qdb670_o, nullptr, 0},
    {"qdb680", Db::Base, 68, qdb680_f, qdb680_k, qdb680_o, nullptr, 0},
    {"qdb690", Db::Base, 69, qdb690_f, qdb690_k, qdb690_o, nullptr, 0},
    {"qdb700", Db::Base, 70, qdb700_f, qdb700_k, {}, nullptr, 0},
    {"vtx010", Db::Second, 1, vtx010_f, vtx010_k, vtx010_o, nullptr, 0},
    {"vtx020", Db::Second, 2, vtx020_f, vtx020_k, vtx020_o, nullptr, 0},
    {"vtx030", Db::Second, 3, vtx030_f, vtx030_k, vtx030_o, nullptr, 0},
    {"vtx040", Db::Second, 4, vtx040_f, vtx040_k, vtx040_o, "U", 7},
    {"vtx050", Db::Second, 5, vtx050_f, vtx050_k, vtx050_o, nullptr, 0},
    {"vtx060", Db::Second, 6, vtx060_f, vtx060_k, vtx060_o, nullptr, 0},
    {"vtx070", Db::Second, 7, vtx070_f, vtx070_k, vtx070_o, nullptr, 0},
    {"vtx080", Db::Second, 8, vtx080_f, vtx080_k, vtx080_o, nullptr, 0},
    {"vtx090", Db::Second, 9, vtx090_f, vtx090_k, vtx090_o, nullptr, 0},
    {"vtx100", Db::Second, 10, vtx100_f, vtx100_k, {}, nullptr, 0},
    {"vtx110", Db::Second, 11, vtx110_f, vtx110_k, vtx110_o, nullptr, 0},
    {"vtx120", Db::Second, 12, vtx120_f, vtx120_k, {}, nullptr, 0},
    {"vtx130", Db::Second, 13, vtx130_f, vtx130_k, {}, nullptr, 0},
    {"vtx140", Db::Second, 14, vtx140_f, vtx140_k, {}, nullptr, 0},
    {"vtx150", Db::Second, 15, vtx150_f, vtx150_k, vtx150_o, nullptr, 0},
    {"vtx160", Db::Second, 16, vtx160_f, vtx160_k, vtx160_o, nullptr, 0},
    {"vtx170", Db::Second, 17, vtx170_f, vtx170_k, {}, nullptr, 0},
    {"vtx180", Db::Second, 18, vtx180_f, vtx180_k, {}, nullptr, 0},
    {"vtx190", Db::Second, 19, vtx190_f, vtx190_k, {}, nullptr, 0},
    {"vtx200", Db::Second, 20, vtx200_f, vtx200_k, {}, nullptr, 0},
    {"vtx210", Db::Second, 21, vtx210_f, vtx210_k, {}, nullptr, 0},
    {"vtx220", Db::Second, 22, vtx220_f, vtx220_k, {}, nullptr, 0},
    {"vtx230", Db::Second, 23, vtx230_f, vtx230_k, {}, nullptr, 0},
    {"vtx240", Db::Second, 24, vtx240_f, vtx240_k, {}, nullptr, 0},
    {"vtx250", Db::Second, 25, vtx250_f, vtx250_k, {}, nullptr, 0},
    {"vtx260", Db::Second, 26, vtx260_f, vtx260_k, {}, nullptr, 0},
    {"vtx270", Db::Second, 27, vtx270_f, vtx270_k, {}, nullptr, 0},
    {"vtx280", Db::Second, 28, vtx280_f, vtx280_k, {}, nullptr, 0},
    {"vtx290", Db::Second, 29, vtx290_f, vtx290_k, vtx290_o, nullptr, 0},
    {"vtx300", Db::Second, 30, vtx300_f, vtx300_k, vtx300_o, nullptr, 0},
    {"vtx310", Db::Second, 31, vtx310_f, vtx310_k, vtx310_o, nullptr, 0},
    {"vtx320", Db::Second, 32, vtx320_f, vtx320_k, vtx320_o, nullptr, 0},
    {"vtx330", Db::Second, 33, vtx330_f, vtx330_k, vtx330_o, nullptr, 0},
    {"vtx340", Db::Second, 34, vtx340_f, vtx340_k, {}, nullptr, 0},
    {"vtx350", Db::Second, 35, vtx350_f, vtx350_k, {}, nullptr, 0},
    {"vtx360", Db::Second, 36, vtx360_f, vtx360_k, {}, nullptr, 0},
    {"vtx370", Db::Second, 37, vtx370_f, vtx370_k, {}, nullptr, 0},
    {"vtx380", Db::Second, 38, vtx380_f, vtx380_k, {}, nullptr, 0},
    {"vtx390", Db::Second, 39, vtx390_f, vtx390_k, {}, nullptr, 0},
    {"vtx400", Db::Second, 40, vtx400_f, vtx400_k, {}, nullptr, 0},
    {"vtx410", Db::Second, 41, vtx410_f, vtx410_k, vtx410_o, nullptr, 0},
    {"vtx420", Db::Second, 42, vtx420_f, vtx420_k, vtx420_o, nullptr, 0},
    {"vtx430", Db::Second, 43, vtx430_f, vtx430_k, {}, nullptr, 0},
    {"vtx440", Db::Second, 44, vtx440_f, vtx440_k, {}, nullptr, 0},
    {"vtx450", Db::Second, 45, vtx450_f, vtx450_k, {}, nullptr, 0},
    {"vtx460", Db::Second, 46, vtx460_f, vtx460_k, {}, nullptr, 0},
    {"vtx470", Db::Second, 47, vtx470_f, vtx470_k, {}, nullptr, 0},
    {"vtx480", Db::Second, 48, vtx480_f, vtx480_k, {}, nullptr, 0},
    {"vtx490", Db::Second, 49, vtx490_f, vtx490_k, {}, nullptr, 0},
    {"vtx500", Db::Second, 50, vtx500_f, vtx500_k, {}, nullptr, 0},
};

// The transaction manager's tables (qdbxt01 .. qdbxt05). Their index files
// are named by the table and one character (indexSuffixes).
// qdbxt01: scanned files
constexpr FieldRow qdbxt01_f[] = {
    {"QDBXT01A", 'C', 255, 0}, {"QDBXT01B", 'D', 8, 0}, {"QDBXT01C", 'C', 8, 0},
    {"QDBXT01D", 'N', 11, 0}, {"QDBXT01E", 'N', 8, 0}
};
// The one suffix is "1", so the file is qdbxt011.ntx. The other four tables start their suffixes
// at 0. The key is the full 255 characters of QDBXT01A.
constexpr const char* qdbxt01_k[] = {"QDBXT01A"};
// qdbxt02: 997 acknowledgement sets
constexpr FieldRow qdbxt02_f[] = {
    {"QDBXT02A", 'C', 255, 0}, {"QDBXT02B", 'C', 4, 0}, {"QDBXT02C", 'C', 4, 0},
    {"QDBXT02D", 'C', 4, 0}, {"QDBXT02E", 'C', 56, 0}, {"QDBXT02F", 'C', 32, 0},
    {"QDBXT02G", 'C', 48, 0}
};
// With the suffixes "012", qdbxt020.ntx belongs to QDBXT02E (56 characters), qdbxt021.ntx to
// QDBXT02A (255) and qdbxt022.ntx to QDBXT02F (32). The digit in the file name is one less than
// the index number, so keyExpr(1) goes with the file ending in 0.
constexpr const char* qdbxt02_k[] = {"QDBXT02E", "QDBXT02A", "QDBXT02F"};
// qdbxt03: 837 service lines
constexpr FieldRow qdbxt03_f[] = {
    {"QDBXT03A", 'C', 255, 0}, {"QDBXT03B", 'C', 4, 0}, {"QDBXT03C", 'C', 4, 0},
    {"QDBXT03D", 'C', 4, 0}, {"QDBXT03E", 'C', 4, 0}, {"QDBXT03F", 'C', 4, 0},
    {"QDBXT03G", 'C', 48, 0}, {"QDBXT03H", 'C', 48, 0}, {"QDBXT03I", 'C', 48, 0},
    {"QDBXT03J", 'C', 24, 0}, {"QDBXT03K", 'C', 48, 0}, {"QDBXT03L", 'C', 24, 0},
    {"QDBXT03M", 'C', 24, 0}, {"QDBXT03N", 'C', 24, 0}, {"QDBXT03O", 'C', 32, 0},
    {"QDBXT03P", 'N', 11, 0}, {"QDBXT03Q", 'C', 68, 0}, {"QDBXT03R", 'C', 12, 0},
    {"QDBXT03S", 'N', 12, 2}, {"QDBXT03T", 'C', 5, 0}, {"QDBXT03U", 'C', 8, 0}
};
// Twelve keys are more than ten digits can name, so the suffixes go on with letters: index 10 has
// '9' and QDBXT03T, index 11 has 'a' and QDBXT03Q, index 12 has 'b' and QDBXT03U. A key added here
// needs one more character in the suffix string of the table's row. Key 11 stands ahead of key 12
// though QDBXT03T and QDBXT03U are neighbours in the layout.
constexpr const char* qdbxt03_k[] = {"QDBXT03A", "QDBXT03G", "QDBXT03H", "QDBXT03I", "QDBXT03J", "QDBXT03K",
                                     "QDBXT03L", "QDBXT03M", "QDBXT03N", "QDBXT03T", "QDBXT03Q", "QDBXT03U"};
// qdbxt04: 835 service lines
constexpr FieldRow qdbxt04_f[] = {
    {"QDBXT04A", 'C', 255, 0}, {"QDBXT04B", 'C', 4, 0}, {"QDBXT04C", 'C', 4, 0},
    {"QDBXT04D", 'C', 4, 0}, {"QDBXT04E", 'C', 4, 0}, {"QDBXT04F", 'C', 4, 0},
    {"QDBXT04G", 'C', 48, 0}, {"QDBXT04H", 'C', 48, 0}, {"QDBXT04I", 'C', 48, 0},
    {"QDBXT04J", 'C', 24, 0}, {"QDBXT04K", 'C', 48, 0}, {"QDBXT04L", 'C', 24, 0},
    {"QDBXT04M", 'C', 24, 0}, {"QDBXT04N", 'C', 24, 0}, {"QDBXT04O", 'C', 32, 0},
    {"QDBXT04P", 'N', 11, 0}, {"QDBXT04Q", 'C', 68, 0}, {"QDBXT04R", 'C', 5, 0},
    {"QDBXT04S", 'C', 8, 0}, {"QDBXT04T", 'N', 10, 2}, {"QDBXT04U", 'N', 10, 2},
    {"QDBXT04V", 'N', 10, 2}
};
// Keys 1 to 9 use the same field letters as in qdbxt03 and qdbxt05, so their numbers mean the same
// in the three tables. Key 10 differs: it joins QDBXT04R and QDBXT04S, 5+8 = 13 characters, where
// qdbxt03 has its 5-character and 8-character fields in two keys. That is why there are 11 keys
// here and 12 there.
constexpr const char* qdbxt04_k[] = {"QDBXT04A", "QDBXT04G", "QDBXT04H", "QDBXT04I", "QDBXT04J", "QDBXT04K",
                                     "QDBXT04L", "QDBXT04M", "QDBXT04N", "QDBXT04R+QDBXT04S", "QDBXT04Q"};
// qdbxt05: 277 subscriber items
constexpr FieldRow qdbxt05_f[] = {
    {"QDBXT05A", 'C', 255, 0}, {"QDBXT05B", 'C', 4, 0}, {"QDBXT05C", 'C', 4, 0},
    {"QDBXT05D", 'C', 4, 0}, {"QDBXT05E", 'C', 4, 0}, {"QDBXT05F", 'C', 4, 0},
    {"QDBXT05G", 'C', 48, 0}, {"QDBXT05H", 'C', 48, 0}, {"QDBXT05I", 'C', 48, 0},
    {"QDBXT05J", 'C', 24, 0}, {"QDBXT05K", 'C', 48, 0}, {"QDBXT05L", 'C', 24, 0},
    {"QDBXT05M", 'C', 24, 0}, {"QDBXT05N", 'C', 24, 0}, {"QDBXT05O", 'C', 32, 0},
    {"QDBXT05P", 'N', 11, 0}, {"QDBXT05Q", 'C', 68, 0}
};
// Key 10, in qdbxt059.ntx, is the 32-character QDBXT05O; the fields with that letter in qdbxt03
// and qdbxt04 are not indexed. Key 11, in qdbxt05a.ntx, is the 68-character field with the letter
// Q, as in those two tables.
constexpr const char* qdbxt05_k[] = {"QDBXT05A", "QDBXT05G", "QDBXT05H", "QDBXT05I", "QDBXT05J", "QDBXT05K",
                                     "QDBXT05L", "QDBXT05M", "QDBXT05N", "QDBXT05O", "QDBXT05Q"};

// These rows stand apart from kTables so that allTables() leaves them out; findTable() looks here
// after it has searched there. The 0 before the suffix string is upperKey, meaning no upper-cased
// index, and has to be written out to reach the last member. The string needs one character for
// each key, because indexName() reads indexSuffixes[n - 1]: 1, 3, 12, 11 and 11 characters match
// the key counts of the five tables. They have no named openers and no record ids.
const TableDef kTransactionTables[] = {
    {"qdbxt01", Db::Transaction, 1, qdbxt01_f, qdbxt01_k, {}, nullptr, 0, 0, "1"},
    {"qdbxt02", Db::Transaction, 2, qdbxt02_f, qdbxt02_k, {}, nullptr, 0, 0, "012"},
    {"qdbxt03", Db::Transaction, 3, qdbxt03_f, qdbxt03_k, {}, nullptr, 0, 0, "0123456789ab"},
    {"qdbxt04", Db::Transaction, 4, qdbxt04_f, qdbxt04_k, {}, nullptr, 0, 0, "0123456789a"},
    {"qdbxt05", Db::Transaction, 5, qdbxt05_f, qdbxt05_k, {}, nullptr, 0, 0, "0123456789a"},
};

}  // namespace

namespace detail {
// The span takes its length from the array, 120 rows, so a new table needs no count here. kTables
// itself is visible in this source alone, and schema.cpp reaches it through this function.
std::span<const TableDef> schemaTables() { return kTables; }
// The public function of the same name in schema.cpp passes this span on unchanged, five rows in
// number order.
std::span<const TableDef> transactionTables() { return kTransactionTables; }
}  // namespace detail

}  // namespace zq::database
