/*
 * Edits and exports a gridded model through its named 3-D arrays. Most operations fetch the arrays
 * by name, walk the columns, skip those that are uncovered or not held (a null pointer), and work
 * down the layers. Slowness is stored as 1000 / velocity, so an edit of "Velocity" is turned into
 * one of "Slowness". Heavy work goes to BoundedRunner, split so that each job writes only its own
 * layer or columns. The layer setters, the polygon smoothers and the imports save the model
 * themselves; the other edits leave saving to the caller.
 */
#include "AANS/Tools_AANS.h"

#include "AANS/AANS_InterpolateUsingGrid_Thread.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_SmoothHorz_Thread.h"
#include "AANS/AANS_SmoothVert_Thread.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Uphole/UpholeSurvey.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "AANS/tools_aans";

std::shared_ptr<Array_Bool_2D> coverageOf(AANS_Model* model)
{
    return model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
}

// Covered columns an array lacks are skipped; the operation says so once.
void reportMissing(int64_t missing, const std::string& name)
{
    if (missing > 0)
        Errors::handle("missing columns in " + name + ": " + std::to_string(missing), __LINE__, kSource);
}

// Without insideOnly, or without a polygon, no node is skipped and the edit covers the whole grid.
// Otherwise the node's world position decides, not its index.
bool polygonSkips(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon, int32_t i, int32_t j)
{
    if (!insideOnly || !polygon)
        return false;
    return !polygon->contains(model->m_modelGrid->nodeX(i, j), model->m_modelGrid->nodeY(i, j));
}

// The nodes an edit of every layer changes, [i * ny + j]: those `usable` takes that the polygon
// keeps. Asked here once per node, on the calling thread, since a polygon serves one thread at a
// time and the layers' threads share the answer.
template <class Usable>
std::vector<char> selectedNodes(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                int32_t nx, int32_t ny, const Usable& usable)
{
    // Negative sizes are raised to zero first, since converted to size_t they would ask for an
    // enormous array.
    std::vector<char> selected(static_cast<size_t>(std::max(nx, 0)) * static_cast<size_t>(std::max(ny, 0)));
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            selected[static_cast<size_t>(i) * static_cast<size_t>(ny) + j] =
                usable(i, j) && !polygonSkips(model, insideOnly, polygon, i, j);
    return selected;
}

} // namespace

Tools_AANS::Tools_AANS() = default;

// ---- update and layer edits -----------------------------------------------------------------------

void Tools_AANS::update_slowness(AANS_Model* model, double percent, bool apply)
{
    if (!model)
        return;
    // The corrections are bounded by a factor g and its inverse h, with percent held to 5 through
    // 100: 20 allows ratios from 0.833 to 1.2, and 300 is treated as 100, allowing 0.5 to 2.
    double g = 1 + percent / 100;
    double h = 1 / g;
    if (percent < 5) {
        g = 1.05;
        h = 0.952381;
    } else if (percent > 100) {
        g = 2;
        h = 0.5;
    }
    auto weight = model->threeD_Get("Weight");
    auto change = model->threeD_Get("Change");
    auto error = model->threeD_Get("Error");
    auto slowness = model->threeD_Get("Slowness");
    const auto mask = coverageOf(model);
    const int32_t nx = std::min({weight->m_length1, change->m_length1, error->m_length1, slowness->m_length1});
    const int32_t ny = std::min({weight->m_length2, change->m_length2, error->m_length2, slowness->m_length2});
    const int32_t nz = std::min({weight->m_length3, change->m_length3, error->m_length3, slowness->m_length3});
    int64_t missing = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!mask->get(i, j))
                continue;
            // Change and Error come in as sums weighted by Weight and go out as a velocity change
            // and a mean error. The call thus uses the sums up, and they must be accumulated
            // afresh before the next one.
            float* W = weight->m_pData[i][j];
            float* C = change->m_pData[i][j];
            float* E = error->m_pData[i][j];
            float* S = slowness->m_pData[i][j];
            if (!W || !C || !E || !S) {
                ++missing;
                continue;
            }
            for (int32_t k = 0; k < nz; ++k) {
                // Written as a negation so that a NaN weight also lands here. A node with too
                // little weight keeps its slowness and gets a near-zero change and no error.
                if (!(W[k] >= 0.01f)) {
                    C[k] = 0.0001f;
                    E[k] = 0;
                    continue;
                }
                E[k] = E[k] / W[k];
                double r = static_cast<double>(C[k]) / W[k];
                if (r < h)
                    r = h;
                if (r > g)
                    r = g;
                if (apply) {
                    const double s = S[k];
                    // A ratio above 1 lowers the slowness. With a limit of 1.2, a slowness of 0.5
                    // and a ratio of 1.5 give 0.5 / 1.2 = 0.4167, so the velocity goes from 2000
                    // to 2400 and Change becomes 400.
                    const double updated = s / r;
                    C[k] = static_cast<float>(1000 / updated - 1000 / s);
                    S[k] = static_cast<float>(updated);
                } else {
                    // Without apply only the mean error is of use: the slowness stays and no
                    // change is recorded.
                    C[k] = 0;
                }
            }
        }
    reportMissing(missing, "Slowness");
}

