/*
 * Opens one version of a project folder and serves its traces as gathers. The constructor does all
 * the loading in a fixed order: names and folders, Trace.csv for the row layout, the shot and
 * station tables, the layout check, then one pass over Trace.data that finds the runs of equal
 * IDs. Every later read of Trace.data goes through trace_table_check_row, which keeps a single
 * window of rows in m_row_buffer. That window is shared by rowInt32 and gather and has no lock
 * here, so calls on one object must not overlap. Any early return in the constructor leaves
 * m_valid unset, and then no row is served.
 */
#include "ProgramLogic/Brenlow_Project.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/BrenlowCompressed.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/brenlow_project";

// A base-10 integer filling the whole text; anything else counts as missing.
bool parseInteger(const std::string& text, int64_t& value)
{
    // The value is written only on success, so a caller's variable keeps what it had. "12" passes;
    // "", " 12", "+12", "12x" and a number too large for int64 do not.
    if (text.empty())
        return false;
    int64_t v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

} // namespace

// Does not throw on a bad project of its own accord: it returns early, and the members filled up
// to that point stay as they are.
Brenlow_Project::Brenlow_Project(const std::string& home, const std::string& project, const std::string& version)
    : m_home(home), m_project(project), m_version(version)
{
    std::vector<std::string> pieces;
    Tools_Strings::splitChar(project, pieces, '.');
    // The part before the first dot names the data file: project "north.v2" gives "north" and so
    // Data/north_data.sgy_wcf. The folder keeps the full project name.
    m_brenlow_name = pieces.size() >= 2 ? pieces[0] : project;

    // Project and version come from job options and become folder names.
    if (!QuandorFileSystem::name_valid(project) || !QuandorFileSystem::name_valid(version)) {
        Errors::handle("Brenlow project or version name refused: \"" + project + "\", \"" + version + "\"", __LINE__,
                       kSource);
        return;
    }
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    m_project_path = home + "/RefractionProjects/" + project;
    m_version_path = m_project_path + "/Versions/" + version;
    if (!fs.path_exists(m_project_path)) {
        Errors::printLine("Brenlow_Project::Brenlow_Project PROJECT ERROR " + m_project_path);
        return;
    }
    if (!fs.path_exists(m_version_path)) {
        Errors::printLine("Brenlow_Project::Brenlow_Project VERSION ERROR " + m_version_path);
        return;
    }

    m_polygon = std::make_shared<Polygon>();
    m_polygon->read_brenlow_file(m_project_path + "/polygon.pt");

    m_data_file = m_project_path + "/Data/" + m_brenlow_name + "_data.sgy_wcf";
    // A missing or empty data file is no error: m_compressed stays null and gather delivers
    // headers without samples.
    if (fs.file_exists(m_data_file) && fs.file_length(m_data_file) > 0)
        m_compressed = std::make_shared<BrenlowCompressed>(m_data_file);

    m_trace_header_file = m_project_path + "/TraceTable/Trace.csv";
    m_trace_table_data_file = m_project_path + "/TraceTable/Trace.data";
    readTraceHeaderFile();

    m_receiver_csv = m_version_path + "/CSV/RECEIVER.csv";
    m_shot_csv = m_version_path + "/CSV/SHOT.csv";
    m_station_table = readTable("Station", m_receiver_csv);
    m_shot_table = readTable("Shot", m_shot_csv);

    printMembers();

    // Tested only after printMembers, so a refused project still has its paths and layout printed.
    if (!m_refusal.empty())
        return;
    // A layout that Trace.csv did not fill in ends the loading here without a report. checkLayout
    // relies on this: it converts the counts to unsigned and tests no offset for being negative.
    if (m_num_traces < 1 || m_bytes_per_row < 1 || m_shot_offset < 0 || m_rec_offset < 0 || m_pick_offset < 0)
        return;
    if (!checkLayout())
        return;
    // Set before the sort pass, since trace_table_check_row turns down every row until m_valid is
    // true and the buffer exists.
    m_valid = true;
    // A table shorter than MaxBlockRows is held whole. Because a block never exceeds the table, a
    // window pushed back from the table's end cannot start before row 0.
    m_block_rows = std::min(m_num_traces, MaxBlockRows);
    m_block_bytes = m_block_rows * m_bytes_per_row;
    m_row_buffer = Buffer::instance(static_cast<uint64_t>(m_block_bytes));
    generate_sort_information();
}

