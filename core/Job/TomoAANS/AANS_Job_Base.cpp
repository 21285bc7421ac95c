/*
 * Reads the settings of a tomography run from the options and turns summed pick statistics into
 * means. prep() works in a fixed order: merge, model, the checks that can refuse the run, then the
 * settings, each noted in the history of the opened model as it is read. The output model is only
 * named at the end, after everything else is known. updateTable() stands apart: the job calls it
 * after each pass, once the sums of the workers are merged.
 */
#include "Job/TomoAANS/AANS_Job_Base.h"

#include "AANS/AANS_Model.h"
#include "Job/Job_Base.h"
#include "Job/TomoVNS/TomoJob_Base.h"
#include "Job/TomoVNS/TomoJob_Settings.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <iostream>

namespace Velmora {

AANS_Job_Base::AANS_Job_Base() = default;

AANS_Job_Base::~AANS_Job_Base() = default;

bool AANS_Job_Base::prep(const std::shared_ptr<DataStore>& options,
                         const std::function<void(const std::string&)>& refuse)
{
    // 1.–2. Merge and model.
    const std::string mergeName = options->value_get("Merge_Name", "");
    options->value_get("QuandorPath", "");
    const std::string modelName = options->value_get("ModelName_AANS", "");
    // Takes refuse itself, so the early return below adds no reason of its own.
    m_merge = Job_Base::merge_fromOptions(options, refuse);
    if (!m_merge)
        return false;
    m_tomo = m_merge->aans_get(modelName, false);
    if (!m_tomo) {
        // A model there but not readable says why.
        const std::string why = m_merge->model_refusal();
        refuse(why.empty() ? "The merge \"" + mergeName + "\" has no AANS model \"" + modelName + "\""
                           : "The AANS model \"" + modelName + "\" cannot be read: " + why);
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
    // A run that only computes the error needs no new name, so none is read or checked.
    if (!m_justComputeError) {
        m_newName = options->value_get("leName", "new_name");
        if (!QuandorFileSystem::name_valid(m_newName)) {
            refuse("Not a valid model name: \"" + m_newName + "\"");
            return false;
        }
    }

    // 4.–5. Iterations, written back as clamped, and the history's first lines.
    AANS_Model& model = *m_tomo;
    // No step from here on refuses the run, so the history gets its lines only after all the
    // checks above have passed.
    tomoSettings_iterations(*this, *options, model, modelName);

    // 6. Extra sums.
    m_experiment = options->value_getBool("chkExperiment", true);
    // The flag does more than add this line: the job passes it on when it refreshes the model
    // copies and adds up their sums.
    if (m_experiment)
        tomoSettings_line(model, "Experimental slope code turned on!");

    // 7. Vertical smoothing.
    tomoSettings_verticalSmoothing(*this, *options, model);

    // 8. Direct-arrival constraint.
    m_shallowMaxOffset = options->value_getDouble_Range("le_shallow_max_offset", 2000, 100, 200000);
    m_shallowMaxDepth = options->value_getDouble_Range("le_shallow_max_depth", 200, 10, 10000);
    // Adding 0.5 before the cast rounds these positive values for the text, 1999.6 to 2000; the
    // setting itself keeps its fraction.
    tomoSettings_line(model, TomoJob_Base::format("Shallow constraint max offset: %d", static_cast<int>(m_shallowMaxOffset + 0.5)));
    tomoSettings_line(model, TomoJob_Base::format("Shallow constraint max depth: %d", static_cast<int>(m_shallowMaxDepth + 0.5)));
    m_shallowConstrain = options->value_getBool("chk_shallow_constrain", false);
    // Both limits are recorded even when the constraint is off, so this line is what tells whether
    // they had an effect.
    tomoSettings_line(model, m_shallowConstrain ? "Shallow constraint applied" : "Shallow constraint not applied");

    // 9.–14. Smoothing, blending, velocity limits, increase with depth, interpolation criteria,
    // output model (named; made by the job once its picks are extracted).
    tomoSettings_smoothingBlendVelocity(*this, *options, model);
    tomoSettings_increaseInterpolation(*this, *options, model);
    tomoSettings_output(*this, model, "AANS", "AANS_Job_Base::prep");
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
        // The count is a floating-point column, and 0.5 separates none from one or more. A row
        // without direct arrivals keeps the velocity it had and no division by zero occurs.
        if (dc > 0.5)
            table->putDouble(r, direct, table->getDouble(r, directSum) / dc);
        const double c = table->getDouble(r, count);
        // One pick is enough for a mean residual, but the error needs more than one: with a count
        // of 1, a residual sum of 12 and an error sum of 40, the row gets 12 and 0.
        double s = c > 0.5 ? table->getDouble(r, residual) / c : 0;
        double e = c > 1 ? table->getDouble(r, error) / c : 0;
        // Written as a negated range so that NaN fails it too. A value outside becomes 0 and is
        // not cut to the limit: 1500 turns into 0, not 999.
        if (!(s >= -999 && s <= 999))
            s = 0;
        if (!(e >= -999 && e <= 999))
            e = 0;
        // The means replace the sums in the same columns, so the table must get fresh sums before
        // the next call. A sum of 120 over 4 picks becomes 30; a second call would make it 7.5.
        table->putDouble(r, error, e);
        table->putDouble(r, residual, s);
    }
    Table::range_print(table, nullptr, "AANS_Residual", "AANS_Job_Base::updateTable END ");
}

} // namespace Velmora
