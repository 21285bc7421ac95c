#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class AANS_Model;
class InterpSegy3D;
class Interpolator3D;
class Polygon;
class Table;
class UpholeSurvey;

// Static operations that change an AANS model's slowness: the iteration update, the velocity
// increase with depth, the user's layer edits and smoothings, and two checks that print what
// they find. None locks the model: callers run them while no worker uses it. The per-layer
// smoothing workers run on a bounded set of threads, one worker per layer whatever the machine, so
// the results do not depend on the number of threads; so do the layers of the horizontal layer
// smoothing and the columns of the vertical one.
class Tools_AANS {
public:
    // Units done of all: once with 0 on the calling thread, then as each finishes on the bounded
    // runner's thread that did it, several possibly at once.
    using Progress = std::function<void(int64_t done, int64_t total)>;

    Tools_AANS();

    // ---- update and layer edits ---------------------------------------------------------------
    static void update_slowness(AANS_Model* model, double percent, bool apply);
    static void update_forceIncrease(AANS_Model* model, float factor, int32_t firstLayer);
    static void update_SetLayerVel(AANS_Model* model, int32_t first, double velocityFirst, int32_t last,
                                   double velocityLast);
    static void update_SetLayer(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                const std::string& name, int32_t first, double valueFirst, int32_t last,
                                double valueLast);
    static void update_derivatives(AANS_Model* model, bool flag);
    static void checkCoverageArrayConsistency(AANS_Model* model);
    static void checkElevations(AANS_Model* model);

    // ---- smoothing ----------------------------------------------------------------------------
    static void update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                   const std::string& name);
    static void update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                   const std::string& name, const std::string& weightName);
    static void update_smooth_horz(AANS_Model* model, int32_t radius, const std::string& name);
    static void update_SmoothV(AANS_Model* model, const std::string& name, int32_t verticalHalfWindow,
                               int32_t horizontalRadius, float verticalWeight);
    static void update_SmoothV_Weight(AANS_Model* model, const std::string& name, const std::string& weightName,
                                      int32_t verticalHalfWindow, float verticalWeight);
    // Layers first … last of the array, each smoothed on its own (the distance-weighted mean of the
    // covered nodes within a radius that goes linearly from radiusFirst to radiusLast), the layers
    // on the bounded runner's threads: the same values for any thread count. Layers done of all
    // go to progress.
    static void update_SmoothH(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                               const std::string& name, int32_t first, int32_t radiusFirst, int32_t last,
                               int32_t radiusLast, const Progress& progress = {});
    // Levels first … last of each covered column, smoothed along the column; the columns on the
    // bounded runner's threads, a row of them at a time: the same values for any thread count.
    // Rows done of all go to progress.
    static void update_SmoothV(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                               const std::string& name, int32_t first, int32_t last, int32_t verticalHalfWindow,
                               float verticalWeight, const Progress& progress = {});

    // ---- statics and vertical profiles ----------------------------------------------------------
    // Vertical time from each row's shot or receiver to the intermediate datum, replaced by
    // (final - intermediate) at the replacement velocity; -9999 where it cannot be computed.
    // A replacement velocity that is not above 0 is refused with a report (false).
    static bool computeStatics(AANS_Model* model, const std::shared_ptr<Table>& table, const std::string& column,
                               bool addResidual, double residualScalar, double replacementVelocity);
    // Both tables, then the gaps filled from the rows within [-2000, 3000] ms, then the tie.
    static bool computeStatics(AANS_Model* model, const std::string& column, bool tie, double tieValue,
                               bool addResidual, double residualScalar, double replacementVelocity);
    // Profiles of velocity, weight and count on a square grid of locations, saved as the
    // collection "VerticalProfiles/<name>" (weight and count 0 where the model has no such
    // array; none is added to it). A name that is not one path component, fewer than two samples
    // or a spacing not above 0 is refused with one report and nothing written.
    static bool verticalProfile_Create(AANS_Model* model, const std::string& name, int32_t sampleCount,
                                       double spacing);

    // ---- velocities from outside data -----------------------------------------------------------
    // A depth profile of weights into "BlendFunction": the shallow value above shallowDepth (when
    // extendUp), the deep value below deepDepth (when extendDown), a ramp between. Equal depths
    // give the shallow value at or above them. Nothing is saved.
    static void blend_simple(AANS_Model* model, double shallowDepth, float shallowValue, bool extendUp,
                             double deepDepth, float deepValue, bool extendDown);
    // The same, each value scaled by the uphole blend decay of its column; a decay length that is
    // not above 0 is refused with one report before any node changes.
    static void blend_simple(AANS_Model* model, double shallowDepth, float shallowValue, bool extendUp,
                             double deepDepth, float deepValue, bool extendDown,
                             const std::shared_ptr<UpholeSurvey>& uphole, double decayDistance);
    // Blends uphole velocities into "Slowness" above maxDepth; locations without a velocity are
    // reported once per call.
    static void blend_UpholeSurvey(AANS_Model* model, const std::shared_ptr<UpholeSurvey>& uphole,
                                   double surfaceFraction, double maxDepth, double depthFraction);
    // The fills' progress (Progress): columns done of all covered columns, once with 0 on the
    // calling thread, then after each column on the worker that did it.
    // Fills an array (or, for "Velocity", the slowness) from scattered points or volume traces
    // above and/or below a depth, then saves the arrays; the volume's fill also makes the grids
    // "InterpFold" and "InterpWeight" and saves them. The array and the grids are filled as
    // copies and put in the model's place of them once whole: the model's own are never written,
    // so what reads them meanwhile sees them as they were, and a fill that throws leaves the model
    // as it was. False when the arrays could not be saved (the model then holds the fill all the
    // same). The scattered points are interpolated column by column on the bounded runner: the
    // same values for any thread count.
    static bool interpolate3D(AANS_Model* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, bool modifyAbove,
                              bool modifyBelow, double depth, const Progress& progress = {});
    static bool interpSegy3D(AANS_Model* model, const std::string& name,
                             const std::shared_ptr<InterpSegy3D>& interpolator, bool modifyAbove, bool modifyBelow,
                             double depth);
    // Re-interpolates the weakly sampled and guide-marked nodes of every layer from the well
    // sampled ones, layers on the bounded runner; the flag is not used.
    static void update_InterpolateUsingGrid(AANS_Model* model, const std::string& name,
                                            const std::string& interpName, bool flag, bool setToAverage);

private:
    static void smoothHorz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius, const std::string& name,
                           const std::string* weightName);
    static void smoothVert(AANS_Model* model, const std::string& name, const std::string* weightName,
                           int32_t verticalHalfWindow, int32_t horizontalRadius, float verticalWeight);
};

} // namespace Velmora
