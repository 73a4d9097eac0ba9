// Queries over a loaded SegmentArray and the reshaping of one: merging the
// transaction sets of a one-interchange file, cutting out one interchange
// or one set. A reshape makes a new array over the same bytes and leaves
// the old one as it was; the caller builds a new ItemIndex afterwards.
//
// Every scan covers all entries, the last one included.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "x12in/segments.hpp"

namespace zq::x12in {

// Number of segments: "ISA" (id exactly ISA), "ST" (id exactly ST), "HL"
// (HL with HL03 = "22"), "NM185" (NM1 with NM101 = "85"); 0 for anything else.
std::size_t CTL39400AA(std::string_view what, const SegmentArray& a);

// Number of HL segments with HL03 = "20" (kind 1) or "22" (kind 2).
std::size_t CTL39400AN(const SegmentArray& a, int kind);

// Walks to the k-th segment (from 1) whose id is exactly `segId`, then
// answers from the first qualifying segment at or after it: what 1 ST01,
// 2 ISA13, 3 ST03, 4 ISA12 ("00401" as "4010", "00501" as "5010"), 10 NM103
// of an NM1*IL, 11 NM103 of an NM1*41; "" when none.
std::string CTL39400AB(const SegmentArray& a, std::size_t k, int what, std::string_view segId);

// Envelope values by name: TRANSACTIONSETDATE (BHT04), TRANSACTIONSETTIME
// (BHT05), INTERCHANGESENDERID (ISA06), INTERCHANGERECEIVERID (ISA08),
// APPLICATIONSENDERID (GS02), APPLICATIONRECEIVERID (GS03), each from the
// first such segment before the array's first HL; "" for other names.
std::string CTL39400AM(const SegmentArray& a, std::string_view name);

// File offset of the k-th HL with HL03 = "22" (kind 1), of the k-th CLP
// (kind 2) or of the array's last HL (kind 3); 0 when none.
std::uint64_t CTL39400AD(const SegmentArray& a, std::size_t k, int kind);

// All transaction sets of a one-interchange file read as one: the first set
// whole, then of the later sets only the segments that carry a set-item
// number, with slot 8 renumbered 1, 2, 3 ... across the sets.
SegmentArray CTL39400AH(const SegmentArray& a);

// The n-th interchange (from 1): from its ISA up to the segment before the
// next ISA. Empty when there is no such interchange.
SegmentArray CTL39405A(std::size_t n, const SegmentArray& a);

// The n-th transaction set (from 1) in an envelope of its own: the ISA and
// GS it lies in, its segments from ST to SE (or up to the next envelope
// segment when SE is missing), then the GE and IEA that follow it; its
// items numbered again from 1 in slots 8, 10 and 11 ("0" before the first).
// Empty when there is no such set.
SegmentArray CTL39424A(std::size_t n, const SegmentArray& a);

// Where each transaction set of an array lies (its ISA and GS, ST, last
// segment, and the GE and IEA that close it; a.size() when there is none),
// found in one pass. CTL39424A with the places cuts a set without walking
// the array again, so a walk over all sets of a file stays linear.
struct SetPlaces {
    struct Place {
        std::size_t isa, gs, st, last, ge, iea;
    };
    std::vector<Place> sets;
};
SetPlaces setPlaces(const SegmentArray& a);
SegmentArray CTL39424A(std::size_t n, const SegmentArray& a, const SetPlaces& places);

// One element of the parse parameters (PARSETYPE 1, SOURCEFILE 2,
// DESTINATIONFOLDER 3, PARSEOPTIONS 4, DESTINATIONFILE 5; X12TYPE gives
// `x12Type`); the key is compared in upper case; "" for other keys.
std::string CTL39400AV(std::string_view key, const std::vector<std::string>& parseParameters,
                       std::string_view x12Type);

}  // namespace zq::x12in
