#pragma once

#include "Refraction/Model_Base.h"
#include "Seismic/VolumeExport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Float_1D;
class Array_Float_2D;
class Array_Float_3D;
class Array_I32_1D;
class Bounds;
class Gather;
class Grid3D;
class Buffer;
class Interpolator3D;
class Location;
class ModelGrid;
class Partial3D_Float;
class ModelGrid_PathPoint;
class Table;
class TomoCellProfile;
class TomoProfile;
class VNS_Profile_Base;

// The VNS tomography model: vertical columns of m_nodeCountZ nodes under every covered node of
// the model grid, each quantity a named sparse volume. Callers may rely on: every stored array
// has the grid's node counts and m_nodeCountZ levels; "Velocity" is never stored but made from
// "Slowness" on request; a model without a path (a clone) never writes a file. threeD_Get and
// the decimated look-ups take the model's recursive mutex; the rest is for one thread at a time.
class TomoVNS : public Model_Base {
public:
    // ---- construction -------------------------------------------------------------------------
    explicit TomoVNS(const std::shared_ptr<Buffer>& record);
    TomoVNS(const std::string& path, const std::shared_ptr<Table>& shotTable,
            const std::shared_ptr<Table>& stationTable);
    TomoVNS(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
            const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
            const std::shared_ptr<Array_Float_1D>& depths);
    TomoVNS(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
            const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
            int32_t nodeCountZ, double ratio, double baseElevation);
    ~TomoVNS();

    static std::shared_ptr<TomoVNS> instance(const std::string& path, const std::shared_ptr<Table>& shotTable,
                                             const std::shared_ptr<Table>& stationTable);