void Tools_AANS::update_forceIncrease(AANS_Model* model, float factor, int32_t firstLayer)
{
    if (!model)
        return;
    // A factor below 1 would allow velocity to drop with depth, so it is raised to 1. The first
    // layer is at least 1 because each layer is compared with the one above it.
    factor = std::max(factor, 1.0f);
    if (firstLayer <= 0)
        firstLayer = 1;
    auto slowness = model->threeD_Get("Slowness");
    const auto mask = coverageOf(model);
    const int32_t nz = std::min(model->m_nodeCountZ, slowness->m_length3);
    int64_t funky = 0;
    for (int32_t i = 0; i < std::min(slowness->m_length1, mask->m_length1); ++i)
        for (int32_t j = 0; j < std::min(slowness->m_length2, mask->m_length2); ++j) {
            float* s = slowness->m_pData[i][j];
            if (!mask->get(i, j) || !s || nz < 1)
                continue;
            // The top node is repaired first, to a velocity of 2000, since a NaN there would pass
            // into the layers below.
            if (!std::isfinite(s[0])) {
                s[0] = 0.5f;
                ++funky;
            }
            for (int32_t k = firstLayer; k < nz; ++k) {
                const float v = 1000.0f / s[k];
                // The layer above has already been corrected, so the rule carries on down the
                // column and the loop must run from the top. With a factor of 1.02, 1900 below
                // 2000 becomes 2040, while 2500 stays. A value that is not finite takes the
                // smallest velocity allowed.
                float u = 1000.0f / s[k - 1] * factor;
                if (std::isfinite(v))
                    u = std::max(u, v);
                else
                    ++funky;
                s[k] = 1000.0f / u;
            }
        }
    if (funky != 0)
        std::cout << "Tools_aans::update_forceIncrease numFunky " << funky << std::endl;
}

void Tools_AANS::update_SetLayerVel(AANS_Model* model, int32_t first, double velocityFirst, int32_t last,
                                    double velocityLast)
{
    if (!model)
        return;
    // The range is cut to the model before the ramp is laid out, so the end velocities apply at
    // the cut ends: in a model of 101 layers, a last layer of 200 puts velocityLast at layer 100.
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    if (first <= last && velocityFirst > 0 && velocityLast > 0) {
        const float t = static_cast<float>(1000 / velocityFirst);
        float step = 0;
        float base = t;
        if (first < last) {
            // The ramp is linear in slowness, not in velocity. From 1000 at layer 0 to 2000 at
            // layer 10 the step is -0.05, and layer 5 gets 0.75, a velocity of 1333 and not 1500.
            // A single layer takes velocityFirst alone.
            step = (static_cast<float>(1000 / velocityLast) - t) / static_cast<float>(last - first);
            base = t - first * step;
        }
        // Every held column is set, whatever the coverage mask says.
        auto slowness = model->threeD_Get("Slowness");
        for (int32_t i = 0; i < slowness->m_length1; ++i)
            for (int32_t j = 0; j < slowness->m_length2; ++j)
                if (float* s = slowness->m_pData[i][j])
                    for (int32_t k = first; k <= std::min(last, slowness->m_length3 - 1); ++k)
                        s[k] = k * step + base;
    }
    model->threeD_save();
}

void Tools_AANS::update_SetLayer(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                 const std::string& name, int32_t first, double valueFirst, int32_t last,
                                 double valueLast)
{
    if (!model)
        return;
    std::string target = name;
    // The end values are inverted before the ramp is built, so a velocity edit is linear in
    // slowness too.
    if (name == "Velocity") {
        target = "Slowness";
        valueFirst = 1000 / valueFirst;
        valueLast = 1000 / valueLast;
    }
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    float step = 0;
    // A single layer takes the mean of both end values, unlike update_SetLayerVel, which takes the
    // first. For velocities it is the mean slowness: 1000 and 2000 give 0.75, or 1333. An empty
    // range writes nothing, yet the model is still saved.
    float base = static_cast<float>((valueFirst + valueLast) / 2);
    if (first < last) {
        step = static_cast<float>(valueLast - valueFirst) / static_cast<float>(last - first);
        base = static_cast<float>(valueFirst) - first * step;
    }
    auto array = model->threeD_Get(target);
    for (int32_t i = 0; i < std::min(array->m_length1, model->m_modelGrid->m_nodeCountX); ++i)
        for (int32_t j = 0; j < std::min(array->m_length2, model->m_modelGrid->m_nodeCountY); ++j) {
            if (polygonSkips(model, insideOnly, polygon, i, j))
                continue;
            float* c = array->m_pData[i][j];
            if (!c || last < first)
                continue;
            for (int32_t k = first; k <= std::min(last, array->m_length3 - 1); ++k)
                c[k] = k * step + base;
        }
    model->threeD_save();
}

void Tools_AANS::update_derivatives(AANS_Model* model, bool flag)
{
    if (!model)
        return;
    const char* names[4] = {"Prior_Minus0", "Prior_Minus1", "Prior_Minus2", "Prior_Minus3"};
    // Moves the history back by one slot, oldest first: 2 into 3, 1 into 2, 0 into 1. In the
    // opposite order slot 0 would be copied through all the others. Slots that do not exist yet
    // are passed over, and slot 0 is free for the current slowness once the loop is done.
    for (int n = 2; n >= 0; --n)
        if (model->decimated_exists(5, names[n]))
            model->decimated_get(5, names[n + 1])->copy_sparse(model->decimated_get(5, names[n]));
    model->decimated_get(5, "Prior_Minus0", "Slowness");
    if (flag && model->decimated_exists(5, "Prior_Minus3"))
        for (const char* name : names)
            model->decimated_get(5, name);
}

void Tools_AANS::checkCoverageArrayConsistency(AANS_Model* model)
{
    // This only prints and repairs nothing. Callers go on with their edit whatever it finds.
    if (!model)
        return;
    const auto mask = coverageOf(model);
    for (const auto& name : model->threeD_List()) {
        if (name == "Velocity")
            continue;
        auto array = model->threeD_Get(name);
        bool bad = false;
        for (int32_t i = 0; i < array->m_length1 && !bad; ++i)
            for (int32_t j = 0; j < array->m_length2 && !bad; ++j) {
                // The rule is that an array holds a column exactly where the mask covers it; a
                // column held without coverage is a mismatch as much as a covered one not held.
                // The search ends at the first mismatch, giving one message per array.
                const bool held = array->m_pData[i][j] != nullptr;
                const bool covered = i < mask->m_length1 && j < mask->m_length2 && mask->get(i, j);
                bad = held != covered;
            }
        // The loop above ends at the array's own size, so covered nodes beyond that size need this
        // second look.
        for (int32_t i = 0; i < mask->m_length1 && !bad; ++i)
            for (int32_t j = 0; j < mask->m_length2 && !bad; ++j)
                bad = mask->get(i, j) && (i >= array->m_length1 || j >= array->m_length2);
        if (bad)
            std::cout << "Tools_VNS::checkCoverageArrayConsistency ERROR " << name << std::endl;
    }
}

