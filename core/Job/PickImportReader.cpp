#include "Job/PickImportReader.h"

#include "Shared/Base/Tools_Strings.h"

#include "Job/Job_Base.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

using Key = std::pair<int64_t, int64_t>;

// A number field as a key: line, point, record and channel numbers are compared to a thousandth.
int64_t numberKey(double v)
{
    return std::llround(std::clamp(v, -9e12, 9e12) * 1000.0);
}

// ---- places and their spacing -----------------------------------------------------------------

// Distinct places of a set of points (those within SamePlace of a cell of that size are one),
// each with the indices of its points in increasing order.
struct Places {
    std::vector<std::pair<double, double>> at;
    std::vector<std::vector<size_t>> members;
};

Places places(const std::vector<std::pair<double, double>>& points)
{
    std::vector<std::pair<Key, size_t>> cells;
    cells.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const auto q = [](double v) {
            return std::llround(std::clamp(v / PickImportReader::SamePlace, -9e15, 9e15));
        };
        cells.push_back({{q(points[i].first), q(points[i].second)}, i});
    }
    std::sort(cells.begin(), cells.end());
    Places out;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k == 0 || cells[k].first != cells[k - 1].first) {
            out.at.push_back(points[cells[k].second]);
            out.members.emplace_back();
        }
        out.members.back().push_back(cells[k].second);
    }
    return out;
}

// A k-d tree over places, split at the median of the wider side: every place's nearest other
// place in about log(places) steps, whatever the layout (a line along an axis, a grid).
class PlaceTree {
public:
    explicit PlaceTree(const std::vector<std::pair<double, double>>& at) : m_at(at), m_order(at.size())
    {
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        m_axis.assign(at.size(), 0);
        build(0, m_order.size());
    }

    // The distance from place p to the nearest place at least SamePlace away; infinity when none.
    double nearest(size_t p)
    {
        double best = std::numeric_limits<double>::infinity();
        search(0, m_order.size(), m_at[p].first, m_at[p].second, best);
        return best;
    }

    int64_t comparisons = 0;

private:
    void build(size_t lo, size_t hi)
    {
        if (hi - lo < 2)
            return;
        double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
        for (size_t k = lo; k < hi; ++k) {
            const auto& [x, y] = m_at[m_order[k]];
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        const int axis = x1 - x0 >= y1 - y0 ? 0 : 1;
        const size_t mid = lo + (hi - lo) / 2;
        std::nth_element(m_order.begin() + long(lo), m_order.begin() + long(mid), m_order.begin() + long(hi),
                         [&](size_t a, size_t b) { return coordinate(a, axis) < coordinate(b, axis); });
        m_axis[mid] = char(axis);
        build(lo, mid);
        build(mid + 1, hi);
    }
    double coordinate(size_t i, int axis) const { return axis == 0 ? m_at[i].first : m_at[i].second; }

    void search(size_t lo, size_t hi, double x, double y, double& best)
    {
        if (lo >= hi)
            return;
        const size_t mid = lo + (hi - lo) / 2;
        const size_t i = m_order[mid];
        ++comparisons;
        const double d = std::hypot(m_at[i].first - x, m_at[i].second - y);
        if (d >= PickImportReader::SamePlace && d < best)
            best = d;
        if (hi - lo == 1)
            return;
        const int axis = m_axis[mid];
        const double diff = (axis == 0 ? x : y) - coordinate(i, axis);
        // The side holding the point first; the other only when it can hold a nearer place.
        if (diff < 0) {
            search(lo, mid, x, y, best);
            if (-diff < best)
                search(mid + 1, hi, x, y, best);
        } else {
            search(mid + 1, hi, x, y, best);
            if (diff < best)
                search(lo, mid, x, y, best);
        }
    }

    const std::vector<std::pair<double, double>>& m_at;
    std::vector<size_t> m_order;
    std::vector<char> m_axis;
};

// Places by square cells of one tolerance: the places within the tolerance of a point lie in
// the 3 x 3 cells around it.
class PlaceGrid {
public:
    PlaceGrid(const std::vector<std::pair<double, double>>& at, double cell) : m_at(at), m_cell(cell)
    {
        for (size_t i = 0; i < at.size(); ++i)
            m_cells[key(index(at[i].first), index(at[i].second))].push_back(i);
    }

