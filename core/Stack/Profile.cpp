/*
 * Collects traces into bins along a line and keeps the stacked sections that belong to it, each in
 * its own folder. Bins are prepared from a grid or a path, appendGather resamples incoming traces
 * to the profile's time axis and hands them to the bins, and bin_save writes the file that
 * readBins loads. Stacks come from stack_get, which makes or opens a Profile_Stack holding named
 * arrays and a header table with a row per trace. Records nest, bins around traces around samples,
 * so a failed inner record ends the reading of the outer one. The methods take no lock.
 */
#include "Stack/Profile.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

constexpr const char* kSource = "Shared/profile";
constexpr uint64_t kBinsBufferBytes = 200000;
constexpr uint64_t kStackBufferBytes = 10000;

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// Magic and version at the cursor, reported with the given texts; false on a cut record too.
bool readHeader(Buffer& b, int32_t magic, int32_t version, const char* badMagic, const char* badVersion,
                int32_t line)
{
    // On a fit the cursor stands behind the two header fields, since the callers read the next
    // field straight away. The line is passed in so that the report points at the caller.
    const RecordHead head = record_head(b, magic, version);
    if (head != RecordHead::Fits)
        Errors::handle(head == RecordHead::BadMagic ? badMagic : badVersion, line, kSource);
    return head == RecordHead::Fits;
}

// An int32 count at the cursor that the rest of the buffer can hold at minBytes per item; the
// writers never store a negative one.
bool readCount(Buffer& b, int32_t& count, uint64_t minBytes, int32_t line)
{
    // Bounding the count by the bytes left keeps a damaged one from driving a long loop or a huge
    // allocation.
    if (record_count(b, count, minBytes) && count >= 0)
        return true;
    Errors::handle("Bad count", line, kSource);
    return false;
}

// A cell index from a node coordinate: truncation toward zero, clamped to int32.
int32_t truncatedIndex(double value)
{
    // Written as a negated comparison so that NaN ends here too. Both limits are tested before the
    // cast because converting a double outside the int32 range is undefined in C++.
    if (!(value > -2147483648.0))
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

} // namespace

// ---- Profile_Trace ------------------------------------------------------------------------------

Profile_Trace::Profile_Trace(int shotID, int stationID, std::shared_ptr<Array_Float_1D> samples)
    : m_shotID(shotID), m_stationID(stationID)
{
    // A trace without samples gets a placeholder of ten, so that serialize and trace always have
    // an array to work on after this constructor.
    if (!samples) {
        m_samples = std::make_shared<Array_I16_1D>(10);
        return;
    }
    // The largest magnitude of either sign sets the scale, so each trace uses its own 16-bit range
    // whatever its amplitude.
    const float largest = std::max(-samples->min(), samples->max());
    // Scaling the peak to 31000 leaves headroom below the int16 limit of 32767. With a peak of
    // 2.0, k is 15500, a sample of 1.0 is stored as 15500 and decoding gives 1.0 back. The small
    // addend avoids a division by zero for an all-zero trace.
    const float k = 31000.0f / (largest + 1e-11f);
    const uint64_t n = samples->length();
    m_samples = std::make_shared<Array_I16_1D>(n);
    for (uint64_t i = 0; i < n; ++i)
        m_samples->m_data[i] = static_cast<int16_t>(samples->m_data[i] * k);
    // Kept as the inverse so that decoding is one multiplication per sample; the stored integers
    // mean nothing without it.
    m_inverseScale = 1.0f / k;
}

Profile_Trace::Profile_Trace(std::shared_ptr<Buffer> buffer)
{
    // Stays false on every early return; Profile_Bin tests it to decide whether the next trace can
    // be read.
    m_readOk = false;
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, "Bd magic", "Bd version", __LINE__))
        return;
    int64_t count = 0;
    // The scale and the two IDs take 12 bytes, so the sample record is checked 12 bytes ahead of
    // the cursor, at 2 bytes per sample, before anything is read.
    if (record_bytesLeft(b) < 12
        || record_countedField(b, b.m_position + 12, Array_I16_1D::Magic, 2, count) != RecordField::Fits) {
        Errors::handle("Bd trace", __LINE__, kSource);
        return;
    }
    m_inverseScale = b.getFloatIEEE();
    m_shotID = b.getInt32();
    m_stationID = b.getInt32();
    // Reading past the end grows the buffer with zeros: the end is taken before.
    const uint64_t end = b.length();
    auto samples = std::make_shared<Array_I16_1D>(buffer);
    if (record_readPast(b, end)) {
        Errors::handle("Bd trace", __LINE__, kSource);
        return;
    }
    // Attached only after the read is known to have stayed inside the buffer; a refused trace has
    // no samples.
    m_samples = samples;
    m_readOk = true;
}

