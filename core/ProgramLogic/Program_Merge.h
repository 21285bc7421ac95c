#pragma once

#include "Shared/Base/ElapsedTimer.h"
#include "Refraction/ModelFolderCopy.h"
#include "Shared/Base/FolderRemoval.h"
#include "Shared/Tables/ColumnSaveQueue.h"
#include "Shared/Tables/TableFileManager.h"

#include <QObject>
#include <QMetaType>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class AANS_Model;
class Base_Connection;
class Bounds;
class CrudeRayCoverage;
class DataStore;
class DeltaX_DeltaY_Sort_Map;
class DiskTable;
class FolderLock;
class Gather;
class GridExtents;
class Line;
class Location;
class Model_Base;
class Model_DT;
class ModelGrid;
class MoveoutTrendData;
class MoveoutTrend_Azimuth;
class PickModData;
class Polygon;
class Stack_Old;
class StreamBatchPickData;
class Table;
class TableFileManager;
class TomoVNS;
class VNS_ModelRead;
class VelocityManager;

// One merge: a folder under the project's "Merges" that joins one or more datasets, through one
// connection each, onto one Shot and one Station table, and owns the models and side records
// built on that geometry. Shared by std::shared_ptr; most operations take the recursive m_mutex.
// gather() is the exception: it holds m_mutex while it picks the connections that map the ID and
// again while it copies what the headers need (the matched rows' cells of the Shot and Station
// tables, under each table's own lock as well, and the temporary polygon), but not while the
// connections read and decode their parts (Base_Connection::part_gather), nor while the parts are
// merged into the caller's gather (an empty one takes the first part's traces over) and the
// copied cells, offsets and polygon flags are written to it; so the gathers of several workers run side by side, each on its own gather, and come out
// byte for byte as with the whole update under the lock. Where two are held, the merge's lock is
// taken before a connection's or a table's.
// An object opened on a folder without a readable description, or on geometry that repeats a
// shot or station ID (its own tables or a dataset's), is not valid(): it made no folder and
// writes nothing, refusal() says why, and instance() gives null for it.
class Program_Merge : public QObject {
    Q_OBJECT

public:
    // ---- construction (opening and creating) --------------------------------------------------
    // Opens the existing merge "<project>/Merges/<name>".
    Program_Merge(const std::string& name, const std::string& projectPath);
    // Creates a new, empty merge folder; the flag is kept in m_created.
    Program_Merge(const std::string& name, const std::string& projectPath, const std::string& datasetMethod,
                  bool created);
    ~Program_Merge() override;

    Program_Merge(const Program_Merge&) = delete;
    Program_Merge& operator=(const Program_Merge&) = delete;

    // A merge opened on its own (no cache); null when the merge has no readable description.
    static std::shared_ptr<Program_Merge> instance(const std::string& name, const std::string& projectPath);
    // The checked form for windows and jobs that tell the user why: null with the refusal, which
    // is "" when there is no merge of that name at all.
    static std::shared_ptr<Program_Merge> instance(const std::string& name, const std::string& projectPath,
                                                   std::string& refusal);

    bool valid() const { return m_valid; }
    // Why a merge that exists was not opened: its geometry or a dataset's repeats an ID ("" when
    // it was opened, or when there is no such merge).
    const std::string& refusal() const { return m_refusal; }
    const std::string& name() const { return m_name; }
    const std::string& projectPath() const { return m_projectPath; }
    const std::string& path() const { return m_path; }

    // ---- description and grid -----------------------------------------------------------------
    void dataStore_Save();
    double defaultNodeSpacing();
    std::shared_ptr<ModelGrid> grid_get();
    void grid_autofit();
    void grid_save();

    // ---- survey range -------------------------------------------------------------------------
    bool range_Recompute();
    std::shared_ptr<Bounds> range_X();
    std::shared_ptr<Bounds> range_Y();
    bool range_Polygon(const std::shared_ptr<Polygon>& polygon);
    bool range_LineSegment(double x1, double y1, double x2, double y2);
    bool range_LineSegment(const std::shared_ptr<Line>& line);

