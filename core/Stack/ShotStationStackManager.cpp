/*
 * Sums traces into one stack per shot and one per station, and picks times on those stacks. Row r
 * of a table and row r of its stack array belong together, and m_mapID turns an ID into that row.
 * A manager starts with zero stacks or is read from a folder; append and merge_childStack add to
 * the stacks, save writes them, and the picking methods put their results in table columns and end
 * with saveTables. Shots and stations go through the same code by way of a Side, which bundles one
 * table with its stacks, pilot and name.
 */
#include "Stack/ShotStationStackManager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

namespace Velmora {

namespace {

constexpr const char* kSource = "Stack/stack";
constexpr uint64_t kStacksBufferBytes = 1000000;
// Caps the rows of gather_sort and of the shot column gather, while kLineLimit caps those found
// along a line. Station column gathers have no cap.
constexpr int64_t kSortLimit = 2001;
constexpr int64_t kLineLimit = 5001;
// update_picks turns values beyond this bound on either side into 0; exactly 800 or -800 is kept.
constexpr double kPickLimit = 800;

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// Callers look a column up once before their row loop and reuse the index for all rows.
size_t col(Table& table, const std::string& name, int32_t type)
{
    return static_cast<size_t>(table.column_index_ignore_case(name, type));
}

// Looks the ID up without adding it. append needs this test before it uses m_mapID[id], because
// that operator would insert an unknown ID and give it row 0.
bool hasID(Table& table, int64_t id)
{
    return table.m_mapID.find(id) != table.m_mapID.end();
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

ShotStationStackManager::ShotStationStackManager(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                                                 const std::string& folder, const std::string& name, float minTime,
                                                 float maxTime, float digi, int32_t branch)
    : m_branch(branch), m_time0(minTime), m_sampleInterval(digi)
{
    // Clones are taken because setupNew zeroes the fold and pick columns, which must not happen in
    // the caller's tables. A null table is replaced by an empty one.
    m_shotTable = shotTable ? shotTable->clone() : Table::instance("Shot");
    m_stationTable = stationTable ? stationTable->clone() : Table::instance("Station");
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // intervals.
    if (!(digi > 0)) {
        Errors::handle("ShotStationStackManager: sample interval must be above 0, using 4", __LINE__, kSource);
        m_sampleInterval = 4;
    }
    // The half rounds to the nearest interval, and the 1 added below counts both ends: 0 to 2000
    // at 4 gives 500.5, cut to 500, so 501 samples. The corrected interval is used here, so this
    // must stay after the check above.
    const float span = (maxTime - minTime) / m_sampleInterval + 0.5f;
    // A negative or NaN span gives one sample. The bound of 1e8 keeps the float within the int32
    // range before the cast.
    m_sampleCount = span >= 0 ? static_cast<int32_t>(std::min(span, 1e8f)) + 1 : 1;
    // A folder of up to two characters is ignored and no path is made for it.
    if (folder.size() > 2) {
        // The name becomes a folder: checked where the path is made.
        if (QuandorFileSystem::name_valid(name)) {
            m_folder = folder + "/" + name;
            qfs().path_create(m_folder);
        } else {
            Errors::handle("Bad stack name \"" + name + "\"", __LINE__, kSource);
        }
    }
    setupNew(name, maxTime);
}

// Brings a new manager to its empty state. The sample count and interval must be set before, as
// the options and the array sizes are taken from them. Pilots are not made here; confirmPilots
// builds them on first need.
void ShotStationStackManager::setupNew(const std::string& name, float maxTime)
{
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        table->prepMapID();
        const size_t fold = col(*table, "StackFold", DataType::Float64);
        const size_t pick = col(*table, "Pick_Stack", DataType::Float64);
        // The cloned rows may carry folds and picks from earlier work, and append counts on from
        // what the fold column holds.
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            table->putDouble(r, fold, 0);
            table->putDouble(r, pick, 0);
        }
    }
    m_options = DataStore::instance();
    m_options->value_put("Name", name);
    m_options->value_putDouble("MinTime", m_time0);
    m_options->value_putDouble("MaxTime", maxTime);
    m_options->value_putDouble("Digi", m_sampleInterval);
    m_options->value_putInt32("SampleCount", m_sampleCount);
    m_options->value_putInt32("Branch", m_branch);
    // One stack row per table row, so a row number found in the table indexes the stacks directly.
    m_shotStacks = Array_Float_2D::instance(static_cast<int32_t>(m_shotTable->row_count()), m_sampleCount);
    m_stationStacks = Array_Float_2D::instance(static_cast<int32_t>(m_stationTable->row_count()), m_sampleCount);
    // append and merge_side add onto these samples, so they have to begin at zero.
    m_shotStacks->clear(0);
    m_stationStacks->clear(0);
}

ShotStationStackManager::ShotStationStackManager(std::shared_ptr<Buffer> buffer)
{
    unserialize(buffer);
}

// Reads stacks.data first, then lets shot.table and station.table replace the tables found inside
// it. The picking methods save to those two files without rewriting stacks.data, so the picks
// would be lost if the order were turned round.
ShotStationStackManager::ShotStationStackManager(const std::string& folder) : m_folder(folder)
{
    const std::string data = folder + "/stacks.data";
    if (qfs().file_exists(data) && qfs().file_length(data) > 0) {
        // The file read is told by its identity before and after the read: one saved over it
        // meanwhile is another file.
        QuandorFileSystem::FileIdentity read, after;
        const bool known = QuandorFileSystem::file_identity(data, read);
        auto buffer = qfs().buffer_read_file(data);
        if (buffer)
            buffer->m_position = 0;
        // A null buffer gives empty tables and options and leaves m_recordDamaged false, so a file
        // that could not be read is not moved aside as damaged.
        unserialize(buffer);
        // The identity is handed on only if it was known before the read and is unchanged after
        // it. In all other cases keepAside gets a null pointer and leaves the file where it is.
        if (m_recordDamaged)
            keepAside(data, known && QuandorFileSystem::file_identity(data, after) && after == read ? &read : nullptr);
    } else {
        Errors::handle("No stacks in \"" + data + "\"", __LINE__, kSource);
        unserialize(nullptr);
    }
    // The pairs hold the addresses of the members, so the assignment in the loop replaces the
    // manager's own table. A table file that is missing, empty or without rows leaves the table
    // from stacks.data in place.
    for (auto [file, table] : {std::make_pair(std::string("/shot.table"), &m_shotTable),
                               std::make_pair(std::string("/station.table"), &m_stationTable)}) {
        const std::string path = folder + file;
        if (qfs().file_exists(path) && qfs().file_length(path) > 0) {
            auto read = qfs().table_read(path);
            if (read && read->row_count() > 0)
                *table = read;
        }
    }
    // unserialize did both steps for the tables in stacks.data. They are repeated because the loop
    // above may have brought in tables with other IDs or another row count.
    mapTables();
    confirmShapes();
}

// Moves a damaged file out of the way of later saves and reports the outcome in a single message.
// A null identity means the bytes read cannot be tied to the file now on disk, so nothing is
// moved.
void ShotStationStackManager::keepAside(const std::string& data, const QuandorFileSystem::FileIdentity* read)
{
    std::string said;
    if (!read) {
        said = "damaged stacks \"" + data + "\" read while it was replaced: the file there now stays";
    } else {
        // Under the lock the stacks are saved under, so that no save falls between the look at
        // the file and its move.
        FolderLock lock(m_folder);
        std::string aside;
        if (lock.locked())
            aside = QuandorFileSystem::file_keepAside(data, *read);
        // Copied at once, since building the messages below can change errno. ESTALE is told apart
        // from other failures as the case where the file is no longer the one that was read.
        const int error = errno;
        if (!lock.locked())
            said = "damaged stacks \"" + data + "\" could not be kept aside: " + lock.failure();
        else if (!aside.empty())
            said = "damaged stacks \"" + data + "\" kept as \"" + aside + "\"";
        else if (error == ESTALE)
            said = "damaged stacks \"" + data + "\" saved again meanwhile: the file there now stays";
        else
            said = "damaged stacks \"" + data + "\" could not be kept aside: " + std::strerror(error);
    }
    Errors::handle(said, __LINE__, kSource);
}

// Gives null and a reason when the IDs of a table could not be mapped. Missing or damaged stacks
// are no refusal: they are reported, and the manager comes back with what could be read or with
// empty tables. The refusal text is overwritten on each call and is empty on success.
std::shared_ptr<ShotStationStackManager> ShotStationStackManager::open(const std::string& folder, std::string& refusal)
{
    auto manager = std::make_shared<ShotStationStackManager>(folder);
    refusal = manager->m_refusal.empty() ? std::string() : "stack " + folder + ": " + manager->m_refusal;
    return refusal.empty() ? manager : nullptr;
}

// Rebuilds both ID maps, the second one even if the first is refused. The earliest refusal is
// kept, also over repeated calls, until unserialize clears it.
void ShotStationStackManager::mapTables()
{
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        std::string refusal;
        if (!table->prepMapID_checked(refusal) && m_refusal.empty())
            m_refusal = refusal;
    }
}

