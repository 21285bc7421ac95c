#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class Array_I16_1D;
class Bounds;
class Buffer;
class DataStore;
class Gather;
class ModelGrid;
class StreamItemSequence;
class Table;

// Profiles: section lines whose bins collect prestack traces resampled onto one time axis and
// stored as 16-bit integers with one scale per trace ("bins.data"), and the named stacks computed
// on them (one folder each under "Stacks"). Readers stop at the first bad record with one report
// and keep what was read before it. No locks: one thread uses a profile and its stacks at a time.

// One collected trace: sample i is the stored int16 value times the inverse scale.
class Profile_Trace {
public:
    Profile_Trace(int shotID, int stationID, std::shared_ptr<Array_Float_1D> samples);
    explicit Profile_Trace(std::shared_ptr<Buffer> buffer);

    void serialize(std::shared_ptr<Buffer> buffer);
    // The decoded samples; a trace read without samples gives 10 zeros.
    std::shared_ptr<Array_Float_1D> trace();
    void bounds(std::shared_ptr<Bounds> bounds);

    static constexpr int32_t Magic = 937476;
    static constexpr int32_t Version = 1000;

    int32_t m_shotID = 0;
    int32_t m_stationID = 0;
    float m_inverseScale = 1;
    std::shared_ptr<Array_I16_1D> m_samples;
    bool m_readOk = true;
};

class Profile_Bin {
public:
    Profile_Bin(int indexX, int indexY, double x, double y);
    explicit Profile_Bin(std::shared_ptr<Buffer> buffer);

    void serialize(std::shared_ptr<Buffer> buffer);
    void trace_add(int shotID, int stationID, std::shared_ptr<Array_Float_1D> samples);
    std::shared_ptr<Profile_Trace> trace_get(int index);
    void bounds(std::shared_ptr<Bounds> bounds);
    void print();

    static constexpr int32_t Magic = 2888091;
    static constexpr int32_t Version = 1000;

    int32_t m_indexX = 0;
    int32_t m_indexY = 0;
    double m_x = 0;
    double m_y = 0;
    std::vector<std::shared_ptr<Profile_Trace>> m_traces;
    bool m_readOk = true;
};

// One named stack of a profile: named arrays of one row per bin ("Stack" holds the stacked
// traces), a header table "Trace" of one row per bin and the rows' time axis.
class Profile_Stack {
public:
    Profile_Stack(const std::string& name, const std::string& path, int traceCount, int samplesPerTrace,
                  float sampleInterval, float time0);
    Profile_Stack(const std::string& name, const std::string& path);

    void save_all();
    void data_save();
    std::shared_ptr<Array_Float_2D> data_get(const std::string& name);
    void compute_statistics();
    std::shared_ptr<Array_Float_2D> rms(std::shared_ptr<Array_Float_2D> input);
    std::shared_ptr<Array_Float_2D> mix(std::shared_ptr<Array_Float_2D> input, int halfWidth);
    std::shared_ptr<Gather> gather(int halfWidth);
    // The stack gather run through the sequence; a null or empty sequence gives gather(halfWidth).
    std::shared_ptr<Gather> gather(int halfWidth, std::shared_ptr<StreamItemSequence> sequence);

    static constexpr int32_t Magic = 566572;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    std::string m_path;
    int32_t m_traceCount = 100;
    int32_t m_samplesPerTrace = 100;
    float m_sampleInterval = 100;
    float m_time0 = 100;
    std::shared_ptr<DataStore> m_options;
    std::string m_optionsPath;
    std::shared_ptr<Table> m_header;
    std::string m_headerPath;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_data;
    std::string m_dataPath;

private:
    void readData();
    void readOptions();
    // The "Fold" values of the rows, the column made (double) when missing.
    std::vector<double> folds();
};

class Profile {
public:
    Profile(const std::string& name, const std::string& path, int samplesPerTrace, float sampleInterval, float time0);
    Profile(const std::string& name, const std::string& path);

    void prepareBins_FixedX(std::shared_ptr<ModelGrid> grid, int indexX);
    void prepareBins_FixedY(std::shared_ptr<ModelGrid> grid, int indexY);
    void prepareBins_Points(std::vector<std::pair<double, double>> points, std::shared_ptr<ModelGrid> grid,
                            double spacing);
    void prepareDescription(std::vector<std::pair<double, double>> path);
    void prepTempMap();
    void appendGather(std::shared_ptr<Gather> gather, double radius);
    void appendGather(std::shared_ptr<Gather> gather, std::shared_ptr<ModelGrid> grid);
    void bin_save();
    void bin_read() {}
    std::shared_ptr<Profile_Bin> bin_get(int index);
    std::shared_ptr<Gather> bin_gather(int index);
    double distance(double x, double y);
    std::string description();
    bool stack_exists(const std::string& name);
    std::shared_ptr<Profile_Stack> stack_get(const std::string& name);
    static void confirm_path_file(const std::string& path);
    void print();
    void print_datarange();

    static constexpr int32_t Magic = 5098249;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    std::string m_path;
    std::string m_stacksPath;
    std::map<std::string, std::shared_ptr<Profile_Stack>> m_stacks;
    int32_t m_samplesPerTrace = 100;
    float m_sampleInterval = 100;
    float m_time0 = 100;
    std::vector<std::shared_ptr<Profile_Bin>> m_bins;
    std::string m_binsPath;
    std::string m_pathFile;
    std::shared_ptr<DataStore> m_options;
    std::string m_optionsPath;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Profile_Bin>> m_cellMap;

private:
    void readBins();
    int totalTraces() const;
    // The slots of the filling headers, false when one is missing.
    bool fillSlots(const std::shared_ptr<Gather>& gather, int32_t slots[4]);
};

} // namespace Velmora