void Tools_AANS::checkElevations(AANS_Model* model)
{
    if (!model)
        return;
    const auto mask = coverageOf(model);
    const auto elevation = model->grid_get("Elevation");
    // The starting extremes lie far outside ordinary elevations and are printed unchanged when no
    // node is covered.
    double minElevation = 100000;
    double maxElevation = -100000;
    int64_t minUpper = 100000000;
    int64_t maxUpper = -100000000;
    for (int32_t i = 0; i < std::min(mask->m_length1, elevation->m_length1); ++i)
        for (int32_t j = 0; j < std::min(mask->m_length2, elevation->m_length2); ++j) {
            if (!mask->get(i, j))
                continue;
            const double e = elevation->m_data[i][j];
            minElevation = std::min(minElevation, e);
            maxElevation = std::max(maxElevation, e);
            if (model->m_nodeSpacingZ > 0) {
                // Counts the spacings from the model's top down to the surface: with a top of 500,
                // a surface at 430 and a spacing of 20, 3.5 becomes 3. A negative index means the
                // surface stands at least one full spacing above the model.
                const double x = (model->m_maximumZ - e) / model->m_nodeSpacingZ;
                // The clamp comes before the conversion because casting a double outside the int64
                // range is undefined; a value that is not finite counts as 0.
                const int64_t upper = std::isfinite(x) ? static_cast<int64_t>(std::clamp(x, -1e15, 1e15)) : 0;
                minUpper = std::min(minUpper, upper);
                maxUpper = std::max(maxUpper, upper);
            }
        }
    std::cout << "Tools_AANS::checkElevations " << "   minUpperIndex   " << minUpper << "   maxUpperIndex   " << maxUpper
              << "   min elevation   " << minElevation << "   max elevation   " << maxElevation << "   max model Z   "
              << model->m_maximumZ << "   min model Z   "
              << model->m_maximumZ - (model->m_nodeCountZ - 1) * model->m_nodeSpacingZ << std::endl;
}

// ---- smoothing ------------------------------------------------------------------------------------

void Tools_AANS::smoothHorz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius, const std::string& name,
                            const std::string* weightName)
{
    if (!model)
        return;
    // Cleared first so that nodes no worker reaches read 0 and not the radius of an earlier
    // smoothing.
    model->threeD_Get("SmoothRadius")->clear(0.0f);
    auto array = model->threeD_Get(name);
    // The workers get raw pointers into this array, so this handle must outlive the run below.
    std::shared_ptr<Partial3D_Float> weight = weightName ? model->threeD_Get(*weightName) : nullptr;
    std::atomic<int64_t> missing{0};
    std::vector<std::unique_ptr<AANS_SmoothHorz_Thread>> workers;
    const int32_t nz = model->m_nodeCountZ;
    for (int32_t k = 0; k < nz; ++k) {
        workers.push_back(std::make_unique<AANS_SmoothHorz_Thread>(k, model, name, maximumRadius, minimumRadius));
        workers.back()->m_missing = &missing;
        if (weight) {
            workers.back()->m_weight = weight->m_pData;
            workers.back()->m_weightLength3 = weight->m_length3;
        }
    }
    // One lane per thread, each taking the next layer until none is left and smoothing it with a
    // gap filler the lane keeps, so that a thread makes it once, not once per layer; the gap
    // fillers are kept for the next smoothing too, whose lanes would otherwise make them and
    // fault them in again at the same time, every lane in its first layer.
    const int32_t lanes = std::min(nz, BoundedRunner::cap());
    std::atomic<int32_t> next{0};
    BoundedRunner::run(lanes, lanes, [&](int32_t) {
        auto held = AANS_SmoothHorz_Thread::keptScratch().take();
        AANS_SmoothHorz_Thread::Scratch& scratch = *held;
        // The shared counter hands each layer to exactly one lane, and a lane that finishes early
        // simply takes more layers. Lanes end when the counter reaches nz.
        for (int32_t k = next.fetch_add(1); k < nz; k = next.fetch_add(1)) {
            try {
                if (weight)
                    workers[k]->run_weight(scratch);
                else
                    workers[k]->run(scratch);
            } catch (...) {
                // As the runner does: no layer starts after one failed.
                next.store(nz);
                throw;
            }
        }
        // Measured while the lane still holds the gap filler; after the move it is no longer this
        // lane's. A lane that threw does not get here, so its half-used filler is dropped and not
        // kept.
        const size_t bytes = scratch.bytes();
        AANS_SmoothHorz_Thread::keptScratch().giveBack(std::move(held), bytes);
    });
    reportMissing(missing.load(), name);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                    const std::string& name)
{
    smoothHorz(model, maximumRadius, minimumRadius, name, nullptr);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                    const std::string& name, const std::string& weightName)
{
    smoothHorz(model, maximumRadius, minimumRadius, name, &weightName);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t radius, const std::string& name)
{
    // With both limits equal the radius stays the same at every depth, for radii from 1 to 100.
    // The worker caps its lower limit at 100, so a radius of 150 still shrinks with depth towards
    // 100.
    smoothHorz(model, radius, radius, name, nullptr);
}

