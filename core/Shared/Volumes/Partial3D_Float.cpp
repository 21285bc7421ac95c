/*
 * Stores a volume in which only some columns exist, as a table of column pointers where null means
 * absent. Columns are either single allocations made on demand or pieces of larger slabs, and
 * release has to tell the two apart. Records, copies, smoothing, arithmetic with other volumes and
 * the export folder all walk that table. Some methods take the recursive mutex and others read or
 * write the table without it, so code that shares a volume between threads must know which kind it
 * calls.
 */
#include "Shared/Volumes/Partial3D_Float.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/ColumnTable.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/HugePages.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Arrays/Tools_Array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace Velmora {

namespace {

const char* const kSource = "Shared/partial3d_float";
const char* const kRange = "index1 < 0 || index1 >= m_length1 || index2 < 0 || index2 >= m_length2";
const char* const kMissing = "(m_pData[index1][index2] == 0)";

// A record asking for more than this much column table or work column is damaged.
constexpr int64_t kMaxTableBytes = int64_t(1) << 30;

// The range and scale of one column in the 16-bit record form: codes -30000 (lo) to 30000 (hi).
struct Int16Coding {
    float lo = 0;
    float hi = 0;
    float f = 0;
    float base = 0; // 30000 - hi * f

    // Finds the column's extremes and widens them until they can be divided by. Because the upper
    // search starts just above 0, a column from -5 to -3 is coded over the range -5 to about 0.
    // NaN samples fail both comparisons and do not affect the range.
    explicit Int16Coding(const float* v, int32_t n)
    {
        float lo0 = 3.4028235e38f;
        float hi0 = 1.1754944e-38f; // the smallest positive normal float, as the form has always had
        for (int32_t k = 0; k < n; ++k) {
            if (v[k] < lo0)
                lo0 = v[k];
            if (v[k] > hi0)
                hi0 = v[k];
        }
        // Keeps the range at least about 2e-5 wide, so that a column of small equal values still
        // has a usable scale.
        const float mid = (lo0 + hi0) * 0.5f;
        lo = std::min(mid - 1e-5f, lo0);
        hi = std::max(mid + 1e-5f, hi0);
        // Large equal values: mid +- 1e-5 rounds back to mid and the scale would divide by zero.
        if (!(hi - lo > 0)) {
            // At 3000 neighbouring floats are about 0.00024 apart, so adding 1e-5 changes nothing;
            // the relative margin here is about 0.0029 and does.
            const float d = std::max(1e-5f, std::fabs(mid) * 9.5367431640625e-07f);
            lo = mid - d;
            hi = mid + d;
        }
        setScale();
    }

    // Used when reading: the same two ends give the same scale the writer had, so only lo and hi
    // need to be stored with the codes.
    Int16Coding(float lo_, float hi_) : lo(lo_), hi(hi_) { setScale(); }

    void setScale()
    {
        // A range of 0 to 6 gives f = 10000 and base = -30000: the value 1.5 becomes code -15000,
        // and value() turns it back into 15000 / 10000 = 1.5.
        f = 60000.0f / (hi - lo);
        base = 30000.0f - hi * f;
    }

    // NaN and values beyond the ends take the end codes instead of an undefined conversion.
    int16_t code(float v) const
    {
        const float c = v * f + base;
        // Written as a negated comparison because NaN fails every comparison and so lands here.
        if (!(c > -30000.0f))
            return -30000;
        if (c >= 30000.0f)
            return 30000;
        // The cast cuts toward zero, so a decoded sample can differ from the original by up to
        // about one code, (hi - lo) / 60000.
        return static_cast<int16_t>(static_cast<int32_t>(c));
    }

    float value(int16_t c) const { return (static_cast<float>(c) - base) / f; }
};

// A stream prints six significant digits, where std::to_string prints six decimals and would show
// a small slowness such as 0.0000012 as 0.000001.
std::string formatFloat(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

// Visits the samples of present columns in ascending i, j and k and passes each by reference, so
// op may change it. No lock is taken here.
template <typename Op>
void Partial3D_Float::forEachSample(Op op)
{
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            float* c = m_pData[i][j];
            if (!c)
                continue;
            for (int32_t k = 0; k < m_length3; ++k)
                op(c[k]);
        }
    }
}

// ---- Construction ----

Partial3D_Float::Partial3D_Float(int32_t length1, int32_t length2, int32_t length3)
{
    // Sizes below 1 are raised to 1, so a volume always has a table and columns of at least one
    // sample.
    allocate(std::max(length1, 1), std::max(length2, 1), std::max(length3, 1));
}

Partial3D_Float::Partial3D_Float(const std::shared_ptr<Buffer>& buffer)
{
    // A volume too large for the memory there is throws; what the read had made goes first,
    // as no destructor runs for a constructor that throws.
    try {
        readRecord(buffer);
    } catch (...) {
        release();
        m_work.reset();
        throw;
    }
}

Partial3D_Float::~Partial3D_Float()
{
    release();
}

std::shared_ptr<Partial3D_Float> Partial3D_Float::instance(int32_t length1, int32_t length2, int32_t length3)
{
    return std::make_shared<Partial3D_Float>(length1, length2, length3);
}

std::shared_ptr<Partial3D_Float> Partial3D_Float::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Partial3D_Float>(buffer);
}

void Partial3D_Float::allocate(int32_t length1, int32_t length2, int32_t length3)
{
    // The old table is released while the old lengths are still set, because destroying it needs
    // them.
    release();
    // The sizes follow the table, so that a table that could not be made is not freed as one.
    m_pData = ColumnTable::create<float>(length1, length2);
    m_length1 = length1;
    m_length2 = length2;
    m_length3 = length3;
    m_work = Array_Float_1D::instance(static_cast<uint64_t>(length3));
    m_work->confirm_length(static_cast<uint64_t>(length3));
    m_cIndexCreated = false;
    // The offset table is sized by the first two lengths, so it is dropped and rebuilt by the next
    // createC.
    m_cIndex.clear();
}

void Partial3D_Float::release()
{
    // The table goes before the slabs: the predicate still needs m_slabs to tell columns to be
    // deleted one by one from pointers into the middle of a slab, which must not be deleted.
    ColumnTable::destroy(m_pData, m_length1, m_length2, [this](const float* c) { return !inSlab(c); });
    for (const auto& slab : m_slabs)
        std::free(slab.first);
    m_slabs.clear();
}

bool Partial3D_Float::inSlab(const float* c) const
{
    // Compares against the start and one past the end of each slab. The search is linear, which
    // suits few large slabs rather than one per column.
    for (const auto& slab : m_slabs)
        if (c >= slab.first && c < slab.first + slab.second)
            return true;
    return false;
}

// The block is entered in m_slabs, which makes release its owner; callers only hand out pieces of
// it and never free them.
float* Partial3D_Float::slab(uint64_t floats)
{
    // One block for the columns of a record: a large one is aligned to and backed by huge pages
    // where the system offers them, which makes reading a big volume about twice as fast.
    void* block = allocateHugeBacked(std::max<uint64_t>(floats, 1) * sizeof(float));
    m_slabs.emplace_back(static_cast<float*>(block), floats);
    return static_cast<float*>(block);
}

// Creates the wanted missing columns in a single allocation. Three missing columns of 500 samples
// share one block of 1500 floats and start at 0, 500 and 1000. The predicate is asked only about
// absent columns and runs with the mutex held.
void Partial3D_Float::createZeroColumns(const std::function<bool(int32_t i, int32_t j)>& wanted)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<float**> absent;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (!m_pData[i][j] && wanted(i, j))
                absent.push_back(&m_pData[i][j]);
    if (absent.empty())
        return;
    const uint64_t n3 = static_cast<uint64_t>(std::max(m_length3, 1));
    // calloc's zeros: fresh pages from the system, not written here.
    auto* block = static_cast<float*>(std::calloc(absent.size() * n3, sizeof(float)));
    // The table has not been touched yet, so a failure here leaves the volume as it was.
    if (!block)
        throw std::bad_alloc();
    adviseHugePages(block, absent.size() * n3 * sizeof(float));
    m_slabs.emplace_back(block, absent.size() * n3);
    // The addresses collected above point into the table itself, so this fills the entries without
    // searching for them again.
    for (size_t k = 0; k < absent.size(); ++k)
        *absent[k] = block + k * n3;
}

// Returns the column, creating it with zeros when absent. The indices must already be checked, as
// the table is read directly.
float* Partial3D_Float::column(int32_t i, int32_t j)
{
    float* c = m_pData[i][j];
    if (c)
        return c;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Tested again under the lock: another thread may have made the column since the first look,
    // and a second allocation would replace that thread's samples.
    if (!m_pData[i][j])
        m_pData[i][j] = new float[static_cast<size_t>(m_length3)]();
    return m_pData[i][j];
}