// The order of the records is the file format: unserialize reads them in the same order, and the
// options must stay last because it expects nothing but padding after them. The pilots are not
// written, as they can be summed again from the stacks.
void ShotStationStackManager::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    m_shotTable->serialize(buffer);
    m_stationTable->serialize(buffer);
    m_shotStacks->serialize(buffer);
    m_stationStacks->serialize(buffer);
    m_options->serialize(buffer);
}

// Reads what serialize wrote, as far as it holds together. The constructors come here with null
// tables and stacks, so a record that was not reached stays null and is replaced by an empty one
// further down. Damage is noted in m_recordDamaged rather than thrown, so the caller decides about
// the file.
void ShotStationStackManager::unserialize(std::shared_ptr<Buffer> buffer)
{
    m_correlationWeight = 100;
    m_refusal.clear();
    m_recordDamaged = false;
    if (buffer) {
        // Each record is read only while the one before it left the cursor inside the buffer.
        auto inside = [&buffer] { return buffer->m_position <= buffer->length(); };
        m_shotTable = Table::instance(buffer);
        if (inside())
            m_stationTable = Table::instance(buffer);
        if (inside() && m_stationTable)
            m_shotStacks = Array_Float_2D::instance(buffer);
        if (inside() && m_shotStacks)
            m_stationStacks = Array_Float_2D::instance(buffer);
        if (inside() && m_stationStacks) {
            if (DataStore::record_isStore(buffer)) {
                m_options = DataStore::instance(buffer, true);
                // The file is padded with zeros after its last record; anything else there was
                // left unread by a damaged count.
                if (!record_onlyPaddingLeft(*buffer)) {
                    Errors::handle("ShotStationStackManager: bytes after the stacks' record", __LINE__, kSource);
                    m_recordDamaged = true;
                }
            } else {
                // The tables and stacks read so far are kept, and only the options fall back to
                // their defaults.
                Errors::handle("ShotStationStackManager: no options after the stacks", __LINE__, kSource);
                m_recordDamaged = true;
            }
        }
        // The tables and their stacks are written together: stacks of other rows than their
        // table come from a damaged file. Its tables and stacks are dropped, not fitted to each
        // other: a damaged row count (which a table may hold beyond its cells) would otherwise
        // become that many zero stacks for every later pass to walk.
        bool differ = false;
        // An empty table goes with one stack row, the shape confirmShapes gives it, hence the
        // lower bound of 1. A table with 0 rows and stacks of length 1 therefore agree.
        for (const auto& [stacks, table] : {std::make_pair(m_shotStacks, m_shotTable),
                                            std::make_pair(m_stationStacks, m_stationTable)})
            if (stacks && table
                && static_cast<uint64_t>(stacks->m_length1) != std::max<uint64_t>(table->row_count(), 1))
                differ = true;
        if (differ) {
            Errors::handle("ShotStationStackManager: stored stacks differ from the table's rows", __LINE__,
                           kSource);
            m_shotTable = nullptr;
            m_stationTable = nullptr;
            m_shotStacks = nullptr;
            m_stationStacks = nullptr;
            m_recordDamaged = true;
        }
        // A record that stopped before its stacks is damaged as well.
        if (!m_stationStacks)
            m_recordDamaged = true;
    }
    if (!m_shotTable)
        m_shotTable = Table::instance("Shot");
    if (!m_stationTable)
        m_stationTable = Table::instance("Station");
    if (!m_options)
        m_options = DataStore::instance();
    // These defaults also serve when the options were lost. SampleCount is then 100, and if the
    // shot stacks hold 501 samples, confirmShapes reports the difference and takes 501.
    m_branch = m_options->value_getInt32("Branch", 1);
    m_time0 = static_cast<float>(m_options->value_getDouble("MinTime", 0));
    m_sampleInterval = static_cast<float>(m_options->value_getDouble("Digi", 4));
    m_sampleCount = m_options->value_getInt32("SampleCount", 100);
    // The shapes are settled before the pilots are summed, because confirmShapes may change the
    // sample count and replace the arrays, and a pilot takes its length from its array.
    mapTables();
    confirmShapes();
    m_shotPilot = generateStack(m_shotStacks);
    m_stationPilot = generateStack(m_stationStacks);
}