void Tools_AANS::smoothVert(AANS_Model* model, const std::string& name, const std::string* weightName,
                            int32_t verticalHalfWindow, int32_t horizontalRadius, float verticalWeight)
{
    if (!model)
        return;
    checkCoverageArrayConsistency(model);
    if (weightName)
        checkCoverageArrayConsistency(model);
    auto array = model->threeD_Get(name);
    // The workers read this copy and write the array itself. Reading the array directly would mix
    // values already smoothed by other layers into the means, with results that depend on timing.
    auto copy = array->clone();
    std::shared_ptr<Partial3D_Float> weight = weightName ? model->threeD_Get(*weightName) : nullptr;
    std::atomic<int64_t> missing{0};
    const int32_t nz = std::min(model->m_nodeCountZ, array->m_length3);
    std::vector<std::unique_ptr<AANS_SmoothVert_Thread>> workers;
    for (int32_t k = 0; k < nz; ++k) {
        auto w = std::make_unique<AANS_SmoothVert_Thread>(k, model, name, verticalHalfWindow, horizontalRadius,
                                                          verticalWeight);
        // These are raw pointers into arrays held by the local handles above, which stay in scope
        // until the run has ended.
        w->m_source = copy->m_pData;
        w->m_target = array->m_pData;
        w->m_weight = weight ? weight->m_pData : nullptr;
        w->m_nx = std::min(array->m_length1, model->m_modelGrid->m_nodeCountX);
        w->m_ny = std::min(array->m_length2, model->m_modelGrid->m_nodeCountY);
        // The window ends where the shorter of the two arrays ends, so no weight is read past its
        // last layer.
        w->m_nz = weight ? std::min(nz, weight->m_length3) : nz;
        w->m_missing = &missing;
        workers.push_back(std::move(w));
    }
    BoundedRunner::run(nz, [&](int32_t k) {
        if (weight)
            workers[k]->run_weight();
        else
            workers[k]->run();
    });
    reportMissing(missing.load(), name);
}

void Tools_AANS::update_SmoothV(AANS_Model* model, const std::string& name, int32_t verticalHalfWindow,
                                int32_t horizontalRadius, float verticalWeight)
{
    smoothVert(model, name, nullptr, verticalHalfWindow, horizontalRadius, verticalWeight);
}

void Tools_AANS::update_SmoothV_Weight(AANS_Model* model, const std::string& name, const std::string& weightName,
                                       int32_t verticalHalfWindow, float verticalWeight)
{
    // The horizontal radius is fixed at 1, so each mean takes in at most 3 by 3 columns.
    smoothVert(model, name, &weightName, verticalHalfWindow, 1, verticalWeight);
}

void Tools_AANS::update_SmoothH(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                const std::string& name, int32_t first, int32_t radiusFirst, int32_t last,
                                int32_t radiusLast, const Progress& progress)
{
    if (!model)
        return;
    // Velocity is smoothed as slowness, so the result is a mean of slownesses and not of
    // velocities.
    auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    checkCoverageArrayConsistency(model);
    const auto mask = coverageOf(model);
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    float f = 0;
    // The radius runs linearly from the first layer to the last and is rounded per layer: from 2
    // at layer 0 to 7 at layer 10, layer 5 has 4.5 and uses 5. A single layer uses the mean of
    // both radii.
    float b = (radiusFirst + radiusLast) / 2.0f;
    if (first < last) {
        f = static_cast<float>(radiusLast - radiusFirst) / static_cast<float>(last - first);
        b = radiusFirst - first * f;
    }
    const int32_t nx = std::min({array->m_length1, mask->m_length1, model->m_modelGrid->m_nodeCountX});
    const int32_t ny = std::min({array->m_length2, mask->m_length2, model->m_modelGrid->m_nodeCountY});
    // An empty range, or one that starts below the array, gives zero layers; nothing is smoothed,
    // but the model is still saved.
    const int32_t layers = std::max(0, std::min(last, array->m_length3 - 1) - first + 1);
    // Decides which nodes may contribute to a mean, while `edited` decides which are written.
    // Nodes outside the polygon therefore still feed the means just inside its edge.
    const auto usable = [&](int32_t i, int32_t j) { return mask->get(i, j) && array->m_pData[i][j] != nullptr; };
    const std::vector<char> edited =
        layers > 0 ? selectedNodes(model, insideOnly, polygon, nx, ny, usable) : std::vector<char>();
    // Each layer reads only a copy of itself and writes only itself: the layers run side by side.
    std::atomic<int64_t> done{0};
    if (progress && layers > 0)
        progress(0, layers);
    BoundedRunner::run(layers, [&](int32_t n) {
        const int32_t k = first + n;
        const int32_t t = static_cast<int32_t>(k * f + b + 0.5f);
        // A layer whose radius rounds to zero is left as it is, though it still counts towards the
        // progress.
        if (t > 0 && nx > 0 && ny > 0) {
            const auto at = [ny](int32_t i, int32_t j) { return static_cast<size_t>(i) * static_cast<size_t>(ny) + j; };
            // A snapshot of the layer, since the loop below overwrites nodes that later means
            // still need.
            std::vector<float> layer(static_cast<size_t>(nx) * static_cast<size_t>(ny));
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j)
                    layer[at(i, j)] = usable(i, j) ? array->m_pData[i][j][k] : 0.0f;
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j) {
                    if (!edited[at(i, j)])
                        continue;
                    double sum = 0;
                    double sumW = 0;
                    for (int32_t ii = std::max(i - t, 0); ii <= std::min(i + t, nx - 1); ++ii)
                        for (int32_t jj = std::max(j - t, 0); jj <= std::min(j + t, ny - 1); ++jj) {
                            if (!usable(ii, jj))
                                continue;
                            // Distance is counted in steps along the grid: a direct neighbour
                            // weighs 1/2, and both a diagonal one and one two steps away weigh
                            // 1/3.
                            const double w = 1.0 / (std::abs(i - ii) + std::abs(j - jj) + 1);
                            sum += w * layer[at(ii, jj)];
                            sumW += w;
                        }
                    array->m_pData[i][j][k] = static_cast<float>(sum / (sumW + 1e-12));
                }
        }
        // Called from the runner's threads, so the callback must stand being entered by several at
        // once. Each count from 1 to layers is passed once, but a higher one can arrive before a
        // lower one.
        if (progress)
            progress(done.fetch_add(1) + 1, layers);
    });
    model->threeD_save();
}