void Partial3D_Float::remove(int32_t i, int32_t j)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!inside(i, j) || !m_pData[i][j])
        return;
    // A slab column only loses its table entry; its memory comes back when release frees the whole
    // slab.
    if (!inSlab(m_pData[i][j]))
        delete[] m_pData[i][j];
    m_pData[i][j] = nullptr;
    // The offsets of the last createC no longer describe the present columns, so getCIndices
    // refuses until createC runs again.
    m_cIndexCreated = false;
}

// ---- Records ----

uint64_t Partial3D_Float::recordSize(int32_t version)
{
    // The header is six 32-bit integers, 24 bytes. A column of 100 samples adds 8 + 400 = 408
    // bytes as floats, or 16 + 200 = 216 in the 16-bit form, which also stores the two ends of its
    // range.
    const uint64_t entry = version == VersionInt16 ? 16 + 2 * static_cast<uint64_t>(m_length3)
                                                   : 8 + 4 * static_cast<uint64_t>(m_length3);
    return 24 + static_cast<uint64_t>(validCount()) * entry;
}

// Reads any of the three sample forms. The order is header, plausibility of the sizes, room for
// every entry, and only then the real allocation, so that a damaged record cannot ask for absurd
// amounts of memory or be loaded in part.
void Partial3D_Float::readRecord(const std::shared_ptr<Buffer>& buffer)
{
    // Whatever is rejected leaves a usable, empty volume.
    allocate(1, 1, 1);
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != Version && version != VersionInt16 && version != VersionFloats) {
        Errors::handle("version", __LINE__, kSource);
        return;
    }
    // The sizes and the count must all be there: read past the end they would be zeros, and a
    // count of zero would make a cut record read as an empty volume.
    if (record_bytesLeft(*buffer) < 16) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    const int32_t n1 = buffer->getInt32();
    const int32_t n2 = buffer->getInt32();
    const int32_t n3 = buffer->getInt32();
    const int32_t count = buffer->getInt32();
    const bool sizesOk = n1 >= 1 && n2 >= 1 && n3 >= 1
        && static_cast<int64_t>(n1) * n2 * static_cast<int64_t>(sizeof(float*)) <= kMaxTableBytes
        && static_cast<int64_t>(n3) * 4 <= kMaxTableBytes;
    const uint64_t sampleBytes = version == VersionInt16 ? 2 * static_cast<uint64_t>(n3) : 4 * static_cast<uint64_t>(n3);
    // sampleBytes comes from an unchecked n3, which may be negative and then huge as an unsigned
    // number, so it is counted only once the sizes have passed.
    const uint64_t entryBytes = (version == VersionInt16 ? 16 : 8) + (sizesOk ? sampleBytes : 0);
    if (!sizesOk || !record_fits(*buffer, count, entryBytes)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    allocate(n1, n2, n3);
    int64_t outside = 0;
    // One slab serves all entries, entry e owning the piece at e * n3. The piece of an entry that
    // is refused or repeated stays unused.
    float* block = count > 0 ? slab(static_cast<uint64_t>(count) * static_cast<uint64_t>(n3)) : nullptr;
    std::vector<int16_t> codes(version == VersionInt16 ? static_cast<size_t>(n3) : 0);
    for (int32_t e = 0; e < count; ++e) {
        const int32_t i = buffer->getInt32();
        const int32_t j = buffer->getInt32();
        if (!inside(i, j)) {
            ++outside;
            // Steps over the samples, and in the 16-bit form also the two range ends, so that
            // reading resumes at the next entry.
            buffer->m_position += sampleBytes + (version == VersionInt16 ? 8 : 0);
            continue;
        }
        // A fresh volume: no other thread sees it yet, and every sample is written below.
        float*& c = m_pData[i][j];
        // A position that occurs twice keeps its first piece, and the later samples overwrite the
        // earlier ones.
        if (!c)
            c = block + static_cast<size_t>(e) * static_cast<size_t>(n3);
        if (version == Version) {
            // The samples are the bytes of the floats as they lie in memory; record_fits has
            // checked that they are all there.
            std::memcpy(c, buffer->m_array + buffer->m_position, sampleBytes);
            buffer->m_position += sampleBytes;
        } else if (version == VersionFloats) {
            for (int32_t k = 0; k < n3; ++k)
                c[k] = buffer->getFloatIEEE();
        } else {
            const float lo = buffer->getFloatIEEE();
            const float hi = buffer->getFloatIEEE();
            // The ends are read before the codes because the codes mean nothing without the scale
            // built from them.
            const Int16Coding coding(lo, hi);
            // Raw bytes, as the writer leaves them, whatever the buffer's byte order.
            std::memcpy(codes.data(), buffer->m_array + buffer->m_position, sampleBytes);
            buffer->m_position += sampleBytes;
            for (int32_t k = 0; k < n3; ++k)
                c[k] = coding.value(codes[static_cast<size_t>(k)]);
        }
    }
    // One report for the record, however many of its entries lie outside it.
    if (outside > 0)
        Errors::handle(kRange, __LINE__, kSource);
}

// Reads only the sizes of a record lying at the given position, without building a volume. The 20
// bytes cover the magic, the version and the three lengths; the version is not compared. On
// failure all three sizes are 0.
bool Partial3D_Float::record_sizes(Buffer& buffer, uint64_t position, int32_t& n1, int32_t& n2, int32_t& n3)
{
    n1 = n2 = n3 = 0;
    if (record_bytesLeftAt(buffer, position) < 20 || buffer.getInt32(position) != Magic)
        return false;
    n1 = buffer.getInt32(position + 8);
    n2 = buffer.getInt32(position + 12);
    n3 = buffer.getInt32(position + 16);
    return true;
}

void Partial3D_Float::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (buffer)
        serializeWindow(*buffer, 0, 0, m_length1, m_length2);
}

void Partial3D_Float::serializeTo(Buffer& out)
{
    serializeWindow(out, 0, 0, m_length1, m_length2);
}

void Partial3D_Float::serializeTo(RecordStream& out)
{
    serializeWindow(out, 0, 0, m_length1, m_length2);
}

// Writes the part of the volume that starts at (i0, j0) as a record of its own, with indices
// counted from the corner. The header states the full requested size even at the edge: for length
// 250, i0 = 200 and count1 = 100, it says 100 and the rows from 50 on are simply absent. The
// corner must not be negative.
template <typename Out>
void Partial3D_Float::serializeWindow(Out& out, int32_t i0, int32_t j0, int32_t count1, int32_t count2)
{
    const int32_t lastI = std::min(m_length1, i0 + count1);
    const int32_t lastJ = std::min(m_length2, j0 + count2);
    // The header carries the number of columns, so they are counted before any is written. The
    // table must not change between this pass and the writing pass, or the count would not match
    // the entries.
    int64_t count = 0;
    for (int32_t i = i0; i < lastI; ++i)
        for (int32_t j = j0; j < lastJ; ++j)
            count += m_pData[i][j] ? 1 : 0;
    const uint64_t bytes = 4 * static_cast<uint64_t>(m_length3);
    record_reserve(out, 24 + static_cast<uint64_t>(count) * (8 + bytes));
    out.putInt32(Magic);
    out.putInt32(Version);
    out.putInt32(count1);
    out.putInt32(count2);
    out.putInt32(m_length3);
    out.putInt32(static_cast<int32_t>(count));
    for (int32_t i = i0; i < lastI; ++i) {
        for (int32_t j = j0; j < lastJ; ++j) {
            const float* c = m_pData[i][j];
            if (!c)
                continue;
            out.putInt32(i - i0);
            out.putInt32(j - j0);
            // The samples go out as the bytes of the floats in memory, whatever order the
            // buffer gives its integers.
            if constexpr (std::is_same_v<Out, Buffer>) {
                // A raw copy does not grow the buffer; it relies on the room reserved above, and
                // the position has to be moved by hand.
                std::memcpy(out.m_array + out.m_position, c, bytes);
                out.m_position += bytes;
            } else {
                out.putBytes(c, bytes);
            }
        }
    }
}

// The template's body is visible only in this source file, so the two kinds of output are
// instantiated here for callers elsewhere.
template void Partial3D_Float::serializeWindow<Buffer>(Buffer&, int32_t, int32_t, int32_t, int32_t);
template void Partial3D_Float::serializeWindow<RecordStream>(RecordStream&, int32_t, int32_t, int32_t, int32_t);