Brenlow_Project::~Brenlow_Project() = default;

// Takes the row layout from the four-field lines and passes over the rest. "header,ShotID,int,8"
// puts the shot ID at byte 8 of a row; "info,x,40,1000" means 1000 rows of 40 bytes. When a key is
// repeated, the last line that parses wins.
void Brenlow_Project::readTraceHeaderFile()
{
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(m_trace_header_file, lines, false))
        return;
    for (const std::string& line : lines) {
        std::vector<std::string> f;
        Tools_Strings::splitCSV(line, f);
        if (f.size() != 4)
            continue;
        if (f[0] == "header") {
            int64_t offset = 0;
            if (!parseInteger(f[3], offset))
                continue;
            if (f[1] == "ShotID") {
                m_shot_offset = offset;
            } else if (f[1] == "ReceiverID") {
                m_rec_offset = offset;
            } else if (f[1] == "FBP_User") {
                m_pick_offset = offset;
                m_pick_type = f[2];
                // Only the exact text "int" selects integer picks; any other type is read as an
                // IEEE float in gather.
                m_pick_is_int = m_pick_type == "int";
            }
        } else if (f[0] == "info") {
            int64_t width = 0;
            int64_t rows = 0;
            // Width and row count are taken together or not at all, so they always come from the
            // same line.
            if (parseInteger(f[2], width) && parseInteger(f[3], rows)) {
                m_bytes_per_row = width;
                m_num_traces = rows;
            }
        }
    }
}

// A file that is absent, unreadable or empty gives an empty table of that name and the project can
// still open. Only a failed ID check sets m_refusal, which stops the constructor later.
std::shared_ptr<Table> Brenlow_Project::readTable(const std::string& name, const std::string& path)
{
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().file_exists(path) ||
        !QuandorFileSystem::singleton().ascii_read(path, lines, false) || lines.empty())
        return Table::instance(name);
    auto table = std::make_shared<Table>(name, lines, false, false);
    // Done before the ID check, so that the check and the matching in gather see the standard
    // column names.
    table->column_convert_to_standard_name();
    // Traces find their shot and receiver by ID: a table that repeats one refuses the project.
    std::string refusal;
    if (!table->prepMapID_checked(refusal)) {
        // The first refusal is kept: if both tables fail, the station table's reason is the one
        // reported, as it is read first.
        if (m_refusal.empty())
            m_refusal = path + ": " + refusal;
        return Table::instance(name);
    }
    return table;
}

void Brenlow_Project::printMembers()
{
    Errors::printLine("Brenlow_Project m_brenlow_name " + m_brenlow_name);
    Errors::printLine("Brenlow_Project m_project_path " + m_project_path);
    Errors::printLine("Brenlow_Project m_version_path " + m_version_path);
    Errors::printLine("Brenlow_Project m_trace_header_file " + m_trace_header_file);
    Errors::printLine("Brenlow_Project m_trace_table_data_file " + m_trace_table_data_file);
    Errors::printLine("Brenlow_Project m_data_file " + m_data_file);
    Errors::printLine("Brenlow_Project m_num_traces " + Tools_Strings::toStrI64(m_num_traces));
    Errors::printLine("Brenlow_Project m_bytes_per_row " + Tools_Strings::toStrI64(m_bytes_per_row));
    Errors::printLine("Brenlow_Project m_shot_offset " + Tools_Strings::toStrI64(m_shot_offset));
    Errors::printLine("Brenlow_Project m_rec_offset " + Tools_Strings::toStrI64(m_rec_offset));
    Errors::printLine("Brenlow_Project m_pick_offset " + Tools_Strings::toStrI64(m_pick_offset));
    Errors::printLine("Brenlow_Project m_pick_type " + m_pick_type);
}

