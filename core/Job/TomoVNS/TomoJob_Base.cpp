#include "Job/TomoVNS/TomoJob_Base.h"

#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

TomoJob_Base::TomoJob_Base() = default;

TomoJob_Base::~TomoJob_Base() = default;

bool TomoJob_Base::prep(const std::shared_ptr<DataStore>& options,
                        const std::function<void(const std::string&)>& refuse)
{
    // 1. Names and the anisotropy settings.
    const std::string mergeName = options->value_get("Merge_Name", "");
    const std::string path = options->value_get("QuandorPath", "");
    const std::string modelName = options->value_get("ModelName_VNS", "");
    m_computeAnis = options->value_getBool("chkComputeAnis", false);
    m_maxAnis = options->value_getDouble_Range("leMaxAnis", 4.0, 0.01, 10);
    m_anisSmoothH = options->value_getInt32_Range("leAnisSmoothH", 4, 1, 20);
    m_anisSmoothV = options->value_getInt32_Range("leAnisSmoothV", 1, 0, 5);
    m_justComputeError = options->value_getBool("JustComputeError", false);

    // 2. Merge and model.
    m_merge = Job_Base::merge_fromOptions(options, refuse);
    if (!m_merge)
        return false;
    m_tomo = m_merge->vns_get(modelName, false);
    if (!m_tomo) {
        refuse("The merge \"" + mergeName + "\" has no VNS model \"" + modelName + "\"");
        return false;
    }

    // 3. A model without shots or stations has nothing to invert.
    if (!m_tomo->m_shotTable || m_tomo->m_shotTable->row_count() == 0) {
        std::cout << "TomoJob_Base::prep No shots " << std::endl;
        refuse("TomoJob_Base::prep No shots ");
        return false;
    }
    if (!m_tomo->m_stationTable || m_tomo->m_stationTable->row_count() == 0) {
        std::cout << "TomoJob_Base::prep No stations " << std::endl;
        refuse("TomoJob_Base::prep No stations ");
        return false;
    }

    // The run is checked whole before the history or any folder changes: the travel-time method
    // and the output name.
    const bool compVNS = options->value_getBool("radCompVNS", false);
    m_compCell = options->value_getBool("radComp_Cell", false);
    m_compVNS = compVNS || !m_compCell;
    if (!m_compVNS) {
        refuse("cell travel-time method not available");
        return false;
    }
    if (!m_justComputeError) {
        m_newName = options->value_get("leName", "new_name");
        if (!QuandorFileSystem::name_valid(m_newName)) {
            refuse("Not a valid model name: \"" + m_newName + "\"");
            return false;
        }
    }

    // 4. Iterations, written back as clamped.
    m_iterations = options->value_getInt32_Range("leIterations", 12, 6, 240);
    options->value_putInt32("leIterations", m_iterations);

    // 5. History.
    if (m_justComputeError) {
        m_iterations = 1;
        m_tomo->history_add("Compute residual error terms", true, true, false);
    } else {
        m_tomo->history_add("Begin tomo update", true, true, false);
        m_tomo->history_add("Source model: " + modelName, false, false, false);
        m_tomo->history_add(format("Number of iterations: %d", m_iterations), false, false, false);
    }

    // 6. Travel-time method.
    m_highRes = options->value_getBool("chkHighRes", false);
    m_cellSize = options->value_getDouble_Range("leCell_Size", 80, 10, 200);
    m_cellNodes = options->value_getInt32_Range("leCell_Nodes", 4, 2, 20);
    m_eikonal = false;
    if (m_compCell) {
        m_tomo->history_add(format("Travel time computes using NT %f  %d", m_cellSize, m_cellNodes), false, false,
                            false);
    }
    if (m_compVNS)
        m_tomo->history_add(m_highRes ? "Standard VNS travel times - HIGHRES" : "Standard VNS travel times", false,
                            false, false);

    // 7. Experimental slope update.
    m_experiment = options->value_getBool("chkExperiment", false);
    if (m_experiment)
        m_tomo->history_add("Experimental slope code turned on!", false, false, false);

    // 8. Vertical smoothing.
    m_smoothV = options->value_getBool("chkSmoothV", true);
    m_smoothVRadius = options->value_getInt32_Range("leSmoothVRad", 1, 0, 20);
    m_smoothVStrength = static_cast<float>(options->value_getDouble_Range("leSmoothVStrength", 1.0, 0.05, 10));
    m_tomo->history_add(m_smoothV ? format("Vertical smoothing turned on, radius %d", m_smoothVRadius)
                                  : std::string("Verical smoothing NOT turned on!"),
                        false, false, false);

    // 9. Horizontal smoothing.
    m_smooth = options->value_getBool("chkSmooth", true);
    m_smoothRadius = options->value_getInt32_Range("leSmoothRad", 1, 0, 20);
    m_tomo->history_add(m_smooth ? format("Horizontal smoothing turned on, radius %d", m_smoothRadius)
                                 : std::string("Horizontal smoothing NOT turned on!"),
                        false, false, false);

    // 10. Blending constraint: only on a model that carries a blend function.
    m_blendInput.reset();
    m_blendFunction.reset();
    m_useBlend = false;
    if (options->value_getBool("UseBlendFunction", false) && m_tomo->m_threeD.count("BlendFunction")) {
        m_useBlend = true;
        m_blendInput = m_tomo->threeD_Get("Slowness")->clone();
        m_blendFunction = m_tomo->threeD_Get("BlendFunction")->clone();
        if (!m_justComputeError)
            m_tomo->history_add("Blending turned on", false, false, false);
    }

    // 11. Velocity limits.
    m_minVelocity = options->value_getDouble_Range("leMinVel", 2000, 100, 10000);
    m_maxVelocity = options->value_getDouble_Range("leMaxVel", 20000, 100, 25000) * 0.97;
    if (!m_justComputeError)
        m_tomo->history_add(format("Velocity range: %d to %d", static_cast<int>(m_minVelocity),
                                      static_cast<int>(m_maxVelocity)),
                            false, false, false);

    // 12. Near-surface correction.
    m_hiFreq = options->value_getBool("chkHiFreq", false);
    m_hiFreqPlane = options->value_getInt32_Range("leHiFreqPlane", 5, 1, 400);
    m_hiFreqPlane = std::min(m_hiFreqPlane, m_tomo->m_nodeCountZ - 1);

    // 13. Velocity increase with depth.
    m_forceIncrease = options->value_getBool("ForceIncrease", true);
    m_increaseFactor = static_cast<float>(options->value_getDouble_Range("leIncreaseFactor", 1.0, 0.95, 1.5));
    m_increaseLayer = options->value_getInt32_Range("comboIncreaseLayer", 1, 1, 100);
    if (!m_forceIncrease || m_justComputeError) {
        m_tomo->history_add("Velocity inversions allowed", false, false, false);
    } else {
        m_tomo->history_add(format("Forcing velocity increase with depth: %f", static_cast<double>(m_increaseFactor)),
                            false, false, false);
        m_tomo->history_add(format("   First layer to force increase: %d", m_increaseLayer), false, false, false);
    }

    // 14. Interpolation criteria.
    m_interpolators.clear();
    if (options->value_getBool("chkInterpLowFold", false)) {
        const int32_t fold = options->value_getInt32_Range("leInterpLowFold", 10, 1, 20000);
        m_interpolators.push_back(Model_Base_GridInterp::instance("Fold", static_cast<float>(fold), 10000000.0f));
        if (!m_justComputeError)
            m_tomo->history_add(format("Interpolating areas with fold less than %d", fold), false, false, false);
    }
    if (options->value_getBool("chkInterpRayMin", false)) {
        const double limit = options->value_getDouble_Range("leInterpRayMin", 0, 0, 100000);
        m_interpolators.push_back(Model_Base_GridInterp::instance("RayPath_MinOffset", 0.0f, static_cast<float>(limit)));
        if (!m_justComputeError)
            m_tomo->history_add(format("Interpolating areas with RayPath_MinOffset greater than %f", limit), false,
                                false, false);
    }
    if (options->value_getBool("chkInterpRayMax", false)) {
        const double limit = options->value_getDouble_Range("leInterpRayMax", 0, 0, 100000);
        m_interpolators.push_back(
            Model_Base_GridInterp::instance("RayPath_MaxOffset", static_cast<float>(limit), 100000000.0f));
        if (!m_justComputeError)
            m_tomo->history_add(format("Interpolating areas with RayPath_MaxOffset less than %f", limit), false,
                                false, false);
    }
    m_interpolate = m_tomo->grid_PrepInterpolation("InterpolationLevel", m_interpolators);

    // 15.–16. Output model: the source model itself when only the error is computed.
    std::cout << "TomoJob_Base::prep output files" << std::endl;
    if (m_justComputeError) {
        m_newName = m_tomo->m_name;
        m_newPath = m_tomo->m_path;
    } else {
        m_newPath = m_merge->path_sub("VNS") + "/" + m_newName;
        std::cout << "TomoJob_Base::prep m_newPath = " << m_newPath << std::endl;
        m_tomo->m_options->value_put("Name", m_newName);
        if (m_writer) {
            if (!QuandorFileSystem::singleton().path_create(m_newPath)) {
                refuse("The output model folder cannot be made: " + m_newPath);
                return false;
            }
            m_tomo->saveToPath(m_newPath, true);
        }
    }
    std::cout << "TomoJob_Base::prep finished " << std::endl;
    return true;
}

void TomoJob_Base::updateTable(const std::shared_ptr<Table>& table)
{
    if (!table)
        return;
    const auto count = static_cast<size_t>(table->column_index("VNS_Count", 6));
    const auto error = static_cast<size_t>(table->column_index("VNS_Error", 6));
    const auto residual = static_cast<size_t>(table->column_index("VNS_Residual", 6));
    table->column_index("VNS_Weight", 6);
    for (size_t r = 0; r < table->row_count(); ++r) {
        const double c = table->getDouble(r, count);
        double s = 0;
        double e = 0;
        if (c > 1) {
            s = table->getDouble(r, residual) / c;
            e = table->getDouble(r, error) / c;
        } else if (c > 0.5) {
            s = table->getDouble(r, residual) / c;
        }
        if (!(s >= -999 && s <= 999))
            s = 0;
        if (!(e >= -999 && e <= 999))
            e = 0;
        table->putDouble(r, error, e);
        table->putDouble(r, residual, s);
    }
}

} // namespace Velmora