void Tools_AANS::update_SmoothV(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                const std::string& name, int32_t first, int32_t last, int32_t verticalHalfWindow,
                                float verticalWeight, const Progress& progress)
{
    if (!model)
        return;
    checkCoverageArrayConsistency(model);
    auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    const auto mask = coverageOf(model);
    // The limits keep the weighting meaningful: at 0.05 a node one layer away weighs 1/21 and the
    // node itself dominates, while at 20 it weighs 20/21, close to a plain mean.
    const double h = std::clamp(static_cast<double>(verticalWeight), 0.05, 20.0);
    const int32_t a = std::max(0, verticalHalfWindow);
    const int32_t nz = std::min(model->m_nodeCountZ, array->m_length3);
    const int32_t nx = std::min(array->m_length1, mask->m_length1);
    const int32_t ny = std::min(array->m_length2, mask->m_length2);
    const std::vector<char> edited = selectedNodes(model, insideOnly, polygon, nx, ny, [&](int32_t i, int32_t j) {
        return array->m_pData[i][j] != nullptr && mask->get(i, j);
    });
    // Each column reads only a copy of itself and writes only itself: the rows of columns run
    // side by side.
    std::atomic<int64_t> done{0};
    if (progress && nx > 0)
        progress(0, nx);
    BoundedRunner::run(std::max(nx, 0), [&](int32_t i) {
        // One buffer serves all columns of this row; each row has its own, so the threads share
        // none.
        std::vector<float> column(static_cast<size_t>(std::max(nz, 0)));
        for (int32_t j = 0; j < ny; ++j) {
            if (!edited[static_cast<size_t>(i) * static_cast<size_t>(ny) + j])
                continue;
            float* c = array->m_pData[i][j];
            // The whole column is copied, not just the range first to last, because windows near
            // the ends of the range read layers beyond it. Only layers within the range are
            // written.
            std::copy(c, c + nz, column.begin());
            for (int32_t k = std::max(first, 0); k <= std::min(last, nz - 1); ++k) {
                double sum = 0;
                double sumW = 0;
                for (int32_t g = std::max(k - a, 0); g <= std::min(k + a, nz - 1); ++g) {
                    const double w = h / (std::abs(g - k) + h);
                    sum += w * column[g];
                    sumW += w;
                }
                c[k] = static_cast<float>(sum / (sumW + 1e-10));
            }
        }
        if (progress)
            progress(done.fetch_add(1) + 1, nx);
    });
    model->threeD_save();
}

// ---- statics and vertical profiles ---------------------------------------------------------------

bool Tools_AANS::computeStatics(AANS_Model* model, const std::shared_ptr<Table>& table, const std::string& column,
                                bool addResidual, double residualScalar, double replacementVelocity)
{
    if (!model || !table)
        return false;
    // The negated test also refuses NaN, which a plain comparison with zero would let through.
    if (!(replacementVelocity > 0)) {
        Errors::handle("bad replacement velocity", __LINE__, kSource);
        return false;
    }
    const auto x = table->column_index("Easting", DataType::Float64);
    const auto y = table->column_index("Northing", DataType::Float64);
    const auto e = table->column_index("Elevation", DataType::Float64);
    const auto d = table->column_index("Depth", DataType::Float64);
    const auto killed = table->column_index("Killed", DataType::Int64);
    const auto finalDatum = table->column_index("Datum_Final", DataType::Float64);
    const auto intermediate = table->column_index("Datum_Intermediate", DataType::Float64);
    const auto out = table->column_index(column, DataType::Float64);
    // The residual is optional: a negative index makes the loop leave it out even when addResidual
    // is set.
    const int32_t residual = table->column_indexIfValid("AANS_Residual", -1);
    constexpr int32_t n = 100;
    auto elevations = Array_Float_1D::instance(n);
    auto values = Array_Float_1D::instance(n);
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        // Written before anything can skip the row, so killed rows and rows without a profile end
        // up with -9999 and not with an old value.
        table->putDouble(r, out, -9999);
        if (table->getInt32(r, killed) != 0)
            continue;
        const double depth = table->getDouble(r, d);
        const double surface = table->getDouble(r, e);
        // The time starts at the bottom of the hole: a surface of 430 and a depth of 15 start at
        // 415. A negative depth counts as none, and depths are capped at 10000.
        const double start = depth >= 0 ? surface - std::min(depth, 10000.0) : surface;
        const double F = table->getDouble(r, finalDatum);
        const double I = table->getDouble(r, intermediate);
        // The samples are evenly spaced from the start to the intermediate datum, both included,
        // which makes 99 intervals.
        for (int32_t k = 0; k < n; ++k)
            elevations->m_data[k] = static_cast<float>(start + k * (I - start) / (n - 1));
        if (!model->threeD_verticalProfile("Slowness", table->getDouble(r, x), table->getDouble(r, y), elevations,
                                           values, false))
            continue;
        // Trapezoid rule: each interval's length times the mean slowness of its ends. The length
        // is taken as positive, so the time is too, even where the datum lies above the start.
        double t = 0;
        for (int32_t k = 0; k < n - 1; ++k)
            t += std::fabs(static_cast<double>(elevations->m_data[k]) - elevations->m_data[k + 1]) *
                 (static_cast<double>(values->m_data[k]) + values->m_data[k + 1]) / 2;
        // Removes the time through the model and adds the time from the intermediate to the final
        // datum at the replacement velocity. From 430 down to 330 at slowness 0.5, t is 50; with a
        // final datum of 500 and a velocity of 2000 the fill is 85, and the static is 35.
        double value = (F - I) * 1000 / replacementVelocity - t;
        if (addResidual && residual >= 0)
            value += table->getDouble(r, static_cast<size_t>(residual)) * residualScalar;
        table->putDouble(r, out, value);
    }
    return true;
}

