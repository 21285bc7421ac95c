#pragma once

#include "Shared/Tables/TableFileManager.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Velmora {

class AnisotropyNode_Layer;
class Array_Bool_2D;
class Array_Double_1D;
class Array_Float_2D;
class Bounds;
class Buffer;
class DataStore;
class FolderLock;
class Gather;
class Interpolator2D;
class Interpolator_Geometry;
class Location;
class Model_Base_GridInterp;
class ModelSaveSet;
class ModelGrid;
class Polygon;
class RecordStream;
class Table;
class TableFileManager;

// The part every refraction model shares: a model folder with its own shot and station tables
// (kept as column folders), the model grid with named node grids, options, history, locations,
// row selections and the column and grid edits. Derived models inherit it as their first and
// only base. The recursive mutex guards only the table reloads and the grid look-ups (grid_get,
// grid_exists, tempGrid_get, coarseGrid_get); everything else is for one thread at a time.
//
// Writing: a model whose folder did not exist at construction never writes its folder files
// through its save operations; a model with an empty path never touches the disk at all (its
// file managers stay null and every file path it would make is empty).
class Model_Base {
public:
    // A new model on an existing (or missing) folder, sharing the given tables and grid.
    Model_Base(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shots,
               const std::shared_ptr<Table>& stations, const std::shared_ptr<ModelGrid>& grid);
    // An existing model read from its folder; the tables given are the project's. The folder's
    // lock is held while it is read (a folder that cannot be locked is not read: m_refusal says
    // why); with keepOpening, until the derived model has read its own files too and called
    // opening_done. Under a FolderLock::NoWait for writes too, a folder another run holds is
    // not waited for: m_readLater.
    Model_Base(const std::string& path, const std::shared_ptr<Table>& projectShots,
               const std::shared_ptr<Table>& projectStations, bool keepOpening = false);
    // Nothing set: for models built from a whole-model record.
    Model_Base();
    ~Model_Base();

    Model_Base(const Model_Base&) = delete;
    Model_Base& operator=(const Model_Base&) = delete;