bool Brenlow_Project::checkLayout()
{
    if (m_bytes_per_row > MaxBytesPerRow) {
        Errors::handle("Trace.csv row width " + Tools_Strings::toStrI64(m_bytes_per_row) + " above 64 KiB", __LINE__,
                       kSource);
        return false;
    }
    for (const int64_t offset : {m_shot_offset, m_rec_offset, m_pick_offset}) {
        // Each field takes 4 bytes and must end inside the row: with a width of 40, offset 36
        // passes and 37 is refused.
        if (offset + 4 > m_bytes_per_row) {
            Errors::handle("Trace.csv offset " + Tools_Strings::toStrI64(offset) + " past a row of " +
                               Tools_Strings::toStrI64(m_bytes_per_row) + " bytes",
                           __LINE__, kSource);
            return false;
        }
    }
    // Both are at most 2^31 and 2^16 here, so the product fits.
    const uint64_t need = static_cast<uint64_t>(m_num_traces) * static_cast<uint64_t>(m_bytes_per_row);
    // Up to 2^46 rows of at most 2^16 bytes give at most 2^62, which fits. Beyond that the
    // unsigned product may have wrapped, so the row count is refused whatever the comparison says.
    const bool small = m_num_traces <= (int64_t{1} << 46);
    const uint64_t have = QuandorFileSystem::singleton().file_length(m_trace_table_data_file);
    if (!small || need > have) {
        Errors::handle("Trace.csv promises more rows than " + m_trace_table_data_file + " holds", __LINE__, kSource);
        return false;
    }
    return true;
}

// Makes the row present in m_row_buffer, reading a new block only when it lies outside the window.
// A negative row stands for row 0, so callers must clamp the same way before they compute a
// position. True means the window bounds and the buffer agree.
bool Brenlow_Project::trace_table_check_row(long row)
{
    if (!m_valid || !m_row_buffer)
        return false;
    if (row < 0)
        row = 0;
    // A row past the table would lie outside any window.
    if (row >= m_num_traces)
        return false;
    if (row >= m_window_first && row <= m_window_last)
        return true;
    int64_t first = row;
    int64_t last = row + m_block_rows - 1;
    // Near the end the window is moved back to stay full, as the read always asks for
    // m_block_bytes. With 1000 rows and blocks of 100, row 950 loads rows 900 to 999.
    if (last >= m_num_traces) {
        last = m_num_traces - 1;
        first = m_num_traces - m_block_rows;
    }
    m_row_buffer->m_swap = false;
    const bool ok = QuandorFileSystem::singleton().buffer_read_fill_buffer(
        m_trace_table_data_file, static_cast<uint64_t>(first * m_bytes_per_row), static_cast<uint64_t>(m_block_bytes),
        m_row_buffer, false);
    // Switched back before the result is tested, so both exits leave the buffer as the getters
    // expect it.
    m_row_buffer->m_swap = true;
    if (!ok) {
        // Nothing usable was read: the rows are tried again on the next request.
        m_window_first = Unavailable;
        m_window_last = Unavailable;
        return false;
    }
    m_window_first = first;
    m_window_last = last;
    return true;
}

int64_t Brenlow_Project::rowInt32(long row, int64_t offset)
{
    if (!trace_table_check_row(row))
        return Unavailable;
    const int64_t r = std::max<long>(row, 0);
    // Position inside the window, not the file: row 950 in a window from 900, width 40 and offset
    // 8, is read at 50 * 40 + 8 = 2008.
    return m_row_buffer->getInt32(static_cast<uint64_t>((r - m_window_first) * m_bytes_per_row + offset));
}