void Profile_Trace::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putFloatIEEE(m_inverseScale);
    buffer->putInt32(m_shotID);
    buffer->putInt32(m_stationID);
    if (m_samples)
        m_samples->serialize(buffer);
    else
        std::make_shared<Array_I16_1D>(10)->serialize(buffer);
}

// Decodes into a new array on each call, so changes to the result do not reach the stored samples.
// The precision is that of the 16-bit steps, about 1/31000 of the trace's peak.
std::shared_ptr<Array_Float_1D> Profile_Trace::trace()
{
    if (!m_samples)
        return Array_Float_1D::instance(10);
    const uint64_t n = m_samples->length();
    auto out = Array_Float_1D::instance(n);
    for (uint64_t i = 0; i < n; ++i)
        out->m_data[i] = static_cast<float>(m_samples->m_data[i]) * m_inverseScale;
    return out;
}

void Profile_Trace::bounds(std::shared_ptr<Bounds> bounds)
{
    if (!bounds || !m_samples)
        return;
    // The range is taken from decoded values, since the raw integers of two traces have different
    // scales and cannot be compared.
    auto decoded = trace();
    bounds->expand(decoded->min());
    bounds->expand(decoded->max());
}

// ---- Profile_Bin --------------------------------------------------------------------------------

Profile_Bin::Profile_Bin(int indexX, int indexY, double x, double y) : m_indexX(indexX), m_indexY(indexY), m_x(x), m_y(y)
{
}

Profile_Bin::Profile_Bin(std::shared_ptr<Buffer> buffer)
{
    m_readOk = false;
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, "Bd magic", "Bd version", __LINE__))
        return;
    // Two 4-byte indexes and two 8-byte coordinates make the 24 bytes.
    if (record_bytesLeft(b) < 24) {
        Errors::handle("Bd bin", __LINE__, kSource);
        return;
    }
    m_indexX = b.getInt32();
    m_indexY = b.getInt32();
    m_x = b.getDouble();
    m_y = b.getDouble();
    int32_t count = 0;
    // A trace record is at least its header, scale, IDs and an empty sample record.
    if (!readCount(b, count, 8 + 12 + 8, __LINE__))
        return;
    // The first bad trace ends the bin with m_readOk false. Traces read before it stay in
    // m_traces, so the flag has to be tested before the bin is used.
    for (int32_t k = 0; k < count; ++k) {
        auto trace = std::make_shared<Profile_Trace>(buffer);
        if (!trace->m_readOk)
            return;
        m_traces.push_back(trace);
    }
    m_readOk = true;
}

void Profile_Bin::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_indexX);
    buffer->putInt32(m_indexY);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putInt32(static_cast<int32_t>(m_traces.size()));
    for (auto& trace : m_traces)
        trace->serialize(buffer);
}

// The samples are encoded into a new Profile_Trace, so the caller may overwrite its array
// afterwards. appendGather relies on this when it reuses one output array for all traces.
void Profile_Bin::trace_add(int shotID, int stationID, std::shared_ptr<Array_Float_1D> samples)
{
    m_traces.push_back(std::make_shared<Profile_Trace>(shotID, stationID, samples));
}

std::shared_ptr<Profile_Trace> Profile_Bin::trace_get(int index)
{
    if (index < 0 || index >= static_cast<int>(m_traces.size())) {
        Errors::handle("Bad index", __LINE__, kSource);
        return nullptr;
    }
    return m_traces[static_cast<size_t>(index)];
}

void Profile_Bin::bounds(std::shared_ptr<Bounds> bounds)
{
    for (auto& trace : m_traces)
        trace->bounds(bounds);
}

void Profile_Bin::print()
{
    std::cout << "Profile_Bin::print  m_indexX " << m_indexX << " m_indexY " << m_indexY << " traces "
              << m_traces.size() << std::endl;
}

// ---- Profile_Stack ------------------------------------------------------------------------------

Profile_Stack::Profile_Stack(const std::string& name, const std::string& path, int traceCount, int samplesPerTrace,
                             float sampleInterval, float time0)
    : m_name(name), m_path(path), m_traceCount(traceCount), m_samplesPerTrace(samplesPerTrace),
      m_sampleInterval(sampleInterval), m_time0(time0), m_optionsPath(path + "/options.store"),
      m_headerPath(path + "/header.table"), m_dataPath(path + "/data.bin")
{
    // One header row per trace, the pairing that folds, compute_statistics and gather depend on. A
    // negative count gives an empty table instead of a huge unsigned size.
    m_header = Table::instance("Trace", static_cast<size_t>(std::max(traceCount, 0)));
    m_options = DataStore::instance();
    m_options->value_putDouble("m_time0", time0);
    m_options->value_putDouble("m_sampleInterval", sampleInterval);
    m_options->value_putInt32("m_traceCount", traceCount);
    m_options->value_putInt32("m_samplesPerTrace", samplesPerTrace);
    // Writes all three files at once, replacing what the folder held. The data file then has a
    // count of zero arrays, since m_data is still empty.
    save_all();
}