    // ---- folder -------------------------------------------------------------------------------
    void save_base();
    // One record of the model's folder: the file's name and what writes the record.
    struct FolderRecord {
        std::string name;
        std::function<void(RecordStream&)> write;
    };
    // save_base, with more records of the folder replaced in the same save as the description and
    // the grids: all written, each flushed and renamed, and the folder flushed once.
    void save_base(const std::vector<FolderRecord>& more);
    // Reads the folder's own files into the object, which holds the folder's save from then on
    // (m_saveStamp, read first): a save refused before is dropped, and the next is made over it.
    void read_base();
    // ---- saves that take effect as one -----------------------------------------------------
    // From save_setBegin to save_setCommit every file the model writes (history, description,
    // grids, model grid, branch, the columns of both tables) goes into a set that nothing reads;
    // the commit puts them all in place in one step (ModelSaveSet): a process killed at any
    // point leaves the model as it was or as the whole set makes it. The commit is false, with
    // the reason, when the set could not be saved; the model then stays as it was, unless the
    // commit failed past its switch (`switched` set): the folder then holds the set, and the
    // model's next opening puts the rest of it in place. A model without a folder opens no set.
    // A set still open when the model goes is dropped. Each writer of the model's data (the
    // columns, history, description and grids) called with no set open makes a set of its own
    // (save_within); only what brings the tables in step alike for every object of the model (the
    // merge's geometry, the columns a reading adds) is written straight, the stamp left.
    void save_setBegin();
    bool save_setCommit(std::string& reason, bool* switched = nullptr);
    // Drops the open set, nothing of it saved (an edit that went no further).
    void save_setDrop();
    bool save_setOpen() const { return m_saveSet != nullptr; }
    // Runs write, whose saves of the model's files (columns, history, description, grids) go
    // into a set: the one open, or else a set of its own committed at once,
    // so that a change of the model's data made outside an edit's set is checked and stamped as
    // every other save (m_saveStamp below). False when that set was refused: said with `what` and
    // the reason (save_lastRefusal, save_refusedChanged), the folder keeps what it holds and the
    // object holds the change only in memory. While the model is being opened (the opening holds
    // the folder's lock) the writes go straight: they bring the save being read in step.
    bool save_within(const std::string& what, const std::function<void()>& write);
    // ---- the save the object holds --------------------------------------------------------------
    // Every commit into the object's own folder is made only over the save the object holds: when
    // the folder's save stamp (ModelSaveSet::StampName) is another than m_saveStamp, another
    // window or job saved the model since, and the set is refused (save_refusedChanged) with
    // "the model <name> was changed by another window or job since it was read", that other save
    // kept. A commit advances the stamp and the object takes the new one.
    // The stamp as the object read it under the folder's lock, or as its last commit left it; ""
    // for a folder saved before stamps (its first stamped save starts the count); none for an
    // object that holds no save of its folder (a record, a copy), whose commits are not checked.
    std::optional<std::string> m_saveStamp;
    // How the last commit ended, until the next save_setBegin or save_outcomeClear: why it was
    // refused ("" when it was not, or when nothing was committed), and whether that was because
    // the folder held another save.
    const std::string& save_lastRefusal() const { return m_saveRefusal; }
    bool save_refusedChanged() const { return m_saveChanged; }
    // What a job tells of its result's refused save: that the model (`named`, "The VNS model V")
    // was changed while it ran, when it was, else `otherwise`.
    std::string save_jobFailure(const std::string& named, const std::string& otherwise) const;
    void save_outcomeClear();
    // Whether the folder holds another save than the object now (a look at the stamp, no lock):
    // an edit made now would be refused.
    bool save_changedSince() const;
    // Why the object may hold in memory what its folder does not ("" while it holds only what it
    // read and saved): a set into its own folder refused before its switch leaves the object
    // with the change its user or job was told was not saved. Until the folder is read into the
    // object again (read_base) every save of it is refused with save_unsavedRefusal(), so that
    // the refused change never reaches the folder with a later save. An object made from this
    // one to save into the same folder (a draft) carries it.
    std::string m_unsaved;
    // "the model <name> holds a change that was not saved: it saves nothing until it is read again".
    std::string save_unsavedRefusal() const;
    // Whether the folder the object holds a save of is gone (the model was deleted meanwhile):
    // nothing of it is to be saved or read.
    bool folder_deleted() const;
    // The folder's files as its readers compare them (AANS_Model::folderStamp, VNS_ModelRead::stamp;
    // set by the derived model), when the object was read or last saved them with nothing else
    // written in between; "" when the object is not known to hold what the folder holds. A commit
    // into the folder it was known for takes them again under the folder's lock.
    std::string m_folderStamp;
    std::string (*m_filesListing)(const std::string& folder) = nullptr;
    // The whole model saved into the existing folder `path` as one set: history, description,
    // grids, model grid, the caller's records and the tables' `columns`. A table folder that
    // holds no table yet (a folder just made) first gets the whole table, straight: such a folder
    // has no description until the set's commit puts one in, so it does not open as a model
    // meanwhile. With keep the model stays on `path`. False, with the reason, when the folder is
    // missing or the set was refused (the folder's model then stays as it was).
    bool save_toPath(const std::string& path, bool keep, const std::vector<FolderRecord>& more,
                     const std::vector<std::string>& columns, std::string& reason);
    void dataStore_save();
    void option_bool_set(const std::string& key, bool value);
    bool path_exists(const std::string& name);
    std::string path_sub(const std::string& name);
    // Moves the model to another folder (a derived model saving under a new path): the
    // has-folder flag and the file managers follow the new folder.
    void path_set(const std::string& path);

    // ---- record -------------------------------------------------------------------------------
    void serialize_base(const std::shared_ptr<Buffer>& buffer);
    void unserialize_base(const std::shared_ptr<Buffer>& buffer);

    // ---- history ------------------------------------------------------------------------------
    void history_add(const std::string& text, bool withDate, bool blankLineFirst, bool saveNow);
    void history_save();
    std::vector<std::string> history_read();

    // ---- locations ----------------------------------------------------------------------------
    void location_add(const std::shared_ptr<Location>& location);
    int32_t location_count() const;
    std::shared_ptr<Location> location_get(int32_t index);

