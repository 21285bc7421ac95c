/*
 * Thins incoming gathers around lattice centres and holds the traces it keeps as scaled int16
 * records, first in m_pending and then in one file per centre. append filters, counts and encodes;
 * save moves the waiting records to disk and rewrites the fold file; gather decodes the file of
 * the nearest centre. The counters in m_fold enforce the quota and are read back on opening, so
 * the quota carries over between sessions. Parameters must be extracted before the fold is read or
 * a trace is appended, because array and record sizes derive from them. Waiting records cannot be
 * read back until save has run.
 */
#include "Seismic/SparseCMPGatherManager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/sparsecmpgathermanager";
// Stored as the shot or station ID when the gather's dictionary has no such entry.
constexpr int32_t kMissingID = -9999;

// trunc(v / s + 0.5) as int32, clamped; NaN gives 0.
int32_t centreIndex(double v, double spacing)
{
    // Adding 0.5 before truncating picks the closer centre for coordinates from zero up: with
    // spacing 10000, 14999 gives 1.9999 and so 1, while 15000 gives 2.
    const double q = std::trunc(v / spacing + 0.5);
    if (std::isnan(q))
        return 0;
    // The clamp has to come before the cast, since converting a double outside the int32 range is
    // undefined.
    return static_cast<int32_t>(std::clamp(q, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
} // namespace

SparseCMPGatherManager::SparseCMPGatherManager(const std::string& folder, const std::shared_ptr<DataStore>& options)
    : m_folder(folder), m_options(options ? options : DataStore::instance())
{
    // Parameters are set before the folder is tested, so they are in place even when the folder is
    // missing and the options go unsaved.
    extractParams();
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(folder)) {
        Errors::handle("no folder " + folder, __LINE__, kSource);
        return;
    }
    auto record = Buffer::instance(1000);
    m_options->serialize(record);
    fs.buffer_save_replace(folder + "/options", record, true);
}

SparseCMPGatherManager::SparseCMPGatherManager(const std::string& folder) : m_folder(folder)
{
    bool damaged = false;
    m_options = QuandorFileSystem::singleton().dataStore_readChecked(folder + "/options", damaged);
    if (damaged)
        Errors::handle("bad options " + folder + "/options", __LINE__, kSource);
    if (!m_options)
        m_options = DataStore::instance();
    // The order matters: readFold uses m_offsetRanges, which extractParams derives, to bring short
    // counter arrays up to length.
    extractParams();
    readFold();
}

SparseCMPGatherManager::~SparseCMPGatherManager() = default;

void SparseCMPGatherManager::extractParams()
{
    m_minOffset = m_options->value_getDouble_Range("Sparse_MinOff", 0, 0, 100000);
    m_maxOffset = m_options->value_getDouble_Range("Sparse_MaxOff", 20000, 0, 100000);
    m_centerSpacing = m_options->value_getDouble_Range("Sparse_CenterSpacing", 10000, 100, 100000);
    m_radius = m_options->value_getDouble_Range("Sparse_Radius", 200, 10, 2000);
    m_binSize = m_options->value_getDouble_Range("Sparse_BinSize", 50, 5, 2000);
    m_binCount = m_options->value_getInt32_Range("Sparse_BinCount", 10, 1, 1000);
    m_traceLength = m_options->value_getDouble_Range("Sparse_TraceLength", 2000, 200, 10000);
    m_digi = m_options->value_getDouble_Range("Sparse_Digi", 4, 2, 8);
    m_time0 = m_options->value_getDouble_Range("Sparse_Time0", 0, -1000, 5000);
    // The extra range takes an offset lying exactly at the maximum: 20000 / 50 gives 400, so there
    // are 401 ranges, and offset 20000 falls into index 400.
    m_offsetRanges = static_cast<int32_t>(std::trunc(m_maxOffset / m_binSize + 0.5)) + 1;
    // Both ends of the time axis are sampled: length 2000 at step 4 gives 501 samples, the last
    // one 2000 after m_time0. A record then takes 32 + 1002 = 1034 bytes, or 1046 with its marker
    // and length. The count must stay the same once records exist, because gather finds them by
    // this size.
    m_samplesPerTrace = static_cast<int32_t>(std::trunc(m_traceLength / m_digi + 0.5)) + 1;
}

std::string SparseCMPGatherManager::fileName(int32_t ix, int32_t iy) const
{
    // The underscore between the indices keeps names distinct: centres (1, 23) and (12, 3) would
    // otherwise share a file.
    return m_folder + "/bin_" + std::to_string(ix) + "_" + std::to_string(iy);
}

void SparseCMPGatherManager::readFold()
{
    auto& fs = QuandorFileSystem::singleton();
    const std::string path = m_folder + "/fold";
    if (!fs.file_exists(path))
        return;
    auto buffer = fs.buffer_read_file(path);
    Buffer& b = *buffer;
    b.m_position = 0;
    // The 12 bytes are magic, version and count. The length is tested first, so a shorter file is
    // passed over before a field is read.
    if (record_bytesLeft(b) < 12 || b.getInt32() != FoldMagic || b.getInt32() != FoldVersion)
        return; // another file: ignored
    const int32_t count = b.getInt32();
    // Each centre takes at least its indices and an array record's magic and length.
    if (!record_fits(b, count, 16)) {
        Errors::handle("bad fold count " + std::to_string(count), __LINE__, kSource);
        return;
    }
    // The map is built aside and moved into m_fold after the last record, so a damaged file leaves
    // m_fold as it was instead of half filled.
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Array_I32_1D>> fold;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t ix = b.getInt32();
        const int32_t iy = b.getInt32();
        int64_t n = 0;
        // The counter array's magic and length are checked against the bytes left before the array
        // is constructed from the buffer.
        if (record_countedField(b, b.m_position, Array_I32_1D::Magic, 4, n) != RecordField::Fits) {
            Errors::handle("bad fold record", __LINE__, kSource);
            return;
        }
        auto counters = std::make_shared<Array_I32_1D>(buffer);
        // Counters for every offset range, whatever the record held.
        if (counters->length() < static_cast<uint64_t>(m_offsetRanges)) {
            auto grown = Array_I32_1D::instance(static_cast<uint64_t>(m_offsetRanges));
            std::copy_n(counters->m_data, counters->length(), grown->m_data);
            counters = grown;
        }
        fold[{ix, iy}] = counters;
    }
    m_fold = std::move(fold);
}

