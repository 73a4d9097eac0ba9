// The record format of saved page headers: a value is a type letter, a
// 2-byte little-endian length and the data.
//   "C" text        the bytes
//   "N" number      its digits, trimmed ("12", "-3.5")
//   "D" date        YYYYMMDD
//   "L" logical     "T" or "F"
//   "A" array       the length field holds the element count; the elements follow
//   any other type  its letter and length 0 (an empty value)
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::forms {

struct PdfValue {
    char type = 'U';            // 'C', 'N', 'D', 'L', 'A' or another letter (empty)
    std::string text;           // C: the text; D: YYYYMMDD
    double number = 0;          // N
    bool logical = false;       // L
    std::vector<PdfValue> items;  // A

    static PdfValue str(std::string_view s) { PdfValue v; v.type = 'C'; v.text = s; return v; }
    static PdfValue num(double n) { PdfValue v; v.type = 'N'; v.number = n; return v; }
    static PdfValue logic(bool b) { PdfValue v; v.type = 'L'; v.logical = b; return v; }
    static PdfValue date(std::string_view yyyymmdd) { PdfValue v; v.type = 'D'; v.text = yyyymmdd; return v; }
    static PdfValue array(std::vector<PdfValue> a) { PdfValue v; v.type = 'A'; v.items = std::move(a); return v; }

    bool operator==(const PdfValue&) const = default;
};

// The bytes of one value (arrays with their elements). Throws PdfError when
// a text or an array is longer than the 2-byte length can hold.
std::string WRITEDATA(const PdfValue& value);

// Writes `values` as one array to `file`, replacing it in one step.
void ARRAY2FILE(const std::filesystem::path& file, const std::vector<PdfValue>& values);

// Reads the array written by ARRAY2FILE. Reading stops at a short read: a
// cut file gives the elements read whole before the cut. Throws PdfError
// when the file cannot be read.
std::vector<PdfValue> FILE2ARRAY(const std::filesystem::path& file);

// Parses the bytes of one value from `data` at `pos`; false at a short read.
bool readValue(std::string_view data, size_t& pos, PdfValue& out);

}  // namespace zq::forms
