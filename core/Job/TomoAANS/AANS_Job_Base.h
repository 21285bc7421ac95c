#pragma once

// What the AANS tomography job needs besides the job machinery: the open merge, the model being
// updated, the output model's name and folder, and the update settings read from the AANS
// analysis window's options (clamped, each recorded in the model's history). prep refuses a run
// it cannot do with one reason and writes nothing: the job makes the output model only once
// the run can start.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Model;
class DataStore;
class Model_Base_GridInterp;
class Partial3D_Float;
class Program_Merge;
class Table;

class AANS_Job_Base {
public:
    AANS_Job_Base();
    ~AANS_Job_Base();

    // Fills every setting from the options, opens merge and model and names the output model
    // (m_newName, m_newPath). A run it cannot do goes to `refuse` with the reason and false
    // comes back.
    bool prep(const std::shared_ptr<DataStore>& options, const std::function<void(const std::string&)>& refuse);

    // Turns a table's summed pick statistics into per-row means (residual, error, direct velocity).
    static void updateTable(const std::shared_ptr<Table>& table);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_tomo;
    std::string m_newName;
    std::string m_newPath;
    bool m_experiment = true;
    bool m_smooth = true;
    int32_t m_smoothRadius = 1;
    bool m_smoothV = true;
    int32_t m_smoothVRadius = 1;
    float m_smoothVStrength = 1;
    bool m_justComputeError = false;
    int32_t m_iterations = 12;
    std::shared_ptr<Partial3D_Float> m_blendInput;
    std::shared_ptr<Partial3D_Float> m_blendFunction;
    bool m_useBlend = false;
    double m_minVelocity = 2000;
    double m_maxVelocity = 20000 * 0.97;
    bool m_forceIncrease = true;
    float m_increaseFactor = 1;
    int32_t m_increaseLayer = 1;
    bool m_shallowConstrain = false;
    double m_shallowMaxOffset = 2000;
    double m_shallowMaxDepth = 200;
    std::vector<std::shared_ptr<Model_Base_GridInterp>> m_interpolators;
    bool m_interpolate = false;

    // False on the helper ranks of a distributed run: they read and compute as rank 0 does but
    // make no folder and save nothing.
    bool m_writer = true;
};

} // namespace Velmora
