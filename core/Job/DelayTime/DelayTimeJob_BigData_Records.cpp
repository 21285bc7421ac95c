#include "Job/DelayTime/DelayTimeJob_BigData_Records.h"

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include <sys/mman.h>

namespace Velmora {

namespace {

const char* const kSource = "Job/DelayTime/delaytimejob_bigdata_records";

// The arrays a record's four values come from.
struct RecordSources {
    const float *delay, *velocity, *uphole, *water;
};

// Records of Stride floats, each its row's four values and its sums at zero, written whole with
// stores of a fixed size: a fill of a length known only at run time costs a library call per
// record.
template <size_t Stride>
void writeRecords(float* record, size_t rows, const RecordSources& from)
{
    for (size_t r = 0; r < rows; ++r, record += Stride) {
        float whole[Stride] = {};
        whole[0] = from.delay[r];
        whole[1] = from.velocity[r];
        whole[2] = from.uphole[r];
        whole[3] = from.water[r];
        std::memcpy(record, whole, sizeof whole);
    }
}

// Float k of each record of rows first … end − 1 into out[k][r], for as many sums as K, known
// when compiled: each record's adds are then a row of plain adds through pointers held in
// registers, where a count known only at run time reloads each slot's pointer for every record.
template <size_t K>
void addRecords(const std::array<double*, 8>& out, const float* record, int64_t first, int64_t end, int64_t stride)
{
    const std::array<double*, K> to = [&] {
        std::array<double*, K> a{};
        for (size_t k = 0; k < K; ++k)
            a[k] = out[k];
        return a;
    }();
    record += first * stride;
    for (int64_t r = first; r < end; ++r, record += stride)
        for (size_t k = 0; k < K; ++k)
            to[k][r] += static_cast<double>(record[k]);
}

} // namespace

DelayTimeJob_BigData_Records::~DelayTimeJob_BigData_Records()
{
    if (m_pages)
        ::munmap(m_pages, m_bytes);
}

float* DelayTimeJob_BigData_Records::fill(const DT_TableWrapper_Dataset& view, int32_t branches, int32_t stride)
{
    m_rows = std::max<int32_t>(0, view.m_rowCount);
    m_branches = std::clamp(branches, 0, std::max(0, view.m_branchCount));
    m_stride = std::max(4, stride);
    const auto rows = static_cast<size_t>(m_rows);
    const auto width = static_cast<size_t>(m_stride);
    // Every record is written whole below, its sums and padding at zero: the storage is not
    // cleared on every pass. Made for the widest record, it does not grow from pass to pass.
    const size_t bytes = static_cast<size_t>(m_branches) * rows * std::max<size_t>(width, MostStride) * sizeof(float);
    if (bytes > m_bytes) {
        if (m_pages)
            ::munmap(m_pages, m_bytes);
        m_pages = nullptr;
        m_bytes = 0;
        void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        m_pages = pages;
        m_bytes = bytes;
    }
    // Pages are aligned far beyond the 64 bytes a record's line needs.
    m_cells = static_cast<float*>(m_pages);
    for (int32_t b = 1; b <= m_branches; ++b) {
        const float* delay = view.m_values[DT_Key::DelayTime][b];
        const float* velocity = view.m_values[DT_Key::Velocity][b];
        float* record = m_cells + static_cast<size_t>(b - 1) * rows * width;
        const RecordSources from{delay, velocity, view.m_upholeCorr, view.m_waterBottomCorr};
        switch (width) {
        case 4:
            writeRecords<4>(record, rows, from);
            break;
        case 8:
            writeRecords<8>(record, rows, from);
            break;
        case 12:
            writeRecords<12>(record, rows, from);
            break;
        default:
            for (size_t r = 0; r < rows; ++r, record += width) {
                record[0] = delay[r];
                record[1] = velocity[r];
                record[2] = view.m_upholeCorr[r];
                record[3] = view.m_waterBottomCorr[r];
                std::fill(record + 4, record + width, 0.0f);
            }
        }
    }
    m_killed.assign((rows + 63) / 64, 0);
    for (size_t r = 0; r < rows; ++r)
        if (view.m_killed[r] != 0)
            m_killed[r >> 6] |= uint64_t(1) << (r & 63);
    return m_cells;
}

void DelayTimeJob_BigData_Records::addInto(DT_TableWrapper_Merge& wrapper, const int32_t* sumSlots, int32_t count,
                                           int32_t at, int32_t lastBranch, int64_t first, int64_t end) const
{
    if (count < 1 || at < 0 || at + count > m_stride)
        return;
    for (int32_t k = 0; k < count; ++k)
        if (sumSlots[k] < 0 || sumSlots[k] >= DT_TableWrapper_Merge::SumCount) {
            Errors::handle("bad sum slot " + std::to_string(sumSlots[k]), __LINE__, kSource);
            return;
        }
    const int32_t branches = std::min({lastBranch, m_branches, wrapper.m_branchCount});
    const int64_t stop = std::min<int64_t>({end, m_rows, wrapper.m_rowCount});
    first = std::max<int64_t>(first, 0);
    if (first >= stop)
        return;
    for (int32_t b = 1; b <= branches; ++b) {
        // Up to eight sumSlots at a time: a pass keeps no more.
        for (int32_t done = 0; done < count; done += 8) {
            const int32_t n = std::min(8, count - done);
            std::array<double*, 8> out{};
            for (int32_t k = 0; k < n; ++k)
                out[static_cast<size_t>(k)] = wrapper.m_sumData[sumSlots[done + k]][b];
            const float* records = record(b, 0) + at + done;
            switch (n) {
            case 2:
                addRecords<2>(out, records, first, stop, m_stride);
                break;
            case 3:
                addRecords<3>(out, records, first, stop, m_stride);
                break;
            case 4:
                addRecords<4>(out, records, first, stop, m_stride);
                break;
            case 8:
                addRecords<8>(out, records, first, stop, m_stride);
                break;
            default:
                for (int64_t r = first; r < stop; ++r)
                    for (int32_t k = 0; k < n; ++k)
                        out[static_cast<size_t>(k)][r] += static_cast<double>(records[r * m_stride + k]);
            }
        }
    }
}

} // namespace Velmora