Profile_Stack::Profile_Stack(const std::string& name, const std::string& path)
    : m_name(name), m_path(path), m_optionsPath(path + "/options.store"), m_headerPath(path + "/header.table"),
      m_dataPath(path + "/data.bin")
{
    readData();
    if (qfs().file_exists(m_headerPath))
        m_header = qfs().table_read(m_headerPath);
    // Must come before the fallback table below, which takes its row count from the m_traceCount
    // read here.
    readOptions();
    if (!m_header)
        m_header = Table::instance("Trace", static_cast<size_t>(std::max(m_traceCount, 0)));
}

void Profile_Stack::readOptions()
{
    // These values override the member defaults even when the options file is absent, in which
    // case every field becomes 100.
    if (qfs().file_exists(m_optionsPath))
        m_options = qfs().dataStore_read(m_optionsPath);
    if (!m_options)
        m_options = DataStore::instance();
    m_traceCount = m_options->value_getInt32("m_traceCount", 100);
    m_samplesPerTrace = m_options->value_getInt32("m_samplesPerTrace", 100);
    m_sampleInterval = static_cast<float>(m_options->value_getDouble("m_sampleInterval", 100));
    m_time0 = static_cast<float>(m_options->value_getDouble("m_time0", 100));
}

void Profile_Stack::readData()
{
    // Arrays read before a damaged entry stay in the map, so after a reported error the stack may
    // hold some of its arrays.
    m_data.clear();
    if (!qfs().file_exists(m_dataPath) || qfs().file_length(m_dataPath) == 0)
        return;
    auto buffer = qfs().buffer_read_file(m_dataPath);
    if (!buffer)
        return;
    buffer->m_position = 0;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, "Bad magic", "Bd version", __LINE__))
        return;
    int32_t count = 0;
    // The smallest entry is an 8-byte name length and a 12-byte array head.
    if (!readCount(b, count, 8 + 12, __LINE__))
        return;
    for (int32_t k = 0; k < count; ++k) {
        int64_t length = 0;
        if (record_stringField(b, b.m_position, length) != RecordField::Fits) {
            Errors::handle("Bad array name", __LINE__, kSource);
            return;
        }
        const std::string name = b.getStdString();
        // The array record's sizes are checked before its reader allocates.
        if (record_bytesLeft(b) < 12) {
            Errors::handle("Bad array", __LINE__, kSource);
            return;
        }
        // The three fields are read by position, which leaves the cursor at the start of the
        // record for the array's own reader below.
        const int32_t magic = b.getInt32(b.m_position);
        const int64_t n1 = b.getInt32(b.m_position + 4);
        const int64_t n2 = b.getInt32(b.m_position + 8);
        const bool known = magic == Array_Float_2D::Magic || magic == Array_Float_2D::MagicCellByCell;
        // Multiplied in 64 bits so that two large int32 sizes cannot overflow. A 50 by 200 array
        // has 10000 cells and needs 40000 bytes behind its 12-byte head.
        const int64_t cells = std::max<int64_t>(n1, 1) * std::max<int64_t>(n2, 1);
        if (!known || (n1 >= 1 && n2 >= 1 && static_cast<uint64_t>(cells) > (record_bytesLeft(b) - 12) / 4)) {
            Errors::handle("Bad array", __LINE__, kSource);
            return;
        }
        auto array = Array_Float_2D::instance(buffer);
        if (b.m_position > b.length()) {
            Errors::handle("Bad array", __LINE__, kSource);
            return;
        }
        m_data[name] = array;
    }
}

void Profile_Stack::save_all()
{
    // Options and header go first and the arrays last, as three separate files; data_save alone is
    // enough when only the arrays have changed.
    qfs().dataStore_save(m_optionsPath, m_options);
    qfs().table_save(m_headerPath, m_header);
    data_save();
}

void Profile_Stack::data_save()
{
    auto buffer = Buffer::instance(kStackBufferBytes);
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    // The count, then name and array pairs in the map's sorted order, is the layout readData
    // expects.
    buffer->putInt32(static_cast<int32_t>(m_data.size()));
    for (auto& entry : m_data) {
        buffer->putStdString(entry.first);
        entry.second->serialize(buffer);
    }
    // The stacking job rewrites the file while windows may read it: a new file is renamed in.
    qfs().buffer_save_replace(m_dataPath, buffer, false);
}