// Changes the caller's gather: traces outside the offset range are taken out of its list for good.
// A gather lacking one of the required headers is left without storing anything.
void SparseCMPGatherManager::append(const std::shared_ptr<Gather>& gather)
{
    if (!gather)
        return;
    gather->computeOffsetAndAzimuth(false);
    auto dictionary = gather->m_dictionary;
    if (!dictionary->exists("Trace", "Offset") || !dictionary->exists("Trace", "Counter")
        || !dictionary->exists("Trace", "ShotID") || !dictionary->exists("Trace", "StationID")
        || !dictionary->exists("Trace", "CdpX") || !dictionary->exists("Trace", "CdpY"))
        return;
    // The range is tested on the horizontal shot-station distance, the offset the iterator gives:
    // the "Trace"/"Offset" header carries a small constant under its root, which would drop an
    // offset lying exactly at the largest one kept.
    {
        std::vector<std::shared_ptr<Trace>> kept;
        Gather_Iterator walk(gather);
        while (walk.next())
            if (m_minOffset <= walk.m_offset && walk.m_offset <= m_maxOffset)
                kept.push_back(walk.m_trace);
        // List and count are replaced together, and the second iterator below is created
        // afterwards so that it walks the reduced list.
        gather->m_traceList = std::move(kept);
        gather->m_traceCount = static_cast<int32_t>(gather->m_traceList.size());
    }
    gather->polarity_prep_traces();

    const int32_t counterSlot = dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t shotSlot = dictionary->index_if_exists("Shot", "ShotID");
    const int32_t stationSlot = dictionary->index_if_exists("Station", "StationID");
    const uint64_t n = static_cast<uint64_t>(m_samplesPerTrace);
    const uint64_t L = recordBytes();
    // The scratch arrays are made once and reused by later calls. m_resampled keeps the length in
    // force at the first append, another reason why m_samplesPerTrace must not change afterwards.
    if (!m_interpolator) {
        m_interpolator = CubicArrayInterpolator1D::instance();
        m_resampled = Array_Float_1D::instance(n);
        m_input = Array_Float_1D::instance(10);
    }

    Gather_Iterator it(gather);
    while (it.next()) {
        const auto& trace = it.m_trace;
        const int32_t ix = centreIndex(it.m_midX, m_centerSpacing);
        const int32_t iy = centreIndex(it.m_midY, m_centerSpacing);
        const double cx = ix * m_centerSpacing;
        const double cy = iy * m_centerSpacing;
        // Written as a negated comparison so that a NaN distance is rejected too. With radius 200,
        // a midpoint at (10120, 9900) lies about 156 from centre (10000, 10000) and is kept.
        if (!(std::hypot(it.m_midX - cx, it.m_midY - cy) < m_radius))
            continue;
        const double range = std::trunc(it.m_offset / m_binSize);
        // The range is tested while still a double, because the cast to int32 is defined only for
        // values that fit. Offset 1234 with bin size 50 gives 24.68 and so range 24.
        if (!(range >= 0 && range < m_offsetRanges))
            continue;
        const auto v = static_cast<int32_t>(range);
        auto& counters = m_fold[{ix, iy}];
        if (!counters) {
            counters = Array_I32_1D::instance(static_cast<uint64_t>(m_offsetRanges));
            counters->clear(0);
        }
        // First come, first kept: once a range is full, later traces are dropped whatever their
        // quality. The count goes up here although the record is only waiting, so counters and
        // m_pending belong together until save.
        if (counters->m_data[v] >= m_binCount)
            continue;
        ++counters->m_data[v];

        // Non-finite samples count as 0, so no NaN or infinity reaches an int16 conversion.
        auto polarity = trace->array_polarity();
        // The samples are copied into m_input so that replacing non-finite values does not alter
        // the trace's own data.
        m_input->confirm_length(polarity->length());
        for (uint64_t k = 0; k < polarity->length(); ++k)
            m_input->m_data[k] = std::isfinite(polarity->m_data[k]) ? polarity->m_data[k] : 0.0f;
        m_resampled->clear(0.0f);
        // With fewer than four samples or no positive interval the trace stays at zero, yet it is
        // still written and still uses up one place in its range.
        if (m_input->length() >= 4 && trace->m_sampleInterval > 0) {
            m_interpolator->prepareInput(m_input, trace->getCurrentTime0(), trace->m_sampleInterval);
            for (uint64_t i = 0; i < n; ++i) {
                const float t = static_cast<float>(m_time0) + static_cast<float>(i) * static_cast<float>(m_digi);
                const float value = m_interpolator->interpolate(t);
                m_resampled->m_data[i] = std::isfinite(value) ? value : 0.0f;
            }
        }
        // The small starting value keeps the division below from dividing by zero on a silent
        // trace.
        float peak = 1e-12f;
        for (uint64_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(m_resampled->m_data[i]));
        // The largest sample maps to 30000, inside the int16 limit of 32767. A peak of 2.0 gives
        // scale 15000, so a sample of -1.0 is stored as -15000.
        const float scale = 30000.0f / peak;

        auto& pending = m_pending[{ix, iy}];
        if (!pending)
            pending = Buffer::instance(100);
        Buffer& b = *pending;
        const uint64_t start = b.m_position;
        // The zero fill and the codes below are written straight into m_array, so the room for the
        // whole record must exist first. The array pointer is taken after this call, since growing
        // may move the storage.
        b.setMinimumLength_expand(start + 12 + L);
        b.putInt32(Buffer::BufferMagic);
        b.putInt64(static_cast<int64_t>(L));
        // From here offsets count from the start of the L bytes: counter at 0, peak at 8, shot ID
        // at 12, station ID at 16, zeros from 20, codes from 32. gather reads by these same
        // offsets, so both must change together.
        b.putInt64(trace->getHeader_Int64(counterSlot));
        b.putFloatIEEE(peak);
        b.putInt32(shotSlot >= 0 ? trace->getHeader_Int32(shotSlot) : kMissingID);
        b.putInt32(stationSlot >= 0 ? trace->getHeader_Int32(stationSlot) : kMissingID);
        std::memset(b.m_array + b.m_position, 0, 12);
        b.m_position += 12;
        unsigned char* codes = b.m_array + b.m_position;
        for (uint64_t i = 0; i < n; ++i) {
            const auto code = static_cast<int16_t>(std::trunc(m_resampled->m_data[i] * scale));
            std::memcpy(codes + 2 * i, &code, 2);
        }
        b.m_position += 2 * n;
        // A pending buffer starts at zero and grows by whole records, so its position has to be a
        // multiple of the stored record size.
        if (b.m_position % storedRecordBytes() != 0)
            Errors::handle("bad pos", __LINE__, kSource);
    }
}

