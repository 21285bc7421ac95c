#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Array_I64_1D;
class Bounds;
class Buffer;
class DataStore;
class GatherDictionary;
class Polygon;
class Table;
class Trace;

// The unit in which traces are read, processed, picked, displayed and stored: a list of traces
// sharing one header dictionary and one default time axis. Traces past m_traceCount stay in
// the list as spares and are handed out again by appendTrace before anything is allocated.
// Only getTrace takes m_mutex; every other operation runs unlocked, so callers keep other
// threads from changing the list while they loop over it.
class Gather {
public:
    Gather();
    // Options and dictionary are shared, not copied; null ones are replaced by new empty ones.
    Gather(std::shared_ptr<DataStore> options, std::shared_ptr<GatherDictionary> dictionary, float time0,
           float sampleInterval, int32_t sampleCount);
    // Reads a gather record at the cursor. An unread record leaves an empty gather with an
    // empty dictionary and options store.
    explicit Gather(const std::shared_ptr<Buffer>& buffer);
    ~Gather();

    Gather(const Gather&) = delete;
    Gather& operator=(const Gather&) = delete;

    static std::shared_ptr<Gather> instance();
    static std::shared_ptr<Gather> instance(std::shared_ptr<DataStore> options,
                                            std::shared_ptr<GatherDictionary> dictionary, float time0,
                                            float sampleInterval, int32_t sampleCount);
    static std::shared_ptr<Gather> instance(const std::shared_ptr<Buffer>& buffer);

    // Writes the traces in use only; spares, temporary picks and display state are not stored.
    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Gather> clone();

    // ---- traces -------------------------------------------------------------------------------
    // The count of traces in use, reported and clamped when it left 0 .. list size.
    int traceCount();
    // Grows the gather when asked; an index outside the traces in use ends the process.
    std::shared_ptr<Trace> getTrace(int index, bool grow);
    std::shared_ptr<Trace> appendTrace();
    void insertTrace(std::shared_ptr<Trace> trace);
    void clearTraces();
    void setAxis(float time0, float sampleInterval);
    std::shared_ptr<Array_Float_2D> data();
    void rescaleSampleIntervalIfNeeded(float minInterval);

    // ---- flags, names and accessors -----------------------------------------------------------
    void flag_put(const std::string& name, bool value);
    void clearPickModFlags();
    void prepareKilledFlags();
    void setShowTraceFlag(bool showShotKilled, bool showStationKilled, bool showTraceKilled);
    void moveoutFlag_SetGather(std::shared_ptr<Gather> other);
    bool tempPick_Exists(const std::string& name);
    void tempPick_Add(const std::string& name);
    bool headerExists(const std::string& table, const std::string& column);
    bool probability_picks_present();
    void probability_picks_create_test_picks(float scale, const std::string& name);

    // ---- header values ------------------------------------------------------------------------
    double headerDouble(int index, const std::string& table, const std::string& column);
    int32_t headerInt32(int index, const std::string& table, const std::string& column);
    int64_t headerInt64(int index, const std::string& table, const std::string& column);
    void setHeaderDouble(const std::string& table, const std::string& column, double value);
    void setHeaderInt64(const std::string& table, const std::string& column, int64_t start, int64_t step);
    void copyHeader_Double(const std::string& fromTable, const std::string& fromColumn, const std::string& toTable,
                           const std::string& toColumn);
    void copyHeader_Int64(const std::string& fromTable, const std::string& fromColumn, const std::string& toTable,
                          const std::string& toColumn);
    void copyHeaderToGatherUsingCounter(std::shared_ptr<Gather> other, const std::string& table,
                                        const std::string& column);

    // ---- ranges, clipping and summaries -------------------------------------------------------
    bool range_int64(const std::string& table, const std::string& column, int64_t& min, int64_t& max);
    bool range_double(const std::string& table, const std::string& column, double& min, double& max);
    double headerMinimum(const std::string& table, const std::string& column, double defaultValue);
    double headerMaximum(const std::string& table, const std::string& column, double defaultValue);
    void computeTime0Range(std::shared_ptr<Bounds> bounds);
    void computeDigiRange(std::shared_ptr<Bounds> bounds);
    void computeDataRange(std::shared_ptr<Bounds> bounds);
    bool extra_range(std::shared_ptr<Bounds> bounds, const std::string& name);
    bool header_clip(const std::string& table, const std::string& column, double min, double max,
                     double replacement, bool verbose);
    void header_multiply(const std::string& table, const std::string& column, double factor);
    void printSelectedHeaders(const std::vector<std::pair<std::string, std::string>>& headers);
    void printHeaderRange(const std::string& prefix, const std::string& table, const std::string& column);
    void printAllHeaderRange(const std::string& prefix);

