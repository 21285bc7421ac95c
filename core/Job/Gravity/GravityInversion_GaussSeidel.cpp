/*
 * Runs the whole inversion as one job. The options and measured grids are read and checked first,
 * then each iteration computes the tensor grids of the current density, compares them with the
 * measured ones and lets the layer workers compute derivatives and change the density. The workers
 * are built once by prep_threads and keep their layer ranges; between their two passes run joins
 * their sums into one common scale. The first save comes only after the checks on names, grids and
 * interior nodes, and each iteration ends with a save of its own.
 */
#include "Job/Gravity/GravityInversion_GaussSeidel.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/gravity_units.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/Gravity/GravityInversion_Derivative.h"
#include "Job/TomoVNS/TomoJob_Base.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>

namespace Velmora {

namespace {

// The order matches the workers' m_measured and m_computed arrays, so index n means the same
// component in the grid names here and in the derivative.
const std::array<const char*, 6> kComponents = {"Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"};

} // namespace

GravityInversion_GaussSeidel::GravityInversion_GaussSeidel(bool flag)
    : Job_Base(flag)
{
}

GravityInversion_GaussSeidel::~GravityInversion_GaussSeidel()
{
    // The workers go first because they hold shared pointers to grids and volumes taken from the
    // model.
    m_workers.clear();
    m_model.reset();
    m_project.reset();
}

std::string GravityInversion_GaussSeidel::processDescription()
{
    return "FTG inversion";
}

// Reports the reason on the console and in the job status, but does not stop anything: the code
// after a call has to leave run by itself.
void GravityInversion_GaussSeidel::fail(const std::string& reason)
{
    std::cout << "GravityInversion_GaussSeidel::run " << reason << std::endl;
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

// Cuts the layers into consecutive ranges of equal length, the end clipped to the last layer. 10
// layers on 4 threads give per = 3 and the ranges 0-2, 3-5, 6-8 and 9-9. 9 layers on 8 threads
// give per = 2: the fifth range is 8-8 and the remaining three are empty, the sixth being first
// 10, last 8.
std::vector<std::pair<int32_t, int32_t>> GravityInversion_GaussSeidel::layerSplit(int32_t layers, int threads)
{
    const int32_t t = std::max(1, threads);
    std::vector<std::pair<int32_t, int32_t>> split;
    if (layers <= 0)
        return split;
    const int32_t workers = layers > t ? t : layers;
    // Rounded up so that workers * per reaches at least the layer count; rounding down would leave
    // the deepest layers without a worker.
    const int32_t per = layers > t ? (layers + t - 1) / t : 1;
    for (int32_t w = 0; w < workers; ++w)
        split.emplace_back(w * per, std::min(w * per + per - 1, layers - 1));
    return split;
}

void GravityInversion_GaussSeidel::prep_threads()
{
    m_workers.clear();
    for (const auto& [first, last] : layerSplit(m_model->m_numZ, Tools_System::maxThreads())) {
        auto w = std::make_shared<GravityInversion_Derivative>();
        w->m_firstLayer = first;
        w->m_lastLayer = last;
        // An empty range still gets a one-layer array: for first 10 and last 8 the difference
        // gives -1, which is no usable size.
        const int32_t per = std::max(1, last - first + 1);
        w->m_derivative = std::make_shared<Array_Double_3D>(m_model->m_numX, m_model->m_numY, per);
        m_workers.push_back(w);
    }
}

void GravityInversion_GaussSeidel::run()
{
    // 1.–3. Project, model, options.
    status_SetJob("Gravity inversion");
    const std::string projectName = m_options->value_get("GravityProject", "Error");
    const std::string root = m_options->value_get("QuandorPath", "Error");
    const std::string modelName = m_options->value_get("GravityModel", "Error");
    auto& files = QuandorFileSystem::singleton();
    if (!files.path_exists(root)) {
        fail("The data root does not exist: " + root);
        return;
    }
    m_project = std::make_shared<GravityProject>(root, projectName);
    m_model = m_project->model_get(modelName);
    if (!m_model) {
        fail("The gravity project \"" + projectName + "\" has no model \"" + modelName + "\"");
        return;
    }
    const std::string densityIn = m_options->value_get("comboInversionDensityIn", "Error");
    const std::string densityOut = m_options->value_get("comboInversionDensityOut", "Error");
    const int32_t iterations = m_options->value_getInt32_Range("leInversionIter", 2, 1, 100);
    const int32_t radius = m_options->value_getInt32_Range("leInversionRadius", 20, 5, 100);
    const int32_t smoothRadius = m_options->value_getInt32_Range("leInversionSmoothRadius", 0, 0, 10);
    const int32_t maxLayer = m_options->value_getInt32_Range("comboInversionMaxLayer", 0, 0, 1000);
    if (!QuandorFileSystem::name_valid(densityOut)) {
        fail("Not a valid density volume name: \"" + densityOut + "\"");
        return;
    }

    // 5.–6. Measured grids, smoothed; the edge distances and their check before anything changes.
    std::array<std::shared_ptr<GravityModel_Grid>, 6> measured;
    for (size_t n = 0; n < 6; ++n) {
        auto grid = m_model->grid_get(kComponents[n]);
        if (!grid || !grid->readOk()) {
            fail(std::string("The model has no measured grid ") + kComponents[n]);
            return;
        }
        // Smoothing and the later shift of the average work on clones, so the model's own measured
        // grids are not what the job alters.
        measured[n] = grid->clone();
        measured[n]->m_values->smooth(smoothRadius);
    }
    // The Txx mask stands for all six components: the edge distance and the interior test look at
    // no other grid.
    const auto distance = measured[0]->m_valid->distance_from_edge();
    int64_t interiorCount = 0;
    const int nx = m_model->m_numX;
    const int ny = m_model->m_numY;
    // Each term is a bool, so the sum counts the nodes that pass. The test is the workers' own
    // definition of interior, and the density update is regridded from such nodes, so without one
    // there would be nothing to build it from.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            interiorCount += measured[0]->valid(i, j) && distance->get(i, j) > 5;
    if (interiorCount == 0) {
        fail("The measured grids have no node more than 5 nodes from their edge");
        return;
    }

    // Every save is made only over the save the job read: a window or job that saved the model
    // meanwhile keeps its save, and the job ends saying so.
    const auto saved = [&](const std::string& what, const std::function<void()>& write) {
        // write runs as part of save_within, so its changes to the model belong to that one save.
        // On false the job has already been marked as failed and the caller only has to return.
        if (m_model->save_within(what, write))
            return true;
        fail(m_model->save_jobFailure("The gravity model " + modelName,
                                      "The gravity model " + modelName + " could not be saved: " +
                                          m_model->save_lastRefusal()));
        return false;
    };

    // 4. Volumes (only now: an output name equal to the input updates that volume in place). The
    // volumes made here and the distance grid are one save.
    std::shared_ptr<Array_Float_3D> input, density, derivative;
    // The callback fills the three volume pointers through its reference capture, so they may be
    // used only when prepared is true.
    const bool prepared = saved("the volumes and the distance from the edge", [&] {
        input = m_model->volume_get(densityIn);
        density = m_model->volume_get(densityOut);
        derivative = m_model->volume_get("Derivative");
        // Equal pointers mean that both names lead to one volume, which needs no copy. Otherwise
        // the output starts as a copy of the input, and the iterations change only the output.
        if (density != input)
            density->copy_from(input);
        auto edge = m_model->grid_get("DistanceFromEdge");
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                edge->m_valid->put(i, j, measured[0]->m_valid->get(i, j));
                edge->m_values->put(i, j, static_cast<double>(distance->get(i, j)));
            }
        m_model->grid_save();
    });
    if (!prepared)
        return;
    prep_threads();

    // Iterations.
    double delta = 0.02;
    // delta is the mean absolute density step aimed at, and it shrinks by a fifth each time: 0.02,
    // then 0.016, then 0.0128.
    for (int32_t it = 1; it <= iterations; ++it) {
        status_Current(TomoJob_Base::format("%d of %d", it, iterations));
        // Has to come first in the iteration, because the "_Inversion" grids read below must
        // belong to the density that the previous iteration saved. The workers get the same
        // radius.
        m_model->computeForward_Integration("Inversion", radius, densityOut, false);
        std::array<std::shared_ptr<GravityModel_Grid>, 6> computed;
        std::cout << "GravityInversion_GaussSeidel::run() " << " iter " << it;
        for (size_t n = 0; n < 6; ++n) {
            computed[n] = m_model->grid_get(std::string(kComponents[n]) + "_Inversion");
            computed[n]->computeStatistics();
            // The measured average is moved to the computed one, so a constant shift between the
            // two grids counts neither in the printed error nor in the misfit the workers see.
            // computeStatistics must run before this, as m_average is read here.
            measured[n]->set_average(computed[n]->m_average);
            std::cout << " " << kComponents[n] << " error " << measured[n]->average_absolute_difference(computed[n]);
        }
        std::cout << std::endl;

        status_Current("computing derivatives");
        const auto centreZ = m_model->volume_get("PrismCenterZ");
        const auto height = m_model->volume_get("PrismHeight");
        const auto elevation = m_model->grid_get("AcquisitionElevation");
        // The inputs are handed over again in each iteration because the computed grids are
        // fetched anew. The later change pass gets only its scale and relies on the fields set
        // here.
        delayTimeJob_runWorkers(m_workers, &GravityInversion_Derivative::run, [&](GravityInversion_Derivative& w) {
            w.m_computed = computed;
            w.m_measured = measured;
            w.m_derivativeVolume = derivative;
            w.m_prismCenterZ = centreZ;
            w.m_prismHeight = height;
            w.m_density = density;
            w.m_radius = radius;
            w.m_nodeSpacing = m_model->m_size;
            w.m_toMetres = gravity_metresPerUnit(m_model->m_units);
            w.m_acquisitionElevation = elevation;
            w.m_edgeDistance = distance;
            w.m_maxLayer = maxLayer;
        });
        double absSum = 0;
        double count = 0;
        for (const auto& w : m_workers) {
            absSum += w->m_absSum;
            count += w->m_count;
        }
        // One average over all workers gives every layer the same scale. The 1e-10 keeps the
        // division defined when no prism was counted.
        const double average = m_workers.empty() ? 0 : absSum / (1e-10 + count);
        // The negated comparison also catches a NaN average, which a plain "<=" would let through
        // to the division below. Densities saved by earlier iterations stay in the model.
        if (!(average > 1e-30)) {
            fail("The misfit derivatives are all zero: no density change can be made");
            return;
        }
        // Chosen so that the average absolute derivative times scalar equals delta: an average of
        // 4 in the first iteration gives 0.02 / 4 = 0.005.
        const double scalar = delta / average;
        delta *= 0.8;
        std::cout << "GravityInversion_GaussSeidel::run() " << " iter " << it << " average_derivative " << average
                  << " change_scalar " << scalar << " delta_density " << delta << std::endl;
        delayTimeJob_runWorkers(m_workers, &GravityInversion_Derivative::change,
                                [&](GravityInversion_Derivative& w) { w.m_changeScalar = scalar; });
        // Done here after all workers have finished, since growth with depth also has to hold
        // across the borders between their layer ranges.
        density->force_increase(1.001f);
        if (!saved("the iteration's density", [&] {
                m_model->volume_put(densityOut, density);
                m_model->volume_put("Derivative", derivative);
            }))
            return;
    }
}

} // namespace Velmora