// The returned array is shared with the stack: values written through it are what data_save
// stores. An unknown name is not an error but adds an array sized traces by samples, so even a
// lookup can grow the data file.
std::shared_ptr<Array_Float_2D> Profile_Stack::data_get(const std::string& name)
{
    auto it = m_data.find(name);
    if (it != m_data.end())
        return it->second;
    auto array = Array_Float_2D::instance(m_traceCount, m_samplesPerTrace);
    m_data[name] = array;
    return array;
}

std::vector<double> Profile_Stack::folds()
{
    // The column is found once and then read by index for each trace. The header needs at least
    // m_traceCount rows.
    const auto col = static_cast<size_t>(m_header->column_index("Fold", DataType::Float64));
    std::vector<double> fold(static_cast<size_t>(std::max(m_traceCount, 0)));
    for (size_t n = 0; n < fold.size(); ++n)
        fold[n] = m_header->getDouble(n, col);
    return fold;
}

// Fills the header's peak and energy columns in memory only; they reach the file with the next
// save_all.
void Profile_Stack::compute_statistics()
{
    auto data = data_get("Stack");
    const auto fold = folds();
    const auto colMax = static_cast<size_t>(m_header->column_index("MaxAmplitude", DataType::Float64));
    const auto colEnergy = static_cast<size_t>(m_header->column_index("Energy", DataType::Float64));
    for (int32_t n = 0; n < m_traceCount; ++n) {
        double energy = 0;
        double peak = 0;
        // Traces with practically no fold get zeros in both columns, which also clears results
        // from an earlier run.
        if (fold[static_cast<size_t>(n)] > 0.5) {
            for (int32_t j = 0; j < m_samplesPerTrace; ++j) {
                // Amplitudes are scaled by 0.001 before squaring: samples of 3000 and -4000 count
                // as 3 and -4, giving an energy of 25 and a peak of 4.
                const double m = static_cast<double>(data->get(n, j)) * 0.001;
                energy += m * m;
                peak = std::max(peak, std::fabs(m));
            }
        }
        m_header->putDouble(static_cast<size_t>(n), colMax, peak);
        m_header->putDouble(static_cast<size_t>(n), colEnergy, energy);
    }
}

// Scales each trace so that its absolute samples add up to 1000, which is a sum of magnitudes and
// not a root mean square. The input is left unchanged, and must have at least the stack's traces
// and samples.
std::shared_ptr<Array_Float_2D> Profile_Stack::rms(std::shared_ptr<Array_Float_2D> input)
{
    auto out = Array_Float_2D::instance(m_traceCount, m_samplesPerTrace);
    // Skipped traces are never written below, so the zeros set here are their result.
    out->clear(0);
    if (!input)
        return out;
    const auto fold = folds();
    for (int32_t n = 0; n < m_traceCount; ++n) {
        double total = 0;
        for (int32_t j = 0; j < m_samplesPerTrace; ++j)
            total += std::fabs(static_cast<double>(input->get(n, j)));
        // The total is tested because dividing by nearly nothing would blow up a dead trace.
        if (fold[static_cast<size_t>(n)] < 0.5 || total < 1e-8)
            continue;
        // Samples of 1 and -3 total 4, so the factor is 250 and they become 250 and -750.
        const float f = static_cast<float>(1000.0 / total);
        for (int32_t j = 0; j < m_samplesPerTrace; ++j)
            out->m_data[n][j] = input->get(n, j) * f;
    }
    return out;
}

// Replaces each trace by the fold-weighted mean of its neighbours within halfWidth. Normalising
// first keeps a strong neighbour from outweighing the others by amplitude alone.
std::shared_ptr<Array_Float_2D> Profile_Stack::mix(std::shared_ptr<Array_Float_2D> input, int halfWidth)
{
    auto normalised = rms(input);
    const auto fold = folds();
    auto mixed = Array_Float_2D::instance(m_traceCount, m_samplesPerTrace);
    std::vector<double> sum(static_cast<size_t>(std::max(m_samplesPerTrace, 0)));
    for (int32_t n = 0; n < m_traceCount; ++n) {
        // The window shrinks at both ends of the section: trace 0 with halfWidth 1 uses traces 0
        // and 1.
        const int32_t lo = std::max(n - halfWidth, 0);
        const int32_t hi = std::min(n + halfWidth, m_traceCount - 1);
        std::fill(sum.begin(), sum.end(), 0.0);
        // Starts just above zero so that a window without any fold gives zeros instead of a
        // division by zero.
        double weight = 1e-10;
        for (int32_t i = lo; i <= hi; ++i) {
            const double f = fold[static_cast<size_t>(i)];
            weight += f;
            for (int32_t j = 0; j < m_samplesPerTrace; ++j)
                sum[static_cast<size_t>(j)] += f * normalised->m_data[i][j];
        }
        // With folds 2 and 1 and samples 300 and 600, the mean is (600 + 600) / 3 = 400.
        for (int32_t j = 0; j < m_samplesPerTrace; ++j)
            mixed->m_data[n][j] = static_cast<float>(sum[static_cast<size_t>(j)] / weight);
    }
    // Brings the averaged traces back to the common level. It also blanks traces whose own fold is
    // below 0.5, so mixing does not fill gaps from their neighbours.
    return rms(mixed);
}