    // ---- arrays over the traces ---------------------------------------------------------------
    std::shared_ptr<Array_Float_1D> array_time_0();
    std::shared_ptr<Array_Float_1D> array_sample_interval();
    std::shared_ptr<Array_I32_1D> array_header_I32(const std::string& table, const std::string& column);
    std::shared_ptr<Array_I64_1D> array_header_I64(const std::string& table, const std::string& column);
    std::shared_ptr<Array_Float_1D> array_header_float(const std::string& table, const std::string& column);

    // ---- header tables ------------------------------------------------------------------------
    std::shared_ptr<Table> header_trace_table(bool picksOnly);
    std::shared_ptr<Table> header_geom_table(const std::string& name);
    std::shared_ptr<Table> table_rawSeismic();
    void header_table_merge(const std::string& table, const std::string& column, std::shared_ptr<Table> source);

    // ---- selection, sorting and derived gathers -----------------------------------------------
    void sort_int64(const std::string& table, const std::string& column, bool ascending);
    void sort_int64(const std::string& table1, const std::string& column1, const std::string& table2,
                    const std::string& column2, bool ascending);
    void sort_double(const std::string& table, const std::string& column, bool ascending);
    void sort_double(const std::string& table1, const std::string& column1, const std::string& table2,
                     const std::string& column2, bool ascending);
    void filter(const std::string& table, const std::string& column, double min, double max);
    int traceCount(const std::string& table, const std::string& column, double min, double max);
    std::vector<int> index_list(const std::string& table, const std::string& column, int64_t min, int64_t max);
    std::shared_ptr<Gather> clone_TimeWindow(float time0, float sampleInterval, int samples);
    std::shared_ptr<Gather> clone_polygon(std::shared_ptr<Polygon> polygon, bool shotInside, bool stationInside,
                                          bool midpointInside);
    std::shared_ptr<Gather> clone_count(int first, int count, bool deep);
    std::shared_ptr<Gather> clone_filter_double(const std::string& table, const std::string& column, double min,
                                                double max, bool copy);
    std::shared_ptr<Gather> clone_filter_int32(const std::string& table, const std::string& column, int32_t min,
                                               int32_t max, bool copy);
    std::shared_ptr<Gather> clone_filter_int64(const std::string& table, const std::string& column, int64_t min,
                                               int64_t max, bool copy);
    std::shared_ptr<Gather> clone_decimate(int n);
    std::shared_ptr<Gather> clone_azimuth(double azimuth, double halfWidth);
    std::shared_ptr<Gather> clone_left_right(bool left, bool right);
    void merge(std::shared_ptr<Gather> other);
    // merge() of a gather that no one uses afterwards, into this gather while it has no traces
    // (spares included): the sample and header arrays of other's traces, and its dictionary, move
    // over where nothing else holds them and a copy could not be told from them; the result is
    // the one merge() gives. other is left without traces. In any other case it is merge().
    void merge_taking(std::shared_ptr<Gather> other);

    // ---- geometry, noise and quality ----------------------------------------------------------
    void computeOffsetAndAzimuth(bool verbose);
    bool nearest_prep(double x);
    bool nearest_mouse_prep(double x);
    void prepShotIndex();
    void prepStationIndex();
    void coord_conversion(double factor);
    void compute_windowed_noise(float windowMs);
    void filter_threepoint();
    void shiftPicksByTotalShiftTime(const std::string& column, float shift);
    void computePatchQuality(int lines, int points);

    // ---- polarity -----------------------------------------------------------------------------
    void flip_shot_polarity(int64_t shotID);
    void flip_station_polarity(int64_t stationID);
    void polarity_flip_shot_index(int index);
    void polarity_flip_station_index(int index);
    void polarity_set_shot_index(int index, int polarity);
    void polarity_set_station_index(int index, int polarity);
    void polarity_set_shot_id(int64_t shotID, int polarity);
    void polarity_set_station_id(int64_t stationID, int polarity);
    void polarity_prep_traces();
    void polarity_print_range(const std::string& prefix);

    // ---- stacking and binning ------------------------------------------------------------------
    // Plain sums of the samples by index, as long as trace 0; missing samples of shorter traces
    // count as 0.
    std::shared_ptr<Array_Float_1D> stack_simple(int maxTraces);
    std::shared_ptr<Array_Float_1D> stack_simple();
    std::shared_ptr<Array_Float_1D> stack_simple(const std::string& table, const std::string& column, double min,
                                                 double max);
    // Polarity-corrected traces resampled onto time0 + i·sampleInterval and summed.
    std::shared_ptr<Array_Float_1D> stack(float time0, float sampleInterval, int samples);
    // At most tracesPerBin traces per offset bin (traces of a negative bin all stay).
    std::shared_ptr<Gather> binned(double minOffset, double maxOffset, double binWidth, int tracesPerBin);
    // One summed trace per filled offset bin, with ("Trace", "Offset") and ("Trace", "Count").
    std::shared_ptr<Gather> binned_stacked(double minOffset, double maxOffset, double binWidth, float time0,
                                           float sampleInterval, int samples);

