#pragma once

#include "Gravity/GravityModelFolder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Array_Float_3D;
class Buffer;
class DataStore;
class GravityModel_Grid;
class GravityModel_PointEntry;
class Interpolator3D;
class Interpolator_EmptyGrid_Double;
class Table;

// The first-generation 3-D density model of a gravity project: m_numX × m_numY nodes at spacing
// m_size from the origin, and under every node m_numZ prisms from the "Surface" grid down to the
// model base, thickening with depth. It keeps named 2-D grids, named volumes indexed
// [ix][iy][iz] (layer 0 at the top), its options and a history, all in one folder:
// "/options.data", "/grids.data", "/Volumes/<name>" (the older "/volumes.data" is converted on
// opening, or with the first save when that conversion could not be made) and "/History.txt".
// Lengths are in the units its options record (its project's when it was made; feet when none),
// elevations up. Changes stay in memory until the matching save. One thread at a time; the
// forward computation's workers get the arrays they read before they start. Long work runs on a
// draft (a copy that shares the grids and volumes and never writes them), whose saves go into one
// set, and the model takes the draft's results once it is saved.
// Other runs read and write the folder meanwhile: every reading of it holds it as a reader
// (FolderLock::Shared) and every save is a set committed under its lock, so that no reading meets
// a write in progress; each save is made only over the save the object read (GravityModelFolder).
class GravityModel : public GravityModelFolder {
public:
    // Work done of all, told from the bounded runner's threads as parts finish (several at once).
    using Progress = std::function<void(int64_t done, int64_t total)>;

    // Opens the model stored in the folder: its options, history, grids, every volume and the
    // folder's save stamp, read under one reader's hold of the folder, a save cut short put in
    // place first, so that the object holds one save of the folder whole whatever another run
    // writes meanwhile. What the opening writes (options that lacked keys, volumes it made, the
    // older volume file converted) is written once the hold is let go, as one set made only while
    // the folder holds the save read. A per-volume folder is taken for the model only whole: one
    // beside the older volume file that lacks the prism geometry was made by a save that wrote
    // its own volumes alone; the older file's volumes it lacks are read from that file, and the
    // opening completes the folder. A reading that cannot be made reads nothing and saves
    // nothing: m_refusal says why.
    GravityModel(const std::string& name, const std::string& path);
    // The same for a caller that opens only what is a model: null when the folder holds none
    // (no whole "options.data"; a damaged one is reported and left as it is, refusal empty), or
    // when it could not be read (refusal says why).
    static std::shared_ptr<GravityModel> open(const std::string& name, const std::string& path,
                                              std::string& refusal);
    ~GravityModel();
    GravityModel(const GravityModel&) = delete;
    GravityModel& operator=(const GravityModel&) = delete;
    // Creates a model in the folder: options, the "Surface" grid from the table, a density of 2.0
    // and the prism geometry, a save of its own (GravityModelFolder::save_madeBegin). Its lengths
    // are in `units` (its project's "Feet" or "Meters"), which its options record; none records
    // nothing, which is feet.
    GravityModel(const std::string& name, const std::string& path, double originX, double originY, double size,
                 int numX, int numY, int numBuffer, double modelBottomZ, double bottomTopRatio, int numZ,
                 std::shared_ptr<Table> surface, double surfaceScale, bool flatSurface,
                 const std::string& units = std::string());

    void store_save();
    std::string path_sub(const std::string& sub);

    // ---- drafts and saves as one set ----------------------------------------------------------
    // A copy for a worker: the options and history its own, the grids and volumes shared. What
    // the draft's operations change they put in place of the shared objects (new grids, filled
    // copies of volumes), so whoever reads the model meanwhile sees it as it was.
    std::shared_ptr<GravityModel> draft() const;
    // On the thread that owns this model: the grids and volumes the draft put in place of those
    // it was made with, its history and the save it made. A draft's entries left as it found them
    // are not touched, and those it removed go.
    void install(const GravityModel& draft);

    // ---- grids --------------------------------------------------------------------------------
    std::shared_ptr<GravityModel_Grid> grid_add(const std::string& name, std::shared_ptr<Table> table, double scale);
    // The grid of that name; a missing one is added empty (saved with the next grid_save).
    std::shared_ptr<GravityModel_Grid> grid_get(const std::string& name);
    std::vector<std::string> grid_list() const;
    void grid_save();
    void grid_read();
    void grid_serialize(std::shared_ptr<Buffer> buffer);
    void grid_deserialize(std::shared_ptr<Buffer> buffer);
    void grid_delete_all_suffix();