std::shared_ptr<Gather> Profile_Stack::gather(int halfWidth)
{
    auto gather = Gather::instance(nullptr, nullptr, m_time0, m_sampleInterval, m_samplesPerTrace);
    const size_t columns = m_header->column_count();
    // Slot c belongs to header column c. Both are resolved once here, so the trace loop copies
    // values by number and not by name.
    std::vector<int32_t> slots;
    for (size_t c = 0; c < columns; ++c)
        slots.push_back(gather->m_dictionary->index("Trace", m_header->column_name(c), DataType::Float64));
    auto data = data_get("Stack");
    // A halfWidth of 0 or less delivers the stored amplitudes; above 0 they are mixed and
    // normalised, so the two cases differ in scale.
    if (halfWidth > 0)
        data = mix(data, halfWidth);
    // At least one element, so row.data() points at a real sample even when the stack has none per
    // trace.
    std::vector<float> row(static_cast<size_t>(std::max(m_samplesPerTrace, 1)));
    for (int32_t i = 0; i < m_traceCount; ++i) {
        auto trace = gather->appendTrace();
        for (int32_t j = 0; j < m_samplesPerTrace; ++j)
            row[static_cast<size_t>(j)] = data->get(i, j);
        trace->insertArray(static_cast<unsigned long>(row.size()), row.data(), true);
        trace->m_initialTime0 = m_time0;
        trace->m_sampleInterval = m_sampleInterval;
        for (size_t c = 0; c < columns; ++c)
            trace->putHeader_Double(slots[c], m_header->getDouble(static_cast<size_t>(i), c));
    }
    return gather;
}

// ---- Profile ------------------------------------------------------------------------------------

Profile::Profile(const std::string& name, const std::string& path, int samplesPerTrace, float sampleInterval,
                 float time0)
    : m_name(name), m_path(path), m_stacksPath(path + "/Stacks"), m_samplesPerTrace(samplesPerTrace),
      m_sampleInterval(sampleInterval), m_time0(time0), m_binsPath(path + "/bins.data"),
      m_pathFile(path + "/path.csv"), m_optionsPath(path + "/options.store")
{
    qfs().path_create(m_stacksPath);
    m_options = DataStore::instance();
    m_options->value_putDouble("m_time0", time0);
    m_options->value_putDouble("m_sampleInterval", sampleInterval);
    m_options->value_putInt32("m_samplesPerTrace", samplesPerTrace);
    qfs().dataStore_save(m_optionsPath, m_options);
}

Profile::Profile(const std::string& name, const std::string& path)
    : m_name(name), m_path(path), m_stacksPath(path + "/Stacks"), m_binsPath(path + "/bins.data"),
      m_pathFile(path + "/path.csv"), m_optionsPath(path + "/options.store")
{
    if (!qfs().path_exists(m_stacksPath))
        qfs().path_create(m_stacksPath);
    if (qfs().file_exists(m_optionsPath))
        m_options = qfs().dataStore_read(m_optionsPath);
    // A missing or unreadable options file leaves an empty store, from which the reads below take
    // their default of 100.
    if (!m_options)
        m_options = DataStore::instance();
    m_samplesPerTrace = m_options->value_getInt32("m_samplesPerTrace", 100);
    m_sampleInterval = static_cast<float>(m_options->value_getDouble("m_sampleInterval", 100));
    m_time0 = static_cast<float>(m_options->value_getDouble("m_time0", 100));
    // Bins are loaded only if the file has content, so a profile that was created but never saved
    // opens without an error report.
    if (qfs().file_exists(m_binsPath) && qfs().file_length(m_binsPath) > 0)
        readBins();
}