bool Tools_AANS::computeStatics(AANS_Model* model, const std::string& column, bool tie, double tieValue,
                                bool addResidual, double residualScalar, double replacementVelocity)
{
    if (!model)
        return false;
    // Checked here too, so that a refused velocity is reported once, not once per table.
    if (!(replacementVelocity > 0)) {
        Errors::handle("bad replacement velocity", __LINE__, kSource);
        return false;
    }
    // Both tables are computed before the results are combined, so a failure on the shots does not
    // keep the stations from being done.
    const bool shots =
        computeStatics(model, model->m_shotTable, column, addResidual, residualScalar, replacementVelocity);
    const bool stations =
        computeStatics(model, model->m_stationTable, column, addResidual, residualScalar, replacementVelocity);
    // Runs only after both tables hold their own values, since it works across the two. The -9999
    // marks lie outside the limits of -2000 and 3000 passed here. The tie comes last and so acts
    // on the interpolated column.
    Interpolator_Geometry(300, model->m_shotTable, model->m_stationTable).interpolate(column, -2000, 3000, "", 0, 0);
    if (tie)
        model->geom_tieColumns(tieValue, column, -999, 1999);
    return shots && stations;
}

bool Tools_AANS::verticalProfile_Create(AANS_Model* model, const std::string& name, int32_t sampleCount,
                                        double spacing)
{
    if (!model)
        return false;
    // The name becomes part of a path; the spacing divides the survey extent.
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad profile collection name \"" + name + "\"", __LINE__, kSource);
        return false;
    }
    if (!(spacing > 0) || sampleCount < 2) {
        Errors::handle("bad profile spacing or sample count", __LINE__, kSource);
        return false;
    }
    // An empty folder gives the collection an empty path. The profiles are then still built, but
    // the save at the end is skipped and the result is still true.
    const std::string folder = model->path_sub("VerticalProfiles");
    VerticalProfile_Collection collection(name, folder.empty() ? std::string() : folder + "/" + name, sampleCount,
                                          spacing);
    auto bx = std::make_shared<Bounds>();
    auto by = std::make_shared<Bounds>();
    // Both tables feed the same pair of bounds, and the validity test follows only after the
    // second.
    Table::ranges(model->m_shotTable, bx, by);
    Table::ranges(model->m_stationTable, bx, by);
    if (bx->m_valid && by->m_valid) {
        // The cast cuts towards zero, and the extra node on each side makes up for that with
        // either sign. With a spacing of 1000, 1250 to 3980 gives nodes 0 to 4, and a minimum of
        // -1250 gives node -2.
        const auto i0 = static_cast<int64_t>(bx->m_min / spacing) - 1;
        const auto i1 = static_cast<int64_t>(bx->m_max / spacing) + 1;
        const auto j0 = static_cast<int64_t>(by->m_min / spacing) - 1;
        const auto j1 = static_cast<int64_t>(by->m_max / spacing) + 1;
        auto elevations = Array_Float_1D::instance(static_cast<uint64_t>(sampleCount));
        auto values = Array_Float_1D::instance(static_cast<uint64_t>(sampleCount));
        for (int64_t i = i0; i <= i1; ++i)
            for (int64_t j = j0; j <= j1; ++j) {
                const double x = static_cast<double>(i) * spacing;
                const double y = static_cast<double>(j) * spacing;
                const float top = model->grid_value("Elevation", x, y);
                // The elevations go in unfilled here and are read after the call. A position
                // without a slowness profile gets no location in the collection.
                if (!model->threeD_verticalProfile("Slowness", x, y, elevations, values, true))
                    continue;
                auto location = collection.add(x, y, top);
                auto velocity = location->array_get("Velocity");
                auto elevation = location->array_get("Elevation");
                // Must come before the Weight and Count look-ups below, which reuse the same
                // `values` buffer and would overwrite the slowness.
                for (int32_t k = 0; k < sampleCount; ++k) {
                    velocity->m_data[k] = 1000.0f / values->m_data[k];
                    elevation->m_data[k] = elevations->m_data[k];
                }
                // A model without the sums has zeros there: read as such, not made (two arrays of
                // the model's size) only to be read.
                for (const char* array : {"Weight", "Count"})
                    if (!model->threeD_Exists(array))
                        location->array_get(array);
                    else if (model->threeD_verticalProfile(array, x, y, elevations, values, false))
                        std::copy(values->m_data, values->m_data + sampleCount, location->array_get(array)->m_data);
            }
    }
    if (!collection.m_path.empty())
        collection.save();
    return true;
}

// ---- velocities from outside data -----------------------------------------------------------------

namespace {

// Every covered column that the array holds, with its world position and surface elevation;
// visit(i, j, x, y, surface, column). Columns the array lacks are counted and reported once.
template <typename Visit>
void forCoveredColumns(AANS_Model* model, Partial3D_Float& array, const std::string& name, Visit&& visit)
{
    const auto mask = coverageOf(model);
    const auto elevation = model->grid_get("Elevation");
    const ModelGrid& grid = *model->m_modelGrid;
    // The target array does not limit the range: a covered column beyond its size counts as
    // missing, like one it does not hold.
    const int32_t nx = std::min({grid.m_nodeCountX, mask->m_length1, elevation->m_length1});
    const int32_t ny = std::min({grid.m_nodeCountY, mask->m_length2, elevation->m_length2});
    int64_t missing = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!mask->get(i, j))
                continue;
            float* column = i < array.m_length1 && j < array.m_length2 ? array.m_pData[i][j] : nullptr;
            if (!column) {
                ++missing;
                continue;
            }
            // The visits run one after another on the calling thread, row by row. Visitors may
            // therefore keep plain local state, as several of those below do.
            visit(i, j, grid.nodeX(i, j), grid.nodeY(i, j), static_cast<double>(elevation->m_data[i][j]), column);
        }
    reportMissing(missing, name);
}

// The blend rules of one node; false when none selects it.
bool blendValue(double d, double shallowDepth, float shallowValue, bool extendUp, double deepDepth, float deepValue,
                bool extendDown, float& value)
{
    // The rules run in order and a later one overwrites an earlier one. With 0 at depth 20 and 1
    // at depth 100, a depth of 60 gives 0.5; a depth of 10 gives 0 with extendUp and is not
    // selected without it. When the shallow depth exceeds the deep one, the ramp never applies.
    bool selected = false;
    if (extendUp && d <= shallowDepth) {
        value = shallowValue;
        selected = true;
    }
    if (extendDown && d >= deepDepth) {
        value = deepValue;
        selected = true;
    }
    if (shallowDepth <= d && d <= deepDepth) {
        // Equal depths leave no ramp: the shallow value holds at the depth itself.
        value = deepDepth > shallowDepth ? static_cast<float>(shallowValue + (d - shallowDepth) *
                                                                                  (deepValue - shallowValue) /
                                                                                  (deepDepth - shallowDepth))
                                         : shallowValue;
        selected = true;
    }
    return selected;
}