    // ---- compressed prestack record -----------------------------------------------------------
    // Appends one record (16-bit samples scaled per trace, time zero, range, shot and station
    // IDs) for the traces in use; trace 0 sets the sample count and interval.
    void prestack_gather_compression(std::shared_ptr<Buffer> buffer, const std::string& kind);
    // A gather read from one record at the cursor; a bad record gives a gather without traces.
    static std::shared_ptr<Gather> prestack_gather_extract(std::shared_ptr<Buffer> buffer);
    static constexpr int32_t PrestackMagic = 82827736;
    static constexpr int32_t PrestackVersion = 1000;

    // ---- record constants ---------------------------------------------------------------------
    static constexpr int32_t Magic = 5436099;
    static constexpr int32_t Version = 1000;
    static constexpr int32_t Missing = -9999;
    static constexpr int32_t MoveoutFlagCount = 6; // indexes 0 .. 5
    // Positions within the shot and station slot caches.
    enum SlotCachePosition : int32_t {
        Cache_ID = 0,
        Cache_TraceID,
        Cache_LineNumber,
        Cache_PointNumber,
        Cache_PointIndex,
        Cache_Easting,
        Cache_Northing,
        Cache_Elevation,
        Cache_Depth,
        Cache_WaterDepth,
        Cache_Count
    };

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<GatherDictionary> m_dictionary;
    // Traces in use first, then spares.
    std::vector<std::shared_ptr<Trace>> m_traceList;
    int32_t m_traceCount = 0;
    // Time axis given to new traces; each trace keeps its own.
    float m_time0 = 0.0f;
    float m_sampleInterval = 4.0f;
    int32_t m_sampleCount = 10;
    // Moveout corrections applied to the traces (values always true).
    std::map<int, bool> m_moveoutFlags;
    // Temporary pick columns registered by processing operators (each name maps to itself).
    std::map<std::string, std::string> m_tempPicks;
    std::shared_ptr<DataStore> m_options;
    std::recursive_mutex m_mutex;
    // Trace selected in the display, also the index of the nearest-trace record.
    int32_t m_selectedTrace = Missing;
    bool m_displayAsImage = false;
    bool m_symmetricColourRange = true;

    // Nearest-trace record, filled by nearest_prep.
    int64_t m_nearestShotID = Missing;
    int64_t m_nearestStationID = Missing;
    int64_t m_nearestConnectionID = Missing;
    int64_t m_nearestCounter = Missing;

    // Pointer-trace record, filled by nearest_mouse_prep.
    int64_t m_mouseShotID = Missing;
    int64_t m_mouseStationID = Missing;
    int64_t m_mouseConnectionID = Missing;
    int64_t m_mouseCounter = Missing;
    int64_t m_mouseIndex = Missing;
    double m_mouseShotEasting = Missing;
    double m_mouseShotNorthing = Missing;
    double m_mouseStationEasting = Missing;
    double m_mouseStationNorthing = Missing;

    // Header slots of the shot and station side, filled by prepShotIndex / prepStationIndex.
    std::array<int32_t, Cache_Count> m_shotSlotCache{Missing, Missing, Missing, Missing, Missing,
                                                     Missing, Missing, Missing, Missing, Missing};
    std::array<int32_t, Cache_Count> m_stationSlotCache{Missing, Missing, Missing, Missing, Missing,
                                                        Missing, Missing, Missing, Missing, Missing};

private:
    // clone through one record of the whole gather.
    std::shared_ptr<Gather> cloneThroughOneRecord();
    void read(const std::shared_ptr<Buffer>& buffer);
    void readTraces(Buffer& b, const std::shared_ptr<Buffer>& buffer);
    // An empty gather made as every derivation makes one: clones of the options and the
    // dictionary, this gather's time axis, no traces.
    std::shared_ptr<Gather> derivedGather();
    // derivedGather carrying this gather's moveout and display flags.
    std::shared_ptr<Gather> derivedGatherWithFlags();
};

// Trace orderings for the sorts: true when a goes before b; a null trace goes before nothing.
// A NaN key sorts after every number in both directions.
bool sortTraceByI64_ascend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b);
bool sortTraceByI64_descend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b);
bool sortTraceByF64_ascend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b);
bool sortTraceByF64_descend(const std::shared_ptr<Trace>& a, const std::shared_ptr<Trace>& b);

} // namespace Velmora
