#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_2D;
class Bounds;
class DataStore;
class Interpolator_EmptyGrid_Double;
class Line;
class SWI_Inversion_Results_Shot;
class swi_forward_computation_wrapper;

// All inverted layered models of one inversion run, read from a results file (or filled in
// memory by the batch inversion job), and the models built between them by distance-weighted
// averaging: at a point, in a bin (feeding ForwardModel), on map grids per layer, along a
// profile, and as one compressional velocity at a point and depth. interpolate_bin and
// interpolate_alpha hold Mutex because both reorder Shots; whoever adds models from several
// threads takes Mutex around each addition. The other operations take no lock and run on one
// thread.
class SWI_Inversion_Results_Collection {
public:
    // Reads the results file at path. A failed read leaves an empty collection with N 0, no
    // Options and no ForwardModel; a record that fails ends the reading, keeping those before it.
    SWI_Inversion_Results_Collection(const std::string& name, const std::string& path);
    // An empty collection in memory for models of n layers.
    explicit SWI_Inversion_Results_Collection(int32_t n);
    ~SWI_Inversion_Results_Collection();

    SWI_Inversion_Results_Collection(const SWI_Inversion_Results_Collection&) = delete;
    SWI_Inversion_Results_Collection& operator=(const SWI_Inversion_Results_Collection&) = delete;

    void sort_list(double x, double y);
    void interpolate(double x, double y);
    void interpolate_bin(double x, double y);
    // 3000.0 without models; else the weighted mean over the (at most) 20 nearest.
    double interpolate_alpha(double x, double y, double z);
    void interpolate_all_grids(double cellSize);
    void line_interp(const std::shared_ptr<Line>& line, int32_t sampleCount);

    static constexpr int32_t Magic = 9283333;
    static constexpr int32_t Version = 1000;

    std::recursive_mutex Mutex;
    std::shared_ptr<DataStore> Options;
    int32_t N = 0;
    std::map<int64_t, std::shared_ptr<SWI_Inversion_Results_Shot>> ShotMap;
    std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>> Shots;
    std::string Name;
    std::string Path;
    std::shared_ptr<SWI_Inversion_Results_Shot> BinShot;
    double BinX = 0;
    double BinY = 0;
    std::shared_ptr<swi_forward_computation_wrapper> ForwardModel;
    std::shared_ptr<SWI_Inversion_Results_Shot> PointShot;
    bool LineValid = false;
    std::shared_ptr<Line> ProfileLine;
    double LineSpacing = 0;
    std::vector<std::shared_ptr<SWI_Inversion_Results_Shot>> LineShots;
    std::shared_ptr<Interpolator_EmptyGrid_Double> GridInterpolator;
    bool GridsValid = false;
    double CellSize = 100.0;
    std::shared_ptr<Bounds> XRange;
    std::shared_ptr<Bounds> YRange;
    int32_t NX = 0;
    int32_t NY = 0;
    std::map<int32_t, std::shared_ptr<Array_Double_2D>> GridsH;
    std::map<int32_t, std::shared_ptr<Array_Double_2D>> GridsVp;
    std::map<int32_t, std::shared_ptr<Array_Double_2D>> GridsVs;

    // The point, length and first model of the last sort: a sort at that point of the same list
    // changes nothing and is skipped. Whoever reorders or replaces Shots otherwise clears
    // SortValid.
    bool SortValid = false;
    double SortX = 0;
    double SortY = 0;
    size_t SortCount = 0;
    std::shared_ptr<SWI_Inversion_Results_Shot> SortFirst;

private:
    void read();

    bool m_reportedBadN = false;
};

// Ascending squared distance to the point of the last sort (NaN last).
bool swi_bin_sort_func(const std::shared_ptr<SWI_Inversion_Results_Shot>& a,
                       const std::shared_ptr<SWI_Inversion_Results_Shot>& b);

} // namespace Velmora
