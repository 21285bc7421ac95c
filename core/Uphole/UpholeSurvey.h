#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Bounds;
class Buffer;
class DataStore;
class Interpolator_SimpleGrid;

// Store keys and type values of an uphole location.
namespace Uphole_Strings {
inline const std::string UpholeType = "UpholeType";
inline const std::string UpholeType_DepthTime = "UpholeType_DepthTime";
inline const std::string UpholeType_DepthVint = "UpholeType_DepthVint";
inline const std::string CompMethod1 = "CompMethod1";
inline const std::string CompMethod1_Range = "CompMethod1_Range";
inline const std::string CompMethod1_Num = "CompMethod1_Num";
inline const std::string CompMethod1_Depth = "CompMethod1_Depth";
inline const std::string CompMethod1_Time = "CompMethod1_Time";
inline const std::string CompMethod1_Vel = "CompMethod1_Vel";
} // namespace Uphole_Strings

// What one import passed over: a line (its 1-based number in the file) or a whole file (the line
// that made it unreadable, 0 when none), and why.
struct UpholeSurvey_ImportSkip {
    std::string file;
    int32_t line = 0;
    std::string reason;
};

// What one import did: the locations it read and what it skipped. A replacing import that read no
// location has left the survey and its files as they were.
struct UpholeSurvey_ImportResult {
    int32_t locationsRead = 0;
    std::vector<UpholeSurvey_ImportSkip> linesSkipped;
    std::vector<UpholeSurvey_ImportSkip> filesSkipped;
    bool skippedAnything() const { return !linesSkipped.empty() || !filesSkipped.empty(); }
};

// One borehole of an uphole survey: its map position and its samples (depth, measured time,
// corrected time, interval velocity). Its store is its persistent form: whatever the store
// holds besides the fields read here travels with the location unchanged.
class UpholeSurvey_Location {
public:
    // A new location of the given type; any type text but "UpholeType_DepthVint" makes a
    // depth-time location, which starts with its surface sample.
    UpholeSurvey_Location(double x, double y, double offset, const std::string& name, const std::string& type);
    // Reads a location record at the cursor; a wrong magic or version gives an empty location.
    explicit UpholeSurvey_Location(const std::shared_ptr<Buffer>& buffer);
    ~UpholeSurvey_Location();

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // ---- samples
    void add_depth_vint(double depth, double vint);
    void add_depth_time(double depth, double timeMeasured, double timeCorrected);
    int32_t count() const { return static_cast<int32_t>(m_depth.size()); }
    double depth(int i);
    double time_measured(int i);
    double time_corrected(int i);
    double input_vint(int i);
    void synthetic(int, double, double, double) {}

    // ---- depth functions (corrected times throughout)
    double v_int(int i);
    double velocityAtDepth(double depth);
    double timeAtDepth(double depth);
    double method1_computeValue(double depth, double width);
    void method1_computeArray(double width, int count);

    double m_x = 0.0;
    double m_y = 0.0;
    double m_offset = 0.0;
    std::string m_name;
    bool m_isDepthTime = false;
    bool m_isDepthVint = false;
    std::vector<double> m_time_measured;
    std::vector<double> m_time_corrected;
    std::vector<double> m_depth;
    std::vector<double> m_input_vint;
    std::shared_ptr<DataStore> m_store;
    double m_compRange = 0.0;
    int32_t m_compCount = 0;
    std::shared_ptr<Array_Double_1D> m_compDepth;
    std::shared_ptr<Array_Double_1D> m_compTime;
    std::shared_ptr<Array_Double_1D> m_compVel;
    // Set when the record's store was not a store: the survey reader stops there.
    bool m_storeBad = false;

    static constexpr int32_t Magic = 2666801;
    static constexpr int32_t Version = 1001;
};

// A named set of upholes of a project, kept in its own folder under "UpholeSurveys" with a
// "Description.file" store and the survey record "data".
class UpholeSurvey {
public:
    // Opens the survey folder of the project, creating it and its description when missing.
    UpholeSurvey(const std::string& projectPath, const std::string& name);
    // A survey from its record alone: no folder.
    explicit UpholeSurvey(const std::shared_ptr<Buffer>& buffer);
    ~UpholeSurvey();

    void unserialize(const std::shared_ptr<Buffer>& buffer);
    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Writes "data" and "Description.file"; nothing without a folder.
    void save();
    // Appends a location, selects it and records the new count in the description at once.
    std::shared_ptr<UpholeSurvey_Location> add(double x, double y, double offset, const std::string& name,
                                               const std::string& type);
    std::shared_ptr<UpholeSurvey_Location> get(int index);
    std::shared_ptr<UpholeSurvey_Location> selected() { return m_selected; }
    void selectLocation(int index);
    void selectLocation(double x, double y);
    void rangeXY(const std::shared_ptr<Bounds>& xRange, const std::shared_ptr<Bounds>& yRange);
    double maxDepth();

    // ---- importers
    // Each reads into a list of its own. The simple format appends what it read (or replaces the
    // locations with it) and saves; Quorve and VKQ replace the locations, select the last one and
    // save only when they read at least one, so an import that reads nothing loses nothing.
    UpholeSurvey_ImportResult ascii_read_v1_depth_vint(const std::string& path, bool append);
    UpholeSurvey_ImportResult ascii_read_v1_depth_time(const std::string& path, bool append);
    UpholeSurvey_ImportResult ascii_read_vkq(std::vector<std::string>& paths, bool append);
    UpholeSurvey_ImportResult ascii_read_quorve(const std::string& path, bool append);

    // ---- survey-wide values and map grids
    double velocityAtDepth(double x, double y, double depth, double radius);
    // The same without a report: left says whether a location without a velocity was left out,
    // so that a caller asking for many nodes reports that once.
    double velocityAtDepth_quiet(double x, double y, double depth, double radius, bool& left);
    double get_blend_decay(double x, double y, double decay);
    std::shared_ptr<Interpolator_SimpleGrid> emptyGrid(double cellSize);
    std::shared_ptr<Interpolator_SimpleGrid> grid_maxDepth(double cellSize);
    std::shared_ptr<Interpolator_SimpleGrid> grid_velocity(double cellSize, double depth, double width, double decay);
    std::shared_ptr<Interpolator_SimpleGrid> grid_time(double cellSize, double depth, double decay);

    std::string m_name;
    std::string m_folder;
    std::string m_projectPath;
    std::string m_dataFile;
    std::string m_descriptionFile;
    std::shared_ptr<DataStore> m_description;
    std::vector<std::shared_ptr<UpholeSurvey_Location>> m_locations;
    std::shared_ptr<UpholeSurvey_Location> m_selected;

    static constexpr int32_t Magic = 37366451;
    static constexpr int32_t Version = 1000;

private:
    // Puts the read locations in (after the others when appending), the last one selected.
    void takeLocations(std::vector<std::shared_ptr<UpholeSurvey_Location>>& read, bool append);
    UpholeSurvey_ImportResult ascii_read_v1(const std::string& path, bool append, bool vint);
};

} // namespace Velmora
