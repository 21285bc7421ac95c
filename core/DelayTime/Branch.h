#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class BranchLocation;
class Gather;
class Table;

// The refractor branches of the delay-time method: control points that define, per branch, an
// offset range, a velocity and a delay time, interpolated to any map position by distance
// weighting. interpolate() leaves its results in the object, so one Branch serves one thread;
// workers use their own clone().
class Branch {
public:
    Branch();
    explicit Branch(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    std::shared_ptr<Branch> clone() const;

    // ---- interpolation ------------------------------------------------------------------------
    bool interpolate(int32_t branch, double x, double y);
    void interpolate(const std::shared_ptr<Table>& table);
    int32_t getBranch(double x, double y, double offset);

    bool valid(int32_t branch) const;
    bool branchValid(int32_t branch) const;
    int32_t maxValidBranch() const;
    double maxOffset(int32_t branch) const;

    // ---- locations ----------------------------------------------------------------------------
    void prepUseLocation(bool used);
    void prepUseLocation(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations, double radius);
    std::shared_ptr<BranchLocation> getLocation(double x, double y, double radius);
    std::shared_ptr<BranchLocation> get(int32_t index);
    void kill(double x, double y);
    void clearUnused();

    // ---- gathers ------------------------------------------------------------------------------
    void setBranch(const std::shared_ptr<Gather>& gather);
    std::shared_ptr<Gather> gather_clone(const std::shared_ptr<Gather>& gather, int32_t branch);
    void shift_picks_zeromean(const std::shared_ptr<Gather>& gather, int32_t branch, const std::string& pick);
    void shift_traces_zeromean(const std::shared_ptr<Gather>& gather, int32_t branch);

    // ---- "Branch.csv" -------------------------------------------------------------------------
    bool exportCSV(const std::string& path) const;
    void importCSV(const std::string& path);

    static constexpr int32_t Magic = 3454309;
    static constexpr int32_t Version = 1001;
    static constexpr int32_t MaxBranch = 7;
    static constexpr int32_t MaxFileBranch = 5;

    std::vector<std::shared_ptr<BranchLocation>> m_list;
    int32_t m_method = 1;
    double m_scalar = 1000;
    double m_x = 0;
    double m_y = 0;
    bool m_valid = false;
    double m_minOffset = 0;
    double m_maxOffset = 0;
    double m_velocity = 0;
    double m_delayTime = 0;
    bool m_verbose = false;

private:
    // The average delay time of branch b - 1 over both ends of the traces; false when fewer
    // than five ends give one (or the branch is out of range).
    bool zeromean_average(const std::shared_ptr<Gather>& gather, int32_t branch, double& average);
};

} // namespace Velmora
