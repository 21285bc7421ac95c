#include "Shared/Disk/Partial3D_Disk.h"

#include "Shared/Arrays/Array_Base.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const kSource = "Shared/partial3d_disk";

// Whether the buffer holds, at position, a whole 2-D grid record of the given magic and shape
// with cellBytes per cell, up to the version of its base block. The grid readers end the
// process on some damaged forms, so they only see records that pass this.
bool gridRecordAt(Buffer& buffer, uint64_t position, int32_t magic, int32_t length1, int32_t length2,
                  uint64_t cellBytes)
{
    const uint64_t cells = static_cast<uint64_t>(length1) * static_cast<uint64_t>(length2) * cellBytes;
    const uint64_t left = record_bytesLeftAt(buffer, position);
    if (left < 16 || left - 16 < cells)
        return false;
    return buffer.getInt32(position) == magic && buffer.getInt32(position + 4) == length1
        && buffer.getInt32(position + 8) == length2
        && buffer.getInt32(position + 12 + cells) == Array_Base::BaseVersion;
}

// Whether a flag array of this length serves n positions (1-D arrays hold at least 10).
bool fitsFlags(const std::shared_ptr<Array_Bool_1D>& flags, int32_t n)
{
    return flags && (flags->length() == static_cast<uint64_t>(n) || (n < 10 && flags->length() == 10));
}

// Reads the parts, in order, from the file at offset, whole: false on an error or the file's end.
bool readParts(int fd, std::vector<iovec>& parts, off_t offset)
{
    size_t first = 0;
    while (first < parts.size()) {
        const int count = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
        const ssize_t got = ::preadv(fd, parts.data() + first, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        offset += got;
        // Past the parts read whole, and into the one cut short.
        size_t left = static_cast<size_t>(got);
        while (first < parts.size() && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (left > 0) {
            parts[first].iov_base = static_cast<unsigned char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

// Whether the base block at the start of the buffer (its version checked) lies whole inside it
// and reads without a report: then the base read takes from it what it takes from the record
// inside the whole file's buffer.
bool baseBlockWhole(Buffer& block)
{
    uint64_t at = 4;
    int64_t length = 0;
    // The name and the note.
    for (int field = 0; field < 2; ++field) {
        if (record_stringField(block, at, length) != RecordField::Fits)
            return false;
        at += 8 + static_cast<uint64_t>(std::max<int64_t>(length, 0));
    }
    // The tag and the label count.
    if (record_bytesLeftAt(block, at) < 8)
        return false;
    const int32_t count = block.getInt32(at + 4);
    at += 8;
    if (count < 1)
        return true;
    if (static_cast<uint64_t>(count) > record_bytesLeftAt(block, at) / 8)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (record_stringField(block, at, length) != RecordField::Fits)
            return false;
        at += 8 + static_cast<uint64_t>(std::max<int64_t>(length, 0));
    }
    return true;
}

} // namespace

// Rows of planes read before, handed back when their grid is released, for the next plane of
// the same row length: stepping through planes then reads into memory already mapped and in
// the processor's cache, instead of allocating every row anew. It holds at most one plane's
// rows, and outlives the folder reader while grids it gave out are alive.
struct Partial3D_Disk::RowPool {
    std::mutex mutex;
    int32_t length2 = 0;
    std::vector<float*> rows;

    ~RowPool()
    {
        for (float* row : rows)
            delete[] row;
    }

    // The grid's rows into the pool, before the grid is deleted, unless the pool holds rows of
    // that length already; rows of another length give way to the latest.
    void takeBack(Array_Float_2D& grid)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!grid.m_data || (!rows.empty() && length2 == grid.m_length2))
            return;
        for (float* row : rows)
            delete[] row;
        length2 = grid.m_length2;
        rows.assign(grid.m_data, grid.m_data + grid.m_length1);
        // The grid then releases only its table of rows.
        grid.m_length1 = 0;
    }

    // Up to count rows of this length from the pool, at the end of the table.
    int32_t take(int32_t length, int32_t count, float** table)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (length2 != length)
            return 0;
        const int32_t n = static_cast<int32_t>(std::min<size_t>(rows.size(), static_cast<size_t>(count)));
        std::copy(rows.end() - n, rows.end(), table + (count - n));
        rows.resize(rows.size() - static_cast<size_t>(n));
        return n;
    }
};

