// A loaded X12 file cut into its transaction sets, each numbered by its
// interchange (from 1 in the file) and its place in that interchange, as
// the scan keys number them.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12in/loader.hpp"
#include "x12in/queries.hpp"

namespace zq::x12tm {

struct NumberedSet {
    int interchange = 0, set = 0;
    std::size_t index = 0;   // 0-based in the file's set places
};

inline std::vector<NumberedSet> numberSets(const x12in::SegmentArray& a, const x12in::SetPlaces& places) {
    std::vector<NumberedSet> out;
    int ichg = 0, setNo = 0;
    std::size_t lastIsa = SIZE_MAX, counted = 0;
    for (std::size_t n = 0; n < places.sets.size(); ++n) {
        const auto& place = places.sets[n];
        if (place.isa != lastIsa) {
            // Interchanges count from the file's first ISA; one without
            // sets still takes its number.
            for (; counted <= place.isa && counted < a.size(); ++counted) ichg += a.kind(counted) == x12in::SegKind::ISA;
            lastIsa = place.isa;
            setNo = 0;
        }
        out.push_back({ichg, ++setNo, n});
    }
    return out;
}

// Files loaded once and their sets cut once, for runs that read many rows
// of the same files.
class LoadedFiles {
public:
    struct Set {
        x12in::SegmentArray segments;
        x12in::ItemIndex index;
        // The named fields over the set, made on first use.
        const x12in::Fields837& fields837() {
            if (!f837) f837 = std::make_unique<x12in::Fields837>(segments, index, x12in::ItemKind::File);
            return *f837;
        }
        const x12in::Fields835& fields835() {
            if (!f835) f835 = std::make_unique<x12in::Fields835>(segments, index, x12in::ItemKind::File);
            return *f835;
        }
        std::unique_ptr<x12in::Fields837> f837;
        std::unique_ptr<x12in::Fields835> f835;
    };
    // The set (interchange, set) of the file; nullptr when the file cannot
    // be loaded or has no such set.
    Set* set(const std::filesystem::path& file, int interchange, int set) {
        File& f = files_[file.string()];
        if (!f.loaded) {
            f.loaded = true;
            f.load = x12in::loadFile(file);
            if (f.load.x12) {
                f.places = x12in::setPlaces(f.load.segments);
                for (const NumberedSet& n : numberSets(f.load.segments, f.places))
                    f.where[{n.interchange, n.set}] = n.index;
            }
            ++loads_;
        }
        auto at = f.where.find({interchange, set});
        if (at == f.where.end()) return nullptr;
        auto& cut = f.sets[at->second];
        if (!cut) {
            cut = std::make_unique<Set>();
            cut->segments = x12in::CTL39424A(at->second + 1, f.load.segments, f.places);
            cut->index = x12in::CTL39400C(cut->segments, x12in::ItemKind::File);
        }
        return cut.get();
    }
    int loads() const { return loads_; }

private:
    struct File {
        bool loaded = false;
        x12in::LoadResult load;
        x12in::SetPlaces places;
        std::map<std::pair<int, int>, std::size_t> where;
        std::map<std::size_t, std::unique_ptr<Set>> sets;
    };
    std::map<std::string, File> files_;
    int loads_ = 0;
};

}  // namespace zq::x12tm
