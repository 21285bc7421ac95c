/*
 * Keeps traces sorted into (ix, iy) bins in a folder, with one data file per ix, and reads a bin
 * back as a gather. build() takes the staged columns one at a time, writes a block per bin and
 * notes its length and offset in two maps, which it saves as the lookup file. open() restores
 * those maps, so gather() can read a single block without scanning the file. The block layout is
 * coded by hand in both build() and gather(), and depends on the samples per trace kept in the
 * description.
 */
#include "Seismic/DXDY_Sort.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/DeltaX_DeltaY_Sort_GatherIndexX.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Seismic/DeltaX_DeltaY_Sort_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/deltax_deltay_sort";
// Three 64-bit integers: ix, iy and the number of traces in the block.
constexpr uint64_t kBlockHeader = 24;
// Three 64-bit ids and the scale as a double; the 16-bit codes follow.
constexpr uint64_t kTraceHeader = 32;
}

DXDY_Sort::DXDY_Sort(const std::string& folder, bool create) : m_folder(folder)
{
    m_descriptionPath = folder + "/description";
    m_foldMapPath = folder + "/fold_map";
    m_lookupPath = folder + "/lookup";
    m_description = DataStore::instance();
    m_foldMap = DeltaX_DeltaY_Sort_Map::instance(1);
    m_lookup = Buffer::instance(2000);
    // A new folder has no bins until build() runs. If the folder is refused, m_ready stays false
    // and build() refuses too.
    if (create)
        m_ready = prepareFolder();
    else
        open();
}

DXDY_Sort::~DXDY_Sort() = default;

std::string DXDY_Sort::dataPath(const std::string& folder, int32_t ix)
{
    if (ix > 0)
        return folder + "/data_plus_" + std::to_string(ix);
    // Widened before the sign change, because the negated lowest int32 does not fit in 32 bits. An
    // ix of -3 gives data_minus_3.
    if (ix < 0)
        return folder + "/data_minus_" + std::to_string(-static_cast<int64_t>(ix));
    return folder + "/data_zero";
}

bool DXDY_Sort::isSortFileName(const std::string& name)
{
    // The whole name must match, so data_plus_3.bak is foreign. Names that dataPath() can return
    // must be accepted here, or prepareFolder() would refuse the sort's own folder.
    static const std::regex data("data_(plus|minus)_[0-9]+");
    return name == "description" || name == "fold_map" || name == "lookup" || name == "data_zero"
        || std::regex_match(name, data);
}

bool DXDY_Sort::prepareFolder()
{
    auto& fs = QuandorFileSystem::singleton();
    // Normalizing works on the text alone and exposes disguised forms: "/a/.." becomes "/" and
    // "a/.." becomes ".".
    const std::string normal = std::filesystem::path(m_folder).lexically_normal().string();
    if (m_folder.empty() || normal == "/" || normal == ".") {
        Errors::handle("refusing the sort folder \"" + m_folder + "\"", __LINE__, kSource);
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as something present
    // at the path.
    if (std::filesystem::exists(std::filesystem::symlink_status(m_folder, ec))) {
        if (!fs.path_exists(m_folder)) {
            Errors::handle("not a folder " + m_folder, __LINE__, kSource);
            return false;
        }
        // Only a sort folder's own files are removed with it; anything else means the path names
        // some other folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
            // The removal comes after this loop, so a single foreign entry, a subfolder included,
            // leaves all the files in place.
            if (!entry.is_regular_file() || !isSortFileName(entry.path().filename().string())) {
                Errors::handle("not a sort folder, left as it is: " + m_folder, __LINE__, kSource);
                return false;
            }
        }
        // A listing that fails at the start gives an empty loop; without this test the folder
        // would pass as empty and be removed.
        if (ec) {
            Errors::handle("cannot list " + m_folder, __LINE__, kSource);
            return false;
        }
        fs.path_removeAll(m_folder);
    }
    if (!fs.path_create(m_folder)) {
        Errors::handle("cannot create the sort folder " + m_folder, __LINE__, kSource);
        return false;
    }
    return true;
}

