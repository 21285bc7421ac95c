#include "Job/PickImportReader.h"

#include "Job/Job_Base.h"
#include "Job/PlaceSet.h"
#include "Job/PlaceTree.h"
#include "Job/PositionMatcher.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>
#include <utility>

#include <sys/stat.h>

namespace Velmora {

namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// With white space, tabs count as blanks and runs of them as one; with commas, every field is
// kept (an empty one is an empty pick) and trimmed.
std::vector<std::string> fields(const std::string& line, bool whitespace)
{
    std::vector<std::string> out;
    if (whitespace) {
        std::string blanks = line;
        std::replace(blanks.begin(), blanks.end(), '\t', ' ');
        Tools_Strings::splitSpace(blanks, out);
    } else {
        Tools_Strings::splitCSV_KeepEmpty(line, out);
    }
    return out;
}

// A whole field as a finite number, in the C locale whatever the process locale is.
bool parseNumber(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && std::isfinite(value);
}

bool isNoPick(double v)
{
    return std::fabs(v - PickImportReader::NoPick) < 1e-3;
}

std::string plural(int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

using Key = PositionMatcher::Key;
using IdMap = std::vector<std::pair<int64_t, int64_t>>;

// A number field as a key: line, point, record and channel numbers are compared to a thousandth.
int64_t numberKey(double v)
{
    return std::llround(std::clamp(v, -9e12, 9e12) * 1000.0);
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

int64_t mapped(const IdMap& map, int64_t id)
{
    const auto it = std::lower_bound(map.begin(), map.end(), std::pair<int64_t, int64_t>{id, 0},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return it != map.end() && it->first == id ? it->second : id;
}

IdMap idMap(const std::shared_ptr<Program_Connection_Table>& map)
{
    IdMap out;
    if (!map)
        return out;
    std::lock_guard<std::recursive_mutex> lock(map->m_mutex);
    out.assign(map->m_child_to_parent.begin(), map->m_child_to_parent.end());
    return out;
}

bool fileIdentity(const std::string& path, dev_t& device, ino_t& inode, int64_t& length)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    length = int64_t(st.st_size);
    return true;
}

// What the import reads of one dataset's trace table, and what it will write (the journal's
// table: its folder, layout and changes).
struct Dataset {
    std::string name; // the dataset folder, as the messages name it
    std::shared_ptr<DiskTable> table;
    int32_t pick = -1, keyA = -1, keyB = -1;
    dev_t device = 0;
    ino_t inode = 0;
    IdMap shotIds, stationIds; // dataset ID -> merge ID
    // The chosen column's picks as the import found them, before it read its file: what every
    // change is judged against, so that a pick saved at any time since is seen before it is
    // written over.
    std::vector<float> start;
    PickJournal::Table write;
};

// What changed in the table since it was read, or "" when it is the table that was read. now:
// the table as it is opened now, for a caller that reads it further (else it is opened here).
std::string tableChange(const Dataset& d, const PickJournal::Table& t, std::shared_ptr<DiskTable> now = nullptr)
{
    dev_t device = 0;
    ino_t inode = 0;
    int64_t length = 0;
    if (!fileIdentity(t.data(), device, inode, length))
        return "its data file is gone";
    if (device != d.device || inode != d.inode)
        return "its data file was replaced";
    if (length != t.rows * t.bytesPerRow)
        return "its length changed";
    if (!now)
        now = DiskTable::instance(t.folder, false);
    return t.layoutChangeIn(now.get());
}

// Each line reduced to its key as it is read.
struct Keyed {
    Key key;
    float pick = 0;
    uint32_t order = 0; // of the lines that found a key
};

// One import, step by step: each step reports its own refusal and gives false when the import
// ends there.
class ImportRun {
public:
    ImportRun(Job_Base& job, PickImportReader::Layout layout)
        : m_job(job), m_layout(layout), m_notes(PickJournal::notesMade())
    {
    }

    bool openFileAndMerge();
    bool readTables();
    bool prepareKeys();
    void keyLines();
    void planChanges();
    bool anyLineMatched();
    void writeChanges();

private:
    using Layout = PickImportReader::Layout;

    void step(const std::string& name, int64_t rows) const
    {
        if (PickImportReader::s_stepHook)
            PickImportReader::s_stepHook(name, rows);
    }
    // What settling stopped imports did since this import began, as comments.
    void noteSettlements();
    bool traceKey(const Dataset& d, DiskTable::ReadWindow& w, int64_t r, Key& key) const;
    void lineCounts(bool writing);
    void refuse(const std::string& reason);
    // After a failed write or commit: everything written is put back, and the reason says
    // whether that reached the disk.
    void rollBackAndRefuse(PickJournal::Writing& w, const std::string& reason);
    std::string pickChangedMeanwhile(PickJournal::Writing& w, const std::vector<Dataset*>& changed);

    Job_Base& m_job;
    Layout m_layout;
    size_t m_notes = 0;

    std::string m_path, m_pickName;
    bool m_whitespace = false, m_kill = false;
    std::ifstream m_in;
    std::shared_ptr<Program_Merge> m_merge;
    std::vector<Dataset> m_datasets;

    // Line and point numbers: each distinct pair of a shot (or station) is one number, the key
    // of every shot (station) that carries it.
    std::map<Key, int64_t> m_shotNumbers, m_stationNumbers;
    IdMap m_shotGroup, m_stationGroup; // merge ID -> number
    // Positions: the shot and station pairs that have traces, the points and the tolerance.
    std::vector<Key> m_tracePairs;
    PositionMatcher::Points m_shotSet, m_stationSet;
    double m_tolerance = 0;

    PickImportReader::Parsed m_parsed;
    std::vector<Keyed> m_keyed;
    std::vector<size_t> m_groupEnd; // the index after each key's lines
    int64_t m_keyless = 0;          // lines whose positions or numbers name no shot and station
    int64_t m_written = 0, m_tracesWithoutLine = 0, m_wouldKill = 0;
    int64_t m_matchedLines = 0, m_noPickLines = 0, m_repeated = 0, m_unmatched = 0;
};

void ImportRun::noteSettlements()
{
    for (const std::string& note : PickJournal::notesSince(m_notes)) {
        m_job.status_AddComment(note);
        ++m_notes;
    }
}

// ---- the file and the merge -------------------------------------------------------------------

bool ImportRun::openFileAndMerge()
{
    auto& options = m_job.m_options;
    options->printContents("PickImportReader::run() ", true);
    m_job.status_SetJob("Import picks");
    m_path = options->value_get("File", "");
    m_pickName = options->value_get("pickName", "");
    // Every status of the import names its file and column: each window of the merge hears its
    // end and tells it only where it was started.
    m_job.status_SetMap("File", m_path);
    m_job.status_SetMap("pickName", m_pickName);
    m_whitespace = options->value_get("Delimit", "Comma") == "Space";
    m_kill = options->value_getBool("Kill", false);
    m_in.open(m_path);
    if (m_path.empty() || !m_in) {
        m_job.status_Fail("The pick file cannot be opened: " +
                          (m_path.empty() ? std::string("(no file named)") : m_path));
        return false;
    }
    // Opening the merge opens every trace table, which settles what a stopped import left.
    m_merge = Job_Base::merge_fromOptions(options, [this](const std::string& reason) { m_job.status_Fail(reason); });
    noteSettlements();
    if (!m_merge)
        return false;
    if (m_pickName.empty()) {
        m_job.status_Fail("No pick column was chosen (\"pickName\"): no pick was changed");
        return false;
    }
    m_job.status_Percent(5);
    return true;
}

// ---- the trace tables: only the key and pick columns are read ---------------------------------

bool ImportRun::readTables()
{
    std::vector<std::string> keyColumns = {WG::ShotID, WG::StationID};
    if (m_layout == Layout::FieldRecordChannel)
        keyColumns = {PickImportReader::FieldRecordColumn, PickImportReader::ChannelColumn};
    const int count = m_merge->connector_count();
    for (int i = 0; i < count; ++i) {
        auto connection = m_merge->connector_get(i);
        if (!connection || !connection->m_loaded) {
            m_job.status_Fail("Dataset " + std::to_string(i + 1) + " of the merge is not loaded: no pick was changed");
            return false;
        }
        Dataset d;
        d.name = connection->m_store->value_get(WG::Path, "");
        PickJournal::Table& t = d.write;
        t.folder = d.name + "/TraceTable";
        t.column = m_pickName;
        // What an earlier version of this import left of a copy of the table: never read again.
        const fs::path oldCopy = fs::path(d.name) / "TraceTable.pickimport";
        std::error_code ec;
        if (fs::is_directory(oldCopy, ec))
            fs::remove_all(oldCopy, ec);
        d.table = DiskTable::instance(t.folder, false);
        noteSettlements();
        int64_t length = 0;
        if (!d.table->m_refusal.empty()) {
            m_job.status_Fail(d.table->m_refusal + ": no pick was changed");
            return false;
        }
        if (!d.table->m_valid || !fileIdentity(t.data(), d.device, d.inode, length)) {
            m_job.status_Fail("The trace table of " + d.name + " does not open: no pick was changed");
            return false;
        }
        if (!d.table->column_exists(m_pickName)) {
            // A column left out at the opening is there, only not readable until a stopped write's
            // picks are put back: its reason (the root cannot be written) is what the user can act on.
            m_job.status_Fail(d.table->m_leftOut == m_pickName
                                  ? d.table->m_leftOutReason + "; no pick was changed"
                                  : "The trace table of " + d.name + " has no pick column \"" + m_pickName +
                                        "\": no pick was changed");
            return false;
        }
        for (const std::string& column : keyColumns)
            if (!d.table->column_exists(column)) {
                m_job.status_Fail(m_layout == Layout::FieldRecordChannel
                                      ? "The merge has no field record and channel columns (\"" +
                                            std::string(PickImportReader::FieldRecordColumn) + "\" and \"" +
                                            PickImportReader::ChannelColumn + "\" in the trace table of " + d.name +
                                            "): no pick was changed"
                                      : "The trace table of " + d.name + " has no column \"" + column +
                                            "\": no pick was changed");
                return false;
            }
        d.pick = d.table->column_index(m_pickName);
        const auto pickColumn = d.table->column_get(d.pick);
        if (!pickColumn || pickColumn->Type != DataType::FloatIEEE) {
            m_job.status_Fail("The column \"" + m_pickName + "\" of " + d.name + " holds no picks: no pick was changed");
            return false;
        }
        t.pickOffset = pickColumn->Offset;
        t.rows = d.table->m_totalRows;
        t.bytesPerRow = d.table->m_bytesPerRow;
        t.inode = int64_t(d.inode);
        t.length = length;
        if (length != t.rows * t.bytesPerRow) {
            m_job.status_Fail("The trace table of " + d.name + " is shorter or longer than its rows: no pick was changed");
            return false;
        }
        d.keyA = d.table->column_index(keyColumns[0]);
        d.keyB = d.table->column_index(keyColumns[1]);
        d.start.resize(size_t(t.rows));
        {
            DiskTable::ReadWindow w(*d.table);
            for (int64_t r = 0; r < t.rows; ++r)
                d.start[size_t(r)] = w.getFloat(r, d.pick);
        }
        // The trace rows hold the dataset's IDs; the geometry tables the merge's.
        d.shotIds = idMap(connection->m_shot_map);
        d.stationIds = idMap(connection->m_station_map);
        m_datasets.push_back(std::move(d));
    }
    return true;
}

// ---- what a line's fields are matched with ----------------------------------------------------

// A trace's key: its shot and station (merge IDs), the numbers of their lines and points, or its
// record and channel; false for a trace whose shot or station carries no numbers.
bool ImportRun::traceKey(const Dataset& d, DiskTable::ReadWindow& w, int64_t r, Key& key) const
{
    if (m_layout == Layout::FieldRecordChannel) {
        key = {numberKey(w.getDouble(r, d.keyA)), numberKey(w.getDouble(r, d.keyB))};
        return true;
    }
    key = {mapped(d.shotIds, w.getInt64(r, d.keyA)), mapped(d.stationIds, w.getInt64(r, d.keyB))};
    if (m_layout == Layout::Positions)
        return true;
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto s = std::lower_bound(m_shotGroup.begin(), m_shotGroup.end(), std::pair<int64_t, int64_t>{key.first, 0}, byId);
    const auto t =
        std::lower_bound(m_stationGroup.begin(), m_stationGroup.end(), std::pair<int64_t, int64_t>{key.second, 0}, byId);
    if (s == m_shotGroup.end() || s->first != key.first || t == m_stationGroup.end() || t->first != key.second)
        return false;
    key = {s->second, t->second};
    return true;
}

bool ImportRun::prepareKeys()
{
    auto shots = m_merge->geometry_Shot();
    auto stations = m_merge->geometry_Station();
    if (m_layout == Layout::LinePoints) {
        for (auto [table, idName, numbers, group] :
             {std::tuple{shots, WG::ShotID, &m_shotNumbers, &m_shotGroup},
              std::tuple{stations, WG::StationID, &m_stationNumbers, &m_stationGroup}}) {
            const int32_t id = table->column_indexIfValid(idName, -1);
            const int32_t line = table->column_indexIfValid(WG::LineNumber, -1);
            const int32_t point = table->column_indexIfValid(WG::PointNumber, -1);
            if (id < 0 || line < 0 || point < 0) {
                m_job.status_Fail("The merge's " + table->name() +
                                  " table has no line and point numbers: no pick was changed");
                return false;
            }
            for (size_t r = 0; r < table->row_count(); ++r) {
                const Key lp{numberKey(table->getDouble(r, size_t(line))), numberKey(table->getDouble(r, size_t(point)))};
                const auto it = numbers->emplace(lp, int64_t(numbers->size())).first;
                group->push_back({table->getInt64(r, size_t(id)), it->second});
            }
            std::sort(group->begin(), group->end());
        }
    }
    if (m_layout == Layout::Positions) {
        int64_t total = 0;
        for (const Dataset& d : m_datasets)
            total += d.write.rows;
        m_tracePairs.reserve(size_t(total));
        for (Dataset& d : m_datasets) {
            DiskTable::ReadWindow w(*d.table);
            for (int64_t r = 0; r < d.write.rows; ++r) {
                Key k;
                traceKey(d, w, r, k);
                m_tracePairs.push_back(k);
            }
        }
        std::sort(m_tracePairs.begin(), m_tracePairs.end());
        m_tracePairs.erase(std::unique(m_tracePairs.begin(), m_tracePairs.end()), m_tracePairs.end());
        m_tracePairs.shrink_to_fit();
        m_shotSet = PositionMatcher::Points::of(shots, WG::ShotID);
        m_stationSet = PositionMatcher::Points::of(stations, WG::StationID);
        const double bin = m_merge->m_description ? m_merge->m_description->value_getDouble(WG::BinSize, 0.0) : 0.0;
        std::string why;
        double spacingUsed = 0;
        if (bin > 0) {
            spacingUsed = bin;
            why = "half the merge's bin size";
        } else {
            spacingUsed = PickImportReader::spacing(m_stationSet.xy).median;
            why = "half the median distance between neighbouring stations";
            if (!(spacingUsed > 0)) {
                spacingUsed = PickImportReader::spacing(m_shotSet.xy).median;
                why = "half the median distance between neighbouring shots: the stations lie at fewer than two places";
            }
        }
        if (!(spacingUsed > 0)) {
            m_job.status_Fail("The merge's stations and shots lie at fewer than two places each: no spacing to match "
                              "positions within; no pick was changed");
            return false;
        }
        m_tolerance = 0.5 * spacingUsed;
        char within[32];
        std::snprintf(within, sizeof within, "%.6g", m_tolerance);
        char spaced[32];
        std::snprintf(spaced, sizeof spaced, "%.6g", spacingUsed);
        m_job.status_AddComment(std::string("Positions matched within ") + within + " (" + why + ", " + spaced + ")");
    }
    m_job.status_Percent(20);
    return true;
}

// ---- the lines, each reduced to its key as it is read -----------------------------------------

void ImportRun::keyLines()
{
    std::unique_ptr<PositionMatcher> matcher;
    if (m_layout == Layout::Positions)
        matcher = std::make_unique<PositionMatcher>(m_shotSet, m_stationSet, m_tracePairs, m_tolerance);
    bool first = true;
    m_parsed = PickImportReader::parse(m_in, m_layout, m_whitespace, [&](const PickImportReader::Line& line) {
        if (first) {
            first = false;
            step("reading", line.number);
        }
        Key key;
        bool found = true;
        if (m_layout == Layout::FieldRecordChannel) {
            key = {numberKey(line.key[0]), numberKey(line.key[1])};
        } else if (m_layout == Layout::LinePoints) {
            const auto s = m_shotNumbers.find({numberKey(line.key[0]), numberKey(line.key[1])});
            const auto t = m_stationNumbers.find({numberKey(line.key[2]), numberKey(line.key[3])});
            found = s != m_shotNumbers.end() && t != m_stationNumbers.end();
            if (found)
                key = {s->second, t->second};
        } else {
            found = matcher->match(line.key[0], line.key[1], line.key[2], line.key[3], key);
        }
        if (!found) {
            ++m_keyless;
            return;
        }
        m_keyed.push_back({key, static_cast<float>(line.pick), uint32_t(m_keyed.size())});
    });
    m_in.close();
    matcher.reset();
    m_tracePairs = {};
    std::sort(m_keyed.begin(), m_keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    // Of each key the last line stands.
    for (size_t k = 0; k < m_keyed.size(); ++k)
        if (k + 1 == m_keyed.size() || m_keyed[k + 1].key != m_keyed[k].key)
            m_groupEnd.push_back(k + 1);
    m_job.status_Percent(40);
}

// ---- what each trace gets ---------------------------------------------------------------------

void ImportRun::planChanges()
{
    std::vector<char> hit(m_groupEnd.size(), 0); // the keys a trace holds
    for (Dataset& d : m_datasets) {
        DiskTable::ReadWindow w(*d.table);
        for (int64_t r = 0; r < d.write.rows; ++r) {
            const float old = d.start[size_t(r)];
            float now = old;
            Key key;
            size_t g = m_groupEnd.size();
            if (traceKey(d, w, r, key)) {
                const auto it = std::lower_bound(m_groupEnd.begin(), m_groupEnd.end(), key,
                                                 [&](size_t end, const Key& k) { return m_keyed[end - 1].key < k; });
                if (it != m_groupEnd.end() && m_keyed[*it - 1].key == key)
                    g = size_t(it - m_groupEnd.begin());
            }
            if (g < m_groupEnd.size()) {
                hit[g] = 1;
                now = m_keyed[m_groupEnd[g] - 1].pick;
                m_written += now != float(PickImportReader::NoPick) ? 1 : 0;
            } else {
                ++m_tracesWithoutLine;
                if (m_kill && old != float(PickImportReader::NoPick)) {
                    now = float(PickImportReader::NoPick);
                    ++m_wouldKill;
                }
            }
            if (!sameBits(old, now))
                d.write.changes.push_back({r, old, now});
        }
        // The table is read again, the file's own, just before it is written; the picks first
        // read stay for a table that is written, to count what another run saves meanwhile.
        d.table.reset();
        if (d.write.changes.empty())
            d.start = {};
    }
    for (size_t g = 0; g < m_groupEnd.size(); ++g) {
        if (!hit[g])
            continue;
        const size_t begin = g == 0 ? 0 : m_groupEnd[g - 1];
        m_matchedLines += int64_t(m_groupEnd[g] - begin);
        m_repeated += int64_t(m_groupEnd[g] - begin) - 1;
        for (size_t k = begin; k < m_groupEnd[g]; ++k)
            m_noPickLines += m_keyed[k].pick == float(PickImportReader::NoPick) ? 1 : 0;
    }
    m_unmatched = m_keyless + int64_t(m_keyed.size()) - m_matchedLines;
    m_keyed = {};
    m_job.status_Percent(60);
}

// ---- the counts: what is written, or only what was read when nothing is -----------------------

void ImportRun::lineCounts(bool writing)
{
    m_job.status_AddComment("Lines read: " + std::to_string(m_parsed.read) +
                            (m_parsed.headerSkipped ? " (after one header line)" : ""));
    m_job.status_AddComment("Picks written: " + std::to_string(writing ? m_written : 0) + " into \"" + m_pickName +
                            "\"");
    if (writing && m_noPickLines > 0)
        m_job.status_AddComment("Lines giving no pick (-9999 or empty), their traces set to -9999: " +
                                std::to_string(m_noPickLines));
    if (writing && m_repeated > 0)
        m_job.status_AddComment("Lines naming a trace an earlier line named (the later pick kept): " +
                                std::to_string(m_repeated));
    m_job.status_AddComment("Lines unmatched: " + std::to_string(m_unmatched));
    m_job.status_AddComment("Lines unreadable: " + std::to_string(m_parsed.unreadable));
    for (const PickImportReader::Unreadable& u : m_parsed.firstUnreadable)
        m_job.status_AddComment("Line " + std::to_string(u.number) + ": " + u.why);
    // A refused import kills nothing, whatever the dialog asked.
    m_job.status_AddComment("Traces no line matched: " + std::to_string(m_tracesWithoutLine) +
                            (!writing ? "" : m_kill ? " (" + std::to_string(m_wouldKill) + " picks killed)"
                                                    : " (their picks kept)"));
}

bool ImportRun::anyLineMatched()
{
    std::cout << "PickImportReader::run() read " << m_parsed.read << " written " << m_written << " unmatched "
              << m_unmatched << " unreadable " << m_parsed.unreadable << " traces without a line "
              << m_tracesWithoutLine << std::endl;
    if (m_matchedLines > 0)
        return true;
    lineCounts(false);
    m_job.status_Fail("No line of " + m_path + " matched a trace of the merge: no pick was changed");
    return false;
}

// ---- the journals, then the cells, then the commit --------------------------------------------

void ImportRun::refuse(const std::string& reason)
{
    lineCounts(false);
    m_job.status_Fail(reason);
}

void ImportRun::rollBackAndRefuse(PickJournal::Writing& w, const std::string& reason)
{
    const std::string left = w.rollBack();
    if (left.empty()) {
        refuse(reason + ": no pick was changed");
        return;
    }
    // Not known to be as it was: said so, and the journal stays for the next opening.
    refuse(reason + "; the picks already written could not all be put back (" + left +
           "): the old picks stay saved beside the table, which puts them back when it is next opened");
}

// A pick another writer saved into a trace the import would change, at any time since the
// import first read the column (during the file's reading too): the import would overwrite it.
std::string ImportRun::pickChangedMeanwhile(PickJournal::Writing& w, const std::vector<Dataset*>& changed)
{
    for (size_t i = 0; i < changed.size(); ++i) {
        const PickJournal::Table& t = w.tables()[i];
        auto now = DiskTable::instance(t.folder, false);
        const std::string change = now && now->m_valid ? tableChange(*changed[i], t, now) : "it does not open";
        if (!change.empty())
            return "The trace table of " + changed[i]->name + " changed while the file was matched (" + change +
                   "): no pick was changed; run the import again";
        DiskTable::ReadWindow window(*now);
        const int32_t pick = changed[i]->pick;
        int64_t overwritten = 0;
        for (const PickJournal::Change& c : t.changes)
            overwritten += sameBits(window.getFloat(c.row, pick), c.old) ? 0 : 1;
        if (overwritten == 0)
            continue;
        // Said as the other run saved them: every pick of the column that differs from the first
        // reading, not only those this import would write over.
        const std::vector<float>& start = changed[i]->start;
        int64_t saved = 0;
        for (int64_t r = 0; r < t.rows && size_t(r) < start.size(); ++r)
            saved += sameBits(window.getFloat(r, pick), start[size_t(r)]) ? 0 : 1;
        return plural(saved, "pick was", "picks were") + " saved into \"" + m_pickName + "\" of " + changed[i]->name +
               " while the import ran (another window or import)" +
               (saved > overwritten ? ", " + std::to_string(overwritten) + " of them into traces this import changes"
                                    : std::string()) +
               ": no pick was changed; run the import again";
    }
    return {};
}

void ImportRun::writeChanges()
{
    step("matched", 0);
    std::vector<Dataset*> changed;
    std::vector<PickJournal::Table> tables;
    for (Dataset& d : m_datasets)
        if (!d.write.changes.empty()) {
            changed.push_back(&d);
            tables.push_back(std::move(d.write));
        }
    int64_t cells = 0, keptByOthers = 0;
    if (!changed.empty()) {
        // One writer of these tables at a time: a second import waits here for the first. Whoever
        // waits behind this one meanwhile is told which import it is.
        const FolderLock::Naming naming(PickJournal::importOfThisRun(m_pickName));
        PickJournal::Writing w(std::move(tables));
        if (!w.refusal().empty()) {
            refuse(w.refusal() + ": no pick was changed");
            return;
        }
        const std::string leftover = w.settleLeftovers();
        noteSettlements();
        if (!leftover.empty()) {
            refuse(leftover + ": no pick was changed");
            return;
        }
        for (size_t i = 0; i < changed.size(); ++i) {
            const std::string change = tableChange(*changed[i], w.tables()[i]);
            if (!change.empty()) {
                refuse("The trace table of " + changed[i]->name + " changed while the file was matched (" + change +
                       "): no pick was changed; run the import again");
                return;
            }
        }
        const std::string unsaved = w.begin();
        if (!unsaved.empty()) {
            refuse("The old picks of " + changed[w.failedTable()]->name + " could not be saved beside the table (" +
                   unsaved + "): no pick was changed");
            return;
        }
        step("journal", 0);
        const std::string meanwhile = pickChangedMeanwhile(w, changed);
        for (Dataset* d : changed)
            d->start = {};
        if (!meanwhile.empty()) {
            w.abandon();
            refuse(meanwhile);
            return;
        }
        for (size_t i = 0; i < changed.size(); ++i) {
            const std::string failed =
                w.write(i, cells, keptByOthers, [&](int64_t rows) { step("written", rows); });
            if (!failed.empty()) {
                rollBackAndRefuse(w, "The picks could not be written into " + w.tables()[i].data() + " (" + failed +
                                         ")");
                return;
            }
            m_job.status_Percent(60 + 35.0 * double(i + 1) / double(changed.size()));
        }
        const std::string uncommitted = w.commit([&](const std::string& name, int64_t k) { step(name, k); });
        if (!uncommitted.empty()) {
            rollBackAndRefuse(w, "The import could not record that every table is written (" + uncommitted + ")");
            return;
        }
    }
    lineCounts(true);
    if (keptByOthers > 0)
        m_job.status_AddComment("Picks another window or job saved while the import wrote, kept as they saved them: " +
                                std::to_string(keptByOthers));
    m_merge->pickModHistory_add(m_pickName, "Import picks", m_path);
    m_job.status_SetMap("Result", "Success");
}

} // namespace

std::function<void(const std::string&, int64_t)> PickImportReader::s_stepHook;

PickImportReader::Spacing PickImportReader::spacing(const std::vector<std::pair<double, double>>& points)
{
    Spacing out;
    const PlaceSet p = PlaceSet::of(points);
    out.places = int64_t(p.at.size());
    if (p.at.size() < 2)
        return out;
    PlaceTree tree(p.at);
    std::vector<double> nearest;
    nearest.reserve(p.at.size());
    for (size_t i = 0; i < p.at.size(); ++i) {
        const double d = tree.nearest(i);
        if (std::isfinite(d))
            nearest.push_back(d);
    }
    out.comparisons = tree.comparisons;
    if (nearest.empty())
        return out;
    const size_t mid = nearest.size() / 2;
    std::nth_element(nearest.begin(), nearest.begin() + long(mid), nearest.end());
    out.median = nearest[mid];
    if (nearest.size() % 2 == 0)
        out.median = 0.5 * (out.median + *std::max_element(nearest.begin(), nearest.begin() + long(mid)));
    return out;
}

PickImportReader::Parsed PickImportReader::parse(std::istream& in, Layout layout, bool whitespace)
{
    Parsed parsed;
    std::vector<Line> lines;
    parsed = parse(in, layout, whitespace, [&lines](const Line& l) { lines.push_back(l); });
    parsed.lines = std::move(lines);
    return parsed;
}

PickImportReader::Parsed PickImportReader::parse(std::istream& in, Layout layout, bool whitespace,
                                                 const std::function<void(const Line&)>& keep)
{
    Parsed parsed;
    const size_t expected = size_t(keyCount(layout)) + 1;
    const char* delimiter = whitespace ? "Space" : "Comma";
    auto refuse = [&](int64_t number, const std::string& why) {
        ++parsed.unreadable;
        if (parsed.firstUnreadable.size() < ReasonsShown)
            parsed.firstUnreadable.push_back({number, why});
    };
    bool first = true;
    std::string text;
    for (int64_t number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::string bare = trimmed(text);
        if (bare.empty() || bare[0] == '#')
            continue;
        std::vector<std::string> f = fields(bare, whitespace);
        // A delimiter after the last field adds nothing; an empty last field of its own is an
        // empty pick.
        while (f.size() > expected && f.back().empty())
            f.pop_back();
        std::vector<double> values(f.size(), 0.0);
        std::vector<bool> isNumber(f.size(), false);
        bool words = true;
        for (size_t k = 0; k < f.size(); ++k) {
            isNumber[k] = parseNumber(f[k], values[k]);
            words = words && !isNumber[k] && !f[k].empty();
        }
        // One header line: the first that is not a comment, when its fields (as many as a data
        // line has) are all words. A data line read with the wrong delimiter is no header.
        const bool header = first && words && f.size() == expected;
        first = false;
        if (header) {
            parsed.headerSkipped = true;
            continue;
        }
        ++parsed.read;
        if (f.size() != expected) {
            std::string why = plural(int64_t(f.size()), "field", "fields") + ", " + std::to_string(expected) +
                              " expected (delimiter " + delimiter + ")";
            if (whitespace && bare.find(',') != std::string::npos)
                why += ": the line holds commas";
            else if (!whitespace && f.size() == 1 && bare.find_first_of(" \t") != std::string::npos)
                why += ": the line holds no comma";
            refuse(number, why);
            continue;
        }
        Line line;
        line.number = number;
        bool ok = true;
        for (size_t k = 0; k + 1 < expected && ok; ++k) {
            if (!isNumber[k]) {
                refuse(number, "field " + std::to_string(k + 1) +
                                   (f[k].empty() ? " is empty" : " (\"" + f[k].substr(0, 40) + "\") is not a number"));
                ok = false;
            } else {
                line.key[k] = values[k];
            }
        }
        if (!ok)
            continue;
        const std::string& pick = f[expected - 1];
        if (pick.empty()) {
            line.pick = NoPick;
        } else if (isNumber[expected - 1]) {
            line.pick = isNoPick(values[expected - 1]) ? NoPick : values[expected - 1];
        } else {
            refuse(number, "the pick (\"" + pick.substr(0, 40) + "\") is not a number");
            continue;
        }
        keep(line);
    }
    return parsed;
}

void PickImportReader::run(Job_Base& job, Layout layout)
{
    ImportRun import(job, layout);
    if (!import.openFileAndMerge() || !import.readTables() || !import.prepareKeys())
        return;
    import.keyLines();
    import.planChanges();
    if (!import.anyLineMatched())
        return;
    import.writeChanges();
}

} // namespace Velmora