namespace {

// A grid whose cells the caller writes at once: storage laid out as the grid's own (a table of
// rows, each from new[]), so that the grid releases it, but not zeroed first; rows come from
// the pool where it has them, and go back to it when the grid is released.
std::shared_ptr<Array_Float_2D> gridToFill(const std::shared_ptr<Partial3D_Disk::RowPool>& pool, int32_t length1,
                                           int32_t length2)
{
    std::shared_ptr<Array_Float_2D> grid(new Array_Float_2D(1, 1), [pool](Array_Float_2D* g) {
        pool->takeBack(*g);
        delete g;
    });
    delete[] grid->m_data[0];
    delete[] grid->m_data;
    grid->m_data = nullptr;
    grid->m_length1 = 0;
    grid->m_length2 = length2;
    grid->m_data = new float*[static_cast<size_t>(length1)];
    // The pooled rows go last, so that the grid releases every row it holds if a new one fails.
    const int32_t pooled = pool->take(length2, length1, grid->m_data);
    const int32_t fresh = length1 - pooled;
    try {
        for (; grid->m_length1 < fresh; ++grid->m_length1)
            grid->m_data[grid->m_length1] = new float[static_cast<size_t>(length2)];
    } catch (...) {
        for (int32_t i = fresh; i < length1; ++i)
            delete[] grid->m_data[i];
        throw;
    }
    grid->m_length1 = length1;
    return grid;
}

// The plane record of a regular file read straight into the grid's rows, one positioned read
// for the whole file, when the file holds a whole record of this shape (the checks of
// gridRecordAt) whose base block reads whole: the grid the buffer reader would make of it.
// Null otherwise, for the buffer reader to say why.
std::shared_ptr<Array_Float_2D> readPlaneDirect(const std::shared_ptr<Partial3D_Disk::RowPool>& pool,
                                                const std::string& path, int32_t length1, int32_t length2)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const uint64_t rowBytes = static_cast<uint64_t>(length2) * sizeof(float);
    const uint64_t cells = static_cast<uint64_t>(length1) * rowBytes;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size < 16 || size - 16 < cells)
        return nullptr;
    int32_t head[3] = {0, 0, 0};
    auto grid = gridToFill(pool, length1, length2);
    auto tail = Buffer::instance(size - 12 - cells);
    std::vector<iovec> parts;
    parts.reserve(static_cast<size_t>(length1) + 2);
    parts.push_back({head, sizeof(head)});
    for (int32_t i = 0; i < length1; ++i)
        parts.push_back({grid->m_data[i], rowBytes});
    parts.push_back({tail->m_array, size - 12 - cells});
    if (!readParts(fd, parts, 0))
        return nullptr;
    tail->m_position = 0;
    if (head[0] != Array_Float_2D::Magic || head[1] != length1 || head[2] != length2
        || tail->getInt32(0) != Array_Base::BaseVersion)
        return nullptr;
    // A base block cut or damaged is left to the buffered read: its reports, and what it reads
    // past the end, depend on the whole file's buffer.
    if (!baseBlockWhole(*tail) || !grid->deserialize_base(tail))
        return nullptr;
    return grid;
}

} // namespace

Partial3D_Disk::Partial3D_Disk(const std::string& folder)
    : m_folder(folder), m_rowPool(std::make_shared<RowPool>())
{
    readDescription();
}

Partial3D_Disk::~Partial3D_Disk() = default;

void Partial3D_Disk::readDescription()
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(m_folder + "/Description.file");
    const uint64_t end = buffer->m_arrayLength;
    if (record_bytesLeft(*buffer) < 24 || buffer->getInt32() != Partial3D_Float::ExportMagic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Partial3D_Float::ExportVersion) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const int32_t chunk = buffer->getInt32();
    const int32_t n1 = buffer->getInt32();
    const int32_t n2 = buffer->getInt32();
    const int32_t n3 = buffer->getInt32();
    // Sizes that index nothing, or a column map that is not the map of these sizes, leave the
    // folder unreadable like a wrong magic does.
    if (chunk < 1 || n1 < 1 || n2 < 1 || n3 < 1
        || !gridRecordAt(*buffer, buffer->m_position, Array_Bool_2D::Magic, n1, n2, sizeof(int16_t))) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    auto map = std::make_shared<Array_Bool_2D>(buffer);
    if (map->m_length1 != n1 || map->m_length2 != n2) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    // The map's cells are all there (checked above); a file cut in what follows them still
    // serves, but is said to be cut.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    m_chunk = chunk;
    m_length1 = n1;
    m_length2 = n2;
    m_length3 = n3;
    m_valid = map;
}

