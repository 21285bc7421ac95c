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

class AANS_Column;
class AANS_Profile;
class Array_Bool_2D;
class Array_Float_1D;
class Array_Float_2D;
class Array_Float_3D;
class Buffer;
class Gather;
class Grid3D;
class ModelGrid;
class Partial3D_Float;
class Table;

// The AANS tomography model: a refraction model whose slowness lives on vertical columns of
// nodes, one column per model-grid node, all sharing one node axis (node k at elevation
// m_maximumZ - k * m_nodeSpacingZ). Named 3-D arrays ("Slowness" first) are served by name,
// loaded from "threed.data" or "3D", or created on the covered columns. A model made from a
// record has no folder and never touches the disk. The recursive base mutex guards the array
// maps; array values are not guarded (workers write disjoint nodes, or their own clone). A pick
// worker fills its profiles without the mutex from a PickFill resolved once under it, while the
// pass writes only the sums (which it adds under the mutex).
class AANS_Model : public Model_Base {
public:
    // A new model in a folder the caller has made; complete on disk when it returns.
    AANS_Model(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shotTable,
               const std::shared_ptr<Table>& stationTable, const std::shared_ptr<ModelGrid>& grid,
               int32_t nodeCountZ, double maximumZ, double nodeSpacingZ);
    // An existing model folder.
    AANS_Model(const std::string& path, const std::shared_ptr<Table>& shotTable,
               const std::shared_ptr<Table>& stationTable);
    // A model from a model record at the buffer's cursor (no folder).
    explicit AANS_Model(const std::shared_ptr<Buffer>& buffer);
    ~AANS_Model();

    // The existing folder's model, with the folder's stamp when nothing wrote the folder during
    // the read (else none).
    static std::shared_ptr<AANS_Model> instance(const std::string& path, const std::shared_ptr<Table>& shotTable,
                                                const std::shared_ptr<Table>& stationTable);

    // ---- record, copies and folder ------------------------------------------------------------
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void unserialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<AANS_Model> clone(bool slownessOnly);
    // The whole model into folder `path` (made when missing) as one set (Model_Base::save_toPath),
    // the arrays' file with it; false with the reason when it was refused. The form without a
    // reason reports it.
    bool saveToPath(const std::string& path, bool keep, std::string& reason);
    void saveToPath(const std::string& path, bool keep);
    int64_t memory();

    // ---- a worker's copy ------------------------------------------------------------------------
    // A model of its own for a worker, made on the thread that owns this one: the same folder,
    // name, tables, arrays and grids, but its own maps of arrays and grids, its own options,
    // history and node grid (whose conversions write the grid's members). The worker may read it,
    // add arrays and grids to it, fill copies of its arrays (threeD_Put, grid_put) and save it while
    // windows keep drawing this model: neither side writes an array or grid they share meanwhile.
    std::shared_ptr<AANS_Model> draft();
    // On the thread that owns this model: the arrays and grids a draft of it put in place of
    // those it was made with (or beside them), and its history, become this model's; what the
    // draft left as it found it is not touched. The draft's save (its stamps) is the model's too:
    // install a draft that saved, or one that saved nothing.
    void install(const AANS_Model& draft);
    // The state of the model's files as a reader sees them (names, sizes and times of the files
    // of the folder, the window-made "VerticalProfiles" and hidden entries left out); "" without
    // a folder. Two equal stamps: nothing the model is read from was written between them.
    static std::string folderStamp(const std::string& path);
    // m_folderStamp (Model_Base) is this listing: taken when instance() read the object, and by
    // each commit of it into its folder.

    // ---- node axis and model-wide operations ----------------------------------------------------
    std::vector<std::string> elevation_List();
    void compute_index_z(double elevation, int32_t& i1, int32_t& i2, double& w1, double& w2) const;
    void checkAllData();
    void setAirSlowness(float factor);
    void setWaterVelocity();

