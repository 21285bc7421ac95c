/*
 * Prepares a VNS tomography run from its options and later turns summed pick statistics into
 * means. prep opens the merge and model and checks shots, stations, travel-time method and output
 * name; only then do the tomoSettings_ readers fill the remaining members and write history lines.
 * That order counts, because tomoSettings_output builds the path from m_merge and m_newName.
 * updateTable needs no prepared job, as it is static and works on whatever table it is given.
 */
#include "Job/TomoVNS/TomoJob_Base.h"
#include "Job/TomoVNS/TomoJob_Settings.h"

#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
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
    // Read this early because the name check and the settings readers below branch on it.
    m_justComputeError = options->value_getBool("JustComputeError", false);

    // 2. Merge and model.
    m_merge = Job_Base::merge_fromOptions(options, refuse);
    if (!m_merge)
        return false;
    m_tomo = m_merge->vns_get(modelName, false);
    if (!m_tomo) {
        // A model there but not readable says why.
        const std::string why = m_merge->model_refusal();
        refuse(why.empty() ? "The merge \"" + mergeName + "\" has no VNS model \"" + modelName + "\""
                           : "The VNS model \"" + modelName + "\" cannot be read: " + why);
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
    // VNS is the fallback when neither method is chosen, and it also holds when both are. Only the
    // cell method on its own leaves this false and is refused below; with both set the run goes on
    // and the history gets a line for each.
    m_compVNS = compVNS || !m_compCell;
    if (!m_compVNS) {
        refuse("cell travel-time method not available");
        return false;
    }
    // An error-only run makes no new model, so its name is not checked; tomoSettings_output later
    // takes the source model's name and path instead.
    if (!m_justComputeError) {
        m_newName = options->value_get("leName", "new_name");
        if (!QuandorFileSystem::name_valid(m_newName)) {
            refuse("Not a valid model name: \"" + m_newName + "\"");
            return false;
        }
    }

    // 4.–5. Iterations, written back as clamped, and the history's first lines.
    tomoSettings_iterations(*this, *options, *m_tomo, modelName);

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

    // 8.–11. Smoothing, blending, velocity limits.
    tomoSettings_verticalSmoothing(*this, *options, *m_tomo);
    tomoSettings_smoothingBlendVelocity(*this, *options, *m_tomo);

    // 12. Near-surface correction.
    m_hiFreq = options->value_getBool("chkHiFreq", false);
    m_hiFreqPlane = options->value_getInt32_Range("leHiFreqPlane", 5, 1, 400);
    // The plane has to be an existing level: 400 on a model of 50 levels becomes 49.
    m_hiFreqPlane = std::min(m_hiFreqPlane, m_tomo->m_nodeCountZ - 1);

    // 13.–16. Increase with depth, interpolation criteria, output model (named; made by the job
    // once its picks are extracted).
    tomoSettings_increaseInterpolation(*this, *options, *m_tomo);
    tomoSettings_output(*this, *m_tomo, "VNS", "TomoJob_Base::prep");
    return true;
}

// Divides in place, so it may run only once on a set of sums. Count 4, residual sum 20 and error
// sum 40 become 5 and 10; a second call would divide these by 4 again.
void TomoJob_Base::updateTable(const std::shared_ptr<Table>& table)
{
    if (!table)
        return;
    const auto count = static_cast<size_t>(table->column_index("VNS_Count", DataType::Float64));
    const auto error = static_cast<size_t>(table->column_index("VNS_Error", DataType::Float64));
    const auto residual = static_cast<size_t>(table->column_index("VNS_Residual", DataType::Float64));
    // Called for its effect on the table alone: the weight column then exists, though no mean
    // needs it.
    table->column_index("VNS_Weight", DataType::Float64);
    for (size_t r = 0; r < table->row_count(); ++r) {
        const double c = table->getDouble(r, count);
        double s = 0;
        double e = 0;
        // A row with a single pick keeps its residual but gets error 0, and a row without picks
        // gets 0 for both, which also avoids a division by zero.
        if (c > 1) {
            s = table->getDouble(r, residual) / c;
            e = table->getDouble(r, error) / c;
        } else if (c > 0.5) {
            s = table->getDouble(r, residual) / c;
        }
        // Written as a negated range so that NaN fails it too. A mean beyond the range is set to
        // 0, not clamped: 1200 becomes 0, not 999.
        if (!(s >= -999 && s <= 999))
            s = 0;
        if (!(e >= -999 && e <= 999))
            e = 0;
        table->putDouble(r, error, e);
        table->putDouble(r, residual, s);
    }
}

} // namespace Velmora
