#pragma once

// What the VNS tomography job needs besides the job machinery: the open merge, the model being
// inverted, the output model's name and folder, and the inversion settings read from the VNS
// analysis window's options (clamped, each recorded in the model's history). prep refuses a run
// it cannot do with one reason and writes nothing: the job makes the output model only once
// the run can start.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Model_Base_GridInterp;
class Partial3D_Float;
class Program_Merge;
class Table;
class TomoVNS;

class TomoJob_Base {
public:
    TomoJob_Base();
    ~TomoJob_Base();

    // Fills every setting from the options, opens merge and model and names the output model
    // (m_newName, m_newPath). A run it cannot do goes to `refuse` with the reason and false
    // comes back.
    bool prep(const std::shared_ptr<DataStore>& options, const std::function<void(const std::string&)>& refuse);

    // `pattern` filled with the values, for history, status and console lines.
    template <typename... Args>
    static std::string format(const char* pattern, Args... args)
    {
        char text[512];
        std::snprintf(text, sizeof text, pattern, args...);
        return text;
    }

    // Turns a table's summed pick statistics into per-row means (residual and error).
    static void updateTable(const std::shared_ptr<Table>& table);

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_tomo;
    std::string m_newName;
    std::string m_newPath;
    bool m_experiment = false;
    bool m_smooth = true;
    int32_t m_smoothRadius = 1;
    bool m_smoothV = true;
    int32_t m_smoothVRadius = 1;
    float m_smoothVStrength = 1;
    bool m_justComputeError = false;
    int32_t m_iterations = 12;
    bool m_eikonal = false;
    bool m_compVNS = false;
    bool m_compCell = false;
    double m_cellSize = 80;
    int32_t m_cellNodes = 4;
    bool m_highRes = false;
    std::shared_ptr<Partial3D_Float> m_blendInput;
    std::shared_ptr<Partial3D_Float> m_blendFunction;
    bool m_useBlend = false;
    double m_minVelocity = 2000;
    double m_maxVelocity = 20000 * 0.97;
    bool m_hiFreq = false;
    int32_t m_hiFreqPlane = 5;
    bool m_forceIncrease = true;
    float m_increaseFactor = 1;
    int32_t m_increaseLayer = 1;
    bool m_computeAnis = false;
    double m_maxAnis = 4;
    int32_t m_anisSmoothH = 4;
    int32_t m_anisSmoothV = 1;
    std::vector<std::shared_ptr<Model_Base_GridInterp>> m_interpolators;
    bool m_interpolate = false;

    // False on the helper ranks of a distributed run: they read and compute as rank 0 does but
    // make no folder and save nothing.
    bool m_writer = true;
};

} // namespace Velmora
