#include "Job/PickImportReader.h"

#include "Shared/Base/Tools_Strings.h"

#include "Job/Job_Base.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Disk/DiskTable.h"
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

namespace Velmora {

namespace {

namespace fs = std::filesystem;

const char* const TempName = "TraceTable.pickimport";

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

// The merge's shots or stations: ID and position.
struct Point {
    int64_t id = 0;
    double x = 0;
    double y = 0;
};

std::vector<Point> points(const std::shared_ptr<Table>& table, const std::string& idName)
{
    std::vector<Point> out;
    const int32_t id = table->column_indexIfValid(idName, -1);
    const int32_t x = table->column_indexIfValid(WG::Easting, -1);
    const int32_t y = table->column_indexIfValid(WG::Northing, -1);
    if (id < 0 || x < 0)
        return out;
    for (size_t r = 0; r < table->row_count(); ++r)
        out.push_back({table->getInt64(r, size_t(id)), table->getDouble(r, size_t(x)),
                       y < 0 ? 0.0 : table->getDouble(r, size_t(y))});
    return out;
}

// The smallest distance between two points at different places (co-located points are one
// place): a sweep along an oblique axis, so that a line along either grid axis does not make
// every pair a candidate. 0 with fewer than two places.
double smallestSpacing(const std::vector<Point>& pts)
{
    const double c = std::cos(0.4), s = std::sin(0.4);
    std::vector<std::pair<double, double>> uv;
    uv.reserve(pts.size());
    for (const Point& p : pts)
        uv.push_back({c * p.x + s * p.y, -s * p.x + c * p.y});
    std::sort(uv.begin(), uv.end());
    const double same = 1e-6;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < uv.size(); ++i)
        for (size_t j = i + 1; j < uv.size() && uv[j].first - uv[i].first < best; ++j) {
            const double d = std::hypot(uv[j].first - uv[i].first, uv[j].second - uv[i].second);
            if (d > same && d < best)
                best = d;
        }
    return std::isfinite(best) ? best : 0.0;
}

// Points by square cells of one tolerance: the points within the tolerance of a place lie in
// the 3 x 3 cells around it.
class PointGrid {
public:
    PointGrid(const std::vector<Point>& pts, double cell) : m_points(pts), m_cell(cell)
    {
        for (size_t i = 0; i < pts.size(); ++i)
            m_cells[key(index(pts[i].x), index(pts[i].y))].push_back(i);
    }

    // (squared distance, ID) of the points within the tolerance.
    std::vector<std::pair<double, int64_t>> near(double x, double y) const
    {
        std::vector<std::pair<double, int64_t>> out;
        const int64_t i = index(x), j = index(y);
        for (int64_t a = i - 1; a <= i + 1; ++a)
            for (int64_t b = j - 1; b <= j + 1; ++b) {
                const auto it = m_cells.find(key(a, b));
                if (it == m_cells.end())
                    continue;
                for (size_t k : it->second) {
                    const double dx = m_points[k].x - x, dy = m_points[k].y - y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 <= m_cell * m_cell)
                        out.push_back({d2, m_points[k].id});
                }
            }
        return out;
    }

private:
    int64_t index(double v) const
    {
        // Far outside every cell: clamped, so that the conversion is defined.
        return static_cast<int64_t>(std::floor(std::clamp(v / m_cell, -1e15, 1e15)));
    }
    static uint64_t key(int64_t i, int64_t j) { return uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j); }

    const std::vector<Point>& m_points;
    double m_cell;
    std::unordered_map<uint64_t, std::vector<size_t>> m_cells;
};

// A number field as a key: line, point, record and channel numbers are compared to a thousandth.
int64_t numberKey(double v)
{
    return std::llround(std::clamp(v, -9e12, 9e12) * 1000.0);
}

struct TraceRef {
    size_t dataset = 0;
    size_t row = 0;
};

// One dataset's trace table, read from the copy that may replace it.
struct Dataset {
    std::string folder; // the dataset's "TraceTable"
    std::string temp;   // the copy beside it
    std::shared_ptr<DiskTable> copy;
    std::shared_ptr<Table> rows;
    int32_t pickColumn = -1;
    std::vector<float> before;
    std::vector<float> after;
    std::vector<char> matched;
};

// Removes the copies left by a refused or failed import (the folder names are this job's own,
// inside each dataset folder).
void removeCopies(std::vector<Dataset>& datasets)
{
    for (Dataset& d : datasets) {
        d.copy.reset();
        if (d.temp.empty() || fs::path(d.temp).filename() != TempName)
            continue;
        std::error_code ec;
        fs::remove_all(d.temp, ec);
    }
}

