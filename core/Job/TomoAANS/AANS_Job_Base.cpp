#include "Job/TomoAANS/AANS_Job_Base.h"

#include "AANS/AANS_Model.h"
#include "Job/Job_Base.h"
#include "Job/TomoVNS/TomoJob_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <iostream>

namespace Velmora {

namespace {

void line(AANS_Model& model, const std::string& text)
{
    model.history_add(text, false, false, false);
}

} // namespace

AANS_Job_Base::AANS_Job_Base() = default;

AANS_Job_Base::~AANS_Job_Base() = default;

bool AANS_Job_Base::prep(const std::shared_ptr<DataStore>& options,
                         const std::function<void(const std::string&)>& refuse)
{
    // 1.–2. Merge and model.
    const std::string mergeName = options->value_get("Merge_Name", "");
    options->value_get("QuandorPath", "");
    const std::string modelName = options->value_get("ModelName_AANS", "");
    m_merge = Job_Base::merge_fromOptions(options, refuse);
    if (!m_merge)
        return false;
    m_tomo = m_merge->aans_get(modelName, false);
    if (!m_tomo) {
        refuse("The merge \"" + mergeName + "\" has no AANS model \"" + modelName + "\"");
        return false;
    }
    m_justComputeError = options->value_getBool("JustComputeError", false);

    // 3. A model without shots or stations has nothing to invert: refused before anything is written.
    if (!m_tomo->m_shotTable || m_tomo->m_shotTable->row_count() == 0) {
        std::cout << "AANS_Job_Base::prep No shots " << std::endl;
        refuse("AANS_Job_Base::prep No shots ");
        return false;
    }
    if (!m_tomo->m_stationTable || m_tomo->m_stationTable->row_count() == 0) {
        std::cout << "AANS_Job_Base::prep No stations " << std::endl;
        refuse("AANS_Job_Base::prep No stations ");
        return false;
    }
    if (!m_justComputeError) {
        m_newName = options->value_get("leName", "new_name");
        if (!QuandorFileSystem::name_valid(m_newName)) {
            refuse("Not a valid model name: \"" + m_newName + "\"");
            return false;
        }
    }

    // 4.–5. Iterations, written back as clamped, and the history's first lines.
    m_iterations = options->value_getInt32_Range("leIterations", 12, 6, 240);
    options->value_putInt32("leIterations", m_iterations);
    AANS_Model& model = *m_tomo;
    if (m_justComputeError) {
        m_iterations = 1;
        model.history_add("Compute residual error terms", true, true, false);
    } else {
        model.history_add("Begin tomo update", true, true, false);
        line(model, "Source model: " + modelName);
        line(model, TomoJob_Base::format("Number of iterations: %d", m_iterations));
    }

    // 6. Extra sums.
    m_experiment = options->value_getBool("chkExperiment", true);
    if (m_experiment)
        line(model, "Experimental slope code turned on!");

    // 7. Vertical smoothing.
    m_smoothV = options->value_getBool("chkSmoothV", true);
    m_smoothVRadius = options->value_getInt32_Range("leSmoothVRad", 1, 0, 20);
    m_smoothVStrength = static_cast<float>(options->value_getDouble_Range("leSmoothVStrength", 1.0, 0.05, 10));
    line(model, m_smoothV ? TomoJob_Base::format("Vertical smoothing turned on, radius %d", m_smoothVRadius)
                          : std::string("Verical smoothing NOT turned on!"));

    // 8. Direct-arrival constraint.
    m_shallowMaxOffset = options->value_getDouble_Range("le_shallow_max_offset", 2000, 100, 200000);
    m_shallowMaxDepth = options->value_getDouble_Range("le_shallow_max_depth", 200, 10, 10000);
    line(model, TomoJob_Base::format("Shallow constraint max offset: %d", static_cast<int>(m_shallowMaxOffset + 0.5)));
    line(model, TomoJob_Base::format("Shallow constraint max depth: %d", static_cast<int>(m_shallowMaxDepth + 0.5)));
    m_shallowConstrain = options->value_getBool("chk_shallow_constrain", false);
    line(model, m_shallowConstrain ? "Shallow constraint applied" : "Shallow constraint not applied");

    // 9. Horizontal smoothing.
    m_smooth = options->value_getBool("chkSmooth", true);
    m_smoothRadius = options->value_getInt32_Range("leSmoothRad", 1, 0, 20);
    line(model, m_smooth ? TomoJob_Base::format("Horizontal smoothing turned on, radius %d", m_smoothRadius)
                         : std::string("Horizontal smoothing NOT turned on!"));

    // 10. Blending towards the source slowness: only on a model that carries a blend function.
    m_blendInput.reset();
    m_blendFunction.reset();
    m_useBlend = false;
    if (options->value_getBool("UseBlendFunction", false) && model.threeD_Exists("BlendFunction")) {
        m_useBlend = true;
        m_blendInput = model.threeD_Get("Slowness")->clone();
        m_blendFunction = model.threeD_Get("BlendFunction")->clone();
        if (!m_justComputeError)
            line(model, "Blending turned on");
    }

    // 11. Velocity limits.
    m_minVelocity = options->value_getDouble_Range("leMinVel", 2000, 100, 10000);
    m_maxVelocity = options->value_getDouble_Range("leMaxVel", 20000, 100, 25000) * 0.97;
    if (!m_justComputeError)
        line(model, TomoJob_Base::format("Velocity range: %d to %d", static_cast<int>(m_minVelocity),
                                         static_cast<int>(m_maxVelocity)));

    // 12. Velocity increase with depth.
    m_forceIncrease = options->value_getBool("ForceIncrease", true);
    m_increaseFactor = static_cast<float>(options->value_getDouble_Range("leIncreaseFactor", 1.0, 0.95, 1.5));
    m_increaseLayer = options->value_getInt32_Range("comboIncreaseLayer", 1, 1, 100);
    if (!m_forceIncrease || m_justComputeError) {
        line(model, "Velocity inversions allowed");
    } else {
        line(model, TomoJob_Base::format("Forcing velocity increase with depth: %f",
                                         static_cast<double>(m_increaseFactor)));
        line(model, TomoJob_Base::format("   First layer to force increase: %d", m_increaseLayer));
    }

    // 13. Interpolation criteria.
    m_interpolators.clear();
    if (options->value_getBool("chkInterpLowFold", false)) {
        const int32_t fold = options->value_getInt32_Range("leInterpLowFold", 10, 1, 20000);
        m_interpolators.push_back(Model_Base_GridInterp::instance("Fold", static_cast<float>(fold), 10000000.0f));
        if (!m_justComputeError)
            line(model, TomoJob_Base::format("Interpolating areas with fold less than %d", fold));
    }
    if (options->value_getBool("chkInterpRayMin", false)) {
        const double limit = options->value_getDouble_Range("leInterpRayMin", 0, 0, 100000);
        m_interpolators.push_back(Model_Base_GridInterp::instance("RayPath_MinOffset", 0.0f, static_cast<float>(limit)));
        if (!m_justComputeError)
            line(model, TomoJob_Base::format("Interpolating areas with RayPath_MinOffset greater than %f", limit));
    }
    if (options->value_getBool("chkInterpRayMax", false)) {
        const double limit = options->value_getDouble_Range("leInterpRayMax", 0, 0, 100000);
        m_interpolators.push_back(
            Model_Base_GridInterp::instance("RayPath_MaxOffset", static_cast<float>(limit), 100000000.0f));
        if (!m_justComputeError)
            line(model, TomoJob_Base::format("Interpolating areas with RayPath_MaxOffset less than %f", limit));
    }
    m_interpolate = model.grid_PrepInterpolation("InterpolationLevel", m_interpolators);

    // 14. Output model: the source model itself when only the error is computed.
    std::cout << "AANS_Job_Base::prep output files" << std::endl;
    if (m_justComputeError) {
        m_newName = model.m_name;
        m_newPath = model.m_path;
    } else {
        m_newPath = m_merge->path_sub("AANS") + "/" + m_newName;
        std::cout << "AANS_Job_Base::prep m_newPath = " << m_newPath << std::endl;
        model.m_options->value_put("Name", m_newName);
        if (m_writer) {
            if (!QuandorFileSystem::singleton().path_create(m_newPath)) {
                refuse("The output model folder cannot be made: " + m_newPath);
                return false;
            }
            model.saveToPath(m_newPath, true);
        }
    }
    std::cout << "AANS_Job_Base::prep finished " << std::endl;
    return true;
}

void AANS_Job_Base::updateTable(const std::shared_ptr<Table>& table)
{
    if (!table)
        return;
    Table::range_print(table, nullptr, "AANS_Residual", "AANS_Job_Base::updateTable ENTER ");
    const auto index = [&](const char* name) {
        return static_cast<size_t>(table->column_index(name, DataType::Float64));
    };
    const size_t count = index("AANS_Count");
    const size_t error = index("AANS_Error");
    const size_t residual = index("AANS_Residual");
    index("AANS_Weight");
    const size_t direct = index("AANS_DirectVelocity");
    const size_t directSum = index("AANS_DirectVelocity_Sum");
    const size_t directCount = index("AANS_DirectVelocity_Count");
    for (size_t r = 0; r < table->row_count(); ++r) {
        const double dc = table->getDouble(r, directCount);
        if (dc > 0.5)
            table->putDouble(r, direct, table->getDouble(r, directSum) / dc);
        const double c = table->getDouble(r, count);
        double s = c > 0.5 ? table->getDouble(r, residual) / c : 0;
        double e = c > 1 ? table->getDouble(r, error) / c : 0;
        if (!(s >= -999 && s <= 999))
            s = 0;
        if (!(e >= -999 && e <= 999))
            e = 0;
        table->putDouble(r, error, e);
        table->putDouble(r, residual, s);
    }
    Table::range_print(table, nullptr, "AANS_Residual", "AANS_Job_Base::updateTable END ");
}

} // namespace Velmora