    // ---- paths --------------------------------------------------------------------------------
    std::string path_sub(const std::string& name);
    std::string path_dt();
    // The capture folder of the merge's windows, made when missing.
    std::string path_screenCaps();
    std::string path_aans();
    std::string path_vns();
    std::string path_ProfileCollections();
    void emit_ipc_selectShot(int64_t id);
    void emit_ipc_selectStation(int64_t id);

    // ---- geometry tables ----------------------------------------------------------------------
    std::shared_ptr<Table> geometry_Shot();
    std::shared_ptr<Table> geometry_Station();
    void geometry_reloadShot();
    void geometry_reloadStation();
    void geometry_reload();
    // The column of both tables written (through the queue, as the edits below); with later,
    // queued into *later instead.
    using GeometryWrite = std::shared_ptr<ColumnSaveQueue::Turn>;
    void geometry_columnSave(const std::string& column, GeometryWrite* later = nullptr);
    std::shared_ptr<Table> geometry_OrderTable();

    // ---- geometry editing ---------------------------------------------------------------------
    // Each edit writes only the columns it changed, then brings the open models up to date and
    // announces itself. An unknown ID in a kill or a move is reported once ("Bad ID") and the
    // call changes, writes, updates and emits nothing.
    // Every column of the merge's tables and of its open models is written through the merge's
    // queue (geometry_writes), so that two edits land in the order they were made: in the call,
    // unless the columns of an earlier edit still wait to be written into that folder (another
    // run holds it), in which case they follow those. With later given, nothing is written in
    // the call: the edit's columns, the merge's and the open models', are queued and *later is
    // their turn, for a worker to write (ColumnSaveQueue::write); it stays null when the edit
    // changed nothing. The tables, the models and the signals change in the call either way.
    void geometry_moveShot(int64_t id, double easting, double northing, bool save, GeometryWrite* later = nullptr);
    void geometry_moveStation(int64_t id, double easting, double northing, bool save,
                              GeometryWrite* later = nullptr);
    // The row moved, or -9999 (reported) for an unknown ID. Writes only for tables named "Shot"
    // or "Station"; with saves given, the columns are copied into it instead of being written.
    int64_t geometry_move(const std::shared_ptr<Table>& table, int64_t id, double easting, double northing,
                          bool save, ColumnSaveQueue::Saves* saves = nullptr);
    void geometry_moveShotToInitial(int64_t id);
    void geometry_moveStationToInitial(int64_t id);
    void geometry_moveAllToInitial();
    void geometry_computeDistanceMoved();
    void geometry_kill_shot(int64_t id, bool killed, GeometryWrite* later = nullptr);
    void geometry_kill_station(int64_t id, bool killed, GeometryWrite* later = nullptr);
    void geometry_kill_shots(const std::vector<int64_t>& ids, bool killed, GeometryWrite* later = nullptr);
    void geometry_kill_stations(const std::vector<int64_t>& ids, bool killed, GeometryWrite* later = nullptr);
    // With later, signal_database_modified is the caller's to emit once the columns are written.
    void geometry_unkill_shots(GeometryWrite* later = nullptr);
    void geometry_unkill_stations(GeometryWrite* later = nullptr);
    void geometry_unkill(bool shot, GeometryWrite* later);
    // A column of the merge's shot (station) table copied for a later save into its folder.
    TableFileManager::ColumnCopy geometry_columnCopy(bool shot, const std::string& column);
    void geometry_flip_shot_polarity(int64_t id, GeometryWrite* later = nullptr);
    void geometry_flip_station_polarity(int64_t id, GeometryWrite* later = nullptr);
    // The queue every geometry column of the merge is written through: one for the merge's
    // folder in this program, whichever object of the merge writes.
    std::shared_ptr<ColumnSaveQueue> geometry_writes();
    // The saves queued there for a worker to write: their turn, null when there is none.
    GeometryWrite geometry_queue(ColumnSaveQueue::Saves saves);
    // The column's range over the live (not killed) rows of both tables; not valid without one.
    std::shared_ptr<Bounds> geometry_range(const std::string& column, bool flag);
    // The moved shot's (station's) coordinates on its traces, offsets recomputed; false when
    // the gather has no trace of that ID or no ID header.
    bool gather_update_shot_moved(const std::shared_ptr<Gather>& gather, int64_t id);
    bool gather_update_station_moved(const std::shared_ptr<Gather>& gather, int64_t id);