void Profile::readBins()
{
    m_bins.clear();
    auto buffer = qfs().buffer_read_file(m_binsPath);
    if (!buffer)
        return;
    buffer->m_position = 0;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, "Bd magic", "Bad version", __LINE__))
        return;
    int32_t count = 0;
    // A bin without traces takes 36 bytes: 8 for its header, 24 for indexes and coordinates, 4 for
    // the trace count.
    if (!readCount(b, count, 8 + 24 + 4, __LINE__))
        return;
    for (int32_t k = 0; k < count; ++k) {
        auto bin = std::make_shared<Profile_Bin>(buffer);
        // The offset is no longer aligned after a bad record: reading stops there.
        if (!bin->m_readOk)
            return;
        m_bins.push_back(bin);
    }
    // Bins or traces beyond the counted ones: a count was damaged, and the file holds more.
    if (!record_onlyPaddingLeft(b))
        Errors::handle("Bad count", __LINE__, kSource);
}

// Makes one bin per grid node along Y at a fixed X index. Earlier bins and their traces are
// dropped, even when no grid is given.
void Profile::prepareBins_FixedX(std::shared_ptr<ModelGrid> grid, int indexX)
{
    m_bins.clear();
    if (!grid)
        return;
    for (int j = 0; j < grid->m_nodeCountY; ++j)
        m_bins.push_back(std::make_shared<Profile_Bin>(indexX, j, grid->nodeX(indexX, j), grid->nodeY(indexX, j)));
    // An empty path makes prepareDescription use the straight line from the first bin to the last.
    prepareDescription({});
}

void Profile::prepareBins_FixedY(std::shared_ptr<ModelGrid> grid, int indexY)
{
    m_bins.clear();
    if (!grid)
        return;
    for (int i = 0; i < grid->m_nodeCountX; ++i) {
        const double x = grid->nodeX(i, indexY);
        const double y = grid->nodeY(i, indexY);
        m_bins.push_back(std::make_shared<Profile_Bin>(i, indexY, x, y));
        // Progress is printed for every tenth node.
        if (i % 10 == 0)
            std::cout << "Profile::prepareBins_FixedY  i " << i << " indexY " << indexY << " x " << x << " y " << y
                      << " nx " << grid->m_nodeCountX << std::endl;
    }
    prepareDescription({});
}

void Profile::prepareBins_Points(std::vector<std::pair<double, double>> points, std::shared_ptr<ModelGrid> grid,
                                 double spacing)
{
    // The negated test refuses NaN as well as 0 and negatives; with a spacing of 0 the loop over h
    // would never end.
    if (!grid || !(spacing > 0)) {
        Errors::handle("Profile::prepareBins_Points needs a grid and a spacing above 0", __LINE__, kSource);
        return;
    }
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const double px = points[k].first;
        const double py = points[k].second;
        const double dx = points[k + 1].first - px;
        const double dy = points[k + 1].second - py;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Repeated points give a segment without length or direction, which adds no bins.
        if (!(length > 0))
            continue;
        const double angle = std::atan2(dy, dx);
        // The distance restarts at each segment, so every corner gets a bin whatever the spacing.
        // A segment of 100 with spacing 25 has bins at 0, 25, 50 and 75; its end is left to the
        // next segment.
        for (double h = 0; h < length; h += spacing) {
            const double x = px + h * std::cos(angle);
            const double y = py + h * std::sin(angle);
            // The grid returns its answer in its own fields, so they must be read before the next
            // setWorldCoords call on the same grid.
            grid->setWorldCoords(x, y);
            m_bins.push_back(std::make_shared<Profile_Bin>(truncatedIndex(grid->m_floatIndexX),
                                                           truncatedIndex(grid->m_floatIndexY), x, y));
        }
    }
    prepareDescription(points);
}

void Profile::prepareDescription(std::vector<std::pair<double, double>> path)
{
    if (m_bins.empty())
        return;
    const auto& first = m_bins.front();
    const auto& last = m_bins.back();
    // The end points are stored in the options as well as in the path file, and confirm_path_file
    // rebuilds a missing path from them.
    m_options->value_putDouble("StartX", first->m_x);
    m_options->value_putDouble("StartY", first->m_y);
    m_options->value_putDouble("EndX", last->m_x);
    m_options->value_putDouble("EndY", last->m_y);
    if (path.empty())
        path = {{first->m_x, first->m_y}, {last->m_x, last->m_y}};
    qfs().double_pair_save_csv(m_pathFile, path);
    qfs().dataStore_save(m_optionsPath, m_options);
}

// Must run after the bins are made or changed and before the grid form of appendGather, which
// finds bins through this map alone. The map shares the bins, so traces added through it appear in
// m_bins. If two bins have the same index pair, the later one takes the entry.
void Profile::prepTempMap()
{
    m_cellMap.clear();
    for (auto& bin : m_bins)
        m_cellMap[{bin->m_indexX, bin->m_indexY}] = bin;
}