void SparseCMPGatherManager::save()
{
    auto& fs = QuandorFileSystem::singleton();
    // Records are appended before the fold file is replaced, so a stop in between leaves records
    // uncounted, not counts without records.
    for (auto& [centre, buffer] : m_pending)
        if (buffer && buffer->m_position > 0)
            fs.buffer_append(fileName(centre.first, centre.second), buffer, buffer->m_position);
    // Emptied so that the next save does not append the same records a second time.
    m_pending.clear();

    auto fold = Buffer::instance(1000);
    fold->putInt32(FoldMagic);
    fold->putInt32(FoldVersion);
    fold->putInt32(static_cast<int32_t>(m_fold.size()));
    for (const auto& [centre, counters] : m_fold) {
        fold->putInt32(centre.first);
        fold->putInt32(centre.second);
        counters->serialize(fold);
    }
    fs.buffer_save_replace(m_folder + "/fold", fold, false);
}

// start is an exclusive limit, and on a tie the centre that comes first in map order stays. When
// nothing is found, centre is untouched and distance equals start.
bool SparseCMPGatherManager::nearestCentre(double x, double y, double start, std::pair<int32_t, int32_t>& centre,
                                           double& distance)
{
    auto& fs = QuandorFileSystem::singleton();
    bool found = false;
    distance = start;
    for (const auto& entry : m_fold) {
        const double d = std::hypot(x - entry.first.first * m_centerSpacing, y - entry.first.second * m_centerSpacing);
        // The distance is compared first, so the file system is asked only about centres that
        // would improve the result. A centre whose records are all still waiting has no file and
        // is passed over.
        if (d < distance && fs.file_exists(fileName(entry.first.first, entry.first.second))) {
            distance = d;
            centre = entry.first;
            found = true;
        }
    }
    return found;
}