    // ---- statics export -----------------------------------------------------------------------
    // Every statics column ("Statics_"/"STATICS_" in both of a model's tables) of every model,
    // side by side on the merge's rows as V_100, V_101, ..., with a legend; or one small table
    // pair per model and column. Each export gets a folder of its own under "StaticsExport".
    // A build reads the models' tables without the merge's mutex, which it holds only to copy
    // the merge's tables and to keep its results (m_staticsLegend, m_tempShotTable, ...).
    void statics_BuildExportTables();
    void statics_BuildTables(const std::string& kind, const std::string& modelName, const std::string& modelFolder);
    // What one export made: the folder put in place ("" when none was), the statics columns it
    // holds, and why nothing was exported ("" for none to export, or for success).
    struct StaticsExported {
        std::string folder;
        std::string failure;
        int columns = 0;
    };
    // One export in either form. Its files are written into a hidden folder beside their place,
    // each write and flush checked, and the folder takes its stamp once every file is whole: a
    // failure or a kill leaves nothing that lists as an export (a dead run's hidden folder goes
    // at the next export). With requireStatics, a merge whose models hold no statics column gets
    // no export at all (no folder, no failure, columns 0).
    StaticsExported statics_export(bool oneFile, bool requireStatics);
    // The two forms as statics_export makes them, even for models without statics: the export
    // folder, "" when nothing was exported, with failure (when given) saying why.
    std::string statics_ExportAll(std::string* failure = nullptr);
    std::string statics_ExportAll_OneFile(std::string* failure = nullptr);
    void statics_export_model(const std::string& kind, const std::string& modelName, const std::string& modelFolder,
                              const std::string& exportFolder);

    // ---- operations kept for the interface; they do nothing -----------------------------------
    void setForceReadBuffer();
    void trace_setForceReadBuffer();
    void gather_save_probability_picks(const std::shared_ptr<Gather>& gather);
    void launch_pickKill(const std::shared_ptr<DataStore>& options);

    // ---- trace kills --------------------------------------------------------------------------
    // The traces, each a (connection ID, trace-table row) pair as a gather's ("Trace",
    // "ConnectionID") and ("Trace", "Counter") name it, get "Killed" 1 (or 0) in their dataset's
    // trace table, as the trace-table job's unkill writes it; signal_traces_killed follows with
    // the pairs written, which are returned. A dataset whose trace table has no "Killed" column
    // writes none of its traces: a column cannot be added to a table other processes read.
    // The write holds every trace table's lock as a pick save does: on a thread that may not wait
    // (FolderLock::NoWait for writes) a table held by another run kills nothing and the scope
    // names it; a table that refuses the write (its disk offers no locks, a stopped write it
    // cannot put back now) kills none of its traces, its reason printed and in *refusal.
    std::vector<std::pair<int64_t, int64_t>> trace_kill(std::vector<std::pair<int64_t, int64_t>>& traces, bool killed,
                                                        std::string* refusal = nullptr);
    // Whether the trace table of the dataset with that connection ID has the column.
    bool trace_columnExists(int64_t connectionID, const std::string& column);
    // The names that the trace table of at least one dataset lacks (all of them with no dataset).
    std::vector<std::string> trace_columnsMissing(const std::vector<std::string>& names);

    // ---- dataset connections ------------------------------------------------------------------
    void connector_read();
    int connector_count();
    std::shared_ptr<Base_Connection> connector_get(int index);

