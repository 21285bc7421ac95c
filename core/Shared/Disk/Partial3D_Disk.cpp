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

} // namespace

Partial3D_Disk::Partial3D_Disk(const std::string& folder)
    : m_folder(folder)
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
    // A missing file gives an empty buffer (the file layer prints why), which no check passes.
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(m_folder + "/" + name);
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