// Writes the compact form, which loses precision: each column is scaled by its own range, so one
// from 1500 to 4500 is stored in steps of 3000 / 60000 = 0.05.
void Partial3D_Float::serialize_int16(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    const int64_t count = validCount();
    // All the room is made up front, since the codes are copied in raw below.
    buffer->setMinimumLength_expand(buffer->m_position + recordSize(VersionInt16));
    buffer->putInt32(Magic);
    buffer->putInt32(VersionInt16);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    buffer->putInt32(m_length3);
    buffer->putInt32(static_cast<int32_t>(count));
    std::vector<int16_t> codes(static_cast<size_t>(m_length3));
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float* c = m_pData[i][j];
            if (!c)
                continue;
            // The coding is built per column, so one column with extreme values does not coarsen
            // the others.
            const Int16Coding coding(c, m_length3);
            for (int32_t k = 0; k < m_length3; ++k)
                codes[static_cast<size_t>(k)] = coding.code(c[k]);
            buffer->putInt32(i);
            buffer->putInt32(j);
            buffer->putFloatIEEE(coding.lo);
            buffer->putFloatIEEE(coding.hi);
            std::memcpy(buffer->m_array + buffer->m_position, codes.data(), 2 * static_cast<uint64_t>(m_length3));
            buffer->m_position += 2 * static_cast<uint64_t>(m_length3);
        }
    }
}

void Partial3D_Float::save(const std::string& path)
{
    // The whole record is built in memory before it is written, so saving needs room for about a
    // second copy of the volume; the export folder streams its records instead.
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

// ---- Copies ----

std::shared_ptr<Partial3D_Float> Partial3D_Float::clone()
{
    // Column by column: the same volume the record would give, without the round trip.
    auto copy = instance(m_length1, m_length2, m_length3);
    // column is called only for present source columns, so absent ones stay absent in the copy.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (const float* c = m_pData[i][j])
                std::copy_n(c, m_length3, copy->column(i, j));
    return copy;
}

// Copies a window into a new volume of exactly the requested size. The window may reach past any
// side: with i0 = -2 the first two rows have no source and stay absent, and row 2 takes the
// source's row 0.
std::shared_ptr<Partial3D_Float> Partial3D_Float::subset(int32_t i0, int32_t j0, int32_t count1, int32_t count2)
{
    auto part = instance(count1, count2, m_length3);
    for (int32_t a = 0; a < part->m_length1; ++a) {
        for (int32_t b = 0; b < part->m_length2; ++b) {
            // Added in 64 bits because a corner near the int32 limit plus the offset would
            // overflow.
            const int64_t i = static_cast<int64_t>(i0) + a;
            const int64_t j = static_cast<int64_t>(j0) + b;
            if (i < 0 || j < 0 || i >= m_length1 || j >= m_length2)
                continue;
            if (const float* c = m_pData[i][j])
                std::copy_n(c, m_length3, part->column(a, b));
        }
    }
    return part;
}

// Shortens the columns by a factor d, each new sample being the mean of the old ones around t * d.
// With d = 4 and 10 samples there are two: the first averages samples 0 to 2, the second samples 2
// to 6.
std::shared_ptr<Partial3D_Float> Partial3D_Float::clone_vertical_decimation(int32_t d)
{
    // A factor below 2 changes nothing, and 0 would divide by zero below.
    if (d < 2)
        return clone();
    const int32_t length = m_length3 / d;
    const int32_t h = d / 2;
    // More than the column's length: one sample, holding 0.
    auto out = instance(m_length1, m_length2, std::max(length, 1));
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float* c = m_pData[i][j];
            if (!c)
                continue;
            float* target = out->column(i, j);
            for (int32_t t = 0; t < length; ++t) {
                const int32_t first = std::max(0, t * d - h);
                const int32_t last = std::min(t * d + h, m_length3 - 1);
                double sum = 0;
                for (int32_t k = first; k <= last; ++k)
                    sum += c[k];
                // Divides by the samples really inside the column, so the shortened window at the
                // start does not pull the mean toward 0.
                target[t] = static_cast<float>(sum / (last - first + 1));
            }
        }
    }
    return out;
}

// ---- Locked column access ----

bool Partial3D_Float::valid(int32_t i, int32_t j)
{
    // The mutex is recursive because methods that already hold it, such as valid_radius and the
    // profile inserts, call this one.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return inside(i, j) && m_pData[i][j] != nullptr;
}

// True only when every column of the rectangle (2 * ri + 1 by 2 * rj + 1) around (i, j) exists. A
// rectangle reaching over the edge of the volume is therefore false.
bool Partial3D_Float::valid_radius(int32_t i, int32_t j, int32_t ri, int32_t rj)
{
    // A negative radius describes an empty rectangle, in which no column can be missing.
    if (ri < 0 || rj < 0)
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int64_t a = static_cast<int64_t>(i) - ri; a <= static_cast<int64_t>(i) + ri; ++a)
        for (int64_t b = static_cast<int64_t>(j) - rj; b <= static_cast<int64_t>(j) + rj; ++b)
            if (a < 0 || b < 0 || a >= m_length1 || b >= m_length2 || !valid(static_cast<int32_t>(a), static_cast<int32_t>(b)))
                return false;
    return true;
}

// Common part of insert and insert_double. A present column is overwritten where it lies, so
// pointers to it stay usable; null values neither create nor change a column.
template <typename T>
void Partial3D_Float::insertColumn(int32_t i, int32_t j, const T* values)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return;
    }
    if (!values)
        return;
    // A new column is filled whole here: no need to clear it first.
    float* c = m_pData[i][j];
    if (!c)
        c = m_pData[i][j] = new float[static_cast<size_t>(m_length3)];
    if constexpr (std::is_same_v<T, float>)
        std::copy_n(values, m_length3, c);
    else
        for (int32_t k = 0; k < m_length3; ++k)
            c[k] = static_cast<float>(values[k]);
}

void Partial3D_Float::insert(int32_t i, int32_t j, const float* values)
{
    insertColumn(i, j, values);
}

// Tells two failures apart by what it leaves in out: an absent column gives zeros, while a bad
// index or a null out touches nothing. Neither is reported.
bool Partial3D_Float::extract(int32_t i, int32_t j, float* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!inside(i, j) || !out)
        return false;
    const float* c = m_pData[i][j];
    if (!c) {
        std::fill_n(out, m_length3, 0.0f);
        return false;
    }
    std::copy_n(c, m_length3, out);
    return true;
}

bool Partial3D_Float::extract_double(int32_t i, int32_t j, double* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Unlike extract, a bad index is reported here; out is left as it was.
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return false;
    }
    if (!out)
        return false;
    // Cleared before the column is looked up, so an absent one reads as zeros.
    std::fill_n(out, m_length3, 0.0);
    const float* c = m_pData[i][j];
    if (!c)
        return false;
    for (int32_t k = 0; k < m_length3; ++k)
        out[k] = c[k];
    return true;
}

void Partial3D_Float::insert_double(int32_t i, int32_t j, const double* values)
{
    insertColumn(i, j, values);
}

// ---- Direct sample access ----

float* Partial3D_Float::get(int32_t i, int32_t j)
{
    // A bad index still gets a writable pointer, to the volume's scratch column, so a caller that
    // writes without testing does no harm to real columns. What the scratch column holds is
    // whatever was last put there.
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return m_work->m_data;
    }
    // Asking for a column creates it, so this is not the way to test for presence; valid is.
    return column(i, j);
}

// The one check behind get, put and add for single samples. It never creates a column: an absent
// one is reported and gives null, on which those methods do nothing or return 0.
float* Partial3D_Float::presentSample(int32_t i, int32_t j, int32_t k)
{
    // The index along the column is checked too: a bad one would reach outside the column.
    if (!inside(i, j) || k < 0 || k >= m_length3) {
        Errors::handle(kRange, __LINE__, kSource);
        return nullptr;
    }
    if (!m_pData[i][j]) {
        Errors::handle(kMissing, __LINE__, kSource);
        return nullptr;
    }
    return &m_pData[i][j][k];
}

float Partial3D_Float::get(int32_t i, int32_t j, int32_t k)
{
    const float* s = presentSample(i, j, k);
    // The 0 of a refused read looks like a stored 0; only the report tells them apart.
    return s ? *s : 0;
}

void Partial3D_Float::put(int32_t i, int32_t j, int32_t k, float v)
{
    if (float* s = presentSample(i, j, k))
        *s = v;
}

void Partial3D_Float::add(int32_t i, int32_t j, int32_t k, float v)
{
    if (float* s = presentSample(i, j, k))
        *s += v;
}

// Adds to a sample and returns the new value, creating the column from zeros if needed. Only the
// creation is locked; the addition itself is not.
float Partial3D_Float::add_alloc(int32_t i, int32_t j, int32_t k, float v)
{
    if (!inside(i, j) || k < 0 || k >= m_length3) {
        Errors::handle(kRange, __LINE__, kSource);
        return 0;
    }
    float* c = column(i, j);
    c[k] += v;
    return c[k];
}

void Partial3D_Float::add(int32_t i, int32_t j, const float* values)
{
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return;
    }
    // Checked before column is called, so that null values do not leave a new column of zeros
    // behind.
    if (!values)
        return;
    float* c = column(i, j);
    for (int32_t k = 0; k < m_length3; ++k)
        c[k] += values[k];
}