    // ---- table reloads ------------------------------------------------------------------------
    void geom_reloadShot();
    void geom_reloadStation();
    void geom_reload();
    void geom_reloadShotStation();

    // ---- geometry columns ---------------------------------------------------------------------
    bool geom_columnExists(const std::string& column);
    std::vector<std::string> geom_columns_union();
    std::vector<std::string> geom_columns_union_editable();
    std::vector<std::string> geom_columns_union_prefix(const std::string& prefix);
    std::vector<std::string> geom_columns_intersection();
    std::shared_ptr<Bounds> geom_columnRange(const std::string& column);
    void geom_columnRange_print(const std::string& column, const std::string& label);
    double geom_columnAverage(const std::string& column, double minimum, double maximum);
    void geom_columnRead(const std::string& column);
    void geom_columnSave(const std::string& column);
    void geom_columnInit(const std::string& column, double value);
    void geom_columnConfirm(const std::string& column);
    void geom_clear_temp_arrays();
    // The merge's geometry columns into the model's tables, saved straight (the stamp left).
    void geom_merge_project_tables();
    // The same with the column files left to the caller: each column it changed is copied into
    // saves, for a thread that may wait while another run holds the tables' folders. Inside an
    // open save set the columns go into the set as before.
    void geom_merge_project_tables(std::vector<TableFileManager::ColumnCopy>& saves);
    void geom_updateGather(const std::shared_ptr<Gather>& gather, bool timing);
    std::shared_ptr<Interpolator2D> geom_interp2D(const std::string& column);
    double raypathCoverage_area_sqmiles();
    double raypathCoverage_area_sqkm();
    void geom_exportCSV();

    // ---- selections ---------------------------------------------------------------------------
    void prepPolyMap(const std::shared_ptr<Polygon>& polygon, int32_t mode);
    void prepConMap(const std::string& column, int32_t mode, double minimum, double maximum);
    void prepEditable();
    void prepEditable(const std::shared_ptr<Table>& table, std::vector<int32_t>& rows,
                      const std::map<int32_t, int32_t>& polyMap, const std::map<int32_t, int32_t>& conMap);

    // ---- geometry edits -----------------------------------------------------------------------
    void geomEdit_Copy(const std::string& from, const std::string& to);
    void geomEdit_Shift(const std::string& column, double amount);
    void geomEdit_SetToConstant(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                                int32_t polygonMode, const std::string& conditionColumn, int32_t conditionMode,
                                double conditionMin, double conditionMax, double value);
    void geomEdit_SetToConstant(const std::string& column, double value);
    void geomEdit_ClipRange(const std::string& column, const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                            const std::string& conditionColumn, int32_t conditionMode, double conditionMin,
                            double conditionMax, double low, double high);
    void geomEdit_ClipPercent(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                              int32_t polygonMode, const std::string& conditionColumn, int32_t conditionMode,
                              double conditionMin, double conditionMax, double percent);
    void geomEdit_CompressRange(const std::string& column, double factor);
    void geomEdit_CompressRange_Nonlinear(const std::string& column, double factor);
    void geom_tieColumns(double target, const std::string& column, double minimum, double maximum);
    void geom_tieColumns(const std::string& referenceColumn, const std::string& column, double minimum,
                         double maximum);
    void geomEdit_Smooth(const std::string& column, double radius);
    void geomEdit_Smooth(const std::string& column, const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                         double radius);
    bool geomEdit_InterpolateInvalid(const std::string& column, float minValid, float maxValid);
    void geomEdit_ComputeOutlier(const std::string& column, const std::string& outputColumn, double radius);