    // ---- volumes ------------------------------------------------------------------------------
    // The volumes the object holds, by name: those its opening read and those made since.
    std::vector<std::string> volume_list();
    bool volume_exists(const std::string& name);
    // The volume of that name: held, read from its file (one its opening did not find, under a
    // reader's hold of its own), or made as zeros (and saved). A file that cannot be read now (its
    // folder's hold refused, or under FolderLock::NoWait a write in progress) gives zeros that are
    // neither kept nor saved, after a line that says why.
    std::shared_ptr<Array_Float_3D> volume_get(const std::string& name);
    void volume_put(const std::string& name, std::shared_ptr<Array_Float_3D> volume);
    void volume_save(const std::string& name);
    void volume_read();
    void volume_serialize(std::shared_ptr<Buffer> buffer);
    void volume_deserialize(std::shared_ptr<Buffer> buffer);
    // The volume's file; empty for a name that is not one path component.
    std::string volume_fileName(std::string name);
    void volume_convertToDensity(const std::string& name, double exponent, double factor);
    std::shared_ptr<Interpolator3D> volume_interp3D(const std::string& name);
    std::shared_ptr<GravityModel_Grid> volume_getLayerGrid(const std::string& name, int layer);
    // Fills the named volume layer by layer from the points at the nodes valid in "Tzz" (nothing
    // changes with fewer than 10 of them), each layer's gaps filled. The layers are filled as a
    // copy on the bounded runner's threads, the same values for any thread count, and put in
    // place of the volume once whole. Layers done of all go to progress as they finish.
    void import(std::shared_ptr<Interpolator3D> field, const std::string& name);
    void import(std::shared_ptr<Interpolator3D> field, const std::string& name, const Progress& progress);
    void generateLayerLabelLists();

    // ---- history ------------------------------------------------------------------------------
    void history_add(const std::string& text, bool withDate, bool blankLineFirst);
    void history_block(const std::string& text);
    void history_save();
    std::vector<std::string> history_read();

    // ---- profiles -----------------------------------------------------------------------------
    void path_prep_interpolation(double x1, double y1, double x2, double y2, int count);

    // ---- forward computation ------------------------------------------------------------------
    // The nine components of the named density at the nodes valid in "Txx", into the grids
    // "<component>_<suffix>" (the bare names for an empty suffix); with recording, compared with
    // the measured grids in the history, and grids and history saved.
    void computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName);
    void computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName,
                                    bool record);
    // With progress: shares of the computation done of all.
    void computeForward_Integration(const std::string& suffix, int radius, const std::string& densityName,
                                    bool record, const Progress& progress);
    void computeForward_Derivatives(const std::string& suffix, int radius, const std::string& densityName);
    void finishForward(const std::string& name, const std::string& suffix,
                       std::shared_ptr<Interpolator_EmptyGrid_Double> values, bool compare, int window,
                       std::shared_ptr<Array_Bool_2D> mask);
    // A checkerboard density in the top ten layers under a flat acquisition surface at 2000, and
    // its response in place of the bare-named component grids.
    void synthetic_create();
    // Whether the density, "PrismCenterZ" and "PrismHeight" volumes have the model's sizes and
    // "AcquisitionElevation" covers the nodes; a mismatch is reported once.
    bool forward_inputsFit(const std::string& densityName);

    // ---- state (the folder's path and the model's name: GravityModelFolder) -------------------
    double m_originX = 0;
    double m_originY = 0;
    double m_size = 100;
    int32_t m_numX = 10;
    int32_t m_numY = 10;
    int32_t m_numBuffer = 80;
    std::vector<std::string> m_layerLabelsZ;
    std::vector<std::string> m_layerLabelsDepth;
    double m_modelBottomZ = 100;
    double m_bottomTopRatio = 100;
    int32_t m_numZ = 10;
    // The options' "Units": "Meters", or feet (any other word, or none: gravity_metresPerUnit).
    std::string m_units;
    std::shared_ptr<DataStore> m_options;
    std::map<std::string, std::shared_ptr<GravityModel_Grid>> m_grids;
    std::map<std::string, std::shared_ptr<Array_Float_3D>> m_volumes;
    std::vector<std::string> m_history;
    int32_t m_pathCount = 0;
    std::vector<std::shared_ptr<GravityModel_PointEntry>> m_pathEntries;
    // Whether the folder's volumes are not (or not all) in the per-volume layout its saves write:
    // the older single file is not converted yet. Every save then writes every volume held.
    bool m_olderLayout = false;

    // Test seam: when set, called by an opening under its hold with what it has read so far
    // ("grids", the volumes still to come), so that a test can hold a reading half-way.
    static std::function<void(const std::string& step)> s_readStep;

    static constexpr int32_t GridListMagic = 9838320;
    static constexpr int32_t VolumeListMagic = 3453454;
    static constexpr int32_t ListVersion = 1000;

private:
    struct DraftTag {};
    explicit GravityModel(DraftTag);
    // The opening: false when nothing was read (no model where modelOnly, or m_refusal).
    bool openFolder(bool modelOnly);
    // The volume's file read into the object; null when it has none (a missing or empty file).
    std::shared_ptr<Array_Float_3D> volume_readFile(const std::string& name);
    // Every volume held that the set does not hold yet, while the folder is in the older layout.
    void save_completing(GravitySaveSet& set) override;
    void save_saved() override { m_olderLayout = false; }
    void options_put();
    void forward(const std::string& suffix, int radius, const std::string& densityName, bool record,
                 bool derivatives, const Progress& progress = {});
    // finishForward from the interpolator's finished values.
    void finishForwardValues(const std::string& name, const std::string& suffix,
                             std::shared_ptr<Array_Double_2D> finished, bool compare, int window,
                             std::shared_ptr<Array_Bool_2D> mask);

    // While the opening reads under its hold: volumes made then are saved once it is let go.
    bool m_reading = false;
    std::vector<std::string> m_madeWhileReading;
    // A draft's grids and volumes as it was made.
    std::map<std::string, std::shared_ptr<GravityModel_Grid>> m_draftGrids;
    std::map<std::string, std::shared_ptr<Array_Float_3D>> m_draftVolumes;
};

} // namespace Velmora