std::shared_ptr<Partial3D_Float> Partial3D_Disk::chunk(int32_t i0, int32_t i1, int32_t j0, int32_t j1)
{
    i0 = std::max(i0, 0);
    i1 = std::min(i1, m_length1 - 1);
    j0 = std::max(j0, 0);
    j1 = std::min(j1, m_length2 - 1);
    if (!(i0 < i1 && j0 < j1))
        return nullptr;
    auto volume = Partial3D_Float::instance(m_length1, m_length2, m_length3);
    volume->m_block = true;
    volume->m_block_i0 = i0;
    volume->m_block_i1 = i1;
    volume->m_block_j0 = j0;
    volume->m_block_j1 = j1;

    const int32_t f = m_chunk;
    auto& files = QuandorFileSystem::singleton();
    // Only the chunks that overlap the window: a × F + F > i0 and a × F ≤ i1, the same along j.
    for (int32_t a = i0 / f; a <= i1 / f; ++a) {
        for (int32_t b = j0 / f; b <= j1 / f; ++b) {
            const std::string path = m_folder + "/chunk_" + std::to_string(a) + "_" + std::to_string(b);
            if (!files.file_exists(path))
                continue;
            auto buffer = files.buffer_read_file(path);
            buffer->m_position = 0;
            // Columns of another length would be copied wrongly, and sizes damaged in the file
            // would make the reader build a column table of up to a gigabyte: they are checked
            // before it reads.
            int32_t s1 = 0, s2 = 0, s3 = 0;
            if (!Partial3D_Float::record_sizes(*buffer, 0, s1, s2, s3) || s1 != f || s2 != f || s3 != m_length3) {
                Errors::handle("bad chunk " + path, __LINE__, kSource);
                continue;
            }
            Partial3D_Float block(buffer);
            if (block.size1() != f || block.size2() != f || block.size3() != m_length3) {
                Errors::handle("bad chunk " + path, __LINE__, kSource);
                continue;
            }
            const int32_t firstI = a * f;
            const int32_t firstJ = b * f;
            for (int32_t p = std::max(0, i0 - firstI); p < f && firstI + p <= i1; ++p) {
                for (int32_t l = std::max(0, j0 - firstJ); l < f && firstJ + l <= j1; ++l) {
                    const float* c = block.m_pData[p][l];
                    if (c)
                        volume->insert(firstI + p, firstJ + l, c);
                }
            }
        }
    }
    return volume;
}

std::shared_ptr<Array_Float_2D> Partial3D_Disk::readPlane(const std::string& name, int32_t length1, int32_t length2)
{
    const std::string path = m_folder + "/" + name;
    if (auto plane = readPlaneDirect(m_rowPool, path, length1, length2))
        return plane;
    // A missing file gives an empty buffer (the file layer prints why), which no check passes.
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(path);
    if (!gridRecordAt(*buffer, 0, Array_Float_2D::Magic, length1, length2, sizeof(float)))
        return nullptr;
    buffer->m_position = 0;
    const uint64_t end = buffer->m_arrayLength;
    auto plane = Array_Float_2D::instance(buffer);
    // The cells are all there (checked above); a file cut in what follows them still serves.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    return plane;
}

std::shared_ptr<Array_Float_2D> Partial3D_Disk::plane_1(int32_t i, const std::shared_ptr<Array_Bool_1D>& flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid || !fitsFlags(flags, m_length2)) {
        Errors::handle("Bad params", __LINE__, kSource);
        return nullptr;
    }
    i = std::clamp(i, 0, m_length1 - 1);
    for (int32_t j = 0; j < m_length2; ++j)
        flags->m_data[j] = m_valid->m_data[i][j];
    return readPlane("index1_" + std::to_string(i), m_length2, m_length3);
}

std::shared_ptr<Array_Float_2D> Partial3D_Disk::plane_2(int32_t j, const std::shared_ptr<Array_Bool_1D>& flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid || !fitsFlags(flags, m_length1)) {
        Errors::handle("Bad params", __LINE__, kSource);
        return nullptr;
    }
    j = std::clamp(j, 0, m_length2 - 1);
    for (int32_t i = 0; i < m_length1; ++i)
        flags->m_data[i] = m_valid->m_data[i][j];
    return readPlane("index2_" + std::to_string(j), m_length1, m_length3);
}

std::shared_ptr<Array_Float_2D> Partial3D_Disk::plane_3(int32_t k, const std::shared_ptr<Array_Bool_2D>& flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid || !flags || flags->m_length1 != m_length1 || flags->m_length2 != m_length2 || k < 0
        || k >= m_length3) {
        Errors::handle("Bad params", __LINE__, kSource);
        return nullptr;
    }
    for (int32_t i = 0; i < m_length1; ++i)
        std::copy_n(m_valid->m_data[i], m_length2, flags->m_data[i]);
    return readPlane("index3_" + std::to_string(k), m_length1, m_length2);
}

} // namespace Velmora
