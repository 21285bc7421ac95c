#pragma once

#include "Refraction/Model_Base.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Branch;
class DelayTime_Grid;
class DelayTimeMath;
class Gather;
class Gather_Iterator;
class ModelGrid;
class Table;

// The delay-time refraction statics model: a refraction model folder whose shot and station
// tables carry a delay time, velocity and elevation per refractor, together with the branch
// definition that starts them and assigns traces to refractors. It keeps the per-branch columns
// and grids consistent with the definition. An in-memory model (and every clone) has no folder
// and writes nothing.
class Model_DT : public Model_Base {
public:
    // A new model in its folder.
    Model_DT(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shots,
             const std::shared_ptr<Table>& stations, const std::shared_ptr<ModelGrid>& grid);
    // An existing model read from its folder.
    Model_DT(const std::string& path, const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations);
    // A model in memory only, sharing the given branch.
    Model_DT(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
             const std::shared_ptr<ModelGrid>& grid, const std::shared_ptr<Branch>& branch);
    ~Model_DT();

    Model_DT(const Model_DT&) = delete;
    Model_DT& operator=(const Model_DT&) = delete;

    std::shared_ptr<Model_DT> clone();
    void save_all();

    // ---- branch definition --------------------------------------------------------------------
    void branch_read();
    bool branch_save();
    void branch_set(const std::shared_ptr<Branch>& branch);
    int32_t maxRefractorsModeled();
    int32_t branch_GetMaxAnalysisBranch();

    // ---- columns, grids and the velocity field ------------------------------------------------
    bool geom_dropAllBranchColumns(int32_t branch);
    void geom_columnsDropUnused();
    void grid_CreateAllBranchGrids();
    // The two halves of grid_CreateAllBranchGrids, for a window that grids on a worker: the grids
    // of "Elevation" and of each valid branch's elevation and velocity gridded from the tables
    // (on a clone), by name, nothing put or saved; then those grids put in place and saved with
    // the branch as one set.
    std::map<std::string, std::shared_ptr<Array_Float_2D>> grid_BranchGrids();
    void grid_PutBranchGrids(const std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids);
    void branch_ComputeGrids();
    bool velocity_grid_update();
    bool velocity_grid_update_anis();
    std::shared_ptr<DelayTime_Grid> velocity_grid();
    void velocity_grid_reload_arrays();

    // ---- predicted times and corrections -------------------------------------------------------
    void gather_predict_time(const std::shared_ptr<Gather>& gather, const std::string& header, bool shotDelay,
                             bool stationDelay, bool velocity, bool anisotropy, int32_t upholeMethod,
                             int32_t waterBottomMethod);
    void gather_predict_time_one_branch(const std::shared_ptr<Gather>& gather, const std::string& header,
                                        bool shotDelay, bool stationDelay, bool velocity, bool anisotropy,
                                        int32_t upholeMethod, int32_t waterBottomMethod);
    void gather_compute_corrections(const std::shared_ptr<Gather>& gather, int32_t upholeMethod,
                                    int32_t waterBottomMethod);
    void gather_predicted_branch(const std::shared_ptr<Gather>& gather, const std::string& header);
    // Searches the true position of a shot or station gather's own point; true when it found one.
    bool geom_computeGeometryError(const std::shared_ptr<Gather>& gather, const std::string& pickName,
                                   const std::shared_ptr<DelayTimeMath>& math);

    // ---- layers, refractor elevations, weathering velocity, vertical profiles -------------------
    void prepColumns(const std::shared_ptr<Table>& table);
    void prepTemp(const std::shared_ptr<Table>& table, uint64_t row);
    double velocityTerm(int32_t i, int32_t j);
    double computeThickness(int32_t k);
    void computeThicknesses(int32_t count);
    void model_computeRefractorElevations();
    void model_computeWeatheringVelocity();
    bool verticalProfile_Create(const std::string& name, double spacing);
    void vertical_profiles_create();
    // The collections "Current" and one named by the time, from the grids as they stand, a
    // profile every five node spacings.
    void vertical_profiles_write();

    // ---- reading again --------------------------------------------------------------------------
    // Reads the model again from its folder as its opening does, so that the next edit is made over
    // the save the folder holds: a save left committed is finished first, and none is put in place
    // while the description, both tables, the branch, the grids and the history are read. False,
    // with refusal saying why, when the folder cannot be locked or settled: the model is left as it
    // was read before. An interface thread calls it under FolderLock::NoWait, so that a folder
    // another run holds refuses at once rather than stall the window.
    bool read_again(std::string& refusal);

    static constexpr const char* ModelType = "DelayTime";

    std::shared_ptr<Branch> m_branch;
    std::shared_ptr<DelayTime_Grid> m_velocityGrid;

    // One table row at a time for the layer computations; valid only under the mutex.
    std::array<int64_t, 20> m_colDelayTime{};
    std::array<int64_t, 20> m_colElevation{};
    std::array<int64_t, 20> m_colVelocity{};
    int64_t m_colWaterDepth = -9999;
    std::array<double, 20> m_rowDelayTime{};
    std::array<double, 20> m_rowElevation{};
    std::array<double, 20> m_rowVelocity{};
    std::array<double, 20> m_rowThickness{};
    double m_rowWaterDepth = 0;
    double m_rowWaterBottom = 0;

private:
    std::string modelFile(const std::string& name) const;
    // The predicted time of the iterator's trace through refractor b, or NoTime when a velocity
    // it needs is missing.
    // Inside one elevation computation "Bad velocities" is reported once, not once per row.
    bool m_velocityTermBatch = false;
    bool m_velocityTermReported = false;

    double predictOne(Gather_Iterator& it, int32_t b, bool shotDelay, bool stationDelay, bool velocity,
                      bool anisotropy);
};

} // namespace Velmora