void DXDY_Sort::open()
{
    auto& fs = QuandorFileSystem::singleton();
    bool damaged = false;
    auto description = fs.dataStore_readChecked(m_descriptionPath, damaged);
    if (damaged)
        Errors::handle("bad description " + m_descriptionPath, __LINE__, kSource);
    // Without a stored description the empty one from the constructor stays, and the defaults
    // below apply.
    if (description)
        m_description = description;
    m_binSize = m_description->value_getInt32(WG::BinSize, -9999);
    m_maxOffset = m_description->value_getInt32(WG::MaxOffset, 100);
    m_samplesPerTrace = m_description->value_getInt32(WG::SamplesPerTrace, 100);
    m_sampleInterval = static_cast<float>(m_description->value_getDouble(WG::SampleInterval, 100));
    if (fs.file_exists(m_foldMapPath))
        m_foldMap->read(m_foldMapPath);
    // Set before the lookup is read: a folder without one still opens, but has no bins, and
    // gather() returns gathers without traces.
    m_ready = true;

    if (!fs.file_exists(m_lookupPath))
        return;
    m_lookup = fs.buffer_read_file(m_lookupPath);
    Buffer& b = *m_lookup;
    b.m_position = 0;
    // 12 bytes hold the magic number, the version and the entry count.
    if (record_bytesLeft(b) < 12) {
        Errors::handle("bad lookup " + m_lookupPath, __LINE__, kSource);
        return;
    }
    if (b.getInt32() != LookupMagic)
        Errors::handle("bad magic", __LINE__, kSource);
    if (b.getInt32() != LookupVersion)
        return;
    const int32_t n = b.getInt32();
    // An entry takes 24 bytes, two 32-bit indices and two 64-bit numbers. The count is checked
    // against the bytes left before the loop relies on it.
    if (!record_fits(b, n, 24)) {
        Errors::handle("bad count", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ix = b.getInt32();
        const int32_t iy = b.getInt32();
        // Length comes before offset, the order in which build() writes them.
        m_blockLength[{ix, iy}] = b.getInt64();
        m_blockOffset[{ix, iy}] = b.getInt64();
    }
}

bool DXDY_Sort::build(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& staging)
{
    if (!m_ready || !staging) {
        Errors::handle("nothing to build", __LINE__, kSource);
        return false;
    }
    auto& fs = QuandorFileSystem::singleton();
    // Traces still waiting in the columns belong to the sort as well.
    staging->flush(0);

    // The object's own fields are set along with the description, so gather() can be used right
    // after build() without opening the folder again.
    m_binSize = staging->m_binSize;
    m_maxOffset = staging->m_maxOffset;
    m_samplesPerTrace = std::max(staging->m_samplesPerTrace, 0);
    m_sampleInterval = staging->m_sampleInterval;
    m_description->value_putInt32(WG::BinSize, staging->m_binSize);
    m_description->value_putInt32(WG::MaxOffset, staging->m_maxOffset);
    m_description->value_putInt32(WG::MinIndexX, staging->m_minIndexX);
    m_description->value_putInt32(WG::MaxIndexX, staging->m_maxIndexX);
    m_description->value_putInt32(WG::MinIndexY, staging->m_minIndexY);
    m_description->value_putInt32(WG::MaxIndexY, staging->m_maxIndexY);
    m_description->value_putInt32(WG::SamplesPerTrace, m_samplesPerTrace);
    m_description->value_putDouble(WG::SampleInterval, staging->m_sampleInterval);
    auto descriptionRecord = Buffer::instance(1000);
    m_description->serialize(descriptionRecord);
    fs.buffer_save_replace(m_descriptionPath, descriptionRecord, true);
    staging->m_map->save(m_foldMapPath);

    // The columns the store wrote; a store opened from its folder knows only its extents.
    std::vector<int32_t> columns;
    if (!staging->m_columns.empty()) {
        for (const auto& entry : staging->m_columns)
            columns.push_back(entry.first);
    } else {
        // The 64-bit counter lets the loop end even when the highest index is the largest int32.
        // Indices that yield no column are skipped below.
        for (int64_t ix = staging->m_minIndexX; ix <= staging->m_maxIndexX; ++ix)
            columns.push_back(static_cast<int32_t>(ix));
    }

    const uint64_t N = static_cast<uint64_t>(m_samplesPerTrace);
    const uint64_t traceBytes = kTraceHeader + 2 * N;
    m_blockLength.clear();
    m_blockOffset.clear();
    for (const int32_t ix : columns) {
        // One column's records at a time.
        auto column = staging->index_x_gather(ix);
        if (!column)
            continue;
        // Two runs with five traces in all, at N = 1000, need 2 * 24 + 5 * 2032 = 10208 bytes.
        uint64_t total = kBlockHeader * column->m_runIY.size() + traceBytes * column->m_sorted.size();
        auto out = Buffer::instance(std::max<uint64_t>(total, 1));
        for (size_t r = 0; r < column->m_runIY.size(); ++r) {
            const int32_t iy = column->m_runIY[r];
            const int32_t first = column->m_runStart[r];
            const int32_t m = column->m_runLength[r];
            const uint64_t start = out->m_position;
            out->putInt64(ix);
            out->putInt64(iy);
            out->putInt64(m);
            for (int32_t t = first; t < first + m; ++t) {
                const auto& trace = column->m_sorted[static_cast<size_t>(t)];
                if (trace->m_ix != ix)
                    Errors::handle("bad x", __LINE__, kSource);
                if (trace->m_iy != iy)
                    Errors::handle("bad y", __LINE__, kSource);
                // gather() reads these four values back in the same order.
                out->putInt64(trace->m_id);
                out->putInt64(trace->m_shotID);
                out->putInt64(trace->m_stationID);
                out->putDouble(trace->m_scale);
                // N codes: the record's own, then zeros past its count.
                const uint64_t own = std::min<uint64_t>(N, static_cast<uint64_t>(std::max(trace->m_sampleCount, 0)));
                // A record longer than N is cut and a shorter one padded: with N = 1000 and 800
                // codes, 1600 bytes are copied and 400 zero bytes follow. The codes keep their
                // in-memory byte order, which gather() relies on when it copies them back.
                if (own > 0)
                    out->putBytes(trace->m_samples->m_data, 2 * own);
                if (own < N) {
                    // The zeros are written through the raw pointer, so room must be made first
                    // and the position moved by hand afterwards.
                    out->setMinimumLength_expand(out->m_position + 2 * (N - own));
                    std::memset(out->m_array + out->m_position, 0, 2 * (N - own));
                    out->m_position += 2 * (N - own);
                }
            }
            // Offsets count from the start of the column's buffer, which is saved whole as the
            // file, so they are file positions too.
            m_blockLength[{ix, iy}] = static_cast<int64_t>(out->m_position - start);
            m_blockOffset[{ix, iy}] = static_cast<int64_t>(start);
        }
        // From here on, total is the number of bytes really written; a column with none gets no
        // file.
        total = out->m_position;
        if (total == 0)
            continue;
        const std::string path = dataPath(m_folder, ix);
        m_dataFiles[ix] = path;
        fs.buffer_save_replace(path, out, true);
        if (fs.file_length(path) != total)
            Errors::handle("Bad byte count", __LINE__, kSource);
    }

    if (m_blockLength.size() != m_blockOffset.size())
        Errors::handle("error", __LINE__, kSource);
    auto lookup = Buffer::instance(12 + 24 * m_blockLength.size());
    lookup->putInt32(LookupMagic);
    lookup->putInt32(LookupVersion);
    lookup->putInt32(static_cast<int32_t>(m_blockLength.size()));
    // Both maps were filled together above, so each bin found here has its offset as well.
    for (const auto& [bin, length] : m_blockLength) {
        lookup->putInt32(bin.first);
        lookup->putInt32(bin.second);
        lookup->putInt64(length);
        lookup->putInt64(m_blockOffset[bin]);
    }
    m_lookup = lookup;
    *m_foldMap = *staging->m_map;
    // The lookup is saved after the data files it points into. In a new folder, a build cut short
    // before this leaves no lookup, and open() then finds no bins.
    return fs.buffer_save_replace(m_lookupPath, lookup, true);
}

std::shared_ptr<Gather> DXDY_Sort::gather(int32_t ix, int32_t iy)
{
    const int32_t N = std::max(m_samplesPerTrace, 0);
    // Unknown bins and unusable blocks return this gather without traces, not null.
    auto result = Gather::instance(nullptr, nullptr, 0.0f, m_sampleInterval, N);
    const auto lengthAt = m_blockLength.find({ix, iy});
    const auto offsetAt = m_blockOffset.find({ix, iy});
    if (lengthAt == m_blockLength.end() || offsetAt == m_blockOffset.end())
        return result;

    // The path is worked out on first use and kept, so even a read may add an entry to
    // m_dataFiles.
    auto& path = m_dataFiles[ix];
    if (path.empty())
        path = dataPath(m_folder, ix);
    auto& fs = QuandorFileSystem::singleton();
    const int64_t length = lengthAt->second;
    const int64_t offset = offsetAt->second;
    const uint64_t traceBytes = kTraceHeader + 2 * static_cast<uint64_t>(N);
    const uint64_t fileLength = fs.file_exists(path) ? fs.file_length(path) : 0;
    // The offset is tested against the file length first, so the subtraction after it cannot wrap.
    // A missing file counts as length 0, which no block fits.
    if (length < static_cast<int64_t>(kBlockHeader) || offset < 0
        || static_cast<uint64_t>(offset) > fileLength || static_cast<uint64_t>(length) > fileLength - offset) {
        Errors::handle("bad block " + std::to_string(ix) + " " + std::to_string(iy), __LINE__, kSource);
        return result;
    }
    auto block = fs.buffer_read_return_buffer(path, static_cast<uint64_t>(offset), static_cast<uint64_t>(length));
    block->m_position = 0;
    const int64_t bx = block->getInt64();
    const int64_t by = block->getInt64();
    const int64_t m = block->getInt64();
    // The stored count must explain the length exactly: three traces at N = 1000 need 24 + 3 *
    // 2032 = 6120 bytes. This also catches a description whose samples per trace differ from those
    // the block was written with, and it protects the raw reads below.
    if (m < 0 || static_cast<uint64_t>(length) != kBlockHeader + static_cast<uint64_t>(m) * traceBytes) {
        Errors::handle("bad block length " + std::to_string(ix) + " " + std::to_string(iy), __LINE__, kSource);
        return result;
    }
    if (bx != ix || by != iy)
        Errors::handle("bad index", __LINE__, kSource);

    auto dictionary = result->m_dictionary;
    // The first id of each record, m_id in build(), comes back under the name Counter.
    const int32_t counterSlot = dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t shotSlot = dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t stationSlot = dictionary->index("Trace", "StationID", DataType::Int64);
    for (int64_t t = 0; t < m; ++t) {
        auto trace = result->appendTrace();
        trace->m_sampleInterval = m_sampleInterval;
        trace->putHeader_Int64(counterSlot, block->getInt64());
        trace->putHeader_Int64(shotSlot, block->getInt64());
        trace->putHeader_Int64(stationSlot, block->getInt64());
        const double scale = block->getDouble();
        auto array = Array_Float_1D::instance(static_cast<uint64_t>(N));
        const unsigned char* codes = block->m_array + block->m_position;
        for (int32_t s = 0; s < N; ++s) {
            int16_t code;
            std::memcpy(&code, codes + 2 * s, 2);
            // With a scale of 50, code 1000 becomes 20. A zero scale gives zeros, where dividing
            // would give infinities or NaN.
            array->m_data[s] = scale != 0 ? static_cast<float>(code / scale) : 0.0f;
        }
        // The codes were read past the buffer's own calls, so the position is moved by hand to the
        // next trace's header.
        block->m_position += 2 * static_cast<uint64_t>(N);
        trace->insertArray(array);
    }
    return result;
}

} // namespace Velmora