    // ---- model registry -----------------------------------------------------------------------
    bool delayTime_exists(const std::string& name);
    bool aans_exists(const std::string& name);
    bool vns_exists(const std::string& name);
    bool swi_exists(const std::string& name);
    std::vector<std::string> delayTime_list();
    std::vector<std::string> aans_list();
    std::vector<std::string> vns_list();
    std::vector<std::string> swi_list();
    std::vector<std::string> velocity_list();
    std::vector<std::string> stack_list();
    int delayTime_count();
    std::string delayTime_path(const std::string& name);
    std::string aans_path(const std::string& name);
    std::string vns_path(const std::string& name);
    std::string swi_path(const std::string& name);
    std::string velocity_path(const std::string& name);
    std::string stack_path(const std::string& name);
    std::shared_ptr<Model_DT> delayTime(const std::string& name, bool reload);
    std::shared_ptr<AANS_Model> aans_get(const std::string& name, bool reload);
    // An AANS model's window reads the model on a worker: what it needs is taken on the interface
    // thread (aans_source), the read runs with nothing of the merge held (aans_read), and the
    // model read is handed to the merge on the interface thread (aans_install).
    struct AansSource {
        std::string name;
        // "" when the merge has no such model.
        std::string path;
        std::shared_ptr<Table> shots;
        std::shared_ptr<Table> stations;
        // The model the merge holds, when its folder is as it was when it was read (or last
        // saved by a window): a window takes it as it is.
        std::shared_ptr<AANS_Model> held;
    };
    AansSource aans_source(const std::string& name);
    // On any thread: the source's model read into an object of its own (AANS_Model::instance);
    // null when there is none, or when its own tables were refused (why in `refusal`).
    static std::shared_ptr<AANS_Model> aans_read(const AansSource& source, std::string& refusal);
    // On the interface thread: the model becomes the one the merge hands out under that name, the
    // project's geometry columns merged into its tables as aans_get merges them.
    void aans_install(const std::string& name, const std::shared_ptr<AANS_Model>& model);
    // The merge's object of the VNS model, read first where it holds none (or with reload) with
    // the merge let go meanwhile, and given the merge's locations and geometry columns on every
    // call. It waits for no lock of the model's folder while it holds the merge: the location
    // lists are written only where that folder is free, else by a later call (TomoVNS::ListsWrite).
    // The first reading waits for another run's hold of the folder, unless the caller may not
    // wait (FolderLock::NoWait for writes too): then null, nothing kept or counted, and
    // model_refusal() and the caller's scope say who holds it.
    std::shared_ptr<TomoVNS> vns_get(const std::string& name, bool reload);
    // Why the model the last of the three calls above asked for was refused: its own tables
    // repeat an ID ("" when it opened or does not exist). A refused model is not kept.
    std::string model_refusal();
    // A window reads a VNS model on a worker into an object of its own and hands it over to the
    // cache on the merge's thread (the interface thread): no object that the cache gives out is
    // changed off that thread, and no read holds m_mutex.
    // What such a read takes from the merge, copied now; null for a model that does not exist.
    std::shared_ptr<VNS_ModelRead> vns_readPlan(const std::string& name);
    // The model so read, into the cache in place of the one there, with the stamp of the files it
    // was read from ("" when they changed while it was read); the merge's own geometry tables
    // become its project tables.
    void vns_install(const std::string& name, const std::shared_ptr<TomoVNS>& model, const std::string& stamp);
    // The cached model of that name when a window installed it and its files are still those it
    // was read from, or that its last save left; null otherwise, and the model is to be read
    // again. Looks at the files only.
    std::shared_ptr<TomoVNS> vns_current(const std::string& name);
    bool delayTime_isOpen(const std::string& name);
    // The model dropped from the cache and its folder removed (FolderRemoval): false, with why
    // when asked, while another run or thread holds the folder or it could not be removed; the
    // model then stays, and so does its folder.
    bool delayTime_delete(const std::string& name, FolderRemoval::Refusal* refusal = nullptr);
    // The model `name` copied as the new model `newName`, whose description names it
    // (ModelFolderCopy: one save of the model, whole, or nothing under the new name). It holds no
    // mutex of the merge while it reads and writes, so any thread may run it but the interface
    // thread without a FolderLock::NoWait. False, with the refusal, when no copy was made.
    bool delayTime_clone(const std::string& name, const std::string& newName, ModelFolderCopy::Refusal& refusal,
                         const ModelFolderCopy::Progress& progress = {});
    std::shared_ptr<VelocityManager> velocity_get(const std::string& name);
    void velocity_create(const std::string& name, float timeZero, float sampleInterval, int sampleCount);
    std::shared_ptr<Stack_Old> stack_get(const std::string& name);
    void geom_update_all_models();
    // The merge's geometry into every model this program holds open, on the thread that owns
    // those objects (the interface thread), the column files left to saves (Model_Base's form).
    void geom_update_all_models(ColumnSaveQueue::Saves& saves);
    void location_CopyToModel(const std::shared_ptr<Model_Base>& model);