std::shared_ptr<Gather> SparseCMPGatherManager::gather(double x, double y)
{
    const int32_t n = m_samplesPerTrace;
    auto result = Gather::instance(nullptr, nullptr, static_cast<float>(m_time0), static_cast<float>(m_digi), n);
    if (m_fold.empty())
        return result;
    std::pair<int32_t, int32_t> centre;
    double distance = 0;
    // A centre 1000 or more away gives an empty gather that still carries the time axis.
    if (!nearestCentre(x, y, 1000.0, centre, distance))
        return result;

    auto buffer = QuandorFileSystem::singleton().buffer_read_file(fileName(centre.first, centre.second));
    Buffer& b = *buffer;
    const uint64_t stored = storedRecordBytes();
    const uint64_t L = recordBytes();
    // The integer division leaves out an incomplete record at the end of the file.
    const uint64_t count = b.length() / stored;
    auto dictionary = result->m_dictionary;
    const int32_t counterSlot = dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t shotSlot = dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t stationSlot = dictionary->index("Trace", "StationID", DataType::Int64);
    for (uint64_t r = 0; r < count; ++r) {
        const uint64_t at = r * stored;
        int64_t length = 0;
        // A length other than L means the record was written with a different sample count.
        // Reading stops there, and the traces decoded so far are returned.
        if (record_bufferField(b, at, length) != RecordField::Fits || static_cast<uint64_t>(length) != L) {
            Errors::handle("bad record " + std::to_string(r) + " in " + fileName(centre.first, centre.second),
                           __LINE__, kSource);
            break;
        }
        const uint64_t rec = at + 12;
        auto trace = result->appendTrace();
        trace->putHeader_Int64(counterSlot, b.getInt64(rec));
        const float peak = b.getFloatIEEE(rec + 8);
        trace->putHeader_Int64(shotSlot, b.getInt32(rec + 12));
        trace->putHeader_Int64(stationSlot, b.getInt32(rec + 16));
        // Reverses the scaling in append: with peak 2.0 a code of -15000 becomes -1.0. Truncation
        // in append costs less than one code step, peak / 30000.
        const float factor = peak / 30000.0f;
        auto samples = Array_Float_1D::instance(static_cast<uint64_t>(n));
        const unsigned char* codes = b.m_array + rec + 32;
        for (int32_t i = 0; i < n; ++i) {
            int16_t code;
            std::memcpy(&code, codes + 2 * i, 2);
            samples->m_data[i] = static_cast<float>(code) * factor;
        }
        trace->insertArray(samples);
        trace->m_initialTime0 = static_cast<float>(m_time0);
        trace->m_sampleInterval = static_cast<float>(m_digi);
    }
    return result;
}

bool SparseCMPGatherManager::findNearest(double x, double y)
{
    std::pair<int32_t, int32_t> centre;
    double distance = 0;
    m_nearestX = 0;
    m_nearestY = 0;
    if (!nearestCentre(x, y, 1e12, centre, distance))
        return false;
    // The position is set before the distance test, so a centre 1e7 or farther away returns false
    // with its coordinates filled in. Without a centre both stay zero.
    m_nearestX = centre.first * m_centerSpacing;
    m_nearestY = centre.second * m_centerSpacing;
    return distance < 10000000.0;
}

std::shared_ptr<Table> SparseCMPGatherManager::locations()
{
    auto table = Table::instance("Sparse");
    const auto easting = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto northing = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto foldColumn = static_cast<size_t>(table->column_index("Fold", DataType::Int64));
    for (const auto& [centre, counters] : m_fold) {
        const auto row = static_cast<size_t>(table->row_add());
        table->putDouble(row, easting, centre.first * m_centerSpacing);
        table->putDouble(row, northing, centre.second * m_centerSpacing);
        // The sum runs over the configured offset ranges and includes traces accepted but not yet
        // saved. It is 64-bit, so many full counters cannot overflow it.
        int64_t sum = 0;
        for (int32_t v = 0; v < m_offsetRanges && static_cast<uint64_t>(v) < counters->length(); ++v)
            sum += counters->m_data[v];
        table->putInt64(row, foldColumn, sum);
    }
    return table;
}

} // namespace Velmora