// Makes both arrays match their tables and one common sample count. The shot stacks decide the
// count, and the station stacks are then cut or padded to it.
void ShotStationStackManager::confirmShapes()
{
    // The stored arrays carry the sample count; a count that disagrees is reported once.
    if (m_shotStacks && m_shotStacks->m_length2 != m_sampleCount) {
        Errors::handle("ShotStationStackManager: stored sample count differs from the stacks", __LINE__, kSource);
        m_sampleCount = m_shotStacks->m_length2;
    }
    m_sampleCount = std::max(m_sampleCount, 1);
    // Leaves an array of the right shape alone, otherwise copies the overlap into a zeroed one.
    // Rows are matched by number, not by ID: 3 stack rows for a table of 5 fill rows 0 to 2, and
    // rows 3 and 4 stay zero.
    auto fit = [this](std::shared_ptr<Array_Float_2D>& stacks, uint64_t rows) {
        const int32_t n1 = static_cast<int32_t>(std::max<uint64_t>(rows, 1));
        if (stacks && stacks->m_length1 == n1 && stacks->m_length2 == m_sampleCount)
            return;
        auto fitted = Array_Float_2D::instance(n1, m_sampleCount);
        fitted->clear(0);
        if (stacks)
            for (int32_t r = 0; r < std::min(n1, stacks->m_length1); ++r)
                std::copy_n(stacks->m_data[r], std::min(m_sampleCount, stacks->m_length2), fitted->m_data[r]);
        stacks = fitted;
    };
    fit(m_shotStacks, m_shotTable->row_count());
    fit(m_stationStacks, m_stationTable->row_count());
}

// The name is more than a label: it is the header group in gathers and the prefix of the ID and
// row names, as in "ShotID" and "ShotRow".
ShotStationStackManager::Side ShotStationStackManager::shotSide()
{
    return {m_shotTable, m_shotStacks, m_shotPilot, "Shot"};
}

ShotStationStackManager::Side ShotStationStackManager::stationSide()
{
    return {m_stationTable, m_stationStacks, m_stationPilot, "Station"};
}

// ---- building -----------------------------------------------------------------------------------