    // ---- side records -------------------------------------------------------------------------
    void history_add(const std::string& text, bool date, bool blank, bool save);
    void history_add(const std::shared_ptr<DataStore>& store, const std::string& title, bool date, bool blank,
                     bool save);
    void history_save();
    std::vector<std::string> history_read();
    std::shared_ptr<Table> pickModHistory();
    void pickModHistory_add(const std::string& name, const std::string& action, const std::string& file);
    int location_count();
    std::shared_ptr<Location> location_get(int index);
    void location_add(double x, double y, const std::string& name);
    void location_save();
    void location_read();
    std::shared_ptr<Table> sparse_locations();
    void polygon_temp_put(const std::shared_ptr<Polygon>& polygon);
    void polygon_temp_reload();
    std::shared_ptr<Polygon> polygon_temp_get();
    bool polygon_temp_valid();
    std::shared_ptr<DataStore> statics_Options();
    void statics_OptionsSave(const std::shared_ptr<DataStore>& options);
    void moveoutTrend_Read();
    void moveoutTrend_Save();
    std::shared_ptr<CrudeRayCoverage> crudeRayCoverage_get();
    void crudeRayCoverage_save();

    // ---- merge gathers and picks --------------------------------------------------------------
    void gather(std::shared_ptr<Gather> output, long id, bool flag, const std::string& order);
    // The gather's flagged picks written into their datasets, under each trace table's lock; only
    // what reached a table loses its flag. False, nothing written and nothing reported, where a
    // table is held by another run and this thread may not wait for it (FolderLock::NoWait for
    // writes, which then names the table): the caller saves the picks later. Traces that no table
    // took (their table's lock not granted, their table without the column, or holding a stopped
    // write it cannot put back now) stay flagged, the reason printed and in *refusal, for the
    // caller to say to the user.
    bool gather_merge_picks(std::shared_ptr<Gather> gather, const std::string& column, bool notify,
                            std::string* refusal = nullptr);
    void appendBatchPicks(const std::shared_ptr<StreamBatchPickData>& batch);
    // Why picks of a batch were not written (the first reason since the merge opened: a table on
    // a disk that offers no locks, a table without the batch's column), "" while every batch went
    // in; the batch run fails with it.
    std::string appendBatchPicks_refusal();
    std::vector<std::string> trace_pickVersions();
    // Every dataset's trace table read again, so that what other processes wrote (a batch run's
    // picks and pick columns) shows in this process; signal_traces_reloaded follows.
    void traces_reload();
    // The picks of `column` the datasets hold now, one per trace of the gather; -9999 for a trace
    // that no dataset holds. Read from the files, not from what this process read before.
    std::vector<double> gather_stored_picks(const std::shared_ptr<Gather>& gather, const std::string& column);
    std::shared_ptr<Table> gather_load_time_table();
    std::vector<std::string> dxdy_list();
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> dxdy_map(const std::string& name);
    std::shared_ptr<Gather> dxdy_gather(double dx, double dy, const std::string& name);
    // Diagnostic: false at the first trace whose merged station position differs from the
    // dataset's by more than 10 units.
    bool connector_check_logic();
    void gather_sparse(const std::shared_ptr<Gather>& gather, double a, double b);