    // (squared distance, place) of the places within the tolerance, nearest first.
    std::vector<std::pair<double, size_t>> near(double x, double y) const
    {
        std::vector<std::pair<double, size_t>> out;
        const int64_t i = index(x), j = index(y);
        for (int64_t a = i - 1; a <= i + 1; ++a)
            for (int64_t b = j - 1; b <= j + 1; ++b) {
                const auto it = m_cells.find(key(a, b));
                if (it == m_cells.end())
                    continue;
                for (size_t k : it->second) {
                    const double dx = m_at[k].first - x, dy = m_at[k].second - y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 <= m_cell * m_cell)
                        out.push_back({d2, k});
                }
            }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    int64_t index(double v) const
    {
        // Far outside every cell: clamped, so that the conversion is defined.
        return static_cast<int64_t>(std::floor(std::clamp(v / m_cell, -1e15, 1e15)));
    }
    static uint64_t key(int64_t i, int64_t j) { return uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j); }

    const std::vector<std::pair<double, double>>& m_at;
    double m_cell;
    std::unordered_map<uint64_t, std::vector<size_t>> m_cells;
};

// The merge's shots or stations: IDs and positions, grouped into places.
struct PointSet {
    std::vector<int64_t> ids;
    std::vector<std::pair<double, double>> xy;
    Places places;
    std::vector<std::pair<int64_t, size_t>> placeOf; // ID -> place, by ID
};

PointSet pointSet(const std::shared_ptr<Table>& table, const std::string& idName)
{
    PointSet out;
    const int32_t id = table->column_indexIfValid(idName, -1);
    const int32_t x = table->column_indexIfValid(WG::Easting, -1);
    const int32_t y = table->column_indexIfValid(WG::Northing, -1);
    if (id < 0 || x < 0)
        return out;
    for (size_t r = 0; r < table->row_count(); ++r) {
        out.ids.push_back(table->getInt64(r, size_t(id)));
        out.xy.push_back({table->getDouble(r, size_t(x)), y < 0 ? 0.0 : table->getDouble(r, size_t(y))});
    }
    out.places = places(out.xy);
    for (size_t p = 0; p < out.places.members.size(); ++p) {
        // A place's IDs in increasing order: the smallest is taken first among equals.
        for (size_t& m : out.places.members[p]) {
            out.placeOf.push_back({out.ids[m], p});
            m = size_t(out.ids[m]);
        }
        std::sort(out.places.members[p].begin(), out.places.members[p].end(),
                  [](size_t a, size_t b) { return int64_t(a) < int64_t(b); });
    }
    std::sort(out.placeOf.begin(), out.placeOf.end());
    return out;
}

// Positions to traces: the shot and station within the tolerance, nearest first (the sum of
// their squared distances, then the smaller IDs), that share a trace. A shot's traces are
// looked up station by station, or walked, whichever is fewer steps, so that many stations at
// one place cost no more than the shot's traces.
class PositionMatcher {
public:
    PositionMatcher(const PointSet& shots, const PointSet& stations, const std::vector<Key>& traces, double tolerance)
        : m_shots(shots), m_stations(stations), m_traces(traces), m_shotGrid(shots.places.at, tolerance),
          m_stationGrid(stations.places.at, tolerance)
    {
    }

    bool match(const PickImportReader::Line& line, Key& found) const
    {
        const auto nearShots = m_shotGrid.near(line.key[0], line.key[1]);
        const auto nearStations = m_stationGrid.near(line.key[2], line.key[3]);
        if (nearShots.empty() || nearStations.empty())
            return false;
        size_t stationIds = 0;
        for (const auto& s : nearStations)
            stationIds += m_stations.places.members[s.second].size();
        bool any = false;
        std::tuple<double, int64_t, int64_t> best{};
        auto consider = [&](double score, int64_t shot, int64_t station) {
            const std::tuple<double, int64_t, int64_t> t{score, shot, station};
            if (!any || t < best) {
                best = t;
                any = true;
            }
        };
        for (const auto& [ds, shotPlace] : nearShots) {
            if (any && ds > std::get<0>(best))
                break;
            for (size_t member : m_shots.places.members[shotPlace]) {
                const int64_t shot = int64_t(member);
                const auto first = std::lower_bound(m_traces.begin(), m_traces.end(),
                                                    Key{shot, std::numeric_limits<int64_t>::min()});
                auto last = first;
                while (last != m_traces.end() && last->first == shot)
                    ++last;
                const size_t count = size_t(last - first);
                if (count == 0)
                    continue;
                if (double(stationIds) * std::log2(double(count) + 1) <= double(count)) {
                    for (const auto& [dr, stationPlace] : nearStations) {
                        if (any && ds + dr > std::get<0>(best))
                            break;
                        for (size_t s : m_stations.places.members[stationPlace])
                            if (std::binary_search(first, last, Key{shot, int64_t(s)})) {
                                consider(ds + dr, shot, int64_t(s));
                                break;
                            }
                    }
                    continue;
                }
                for (auto t = first; t != last; ++t) {
                    const auto p = std::lower_bound(m_stations.placeOf.begin(), m_stations.placeOf.end(),
                                                    std::pair<int64_t, size_t>{t->second, 0});
                    if (p == m_stations.placeOf.end() || p->first != t->second)
                        continue;
                    for (const auto& [dr, stationPlace] : nearStations)
                        if (stationPlace == p->second) {
                            consider(ds + dr, shot, t->second);
                            break;
                        }
                }
            }
        }
        if (any)
            found = {std::get<1>(best), std::get<2>(best)};
        return any;
    }

private:
    const PointSet& m_shots;
    const PointSet& m_stations;
    const std::vector<Key>& m_traces;
    PlaceGrid m_shotGrid;
    PlaceGrid m_stationGrid;
};