void ShotStationStackManager::append(std::shared_ptr<Gather> gather, int32_t branch)
{
    // Adds the live traces of one branch to the stack of their shot and the stack of their
    // station. A gather without the Branch header adds nothing, since its traces cannot be told
    // apart by branch.
    if (!gather || gather->traceCount() <= 0)
        return;
    const int32_t branchSlot = gather->m_dictionary->index_if_exists("Trace", "Branch");
    if (branchSlot < 0)
        return;
    // Comes before the loop, which takes the samples through array_polarity.
    gather->polarity_prep_traces();
    const size_t shotFold = col(*m_shotTable, "StackFold", DataType::Float64);
    const size_t stationFold = col(*m_stationTable, "StackFold", DataType::Float64);
    LinearArrayInterpolator1D interpolator;
    auto resampled = Array_Float_1D::instance(static_cast<uint64_t>(m_sampleCount));
    int64_t bad = 0;
    Gather_Iterator it(gather);
    while (it.next()) {
        // Both IDs must be known. A trace with a known shot but an unknown station is left out of
        // the shot stack too, so both sides are sums over the same traces.
        const bool known = hasID(*m_shotTable, it.m_shotID) && hasID(*m_stationTable, it.m_stationID);
        // Counted before the branch and killed tests, so the number reported can include traces
        // that would have been skipped anyway.
        if (!known)
            ++bad;
        // The header is read as a double and rounded, so 1.9999 counts as branch 2 instead of
        // being cut to 1.
        const int32_t traceBranch = static_cast<int32_t>(std::lround(it.m_trace->getHeader_Double(branchSlot)));
        if (it.m_killed || traceBranch != branch || !known)
            continue;
        ++m_numAppended;
        const auto shotRow = static_cast<int32_t>(m_shotTable->m_mapID[it.m_shotID]);
        const auto stationRow = static_cast<int32_t>(m_stationTable->m_mapID[it.m_stationID]);
        // Traces may have their own start time and interval. Each is resampled onto the stack's
        // axis, where sample j lies at m_time0 + j * m_sampleInterval, so that the sums below add
        // equal times.
        interpolator.prepareInput(it.m_trace->array_polarity(), it.m_trace->getCurrentTime0(),
                                  it.m_trace->m_sampleInterval);
        interpolator.interpolate(resampled, m_time0, m_sampleInterval);
        float* shot = m_shotStacks->m_data[shotRow];
        float* station = m_stationStacks->m_data[stationRow];
        // The stacks hold plain sums, not means. StackFold, raised below, tells how many traces
        // went into each row.
        for (int32_t j = 0; j < m_sampleCount; ++j) {
            shot[j] += resampled->m_data[j];
            station[j] += resampled->m_data[j];
        }
        m_shotTable->addDouble(static_cast<size_t>(shotRow), shotFold, 1);
        m_stationTable->addDouble(static_cast<size_t>(stationRow), stationFold, 1);
    }
    // m_numAppended runs on over calls, so the second condition holds only as long as nothing has
    // been appended since the count was zero.
    if (bad > 0 || m_numAppended == 0)
        std::cout << "ShotStationStackManager::append errors,  m_numAppended " << m_numAppended << " numBad " << bad
                  << " station rows " << m_stationTable->row_count() << " shot rows " << m_shotTable->row_count()
                  << " traces " << gather->traceCount() << std::endl;
}

// Adds the other manager's folds and stacks row by row, matched by ID, so the two tables may be
// ordered differently: ID 1205 in row 0 there may go to row 7 here. Samples are added by index,
// which requires both managers to share the same start time and interval.
void ShotStationStackManager::merge_side(Side mine, Side theirs)
{
    Table& table = *mine.table;
    Table& other = *theirs.table;
    table.prepMapID();
    const std::string idName = std::string(mine.name) + "ID";
    const size_t fold = col(table, "StackFold", DataType::Float64);
    const size_t otherFold = col(other, "StackFold", DataType::Float64);
    const size_t otherID = col(other, idName, DataType::Int64);
    // With unequal lengths only the common samples are added, and the rest of this stack stays as
    // it was.
    const int32_t samples = std::min(m_sampleCount, theirs.stacks->m_length2);
    int64_t missing = 0;
    for (uint64_t r = 0; r < other.row_count() && static_cast<int64_t>(r) < theirs.stacks->m_length1; ++r) {
        const double f = other.getDouble(r, otherFold);
        const int64_t id = other.getInt64(r, otherID);
        auto it = table.m_mapID.find(id);
        // A row this manager lacks is skipped rather than added into row 0.
        if (it == table.m_mapID.end()) {
            ++missing;
            continue;
        }
        const auto row = it->second;
        // The fold is added along with the samples, so that it remains the trace count of the
        // merged sum. A row with fold 0 has received no trace, and its samples are passed over.
        table.addDouble(row, fold, f);
        if (f > 0)
            for (int32_t j = 0; j < samples; ++j)
                mine.stacks->m_data[row][j] += theirs.stacks->m_data[r][j];
    }
    if (missing > 0)
        Errors::handle("ShotStationStackManager::merge_childStack " + std::to_string(missing) + " " + idName
                           + " rows missing, skipped",
                       __LINE__, kSource);
}

void ShotStationStackManager::merge_childStack(std::shared_ptr<ShotStationStackManager> other)
{
    if (!other)
        return;
    merge_side(shotSide(), other->shotSide());
    merge_side(stationSide(), other->stationSide());
}

// Sums all rows into one trace, which serves as the pilot for correlation: rows {1, 2} and {3, 4}
// give {4, 6}. It is not divided by the row count, which does no harm because correlate normalises
// by the energy of both traces. The sum runs in double so that small samples are not lost among
// many rows.
std::shared_ptr<Array_Float_1D> ShotStationStackManager::generateStack(std::shared_ptr<Array_Float_2D> array)
{
    if (!array)
        return Array_Float_1D::instance(static_cast<uint64_t>(std::max(m_sampleCount, 1)));
    const int32_t n2 = array->m_length2;
    auto out = Array_Float_1D::instance(static_cast<uint64_t>(n2));
    for (int32_t j = 0; j < n2; ++j) {
        double sum = 0;
        for (int32_t i = 0; i < array->m_length1; ++i)
            sum += array->m_data[i][j];
        out->m_data[j] = static_cast<float>(sum);
    }
    return out;
}