    // ---- analysis extraction and ray-coverage preparation -------------------------------------
    // A reading of the whole merge that spans many calls (an analysis's extraction, an export
    // gather by gather) holds every dataset's trace table throughout, in the order of their
    // folders: all it reads is of one state of the picks, before a pick import or after it.
    // What a stopped pick import left in a table is settled first, with no hold kept meanwhile
    // (DiskTable::ReadHolds); a table whose settling is refused is not held and reads nothing,
    // and *refusal says why ("" when every table is held): a reading that goes on without that
    // table's picks misses them, so its caller fails rather than read on. The holds end when the
    // last copy of the handle goes.
    std::shared_ptr<void> traceTables_hold(std::string* refusal);
    // Why trace tables of the merge opened without the pick column (a stopped pick write that
    // could not be put back where they may not be written): their reasons, one after the other;
    // "" when no table left it out.
    std::string traceTables_leftOut(const std::string& column);
    void disk_table_dt(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& name,
                       const std::string& pick, const std::shared_ptr<Model_DT>& model);
    void disk_table_tomo(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& name,
                         const std::string& pick, long decimation, double minOffset, double maxOffset,
                         const std::vector<std::pair<std::string, int>>& list, const std::shared_ptr<Model_Base>& model);
    // The traces the last extraction read, and how many of them hold no pick of its version: what
    // a failed analysis names first when the user chose a version that is mostly empty.
    int64_t analysis_traces() const { return m_analysisTraces; }
    int64_t analysis_unpicked() const { return m_analysisUnpicked; }
    // Why the last extraction gave no tables although the merge may hold picks (no scratch
    // folder could be made for them: "The picks could not be written to the scratch disk: could
    // not create the scratch folder <path>: <the system's reason>"); "" when it ran.
    const std::string& analysis_refusal() const { return m_analysisRefusal; }
    void rayPath_Prep(const std::shared_ptr<GridExtents>& extents);
    void rayPath_Clear();

    // Test seam: when set, every connection's loading thread calls it before loading.
    static std::function<void()> s_connectionLoadHook;
    // The threads that loads of that many bytes of dataset geometry (shot.bin and station.bin)
    // share: one per s_loadBytesPerThread of them, at least one, at most one per load and no
    // more than BoundedRunner::cap(). Below about a millisecond of work a thread of its own
    // costs a load more (the start, the allocator's and the memory map's locks) than it gives.
    static int32_t loadThreads(int32_t loads, int64_t bytes);
    static constexpr int64_t LoadBytesPerThread = 256 * 1024;
    // The bytes per loading thread in use (tests set another).
    static int64_t s_loadBytesPerThread;
    // Test seam: when set, gives the statics export's time stamp in place of the clock's.
    static std::function<std::string()> s_staticsStampHook;