void blend(AANS_Model* model, double shallowDepth, float shallowValue, bool extendUp, double deepDepth,
           float deepValue, bool extendDown, const std::function<double(double, double)>& decay)
{
    auto b = model->threeD_Get("BlendFunction");
    const int32_t nz = std::min(model->m_nodeCountZ, b->m_length3);
    forCoveredColumns(model, *b, "BlendFunction", [&](int32_t, int32_t, double x, double y, double surface, float* c) {
        // The decay depends only on the position, so it is asked once per column. Without a decay
        // function the weight is 1.
        const double w = decay ? decay(x, y) : 1.0;
        for (int32_t k = 0; k < nz; ++k) {
            const double d = surface - (model->m_maximumZ - k * model->m_nodeSpacingZ);
            float value = 0;
            // Nodes that no rule selects keep what they held, so several blends can be laid over
            // each other.
            if (blendValue(d, shallowDepth, shallowValue, extendUp, deepDepth, deepValue, extendDown, value))
                c[k] = static_cast<float>(value * w);
        }
    });
}

// The value written for an interpolated v: slowness in the velocity form, else v itself.
float importValue(double v, bool velocityForm)
{
    if (!velocityForm)
        return static_cast<float>(v);
    // Velocities below 100 are treated as 100, whose slowness is 10, so zero or negative ones
    // cannot give an infinite or negative slowness. A velocity of 2500 gives 0.4.
    return v < 100 ? 10.0f : static_cast<float>(1000 / v);
}

// The selected nodes of one column (surface elevation given) set from value(z).
template <typename Value>
void importColumn(const AANS_Model& model, int32_t nz, double surface, float* c, bool modifyAbove, bool modifyBelow,
                  double depth, bool velocityForm, Value&& value)
{
    for (int32_t k = 0; k < nz; ++k) {
        const double z = model.m_maximumZ - k * model.m_nodeSpacingZ;
        const double d = surface - z;
        // A node exactly at the depth belongs to both sides. With both flags set every node is
        // written, with neither none, and value(z) is asked only for the nodes to be written.
        if ((modifyAbove && d <= depth) || (modifyBelow && d >= depth))
            c[k] = importValue(value(z), velocityForm);
    }
}

// The import loop shared by the point and the volume interpolators: prepare(i, j, x, y) once per
// column, then value(z) for every selected node.
template <typename Prepare, typename Value>
void importColumns(AANS_Model* model, Partial3D_Float& target, const std::string& name, bool modifyAbove,
                   bool modifyBelow, double depth, const char* label, Prepare&& prepare, Value&& value)
{
    const bool velocityForm = name == "Velocity";
    const int32_t nz = std::min(model->m_nodeCountZ, target.m_length3);
    const int32_t nx = model->m_modelGrid->m_nodeCountX;
    int32_t row = -1;
    forCoveredColumns(model, target, name, [&](int32_t i, int32_t j, double x, double y, double surface, float* c) {
        // Prints once for every tenth row, at its first covered and held column; a row without one
        // prints nothing.
        if (i != row && i % 10 == 0)
            std::cout << label << i << " " << nx << std::endl;
        row = i;
        // Has to run before the values of this column are asked for, since value may depend on a
        // location set here. That dependence is why these columns are handled one at a time.
        prepare(i, j, x, y);
        importColumn(*model, nz, surface, c, modifyAbove, modifyBelow, depth, velocityForm,
                     [&](double z) { return value(x, y, z); });
    });
}

} // namespace

void Tools_AANS::blend_simple(AANS_Model* model, double shallowDepth, float shallowValue, bool extendUp,
                              double deepDepth, float deepValue, bool extendDown)
{
    if (!model)
        return;
    blend(model, shallowDepth, shallowValue, extendUp, deepDepth, deepValue, extendDown, nullptr);
}

void Tools_AANS::blend_simple(AANS_Model* model, double shallowDepth, float shallowValue, bool extendUp,
                              double deepDepth, float deepValue, bool extendDown,
                              const std::shared_ptr<UpholeSurvey>& uphole, double decayDistance)
{
    if (!model || !uphole)
        return;
    // The survey would report a bad length once per column.
    if (!(decayDistance > 0) || !std::isfinite(decayDistance)) {
        Errors::handle("Bad decay length", __LINE__, kSource);
        return;
    }
    double decayMax = 0;
    blend(model, shallowDepth, shallowValue, extendUp, deepDepth, deepValue, extendDown, [&](double x, double y) {
        // The largest weight is tracked only for the message at the end; a value near zero there
        // shows that the blend had little effect anywhere.
        const double w = uphole->get_blend_decay(x, y, decayDistance);
        decayMax = std::max(decayMax, w);
        return w;
    });
    std::cout << "Tools_AANS::blend_simple decaymax " << decayMax << std::endl;
}

