#pragma once

#include "Refraction/Model_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Buffer;
class Gather;
class Horizon_Old;
class ModelGrid;
class Partial3D_Float;
class Picker;
class Table;

// A post-stack volume on the node grid of a refraction model: named versions ("Stack", Smooth_n,
// …) of at most one trace per node, kept in "threed.data" of the model folder, with the model's
// 2-D grids ("Fold", …) and the horizons picked on it ("horizons.data"). Only threeD_Get takes
// the model mutex; everything else is for one thread (the window's) at a time.
class Stack_Old : public Model_Base {
public:
    // A new volume in a folder the caller has made (the model files are written only then).
    Stack_Old(const std::string& path, const std::string& name, std::shared_ptr<Table> shots,
              std::shared_ptr<Table> stations, std::shared_ptr<ModelGrid> grid, float time0, float digi,
              int32_t sampleCount);
    // An existing volume folder.
    Stack_Old(const std::string& path, std::shared_ptr<Table> shots, std::shared_ptr<Table> stations);
    ~Stack_Old();

    // ---- versions ----
    std::vector<std::string> threeD_List();
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name);
    void threeD_Copy(const std::string& from, const std::string& to);
    void threeD_Remove(const std::string& name);
    void threeD_serialize(std::shared_ptr<Buffer> buffer);
    // false (reported) when a version record was bad; the versions before it are kept.
    bool threeD_unserialize(std::shared_ptr<Buffer> buffer);
    void threeD_save();
    void threeD_read();
    void createSmoothed(int32_t radius);
    void computeValidFlag();
    std::shared_ptr<Gather> gather_IndexX(int32_t ix, const std::string& name);
    std::shared_ptr<Gather> gather_IndexY(int32_t iy, const std::string& name);
    void exportSegy(const std::string& name, const std::string& path);
    bool preparePickingData(const std::string& name);

    // ---- horizons ----
    std::vector<std::string> horizon_list();
    std::shared_ptr<Horizon_Old> horizon_get(int32_t index);
    std::shared_ptr<Horizon_Old> horizon_get(const std::string& name);
    void horizon_save();
    void horizon_read();
    bool seedPick(int32_t ix, int32_t iy, double time, int32_t radius, std::shared_ptr<Horizon_Old> horizon);
    void gather_SetHorizonPicks(std::shared_ptr<Gather> gather, std::shared_ptr<Horizon_Old> horizon);
    void gather_SetAllHorizonPicks(std::shared_ptr<Gather> gather);
    bool picker_IsDataValid(int32_t ix, int32_t iy);
    void picker_CrossCorr(int32_t ixA, int32_t iyA, float sampleA, int32_t ixB, int32_t iyB);
    bool picker_UpdateLocation(int32_t ix, int32_t iy);
    void picker_UpdateNodeStatus();
    void picker_FindBestNode();

    // The SEG-Y bytes (0-based) the export gives the model grids, in grid order: free 4-byte words
    // from byte 8 that leave the trace code, sample count and interval and the coordinate and line
    // words alone and end inside the 240-byte header; -1 for a grid that finds none.
    static std::vector<int32_t> segyGridBytes(size_t gridCount);

    static constexpr const char* ThreeDFile = "threed.data";
    static constexpr const char* HorizonFile = "horizons.data";
    static constexpr int32_t HorizonMagic = 777623;
    static constexpr int32_t HorizonVersion = 1000;

    int32_t m_sampleCount = 200;
    float m_time0 = 4;
    float m_digi = 4;
    std::shared_ptr<Array_Bool_2D> m_validFlag;
    std::vector<std::shared_ptr<Horizon_Old>> m_horizons;
    std::shared_ptr<Picker> m_picker;

    // ---- picking state ----
    float m_seedTime = 0;
    int32_t m_seedX = 0;
    int32_t m_seedY = 0;
    int32_t m_seedSample = 0;
    int32_t m_windowMinY = 0;
    int32_t m_windowMaxY = 0;
    int32_t m_windowMinX = 0;
    int32_t m_windowMaxX = 0;
    int32_t m_pickEvent = 0;
    int32_t m_maxLag = 4;
    int32_t m_correlationWindow = 17;
    float m_minCorrelation = 0.8f;
    bool m_pickingRunning = false;
    bool m_pickingReady = false;
    std::string m_pickingVersion;
    std::shared_ptr<Partial3D_Float> m_pickingVolume;
    std::shared_ptr<Array_Bool_2D> m_dataMask;
    std::shared_ptr<Array_Float_2D> m_maxAmplitude;
    std::shared_ptr<Array_Float_2D> m_minAmplitude;
    std::shared_ptr<Array_Float_2D> m_amplitudeRange;
    std::shared_ptr<Array_Bool_2D> m_pickedMask;
    std::shared_ptr<Array_Bool_2D> m_scoredMask;
    std::shared_ptr<Array_Float_2D> m_score;
    std::shared_ptr<Array_Float_2D> m_predictedSample;
    std::shared_ptr<Array_Float_2D> m_activeSample;
    float m_bestCorrelation = 0;
    float m_bestLag = 0;
    // Growth by rescanning the whole window every pass, as first written; the default re-scores
    // only the nodes around each new pick and takes the best from a queue, in the same order.
    bool m_plainScan = false;

    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_versions;

private:
    int32_t nx() const;
    int32_t ny() const;
    void readOptions();
    std::shared_ptr<Gather> gather_line(bool alongY, int32_t index, const std::string& name);
    // The snapped pick at a node for the stored pick event from a sample position.
    float snap(int32_t ix, int32_t iy, int32_t sample);
    void pickNode(int32_t ix, int32_t iy);
    void growPlain(int64_t& passes);
    void growQueued(int64_t& passes);
    void countPicks();
};

} // namespace Velmora