    // ---- state (in this order) ----------------------------------------------------------------
    std::recursive_mutex m_mutex;
    std::string m_path;
    std::string m_projectPath;
    std::string m_name;
    std::string m_orderPrimary;
    std::string m_orderSecondary;
    std::string m_datasetMethod = "DatasetMethod_Standard";
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::shared_ptr<TableFileManager> m_shotTableFile;
    std::shared_ptr<TableFileManager> m_stationTableFile;
    std::shared_ptr<ColumnSaveQueue> m_geometryWrites; // under m_mutex
    std::shared_ptr<DataStore> m_description;
    std::shared_ptr<ModelGrid> m_grid;
    // The description's and the grid's records as this merge last read or saved them.
    std::string m_savedDescription;
    std::string m_savedGrid;
    std::map<std::string, std::shared_ptr<AANS_Model>> m_aansModels;
    std::map<std::string, std::shared_ptr<TomoVNS>> m_vnsModels;
    // The stamps of the files the windows' reads of the cached VNS models came from, by name.
    std::map<std::string, std::string> m_vnsStamps;
    std::map<std::string, std::shared_ptr<Model_DT>> m_delayTimeModels;
    std::shared_ptr<Bounds> m_rangeX;
    std::shared_ptr<Bounds> m_rangeY;
    std::vector<std::shared_ptr<Base_Connection>> m_connections;
    std::shared_ptr<MoveoutTrendData> m_moveoutTrend;
    std::shared_ptr<MoveoutTrend_Azimuth> m_moveoutTrendAzimuth;
    std::shared_ptr<Line> m_tempLine;
    std::shared_ptr<Polygon> m_tempPolygon;
    bool m_connected = false;
    bool m_created = false;
    // The trace last selected in a window of this process (shot ID, station ID); -1 until then.
    // A window records it before it emits ipc_selectTrace, and the picking windows mark it.
    int64_t m_selectedShotID = -1;
    int64_t m_selectedStationID = -1;
    // The results of a statics build, handed to its export.
    struct StaticsResult {
        std::vector<std::string> legend;
        std::shared_ptr<Table> shots;
        std::shared_ptr<Table> stations;
        int columns = 0;
    };
    StaticsResult statics_build();
    std::vector<std::string> m_staticsLegend;
    std::shared_ptr<Table> m_tempShotTable;
    std::shared_ptr<Table> m_tempStationTable;
    int m_staticsCounter = 0;
    std::map<std::string, std::string> m_staticsDescriptions;
    std::shared_ptr<Table> m_pickModHistory;
    int64_t m_analysisTraces = 0;
    int64_t m_analysisUnpicked = 0;
    std::string m_analysisRefusal;
    int64_t m_pickModHistoryAction = -1;
    int64_t m_pickModHistoryName = -1;
    int64_t m_pickModHistoryFile = -1;
    std::vector<std::string> m_history;
    std::vector<std::shared_ptr<Location>> m_locations;
    std::shared_ptr<CrudeRayCoverage> m_crudeRayCoverage;
    std::shared_ptr<ModelGrid> m_rayPathGrid;
    std::shared_ptr<Table> m_rayPathShot;
    std::shared_ptr<Table> m_rayPathShotCopy;
    std::shared_ptr<Table> m_rayPathStation;
    std::shared_ptr<Table> m_rayPathStationCopy;
    ElapsedTimer m_gatherTimer;
    ElapsedTimer m_pickTimer;
    // Atomic, so that the timing table can be read without the merge lock.
    std::atomic<int64_t> m_timeTotal{0};
    std::atomic<int64_t> m_timePickWrite{0};
    std::atomic<int64_t> m_timeLoad{0};
    std::atomic<int64_t> m_timeMerge{0};
    std::atomic<int64_t> m_timeUpdate{0};

signals:
    void signal_trend_modified();
    void signal_pick_event();
    void signal_navigation();
    void signal_selection();
    void signal_polarity_flipped();
    void signal_station_polarity_flipped(int64_t id);
    void signal_shot_polarity_flipped(int64_t id);
    void signal_shot_moved(int64_t id);
    void signal_station_moved(int64_t id);
    void signal_shot_killed(int64_t id, bool killed);
    void signal_station_killed(int64_t id, bool killed);
    void signal_shots_killed(std::vector<int64_t> list, bool killed);
    void signal_stations_killed(std::vector<int64_t> list, bool killed);
    void signal_traces_killed(std::vector<std::pair<int64_t, int64_t>> list, bool killed);
    void signal_database_modified();
    void signal_picks_modified(std::shared_ptr<PickModData> pmd);
    void ipc_mergeCoordsUpdates();
    void ipc_picksModified(std::string merge, std::shared_ptr<PickModData> pmd);
    void ipc_polygon_changed(std::string merge);
    void ipc_line(double x1, double y1, double x2, double y2);
    void ipc_selectShot(std::string merge, int64_t id);
    void ipc_selectStation(std::string merge, int64_t id);
    void ipc_selectLocation(std::string merge, double x, double y);
    void ipc_selectTrace(std::string merge, int64_t shot_id, int64_t station_id);
    // traces_reload read the trace tables again.
    void signal_traces_reloaded();

private:
    // Every dataset's trace table locked for a write of this process, in the order of their
    // folders as a pick import takes them, each settled first: no reading of another run meets
    // the write half done, and the write lands in no import's. The folders are locked with no
    // mutex held, and the merge's mutex is then taken without a wait (else every lock is let go
    // until it is free), so that no reading of this process that holds a table and needs the
    // mutex waits for the write; a stopped write met under the locks is settled with every lock
    // let go, and the locks are taken again. A lock that would wait on a thread that may not
    // (FolderLock::NoWait for writes) sets wouldWait, the tables left as they are and no mutex
    // held; a table whose lock is not granted (a disk without locks, a lock file this user may
    // not write, a reading of this thread) or whose stopped write could not be settled is
    // refused, its reason kept, and is not to be written.
    struct TraceWriteLocks {
        TraceWriteLocks();
        ~TraceWriteLocks();
        TraceWriteLocks(TraceWriteLocks&&) noexcept;
        std::map<std::string, std::unique_ptr<FolderLock>> locks;
        std::map<std::string, std::string> refused;
        bool wouldWait = false;
        // The merge's mutex, held with the locks (let go before them).
        std::unique_lock<std::recursive_mutex> merge;
        bool refuses(const std::shared_ptr<DiskTable>& table) const;
        // A table written under its lock: its readers read it afresh.
        void wrote(const std::shared_ptr<DiskTable>& table);
    };
    TraceWriteLocks traceTables_lockForWrite();
    std::string m_batchRefusal; // guarded by m_mutex
    // Both constructors: members as an empty merge has them.
    void init_members(const std::string& name, const std::string& projectPath);
    // Both constructors: the merge's folder and its two table folders; false (not valid) when
    // the name gives no folder.
    bool open_folder();
    // The name check every model, stack and analysis name passes before it becomes a path.
    bool model_name_ok(const std::string& name, int line);
    std::vector<std::string> model_list(const std::string& kind);
    bool model_exists(const std::string& kind, const std::string& name);
    std::string model_path(const std::string& kind, const std::string& name);
    void geometry_reloadTable(bool shot);
    // The opening's check of the merge's own geometry: the ID columns only, read from the table
    // folders; false with m_refusal set when one repeats an ID.
    bool geometry_idsUnique();