void ShotStationStackManager::save()
{
    if (m_folder.size() <= 1)
        return;
    // The polarity is in the stacks now.
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        const size_t polarity = col(*table, "Polarity", DataType::Int32);
        const size_t old = col(*table, "Polarity_Old", DataType::Int32);
        // Runs before serialize so that the file holds the moved values: a Polarity of -1 becomes
        // a Polarity_Old of -1 and a Polarity of 1. Left at -1, it would suggest a flip still to
        // be applied to stacks that already contain it.
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            table->putInt32(r, old, table->getInt32(r, polarity));
            table->putInt32(r, polarity, 1);
        }
    }
    // The record is built before the lock is taken, so the lock is held for the file writes alone.
    // Without the lock nothing is written.
    auto buffer = Buffer::instance(kStacksBufferBytes);
    serialize(buffer);
    // A damaged file is set aside under the same lock: never this save's new file.
    FolderLock lock(m_folder);
    if (!lock.locked()) {
        Errors::handle(lock.failure() + "; the stacks are not saved", __LINE__, kSource);
        return;
    }
    // Windows read the file while a job rewrites it: a whole new file is renamed in.
    qfs().buffer_save_replace(m_folder + "/stacks.data", buffer, false);
    qfs().dataStore_save(m_folder + "/description", m_options);
}

// Writes the two tables but not the stacks, which is enough after picking. The folder has to exist
// already; it is not made here.
void ShotStationStackManager::saveTables()
{
    if (m_folder.empty() || !qfs().path_exists(m_folder))
        return;
    qfs().table_save(m_folder + "/shot.table", m_shotTable);
    qfs().table_save(m_folder + "/station.table", m_stationTable);
}

// ---- gathers ------------------------------------------------------------------------------------

std::shared_ptr<IndexSorter_Double_Double> ShotStationStackManager::sort_side(Side side, const std::string& column1,
                                                                              const std::string& column2)
{
    // Makes one entry per table row from the two sort values and the row number. The row number
    // stays with its entry through the sort, and gather_sort uses it to find the stack.
    Table& table = *side.table;
    const size_t c1 = col(table, column1, DataType::Float64);
    const size_t c2 = col(table, column2, DataType::Float64);
    auto sorter = std::make_shared<IndexSorter_Double_Double>(0);
    sorter->m_entries.clear();
    for (uint64_t r = 0; r < table.row_count(); ++r)
        sorter->m_entries.push_back(std::make_shared<IndexSorter_Double_Double_Entry>(
            table.getDouble(r, c1), table.getDouble(r, c2), static_cast<int64_t>(r)));
    sorter->sort(true);
    return sorter;
}

std::shared_ptr<IndexSorter_Double_Double> ShotStationStackManager::sort_shot(const std::string& column1,
                                                                              const std::string& column2)
{
    return sort_side(shotSide(), column1, column2);
}

std::shared_ptr<IndexSorter_Double_Double> ShotStationStackManager::sort_station(const std::string& column1,
                                                                                 const std::string& column2)
{
    return sort_side(stationSide(), column1, column2);
}

// Builds a gather with one trace per listed row, in the order of the list unless an order header
// is given. The row numbers index the stacks unchecked, so callers must pass rows that exist in
// the table.
std::shared_ptr<Gather> ShotStationStackManager::gather_rows(Side side, const std::vector<int64_t>& rows,
                                                             const std::string& orderHeader)
{
    auto gather = Gather::instance();
    gather->m_time0 = m_time0;
    gather->m_sampleInterval = m_sampleInterval;
    gather->m_sampleCount = m_sampleCount;
    Table& table = *side.table;
    const std::string name = side.name;
    const int32_t idSlot = gather->m_dictionary->index(name, name + "ID", DataType::Int64);
    const int32_t rowSlot = gather->m_dictionary->index(name, name + "Row", DataType::Int64);
    const size_t idCol = col(table, name + "ID", DataType::Int64);
    for (int64_t row : rows) {
        auto trace = gather->appendTrace();
        trace->insertArray(static_cast<unsigned long>(m_sampleCount), side.stacks->m_data[row], true);
        trace->m_initialTime0 = m_time0;
        trace->m_timeShift = 0;
        trace->m_sampleInterval = m_sampleInterval;
        // The ID is what update_picks later uses to carry picks from the gather back to the table.
        trace->putHeader_Int64(idSlot, table.getInt64(static_cast<size_t>(row), idCol));
        trace->putHeader_Int64(rowSlot, row);
    }
    // Follows the ID and row headers and precedes the sort, which reads a header of the same
    // group.
    table.updateGather(gather, true, false, false);
    if (!orderHeader.empty() && gather->traceCount() > 1)
        gather->sort_double(name, orderHeader, true);
    return gather;
}

std::shared_ptr<Gather> ShotStationStackManager::gather_sort(Side side,
                                                             std::shared_ptr<IndexSorter_Double_Double> sorter,
                                                             int64_t first, int64_t count)
{
    // Takes a window of the sorted entries. A negative start is cut at 0 while the end stays at
    // first + count, so first -5 and count 20 give entries 0 to 14. A null sorter gives a gather
    // without traces.
    std::vector<int64_t> rows;
    if (sorter) {
        const auto size = static_cast<int64_t>(sorter->m_entries.size());
        const auto tableRows = static_cast<int64_t>(side.table->row_count());
        for (int64_t k = std::max<int64_t>(first, 0); k < first + count && k < size; ++k) {
            if (static_cast<int64_t>(rows.size()) >= kSortLimit)
                break;
            const auto& entry = sorter->m_entries[static_cast<size_t>(k)];
            // A sorter can outlive the table it was made from, so row numbers outside the present
            // table are skipped. The window is not extended to make up for them.
            if (!entry || entry->m_index < 0 || entry->m_index >= tableRows)
                continue;
            rows.push_back(entry->m_index);
        }
    }
    return gather_rows(side, rows, "");
}

