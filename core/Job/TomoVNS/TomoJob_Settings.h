#pragma once

// The update settings the VNS and the AANS tomography jobs read alike: vertical and horizontal
// smoothing, blending towards the source model, velocity limits, the increase with depth, the
// interpolation criteria and the output model folder. Each reader fills the same-named members
// of the job's settings and adds the model's history lines, so the two jobs' histories read
// the same. Job is TomoJob_Base or AANS_Job_Base; Model is its model class.

#include "Job/TomoVNS/TomoJob_Base.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <iostream>
#include <string>
#include <vector>

namespace Velmora {

inline void tomoSettings_line(Model_Base& model, const std::string& text)
{
    model.history_add(text, false, false, false);
}

// The iteration count, clamped and written back, and the history's first lines; one iteration
// when only the error is computed.
template <class Job>
void tomoSettings_iterations(Job& job, DataStore& options, Model_Base& model, const std::string& modelName)
{
    job.m_iterations = options.value_getInt32_Range("leIterations", 12, 6, 240);
    options.value_putInt32("leIterations", job.m_iterations);
    if (job.m_justComputeError) {
        job.m_iterations = 1;
        model.history_add("Compute residual error terms", true, true, false);
    } else {
        model.history_add("Begin tomo update", true, true, false);
        tomoSettings_line(model, "Source model: " + modelName);
        tomoSettings_line(model, TomoJob_Base::format("Number of iterations: %d", job.m_iterations));
    }
}

// Every worker's own pick table in a new scratch folder: its block of every extracted table
// (this rank's block of the rows, split among the workers). False when no scratch folder can
// be made, with failure saying why (QuandorAppData::path_TempDisk).
template <class Worker>
bool tomoSettings_sharePicks(const std::vector<std::shared_ptr<Worker>>& workers,
                             const std::vector<std::shared_ptr<DiskTable>>& tables, int32_t ranks, int32_t rank,
                             const std::string& pickName, std::string& failure)
{
    const auto count = static_cast<int32_t>(workers.size());
    for (int32_t k = 0; k < count; ++k) {
        Worker& worker = *workers[static_cast<size_t>(k)];
        worker.m_tempPath = QuandorAppData::singleton().path_TempDisk(&failure);
        if (worker.m_tempPath.empty())
            return false;
        worker.m_diskTable = DiskTable::instance(worker.m_tempPath, true);
        for (const auto& [name, type] : {std::pair{"ShotRow", DataType::Int32}, {"StationRow", DataType::Int32},
                                         {"Offset", DataType::FloatIEEE}, {"Azimuth", DataType::FloatIEEE},
                                         {"Pick", DataType::FloatIEEE}})
            worker.m_diskTable->construct_addColumn(name, type);
        worker.m_diskTable->construct_finishedAddingColumns();
        for (const auto& c : tables) {
            if (!c)
                continue;
            int64_t first = 0, rows = 0;
            TomoVNSJob_CPU::pickShare(c->m_totalRows, ranks, rank, count, k, first, rows);
            if (rows < 1)
                continue;
            auto part = c->table_sequential(first, rows, false, false);
            if (part && part->row_count() > 0)
                worker.m_diskTable->construct_addTable(part);
        }
        worker.m_diskTable->saveInfo();
        worker.m_pickName = pickName;
    }
    return true;
}

// Refills the run's model copies before a pass: each copy's slowness from the model's and its
// sums cleared (with the slope or decimated sums when slopeToo). The copies are made once per run
// and share nothing, so they are refilled side by side; each copy gets the bytes a refill one
// after another gives it.
template <class Model>
void tomoSettings_refreshCopies(const std::vector<std::shared_ptr<Model>>& copies, Model& model, bool slopeToo)
{
    const std::shared_ptr<Partial3D_Float> slowness = model.threeD_Get("Slowness");
    BoundedRunner::run(static_cast<int32_t>(copies.size()), [&](int32_t c) {
        const auto& copy = copies[static_cast<size_t>(c)];
        copy->threeD_Get("Slowness")->copy_sparse(slowness);
        copy->analysis_ClearSums(slopeToo);
    });
}

// Whether every worker finished its pass, on every rank when the run is distributed.
template <class Worker>
bool tomoSettings_workersFinished(const std::vector<std::shared_ptr<Worker>>& workers,
                                  const std::function<void(std::vector<double>&)>& reduceSum)
{
    double unfinished = 0;
    for (const auto& w : workers)
        if (!w->m_finished)
            unfinished += 1;
    if (reduceSum) {
        std::vector<double> values{unfinished};
        reduceSum(values);
        unfinished = values[0];
    }
    return unfinished == 0;
}

// Sums over every rank of a distributed run, in one fixed order: the covered values of the
// arrays, the statistics, then the table columns, all replaced by their sums.
inline void tomoSettings_reduce(const std::vector<Partial3D_Float*>& arrays, const std::vector<double*>& statistics,
                                const std::vector<std::pair<Table*, size_t>>& columns,
                                const std::function<void(std::vector<double>&)>& reduceSum)
{
    const auto covered = [](Partial3D_Float& array, const auto& visit) {
        if (!array.m_pData)
            return;
        for (int32_t i = 0; i < array.size1(); ++i)
            for (int32_t j = 0; j < array.size2(); ++j)
                if (float* column = array.m_pData[i][j])
                    for (int32_t k = 0; k < array.size3(); ++k)
                        visit(column[k]);
    };
    std::vector<double> values;
    for (Partial3D_Float* a : arrays)
        covered(*a, [&](float& v) { values.push_back(v); });
    for (double* s : statistics)
        values.push_back(*s);
    for (const auto& [table, column] : columns)
        for (size_t r = 0; r < table->row_count(); ++r)
            values.push_back(table->getDouble(r, column));
    reduceSum(values);
    size_t p = 0;
    for (Partial3D_Float* a : arrays)
        covered(*a, [&](float& v) { v = static_cast<float>(values[p++]); });
    for (double* s : statistics)
        *s = values[p++];
    for (const auto& [table, column] : columns)
        for (size_t r = 0; r < table->row_count(); ++r)
            table->putDouble(r, column, values[p++]);
}

template <class Job>
void tomoSettings_verticalSmoothing(Job& job, DataStore& options, Model_Base& model)
{
    job.m_smoothV = options.value_getBool("chkSmoothV", true);
    job.m_smoothVRadius = options.value_getInt32_Range("leSmoothVRad", 1, 0, 20);
    job.m_smoothVStrength = static_cast<float>(options.value_getDouble_Range("leSmoothVStrength", 1.0, 0.05, 10));
    tomoSettings_line(model, job.m_smoothV
                                 ? TomoJob_Base::format("Vertical smoothing turned on, radius %d", job.m_smoothVRadius)
                                 : std::string("Verical smoothing NOT turned on!"));
}

// Horizontal smoothing, blending (only on a model that carries "BlendFunction") and the
// velocity limits, in this order.
template <class Job, class Model>
void tomoSettings_smoothingBlendVelocity(Job& job, DataStore& options, Model& model)
{
    job.m_smooth = options.value_getBool("chkSmooth", true);
    job.m_smoothRadius = options.value_getInt32_Range("leSmoothRad", 1, 0, 20);
    tomoSettings_line(model, job.m_smooth
                                 ? TomoJob_Base::format("Horizontal smoothing turned on, radius %d", job.m_smoothRadius)
                                 : std::string("Horizontal smoothing NOT turned on!"));

    job.m_blendInput.reset();
    job.m_blendFunction.reset();
    job.m_useBlend = false;
    if (options.value_getBool("UseBlendFunction", false) && model.m_threeD.count("BlendFunction")) {
        job.m_useBlend = true;
        job.m_blendInput = model.threeD_Get("Slowness")->clone();
        job.m_blendFunction = model.threeD_Get("BlendFunction")->clone();
        if (!job.m_justComputeError)
            tomoSettings_line(model, "Blending turned on");
    }

    job.m_minVelocity = options.value_getDouble_Range("leMinVel", 2000, 100, 10000);
    job.m_maxVelocity = options.value_getDouble_Range("leMaxVel", 20000, 100, 25000) * 0.97;
    if (!job.m_justComputeError)
        tomoSettings_line(model, TomoJob_Base::format("Velocity range: %d to %d", static_cast<int>(job.m_minVelocity),
                                                      static_cast<int>(job.m_maxVelocity)));
}

// The increase with depth, then the interpolation criteria and the prepared level grid.
template <class Job>
void tomoSettings_increaseInterpolation(Job& job, DataStore& options, Model_Base& model)
{
    job.m_forceIncrease = options.value_getBool("ForceIncrease", true);
    job.m_increaseFactor = static_cast<float>(options.value_getDouble_Range("leIncreaseFactor", 1.0, 0.95, 1.5));
    job.m_increaseLayer = options.value_getInt32_Range("comboIncreaseLayer", 1, 1, 100);
    if (!job.m_forceIncrease || job.m_justComputeError) {
        tomoSettings_line(model, "Velocity inversions allowed");
    } else {
        tomoSettings_line(model, TomoJob_Base::format("Forcing velocity increase with depth: %f",
                                                      static_cast<double>(job.m_increaseFactor)));
        tomoSettings_line(model, TomoJob_Base::format("   First layer to force increase: %d", job.m_increaseLayer));
    }

    job.m_interpolators.clear();
    const bool record = !job.m_justComputeError;
    if (options.value_getBool("chkInterpLowFold", false)) {
        const int32_t fold = options.value_getInt32_Range("leInterpLowFold", 10, 1, 20000);
        job.m_interpolators.push_back(Model_Base_GridInterp::instance("Fold", static_cast<float>(fold), 10000000.0f));
        if (record)
            tomoSettings_line(model, TomoJob_Base::format("Interpolating areas with fold less than %d", fold));
    }
    if (options.value_getBool("chkInterpRayMin", false)) {
        const double limit = options.value_getDouble_Range("leInterpRayMin", 0, 0, 100000);
        job.m_interpolators.push_back(
            Model_Base_GridInterp::instance("RayPath_MinOffset", 0.0f, static_cast<float>(limit)));
        if (record)
            tomoSettings_line(model,
                              TomoJob_Base::format("Interpolating areas with RayPath_MinOffset greater than %f", limit));
    }
    if (options.value_getBool("chkInterpRayMax", false)) {
        const double limit = options.value_getDouble_Range("leInterpRayMax", 0, 0, 100000);
        job.m_interpolators.push_back(
            Model_Base_GridInterp::instance("RayPath_MaxOffset", static_cast<float>(limit), 100000000.0f));
        if (record)
            tomoSettings_line(model,
                              TomoJob_Base::format("Interpolating areas with RayPath_MaxOffset less than %f", limit));
    }
    job.m_interpolate = model.grid_PrepInterpolation("InterpolationLevel", job.m_interpolators);
}

// The output model's name and folder: the source itself when only the error is computed, else
// the folder `sub`/m_newName of the merge. Nothing is written here: the folder is made by
// tomoSettings_outputMake once the run can start. `who` starts the console lines.
template <class Job, class Model>
void tomoSettings_output(Job& job, Model& model, const std::string& sub, const std::string& who)
{
    std::cout << who << " output files" << std::endl;
    if (job.m_justComputeError) {
        job.m_newName = model.m_name;
        job.m_newPath = model.m_path;
    } else {
        job.m_newPath = job.m_merge->path_sub(sub) + "/" + job.m_newName;
        std::cout << who << " m_newPath = " << job.m_newPath << std::endl;
        model.m_options->value_put("Name", job.m_newName);
    }
    std::cout << who << " finished " << std::endl;
}

// The output model made, once the run can start (its picks extracted and shared): the folder of
// tomoSettings_output holding the whole start model, which the model then saves into. A run
// refused before this leaves no folder behind. Only the writing rank writes, and nothing is made
// when only the error is computed (the source is the output).
template <class Job, class Model>
bool tomoSettings_outputMake(Job& job, Model& model, const std::function<void(const std::string&)>& refuse)
{
    if (job.m_justComputeError || !job.m_writer)
        return true;
    if (!QuandorFileSystem::singleton().path_create(job.m_newPath)) {
        refuse("The output model folder cannot be made: " + job.m_newPath);
        return false;
    }
    // The copies made for the workers left a short list of arrays to write: the start model
    // goes out whole, as one set. Until its commit the folder has no description, so a run cut
    // short leaves no folder that opens as a model.
    model.threeD_serialize_list_clear();
    if (std::string reason; !model.saveToPath(job.m_newPath, true, reason)) {
        refuse("The start model could not be saved into the output model folder " + job.m_newPath + ": " + reason);
        return false;
    }
    return true;
}

} // namespace Velmora