bool Profile::fillSlots(const std::shared_ptr<Gather>& gather, int32_t slots[4])
{
    auto& d = *gather->m_dictionary;
    // Existence is checked before any slot is requested. A gather lacking one of the four headers
    // makes both appendGather forms return without adding anything or reporting it.
    if (!d.exists("Trace", "CdpX") || !d.exists("Trace", "CdpY") || !d.exists("Shot", "ShotID")
        || !d.exists("Station", "StationID"))
        return false;
    slots[0] = d.index("Trace", "CdpX", DataType::Float64);
    slots[1] = d.index("Trace", "CdpY", DataType::Float64);
    slots[2] = d.index("Shot", "ShotID", DataType::Int32);
    slots[3] = d.index("Station", "StationID", DataType::Int32);
    return true;
}

void Profile::appendGather(std::shared_ptr<Gather> gather, double radius)
{
    int32_t slots[4];
    if (!gather || !fillSlots(gather, slots))
        return;
    auto interpolator = CubicArrayInterpolator1D::instance();
    auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(m_samplesPerTrace, 1)));
    // Comparing squared distances saves a square root for each pair of trace and bin.
    const double r2 = radius * radius;
    const int count = gather->traceCount();
    for (int t = 0; t < count; ++t) {
        auto trace = gather->getTrace(t, false);
        const double x = trace->getHeader_Double(slots[0]);
        const double y = trace->getHeader_Double(slots[1]);
        const int32_t shot = trace->getHeader_Int32(slots[2]);
        const int32_t station = trace->getHeader_Int32(slots[3]);
        bool prepared = false;
        for (auto& bin : m_bins) {
            const double d2 = (x - bin->m_x) * (x - bin->m_x) + (y - bin->m_y) * (y - bin->m_y);
            // The limit itself is outside: with radius 50, a bin 30 and 40 away has d2 = 2500 and
            // is not joined.
            if (!(d2 < r2))
                continue;
            // One resampling per trace, however many bins it joins.
            if (!prepared) {
                interpolator->prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
                interpolator->interpolate(output, m_time0, m_sampleInterval);
                // The array is reused for each trace and Profile_Trace scales by its min and max.
                // The flag keeps those from being taken from the previous trace's values.
                output->m_rangeStale = true;
                prepared = true;
            }
            bin->trace_add(shot, station, output);
        }
    }
}

// Gives each trace to at most one bin, the one at its nearest grid node, through the map built by
// prepTempMap. The radius form can add a trace to several bins and scans them all.
void Profile::appendGather(std::shared_ptr<Gather> gather, std::shared_ptr<ModelGrid> grid)
{
    int32_t slots[4];
    if (!gather || !grid || !fillSlots(gather, slots))
        return;
    auto interpolator = CubicArrayInterpolator1D::instance();
    auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(m_samplesPerTrace, 1)));
    const int count = gather->traceCount();
    for (int t = 0; t < count; ++t) {
        auto trace = gather->getTrace(t, false);
        grid->setWorldCoords(trace->getHeader_Double(slots[0]), trace->getHeader_Double(slots[1]));
        // Adding 0.5 before truncation rounds to the nearest node: 2.4 gives 2 and 2.6 gives 3.
        const std::pair<int32_t, int32_t> cell{truncatedIndex(grid->m_floatIndexX + 0.5),
                                               truncatedIndex(grid->m_floatIndexY + 0.5)};
        auto it = m_cellMap.find(cell);
        // Traces away from the profile leave here, before the costly resampling.
        if (it == m_cellMap.end())
            continue;
        interpolator->prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
        interpolator->interpolate(output, m_time0, m_sampleInterval);
        output->m_rangeStale = true;
        it->second->trace_add(trace->getHeader_Int32(slots[2]), trace->getHeader_Int32(slots[3]), output);
    }
}

void Profile::bin_save()
{
    auto buffer = Buffer::instance(kBinsBufferBytes);
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    // The bin count leads the records, and readBins compares it with what the file holds.
    buffer->putInt32(static_cast<int32_t>(m_bins.size()));
    for (auto& bin : m_bins)
        bin->serialize(buffer);
    // The stacking job reads the file while a profile job may rewrite it: a new file is renamed in.
    qfs().buffer_save_replace(m_binsPath, buffer, false);
}

std::shared_ptr<Profile_Bin> Profile::bin_get(int index)
{
    if (index < 0 || index >= static_cast<int>(m_bins.size())) {
        Errors::handle("Bad index", __LINE__, kSource);
        return nullptr;
    }
    return m_bins[static_cast<size_t>(index)];
}

