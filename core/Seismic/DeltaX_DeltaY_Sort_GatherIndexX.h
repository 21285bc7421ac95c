#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class DeltaX_DeltaY_Sort_Trace;

// One column of an offset-vector staging store: the traces of one x index. Appended traces wait
// in memory and go to the column file in batches; a column read back is sorted by iy and
// described as runs of equal iy, one run per bin.
class DeltaX_DeltaY_Sort_GatherIndexX {
public:
    // Loads and sorts the column file when it exists.
    DeltaX_DeltaY_Sort_GatherIndexX(const std::string& folder, int32_t ix, int32_t bytesPerTrace);

    // The column file of ix in a staging folder ("IndexX_<ix + 1000000>.data").
    static std::string columnPath(const std::string& folder, int32_t ix);

    void prepFileNames();
    void append(int64_t id, int32_t shotID, int32_t stationID, int32_t ix, int32_t iy,
                const std::shared_ptr<Array_Float_1D>& samples);
    // Writes the pending traces when there are more than threshold of them.
    void flush(int32_t threshold);
    void finishAppending() {}

    std::string m_folder;
    std::string m_dataPath;
    std::string m_sortPath;
    int32_t m_ix = 0;
    int32_t m_bytesPerTrace = 0;

    std::vector<std::shared_ptr<DeltaX_DeltaY_Sort_Trace>> m_pending;

    // After loading: traces by iy and the runs of equal iy.
    std::vector<std::shared_ptr<DeltaX_DeltaY_Sort_Trace>> m_sorted;
    std::vector<int32_t> m_runIY;
    std::vector<int32_t> m_runStart;
    std::vector<int32_t> m_runLength;

private:
    void load();
};

} // namespace Velmora