// Copies "TraceTable" to "TraceTable.pickimport" in the dataset folder; "" or the reason.
std::string copyTable(Dataset& d)
{
    std::error_code ec;
    if (fs::exists(d.temp, ec))
        fs::remove_all(d.temp, ec);
    if (!fs::create_directory(d.temp, ec))
        return "cannot make " + d.temp + ": " + ec.message();
    for (const char* name : {"info", "data", "lookup_shot_newformat", "lookup_station_newformat"}) {
        const fs::path from = fs::path(d.folder) / name;
        if (!fs::exists(from, ec))
            continue;
        if (!fs::copy_file(from, fs::path(d.temp) / name, ec))
            return "cannot copy " + from.string() + ": " + ec.message();
    }
    return {};
}

} // namespace

PickImportReader::Parsed PickImportReader::parse(std::istream& in, Layout layout, bool whitespace)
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
        parsed.lines.push_back(line);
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

    // ---- the file ------------------------------------------------------------------------------
    std::ifstream in(path);
    if (path.empty() || !in) {
        job.status_Fail("The pick file cannot be opened: " + (path.empty() ? std::string("(no file named)") : path));
        return;
    }
    const Parsed parsed = parse(in, layout, whitespace);
    in.close();
    auto merge = Job_Base::merge_fromOptions(options, [&job](const std::string& reason) { job.status_Fail(reason); });
    if (!merge)
        return;
    if (pickName.empty()) {
        job.status_Fail("No pick column was chosen (\"pickName\"): no pick was changed");
        return;
    }
    job.status_Percent(5);

    // ---- the trace tables, each read from its copy ---------------------------------------------
    std::vector<Dataset> datasets;
    auto fail = [&](const std::string& reason) {
        removeCopies(datasets);
        job.status_Fail(reason);
    };
    std::vector<std::string> keyColumns = {WG::ShotID, WG::StationID};
    if (layout == Layout::FieldRecordChannel)
        keyColumns = {FieldRecordColumn, ChannelColumn};
    const int count = merge->connector_count();
    for (int i = 0; i < count; ++i) {
        auto connection = merge->connector_get(i);
        if (!connection || !connection->m_loaded) {
            fail("Dataset " + std::to_string(i + 1) + " of the merge is not loaded: no pick was changed");
            return;
        }
        Dataset d;
        const std::string dataset = connection->m_store->value_get(WG::Path, "");
        d.folder = dataset + "/TraceTable";
        d.temp = dataset + "/" + TempName;
        datasets.push_back(d);
        const std::string copied = copyTable(datasets.back());
        if (!copied.empty()) {
            fail("The trace table could not be copied (" + copied + "): no pick was changed");
            return;
        }
        Dataset& ds = datasets.back();
        ds.copy = DiskTable::instance(ds.temp, false);
        if (!ds.copy || !ds.copy->m_valid) {
            fail("The trace table of " + dataset + " does not open: no pick was changed");
            return;
        }
        if (!ds.copy->column_exists(pickName)) {
            fail("The trace table of " + dataset + " has no pick column \"" + pickName + "\": no pick was changed");
            return;
        }
        for (const std::string& column : keyColumns)
            if (!ds.copy->column_exists(column)) {
                fail(layout == Layout::FieldRecordChannel
                         ? "The merge has no field record and channel columns (\"" + std::string(FieldRecordColumn) +
                               "\" and \"" + ChannelColumn + "\" in the trace table of " + dataset +
                               "): no pick was changed"
                         : "The trace table of " + dataset + " has no column \"" + column + "\": no pick was changed");
                return;
            }
        ds.pickColumn = ds.copy->column_index(pickName);
        ds.rows = ds.copy->table_sequential(0, ds.copy->m_totalRows, true, false);
        if (!ds.rows || int64_t(ds.rows->row_count()) != ds.copy->m_totalRows) {
            fail("The trace table of " + dataset + " could not be read whole: no pick was changed");
            return;
        }
        // The trace rows hold the dataset's IDs; the geometry tables the merge's.
        if (connection->m_shot_map)
            connection->m_shot_map->convertID_ChildToParent(ds.rows);
        if (connection->m_station_map)
            connection->m_station_map->convertID_ChildToParent(ds.rows);
        const size_t n = ds.rows->row_count();
        const int32_t pc = ds.rows->column_indexIfValid(pickName, -1);
        ds.before.resize(n);
        for (size_t r = 0; r < n; ++r)
            ds.before[r] = ds.rows->getFloat(r, size_t(pc));
        ds.after = ds.before;
        ds.matched.assign(n, 0);
    }
    job.status_Percent(30);

    // ---- what each line finds ------------------------------------------------------------------
    // Trace keys -> the traces holding them.
    std::map<std::array<int64_t, 4>, std::vector<TraceRef>> traces;
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    std::map<int64_t, std::pair<int64_t, int64_t>> shotNumbers, stationNumbers; // ID -> (line, point)
    if (layout == Layout::LinePoints) {
        for (auto [table, idName, out] : {std::tuple{shots, WG::ShotID, &shotNumbers},
                                          std::tuple{stations, WG::StationID, &stationNumbers}}) {
            const int32_t id = table->column_indexIfValid(idName, -1);
            const int32_t line = table->column_indexIfValid(WG::LineNumber, -1);
            const int32_t point = table->column_indexIfValid(WG::PointNumber, -1);
            if (id < 0 || line < 0 || point < 0) {
                fail("The merge's " + table->name() + " table has no line and point numbers: no pick was changed");
                return;
            }
            for (size_t r = 0; r < table->row_count(); ++r)
                (*out)[table->getInt64(r, size_t(id))] = {numberKey(table->getDouble(r, size_t(line))),
                                                          numberKey(table->getDouble(r, size_t(point)))};
        }
    }
    for (size_t d = 0; d < datasets.size(); ++d) {
        const auto& rows = datasets[d].rows;
        const int32_t a = rows->column_indexIfValid(keyColumns[0], -1);
        const int32_t b = rows->column_indexIfValid(keyColumns[1], -1);
        for (size_t r = 0; r < rows->row_count(); ++r) {
            std::array<int64_t, 4> key{};
            if (layout == Layout::FieldRecordChannel) {
                key = {numberKey(rows->getDouble(r, size_t(a))), numberKey(rows->getDouble(r, size_t(b))), 0, 0};
            } else if (layout == Layout::Positions) {
                key = {rows->getInt64(r, size_t(a)), rows->getInt64(r, size_t(b)), 0, 0};
            } else {
                const auto s = shotNumbers.find(rows->getInt64(r, size_t(a)));
                const auto t = stationNumbers.find(rows->getInt64(r, size_t(b)));
                if (s == shotNumbers.end() || t == stationNumbers.end())
                    continue;
                key = {s->second.first, s->second.second, t->second.first, t->second.second};
            }
            traces[key].push_back({d, r});
        }
    }

    // Positions: the nearest shot and station within half the smallest station spacing (or the
    // merge's bin size).
    std::vector<Point> shotPoints, stationPoints;
    double tolerance = 0;
    if (layout == Layout::Positions) {
        shotPoints = points(shots, WG::ShotID);
        stationPoints = points(stations, WG::StationID);
        const double bin = merge->m_description ? merge->m_description->value_getDouble(WG::BinSize, 0.0) : 0.0;
        double spacing = bin > 0 ? bin : smallestSpacing(stationPoints);
        if (!(spacing > 0))
            spacing = smallestSpacing(shotPoints);
        if (!(spacing > 0)) {
            fail("The merge has fewer than two station positions: no spacing to match positions within; "
                 "no pick was changed");
            return;
        }
        tolerance = 0.5 * spacing;
        char within[32];
        std::snprintf(within, sizeof within, "%.6g", tolerance);
        job.status_AddComment(std::string("Positions matched within ") + within + " (half the " +
                              (bin > 0 ? "bin size" : "smallest station spacing") + ")");
    }
    std::unique_ptr<PointGrid> shotGrid, stationGrid;
    if (layout == Layout::Positions) {
        shotGrid = std::make_unique<PointGrid>(shotPoints, tolerance);
        stationGrid = std::make_unique<PointGrid>(stationPoints, tolerance);
    }
    auto find = [&](const Line& line) -> const std::vector<TraceRef>* {
        if (layout == Layout::FieldRecordChannel) {
            const auto it = traces.find({numberKey(line.key[0]), numberKey(line.key[1]), 0, 0});
            return it == traces.end() ? nullptr : &it->second;
        }
        if (layout == Layout::LinePoints) {
            const auto it = traces.find(
                {numberKey(line.key[0]), numberKey(line.key[1]), numberKey(line.key[2]), numberKey(line.key[3])});
            return it == traces.end() ? nullptr : &it->second;
        }
        const std::vector<TraceRef>* best = nullptr;
        double bestScore = std::numeric_limits<double>::infinity();
        const auto nearShots = shotGrid->near(line.key[0], line.key[1]);
        const auto nearStations = stationGrid->near(line.key[2], line.key[3]);
        for (const auto& [ds, shot] : nearShots)
            for (const auto& [dr, station] : nearStations) {
                if (ds + dr >= bestScore)
                    continue;
                const auto it = traces.find({shot, station, 0, 0});
                if (it == traces.end())
                    continue;
                best = &it->second;
                bestScore = ds + dr;
            }
        return best;
    };

    int64_t matchedLines = 0, unmatched = 0, noPickLines = 0, repeated = 0;
    for (const Line& line : parsed.lines) {
        const std::vector<TraceRef>* found = find(line);
        if (!found) {
            ++unmatched;
            continue;
        }
        ++matchedLines;
        noPickLines += line.pick == NoPick ? 1 : 0;
        bool again = false;
        for (const TraceRef& t : *found) {
            Dataset& d = datasets[t.dataset];
            again = again || d.matched[t.row];
            d.matched[t.row] = 1;
            d.after[t.row] = static_cast<float>(line.pick);
        }
        repeated += again ? 1 : 0;
    }
    job.status_Percent(60);

    // ---- the counts ----------------------------------------------------------------------------
    int64_t written = 0, tracesWithoutLine = 0, killed = 0;
    for (Dataset& d : datasets)
        for (size_t r = 0; r < d.after.size(); ++r) {
            if (d.matched[r]) {
                written += d.after[r] != float(NoPick) ? 1 : 0;
                continue;
            }
            ++tracesWithoutLine;
            if (kill && d.after[r] != float(NoPick)) {
                d.after[r] = float(NoPick);
                ++killed;
            }
        }
    job.status_AddComment("Lines read: " + std::to_string(parsed.read) +
                          (parsed.headerSkipped ? " (after one header line)" : ""));
    job.status_AddComment("Picks written: " + std::to_string(written) + " into \"" + pickName + "\"");
    if (noPickLines > 0)
        job.status_AddComment("Lines giving no pick (-9999 or empty), their traces set to -9999: " +
                              std::to_string(noPickLines));
    if (repeated > 0)
        job.status_AddComment("Lines naming a trace an earlier line named (the later pick kept): " +
                              std::to_string(repeated));
    job.status_AddComment("Lines unmatched: " + std::to_string(unmatched));
    job.status_AddComment("Lines unreadable: " + std::to_string(parsed.unreadable));
    for (const Unreadable& u : parsed.firstUnreadable)
        job.status_AddComment("Line " + std::to_string(u.number) + ": " + u.why);
    job.status_AddComment("Traces no line matched: " + std::to_string(tracesWithoutLine) +
                          (kill ? " (" + std::to_string(killed) + " picks killed)" : " (their picks kept)"));
    std::cout << "PickImportReader::run() read " << parsed.read << " written " << written << " unmatched " << unmatched
              << " unreadable " << parsed.unreadable << " traces without a line " << tracesWithoutLine << std::endl;
    if (matchedLines == 0) {
        fail("No line of " + path + " matched a trace of the merge: no pick was changed");
        return;
    }

    // ---- the copies written, then put in place -------------------------------------------------
    std::vector<size_t> changed;
    for (size_t i = 0; i < datasets.size(); ++i) {
        Dataset& d = datasets[i];
        std::vector<std::pair<int64_t, float>> list;
        const int32_t counter = d.rows->column_indexIfValid(WG::Counter, -1);
        for (size_t r = 0; r < d.after.size(); ++r)
            if (std::memcmp(&d.after[r], &d.before[r], sizeof(float)) != 0)
                list.push_back({counter < 0 ? int64_t(r) : d.rows->getInt64(r, size_t(counter)), d.after[r]});
        if (list.empty())
            continue;
        const auto check = list;
        d.copy->column_updateWithList(d.pickColumn, list);
        d.copy.reset();
        // Read back from the file: a write that did not land ends the import before any table
        // is replaced.
        auto again = DiskTable::instance(d.temp, false);
        bool same = again && again->m_valid;
        for (size_t k = 0; same && k < check.size(); ++k) {
            const float v = again->getFloat(check[k].first, d.pickColumn);
            same = std::memcmp(&v, &check[k].second, sizeof(float)) == 0;
        }
        again.reset();
        if (!same) {
            fail("The picks could not be written into the copy of " + d.folder + ": no pick was changed");
            return;
        }
        changed.push_back(i);
    }
    job.status_Percent(90);
    for (size_t k = 0; k < changed.size(); ++k) {
        Dataset& d = datasets[changed[k]];
        std::error_code ec;
        fs::rename(fs::path(d.temp) / "data", fs::path(d.folder) / "data", ec);
        if (ec) {
            const std::string done = k == 0 ? "no pick was changed"
                                            : std::to_string(k) + " of " + std::to_string(changed.size()) +
                                                  " trace tables were replaced before it";
            fail("The trace table " + d.folder + " could not be replaced (" + ec.message() + "): " + done);
            return;
        }
    }
    removeCopies(datasets);
    merge->pickModHistory_add(pickName, "Import picks", path);
    job.status_SetMap("Result", "Success");
}

} // namespace Velmora