std::shared_ptr<Gather> ShotStationStackManager::gather_shot_sort(std::shared_ptr<IndexSorter_Double_Double> sorter,
                                                                  int64_t first, int64_t count)
{
    if (!sorter)
        std::cout << "ShotStationStackManager::gather_shot_sort nullptr" << std::endl;
    return gather_sort(shotSide(), sorter, first, count);
}

std::shared_ptr<Gather> ShotStationStackManager::gather_station_sort(
    std::shared_ptr<IndexSorter_Double_Double> sorter, int64_t first, int64_t count)
{
    return gather_sort(stationSide(), sorter, first, count);
}

std::shared_ptr<Gather> ShotStationStackManager::gather_line(Side side, std::shared_ptr<Line> line, double distance)
{
    if (!line)
        return gather_rows(side, {}, "");
    Table& table = *side.table;
    const size_t east = col(table, "Easting", DataType::Float64);
    const size_t north = col(table, "Northing", DataType::Float64);
    std::vector<int64_t> rows;
    std::vector<double> positions;
    // Once the limit is reached the search stops, so a long line gets the first matching rows in
    // table order, not the nearest ones.
    for (uint64_t r = 0; r < table.row_count() && static_cast<int64_t>(rows.size()) < kLineLimit; ++r) {
        // The result is left in the line object itself, so m_distance and m_projection must be
        // read before the next point is passed in.
        line->distanceFromLine(table.getDouble(r, east), table.getDouble(r, north));
        // A point at exactly the given distance is left out, and so is one whose distance is NaN.
        if (!(line->m_distance < distance))
            continue;
        rows.push_back(static_cast<int64_t>(r));
        positions.push_back(1000.0 * line->m_projection);
    }
    auto gather = gather_rows(side, rows, "");
    const int32_t slot = gather->m_dictionary->index(side.name, "Position", DataType::Float64);
    // positions[i] belongs to trace i only because gather_rows was called without an order header.
    // The sort by Position must therefore come after this loop.
    for (size_t i = 0; i < rows.size(); ++i)
        gather->getTrace(static_cast<int>(i), false)->putHeader_Double(slot, positions[i]);
    if (gather->traceCount() > 1)
        gather->sort_double(side.name, "Position", true);
    return gather;
}

std::shared_ptr<Gather> ShotStationStackManager::gather_shot_line(std::shared_ptr<Line> line, double distance)
{
    return gather_line(shotSide(), line, distance);
}

std::shared_ptr<Gather> ShotStationStackManager::gather_station_line(std::shared_ptr<Line> line, double distance)
{
    return gather_line(stationSide(), line, distance);
}

// Collects the rows whose group column equals the value. A limit of 0 or less means no limit;
// otherwise the first matches in table order are taken, and the sort orders only those.
std::shared_ptr<Gather> ShotStationStackManager::gather_column(Side side, const std::string& groupColumn,
                                                               const std::string& sortColumn, int64_t value,
                                                               int64_t limit)
{
    Table& table = *side.table;
    const size_t group = col(table, groupColumn, DataType::Int64);
    std::vector<int64_t> rows;
    for (uint64_t r = 0; r < table.row_count(); ++r) {
        if (limit > 0 && static_cast<int64_t>(rows.size()) >= limit)
            break;
        if (table.getInt64(r, group) == value)
            rows.push_back(static_cast<int64_t>(r));
    }
    return gather_rows(side, rows, sortColumn);
}

std::shared_ptr<Gather> ShotStationStackManager::gather_shot_column(const std::string& groupColumn,
                                                                    const std::string& sortColumn, int64_t value)
{
    return gather_column(shotSide(), groupColumn, sortColumn, value, kSortLimit);
}

std::shared_ptr<Gather> ShotStationStackManager::gather_station_column(const std::string& groupColumn,
                                                                       const std::string& sortColumn, int64_t value)
{
    return gather_column(stationSide(), groupColumn, sortColumn, value, 0);
}

// Carries picks from the gather's headers back to the table by ID. A gather lacking the pick or
// the ID header changes nothing, and traces whose ID is not in the table are skipped.
void ShotStationStackManager::update_picks(Side side, std::shared_ptr<Gather> gather, const std::string& column)
{
    if (!gather)
        return;
    Table& table = *side.table;
    const std::string name = side.name;
    const int32_t pickSlot = gather->m_dictionary->index_if_exists(name, column);
    const int32_t idSlot = gather->m_dictionary->index_if_exists(name, name + "ID");
    if (pickSlot < 0 || idSlot < 0)
        return;
    // The sizes differ when rows came in after the map was made, and also when IDs repeat, in
    // which case the map is rebuilt on each call.
    if (table.m_mapID.size() != table.row_count())
        table.prepMapID();
    const size_t pickCol = col(table, column, DataType::Float64);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        double value = trace->getHeader_Double(pickSlot);
        // An out-of-range pick is zeroed in the gather as well as in the table, so both show the
        // same value: 812.5 becomes 0 in each.
        if (value < -kPickLimit || value > kPickLimit) {
            value = 0;
            trace->putHeader_Double(pickSlot, 0);
        }
        auto it = table.m_mapID.find(trace->getHeader_Int64(idSlot));
        if (it != table.m_mapID.end())
            table.putDouble(it->second, pickCol, value);
    }
}