// Records where each shot and each receiver starts and how many rows it spans, provided its rows
// are contiguous. Shot IDs 5 5 7 7 7 9 give starts 0 2 5 and counts 2 3 1. The scan runs forward,
// so the window moves block by block.
void Brenlow_Project::generate_sort_information()
{
    m_shot_starts.clear();
    m_shot_counts.clear();
    m_receiver_starts.clear();
    m_receiver_counts.clear();
    m_shot_sorted = false;
    m_receiver_sorted = false;
    if (!m_valid || m_num_traces < 1)
        return;

    // The references bind to the project's own members, so next() fills them directly; only
    // current and seen belong to the pass.
    struct Runs {
        std::vector<int64_t>& starts;
        std::vector<int64_t>& counts;
        bool& sorted;
        int64_t current;
        std::set<int64_t> seen;
        void next(int64_t row, int64_t id)
        {
            if (!sorted)
                return;
            if (id == current) {
                ++counts.back();
            } else if (seen.count(id)) {
                // An ID that comes back after another one has no single run. The lists stop here
                // half filled, so they describe the table only while the sorted flag is true.
                sorted = false;
            } else {
                starts.push_back(row);
                counts.push_back(1);
                current = id;
                seen.insert(id);
            }
        }
    };
    m_shot_sorted = true;
    m_receiver_sorted = true;
    const int64_t shot0 = rowInt32(0, m_shot_offset);
    const int64_t receiver0 = rowInt32(0, m_rec_offset);
    Runs shots{m_shot_starts, m_shot_counts, m_shot_sorted, shot0, {shot0}};
    Runs receivers{m_receiver_starts, m_receiver_counts, m_receiver_sorted, receiver0, {receiver0}};
    // Row 0 opens the first run by hand, which is why the loop starts at 1 and counts.back()
    // always has an element.
    m_shot_starts.push_back(0);
    m_shot_counts.push_back(1);
    m_receiver_starts.push_back(0);
    m_receiver_counts.push_back(1);
    for (int64_t row = 1; row < m_num_traces; ++row) {
        if (!m_shot_sorted && !m_receiver_sorted)
            break;
        receivers.next(row, rowInt32(static_cast<long>(row), m_rec_offset));
        shots.next(row, rowInt32(static_cast<long>(row), m_shot_offset));
    }
}

// Rows that are unavailable or carry a negative ID are left out, so the gather may hold fewer than
// count traces, and a trace's position need not be its row minus start.
std::shared_ptr<Gather> Brenlow_Project::gather(long start, long count, bool withSamples)
{
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    // The trace's IDs and pick, then the copies of the IDs the shot and station tables match on.
    const int32_t slots[] = {d.index("Trace", "ShotID", DataType::Int64), d.index("Trace", "StationID", DataType::Int64),
                             d.index("Trace", "Pick_User", DataType::Float64),
                             d.index("Shot", "ShotID", DataType::Int64), d.index("Station", "StationID", DataType::Int64)};
    const bool samples = withSamples && m_compressed && m_compressed->m_opened;
    if (samples) {
        gather->m_time0 = 0;
        gather->m_sampleInterval = m_compressed->m_sampleInterval;
        gather->m_sampleCount = m_compressed->m_samplesPerTrace;
    }
    for (long row = start; row < start + count; ++row) {
        // One window check per row: a row it cannot make available has neither ID.
        if (!trace_table_check_row(row))
            continue;
        const auto at = static_cast<uint64_t>((std::max<long>(row, 0) - m_window_first) * m_bytes_per_row);
        Buffer& rows = *m_row_buffer;
        const int64_t shot = rows.getInt32(at + static_cast<uint64_t>(m_shot_offset));
        const int64_t receiver = rows.getInt32(at + static_cast<uint64_t>(m_rec_offset));
        if (shot < 0 || receiver < 0)
            continue;
        const uint64_t pickAt = at + static_cast<uint64_t>(m_pick_offset);
        const double pick = m_pick_is_int ? static_cast<float>(rows.getInt32(pickAt)) : rows.getFloatIEEE(pickAt);
        // Must stay in the order of slots: the two arrays are paired by position.
        const double values[] = {static_cast<double>(shot), static_cast<double>(receiver), pick,
                                 static_cast<double>(shot), static_cast<double>(receiver)};
        auto trace = gather->appendTrace();
        trace->putHeader_Doubles(slots, values, std::size(slots));
        // If the samples cannot be loaded, the trace stays in the gather with its headers alone.
        if (samples && m_compressed->load_data(row))
            trace->insertArray(m_compressed->m_samples);
    }
    // Runs after the loop because the tables find their rows by the IDs just written into the Shot
    // and Station headers.
    if (m_shot_table)
        m_shot_table->updateGather(gather, true, true, false);
    if (m_station_table)
        m_station_table->updateGather(gather, true, true, false);
    return gather;
}

} // namespace Velmora