    // ---- grid store ---------------------------------------------------------------------------
    bool grid_exists(const std::string& name);
    std::shared_ptr<Array_Float_2D> grid_get(const std::string& name);
    void grid_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& grid);
    void grid_remove(const std::string& name);
    std::shared_ptr<Array_Float_2D> tempGrid_get(const std::string& name);
    std::shared_ptr<Array_Float_2D> coarseGrid_get(const std::string& name, int32_t factor);
    std::vector<std::string> grid_list();
    void grid_read();
    void grid_save();
    // The grids file's length (the record and the zeros after it), and its bytes into out.
    uint64_t grid_recordLength() const;
    void grid_write(RecordStream& out, uint64_t length) const;
    float grid_value(const std::string& name, double x, double y);

    // ---- grid edits ---------------------------------------------------------------------------
    bool gridEdit_Prep(const std::string& gridName, const std::shared_ptr<Polygon>& polygon, int32_t polygonMode);
    void gridEdit_SetConstant(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                              int32_t polygonMode, float value);
    void gridEdit_ClipRange(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                            int32_t polygonMode, float minimum, float maximum);
    void gridEdit_ClipPercent(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                              int32_t polygonMode, float percent);
    void gridEdit_UpdateModFlagUsingRanges(const std::shared_ptr<Array_Float_2D>& grid, float minimum,
                                           float maximum);
    void gridEdit_InterpolateFold(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                                  int32_t polygonMode, float a, float b);
    void gridEdit_InterpolateSumN(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                                  int32_t polygonMode, float a, float b);

    // ---- grids from and to table columns ------------------------------------------------------
    std::shared_ptr<Array_Float_2D> grid_CreateFromTables_array(const std::string& column, float minValue,
                                                                float maxValue);
    bool grid_CreateFromTables(const std::string& column, float minValue, float maxValue);
    bool grid_CreateFromTables(const std::string& column, const std::string& weightColumn, float minValue,
                               float maxValue);
    bool grid_CreateFromTables_use_inside_polygon(const std::string& column, const std::shared_ptr<Polygon>& polygon);
    bool grid_CreateFromTables_use_outside_polygon(const std::string& column,
                                                   const std::shared_ptr<Polygon>& polygon);
    void grid_CopyToTables(const std::string& column, const std::shared_ptr<Array_Float_2D>& grid, bool save,
                           const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                           const std::string& conditionColumn, int32_t conditionMode, double minimum, double maximum);
    void grid_CopyToTables(const std::string& gridName, float defaultValue, bool save,
                           const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                           const std::string& conditionColumn, int32_t conditionMode, double minimum, double maximum);
    void grid_CopyToTable(const std::string& gridName, float defaultValue, const std::shared_ptr<Table>& table,
                          bool save);
    void grid_CopyToTable_OnlyInvalid(const std::string& gridName, float defaultValue, float minValid,
                                      float maxValid, const std::shared_ptr<Table>& table, bool save);
    bool grid_PrepInterpolation(const std::string& resultName,
                                const std::vector<std::shared_ptr<Model_Base_GridInterp>>& criteria);
    std::shared_ptr<Interpolator_Geometry> interpolator(double radius);
    void profile_create(const std::string& column, double x1, double y1, double x2, double y2, int32_t count);

    // ---- anisotropy layers ---------------------------------------------------------------------
    // Layers are looked up and created under m_mutex, so interpolating threads may reach layers
    // that never received an observation while others are created.
    std::vector<int32_t> anisotropy_compute_layer_list();
    std::shared_ptr<AnisotropyNode_Layer> anisotropy_compute_layer(int32_t layer);
    void anisotropy_compute_update_add_pass_1(int32_t layer, double x, double y, double azimuth, double value,
                                              double weight);
    // Merges the layers of a model copy (null: nothing); run after the copy's thread has ended.
    void anisotropy_compute_add_other_layers(const std::shared_ptr<Model_Base>& other);
    // Solves every layer whole on one thread, at most the machine's thread count at once, in
    // ascending order. The argument does not change the result: every layer uses a 10 % maximum.
    void anisotropy_compute_update_finish(double limit);
    // Spreads the solved nodes of a layer over the model grid: false (both planes 0) when fewer
    // than 100 solved nodes with coverage above 0.1 lie inside the planes; the magnitude plane
    // holds the fitted per cent, unscaled. The flag has no effect.
    bool anisotropy_compute_interpolate(int32_t layer, int32_t flag, int32_t smoothRadius,
                                        const std::shared_ptr<Array_Float_2D>& azimuthPlane,
                                        const std::shared_ptr<Array_Float_2D>& magnitudePlane);
    // Test seam: called with true as a layer's solve starts and false as it ends.
    static void (*s_anisotropySolveHook)(bool entering);
    // Picks the VNS sums handed to the anisotropy layers.
    int64_t m_anisotropyPickCount = 0;

    // ---- state (in this order; derived models, merges and jobs use it directly) ---------------
    std::recursive_mutex m_mutex;
    std::string m_path;
    std::string m_name;
    std::string m_modelType;
    bool m_hasFolder = false;
    std::shared_ptr<ModelGrid> m_modelGrid;
    std::map<int32_t, std::shared_ptr<AnisotropyNode_Layer>> m_anisotropyLayers;
    std::vector<std::shared_ptr<Location>> m_locations;
    std::vector<std::string> m_locationLines;
    std::shared_ptr<DataStore> m_options;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_grids;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_tempGrids;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_coarseGrids;
    std::shared_ptr<Array_Bool_2D> m_gridEditMask;
    std::shared_ptr<Array_Float_2D> m_gridEditGrid;
    std::string m_gridEditText;
    std::vector<std::string> m_history;
    std::shared_ptr<Table> m_projectShotTable;
    std::shared_ptr<Table> m_projectStationTable;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    // Why the model's own tables were refused as they were read ("" when they were not): one
    // repeats an ID, so it has no lookup; the read then writes none of its repairs. Also why the
    // folder was not read at all (its lock, a save that cannot be finished).
    std::string m_refusal;
    // Whether the reading gave up at once because another run holds the folder, for a caller
    // that may not wait (under a FolderLock::NoWait for writes too, the interface thread): nothing
    // was read, said or counted; m_refusal names the holder, and the caller says so and reads
    // the model again later.
    bool m_readLater = false;
    std::vector<std::shared_ptr<Table>> m_tableList;
    std::shared_ptr<TableFileManager> m_shotFiles;
    std::shared_ptr<TableFileManager> m_stationFiles;
    std::vector<int32_t> m_editableShotRows;
    std::vector<int32_t> m_editableStationRows;
    std::map<int32_t, int32_t> m_polyMapShot;
    std::map<int32_t, int32_t> m_polyMapStation;
    std::map<int32_t, int32_t> m_conMapShot;
    std::map<int32_t, int32_t> m_conMapStation;
    bool m_profileValid = false;
    double m_profileStep = 1.0;
    int32_t m_profileCount = 0;
    double m_profileLength = 0;
    std::shared_ptr<Array_Double_1D> m_profileX;
    std::shared_ptr<Array_Double_1D> m_profileY;
    std::shared_ptr<Array_Double_1D> m_profileValues;
    std::shared_ptr<Array_Double_1D> m_profileWeights;

    static constexpr int32_t RecordMagic = 7384990;
    static constexpr int32_t RecordVersion = 1;
    static constexpr int32_t GridsMagic = 678022;

