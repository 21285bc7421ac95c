#pragma once

#include "Shared/Base/QuandorFileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class Buffer;
class DataStore;
class Gather;
class IndexSorter_Double_Double;
class Line;
class StreamItemSequence;
class Table;

// Shot and station stacks of one refractor branch: per shot-table row and per station-table row
// the plain sum of the flattened live traces of that branch (fold beside it in the manager's own
// copies of the tables), stored in a stack folder, gathered for display, and picked into pick
// columns of the tables. No lock: one thread uses a manager at a time.
class ShotStationStackManager {
public:
    // A new, empty manager; a folder argument of 2 characters or fewer means no folder.
    ShotStationStackManager(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable,
                            const std::string& folder, const std::string& name, float minTime, float maxTime,
                            float digi, int32_t branch);
    explicit ShotStationStackManager(std::shared_ptr<Buffer> buffer);
    // Reads "stacks.data" of the folder, and the tables saved beside it. A table that repeats a
    // shot or station ID leaves the manager without lookups, with m_refusal saying why. A damaged
    // "stacks.data" (m_recordDamaged) is read as empty and kept as "stacks.data.bad" first (or
    // ".bad2", … beside earlier copies), so that the next save does not replace the only copy of
    // it; only the very file that was read is moved, never one that a save put there meanwhile.
    explicit ShotStationStackManager(const std::string& folder);
    // The checked form for windows and jobs that open a stack folder: null, with the refusal,
    // when one of its tables repeats an ID. Reading writes nothing.
    static std::shared_ptr<ShotStationStackManager> open(const std::string& folder, std::string& refusal);

    // ---- building and storage ----
    void append(std::shared_ptr<Gather> gather, int32_t branch);
    void merge_childStack(std::shared_ptr<ShotStationStackManager> other);
    void save();
    void saveTables();
    void serialize(std::shared_ptr<Buffer> buffer);
    void unserialize(std::shared_ptr<Buffer> buffer);
    std::shared_ptr<Array_Float_1D> generateStack(std::shared_ptr<Array_Float_2D> array);

    // ---- gathers of stacks ----
    std::shared_ptr<IndexSorter_Double_Double> sort_shot(const std::string& column1, const std::string& column2);
    std::shared_ptr<IndexSorter_Double_Double> sort_station(const std::string& column1, const std::string& column2);
    std::shared_ptr<Gather> gather_shot_sort(std::shared_ptr<IndexSorter_Double_Double> sorter, int64_t first,
                                             int64_t count);
    std::shared_ptr<Gather> gather_station_sort(std::shared_ptr<IndexSorter_Double_Double> sorter, int64_t first,
                                                int64_t count);
    std::shared_ptr<Gather> gather_shot_line(std::shared_ptr<Line> line, double distance);
    std::shared_ptr<Gather> gather_station_line(std::shared_ptr<Line> line, double distance);
    std::shared_ptr<Gather> gather_shot_column(const std::string& groupColumn, const std::string& sortColumn,
                                               int64_t value);
    std::shared_ptr<Gather> gather_station_column(const std::string& groupColumn, const std::string& sortColumn,
                                                  int64_t value);
    void update_shot_picks(std::shared_ptr<Gather> gather, const std::string& column);
    void update_station_picks(std::shared_ptr<Gather> gather, const std::string& column);

    // ---- picking ----
    float correlate(std::shared_ptr<Array_Float_1D> pilot, std::shared_ptr<Array_Float_1D> stack);
    void computeCrossCorrelationPicks(double weight);
    void computeThresholdPicks(double fraction, int32_t event);
    void computeNearestTimePicks(double time, int32_t event);
    void computeThresholdPicks_group_by_count(double fraction, int32_t event, const std::string& column1,
                                              const std::string& column2, int32_t groupCount,
                                              std::shared_ptr<StreamItemSequence> sequence);
    void computeNearestTimePicks_group_by_count(double time, int32_t event, const std::string& column1,
                                                const std::string& column2, int32_t groupCount,
                                                std::shared_ptr<StreamItemSequence> sequence);
    void computeThresholdPicks_group_by_column(double fraction, int32_t event, const std::string& groupColumn,
                                               const std::string& sortColumn,
                                               std::shared_ptr<StreamItemSequence> sequence);
    void computeNearestTimePicks_group_by_column(double time, int32_t event, const std::string& groupColumn,
                                                 const std::string& sortColumn,
                                                 std::shared_ptr<StreamItemSequence> sequence);
    void modPicks_OutlierAndSmooth(double outlierRadius, double smoothRadius, double threshold,
                                   const std::string& column);

    std::string m_folder;
    // Why the stored tables were refused ("" when they were not): names the table, the ID and
    // both rows.
    std::string m_refusal;
    // Whether the last record unserialize read was damaged (and was read as empty, or in part).
    bool m_recordDamaged = false;
    std::shared_ptr<Array_Float_2D> m_shotStacks;
    std::shared_ptr<Array_Float_2D> m_stationStacks;
    std::shared_ptr<Array_Float_1D> m_shotPilot;
    std::shared_ptr<Array_Float_1D> m_stationPilot;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<DataStore> m_options;
    int32_t m_branch = 1;
    int32_t m_sampleCount = 100;
    float m_time0 = 0;
    float m_sampleInterval = 4;
    int64_t m_numAppended = 0;
    double m_bestLag = 0;
    double m_bestCorrelation = 0;
    double m_correlationWeight = 100;

private:
    // Sets the damaged stacks file aside when it is still the file read (null: it was replaced
    // while it was read), and reports what happened to it.
    void keepAside(const std::string& data, const QuandorFileSystem::FileIdentity* read);
    // One side of the manager: the shot side or the station side.
    struct Side {
        std::shared_ptr<Table>& table;
        std::shared_ptr<Array_Float_2D>& stacks;
        std::shared_ptr<Array_Float_1D>& pilot;
        const char* name; // "Shot" or "Station"
    };
    Side shotSide();
    Side stationSide();

    void merge_side(Side mine, Side theirs);
    std::shared_ptr<IndexSorter_Double_Double> sort_side(Side side, const std::string& column1,
                                                         const std::string& column2);
    std::shared_ptr<Gather> gather_rows(Side side, const std::vector<int64_t>& rows, const std::string& orderHeader);
    std::shared_ptr<Gather> gather_sort(Side side, std::shared_ptr<IndexSorter_Double_Double> sorter, int64_t first,
                                        int64_t count);
    std::shared_ptr<Gather> gather_line(Side side, std::shared_ptr<Line> line, double distance);
    std::shared_ptr<Gather> gather_column(Side side, const std::string& groupColumn, const std::string& sortColumn,
                                          int64_t value, int64_t limit);
    void update_picks(Side side, std::shared_ptr<Gather> gather, const std::string& column);
    void plainPicks(Side side, bool threshold, double value, int32_t event);
    void groupedPicks(bool threshold, double value, int32_t event, bool byCount, const std::string& column1,
                      const std::string& column2, int32_t groupCount, std::shared_ptr<StreamItemSequence> sequence);
    // Cross-correlation needs the pilot traces: a new manager builds them from its stacks.
    void confirmPilots();
    // Stacks of the tables' row counts and the sample count, whatever a damaged file held.
    void confirmShapes();
    // Both tables' ID maps; the first refusal goes into m_refusal.
    void mapTables();
    void setupNew(const std::string& name, float maxTime);
};

} // namespace Velmora