float Partial3D_Float::min(int32_t i, int32_t j, float fallback)
{
    if (!valid(i, j))
        return fallback;
    // The search starts at 1e20, which is therefore the answer for a column with no sample below
    // it. NaN samples fail the comparison and are passed over.
    float m = 1e20f;
    const float* c = m_pData[i][j];
    for (int32_t k = 0; k < m_length3; ++k)
        if (c[k] < m)
            m = c[k];
    return m;
}

float Partial3D_Float::max(int32_t i, int32_t j, float fallback)
{
    if (!valid(i, j))
        return fallback;
    // Mirror image of min: starting at -1e20, the result is never lower than that, and NaN samples
    // are passed over.
    float m = -1e20f;
    const float* c = m_pData[i][j];
    for (int32_t k = 0; k < m_length3; ++k)
        if (c[k] > m)
            m = c[k];
    return m;
}

float Partial3D_Float::get_fractionalIndex(int32_t i, int32_t j, float x)
{
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return 0;
    }
    const float* c = m_pData[i][j];
    if (!c) {
        Errors::handle(kMissing, __LINE__, kSource);
        return 0;
    }
    // The function passed last returns its argument, so the stored samples enter the interpolation
    // unconverted.
    return fractionalSample(c, m_length3, x, [](float v) { return v; });
}

// ---- Sizes and the compact copy ----

int64_t Partial3D_Float::validCount()
{
    // Counted afresh by walking the table on each call; no running total is kept that creating or
    // removing a column would have to update.
    int64_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            count += m_pData[i][j] ? 1 : 0;
    return count;
}

int64_t Partial3D_Float::memory()
{
    // Four bytes per sample and eight for the pointer, for present columns only: 1000 columns of
    // 500 samples give 1000 * 2008 = 2,008,000. The table entries of absent columns are not
    // included.
    return validCount() * (static_cast<int64_t>(m_length3) * 4 + 8);
}

std::shared_ptr<Bounds> Partial3D_Float::dataRange()
{
    auto bounds = Bounds::instance();
    forEachSample([&bounds](float& v) { bounds->expand(v); });
    return bounds;
}

int64_t Partial3D_Float::sizeC()
{
    return validCount() * static_cast<int64_t>(m_length3) * 4;
}

// Packs the present columns one after another, in ascending i and then j, into a block the caller
// owns and must give back with std::free. Null means there was no memory. The matching offsets are
// read through getCIndices.
float* Partial3D_Float::createC()
{
    const int64_t bytes = sizeC();
    // malloc may return null for 0 bytes, which would look like a failure for an empty volume, so
    // at least one byte is asked for.
    float* block = static_cast<float*>(std::malloc(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
    if (!block)
        return nullptr;
    // The table is made once and refilled in place, so a pointer to it stays valid and always
    // matches the latest block.
    if (m_cIndex.empty())
        m_cIndex.assign(static_cast<size_t>(m_length1) * static_cast<size_t>(m_length2), 0);
    int64_t offset = 0;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float* c = m_pData[i][j];
            if (!c)
                continue;
            std::copy_n(c, m_length3, block + offset);
            // Offsets count floats, not bytes, and i runs fastest in this table although the
            // columns are packed with j fastest: with m_length1 = 3, column (2, 1) has entry 1 * 3
            // + 2 = 5. Entries of absent columns are not written, so an offset is no proof that a
            // column exists.
            m_cIndex[static_cast<size_t>(j) * static_cast<size_t>(m_length1) + static_cast<size_t>(i)] = offset;
            offset += m_length3;
        }
    }
    m_cIndexCreated = true;
    return block;
}

int64_t* Partial3D_Float::getCIndices()
{
    // Refused before the first createC, and again after a remove or a new allocation until createC
    // has been called.
    if (!m_cIndexCreated) {
        Errors::handle("c index array not created", __LINE__, kSource);
        return nullptr;
    }
    return m_cIndex.data();
}

// ---- Smoothing ----

namespace {

// One source column of a window sum: its samples, an optional weight per sample and the
// column's own weight. No samples: the column does not enter the sums.
struct SourceColumn {
    // Both pointers are borrowed from the volumes, whose columns must stay in place until the
    // averages are done.
    const float* values = nullptr;
    const float* weights = nullptr;
    double weight = 0;
};

// For every valid column of the volume, in ascending i and then j, the weighted average
//   sum(c * w[|di|] * w[|dj|] * v[|dk|] * x) / (eps + sum(c * w[|di|] * w[|dj|] * v[|dk|]))
// over the source columns within s nodes along i and j (and, with a vertical window, within b
// samples along the column), c being the column's weight times its sample weight. The weights
// are separable, so the sums are taken one axis at a time: partial sums of one target row
// along i, then along j for each target column, then along k. That costs O(s) per sample
// instead of O(s^2), and the results never feed back into the sources.
std::vector<float> windowAverages(const Partial3D_Float& volume, const std::vector<SourceColumn>& sources,
                                  const std::vector<double>& w, int32_t s, bool vertical, const std::vector<double>& v,
                                  int32_t b, double eps, bool sampleWeights)
{
    const int32_t n1 = volume.m_length1;
    const int32_t n2 = volume.m_length2;
    const size_t n3 = static_cast<size_t>(volume.m_length3);
    // Results hold the present columns only, packed in table order. Callers unpack them by walking
    // the table the same way, so the set of columns must be the same then.
    size_t targets = 0;
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            targets += volume.m_pData[i][j] ? 1 : 0;
    std::vector<float> results(targets * n3);
    std::vector<double> tx(static_cast<size_t>(n2) * n3);
    // With sample weights the weight sum differs at every k and needs as much room as the values;
    // otherwise one number per column is enough.
    std::vector<double> ty(sampleWeights ? static_cast<size_t>(n2) * n3 : static_cast<size_t>(n2));
    std::vector<double> sx(n3);
    std::vector<double> sy(sampleWeights ? n3 : 1);
    size_t out = 0;
    for (int32_t i = 0; i < n1; ++i) {
        bool any = false;
        // A row without a target column needs no partial sums, which spares the costliest step in
        // sparse volumes.
        for (int32_t j = 0; j < n2 && !any; ++j)
            any = volume.m_pData[i][j] != nullptr;
        if (!any)
            continue;
        std::fill(tx.begin(), tx.end(), 0.0);
        std::fill(ty.begin(), ty.end(), 0.0);
        // The window is cut at the edges of the volume. Dividing by the weights really met,
        // instead of a fixed total, keeps edge columns from being pulled toward 0.
        for (int32_t ii = std::max(0, i - s); ii <= std::min(n1 - 1, i + s); ++ii) {
            const double wi = w[static_cast<size_t>(std::abs(ii - i))];
            const SourceColumn* row = &sources[static_cast<size_t>(ii) * static_cast<size_t>(n2)];
            for (int32_t j = 0; j < n2; ++j) {
                const SourceColumn& c = row[j];
                // A source that is absent or has no weight enters neither sum, so a hole does not
                // count as a value of 0.
                if (!c.values || c.weight == 0)
                    continue;
                const double cw = wi * c.weight;
                double* t = &tx[static_cast<size_t>(j) * n3];
                const float* x = c.values;
                if (sampleWeights) {
                    double* u = &ty[static_cast<size_t>(j) * n3];
                    const float* y = c.weights;
                    for (size_t k = 0; k < n3; ++k) {
                        // The sample's weight goes into both sums, so a low weight reduces its
                        // influence without lowering the average.
                        const double yk = cw * y[k];
                        t[k] += yk * x[k];
                        u[k] += yk;
                    }
                } else {
                    for (size_t k = 0; k < n3; ++k)
                        t[k] += cw * x[k];
                    ty[static_cast<size_t>(j)] += cw;
                }
            }
        }
        for (int32_t j = 0; j < n2; ++j) {
            // Partial sums exist for absent columns as well, because their neighbours along j may
            // need them, but a result is made only for present ones.
            if (!volume.m_pData[i][j])
                continue;
            std::fill(sx.begin(), sx.end(), 0.0);
            std::fill(sy.begin(), sy.end(), 0.0);
            for (int32_t jj = std::max(0, j - s); jj <= std::min(n2 - 1, j + s); ++jj) {
                const double wj = w[static_cast<size_t>(std::abs(jj - j))];
                const double* t = &tx[static_cast<size_t>(jj) * n3];
                for (size_t k = 0; k < n3; ++k)
                    sx[k] += wj * t[k];
                if (sampleWeights) {
                    const double* u = &ty[static_cast<size_t>(jj) * n3];
                    for (size_t k = 0; k < n3; ++k)
                        sy[k] += wj * u[k];
                } else {
                    sy[0] += wj * ty[static_cast<size_t>(jj)];
                }
            }
            float* r = &results[out];
            out += n3;
            if (!vertical) {
                // eps keeps the division defined when no source has weight within reach; such a
                // result is 0. Beside ordinary weight sums it is too small to matter.
                for (size_t k = 0; k < n3; ++k)
                    r[k] = static_cast<float>(sx[k] / (eps + sy[sampleWeights ? k : 0]));
                continue;
            }
            const int64_t last = static_cast<int64_t>(n3) - 1;
            for (int64_t k = 0; k <= last; ++k) {
                double num = 0;
                double den = 0;
                // Numerator and denominator are smoothed along the column separately and divided
                // last. Averaging finished quotients instead would ignore how much weight each
                // level had.
                for (int64_t kk = std::max<int64_t>(0, k - b); kk <= std::min<int64_t>(last, k + b); ++kk) {
                    const double vk = v[static_cast<size_t>(std::abs(kk - k))];
                    num += vk * sx[static_cast<size_t>(kk)];
                    den += vk * sy[sampleWeights ? static_cast<size_t>(kk) : 0];
                }
                r[k] = static_cast<float>(num / (eps + den));
            }
        }
    }
    return results;
}

// The decay weights w[0..s] of half-width a.
std::vector<double> decayWeights(int32_t a, int32_t s)
{
    // The curve is asked for with more points than needed: a = 5 uses distances 0 to 12 and
    // requests 215. Distances beyond the curve would keep weight 0.
    const auto curve = Tools_Array::decay(static_cast<uint64_t>(a), 3 * static_cast<uint64_t>(a) + 200);
    std::vector<double> w(static_cast<size_t>(s) + 1, 0.0);
    for (size_t d = 0; d < w.size() && d < curve->length(); ++d)
        w[d] = curve->m_data[d];
    return w;
}

// The vertical weights 1, 1/3, 1/5, ... for |dk| = 0..b.
std::vector<double> verticalWeights(int32_t b)
{
    std::vector<double> v(static_cast<size_t>(std::max(b, -1) + 1));
    for (size_t d = 0; d < v.size(); ++d)
        v[d] = 0.5 / (static_cast<double>(d) + 0.5);
    return v;
}

} // namespace