    // ---- arrays -------------------------------------------------------------------------------
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name);
    // The predicted first break of every trace the gather's iterator passes into the header
    // `headerName` and the ray's depth into "MaxDepth"; a trace that cannot be timed holds 0.
    void gather_PredictedPicks_VNS(std::shared_ptr<Gather> gather, const std::string& headerName, bool useEikonal,
                                   bool highRes, bool applyShotResidual, bool applyStationResidual,
                                   bool useGaussSeidel, bool anisotropy);
    // Writes into the header `name` of every trace the gather's iterator passes the model "Time"
    // at the top node of the station's column; stations off the grid keep their header.
    void gather_PredictedPicks_3D(std::shared_ptr<Gather> gather, const std::string& name);
    std::vector<std::string> threeD_List();
    void threeD_Remove(const std::string& name);
    void threeD_Copy(const std::string& from, const std::string& to);
    std::vector<std::string> depth_List();
    std::shared_ptr<Bounds> rangeZ();
    int64_t memory();
    bool check_index(const std::shared_ptr<Partial3D_Float>& array, int32_t x, int32_t y);
    // The column at the point the grid's setWorldCoords prepared; false (values untouched) when
    // a corner column is missing.
    bool interpolateArray(const std::shared_ptr<Partial3D_Float>& array, float* values, bool check);

    // ---- values at a point --------------------------------------------------------------------
    // The named array at elevation z: 0.1 for a name the model does not store, 0 off the grid or
    // over uncovered nodes. A covered corner without a column is reported and left out.
    float extract(double x, double y, double z, const std::string& name);
    // The same at a depth below the mean top node of the four surrounding columns.
    float extract_depth(double x, double y, double depth, const std::string& name);
    // A vertical profile at elevations zTop − k·dz into every element of out; false (out
    // unchanged) for a name not stored, a null out, or a point off the covered grid.
    bool extract(double x, double y, double zTop, double dz, const std::string& name,
                 const std::shared_ptr<Array_Float_1D>& out);
    // Weights from the node elevations to max(count, 2) samples zTop − j·dz, left in the m_axis…
    // members until the next call; false only for a null nodeZ.
    bool verticalAxisInterpolation(const std::shared_ptr<Array_Float_1D>& nodeZ, float zTop, float dz, int count);
    // One-way vertical time in milliseconds from the surface down to depth (100 samples spanning
    // the whole depth); false with time 0 off the covered grid.
    bool computeTimeToDepth(double x, double y, double depth, float& time);

    // ---- regular forms of an array ------------------------------------------------------------
    // Every node of every grid column, uncovered columns filled level by level from their
    // neighbours.
    std::shared_ptr<Array_Float_3D> threeD_FullArray(const std::string& name);
    // Values at elevations start − k·spacing, k < count, per grid column; a column whose node
    // elevations do not strictly decrease gives −9999 samples (one report per call).
    std::shared_ptr<Array_Float_3D> threeD_FullArray(const std::string& name, double start, double spacing,
                                                     int count);
    // The regular-elevation volume resampled onto the bins of a bin grid.
    std::shared_ptr<Array_Float_3D> threeD_FullArray_Grid3D(const std::string& name, std::shared_ptr<Grid3D> grid,
                                                            double start, double spacing, int count);
    // One level (clamped into the array) as a dense plane, gaps filled with a wide weighted fill.
    std::shared_ptr<Array_Float_2D> threeD_Plane(const std::string& name, int layer);
    // Every node of every covered column as a scattered 3-D point.
    std::shared_ptr<Interpolator3D> interpolator_3D(const std::string& name);

    // ---- exports ------------------------------------------------------------------------------
    // One line per node (or per interval between nodes, with its volume) of every covered column;
    // a file that cannot be written is reported.
    void exportAscii(const std::string& name, const std::string& path, bool halfway);
    // What that listing reads, copied out of the model on the model's thread, so that another
    // thread may write the listing while the model is shown and edited.
    struct AsciiListing {
        std::shared_ptr<Partial3D_Float> values;
        std::shared_ptr<Partial3D_Float> nodeZ;
        std::shared_ptr<Array_Float_2D> elevation;
        // The geometry only; null for a model without a grid (the listing is then empty).
        std::shared_ptr<ModelGrid> grid;
        bool halfway = false;
        // The lines the listing holds.
        int64_t lines() const;
    };
    AsciiListing exportAscii_listing(const std::string& name, bool halfway);
    // Writes the listing under a hidden name beside path and puts it in place once whole, so that
    // a write that fails or is cut short leaves what stood at path. `written` (may be null)
    // counts the lines as they go, for a progress line. The lines written, or -1 with reason
    // saying why nothing was. Any thread; only a failed replacement is reported, as the file
    // layer reports it.
    static int64_t exportAscii_write(const AsciiListing& listing, const std::string& path,
                                     std::atomic<int64_t>* written, std::string& reason);
    // The template's seven-value lines with the model value in the last field, into
    // outPath/rootName.dat and one outPath/Layers/layer-<100 + plane>.dat per plane.
    void exportAsciiTemplate(const std::string& name, const std::string& outPath, const std::string& rootName,
                             const std::string& templateFile);
    // Whether the point lies in the grid with its four surrounding nodes covered; the grid is then
    // prepared for interpolateArray.
    bool prepare_modelgrid_coordinates(double x, double y);
    // The regular-elevation volume of the array `name` as SEG-Y, one inline gather at a time, with
    // the four corners in fileName + "_gridcsv", over the model grid `grid` (bins null) or the bins
    // of a bin grid, written and put in place as every volume export is (VolumeExport): its files
    // claimed for it (unless the run holds them already) and let go at its end, written whole
    // under hidden names and renamed into place. False, run.failure saying why, for no grid, no
    // file name, files another export of this program is writing, a sampling the SEG-Y file cannot
    // hold (reported) or a write that fails: the files as they were, but for a volume put in place
    // whose corner file could not be (run.replaced says so). Any thread, on a model of its own (a
    // draft with its own copies of what it reads).
    bool exportSegy(const std::shared_ptr<ModelGrid>& grid, const std::shared_ptr<Grid3D>& bins, const std::string& name,
                    const std::string& fileName, double top, double bottom, double spacing, VolumeExport::Run& run);
    // The same, with a failure printed: over the model grid `grid`, and over a bin grid.
    void exportSegy_ModelGrid(std::shared_ptr<ModelGrid> grid, const std::string& name, const std::string& fileName,
                              double top, double bottom, double spacing);
    void exportSegy_Grid3D(std::shared_ptr<Grid3D> grid, const std::string& name, const std::string& fileName,
                           double top, double bottom, double spacing);

    // The mask of covered node columns, held by the grid (null without a grid).
    std::shared_ptr<Array_Bool_2D> coverage();

    // ---- whole-model operations ---------------------------------------------------------------
    void checkAllData();
    void apply_template(const std::shared_ptr<Array_Bool_2D>& keep);
    void setWaterVelocity();

    // ---- record and files ---------------------------------------------------------------------
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void unserialize(const std::shared_ptr<Buffer>& buffer);
    void threeD_serialize(const std::shared_ptr<Buffer>& buffer);
    void threeD_unserialize(const std::shared_ptr<Buffer>& buffer);
    void threeD_serialize_list_add(const std::string& name);
    void threeD_serialize_list_clear();
    // The arrays' file: into the open save set, or else as a save of its own (refused, false and
    // said, when the folder holds another save than the model: Model_Base::m_saveStamp).
    bool threeD_save();
    void threeD_read();
    void decimated_serialize(const std::shared_ptr<Buffer>& buffer);
    void decimated_unserialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Partial3D_Float> decimated_get(int32_t d, const std::string& name);
    std::shared_ptr<Array_Bool_2D> decimated_coverage(int32_t d);
    bool decimated_exists(int32_t d, const std::string& name);
    void decimated_get(int32_t d, const std::string& name, const std::shared_ptr<Partial3D_Float>& source);
    // How the location lists are written where another run (or another thread here) holds the
    // model's folder: the write waits for it, or it is left for a later call.
    enum class ListsWrite { Wait, Later };
    // Evaluates every location of the model (its values there and the text lines), then brings
    // the folder's location lists ("locations.csv", "locations.data") in step with them: only
    // where they differ from what the folder holds, and only under the folder's exclusive lock,
    // taken for the write (so never call it while this thread holds that lock). With Wait the
    // write waits for that lock (a worker that holds nothing else); with Later, for a caller that
    // may not wait (one that holds the merge's mutex, the interface thread), a folder held
    // elsewhere keeps its lists as they are and the next call that finds it free writes them
    // (they differ from what it would write until then). Either way, and where no one here can
    // lock the folder (read-only, a disk without locks), what is not written is said once per
    // model and reason; the values stay the object's own.
    void location_reloadAttributes(ListsWrite write = ListsWrite::Wait);
    // The evaluation alone, in memory: what an opening does, which reads and writes nothing.
    void location_evaluate();
    void location_reloadAttribute(const std::shared_ptr<Location>& location);
    // The whole model into the existing folder `path` as one set (Model_Base::save_toPath), the
    // arrays' file with it; false with the reason when it was refused. The form without a reason
    // reports it.
    bool saveToPath(const std::string& path, bool keep, std::string& reason);
    void saveToPath(const std::string& path, bool keep);
    std::shared_ptr<TomoVNS> clone(bool minimal);
    // What a read of the model's folder gives, taken from `fresh` (another object of the same folder
    // read since) in one step: the description, grids, model grid, tables, history, locations,
    // arrays and level count, with every value kept from them (ranges, depth labels, decimated
    // copies). `fresh` is left with what this object held, so that its end frees that; the rest of
    // this object (path, file managers, project tables, edits in progress) stays.
    void takeRead(TomoVNS& fresh);

    // ---- a worker's copy ----------------------------------------------------------------------
    // A model of its own for a worker, made on the thread that owns this one: the same folder,
    // name, tables, file managers, arrays and grids, but its own maps of them, its own options,
    // history and node grid. An array it looks up (threeD_Get) becomes its own copy at the first
    // look, so that the VNS tools write the draft's copies, never what the windows draw; the
    // grids become its own copies with draft_own, on the worker. The worker may fill and save it
    // while windows keep drawing this model.
    std::shared_ptr<TomoVNS> draft();
    // On the worker, before the draft is filled: its grids become its own copies.
    void draft_own();
    // On the thread that owns this model: the arrays and grids a draft of it replaced, added or
    // removed, its options and its history become this model's; what the draft left as it found
    // it is not touched. The draft's save (its stamps) is the model's too: install a draft that
    // saved, or one that saved nothing.
    void install(const TomoVNS& draft);

    // ---- profiles and tomography sums ---------------------------------------------------------
    std::shared_ptr<VNS_Profile_Base> profile_VNS_Create(int refinement);
    bool profile_VNS_Populate(const std::shared_ptr<VNS_Profile_Base>& profile, double shotX, double shotY,
                              double receiverX, double receiverY, bool allArrays, bool anisotropy);
    bool interpolateArray(const std::shared_ptr<Partial3D_Float>& array, float* values,
                          const std::shared_ptr<ModelGrid_PathPoint>& point);
    float profile_VNS_AddSums(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                              double tolerance, double offsetWeight, int rowWindow, bool depthLinear,
                              bool depthSquared, bool extraFlag);
    float profile_VNS_AddSums_HR(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                 double tolerance, double offsetWeight, int rowWindow);
    float profile_VNS_AddSums_Anis(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                                   double tolerance, double offsetWeight, int unusedInt, bool unused1,
                                   bool unused2);
    void addTempSums(int ix, int iy, int iz1, int iz2, float ratio, float residual, float wx, float wy,
                     float weight, float wz1, float wz2);
    float profile_VNS_AddSlope(const std::shared_ptr<VNS_Profile_Base>& profile, double observedTime,
                               double tolerance, double spare);
    void analysis_AddError(double residual, double weight);
    void analysis_ClearSums(bool slopeToo);
    void analysis_AddSums(const std::shared_ptr<TomoVNS>& other, bool slopeToo, bool tablesToo);
    void analysis_AddSums_Geom(const std::shared_ptr<Table>& shotTable, const std::shared_ptr<Table>& stationTable);
    void analysis_AddSums_BothValid(const std::shared_ptr<TomoVNS>& other);

    // ---- cell profiles ------------------------------------------------------------------------
    // A cell profile spanning the model's elevations, columns for `maxOffset`; null for a cell
    // size that is not positive.
    std::shared_ptr<TomoCellProfile> profile_Cell_create(double cellSize, int nodesPerEdge, double maxOffset);
    // Cell slownesses and surface along the shot-receiver line; false for a null profile or a
    // line that leaves the covered grid.
    bool profile_Cell_Populate(const std::shared_ptr<TomoCellProfile>& profile, double shotX, double shotY,
                               double receiverX, double receiverY, bool unused1, bool unused2);
    float profile_Cell_AddSums(const std::shared_ptr<TomoCellProfile>& profile, double observedTime,
                               double tolerance, double offsetWeight, int unusedInt, bool depthWeight,
                               bool depthSquared);
    void addCellSums(double z, int ix, int iy, double residual, double weight, double ratio);
    bool prepareWeightsForNodeZ(double z, int ix, int iy);
    // The cell profile's predicted first break into `headerName` and the ray's depth into
    // "MaxDepth" of every trace, sorted by ("Trace", "Offset"); 0 in both for a trace whose
    // profile cannot be filled.
    void gather_PredictedPicks_Cell(std::shared_ptr<Gather> gather, const std::string& headerName, double cellSize,
                                    int nodesPerEdge);

    // ---- the older profile --------------------------------------------------------------------
    // The profile's path from (x1, y1) to (x2, y2) and its node elevations from "NodeZ"; false for
    // a null profile or a path that leaves the covered grid.
    bool profile_Base_Populate(const std::shared_ptr<TomoProfile>& profile, double x1, double y1, double x2,
                               double y2);

    static constexpr int32_t RecordMagic = 9022862;
    static constexpr int32_t RecordVersion = 3;

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Bounds> m_rangeZ;
    std::shared_ptr<Array_Float_1D> m_timeNodeZ;
    std::shared_ptr<Array_Float_1D> m_timeSlowness;
    std::shared_ptr<Array_Float_1D> m_axisNodeZ;
    std::shared_ptr<Array_Float_1D> m_axisZ;
    std::shared_ptr<Array_Float_1D> m_axisWeightBelow;
    std::shared_ptr<Array_Float_1D> m_axisWeightAbove;
    std::shared_ptr<Array_I32_1D> m_axisIndexBelow;
    std::shared_ptr<Array_I32_1D> m_axisIndexAbove;
    bool m_axisReady = false;
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_threeD;
    std::vector<std::string> m_threeD_serializeList;
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<Partial3D_Float>> m_decimated;
    std::map<int32_t, std::shared_ptr<Array_Bool_2D>> m_decimatedCoverage;
    int32_t m_decimation = 6;
    double m_errorSumWeight = 0;
    double m_errorSumAbs = 0;
    double m_errorSumWeighted = 0;
    double m_errorCount = 0;
    std::shared_ptr<Array_Double_1D> m_extractSum;
    std::shared_ptr<Array_Double_1D> m_extractWeight;
    // Sums scratch: the column tables of "Weight", "Change", "Count", "Error" and the count of
    // bad-index reports of the current back-projection.
    float*** m_sumWeight = nullptr;
    float*** m_sumChange = nullptr;
    float*** m_sumCount = nullptr;
    float*** m_sumError = nullptr;
    int32_t m_sumBadReports = 0;
    // The two nodes of a "NodeZ" column around an elevation and their weights
    // (prepareWeightsForNodeZ, read by addCellSums).
    int32_t m_cellNodeBelow = 0;
    float m_cellWeightBelow = 0;
    int32_t m_cellNodeAbove = 0;
    float m_cellWeightAbove = 0;
    int32_t m_nodeCountZ = 10;
    std::vector<std::string> m_depthList;

private:
    // Nothing set: for draft().
    struct DraftTag {};
    explicit TomoVNS(DraftTag);
    // A draft's arrays and grids as it was made (only a draft holds them).
    bool m_isDraft = false;
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_draftArrays;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_draftGrids;
    // The location lists written where they differ from the folder's (see location_reloadAttributes).
    // They are made from the merge's locations and the arrays alike by every object of the model:
    // written straight, they leave the save stamp as it is, so that no other window's object is
    // refused its next edit for them.
    void location_store(ListsWrite write);
    // The last reason the location lists were not written, so that it is said once.
    std::string m_locationsUnwritten;
    // The arrays' record, into a Buffer or a streamed save.
    template <typename Out> void threeD_write(Out& out);
    int32_t nx() const;
    int32_t ny() const;
    // A new array of the grid's sizes with a zeroed column at every covered node.
    std::shared_ptr<Partial3D_Float> newOverCoverage(int32_t nx, int32_t ny,
                                                     const std::shared_ptr<Array_Bool_2D>& mask);
    // Lays the columns of NodeZ from one depth list per covered node (the list maker fills it).
    template <typename Layout>
    void layColumns(const std::shared_ptr<Array_Float_1D>& depths, Layout layout, bool progress);
};

} // namespace Velmora