protected:
    // Ends the opening: the folder's lock taken to read the model goes.
    void opening_done();
    // Ends the opening when a derived reading constructor is left, however it is left.
    class OpeningScope {
    public:
        explicit OpeningScope(Model_Base& model) : m_model(model) {}
        ~OpeningScope() { m_model.opening_done(); }
        OpeningScope(const OpeningScope&) = delete;
        OpeningScope& operator=(const OpeningScope&) = delete;

    private:
        Model_Base& m_model;
    };
    // What a worker's copy (a draft) of a derived model shares with the model, copied into `d`
    // under the model's lock: where it saves, its options (a copy), its model grid (its own
    // members, the node arrays shared), locations, grids, history and tables, and the save the
    // model holds, a change of it refused before the copy was made included (m_unsaved), so that
    // it stays refused through the copy.
    void draft_base(Model_Base& d) const;
    // The path a write of the model's file goes to: the open set's, else the folder's.
    std::string write_path(const std::string& name) const;
    // Told after a write through write_path, for the open set (nothing without one).
    void write_done(const std::string& what, bool ok);
    // Whether a write into the open set failed: the commit will refuse it, so the writes that
    // would follow (each one more report on a full disk) are left out.
    bool save_setFailed() const;
    // The derived model's arrays ("threed.data") saved as the model's other files are: into the
    // open set, or else into a set of its own committed at once, so that they too are saved only
    // over the save the object holds. `write` writes the file at the path it is given and says
    // whether it did. False when it did not or that set was refused (printed, naming `who`).
    bool save_arrays(const std::string& who, const std::function<bool(const std::string& path)>& write);
    // Whether the writes made outside a set are sets of their own (save_within). A kind whose
    // windows never read their folder again after a refused save (a stack) writes them straight,
    // as before saves were stamped.
    bool m_savesChecked = true;
    // A column file of the model's own tables removed: with a set open, once its commit went
    // through (a set cannot hold a removal, and a refused edit must leave the column), else now.
    void files_columnDelete(const std::shared_ptr<TableFileManager>& files, const std::string& column);