// Smooths every level along i and j with equal column weights. The reach grows with the
// half-width: a = 3 takes in sources up to 8 nodes away, and a = 0 still up to 2.
void Partial3D_Float::smooth(int32_t a, float)
{
    a = std::max(a, 0);
    const int32_t s = 2 * a + 2;
    std::vector<SourceColumn> sources(static_cast<size_t>(m_length1) * static_cast<size_t>(m_length2));
    // The sources point at the volume's own columns, not at copies. That works because
    // windowAverages puts its results elsewhere, and nothing is written back until all of them are
    // finished.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            sources[static_cast<size_t>(i) * m_length2 + j] = {m_pData[i][j], nullptr, 1.0};
    const auto results = windowAverages(*this, sources, decayWeights(a, s), s, false, {}, 0, 1e-10, false);
    // at moves on only for present columns, in the same i and j order in which the results were
    // packed.
    size_t at = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (m_pData[i][j]) {
                insert(i, j, &results[at]);
                at += static_cast<size_t>(m_length3);
            }
}

// Smooths with a weight per column, so that well supported columns dominate. When the weight plane
// is missing, of another size or nowhere positive, the volume is smoothed without weights and the
// reason reported.
void Partial3D_Float::smooth(int32_t a, float ignored, const std::shared_ptr<Array_Float_2D>& weight, bool square)
{
    // At least 1, because the Gaussian below divides by e squared; at most 100, which bounds the
    // window and thus the running time.
    const int32_t e = std::clamp(a, 1, 100);
    if (!weight) {
        smooth(e, ignored);
        Errors::handle("weight.get() == nullptr", __LINE__, kSource);
        return;
    }
    if (weight->m_length1 != m_length1 || weight->m_length2 != m_length2) {
        smooth(e, ignored);
        Errors::handle("weight->length1() != m_length1 || weight->length2() != m_length2", __LINE__, kSource);
        return;
    }
    // The ranges are brought up to date before max is asked for, since the caller may have written
    // to the plane directly.
    weight->computeRanges();
    const double maxWeight = weight->max();
    // The negated test also catches a NaN maximum.
    if (!(maxWeight > 0)) {
        smooth(e, ignored);
        Errors::handle("maxWeight <= 0", __LINE__, kSource);
        return;
    }
    const int32_t s = e + 3;
    // The Gaussian falls to 1/5 at distance e; it is a product of one factor per axis.
    std::vector<double> g(static_cast<size_t>(s) + 1);
    // For e = 2 the factors at distances 0 to 3 are 1, 0.67, 0.2 and 0.027. Multiplying the
    // factors of the two axes gives the same fall-off in every direction, as exponents of a
    // Gaussian add.
    for (size_t d = 0; d < g.size(); ++d)
        g[d] = std::exp(-static_cast<double>(d * d) * std::log(5.0) / (static_cast<double>(e) * e));
    std::vector<SourceColumn> sources(static_cast<size_t>(m_length1) * static_cast<size_t>(m_length2));
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float wv = weight->m_data[i][j];
            // Negative and NaN weights count as 0, and the rest are scaled to just below 1. With
            // square set, a column at half the maximum weight counts about a quarter instead of a
            // half.
            double c = (wv > 0 ? wv : 0.0) / (maxWeight + 1e-5);
            if (square)
                c *= c;
            sources[static_cast<size_t>(i) * m_length2 + j] = {m_pData[i][j], nullptr, c};
        }
    }
    const auto results = windowAverages(*this, sources, g, s, false, {}, 0, 1e-10, false);
    size_t at = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (m_pData[i][j]) {
                insert(i, j, &results[at]);
                at += static_cast<size_t>(m_length3);
            }
}

void Partial3D_Float::smooth_hz(int32_t a, int32_t b)
{
    smooth_hzw(a, b, nullptr);
}

// Smooths along i and j and also along the columns, optionally with a weight for every sample.
// Column lengths must agree; the other two sizes may differ, since positions outside the weight
// volume count as having no weight.
void Partial3D_Float::smooth_hzw(int32_t a, int32_t b, const std::shared_ptr<Partial3D_Float>& weight)
{
    if (weight && weight->m_length3 != m_length3) {
        Errors::handle("Bad lengths", __LINE__, kSource);
        return;
    }
    a = std::max(a, 0);
    const int32_t s = 2 * a + 2;
    std::vector<SourceColumn> sources(static_cast<size_t>(m_length1) * static_cast<size_t>(m_length2));
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            SourceColumn& c = sources[static_cast<size_t>(i) * m_length2 + j];
            c = {m_pData[i][j], nullptr, 1.0};
            if (weight && c.values) {
                // A column without weights is taken out as a source but stays a target: it is
                // still replaced by the average of its weighted neighbours.
                c.weights = weight->valid(i, j) ? weight->m_pData[i][j] : nullptr;
                if (!c.weights)
                    c.values = nullptr;
            }
        }
    }
    const auto results =
        windowAverages(*this, sources, decayWeights(a, s), s, true, verticalWeights(b), b, 1e-12, weight != nullptr);
    // The averages are complete here, so overwriting the columns in place cannot feed smoothed
    // values back into the sums.
    size_t at = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (float* c = m_pData[i][j]) {
                std::copy_n(&results[at], m_length3, c);
                at += static_cast<size_t>(m_length3);
            }
}

// Refills the columns not marked as known, level by level, from those that are. The caller's mask
// is changed on the way: positions without a column are set to false.
void Partial3D_Float::interpolate(const std::shared_ptr<Array_Bool_2D>& known)
{
    // The gap filling needs a mask of the volume's grid; another one is refused once, up front.
    if (!known || known->m_length1 != m_length1 || known->m_length2 != m_length2) {
        Errors::handle("bad mask", __LINE__, kSource);
        return;
    }
    int64_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            // An absent column has no samples to offer, and the loop below reads every marked one
            // without testing for null.
            if (!m_pData[i][j])
                known->m_data[i][j] = false;
            count += known->m_data[i][j] ? 1 : 0;
        }
    }
    // With nothing known there is nothing to fill from, and the volume keeps its samples.
    if (count == 0)
        return;
    auto plane = Array_Float_2D::instance(m_length1, m_length2);
    for (int32_t k = 0; k < m_length3; ++k) {
        Errors::printLine("Sparse::interpolate " + std::to_string(k));
        // Each level gets its own copy of the marks, so whatever the gap filling does to them,
        // known still tells the original columns in the next level.
        auto marks = known->clone();
        plane->clear(0);
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                if (known->m_data[i][j])
                    plane->m_data[i][j] = m_pData[i][j][k];
        // The samples were stored directly into the array, so its remembered range no longer fits
        // them.
        plane->m_rangeStale = true;
        plane->interpolate(marks);
        // Only present columns that were not known take the filled value; known ones keep their
        // exact samples and absent ones stay absent.
        for (int32_t i = 0; i < m_length1; ++i)
            for (int32_t j = 0; j < m_length2; ++j)
                if (m_pData[i][j] && !known->m_data[i][j])
                    m_pData[i][j][k] = plane->m_data[i][j];
    }
}

