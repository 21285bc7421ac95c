#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Bounds;
class Buffer;
class Column_Double;
class Column_Int64;
class Table;

// Where straight source-to-receiver rays run, before a model grid exists: each ray is sampled
// into square bins that keep how many samples fell in them and the shortest and longest ray
// seen there. One row of the "Crude" table per bin, in the order the bins were first met; the
// hashed map (BinMap) finds a bin's row, and a cache by index the rows where long rays run. A
// bin size that is not finite and above 0 leaves a coverage that is not valid and takes no rays.
class CrudeRayCoverage {
public:
    // Bin indices (p, q) to one word: the multipliers spread neighbouring bins over the table.
    struct BinHash {
        size_t operator()(const std::pair<int64_t, int64_t>& b) const
        {
            const uint64_t h = static_cast<uint64_t>(b.first) * 0x9E3779B97F4A7C15ull
                ^ (static_cast<uint64_t>(b.second) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };

    // Bin (p, q) → its row: one open-addressed array, at most half full, so that adding rays
    // takes no allocation per bin. Reads as the unordered map it stands for (operator[], at,
    // size). A coverage read from a record is mostly only walked row by row (a merge opening its
    // datasets): its map is made from the table's indices at the first lookup (any call but
    // empty()), as reading would have made it, a later row of a repeated bin standing. The table
    // of a read coverage is not edited but through the coverage, whose edits look the map up
    // first; a first lookup is not made by two threads at once.
    class BinMap {
    public:
        using Key = std::pair<int64_t, int64_t>;
        size_t size() const
        {
            settle();
            return m_count;
        }
        bool empty() const { return m_pending ? m_pendingRows == 0 : m_count == 0; }
        void clear();
        void reserve(size_t count);
        // The map of rows 0 … rows−1 of the table by these two Int64 columns, made when first
        // looked at.
        void defer(std::shared_ptr<Table> table, int64_t colX, int64_t colY, uint64_t rows);
        // The value of the bin, or null.
        const int64_t* find(int64_t p, int64_t q) const;
        // The value of the bin, made (0) when new; `made` says which.
        int64_t& emplace(int64_t p, int64_t q, bool& made);
        int64_t& operator[](const Key& b)
        {
            bool made = false;
            return emplace(b.first, b.second, made);
        }
        // The value of the bin; std::out_of_range when it is not mapped.
        const int64_t& at(const Key& b) const;

    private:
        struct Slot {
            int64_t p = 0;
            int64_t q = 0;
            int64_t value = 0;
            int64_t used = 0;
        };
        size_t slotOf(int64_t p, int64_t q) const;
        void grow(size_t slots) const;
        // Makes a deferred map.
        void settle() const
        {
            if (m_pending)
                build();
        }
        void build() const;
        int64_t& place(int64_t p, int64_t q, bool& made) const;

        mutable std::vector<Slot> m_slots;
        mutable size_t m_count = 0;
        mutable int m_shift = 64;
        mutable std::shared_ptr<Table> m_pending;
        int64_t m_pendingX = 0;
        int64_t m_pendingY = 0;
        uint64_t m_pendingRows = 0;
    };

    explicit CrudeRayCoverage(double binSize);
    explicit CrudeRayCoverage(const std::shared_ptr<Buffer>& buffer);
    ~CrudeRayCoverage();

    CrudeRayCoverage(const CrudeRayCoverage&) = delete;
    CrudeRayCoverage& operator=(const CrudeRayCoverage&) = delete;

    double binSize() const { return m_binSize; }
    void prepColumns();
    bool valid() const;

    void iter_prep() { m_iterRow = -1; }
    bool iter_next();

    void serialize(const std::shared_ptr<Buffer>& buffer);
    void print(const std::string& label);

    void add(double x1, double y1, double x2, double y2);
    bool check(double x, double y, int32_t radius);
    void merge(const std::shared_ptr<CrudeRayCoverage>& other);

    static constexpr int32_t Magic = 93946622;
    static constexpr int32_t Version = 1000;

    double m_binSize = 0;
    std::shared_ptr<Bounds> m_xBounds;
    std::shared_ptr<Bounds> m_yBounds;
    std::shared_ptr<Table> m_table;
    BinMap m_map;

    // ---- results of check() -------------------------------------------------------------------
    bool m_found = false;
    int64_t m_largestCount = 0;
    double m_smallestMinOffset = 1e20;
    double m_largestMaxOffset = 0;

    // ---- iteration ----------------------------------------------------------------------------
    int64_t m_iterRow = -1;
    double m_easting = 0;
    double m_northing = 0;
    double m_maxOffset = 0;
    double m_minOffset = 0;
    int64_t m_count = 0;

private:
    void makeEmpty();
    bool binSizeUsable() const;
    int64_t binIndex(double c) const;
    // The row of bin (p, q), made when new; the ranges grow by its centre.
    int64_t bin(int64_t p, int64_t q);
    // The cells a run of samples changes, where the columns are of the kinds the coverage makes
    // (null otherwise): reached without a call per cell.
    struct RunCells {
        Column_Double* minOffset = nullptr;
        Column_Double* maxOffset = nullptr;
        Column_Int64* count = nullptr;
    };
    RunCells runCells() const;
    // A run of `count` samples of one ray of length L in the bin of that row.
    void addSamples(int64_t row, double L, int64_t count, const RunCells& cells);
    // A long ray running closer to one axis than the diagonal: its bins taken run by run of one
    // index of the other axis, the samples of each bin counted from where its edges fall, every
    // sample near an edge placed as the sample loop places it. False (nothing added) where the
    // ray is not of that kind; the coverage is then the one of the sample loop in every byte.
    bool addAlongAxis(double x1, double y1, double dx, double dy, double L, int64_t m, const RunCells& cells);
    // Makes the row cache hold the box of bins p0 … p1, q0 … q1; false when it would be too large.
    bool cacheCovers(int64_t p0, int64_t p1, int64_t q0, int64_t q1);

    // Whether every bin of the map was made by bin() (not read from a record).
    bool m_binsMadeHere = true;
    // The rows of the bins of a box, by index (−1: not looked up yet), for bins made here: a
    // bin's row never changes once made, and the map stays the record of every bin.
    struct RowCache {
        int64_t p0 = 0;
        int64_t q0 = 0;
        int64_t width = 0;
        int64_t height = 0;
        std::vector<int32_t> rows;
    };
    RowCache m_cache;
    int64_t m_colEasting = 0;
    int64_t m_colNorthing = 0;
    int64_t m_colMinOffset = 0;
    int64_t m_colMaxOffset = 0;
    int64_t m_colIndexX = 0;
    int64_t m_colIndexY = 0;
    int64_t m_colCount = 0;
};

} // namespace Velmora