// ---- the trace tables -------------------------------------------------------------------------

struct Change {
    int64_t row = 0;
    float old = 0;
    float now = 0;
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// What the import reads of one dataset's trace table, and what it will write.
struct Dataset {
    std::string name;   // the dataset folder, as the messages name it
    std::string folder; // its "TraceTable"
    std::string data;
    std::string journal;
    std::shared_ptr<DiskTable> table;
    int32_t pick = -1, keyA = -1, keyB = -1;
    int64_t rows = 0, bytesPerRow = 0, pickOffset = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::pair<int64_t, int64_t>> shotIds, stationIds; // dataset ID -> merge ID
    std::vector<Change> changes;
};

int64_t mapped(const std::vector<std::pair<int64_t, int64_t>>& map, int64_t id)
{
    const auto it = std::lower_bound(map.begin(), map.end(), std::pair<int64_t, int64_t>{id, 0},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return it != map.end() && it->first == id ? it->second : id;
}

std::vector<std::pair<int64_t, int64_t>> idMap(const std::shared_ptr<Program_Connection_Table>& map)
{
    std::vector<std::pair<int64_t, int64_t>> out;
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

// What changed in the table since it was read, or "" when it is the table that was read.
std::string tableChange(const Dataset& d, const std::string& pickName)
{
    dev_t device = 0;
    ino_t inode = 0;
    int64_t length = 0;
    if (!fileIdentity(d.data, device, inode, length))
        return "its data file is gone";
    if (device != d.device || inode != d.inode)
        return "its data file was replaced";
    if (length != d.rows * d.bytesPerRow)
        return "its length changed";
    auto now = DiskTable::instance(d.folder, false);
    if (!now || !now->m_valid || now->m_totalRows != d.rows || now->m_bytesPerRow != d.bytesPerRow)
        return "its rows changed";
    const int32_t pick = now->column_indexIfValid(pickName);
    const auto column = pick < 0 ? nullptr : now->column_get(pick);
    if (!column || column->Offset != d.pickOffset || column->Type != DataType::FloatIEEE)
        return "its columns changed";
    return {};
}

// The data file's bytes and its folder's entry reach the disk.
bool flushFile(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int r = folder ? ::fsync(fd) : ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    return r == 0 || error == EINVAL;
}

// ---- journals ---------------------------------------------------------------------------------

constexpr int64_t JournalMagic = 0x314C4E524A4B4950; // "PIKJRNL1"

struct Journal {
    int64_t pid = 0;
    int64_t rows = 0, bytesPerRow = 0, pickOffset = 0;
    std::string column;
    std::vector<Change> changes;
};

bool saveJournal(const Dataset& d, const std::string& column)
{
    return QuandorFileSystem::singleton().record_save_streamed(d.journal, [&](RecordStream& out) {
        out.putInt64(JournalMagic);
        out.putInt64(int64_t(::getpid()));
        out.putInt64(d.rows);
        out.putInt64(d.bytesPerRow);
        out.putInt64(d.pickOffset);
        out.putStdString(column);
        out.putInt64(int64_t(d.changes.size()));
        for (const Change& c : d.changes) {
            out.putInt64(c.row);
            out.putFloatIEEE(c.old);
            out.putFloatIEEE(c.now);
        }
    });
}

// A journal as saved; false for a file that is not a whole one.
bool readJournal(const std::string& path, Journal& j)
{
    auto b = QuandorFileSystem::singleton().buffer_read_file(path);
    if (!b || b->m_arrayLength < 40 || b->getInt64(0) != JournalMagic)
        return false;
    j.pid = b->getInt64(8);
    j.rows = b->getInt64(16);
    j.bytesPerRow = b->getInt64(24);
    j.pickOffset = b->getInt64(32);
    int64_t length = 0;
    if (record_stringField(*b, 40, length) != RecordField::Fits || length < 0)
        return false;
    j.column = b->getStdString(40);
    const uint64_t at = 48 + uint64_t(length);
    if (record_bytesLeftAt(*b, at) < 8)
        return false;
    const int64_t count = b->getInt64(at);
    if (count < 0 || uint64_t(count) != record_bytesLeftAt(*b, at + 8) / 16 || record_bytesLeftAt(*b, at + 8) % 16 != 0)
        return false;
    j.changes.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
        const uint64_t p = at + 8 + uint64_t(k) * 16;
        j.changes[size_t(k)] = {b->getInt64(p), b->getFloatIEEE(p + 8), b->getFloatIEEE(p + 12)};
    }
    return true;
}

bool processRuns(int64_t pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Writes the changes' `now` (or, undoing, their `old`) into the data file, a run of rows at a
// time, each under one hold of the file's record lock, a cell only where it still holds the
// other value (or this one already): a cell that another writer changed meanwhile is theirs.
// Gives false when a run could not be written; done counts the cells written, kept those left to
// another writer.
bool writeCells(const std::string& data, int64_t bytesPerRow, int64_t pickOffset, const std::vector<Change>& changes,
                bool undo, int64_t& done, int64_t& kept, const std::function<void(int64_t)>& afterRun)
{
    auto& files = QuandorFileSystem::singleton();
    size_t k = 0;
    std::shared_ptr<Buffer> buffer;
    while (k < changes.size()) {
        const int64_t first = changes[k].row;
        size_t end = k;
        while (end < changes.size() && changes[end].row < first + PickImportReader::WriteRows)
            ++end;
        const int64_t rows = changes[end - 1].row - first + 1;
        const uint64_t bytes = uint64_t(rows * bytesPerRow);
        if (!buffer || buffer->m_arrayLength < bytes)
            buffer = Buffer::instance(uint64_t(PickImportReader::WriteRows * bytesPerRow));
        const bool ok = files.buffer_update(data, uint64_t(first * bytesPerRow), bytes, buffer, [&](Buffer& b) {
            for (size_t i = k; i < end; ++i) {
                unsigned char* at = b.m_array + (changes[i].row - first) * bytesPerRow + pickOffset;
                float cell = 0;
                std::memcpy(&cell, at, sizeof cell);
                const float from = undo ? changes[i].now : changes[i].old;
                const float to = undo ? changes[i].old : changes[i].now;
                if (sameBits(cell, from)) {
                    std::memcpy(at, &to, sizeof to);
                    ++done;
                } else if (!sameBits(cell, to))
                    ++kept;
            }
        });
        if (!ok)
            return false;
        k = end;
        if (afterRun)
            afterRun(changes[k - 1].row + 1);
    }
    return true;
}

// Undoes what a stopped import left half written in the table (its journal beside it): "" when
// there was nothing to undo or it was undone (said in a comment), else the reason the import
// cannot go on.
std::string undoStopped(Job_Base& job, const std::string& folder, const std::string& data)
{
    const std::string path = folder + "/" + PickImportReader::JournalName;
    if (!QuandorFileSystem::singleton().file_exists(path))
        return {};
    Journal j;
    if (!readJournal(path, j)) {
        // Saved by rename only once whole: a file that is not whole was never used to write.
        std::remove(path.c_str());
        return {};
    }
    if (j.pid != int64_t(::getpid()) && processRuns(j.pid))
        return "Another pick import (process " + std::to_string(j.pid) + ") is writing the trace table " + folder +
               ": no pick was changed";
    dev_t device = 0;
    ino_t inode = 0;
    int64_t length = 0;
    if (!fileIdentity(data, device, inode, length) || length != j.rows * j.bytesPerRow) {
        std::remove(path.c_str());
        job.status_AddComment("A pick import into \"" + j.column + "\" of " + folder +
                              " was stopped before it finished; the table was rewritten since, so its picks stay as "
                              "they are");
        return {};
    }
    int64_t undone = 0, kept = 0;
    if (!writeCells(data, j.bytesPerRow, j.pickOffset, j.changes, true, undone, kept, nullptr) || !flushFile(data, false))
        return "The picks a stopped import (process " + std::to_string(j.pid) + ") half wrote into " + folder +
               " could not be undone: no pick was changed";
    std::remove(path.c_str());
    flushFile(folder, true);
    job.status_AddComment("A pick import into \"" + j.column + "\" of " + folder + " (process " + std::to_string(j.pid) +
                          ") was stopped before it finished: the " + std::to_string(undone) +
                          " picks it had written were put back as they were");
    return {};
}

} // namespace

std::function<void(const std::string&, int64_t)> PickImportReader::s_stepHook;

PickImportReader::Spacing PickImportReader::spacing(const std::vector<std::pair<double, double>>& points)
{
    Spacing out;
    const Places p = places(points);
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
    auto& options = job.m_options;
    options->printContents("PickImportReader::run() ", true);
    job.status_SetJob("Import picks");
    const std::string path = options->value_get("File", "");
    const std::string pickName = options->value_get("pickName", "");
    const bool whitespace = options->value_get("Delimit", "Comma") == "Space";
    const bool kill = options->value_getBool("Kill", false);
    auto step = [](const std::string& name, int64_t rows) {
        if (s_stepHook)
            s_stepHook(name, rows);
    };

    // ---- the file ------------------------------------------------------------------------------
    std::ifstream in(path);
    if (path.empty() || !in) {
        job.status_Fail("The pick file cannot be opened: " + (path.empty() ? std::string("(no file named)") : path));
        return;
    }
    auto merge = Job_Base::merge_fromOptions(options, [&job](const std::string& reason) { job.status_Fail(reason); });
    if (!merge)
        return;
    if (pickName.empty()) {
        job.status_Fail("No pick column was chosen (\"pickName\"): no pick was changed");
        return;
    }
    job.status_Percent(5);

    // ---- the trace tables: only the key and pick columns are read ------------------------------
    std::vector<std::string> keyColumns = {WG::ShotID, WG::StationID};
    if (layout == Layout::FieldRecordChannel)
        keyColumns = {FieldRecordColumn, ChannelColumn};
    std::vector<Dataset> datasets;
    const int count = merge->connector_count();
    for (int i = 0; i < count; ++i) {
        auto connection = merge->connector_get(i);
        if (!connection || !connection->m_loaded) {
            job.status_Fail("Dataset " + std::to_string(i + 1) + " of the merge is not loaded: no pick was changed");
            return;
        }
        Dataset d;
        d.name = connection->m_store->value_get(WG::Path, "");
        d.folder = d.name + "/TraceTable";
        d.data = d.folder + "/data";
        d.journal = d.folder + "/" + JournalName;
        // What an earlier version of this import left of a copy of the table: never read again.
        const fs::path oldCopy = fs::path(d.name) / "TraceTable.pickimport";
        std::error_code ec;
        if (fs::is_directory(oldCopy, ec))
            fs::remove_all(oldCopy, ec);
        const std::string stopped = undoStopped(job, d.folder, d.data);
        if (!stopped.empty()) {
            job.status_Fail(stopped);
            return;
        }
        d.table = DiskTable::instance(d.folder, false);
        int64_t length = 0;
        if (!d.table || !d.table->m_valid || !fileIdentity(d.data, d.device, d.inode, length)) {
            job.status_Fail("The trace table of " + d.name + " does not open: no pick was changed");
            return;
        }
        if (!d.table->column_exists(pickName)) {
            job.status_Fail("The trace table of " + d.name + " has no pick column \"" + pickName +
                            "\": no pick was changed");
            return;
        }
        for (const std::string& column : keyColumns)
            if (!d.table->column_exists(column)) {
                job.status_Fail(layout == Layout::FieldRecordChannel
                                    ? "The merge has no field record and channel columns (\"" +
                                          std::string(FieldRecordColumn) + "\" and \"" + ChannelColumn +
                                          "\" in the trace table of " + d.name + "): no pick was changed"
                                    : "The trace table of " + d.name + " has no column \"" + column +
                                          "\": no pick was changed");
                return;
            }
        d.pick = d.table->column_index(pickName);
        const auto pickColumn = d.table->column_get(d.pick);
        if (!pickColumn || pickColumn->Type != DataType::FloatIEEE) {
            job.status_Fail("The column \"" + pickName + "\" of " + d.name + " holds no picks: no pick was changed");
            return;
        }
        d.pickOffset = pickColumn->Offset;
        d.rows = d.table->m_totalRows;
        d.bytesPerRow = d.table->m_bytesPerRow;
        if (length != d.rows * d.bytesPerRow) {
            job.status_Fail("The trace table of " + d.name + " is shorter or longer than its rows: no pick was changed");
            return;
        }
        d.keyA = d.table->column_index(keyColumns[0]);
        d.keyB = d.table->column_index(keyColumns[1]);
        // The trace rows hold the dataset's IDs; the geometry tables the merge's.
        d.shotIds = idMap(connection->m_shot_map);
        d.stationIds = idMap(connection->m_station_map);
        datasets.push_back(std::move(d));
    }

    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    // Line and point numbers: each distinct pair of a shot (or station) is one number, the key
    // of every shot (station) that carries it.
    std::map<Key, int64_t> shotNumbers, stationNumbers;
    std::vector<std::pair<int64_t, int64_t>> shotGroup, stationGroup; // merge ID -> number
    if (layout == Layout::LinePoints) {
        for (auto [table, idName, numbers, group] :
             {std::tuple{shots, WG::ShotID, &shotNumbers, &shotGroup},
              std::tuple{stations, WG::StationID, &stationNumbers, &stationGroup}}) {
            const int32_t id = table->column_indexIfValid(idName, -1);
            const int32_t line = table->column_indexIfValid(WG::LineNumber, -1);
            const int32_t point = table->column_indexIfValid(WG::PointNumber, -1);
            if (id < 0 || line < 0 || point < 0) {
                job.status_Fail("The merge's " + table->name() +
                                " table has no line and point numbers: no pick was changed");
                return;
            }
            for (size_t r = 0; r < table->row_count(); ++r) {
                const Key lp{numberKey(table->getDouble(r, size_t(line))), numberKey(table->getDouble(r, size_t(point)))};
                const auto it = numbers->emplace(lp, int64_t(numbers->size())).first;
                group->push_back({table->getInt64(r, size_t(id)), it->second});
            }
            std::sort(group->begin(), group->end());
        }
    }
    // A trace's key: its shot and station (merge IDs), the numbers of their lines and points,
    // or its record and channel; false for a trace whose shot or station carries no numbers.
    auto traceKey = [&](const Dataset& d, DiskTable::ReadWindow& w, int64_t r, Key& key) {
        if (layout == Layout::FieldRecordChannel) {
            key = {numberKey(w.getDouble(r, d.keyA)), numberKey(w.getDouble(r, d.keyB))};
            return true;
        }
        key = {mapped(d.shotIds, w.getInt64(r, d.keyA)), mapped(d.stationIds, w.getInt64(r, d.keyB))};
        if (layout == Layout::Positions)
            return true;
        const auto s = std::lower_bound(shotGroup.begin(), shotGroup.end(), std::pair<int64_t, int64_t>{key.first, 0},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto t = std::lower_bound(stationGroup.begin(), stationGroup.end(),
                                        std::pair<int64_t, int64_t>{key.second, 0},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
        if (s == shotGroup.end() || s->first != key.first || t == stationGroup.end() || t->first != key.second)
            return false;
        key = {s->second, t->second};
        return true;
    };

    // Positions: the shot and station pairs that have traces, and the tolerance.
    std::vector<Key> tracePairs;
    PointSet shotSet, stationSet;
    double tolerance = 0;
    if (layout == Layout::Positions) {
        int64_t total = 0;
        for (const Dataset& d : datasets)
            total += d.rows;
        tracePairs.reserve(size_t(total));
        for (Dataset& d : datasets) {
            DiskTable::ReadWindow w(*d.table);
            for (int64_t r = 0; r < d.rows; ++r) {
                Key k;
                traceKey(d, w, r, k);
                tracePairs.push_back(k);
            }
        }
        std::sort(tracePairs.begin(), tracePairs.end());
        tracePairs.erase(std::unique(tracePairs.begin(), tracePairs.end()), tracePairs.end());
        tracePairs.shrink_to_fit();
        shotSet = pointSet(shots, WG::ShotID);
        stationSet = pointSet(stations, WG::StationID);
        const double bin = merge->m_description ? merge->m_description->value_getDouble(WG::BinSize, 0.0) : 0.0;
        std::string why;
        double spacingUsed = 0;
        if (bin > 0) {
            spacingUsed = bin;
            why = "half the merge's bin size";
        } else {
            const Spacing s = spacing(stationSet.xy);
            spacingUsed = s.median;
            why = "half the median distance between neighbouring stations";
            if (!(spacingUsed > 0)) {
                spacingUsed = spacing(shotSet.xy).median;
                why = "half the median distance between neighbouring shots: the stations lie at fewer than two places";
            }
        }
        if (!(spacingUsed > 0)) {
            job.status_Fail("The merge's stations and shots lie at fewer than two places each: no spacing to match "
                            "positions within; no pick was changed");
            return;
        }
        tolerance = 0.5 * spacingUsed;
        char within[32];
        std::snprintf(within, sizeof within, "%.6g", tolerance);
        char spaced[32];
        std::snprintf(spaced, sizeof spaced, "%.6g", spacingUsed);
        job.status_AddComment(std::string("Positions matched within ") + within + " (" + why + ", " + spaced + ")");
    }
    job.status_Percent(20);

    // ---- the lines, each reduced to its key as it is read --------------------------------------
    struct Keyed {
        Key key;
        float pick = 0;
        uint32_t order = 0; // of the lines that found a key
    };
    std::vector<Keyed> keyed;
    int64_t keyless = 0; // lines whose positions or numbers name no shot and station
    std::unique_ptr<PositionMatcher> matcher;
    if (layout == Layout::Positions)
        matcher = std::make_unique<PositionMatcher>(shotSet, stationSet, tracePairs, tolerance);
    const Parsed parsed = parse(in, layout, whitespace, [&](const Line& line) {
        Key key;
        bool found = true;
        if (layout == Layout::FieldRecordChannel) {
            key = {numberKey(line.key[0]), numberKey(line.key[1])};
        } else if (layout == Layout::LinePoints) {
            const auto s = shotNumbers.find({numberKey(line.key[0]), numberKey(line.key[1])});
            const auto t = stationNumbers.find({numberKey(line.key[2]), numberKey(line.key[3])});
            found = s != shotNumbers.end() && t != stationNumbers.end();
            if (found)
                key = {s->second, t->second};
        } else {
            found = matcher->match(line, key);
        }
        if (!found) {
            ++keyless;
            return;
        }
        keyed.push_back({key, static_cast<float>(line.pick), uint32_t(keyed.size())});
    });
    in.close();
    matcher.reset();
    tracePairs = {};
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    // Of each key the last line stands; hit marks the keys a trace holds.
    std::vector<size_t> groupEnd; // the index after each key's lines
    for (size_t k = 0; k < keyed.size(); ++k)
        if (k + 1 == keyed.size() || keyed[k + 1].key != keyed[k].key)
            groupEnd.push_back(k + 1);
    std::vector<char> hit(groupEnd.size(), 0);
    job.status_Percent(40);

    // ---- what each trace gets ------------------------------------------------------------------
    int64_t written = 0, tracesWithoutLine = 0, wouldKill = 0;
    for (Dataset& d : datasets) {
        DiskTable::ReadWindow w(*d.table);
        for (int64_t r = 0; r < d.rows; ++r) {
            const float old = w.getFloat(r, d.pick);
            float now = old;
            Key key;
            size_t g = groupEnd.size();
            if (traceKey(d, w, r, key)) {
                const auto it = std::lower_bound(groupEnd.begin(), groupEnd.end(), key, [&](size_t end, const Key& k) {
                    return keyed[end - 1].key < k;
                });
                if (it != groupEnd.end() && keyed[*it - 1].key == key)
                    g = size_t(it - groupEnd.begin());
            }
            if (g < groupEnd.size()) {
                hit[g] = 1;
                now = keyed[groupEnd[g] - 1].pick;
                written += now != float(NoPick) ? 1 : 0;
            } else {
                ++tracesWithoutLine;
                if (kill && old != float(NoPick)) {
                    now = float(NoPick);
                    ++wouldKill;
                }
            }
            if (!sameBits(old, now))
                d.changes.push_back({r, old, now});
        }
        // The table is read again, the file's own, just before it is written.
        d.table.reset();
    }
    int64_t matchedLines = 0, noPickLines = 0, repeated = 0;
    for (size_t g = 0; g < groupEnd.size(); ++g) {
        if (!hit[g])
            continue;
        const size_t begin = g == 0 ? 0 : groupEnd[g - 1];
        matchedLines += int64_t(groupEnd[g] - begin);
        repeated += int64_t(groupEnd[g] - begin) - 1;
        for (size_t k = begin; k < groupEnd[g]; ++k)
            noPickLines += keyed[k].pick == float(NoPick) ? 1 : 0;
    }
    const int64_t unmatched = keyless + int64_t(keyed.size()) - matchedLines;
    keyed = {};
    job.status_Percent(60);

    // ---- the counts: what is written, or only what was read when nothing is --------------------
    auto lineCounts = [&](bool writing) {
        job.status_AddComment("Lines read: " + std::to_string(parsed.read) +
                              (parsed.headerSkipped ? " (after one header line)" : ""));
        job.status_AddComment("Picks written: " + std::to_string(writing ? written : 0) + " into \"" + pickName + "\"");
        if (writing && noPickLines > 0)
            job.status_AddComment("Lines giving no pick (-9999 or empty), their traces set to -9999: " +
                                  std::to_string(noPickLines));
        if (writing && repeated > 0)
            job.status_AddComment("Lines naming a trace an earlier line named (the later pick kept): " +
                                  std::to_string(repeated));
        job.status_AddComment("Lines unmatched: " + std::to_string(unmatched));
        job.status_AddComment("Lines unreadable: " + std::to_string(parsed.unreadable));
        for (const Unreadable& u : parsed.firstUnreadable)
            job.status_AddComment("Line " + std::to_string(u.number) + ": " + u.why);
        // A refused import kills nothing, whatever the dialog asked.
        job.status_AddComment("Traces no line matched: " + std::to_string(tracesWithoutLine) +
                              (!writing ? "" : kill ? " (" + std::to_string(wouldKill) + " picks killed)"
                                                    : " (their picks kept)"));
    };
    std::cout << "PickImportReader::run() read " << parsed.read << " written " << written << " unmatched " << unmatched
              << " unreadable " << parsed.unreadable << " traces without a line " << tracesWithoutLine << std::endl;
    if (matchedLines == 0) {
        lineCounts(false);
        job.status_Fail("No line of " + path + " matched a trace of the merge: no pick was changed");
        return;
    }
    step("matched", 0);

    // ---- the journals, then the cells ----------------------------------------------------------
    std::vector<Dataset*> changed;
    for (Dataset& d : datasets)
        if (!d.changes.empty())
            changed.push_back(&d);
    auto dropJournals = [&] {
        for (Dataset* d : changed)
            std::remove(d->journal.c_str());
        for (Dataset* d : changed)
            flushFile(d->folder, true);
    };
    auto refuse = [&](const std::string& reason) {
        dropJournals();
        lineCounts(false);
        job.status_Fail(reason);
    };
    for (Dataset* d : changed) {
        const std::string change = tableChange(*d, pickName);
        if (!change.empty()) {
            refuse("The trace table of " + d->name + " changed while the file was matched (" + change +
                   "): no pick was changed; run the import again");
            return;
        }
        if (!saveJournal(*d, pickName)) {
            refuse("The old picks of " + d->name + " could not be saved beside the table: no pick was changed");
            return;
        }
    }
    step("journal", 0);
    // A pick another writer saved since the table was read: the import would overwrite it.
    for (Dataset* d : changed) {
        auto now = DiskTable::instance(d->folder, false);
        bool same = now && now->m_valid && tableChange(*d, pickName).empty();
        if (same) {
            DiskTable::ReadWindow w(*now);
            for (size_t k = 0; same && k < d->changes.size(); ++k)
                same = sameBits(w.getFloat(d->changes[k].row, d->pick), d->changes[k].old);
        }
        if (!same) {
            refuse("The pick column \"" + pickName + "\" of " + d->name +
                   " changed while the file was matched (another window or job saved picks into it): no pick was "
                   "changed; run the import again");
            return;
        }
    }
    int64_t cells = 0, keptByOthers = 0;
    for (size_t i = 0; i < changed.size(); ++i) {
        Dataset& d = *changed[i];
        const bool ok = writeCells(d.data, d.bytesPerRow, d.pickOffset, d.changes, false, cells, keptByOthers,
                                   [&](int64_t rows) { step("written", rows); });
        if (!ok || !flushFile(d.data, false)) {
            // Every table written so far is put back as it was.
            int64_t undone = 0, ignored = 0;
            for (size_t k = 0; k <= i; ++k)
                writeCells(changed[k]->data, changed[k]->bytesPerRow, changed[k]->pickOffset, changed[k]->changes, true,
                           undone, ignored, nullptr);
            refuse("The picks could not be written into " + d.data + ": no pick was changed");
            return;
        }
        job.status_Percent(60 + 35.0 * double(i + 1) / double(changed.size()));
    }
    dropJournals();
    lineCounts(true);
    if (keptByOthers > 0)
        job.status_AddComment("Picks another window or job saved while the import wrote, kept as they saved them: " +
                              std::to_string(keptByOthers));
    merge->pickModHistory_add(pickName, "Import picks", path);
    job.status_SetMap("Result", "Success");
}

} // namespace Velmora