// Decodes the stored traces of one bin into a new gather. A bad index is reported by bin_get and
// gives an empty gather, not null.
std::shared_ptr<Gather> Profile::bin_gather(int index)
{
    auto gather = Gather::instance(nullptr, nullptr, m_time0, m_sampleInterval, m_samplesPerTrace);
    // The IDs are stored as Int64 under "Trace", unlike the Int32 headers under "Shot" and
    // "Station" that fillSlots looks for.
    const int32_t shotSlot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t stationSlot = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    auto bin = bin_get(index);
    if (!bin)
        return gather;
    for (auto& stored : bin->m_traces) {
        auto trace = gather->appendTrace();
        trace->insertArray(stored->trace());
        trace->m_initialTime0 = m_time0;
        trace->m_sampleInterval = m_sampleInterval;
        trace->putHeader_Int64(shotSlot, stored->m_shotID);
        trace->putHeader_Int64(stationSlot, stored->m_stationID);
    }
    return gather;
}

double Profile::distance(double x, double y)
{
    // Returned as it is when there are no bins, so a profile without bins appears very far from
    // any point.
    double best = 1e15;
    for (auto& bin : m_bins)
        best = std::min(best, std::sqrt((x - bin->m_x) * (x - bin->m_x) + (y - bin->m_y) * (y - bin->m_y)));
    return best;
}

int Profile::totalTraces() const
{
    int total = 0;
    for (const auto& bin : m_bins)
        total += static_cast<int>(bin->m_traces.size());
    return total;
}

std::string Profile::description()
{
    return m_name + "    Bin count " + std::to_string(m_bins.size()) + "     Total traces "
           + std::to_string(totalTraces());
}

bool Profile::stack_exists(const std::string& name)
{
    // An empty name would test the stacks folder itself, which the constructors create, and report
    // a stack that is not there.
    if (name.empty())
        return false;
    const std::string folder = m_stacksPath + "/" + name;
    return qfs().path_exists(folder) || qfs().file_exists(folder);
}

std::shared_ptr<Profile_Stack> Profile::stack_get(const std::string& name)
{
    // The name becomes a folder: checked where the path is made.
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("Bad stack name \"" + name + "\"", __LINE__, kSource);
        return nullptr;
    }
    const std::string folder = m_stacksPath + "/" + name;
    if (!qfs().path_exists(folder)) {
        // The folder has to exist before the Profile_Stack is made, because its constructor saves
        // files into it. The new stack gets one trace per current bin, so the bins must be
        // prepared first. Any cached stack of that name is replaced.
        qfs().path_create(folder);
        m_stacks[name] = std::make_shared<Profile_Stack>(name, folder, static_cast<int>(m_bins.size()),
                                                         m_samplesPerTrace, m_sampleInterval, m_time0);
    }
    auto it = m_stacks.find(name);
    if (it != m_stacks.end())
        return it->second;
    // An existing stack is read from its folder once and takes its sizes from its own options, not
    // from the current bins; later calls return the cached object.
    auto stack = std::make_shared<Profile_Stack>(name, folder);
    m_stacks[name] = stack;
    return stack;
}

// Works on a profile folder without opening the profile. A path file with content is left alone;
// otherwise a two-point path is written from the stored end points, each missing coordinate
// counting as 0.
void Profile::confirm_path_file(const std::string& path)
{
    const std::string file = path + "/path.csv";
    if (qfs().file_exists(file) && qfs().file_length(file) > 0)
        return;
    std::shared_ptr<DataStore> options;
    if (qfs().file_exists(path + "/options.store"))
        options = qfs().dataStore_read(path + "/options.store");
    if (!options)
        options = DataStore::instance();
    qfs().double_pair_save_csv(file, {{options->value_getDouble("StartX", 0), options->value_getDouble("StartY", 0)},
                                      {options->value_getDouble("EndX", 0), options->value_getDouble("EndY", 0)}});
}

void Profile::print()
{
    std::cout << "Profile::print  name " << m_name << " path " << m_path << " bins " << m_bins.size()
              << " traces " << totalTraces() << std::endl;
}

void Profile::print_datarange()
{
    // One Bounds object is widened by every trace of every bin, which decodes all samples, so the
    // cost grows with the whole profile.
    auto bounds = Bounds::instance();
    for (auto& bin : m_bins)
        bin->bounds(bounds);
    std::cout << "Profile::print_datarange  " << m_name << " min " << bounds->m_min << " max " << bounds->m_max
              << std::endl;
}

} // namespace Velmora
