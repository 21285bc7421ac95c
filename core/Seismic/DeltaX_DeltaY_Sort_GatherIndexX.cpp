/*
 * Holds one x index of the staging store in two roles. When feeding, append encodes traces into
 * m_pending and flush writes them as equal-length records to the end of the column file. When
 * reading, the constructor loads a file that already exists, sorts it by iy and fills the parallel
 * run vectors. Pending traces do not show up in those runs, which are built only by load.
 */
#include "Seismic/DeltaX_DeltaY_Sort_GatherIndexX.h"

#include "Seismic/DeltaX_DeltaY_Sort_Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/deltax_deltay_sort";
}

DeltaX_DeltaY_Sort_GatherIndexX::DeltaX_DeltaY_Sort_GatherIndexX(const std::string& folder, int32_t ix,
                                                                 int32_t bytesPerTrace)
    : m_folder(folder), m_ix(ix), m_bytesPerTrace(bytesPerTrace)
{
    // The names must be set first, since both the existence check and load use m_dataPath.
    prepFileNames();
    // The column lookup (".sort") is written by nothing and used by nothing, so it is not read.
    if (QuandorFileSystem::singleton().file_exists(m_dataPath))
        load();
}

std::string DeltaX_DeltaY_Sort_GatherIndexX::columnPath(const std::string& folder, int32_t ix)
{
    // The added 1000000 keeps a minus sign out of the name for ix down to -1000000: -3 gives
    // IndexX_999997.data and 12 gives IndexX_1000012.data. The sum is made in 64 bits so that a
    // clamped ix of INT32_MAX cannot overflow.
    return folder + "/IndexX_" + std::to_string(static_cast<int64_t>(ix) + 1000000) + ".data";
}

void DeltaX_DeltaY_Sort_GatherIndexX::prepFileNames()
{
    m_dataPath = columnPath(m_folder, m_ix);
    m_sortPath = m_folder + "/IndexX_" + std::to_string(static_cast<int64_t>(m_ix) + 1000000) + ".sort";
}

void DeltaX_DeltaY_Sort_GatherIndexX::append(int64_t id, int32_t shotID, int32_t stationID, int32_t ix, int32_t iy,
                                             const std::shared_ptr<Array_Float_1D>& samples)
{
    // The trace object turns the floats into 16-bit codes here, so a waiting trace does not hold
    // on to the caller's sample array.
    m_pending.push_back(std::make_shared<DeltaX_DeltaY_Sort_Trace>(id, shotID, stationID, ix, iy, samples));
}

void DeltaX_DeltaY_Sort_GatherIndexX::flush(int32_t threshold)
{
    // The comparison is strict: with a threshold of 1000, exactly 1000 traces keep waiting. A
    // threshold of 0 writes whatever is pending.
    if (static_cast<int64_t>(m_pending.size()) <= threshold || m_pending.empty())
        return;
    const uint64_t recordLength = m_bytesPerTrace > 0 ? static_cast<uint64_t>(m_bytesPerTrace) : 0;
    auto buffer = Buffer::instance(std::max<uint64_t>(100000, recordLength * m_pending.size()));
    for (const auto& trace : m_pending) {
        trace->serialize(buffer);
        // Each record must end on a multiple of m_bytesPerTrace. With 2040 bytes per trace, three
        // traces end at 6120 and leave remainder 0. Without a positive length any written byte
        // counts as a mismatch. The check comes before the append to the file.
        const uint64_t check = recordLength > 0 ? buffer->m_position % recordLength : buffer->m_position;
        if (check != 0) {
            Errors::printLine("DeltaX_DeltaY_Sort_GatherIndexX::flush  check " + std::to_string(check)
                              + " BytesPerTrace " + std::to_string(m_bytesPerTrace) + " b->position() "
                              + std::to_string(buffer->m_position));
            Errors::fatal("check != 0", __LINE__, kSource);
        }
    }
    m_pending.clear();
    QuandorFileSystem::singleton().buffer_append(m_dataPath, buffer, buffer->m_position);
}

void DeltaX_DeltaY_Sort_GatherIndexX::load()
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(m_dataPath);
    buffer->m_position = 0;
    while (record_bytesLeft(*buffer) > 0) {
        auto trace = std::make_shared<DeltaX_DeltaY_Sort_Trace>(buffer);
        // The trace reader has reported a damaged record; what follows it cannot be found.
        if (!trace->m_ok)
            break;
        m_sorted.push_back(trace);
    }
    // Stable, so traces of one bin keep the order they were appended in.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), sortTracesByID);

    int64_t current = -1000000000;
    // Sorted iy values -1, -1, 0, 2, 2, 2 give m_runIY -1, 0, 2 with starts 0, 2, 3 and lengths 2,
    // 1, 3. The test for an empty m_runLength makes the first trace open a run even if its iy
    // equals the starting value of current.
    for (size_t i = 0; i < m_sorted.size(); ++i) {
        const int32_t iy = m_sorted[i]->m_iy;
        if (iy == current && !m_runLength.empty()) {
            ++m_runLength.back();
            continue;
        }
        if (iy < current)
            Errors::handle("Bad index", __LINE__, kSource);
        current = iy;
        m_runIY.push_back(iy);
        m_runStart.push_back(static_cast<int32_t>(i));
        m_runLength.push_back(1);
    }
}

} // namespace Velmora
