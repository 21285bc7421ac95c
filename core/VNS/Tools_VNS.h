#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class InterpSegy3D;
class Interpolator3D;
class Model_DT;
class Polygon;
class SWI_Inversion_Results_Collection;
class SWI_Model;
class Table;
class TomoVNS;
class UpholeSurvey;

// Operations on VNS models that hold no state: node layouts of the vertical axis, the starting
// velocity and the vertical times. Every list made here holds exactly the entries it writes.
class Tools_VNS {
public:
    // ---- node layouts and starting values -----------------------------------------------------
    static void depth_flat(const std::shared_ptr<Array_Float_1D>& depths, double ratio, double totalDepth);
    static std::shared_ptr<Array_Float_1D> depth_linear(double binSizeVertTop, double binSizeVertBottom,
                                                        double maxDepth);
    static std::shared_ptr<Array_Float_1D> depth_blocks(double binSize1, double depth1, double binSize2,
                                                        double depth2, double binSize3, double depth3);
    static std::shared_ptr<Array_Float_1D> vel_initial(double velocityTop, double velocityBottom,
                                                       const std::shared_ptr<Array_Float_1D>& depths);
    static void vertical_time(TomoVNS* model);

    // ---- slowness update of one tomography iteration ------------------------------------------
    // A pick's predicted over observed time, held to 0.75..1.3333 (0.75 where it is no number).
    static float pickRatio(double predicted, double observed)
    {
        const auto ratio = static_cast<float>(predicted / observed);
        return ratio > 0.75f ? std::min(ratio, 1.3333f) : 0.75f;
    }
    // Slowness divided by the weighted mean time ratio, limited to the percentage; "Error"
    // becomes the weighted mean residual and "Change" the velocity change made.
    static void update_slowness(TomoVNS* model, double percent, bool apply);
    // True when the array holds a column exactly at the covered nodes; else one report.
    static bool qc_checkArray3D(TomoVNS* model, const std::string& name);
    // Refines "Slowness" below level 4 from the decimated slope sums (21 or more valid slopes on
    // a level), by at most 5 %.
    static void update_slope(TomoVNS* model);
    static void update_forceIncrease(TomoVNS* model, float factor, int firstLevel);
    static void update_clipOnPlane(TomoVNS* model, double percent, const std::string& name,
                                   const std::string& weightName);
    // Damps decreases of velocity with depth toward the velocity of the level above.
    static void update_encrispen(TomoVNS* model, float factor);
    static void velocity_increase(TomoVNS* model);

    // ---- smoothing ------------------------------------------------------------------------------
    // Every level smoothed horizontally by its own worker (at most the runner's cap at a time); the
    // radius is radiusSurface − level, at least radiusMin (1..100) and at most radiusMin + 3.
    static void update_smooth_horz(TomoVNS* model, int radius, const std::string& name);
    static void update_smooth_horz(TomoVNS* model, int radiusSurface, int radiusMin, const std::string& name);
    static void update_smooth_horz(TomoVNS* model, int radiusSurface, int radiusMin, const std::string& name,
                                   const std::string& weightName);
    // Three-dimensional smoothing of every level from a copy taken before any level is written.
    static void update_SmoothV(TomoVNS* model, const std::string& name, int radiusV, int radiusH, float strength);
    static void update_SmoothV_Weight(TomoVNS* model, const std::string& name, const std::string& weightName,
                                      int radiusV, float strength);
    // Single-threaded edits of levels top..bottom, everywhere or inside the polygon ("Velocity"
    // smooths "Slowness"); both save the arrays.
    static void update_SmoothH(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                               const std::string& name, int topLevel, int radiusTop, int bottomLevel, int radiusBottom);
    static void update_SmoothV(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                               const std::string& name, int topLevel, int bottomLevel, int radius, float strength);
    // One printed line per stored array whose columns differ from the coverage.
    static void checkCoverageArrayConsistency(TomoVNS* model);

    // ---- polygon and layer edits ----------------------------------------------------------------------------
    // Rebuilds the edited side of the polygon on levels top..bottom from the other side, one
    // worker per level with its own polygon and grid copies; saves the arrays. Without a polygon
    // it prints one line and changes nothing.
    static void update_PolygonEdit(TomoVNS* model, bool inside, bool outside, std::shared_ptr<Polygon> polygon,
                                   const std::string& name, int topLevel, int bottomLevel);
    // Values linear in the level index over top..bottom ("Velocity" edits "Slowness" from
    // velocities), everywhere or inside the polygon; saves the arrays.
    static void update_SetLayer(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                                const std::string& name, int topLevel, double valueTop, int bottomLevel,
                                double valueBottom);
    // Slowness linear in the level index between two velocities, every column; saves the arrays.
    static void update_SetLayerVel(TomoVNS* model, int topLevel, double velocityTop, int bottomLevel,
                                   double velocityBottom);
    // Velocity of every node linear in its elevation between two pairs; does not save. Equal
    // elevations are refused.
    static void update_SetVel_Elev(TomoVNS* model, double elevationTop, double velocityTop, double elevationBottom,
                                   double velocityBottom);