    // ---- helpers of geometry editing and statics export ---------------------------------------
    // Writes one column of a table named "Shot" or "Station" with that table's folder manager
    // (through the queue); false (nothing written) for any other table.
    bool geometry_tableColumnSave(const std::shared_ptr<Table>& table, const std::string& column);
    // The copy of that column for its folder's manager added to saves; false for another table.
    bool geometry_tableColumnCopy(const std::shared_ptr<Table>& table, const std::string& column,
                                  ColumnSaveQueue::Saves& saves);
    // An edit's saves: queued into *later when it is given, else written through the queue.
    void geometry_saved(ColumnSaveQueue::Saves saves, GeometryWrite* later);
    // The merge's geometry into one model, its columns written through the queue.
    void geom_mergeInto(const std::shared_ptr<Model_Base>& model);
    // Reverses the polarity of the row of that ID, its column copied into saves; false for an
    // unknown ID.
    bool geometry_flip_polarity(const std::shared_ptr<Table>& table, int64_t id, ColumnSaveQueue::Saves& saves);
    void geometry_moveToInitial(bool shot, int64_t id);
    void geometry_kill_one(bool shot, int64_t id, bool killed, GeometryWrite* later);
    void geometry_kill_list(bool shot, const std::vector<int64_t>& ids, bool killed, GeometryWrite* later);
    bool gather_update_moved(bool shot, const std::shared_ptr<Gather>& gather, int64_t id);
    // The merge's "StaticsExport" folder, made when missing; false with why when it cannot be.
    bool statics_exportsFolder(std::string& folder, std::string& why);

    bool m_valid = false;
    std::string m_refusal;
    std::string m_modelRefusal; // under m_mutex

    // ---- helpers of gathers, picks and analysis extraction ------------------------------------
    // Shot and station headers from the merge's tables (geometry included), offsets and azimuths,
    // and the temporary polygon's flags; an empty gather is left as it is.
    void gather_update_headers(const std::shared_ptr<Gather>& gather);
    // The same for a gather that no other thread sees, called without the merge lock: the
    // lock is held only while the rows and the polygon are copied.
    void gather_update_headers_unlocked(const std::shared_ptr<Gather>& gather);
    // One scratch disk table per connection, extracted side by side: delay-time rows with the
    // branches of delayTime when it is given, else tomography rows.
    void analysis_extract(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& pick,
                          const std::shared_ptr<Model_DT>& delayTime, int64_t decimation, double minOffset,
                          double maxOffset);
};

// The argument types of the queued signals.
using Program_Merge_IdList = std::vector<int64_t>;
using Program_Merge_TraceList = std::vector<std::pair<int64_t, int64_t>>;

} // namespace Velmora

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Velmora::Program_Merge_IdList)
Q_DECLARE_METATYPE(Velmora::Program_Merge_TraceList)
Q_DECLARE_METATYPE(std::shared_ptr<Velmora::PickModData>)
