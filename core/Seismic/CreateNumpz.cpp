/*
 * Writes gathers as named arrays into a NumPy archive, beside a CSV that describes their header
 * columns. The constructor saves the CSV and starts the archive, append() adds further members,
 * and done() must come last because it stores the count and ids gathered on the way. The
 * constructor's gather fixes the header width for later ones too. A failed write sets m_failed,
 * which turns the following calls into refusals.
 */
#include "Seismic/CreateNumpz.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/numpy.h"

#include <algorithm>
#include <cstdio>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/numpz";

} // namespace

CreateNumpz::CreateNumpz(const std::string& npzPath, const std::string& csvPath, std::shared_ptr<Gather> gather,
                         long id)
    : m_npzPath(npzPath), m_csvPath(csvPath)
{
    // Without a gather or dictionary the count stays 0.
    if (gather && gather->m_dictionary)
        m_headerCount = static_cast<int32_t>(gather->m_dictionary->m_list.size());
    if (!writeCsv(gather)) {
        m_failed = true;
        return;
    }
    // A new archive never inherits members of an older file of the same name.
    append(gather, false, id);
}

CreateNumpz::~CreateNumpz() = default;

std::vector<std::string> CreateNumpz::csvLines(const std::shared_ptr<Gather>& gather)
{
    std::vector<std::string> lines;
    if (gather && gather->m_dictionary) {
        for (const auto& entry : gather->m_dictionary->m_list) {
            const int32_t type = entry->m_dataType;
            // Both 32-bit float formats and Float64 are listed as "float", and the other types as
            // "int".
            const bool real = type == DataType::FloatIEEE || type == DataType::FloatIBM || type == DataType::Float64;
            lines.push_back(Tools_Strings::csvField(entry->m_tableName) + "," +
                            Tools_Strings::csvField(entry->m_columnName) + "," + (real ? "float" : "int"));
        }
    }
    return lines;
}

bool CreateNumpz::writeCsv(const std::shared_ptr<Gather>& gather)
{
    return QuandorFileSystem::singleton().ascii_save(m_csvPath, csvLines(gather));
}

bool CreateNumpz::append(std::shared_ptr<Gather> gather, bool append, long id)
{
    if (m_failed)
        return false;
    if (!gather) {
        Errors::handle("null gather", __LINE__, kSource);
        return false;
    }
    const size_t T = static_cast<size_t>(gather->traceCount());
    size_t S = 0;
    // The last trace sets the row length S for the whole gather. If it is null or has no samples,
    // S is 0 and the data array has T rows of no columns.
    if (T > 0) {
        const auto& last = gather->m_traceList[T - 1];
        S = last && last->m_samples ? static_cast<size_t>(last->m_samples->length()) : 0;
    }
    const size_t H = static_cast<size_t>(std::max(m_headerCount, 0));

    // Rows lie one after another: with S = 500, trace 2 starts at element 1000. The zero fill is
    // what a null trace leaves in its rows.
    std::vector<float> data(T * S, 0.0f);
    std::vector<double> time0(T, 0.0);
    std::vector<double> digi(T, 0.0);
    std::vector<double> headers(T * H, 0.0);
    // Samples a trace lacks are written as zeros; one report per gather says so.
    std::string shortfall;
    for (size_t t = 0; t < T; ++t) {
        const auto& trace = gather->m_traceList[t];
        if (!trace) {
            shortfall = "null array";
            continue;
        }
        time0[t] = trace->getCurrentTime0();
        digi[t] = trace->m_sampleInterval;
        for (size_t h = 0; h < H; ++h)
            headers[t * H + h] = trace->getHeader_Double(static_cast<int32_t>(h));
        if (!trace->m_samples) {
            if (S > 0)
                shortfall = "null array";
            // Its start time, interval and headers are already stored, so only the samples stay
            // zero.
            continue;
        }
        if (trace->m_samples->length() < S)
            shortfall = "Bad index";
        trace->m_samples->extractArray(S, data.data() + t * S);
    }
    // A later shortfall replaces an earlier one, so the report names the last kind found.
    if (!shortfall.empty())
        Errors::handle(shortfall, __LINE__, kSource);

    const std::string n = std::to_string(id);
    // Only the first array may use "w"; with it, a later one would wipe those before. The chain
    // stops at the first failure.
    const bool ok = numpy::npz_save(m_npzPath, "data_" + n, data.data(), {T, S}, append ? "a" : "w") &&
                    numpy::npz_save(m_npzPath, "time0_" + n, time0.data(), {T}, "a") &&
                    numpy::npz_save(m_npzPath, "digi_" + n, digi.data(), {T}, "a") &&
                    numpy::npz_save(m_npzPath, "header_" + n, headers.data(), {T, H}, "a");
    if (!ok) {
        m_failed = true;
        return false;
    }
    // Counted only once all four arrays are written, so "count" and "list_id" cover complete
    // gathers alone.
    m_totalSamples += static_cast<int64_t>(T * S);
    m_totalTraces += static_cast<int64_t>(T);
    m_gather_index += 1;
    m_listId.push_back(static_cast<int64_t>(id));
    return true;
}

bool CreateNumpz::append(const std::string& name, const std::string& text)
{
    if (m_failed)
        return false;
    if (!numpy::npz_save(m_npzPath, name, text, "a"))
        m_failed = true;
    return !m_failed;
}

bool CreateNumpz::done()
{
    if (m_failed)
        return false;
    const int32_t count = m_gather_index;
    // Ids stand in the order of their append() calls, with repeats kept, one for each gather
    // counted.
    if (!numpy::npz_save(m_npzPath, "count", &count, {1}, "a") ||
        !numpy::npz_save(m_npzPath, "list_id", m_listId.data(), {m_listId.size()}, "a")) {
        m_failed = true;
        return false;
    }
    Errors::printLine(" CreateNumpz::done()  TotalSamples  " + std::to_string(m_totalSamples) + "  TotalTraces " +
                      std::to_string(m_totalTraces) + " m_gather_index  " + std::to_string(m_gather_index) + "   " +
                      std::to_string(m_listId.size()));
    return true;
}

bool CreateNumpz::create_test(const std::string& path)
{
    const int32_t count = 3000;
    double values[10];
    for (int i = 0; i < 10; ++i)
        values[i] = 100.0 + i;
    // The first write replaces an existing file and the second adds to it.
    return numpy::npz_save(path, "count", &count, {1}, "w") && numpy::npz_save(path, "ld", values, {10}, "a");
}

} // namespace Velmora