    // ---- named arrays -------------------------------------------------------------------------
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name);
    bool threeD_Exists(const std::string& name);
    std::vector<std::string> threeD_List();
    void threeD_Remove(const std::string& name);
    void threeD_Copy(const std::string& from, const std::string& to);
    std::shared_ptr<Partial3D_Float> threeD_Temp();
    // The array under that name from now on (a null array is not put).
    void threeD_Put(const std::string& name, const std::shared_ptr<Partial3D_Float>& array);
    // False when "threed.data" could not be written (the earlier file then stays whole); into the
    // open save set, when there is one, else as a save of its own (refused, false and said, when
    // the folder holds another save than the model: Model_Base::m_saveStamp).
    bool threeD_save();
    void threeD_read();
    void threeD_serialize(const std::shared_ptr<Buffer>& buffer);
    void threeD_unserialize(const std::shared_ptr<Buffer>& buffer);
    void threeD_serialize_list_add(const std::string& name);
    void threeD_serialize_list_clear();
    // The array's entry in "3D" (the folder is made when missing); "" for a model without a
    // folder or a name that is not one path component, which are never looked up on disk.
    std::string fileName_3D_array(const std::string& name);

    // ---- decimated arrays ---------------------------------------------------------------------
    bool decimated_exists(int32_t factor, const std::string& name);
    std::shared_ptr<Array_Bool_2D> decimated_coverage(int32_t factor);
    std::shared_ptr<Partial3D_Float> decimated_get(int32_t factor, const std::string& name);
    std::shared_ptr<Partial3D_Float> decimated_get(int32_t factor, const std::string& name,
                                                   const std::string& fullName);
    void decimated_serialize(const std::shared_ptr<Buffer>& buffer);
    void decimated_unserialize(const std::shared_ptr<Buffer>& buffer);

    // ---- sampling -----------------------------------------------------------------------------
    // "Velocity" is read from the slowness sample by sample, without a copy of the whole volume.
    std::shared_ptr<Array_Float_2D> slice(const std::string& name, double depth);
    // Level k of the array (0 where it has no column); null for a level it does not have.
    std::shared_ptr<Array_Float_2D> threeD_level(const std::string& name, int32_t k);
    bool threeD_verticalProfile(const std::string& name, double x, double y,
                                const std::shared_ptr<Array_Float_1D>& elevations,
                                const std::shared_ptr<Array_Float_1D>& values, bool fillElevations);

    // ---- profiles -----------------------------------------------------------------------------
    // What a profile fill reads, resolved under the mutex. The pointers stay good while the
    // arrays and grids are neither added nor removed; the grid's conversion state is written by
    // every fill, so each thread filling on its own needs a grid of its own.
    struct ProfileSources {
        std::vector<std::string> names;
        std::vector<Partial3D_Float*> arrays;
        std::vector<std::pair<const std::string*, const Array_Float_2D*>> grids;
        std::shared_ptr<Array_Bool_2D> mask;
        ModelGrid* grid = nullptr;
        int32_t nodeCountZ = 0;
    };
    std::shared_ptr<AANS_Profile> profile_create(bool fastSweep);
    void profile_populate(const std::shared_ptr<AANS_Profile>& profile, bool allArrays, bool verbose);
    void profile_populate(const std::shared_ptr<AANS_Profile>& profile, double x0, double y0, double x1, double y1,
                          bool allArrays, bool verbose);
    // The locked half of a fill: the arrays ("Slowness" alone unless allArrays), 2-D grids,
    // coverage and the model's own grid.
    void profile_sources(ProfileSources& sources, bool allArrays);
    // The fill itself, from a resolved set and without the mutex (the caller holds it or keeps
    // the model from changing); the profile is Valid afterwards only when every column filled.
    void profile_fill(const ProfileSources& sources, AANS_Profile& profile, bool verbose);
    // A pick worker's own fill: "Slowness", the 2-D grids and the coverage resolved once under the
    // mutex, on a grid of its own, so that its fills run without the mutex. Good while a pass
    // writes nothing they read (a pick pass writes the sums only) and no array or grid is added
    // or removed; prepared again for every pass.
    struct PickFill {
        ProfileSources sources;
        std::shared_ptr<ModelGrid> grid;
    };
    void pickFill_prepare(PickFill& fill);
    // profile_populate(profile, x0, y0, x1, y1, false, false) from a prepared fill, without the mutex.
    void profile_populate(const PickFill& fill, AANS_Profile& profile, double x0, double y0, double x1, double y1);

    // ---- predicted picks ----------------------------------------------------------------------
    // Parabola-ray and plane-wave times of every trace into ("Trace", name), name + "_OLD",
    // "AANSMethodDiff" and "MaxDepth", under the mutex. A trace whose profile cannot be filled
    // is not fired: it keeps its value of the named header (-9999 when this call made the
    // header), gets -9999 in the other three and no "PickModified", and is counted in one line.
    void gather_PredictedPicks(const std::shared_ptr<Gather>& gather, const std::string& name,
                               bool applyShotResidual, bool applyStationResidual, bool useGaussSeidelTerms);

    // ---- full volumes and exports ------------------------------------------------------------
    // The array on every node of the grid (ni × nj × nz): columns the array lacks are filled per
    // Z node from those it has; a layer without any column is zeros.
    std::shared_ptr<Array_Float_3D> threeD_FullArray(const std::string& name);
    // The same resampled to count elevations top, top - step, … (the end nodes' values beyond).
    std::shared_ptr<Array_Float_3D> threeD_FullArray(const std::string& name, double top, double step, int32_t count);
    // On the bins of a bin grid (inline count × crossline count × count).
    std::shared_ptr<Array_Float_3D> threeD_FullArray_Grid3D(const std::string& name, const std::shared_ptr<Grid3D>& grid,
                                                            double top, double step, int32_t count);
    // CSV lines "X,Y,Z,V" or a SEG-Y volume with its "_gridcsv" corner file, on the model grid
    // or a bin grid, written as exportVolume writes them. Nothing without the grid or the array;
    // a file that cannot be written, or a spacing the SEG-Y interval word cannot hold, is reported
    // once and the files are as they were.
    void exportCSV_ModelGrid(const std::string& name, const std::string& file, double top, double bottom,
                             double step);
    void exportSegy_ModelGrid(const std::string& name, const std::string& file, double top, double bottom,
                              double step);
    void exportCSV_Grid3D(const std::shared_ptr<Grid3D>& grid, const std::string& name, const std::string& file,
                          double top, double bottom, double step);
    void exportSegy_Grid3D(const std::shared_ptr<Grid3D>& grid, const std::string& name, const std::string& file,
                           double top, double bottom, double step);
    // What an export tells the thread that waits for it (VolumeExport::Run): the rows written so
    // far and their total, and at its end what it wrote, which files it put in place and why not.
    using ExportRun = VolumeExport::Run;
    // One export, SEG-Y (with its corner file) or CSV, over the model grid (bins null) or a bin
    // grid, its files claimed for it (VolumeExport::claim, unless the run holds them already) and
    // let go at its end. The files are written whole under hidden names beside those they replace,
    // then each is renamed over its own (VolumeExport): a reader, and a kill meanwhile, find each
    // file as it stood or whole, never short, and the corner file names the volume it was written
    // with. False, run.failure saying why, for a model without the grid or the attribute, no file
    // name, files another export of this program is writing, a spacing the SEG-Y interval word
    // cannot hold (reported, as the exporter reports it) or a write that fails: the files as they
    // were, but for a volume put in place whose corner file could not be (run.replaced says so);
    // nothing else is reported.
    bool exportVolume(bool segy, const std::shared_ptr<Grid3D>& bins, const std::string& name, const std::string& file,
                      double top, double bottom, double step, ExportRun& run);

    // ---- back-projection and iteration sums ---------------------------------------------------
    float profile_addSums(const std::shared_ptr<AANS_Profile>& profile, double observed, double tolerance,
                          double weightOffset, bool depthWeighting, bool depthWeightingSquared,
                          bool velocityWeighting);
    void profile_addTempSums(const std::shared_ptr<AANS_Column>& column, int32_t iz, float share, float ratio,
                             float weight, float residual);
    void profile_add(int32_t ix, int32_t iy, int32_t iz, float share, float ratio, float weightedShare,
                     float residual);
    void analysis_AddError(double residual, double weight);
    void analysis_ClearSums(bool withDecimated);
    void analysis_AddSums(const std::shared_ptr<AANS_Model>& other, bool withDecimated, bool withColumns);
    void analysis_AddSums_Geom(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations);
    void constrainUsingDirectArrivals(double depth);
    void gradientSlownessUpdate();
    float profile_addGradientSums(const std::shared_ptr<AANS_Profile>& profile, double observed, double unused1,
                                  double unused2);

    // The eight decimated sums of the analysis.
    static const std::vector<std::string>& gradientNames();

    // ---- state (in this order) ----------------------------------------------------------------
    double m_maximumZ = 0.0;
    double m_nodeSpacingZ = 0.0;
    int32_t m_nodeCountZ = 10;
    std::vector<std::string> m_elevationList;
    int32_t Analysis_Decimation = 5;
    double m_analysisSumWeight = 0;
    double m_analysisSumAbsResidual = 0;
    double m_analysisSumWeightedResidual = 0;
    double m_analysisCount = 0;
    // Column storage bound for one back-projection call (under the mutex); no meaning between calls.
    struct SumColumns {
        float*** weight = nullptr;
        float*** change = nullptr;
        float*** count = nullptr;
        float*** error = nullptr;
        float*** slowness = nullptr;
        int32_t nx = 0;
        int32_t ny = 0;
        int32_t nz = 0;
    } m_sumColumns;
    float*** m_gradientColumns[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_threeD;
    std::vector<std::string> m_threeD_serialize_list;
    std::map<std::pair<int32_t, std::string>, std::shared_ptr<Partial3D_Float>> m_decimated;
    std::map<int32_t, std::shared_ptr<Array_Bool_2D>> m_decimatedCoverage;

    // One report per back-projection call for nodes off the arrays.
    bool m_sumReported = false;

    static constexpr int32_t RecordMagic = 345612;
    static constexpr int32_t RecordVersion = 2;

private:
    // Nothing set: for draft().
    struct DraftTag {};
    explicit AANS_Model(DraftTag);
    // A draft's arrays and grids as it was made.
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_draftArrays;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_draftGrids;
    // exportVolume with a failed write reported once.
    void exportReported(bool segy, const std::shared_ptr<Grid3D>& bins, const std::string& name,
                        const std::string& file, double top, double bottom, double step);
    // Whether "Analysis_Decimation" is 5 (reported when not), and set to 5.
    void decimationCheck();
    int32_t nx() const;
    int32_t ny() const;
    std::shared_ptr<Array_Bool_2D> coverage();
    // Node keys from the options (defaults 10, 0.0, 0.0).
    void axis_fromOptions();
    void node_keys_put();
    // Reads "count, (prefix, name, array)..." entries; a cut or foreign entry, or an array
    // whose columns are not n1 x n2, is reported once and ends the read.
    bool readArrayEntry(const std::shared_ptr<Buffer>& buffer, int32_t n1, int32_t n2, std::string& name,
                        std::shared_ptr<Partial3D_Float>& array);
};

} // namespace Velmora