void ShotStationStackManager::update_shot_picks(std::shared_ptr<Gather> gather, const std::string& column)
{
    update_picks(shotSide(), gather, column);
}

void ShotStationStackManager::update_station_picks(std::shared_ptr<Gather> gather, const std::string& column)
{
    update_picks(stationSide(), gather, column);
}

// ---- picking ------------------------------------------------------------------------------------

float ShotStationStackManager::correlate(std::shared_ptr<Array_Float_1D> pilot, std::shared_ptr<Array_Float_1D> stack)
{
    // Finds the shift at which the stack fits the pilot best and returns it as a time. It also
    // leaves the lag and its weighted correlation in m_bestLag and m_bestCorrelation, which hold
    // until the next call.
    m_bestLag = 0;
    m_bestCorrelation = 0;
    // The lower bound keeps the weight term below from becoming 0/0 at lag 0.
    if (m_correlationWeight < 0.1)
        m_correlationWeight = 0.1;
    if (!pilot || !stack)
        return 0;
    const int n = static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(m_sampleCount), pilot->length(),
                                                        stack->length()}));
    const int h = n / 2;
    const float* a = pilot->m_data;
    const float* b = stack->m_data;
    const double w = m_correlationWeight;
    // Stays 5 samples short of half the length on both sides: 501 samples give h = 250 and lags
    // -245 to 245, so more than half of the samples overlap. With fewer than 10 samples there is
    // no lag to try and the result is 0.
    for (int lag = 5 - h; lag <= h - 5; ++lag) {
        // The tiny starting energies avoid a division by zero for silent traces, whose correlation
        // then comes out as 0.
        double saa = 1e-20, sbb = 1e-20, sab = 0;
        for (int k = std::max(0, -lag); k < n && lag + k < n; ++k) {
            const float x = a[k];
            // A positive lag means that the stack is later than the pilot: lag 3 at an interval of
            // 4 returns 12.
            const float y = b[lag + k];
            saa += x * x;
            sbb += y * y;
            sab += x * y;
        }
        // The normalised correlation is damped with growing shift. With weight 100, lag 25 counts
        // 100 / 125 = 0.8 and lag 100 counts half, so a smaller weight favours picks near 0.
        const double c = sab / std::sqrt(saa * sbb) * w / (std::abs(lag) + w);
        // Since the best value starts at 0, only positive correlations can win; if there are none,
        // the lag stays 0. On a tie the earlier, more negative lag is kept.
        if (c > m_bestCorrelation) {
            m_bestCorrelation = c;
            m_bestLag = lag;
        }
    }
    return static_cast<float>(m_bestLag * m_sampleInterval);
}

void ShotStationStackManager::confirmPilots()
{
    if (!m_shotPilot)
        m_shotPilot = generateStack(m_shotStacks);
    if (!m_stationPilot)
        m_stationPilot = generateStack(m_stationStacks);
}

void ShotStationStackManager::computeCrossCorrelationPicks(double weight)
{
    m_correlationWeight = weight;
    // Must come before the sides are taken below, as a new manager has no pilots yet.
    confirmPilots();
    auto row = Array_Float_1D::instance(static_cast<uint64_t>(m_sampleCount));
    for (Side side : {shotSide(), stationSide()}) {
        Table& table = *side.table;
        const size_t pickCol = col(table, "Pick_CrossCorr", DataType::Float64);
        const size_t corrCol = col(table, "Correlation", DataType::Float64);
        for (uint64_t r = 0; r < table.row_count(); ++r) {
            // correlate takes a one-dimensional array, so each stack row is put into this one
            // scratch array, which is reused for all rows of both sides.
            row->insertArray(static_cast<uint64_t>(m_sampleCount), side.stacks->m_data[r], false);
            const float t = correlate(side.pilot, row);
            table.putDouble(r, pickCol, t);
            // Belongs to the correlate call just made, so nothing that correlates may come between
            // the two.
            table.putDouble(r, corrCol, m_bestCorrelation);
        }
    }
    saveTables();
}

// Picks every row of one side, by threshold or by the event nearest to a time, and writes to a
// column of its own for each kind. The threshold column is spelled "Pick_Threshhold" and has to be
// asked for that way.
void ShotStationStackManager::plainPicks(Side side, bool threshold, double value, int32_t event)
{
    Table& table = *side.table;
    const size_t pickCol = col(table, threshold ? "Pick_Threshhold" : "Pick_NearestTime", DataType::Float64);
    const auto kind = static_cast<PickEvent>(event);
    // Turns the time into a sample position and drops the fraction: time 102 with start 0 and
    // interval 4 gives 25.5, so the search starts at 25. Threshold picks do not use it.
    const float start = static_cast<float>(std::trunc((value - m_time0) / m_sampleInterval));
    for (uint64_t r = 0; r < table.row_count(); ++r) {
        const float* samples = side.stacks->m_data[r];
        const float p = threshold ? Picker::makeThresholdPick(samples, m_sampleCount, static_cast<float>(value), kind)
                                  : Picker::getNearest(samples, m_sampleCount, start, true, kind);
        // The pick is a sample position and may lie between samples: 25.5 at interval 4 and start
        // 0 is time 102. Results below -1000 are stored as 0.
        const float t = p * m_sampleInterval + m_time0;
        table.putDouble(r, pickCol, t < -1000.0f ? 0.0 : static_cast<double>(t));
    }
}