// ---- Cell rules with another volume ----

bool Partial3D_Float::sameDepth(const std::shared_ptr<Partial3D_Float>& other, int32_t line)
{
    // Another column length would make every sample read of the other volume a report.
    if (other->m_length3 == m_length3)
        return true;
    // The report carries the line passed in, so it points at the method that was given the wrong
    // volume rather than at this helper.
    Errors::handle("Bad lengths", line, kSource);
    return false;
}

// Moves each sample toward a by the weight in w: 2000 with 3000 and weight 0.25 becomes 2250.
// Weights of 1 or more take a's value outright; weights of 0 or below and NaN leave the sample
// alone.
void Partial3D_Float::blend(const std::shared_ptr<Partial3D_Float>& a, const std::shared_ptr<Partial3D_Float>& w)
{
    if (!a || !w || !sameDepth(a, __LINE__) || !sameDepth(w, __LINE__))
        return;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            float* s = m_pData[i][j];
            if (!s)
                continue;
            // Both other volumes must have every column this one has. The first gap ends the whole
            // blend, with the columns before it already changed.
            if (!a->valid(i, j) || !w->valid(i, j)) {
                Errors::handle("input noy valid", __LINE__, kSource);
                return;
            }
            const float* av = a->m_pData[i][j];
            const float* wv = w->m_pData[i][j];
            for (int32_t k = 0; k < m_length3; ++k) {
                const float wk = wv[k];
                if (!(wk > 0))
                    continue;
                s[k] = wk < 1 ? s[k] * (1 - wk) + av[k] * wk : av[k];
            }
        }
    }
}

// Common loop of the sample by sample rules. It visits the columns present here and never creates
// any. Where a lacks a column, skipMissing decides between passing over it and stopping with a
// report; after a stop, earlier columns keep their new values.
template <typename Rule>
void Partial3D_Float::combine(const std::shared_ptr<Partial3D_Float>& a, bool skipMissing, Rule rule)
{
    if (!a || !sameDepth(a, __LINE__))
        return;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            float* s = m_pData[i][j];
            if (!s)
                continue;
            if (!a->valid(i, j)) {
                if (skipMissing)
                    continue;
                Errors::printLine("Sparse::add_sparse HUGE ERROR");
                Errors::handle("bad valid", __LINE__, kSource);
                return;
            }
            const float* av = a->m_pData[i][j];
            for (int32_t k = 0; k < m_length3; ++k)
                s[k] = rule(s[k], av[k]);
        }
    }
}

void Partial3D_Float::add_sparse(const std::shared_ptr<Partial3D_Float>& a, float x)
{
    // With false, a must cover every column present here.
    combine(a, false, [x](float s, float v) { return s + v * x; });
}

void Partial3D_Float::add_sparse_both_valid(const std::shared_ptr<Partial3D_Float>& a, float x)
{
    // With true, columns that only this volume has stay unchanged, which is the one difference
    // from add_sparse.
    combine(a, true, [x](float s, float v) { return s + v * x; });
}

void Partial3D_Float::min_sparse(const std::shared_ptr<Partial3D_Float>& a)
{
    // The argument order settles NaN: std::min returns its first argument when the comparison
    // fails, so a NaN here gives way to a's value and a NaN in a is taken over.
    combine(a, false, [](float s, float v) { return std::min(v, s); });
}

void Partial3D_Float::max_sparse(const std::shared_ptr<Partial3D_Float>& a)
{
    // As in min_sparse, a's value wins whenever either side is NaN.
    combine(a, false, [](float s, float v) { return std::max(v, s); });
}

void Partial3D_Float::copy_sparse(const std::shared_ptr<Partial3D_Float>& a)
{
    // Only columns that exist here are copied; columns found in a alone are not added.
    combine(a, false, [](float, float v) { return v; });
}

// ---- Profiles ----

bool Partial3D_Float::fitsLength3(uint64_t length) const
{
    // 1-D arrays hold at least 10 elements, so a shorter column takes the first of 10.
    const uint64_t n = static_cast<uint64_t>(m_length3);
    // A volume of 4 samples accepts arrays of 4 or 10 elements, and one of 20 samples only arrays
    // of 20.
    return length == n || (n < 10 && length == 10);
}

// Writes the same profile into every present column. An unusable profile is reported here, while
// insert with a profile returns silently.
void Partial3D_Float::setFromArray1D(const std::shared_ptr<Array_Float_1D>& profile)
{
    if (!profile) {
        Errors::handle("Bad array", __LINE__, kSource);
        return;
    }
    if (!fitsLength3(profile->length())) {
        Errors::handle("Bad lengths", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (float* c = m_pData[i][j])
                std::copy_n(profile->m_data, m_length3, c);
}

void Partial3D_Float::insert(const std::shared_ptr<Array_Float_1D>& profile)
{
    if (!profile || !fitsLength3(profile->length()))
        return;
    // Held over the whole loop, so that other threads using the lock see the profile in all
    // columns or in none; valid and insert take it again inside.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (valid(i, j))
                insert(i, j, profile->m_data);
}

void Partial3D_Float::insert(const std::shared_ptr<Array_Float_1D>& values, const std::shared_ptr<Array_Bool_1D>& mask)
{
    if (!values || !mask || !fitsLength3(values->length()) || !fitsLength3(mask->length()))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            if (!valid(i, j))
                continue;
            // Merges in the shared scratch column, which is why the lock must be held from here
            // until the insert. Samples outside the mask are written back with their own values.
            std::copy_n(m_pData[i][j], m_length3, m_work->m_data);
            for (int32_t k = 0; k < m_length3; ++k)
                if (mask->m_data[k])
                    m_work->m_data[k] = values->m_data[k];
            insert(i, j, m_work->m_data);
        }
    }
}

// Keeps each sample within p percent of the profile. For p = 10 the factors are 1.1 and 1 / 1.1,
// so a profile value of 2000 allows about 1818 to 2200.
void Partial3D_Float::constrainUsingArray1D(const std::shared_ptr<Array_Float_1D>& profile, float p)
{
    if (!profile) {
        Errors::handle("Bad array", __LINE__, kSource);
        return;
    }
    if (!fitsLength3(profile->length())) {
        Errors::handle("Bad lengths", __LINE__, kSource);
        return;
    }
    float b = 1 + p * 0.01f;
    float c = 1 / b;
    // A negative percentage leaves no room at all, so the samples become the profile itself. Above
    // 1000 percent the factors stop at 11 and 1/11.
    if (p < 0) {
        b = 1;
        c = 1;
    }
    if (p > 1000) {
        b = 11;
        c = 0.09090909f;
    }
    const float* q = profile->m_data;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (float* s = m_pData[i][j])
                for (int32_t k = 0; k < m_length3; ++k)
                    s[k] = std::max(q[k] * c, std::min(q[k] * b, s[k]));
}

// ---- Values ----

void Partial3D_Float::limit(float lo, float hi)
{
    // Differs from clip only in odd cases: if lo exceeds hi the result is hi, and a NaN sample
    // first becomes lo because std::max keeps its first argument.
    forEachSample([lo, hi](float& v) { v = std::min(hi, std::max(lo, v)); });
}

void Partial3D_Float::clip(float lo, float hi)
{
    // The upper end is applied first, so if lo exceeds hi the result is lo, and a NaN sample
    // becomes hi before the lower end is checked.
    forEachSample([lo, hi](float& v) { v = std::max(lo, std::min(hi, v)); });
}

void Partial3D_Float::clear(float value)
{
    forEachSample([value](float& v) { v = value; });
}

void Partial3D_Float::clear(float a, float b)
{
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            clear(i, j, a, b);
}

// Fills one column with a straight line that has a at the first sample and b at the last: 1500 and
// 3500 over five samples give 1500, 2000, 2500, 3000 and 3500. An absent column is not created.
void Partial3D_Float::clear(int32_t i, int32_t j, float a, float b)
{
    if (!valid(i, j))
        return;
    float* c = m_pData[i][j];
    // A single sample has no slope: it takes the start value.
    if (m_length3 == 1) {
        c[0] = a;
        return;
    }
    for (int32_t k = 0; k < m_length3; ++k)
        c[k] = static_cast<float>(k) * (b - a) / static_cast<float>(m_length3 - 1) + a;
}

