#pragma once

// The full-tensor gravity-gradient inversion: from an input density volume, each iteration
// computes the tensor grids of the current density, the misfit derivative of every prism of the
// updated layers (on layer workers), changes the densities against it, forces density to grow
// with depth and saves the output density and "Derivative" volumes. A run that cannot start
// (no model, no interior node, a bad output name) ends "Failed" before any density changes.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class GravityInversion_Derivative;
class GravityModel;
class GravityProject;

class GravityInversion_GaussSeidel : public Job_Base {
public:
    explicit GravityInversion_GaussSeidel(bool flag = true);
    ~GravityInversion_GaussSeidel() override;

    void run() override;
    void prep_threads();
    std::string processDescription() override;

    // The layer ranges (first, last; first > last for none) of the workers for numZ layers on
    // `threads` hardware threads (at least one worker).
    static std::vector<std::pair<int32_t, int32_t>> layerSplit(int32_t layers, int threads);

    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<GravityModel> m_model;
    std::vector<std::shared_ptr<GravityInversion_Derivative>> m_workers;

private:
    void fail(const std::string& reason);
};

} // namespace Velmora