private:
    // The one place the base makes file paths: "" for a model without a path, which then
    // writes and reads nothing.
    std::string file_path(const std::string& name) const;
    // The file managers of the folder (null without a path).
    void files_make();
    // Whether two paths name one folder.
    static bool folder_same(const std::string& a, const std::string& b);
    // The bodies of the saves of several files, run inside the save's set (save_within).
    void save_baseInSet(const std::vector<FolderRecord>& more);
    void geom_columnConfirmInSet(const std::string& column);
    void geomEdit_CopyInSet(const std::string& from, const std::string& to);
    void geomEdit_ComputeOutlierInSet(const std::string& column, const std::string& outputColumn, double radius);
    // Saves one column of the table named "Shot" or "Station" through that table's file manager.
    void files_namedTableColumnSave(const std::shared_ptr<Table>& table, const std::string& column);
    // How a column of the model's own tables is written outside a set: as a change of the
    // model's data, a set of its own (save_within); or straight, the save stamp left as it is,
    // for what only brings the tables in step and every object of the model writes alike (the
    // repairs of a reading, the merge's geometry).
    enum class Outside { Checked, Straight };
    // Column and table writes through a manager; a null manager or table is skipped. A column of
    // the model's own tables goes into the open set, when there is one.
    void files_columnSave(const std::shared_ptr<TableFileManager>& files, const std::shared_ptr<Table>& table,
                          const std::string& column, Outside outside = Outside::Checked);
    static void files_tableSave(const std::shared_ptr<TableFileManager>& files, const std::shared_ptr<Table>& table);
    static void files_confirmInt32(const std::shared_ptr<TableFileManager>& files,
                                   const std::shared_ptr<Table>& table, const std::string& column, int32_t value);
    void reloadTable(const std::shared_ptr<TableFileManager>& files, std::shared_ptr<Table>& table,
                     const std::string& name);
    // Both tables' ID maps, rebuilt where their size is off.
    void mapTables();
    // The nearest node of a world point (i = u + 0.5, j = v + 0.5, cut toward zero), unclamped.
    void nearestNode(double x, double y, int32_t& i, int32_t& j) const;
    int32_t nodeCountX() const;
    int32_t nodeCountY() const;
    // Reads "name, grid" entries at the cursor into the map; a cut or bad entry is reported once.
    static void grids_fromBuffer(const std::shared_ptr<Buffer>& buffer, int32_t count,
                                 std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids);
    // The grid count and the "name, grid" entries in name order; null entries are left out.
    static void putGrids(const std::shared_ptr<Buffer>& buffer,
                         const std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids);
    enum class Filter { Range, Weighted, Inside, Outside };
    std::shared_ptr<Array_Float_2D> gridFromTables(const std::string& column, const std::string& weightColumn,
                                                   Filter filter, float minValue, float maxValue,
                                                   const std::shared_ptr<Polygon>& polygon);
    void selectEditable(const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                        const std::string& conditionColumn, int32_t conditionMode, double conditionMin,
                        double conditionMax);
    void gridEdit_finish(const std::string& gridName, const std::string& line);

    std::unique_ptr<ModelSaveSet> m_saveSet;
    // The removals due at the open set's commit (files_columnDelete).
    std::vector<std::pair<std::shared_ptr<TableFileManager>, std::string>> m_deletesDue;
    bool m_saveChanged = false;
    std::string m_saveRefusal;
    // The folder's lock while the model is being opened (see the reading constructor).
    std::unique_ptr<FolderLock> m_opening;
};

} // namespace Velmora