void ShotStationStackManager::computeThresholdPicks(double fraction, int32_t event)
{
    std::cout << "ShotStationStackManager::computeThresholdPicks" << std::endl;
    plainPicks(shotSide(), true, fraction, event);
    plainPicks(stationSide(), true, fraction, event);
    saveTables();
}

void ShotStationStackManager::computeNearestTimePicks(double time, int32_t event)
{
    std::cout << "ShotStationStackManager::computeNearestTimePicks" << std::endl;
    plainPicks(shotSide(), false, time, event);
    plainPicks(stationSide(), false, time, event);
    saveTables();
}

// The four grouped variants differ in what they hand to groupedPicks: the first argument is true
// for threshold and false for nearest time, the fourth is true for groups by count and false for
// groups by column. The column variants pass 1 as the group count.
void ShotStationStackManager::computeThresholdPicks_group_by_count(double fraction, int32_t event,
                                                                   const std::string& column1,
                                                                   const std::string& column2, int32_t groupCount,
                                                                   std::shared_ptr<StreamItemSequence> sequence)
{
    std::cout << "ShotStationStackManager::computeThresholdPicks_group_by_count" << std::endl;
    groupedPicks(true, fraction, event, true, column1, column2, groupCount, sequence);
}

void ShotStationStackManager::computeNearestTimePicks_group_by_count(double time, int32_t event,
                                                                     const std::string& column1,
                                                                     const std::string& column2, int32_t groupCount,
                                                                     std::shared_ptr<StreamItemSequence> sequence)
{
    std::cout << "ShotStationStackManager::computeNearestTimePicks_group_by_count" << std::endl;
    groupedPicks(false, time, event, true, column1, column2, groupCount, sequence);
}

void ShotStationStackManager::computeThresholdPicks_group_by_column(double fraction, int32_t event,
                                                                    const std::string& groupColumn,
                                                                    const std::string& sortColumn,
                                                                    std::shared_ptr<StreamItemSequence> sequence)
{
    std::cout << "ShotStationStackManager::computeThresholdPicks_group_by_column" << std::endl;
    groupedPicks(true, fraction, event, false, groupColumn, sortColumn, 1, sequence);
}

void ShotStationStackManager::computeNearestTimePicks_group_by_column(double time, int32_t event,
                                                                      const std::string& groupColumn,
                                                                      const std::string& sortColumn,
                                                                      std::shared_ptr<StreamItemSequence> sequence)
{
    std::cout << "ShotStationStackManager::computeNearestTimePicks_group_by_column" << std::endl;
    groupedPicks(false, time, event, false, groupColumn, sortColumn, 1, sequence);
}

// Replaces a pick column by a smoothed version in three passes: gather all picks, keep those close
// to their local estimate, then evaluate the kept ones at each row. Shots and stations feed the
// same interpolators, so each side's picks support the other's. The table is written in the last
// pass alone, so the first two see the original picks.
void ShotStationStackManager::modPicks_OutlierAndSmooth(double outlierRadius, double smoothRadius, double threshold,
                                                        const std::string& column)
{
    // Tested before the loops look the column up; it is enough that one of the two tables has it.
    const bool columnThere = m_shotTable->column_exists_ignore_case(column)
                             || m_stationTable->column_exists_ignore_case(column);
    if (!columnThere)
        return;
    Interpolator2D first(outlierRadius, outlierRadius);
    int64_t points = 0;
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        const size_t east = col(*table, "Easting", DataType::Float64);
        const size_t north = col(*table, "Northing", DataType::Float64);
        const size_t value = col(*table, column, DataType::Float64);
        // An index of -1 means there is no Killed column, and all rows are used. Killed rows do
        // not feed the first estimate.
        const int32_t killed = table->column_indexIfValid("Killed", -1);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            if (killed >= 0 && table->getDouble(r, static_cast<size_t>(killed)) != 0)
                continue;
            first.add(table->getDouble(r, east), table->getDouble(r, north), table->getDouble(r, value), 1);
            ++points;
        }
    }
    // With no points there is nothing to estimate from, so the picks stay as they are and the
    // tables are not saved.
    if (points == 0)
        return;
    Interpolator2D second(smoothRadius, smoothRadius);
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        const size_t east = col(*table, "Easting", DataType::Float64);
        const size_t north = col(*table, "Northing", DataType::Float64);
        const size_t value = col(*table, column, DataType::Float64);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double x = table->getDouble(r, east);
            const double y = table->getDouble(r, north);
            const double v = table->getDouble(r, value);
            const double estimate = first.inverse_square(x, y, outlierRadius / 2);
            // With a threshold of 10 and an estimate of 45, a pick of 52 is kept and one of 80 is
            // dropped. The estimate includes the row's own pick, which was added in the first
            // pass.
            if (std::fabs(v - estimate) < threshold)
                second.add(x, y, v, 1.0);
        }
    }
    // Starts only after the second interpolator holds the points of both tables. All rows are
    // overwritten, so dropped outliers get a value from their neighbours and kept picks are
    // smoothed too.
    for (auto* table : {m_shotTable.get(), m_stationTable.get()}) {
        const size_t east = col(*table, "Easting", DataType::Float64);
        const size_t north = col(*table, "Northing", DataType::Float64);
        const size_t value = col(*table, column, DataType::Float64);
        for (uint64_t r = 0; r < table->row_count(); ++r)
            table->putDouble(r, value,
                             second.inverse_square(table->getDouble(r, east), table->getDouble(r, north),
                                                   smoothRadius / 2));
    }
    saveTables();
}

} // namespace Velmora