void Partial3D_Float::clear_index3(int32_t k, float value)
{
    // A level outside the volume is ignored in silence; put_index3 is the variant that reports it.
    if (k < 0 || k >= m_length3)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (float* c = m_pData[i][j])
                c[k] = value;
}

void Partial3D_Float::put_index3(int32_t k, float value)
{
    if (k < 0 || k >= m_length3) {
        Errors::handle("index3", __LINE__, kSource);
        return;
    }
    clear_index3(k, value);
}

// Multiplies samples k1 to k2 by a factor that runs linearly from f1 to f2 and leaves the rest
// alone. From 1 at sample 10 to 2 at sample 20, sample 15 is multiplied by 1.5.
void Partial3D_Float::scalar(int32_t k1, float f1, int32_t k2, float f2)
{
    // k1 must be strictly below k2, as their difference is the divisor.
    if (!(k1 >= 0 && k1 < k2 && k2 < m_length3))
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (float* c = m_pData[i][j])
                for (int32_t k = k1; k <= k2; ++k)
                    c[k] *= f1 + static_cast<float>(k - k1) * (f2 - f1) / static_cast<float>(k2 - k1);
}

int64_t Partial3D_Float::NormalDeviates::next()
{
    // A multiplicative congruential generator. The modulus is prime, so a state from 1 to
    // 2147483646 never becomes 0, where the sequence would stick. The product stays far inside 64
    // bits.
    m_state = m_state * 16807 % 2147483647;
    return m_state;
}

// Joins two draws into one number from 0 up to but not including 1, the second draw giving the
// coarse part and the first the fine part. One draw alone would offer only about two billion
// distinct values.
double Partial3D_Float::NormalDeviates::uniform()
{
    const double range = 2147483646.0;
    const double x1 = static_cast<double>(next() - 1);
    const double x2 = static_cast<double>(next() - 1);
    const double u = (x1 + x2 * range) / (range * range);
    // The largest pair falls short of 1 by less than a double can show and rounds to 1.0, so it is
    // moved to the next value below.
    return u >= 1.0 ? std::nextafter(1.0, 0.0) : u;
}

// The polar method: a random point in the unit circle gives two independent normal deviates at
// once. One is returned and the other kept, so every second call draws no new numbers.
double Partial3D_Float::NormalDeviates::deviate()
{
    if (m_hasSaved) {
        m_hasSaved = false;
        return m_saved;
    }
    double u = 0;
    double v = 0;
    double s = 0;
    do {
        u = 2.0 * uniform() - 1.0;
        v = 2.0 * uniform() - 1.0;
        s = u * u + v * v;
    } while (s > 1.0 || s == 0.0);
    const double m = std::sqrt(-2 * std::log(s) / s);
    m_saved = u * m;
    m_hasSaved = true;
    return v * m;
}

void Partial3D_Float::noise(float sigma, float lo, float hi)
{
    NormalDeviates deviates;
    // The absolute value keeps the two limits in order for a negative sigma, as std::clamp
    // requires. A sigma of 20 never moves a sample by more than 100.
    const double limit = 5.0 * std::fabs(static_cast<double>(sigma));
    forEachSample([&](float& v) {
        const double z = std::clamp(static_cast<double>(sigma) * deviates.deviate(), -limit, limit);
        // The noisy value is cut to lo and hi last, so the range holds whatever the noise added.
        v = std::min(hi, std::max(lo, static_cast<float>(static_cast<double>(v) + z)));
    });
}

void Partial3D_Float::conversion_SlownessVel()
{
    forEachSample([](float& v) { v = velocityOf(v); });
}

// ---- Diagnostics ----

void Partial3D_Float::checkForCrap(const std::string& label, float replacement)
{
    int64_t count = 0;
    forEachSample([&](float& v) {
        // The second test can be true only for an infinity, since the constant is the largest
        // finite float. Bad samples are replaced in place and reported in one line with their
        // number.
        if (std::isnan(v) || std::fabs(v) > 3.4028235e38f) {
            v = replacement;
            ++count;
        }
    });
    if (count > 0)
        Errors::printLine(" Partial3D::checkForCrap ERRORS  " + label + "       num invalid values " + std::to_string(count));
}

void Partial3D_Float::print_mid_point(const std::string& label)
{
    // Integer halves: a length of 5 picks index 2. If that one column is absent nothing is
    // printed, even though others may exist.
    const int32_t i = m_length1 / 2;
    const int32_t j = m_length2 / 2;
    if (!valid(i, j))
        return;
    for (int32_t k = 0; k < m_length3; ++k)
        Errors::printLine("Partial3D_Float::print_mid_point  " + label + " n3 " + std::to_string(k) + " "
                          + formatFloat(m_pData[i][j][k]));
}

void Partial3D_Float::printRanges(const std::string& label)
{
    // The searches start from opposite extremes, so a volume without columns prints a low end
    // above the high end. NaN samples change neither.
    float lo = 1e38f;
    float hi = -1e38f;
    forEachSample([&](float& v) {
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    });
    Errors::printLine("Sparse::printRanges " + label + "  " + formatFloat(lo) + " - " + formatFloat(hi));
}

// ---- Planes ----

namespace {

// Whether a flag array of this length serves n positions (1-D arrays hold at least 10).
bool fitsFlags(uint64_t length, int32_t n)
{
    return length == static_cast<uint64_t>(n) || (n < 10 && length == 10);
}

} // namespace

void Partial3D_Float::extractPlane1(int32_t i, const std::shared_ptr<Array_Float_2D>& plane,
                                    const std::shared_ptr<Array_Bool_1D>& mask, float fill)
{
    extractColumnPlane(i, true, plane, mask, fill);
}

void Partial3D_Float::extractPlane2(int32_t j, const std::shared_ptr<Array_Float_2D>& plane,
                                    const std::shared_ptr<Array_Bool_1D>& mask, float fill)
{
    extractColumnPlane(j, false, plane, mask, fill);
}

// Serves both column planes. Row r of the plane is column (fixed, r) when alongJ is set and column
// (r, fixed) otherwise, with the samples running along the row. An absent column gives a row of
// fill and a false flag.
void Partial3D_Float::extractColumnPlane(int32_t fixed, bool alongJ, const std::shared_ptr<Array_Float_2D>& plane,
                                         const std::shared_ptr<Array_Bool_1D>& mask, float fill)
{
    if (!plane || !mask) {
        Errors::handle("", __LINE__, kSource);
        return;
    }
    // Flags start as false and only rows with a column are raised below, so nothing remains from
    // an earlier plane in reused arrays.
    mask->clear(false);
    plane->m_rangeStale = true;
    const int32_t fixedLength = alongJ ? m_length1 : m_length2;
    const int32_t rows = alongJ ? m_length2 : m_length1;
    // A refused call leaves the plane filled; an accepted one fills only the rows of absent
    // columns, the others being overwritten.
    const char* refusal = nullptr;
    if (fixed < 0 || fixed >= fixedLength)
        refusal = "";
    else if (plane->m_length1 != rows || !fitsFlags(mask->length(), rows))
        refusal = alongJ ? "array->length1() != m_length2" : "array->length1() != m_length1";
    else if (plane->m_length2 != m_length3)
        refusal = "array->length2() != m_length3";
    if (refusal) {
        plane->clear(fill);
        Errors::handle(refusal, __LINE__, kSource);
        return;
    }
    // Taken only for the copying; the checks before it read sizes, not columns.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int32_t r = 0; r < rows; ++r) {
        float* row = plane->m_data[r];
        if (const float* c = alongJ ? m_pData[fixed][r] : m_pData[r][fixed]) {
            mask->m_data[r] = true;
            std::copy_n(c, m_length3, row);
        } else {
            std::fill_n(row, m_length3, fill);
        }
    }
}