void Tools_AANS::blend_UpholeSurvey(AANS_Model* model, const std::shared_ptr<UpholeSurvey>& uphole,
                                    double surfaceFraction, double maxDepth, double depthFraction)
{
    if (!model || !uphole)
        return;
    auto s = model->threeD_Get("Slowness");
    const int32_t nz = std::min(model->m_nodeCountZ, s->m_length3);
    bool first = true;
    bool anyLeft = false;
    forCoveredColumns(model, *s, "Slowness", [&](int32_t, int32_t, double x, double y, double surface, float* c) {
        for (int32_t k = 0; k < nz; ++k) {
            const double d = surface - (model->m_maximumZ - k * model->m_nodeSpacingZ);
            // Skips the node at maxDepth itself as well as those below it. It also means that
            // maxDepth is above zero wherever the division by it is reached.
            if (!(d < maxDepth))
                continue;
            bool left = false;
            const double v = uphole->velocityAtDepth_quiet(x, y, d, 1000, left);
            // The flag is gathered over all nodes, so a lack of data is reported once and not per
            // node.
            anyLeft = anyLeft || left;
            const double t = v > 100 ? 1000 / v : 10;
            // The uphole share runs linearly from surfaceFraction at the surface towards
            // depthFraction at maxDepth, and nodes above the surface take surfaceFraction. With 1
            // and 0 over 100, a depth of 25 gives 0.75: a slowness of 0.5 and an uphole slowness
            // of 1 blend to 0.875.
            const double f = d >= 0 ? surfaceFraction + (depthFraction - surfaceFraction) * d / maxDepth
                                    : surfaceFraction;
            const float before = c[k];
            c[k] = static_cast<float>((1 - f) * c[k] + f * t);
            // Only the first column visited is printed, as a sample of the blend.
            if (first)
                std::cout << "Tools_AANS::blend_UpholeSurvey " << " depth " << d << " upholeVel " << std::max(v, 100.0)
                          << " fraction " << f << " currSlow " << before << " s " << c[k] << std::endl;
        }
        first = false;
    });
    if (anyLeft)
        Errors::handle("No data", __LINE__, kSource);
}

bool Tools_AANS::interpolate3D(AANS_Model* model, const std::string& name,
                               const std::shared_ptr<Interpolator3D>& interpolator, bool modifyAbove,
                               bool modifyBelow, double depth, const Progress& progress)
{
    if (!model || !interpolator)
        return false;
    model->threeD_Get("NodeZ");
    const bool velocityForm = name == "Velocity";
    const std::string arrayName = velocityForm ? "Slowness" : name;
    // Filled as a copy and put in place whole: whoever reads the model meanwhile sees the array
    // as it was, and a fill that stops leaves it so.
    auto target = model->threeD_Get(arrayName)->clone();
    const int32_t nz = std::min(model->m_nodeCountZ, target->m_length3);
    struct Column {
        double x, y, surface;
        float* values;
    };
    // The columns are collected first so that the runner can address them by number. Each entry
    // points into the copied array, which must stay alive and keep its storage until the run ends.
    std::vector<Column> columns;
    forCoveredColumns(model, *target, name, [&](int32_t, int32_t, double x, double y, double surface, float* c) {
        columns.push_back({x, y, surface, c});
    });
    // Columns are independent and the interpolator's queries change nothing, so the columns share
    // the smoothing's bounded runner; each writes only its own nodes, which keeps the result that
    // of one thread, bit for bit.
    const int64_t total = static_cast<int64_t>(columns.size());
    std::atomic<int64_t> done{0};
    if (progress)
        progress(0, total);
    BoundedRunner::run(static_cast<int32_t>(total), [&](int32_t n) {
        const Column& c = columns[static_cast<size_t>(n)];
        importColumn(*model, nz, c.surface, c.values, modifyAbove, modifyBelow, depth, velocityForm,
                     [&](double z) { return interpolator->interpolate(c.x, c.y, z, 2.0); });
        const int64_t finished = done.fetch_add(1) + 1;
        if (progress)
            progress(finished, total);
    });
    std::cout << "Tools_AANS::interpolate3D columns " << total << std::endl;
    // Put in place only after every column is done. An exception during the fill leaves this
    // function before the model has been changed.
    model->threeD_Put(arrayName, target);
    return model->threeD_save();
}

bool Tools_AANS::interpSegy3D(AANS_Model* model, const std::string& name,
                              const std::shared_ptr<InterpSegy3D>& interpolator, bool modifyAbove, bool modifyBelow,
                              double depth)
{
    if (!model || !interpolator)
        return false;
    // The array and the two grids are filled as copies and put in place whole, as interpolate3D's.
    auto fold = model->grid_get("InterpFold")->clone();
    auto weight = model->grid_get("InterpWeight")->clone();
    // Both grids start from zero, so nodes that are uncovered or not held show no fold and no
    // weight from an earlier import.
    fold->clear(0.0f);
    weight->clear(0.0f);
    const std::string arrayName = name == "Velocity" ? "Slowness" : name;
    auto target = model->threeD_Get(arrayName)->clone();
    importColumns(
        model, *target, name, modifyAbove, modifyBelow, depth, "Tools_AANS::interpSegy3D ",
        [&](int32_t i, int32_t j, double x, double y) {
            interpolator->prepLocation(x, y);
            if (i < weight->m_length1 && j < weight->m_length2) {
                // Taken straight after prepLocation, because the interpolator's selection changes
                // with the next column.
                weight->m_data[i][j] = static_cast<float>(interpolator->m_selectionWeight);
                fold->m_data[i][j] = static_cast<float>(interpolator->m_selectionCount);
            }
        },
        [&](double, double, double z) { return interpolator->interpolate(z); });
    model->threeD_Put(arrayName, target);
    model->grid_put("InterpFold", fold);
    model->grid_put("InterpWeight", weight);
    model->save_base();
    // The result tells only whether the 3-D arrays were saved.
    return model->threeD_save();
}

void Tools_AANS::update_InterpolateUsingGrid(AANS_Model* model, const std::string& name,
                                             const std::string& interpName, bool, bool setToAverage)
{
    if (!model)
        return;
    // Both names are tested before any layer starts, so an unknown one ends in a message with the
    // model unchanged.
    if (!model->threeD_Exists(name)) {
        std::cout << "Tools_aans::update_InterpolateUsingGrid bad name " << name << std::endl;
        return;
    }
    if (!model->grid_exists(interpName)) {
        std::cout << "Tools_aans::update_InterpolateUsingGrid bad interpName " << interpName << std::endl;
        return;
    }
    BoundedRunner::run(model->m_nodeCountZ, [&](int32_t k) {
        // Each layer gets a worker of its own, so the threads share only the model.
        AANS_InterpolateUsingGrid_Thread worker(k, model, name, interpName, false, setToAverage);
        worker.run();
    });
}

} // namespace Velmora