    // ---- residual correction and grid-guided interpolation --------------------------------------
    // Scales the slowness of levels 0..n (n = levels limited to 2..nodeCountZ − 1) by the gridded
    // ratio of the vertical time to that time plus the stored shot and station residuals; stores
    // the level-0 ratio grid as "ResidChange" and saves. The last four arguments are not used.
    static void update_ComputeHiFreq(TomoVNS* model, int levels, int method, float value1, float value2, bool flag);
    // Per level, replaces the values at nodes the selection grid marks or the rays sample little by
    // values interpolated from the well-sampled nodes; does not save.
    static void update_InterpolateUsingGrid(TomoVNS* model, const std::string& name, const std::string& gridName,
                                            bool unusedFlag, bool flatten);
    // The weighted mean of levels top..bottom as the grid "AVG_<name>_L_<top+1>_TO_<bottom+1>".
    static void computeAverage(TomoVNS* model, const std::string& name, const std::string& weightName, int topLevel,
                               int bottomLevel);

    // ---- statics --------------------------------------------------------------------------------
    // The statics of every row of one table into the double column (ms): the vertical time from
    // the source or receiver down to the intermediate datum removed, the intermediate datum moved
    // to the final datum at the replacement velocity. Rows off the model get −9999 (counted and
    // printed once). A replacement velocity that is not above 0 is refused: false, nothing changes.
    static bool computeStatics(TomoVNS* model, const std::shared_ptr<Table>& table, const std::string& column,
                               bool useResidual, double residualFactor, double replacementVelocity);
    // Both tables, then, with tie, the column shifted to the tie value and saved.
    static bool computeStatics(TomoVNS* model, const std::string& column, bool tie, double tieValue,
                               bool useResidual, double residualFactor, double replacementVelocity);

    // ---- Gardner relations and shear arrays -----------------------------------------------------
    // A node whose slowness, density or logarithm cannot be used keeps its values; such nodes are
    // counted and printed once per call. Each Gardner operation saves the arrays.
    static void computeDensityUsingGardner(TomoVNS* model, double alpha, double beta);
    static void computeSlownessUsingGardner(TomoVNS* model, double alpha, double beta);
    static void computeSlownessUsingGardner(TomoVNS* model, double alpha, double beta, int node0, double percent0,
                                            int node1, double percent1, int node2, double percent2, int node3,
                                            double percent3);
    static void computeGardnerAlphaBeta(TomoVNS* model, double initialBeta, double minAlpha, double maxAlpha,
                                        double minBeta, double maxBeta, const std::string& suffix);
    // Vp/Vs, Poisson's ratio and the power law Vp = α·Vs^β; none of them saves.
    static void shear_ratio(TomoVNS* model, const std::string& pName, const std::string& sName,
                            const std::string& ratioName);
    static void shear_poisson(TomoVNS* model, const std::string& pName, const std::string& sName, float minPoisson,
                              float maxPoisson);
    static void shear_ab(TomoVNS* model, const std::string& pName, const std::string& sName,
                         const std::string& alphaName, const std::string& betaName, int, int);

    // ---- blends of other models -----------------------------------------------------------------
    static void blend_SWI(TomoVNS* model, const std::shared_ptr<SWI_Model>& swiModel,
                          const std::shared_ptr<SWI_Inversion_Results_Collection>& results, double maxDepth);
    static void blend_UpholeSurvey(TomoVNS* model, const std::shared_ptr<UpholeSurvey>& survey, double, int maxNode,
                                   double, double radius);
    // Mode 0 every node, 1 only above refractor 1, 2 only at or below it.
    static void computeSlownessUsingDT(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel, int smoothRadius,
                                       int, int mode);
    // One factor per layer (weathering first); refractors past the list take its last factor.
    static void blend_UseDT(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel, std::vector<double> factors);
    static void anisotropy_import_from_delaytime(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel,
                                                 int refractor);

    // ---- imports by interpolation ---------------------------------------------------------------
    // Columns done of their total, from any thread.
    using Progress = std::function<void(int64_t done, int64_t total)>;
    // Covered columns only; "Velocity" writes 1000 / value into "Slowness". All save the arrays.
    // The scattered points' columns are shared out among the machine's threads (BoundedRunner),
    // with the values of one thread, bit for bit.
    static void interpolate3D(TomoVNS* model, const std::string& name, const std::shared_ptr<Interpolator3D>& interpolator,
                              int firstLayer, int lastLayer, const Progress& progress = {});
    static void interpolate3D(TomoVNS* model, const std::string& name, const std::shared_ptr<Interpolator3D>& interpolator,
                              bool above, bool below, double depth, const Progress& progress = {});
    static void interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, const Progress& progress = {});
    static void interpSegy3D(TomoVNS* model, const std::string& name, const std::shared_ptr<InterpSegy3D>& segy,
                             int firstLayer, double, int lastLayer, double);
    // The column of both tables gridded into the model's 2-D grid of that name; saves nothing.
    static void twoD_InterpolateUsingTables(const std::shared_ptr<TomoVNS>& model, const std::string& name);

    // ---- synthetic upholes and vertical profiles --------------------------------------------------
    // Time-depth blocks at jittered lattice points; the seed makes the file repeatable (default:
    // the random device). A spacing or depth step not above 0 is refused: false, no file.
    static bool generateSyntheticUphole(TomoVNS* model, const std::string& path, double spacing, double startDepth,
                                        double finalDepth, double depthStep, double noise,
                                        std::optional<uint32_t> seed = std::nullopt);
    // The collection "VerticalProfiles/<name>" of the model; a name that is not a plain file name
    // or a spacing not above 0 is refused: false, nothing written.
    static bool verticalProfile_Create(TomoVNS* model, const std::string& name, double spacing);
};

} // namespace Velmora
