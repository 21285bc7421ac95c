#pragma once

#include "DelayTime/DelayTime_Grid_PathNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class ModelGrid;
class Table;

// The refractor velocity of every branch on the nodes of a model grid, refractor travel times
// along straight paths through it, and the velocity update from pick misfits. Every call writes
// the path fields, so one instance serves one thread: workers own their own instances and the
// caller adds their accumulators (accumulatorNames()) together after the join.
// A path through a node without a usable velocity has no travel time (NoTime).
class DelayTime_Grid {
public:
    DelayTime_Grid(std::shared_ptr<ModelGrid> grid, std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                   int32_t branchCount);

    static std::shared_ptr<DelayTime_Grid> instance(std::shared_ptr<ModelGrid> grid, std::shared_ptr<Table> shots,
                                                    std::shared_ptr<Table> stations, int32_t branchCount);

    // ---- named per-branch arrays --------------------------------------------------------------
    std::shared_ptr<Array_Float_2D> array_get(int32_t branch, const std::string& name);
    void array_put(const std::shared_ptr<Array_Float_2D>& array, int32_t branch, const std::string& name);
    bool array_exists(int32_t branch, const std::string& name) const;
    void array_create_using_tables(int32_t branch, const std::string& arrayName, const std::string& column);
    void array_create_velocity_from_tables();
    void array_copy_to_tables(int32_t branch, const std::string& arrayName, const std::string& column);
    void array_copy_velocity_to_tables();
    void array_initialize_anisotropy();

    // ---- paths and travel times ---------------------------------------------------------------
    void path_prep(double x1, double y1, double x2, double y2);
    float time_no_anisotropy(int32_t branch, double x1, double y1, double x2, double y2);
    float time_anisotropy(int32_t branch, double x1, double y1, double x2, double y2);

    // ---- velocity update ----------------------------------------------------------------------
    void velocity_update_prep();
    float velocity_update_add_error(int32_t branch, double x1, double y1, double x2, double y2, float observedTime,
                                    float tolerance);
    void velocity_update_finish(double maximumChangePercent, double minimumWeightPercent);
    // The per-node sums one update pass collects, which workers' instances add together.
    static const std::vector<std::string>& accumulatorNames();

    static constexpr float NoTime = -9999.0f;

    int32_t m_branchCount = 0;
    std::shared_ptr<ModelGrid> m_grid;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::vector<std::shared_ptr<Table>> m_tables;
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<Array_Float_2D>> m_arrays;
    double m_pathLength = 0;
    double m_pathAngle = 0;
    double m_pathStep = 0;
    int32_t m_pathNodeCount = 0;
    std::vector<std::shared_ptr<DelayTime_Grid_PathNode>> m_pathNodes;

private:
    int32_t nx() const;
    int32_t ny() const;
    void nearest(double x, double y, int32_t& i, int32_t& j) const;
    float time(int32_t branch, bool anisotropy, double x1, double y1, double x2, double y2);
};

} // namespace Velmora