void Partial3D_Float::extractPlane3(int32_t k, const std::shared_ptr<Array_Float_2D>& plane,
                                    const std::shared_ptr<Array_Bool_2D>& mask, float fill)
{
    if (!plane || !mask) {
        Errors::handle("", __LINE__, kSource);
        return;
    }
    // Filled completely before the checks and the copying: absent columns keep fill, and a refused
    // call leaves no old plane behind.
    plane->clear(fill);
    plane->m_rangeStale = true;
    mask->clear(false);
    if (k < 0 || k >= m_length3) {
        Errors::handle("", __LINE__, kSource);
        return;
    }
    if (plane->m_length1 != m_length1 || mask->m_length1 != m_length1) {
        Errors::handle("array->length1() != m_length1", __LINE__, kSource);
        return;
    }
    if (plane->m_length2 != m_length2 || mask->m_length2 != m_length2) {
        Errors::handle("array->length2() != m_length2", __LINE__, kSource);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (int32_t i = 0; i < m_length1; ++i) {
        // Takes a single sample from each column, so every plane touches the memory of all
        // columns. The export therefore gathers many such planes per pass instead of calling this
        // once per level.
        float* const* row = m_pData[i];
        float* planeRow = plane->m_data[i];
        bool* maskRow = mask->m_data[i];
        for (int32_t j = 0; j < m_length2; ++j) {
            if (const float* c = row[j]) {
                maskRow[j] = true;
                planeRow[j] = c[k];
            }
        }
    }
}

// ---- Export folder ----

void Partial3D_Float::export_to_disk(const std::string& folder, int32_t chunk)
{
    export_to_disk(folder, chunk, nullptr);
}

// Writes the volume as a folder of small files that can be read separately: a description with the
// sizes and the map of present columns, square chunks of whole columns, and one plane for each
// index of each axis. All paths are listed first, and one callback then produces the contents of
// the file with a given index. written, if set, hears of the progress.
void Partial3D_Float::export_to_disk(const std::string& folder, int32_t chunk,
                                     const std::function<void(int64_t written, int64_t files)>& written)
{
    // Chunks of no columns cannot cover the volume (and would divide by zero); a side whose
    // column table would pass 1 GiB is no chunk either.
    if (chunk < 1 || static_cast<int64_t>(chunk) * chunk * static_cast<int64_t>(sizeof(float*)) > kMaxTableBytes) {
        Errors::handle("bad chunk size", __LINE__, kSource);
        return;
    }
    auto& files = QuandorFileSystem::singleton();
    files.path_create(folder);
    // Without the folder nothing is written.
    if (!files.path_exists(folder))
        return;
    // The folder shows one state of the volume: no column changes while its files are made.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;

    // The map of present columns goes into the description, so a reader can tell an absent column
    // from one of zeros, which look alike in the planes.
    auto validity = Array_Bool_2D::instance(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            validity->m_data[i][j] = m_pData[i][j] != nullptr;

    auto description = Buffer::instance(2000);
    description->putInt32(ExportMagic);
    description->putInt32(ExportVersion);
    description->putInt32(chunk);
    description->putInt32(m_length1);
    description->putInt32(m_length2);
    description->putInt32(m_length3);
    validity->serialize(description);

    // Every file of the folder, in this order: the description, the chunks, the planes at each
    // i, at each j, then at each k.
    std::vector<std::string> paths{folder + "/Description.file"};
    std::vector<std::pair<int32_t, int32_t>> chunkCorners;
    // The upper limit is inclusive to catch a partial last chunk: length 250 with chunks of 100
    // gives corners 0, 100 and 200. For length 200 the corner 200 lies outside and is skipped
    // below.
    for (int32_t a = 0; a <= m_length1 / chunk; ++a) {
        for (int32_t b = 0; b <= m_length2 / chunk; ++b) {
            const int64_t i0 = static_cast<int64_t>(a) * chunk;
            const int64_t j0 = static_cast<int64_t>(b) * chunk;
            if (i0 >= m_length1 || j0 >= m_length2)
                continue;
            paths.push_back(folder + "/chunk_" + std::to_string(a) + "_" + std::to_string(b));
            chunkCorners.emplace_back(static_cast<int32_t>(i0), static_cast<int32_t>(j0));
        }
    }
    // These marks divide the path list into kinds. The save callback turns an index back into a
    // chunk or plane number with them, so paths must be added in the order the callback tests.
    const size_t firstPlane1 = paths.size();
    for (int32_t n = 0; n < m_length1; ++n)
        paths.push_back(folder + "/index1_" + std::to_string(n));
    const size_t firstPlane2 = paths.size();
    for (int32_t n = 0; n < m_length2; ++n)
        paths.push_back(folder + "/index2_" + std::to_string(n));
    const size_t firstPlane3 = paths.size();
    for (int32_t k = 0; k < m_length3; ++k)
        paths.push_back(folder + "/index3_" + std::to_string(k));

    // The time of each kind of file, as the save reaches the next kind.
    static const char* const stageLabels[] = {"Partial3D_Float::export_to_disk chunk", "Partial3D_Float::export_to_disk 1",
                                              "Partial3D_Float::export_to_disk 2"};
    int32_t stagesShown = 0;
    // Prints the time of every stage passed but not yet shown, so each label appears once however
    // many files its stage has. stage may be at most 3, the number of labels.
    const auto reach = [&](int32_t stage) {
        for (; stagesShown < stage; ++stagesShown)
            timer.milli(stageLabels[stagesShown], true);
    };

    std::shared_ptr<Array_Float_2D> plane1, plane2;
    std::shared_ptr<Array_Bool_1D> flags1, flags2;
    // Sample k of every column, for a run of k at a time: the columns of one row stay in cache
    // while the run's planes take their samples, so each column is fetched once per run instead
    // of once per plane. The planes are those extractPlane3 gives (0 where a column is absent).
    constexpr int32_t run = 32;
    std::vector<std::shared_ptr<Array_Float_2D>> planes3;
    // -1 means that no run has been loaded.
    int32_t run0 = -1;
    const std::vector<float> absent(static_cast<size_t>(m_length3), 0.0f);
    std::vector<const float*> row(static_cast<size_t>(m_length2));
    // Loads the planes k0 to k0 + 31, fewer at the end: 70 levels are taken as 0 to 31, 32 to 63
    // and 64 to 69. Plane buffers are made once and reused, and in a short run those beyond n keep
    // old samples that are not asked for.
    const auto fillRun = [&](int32_t k0) {
        const int32_t n = std::min(run, m_length3 - k0);
        while (static_cast<int32_t>(planes3.size()) < n)
            planes3.push_back(Array_Float_2D::instance(m_length1, m_length2));
        for (int32_t i = 0; i < m_length1; ++i) {
            // An absent column reads as a column of zeros: no branch per sample.
            for (int32_t j = 0; j < m_length2; ++j)
                row[static_cast<size_t>(j)] = m_pData[i][j] ? m_pData[i][j] : absent.data();
            for (int32_t r = 0; r < n; ++r) {
                float* out = planes3[static_cast<size_t>(r)]->m_data[i];
                const int32_t k = k0 + r;
                for (int32_t j = 0; j < m_length2; ++j)
                    out[j] = row[static_cast<size_t>(j)][k];
            }
        }
        run0 = k0;
    };

    // One save of all of them: each new file is flushed once all are written and the folder once
    // after the renames, instead of a flush of the folder for every file. Each file is still
    // written beside its old one and renamed over it, so that a viewer reading the folder meanwhile
    // meets whole files; the records go straight from the volume to the file.
    // A file that cannot be written fails the whole folder: the rest are not tried and every file
    // stays as it was, so that the folder is one volume or the other, and a full disk is said
    // once, never once per plane (a count that would end the program).
    const auto total = static_cast<int64_t>(paths.size());
    files.records_save_streamed(paths, [&](size_t index, RecordStream& out) {
        // Called before the file is produced, so index is the number of files already handled; the
        // full count is reported only after the save has returned.
        if (written)
            written(static_cast<int64_t>(index), total);
        if (index == 0) {
            out.putBytes(description->m_array, description->m_position);
        } else if (index < firstPlane1) {
            // Index 0 is the description, so the chunks are numbered from 1.
            const auto& [i0, j0] = chunkCorners[index - 1];
            serializeWindow(out, i0, j0, chunk, chunk);
        } else if (index < firstPlane2) {
            reach(1);
            // Made for the first plane and refilled for the others, instead of one allocation per
            // file.
            if (!plane1) {
                plane1 = Array_Float_2D::instance(m_length2, m_length3);
                flags1 = Array_Bool_1D::instance(static_cast<uint64_t>(m_length2));
            }
            // Locks the mutex this method already holds, which only a recursive mutex permits.
            extractPlane1(static_cast<int32_t>(index - firstPlane1), plane1, flags1, 0);
            plane1->serializeTo(out);
        } else if (index < firstPlane3) {
            reach(2);
            if (!plane2) {
                plane2 = Array_Float_2D::instance(m_length1, m_length3);
                flags2 = Array_Bool_1D::instance(static_cast<uint64_t>(m_length1));
            }
            extractPlane2(static_cast<int32_t>(index - firstPlane2), plane2, flags2, 0);
            plane2->serializeTo(out);
        } else {
            reach(3);
            const auto k = static_cast<int32_t>(index - firstPlane3);
            // Level 45 belongs to the run starting at 45 - 45 % 32 = 32 and is its plane 13.
            // Levels that come in rising order load each run once; any other order would still be
            // right but would load runs again.
            if (run0 < 0 || k < run0 || k >= run0 + run)
                fillRun(k - k % run);
            planes3[static_cast<size_t>(k - run0)]->serializeTo(out);
        }
    }, true);
    if (written)
        written(total, total);
    // Shows the stages that no file has triggered yet, before the last time is printed.
    reach(3);
    timer.milli("Partial3D_Float::export_to_disk 3");
}

} // namespace Velmora
