#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Velmora {

class Array_Float_1D;
class Array_I32_1D;
class Buffer;
class CubicArrayInterpolator1D;
class DataStore;
class Gather;
class Table;

// A thin sample of common-midpoint gathers: traces whose midpoint lies near a node of a coarse
// square lattice, at most "Sparse_BinCount" per offset range and node, resampled to one time
// axis and kept as scaled 16-bit records, one file per node. Records wait in memory until save.
// No lock: one thread uses a store at a time.
class SparseCMPGatherManager {
public:
    // A new store in an existing folder; the options are saved as its "/options".
    SparseCMPGatherManager(const std::string& folder, const std::shared_ptr<DataStore>& options);
    // Opens a store: its "/options" and "/fold" when present.
    explicit SparseCMPGatherManager(const std::string& folder);
    ~SparseCMPGatherManager();

    void extractParams();
    std::string fileName(int32_t ix, int32_t iy) const;
    void append(const std::shared_ptr<Gather>& gather);
    void save();
    std::shared_ptr<Gather> gather(double x, double y);
    bool findNearest(double x, double y);
    std::shared_ptr<Table> locations();

    // Bytes of one record in a centre file: marker, length and the L-byte record.
    uint64_t storedRecordBytes() const { return 12 + recordBytes(); }
    uint64_t recordBytes() const { return 32 + 2 * static_cast<uint64_t>(m_samplesPerTrace); }

    static constexpr int32_t FoldMagic = 2888571;
    static constexpr int32_t FoldVersion = 1000;

    std::string m_folder;
    std::shared_ptr<DataStore> m_options;
    double m_minOffset = 0;
    double m_maxOffset = 20000;
    double m_centerSpacing = 10000;
    double m_radius = 200;
    double m_binSize = 50;
    int32_t m_binCount = 10;
    double m_traceLength = 2000;
    double m_digi = 4;
    double m_time0 = 0;
    int32_t m_offsetRanges = 0;   // B
    int32_t m_samplesPerTrace = 0; // n
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Array_I32_1D>> m_fold;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Buffer>> m_pending;
    double m_nearestX = 0;
    double m_nearestY = 0;

private:
    void readFold();
    // The nearest centre with a file closer than start; false when there is none.
    bool nearestCentre(double x, double y, double start, std::pair<int32_t, int32_t>& centre, double& distance);

    std::shared_ptr<CubicArrayInterpolator1D> m_interpolator;
    std::shared_ptr<Array_Float_1D> m_input;
    std::shared_ptr<Array_Float_1D> m_resampled;
};

} // namespace Velmora
