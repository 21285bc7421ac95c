/*
 * Holds a refraction model in memory (shot and station tables, model grid, named float grids,
 * history, options) and carries it to and from the model's folder or a record buffer. Opening
 * settles and locks the folder, notes its save stamp and reads the files under that lock. Edits
 * change the tables or grids in memory and mostly save through save_within, which gathers the
 * files into one ModelSaveSet; a nested save joins the set already open and the outermost call
 * commits it. The commit compares the stamp the object holds with the folder's, and after a
 * refusal there the object saves nothing more until it reads the folder again. Selections and grid
 * edits run in two steps: a preparing method leaves row lists or a mask in members, and the edit
 * then works on those.
 */
#include "Refraction/Model_Base.h"

#include "Gather/Gather.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/date_time.h"
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Refraction/Model_Base_GridInterp.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Numerics/AnisotropySmoother_Grid.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/uio.h>

namespace Velmora {

namespace {

const char* const kSource = "Refraction/model_base";

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// The pattern must take a string, a double and a string in that order, since the arguments go to
// snprintf unchecked. A longer text is cut to 511 characters, as snprintf keeps the last place for
// the closing zero.
std::string format(const char* pattern, const std::string& a, double b, const std::string& c)
{
    char text[512];
    std::snprintf(text, sizeof(text), pattern, a.c_str(), b, c.c_str());
    return text;
}

// A row is live when its Killed value is 0. A negative column index stands for a table without
// that column, whose rows then all count as live, so callers may pass on the -1 of
// column_indexIfValid as it is.
bool live(Table& table, int64_t killedColumn, uint64_t row)
{
    return killedColumn < 0 || table.getInt64(row, static_cast<size_t>(killedColumn)) == 0;
}

} // namespace

// ---- construction --------------------------------------------------------------------------------

Model_Base::Model_Base() = default;

Model_Base::~Model_Base() = default;

// Builds a new model from the project's tables and grid. The folder must exist already: with an
// empty path or a missing folder the model is built in memory and no table is written. Where there
// is a folder, the lock taken here is held until the constructor returns, so the stamp and both
// tables are written under one hold.
Model_Base::Model_Base(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shots,
                       const std::shared_ptr<Table>& stations, const std::shared_ptr<ModelGrid>& grid)
    : m_path(path)
{
    // Nearly every later read or write of the folder asks this flag first, so clearing it, as a
    // refusal below does, turns the object into one that lives in memory alone.
    m_hasFolder = !m_path.empty() && qfs().path_exists(m_path);
    // Callers never meet a null table or grid.
    m_projectShotTable = shots ? shots : Table::instance("Shot", 0);
    m_projectStationTable = stations ? stations : Table::instance("Station", 0);

    m_options = DataStore::instance();
    m_options->value_put(WG::Time, date_time());
    m_name = name;
    m_options->value_put(WG::Name, name);

    // A save that a killed process left committed in the folder is finished before the new
    // model is written over it, never after; a folder that cannot be locked is not written.
    std::string refusal;
    const auto settled = m_hasFolder ? ModelSaveSet::settle(m_path, refusal, FolderLock::Use::Change) : nullptr;
    // A new model is a save of its own: an object of a model that stood in this folder before
    // holds another, and saves nothing over it. Without its stamp the folder would still name the
    // old save, and every save of the new model would be refused as another's: not written.
    if (refusal.empty() && m_hasFolder && settled && settled->exclusive()) {
        std::string stamp = ModelSaveSet::stamp_renew(m_path);
        if (stamp.empty())
            refusal = std::string("could not write its save stamp ") + ModelSaveSet::StampName;
        else
            m_saveStamp = std::move(stamp);
    }
    // A refused folder does not stop the construction. The tables and grids are still made, so the
    // caller gets a usable object and finds the reason in m_refusal.
    if (!refusal.empty()) {
        Errors::handle("the model " + m_path + " is not written: " + refusal, __LINE__, kSource);
        m_refusal = refusal;
        m_hasFolder = false;
    }
    files_make();

    m_modelGrid = grid ? grid : std::make_shared<ModelGrid>();
    // These are the project's own table objects, not copies. What the constructor does to them
    // from here on, the mapping as well as the dropping of columns, is seen by whoever else holds
    // the project's tables.
    m_shotTable = m_projectShotTable;
    m_stationTable = m_projectStationTable;
    m_shotTable->prepMapID();
    m_stationTable->prepMapID();

    grid_put("Fold", m_modelGrid->arrayFloat2D_get("Fold", 0));
    grid_put("RayPath_MaxOffset", m_modelGrid->arrayFloat2D_get("RayPath_MaxOffset", 0));
    grid_put("RayPath_MinOffset", m_modelGrid->arrayFloat2D_get("RayPath_MinOffset", 0));

    const int32_t nx = nodeCountX();
    const int32_t ny = nodeCountY();
    {
        // Stations and shots are accumulated into the same grid before it is finished, so a node
        // near both gets a value from both tables. The WaterDepth grid below is built in the same
        // way.
        Interpolator_EmptyGrid elevation(nx, ny);
        elevation.addTableGrid(m_stationTable, m_modelGrid, "Elevation");
        elevation.addTableGrid(m_shotTable, m_modelGrid, "Elevation");
        grid_put("Elevation", elevation.finish(25, false));
    }
    {
        Interpolator_EmptyGrid water(nx, ny);
        water.addTableGrid(m_stationTable, m_modelGrid, "WaterDepth", 0.0f, 0.0f, 10000.0f);
        water.addTableGrid(m_shotTable, m_modelGrid, "WaterDepth", 0.0f, 0.0f, 10000.0f);
        grid_put("WaterDepth", water.finish(25, false));
    }
    const auto depth = m_grids["WaterDepth"];
    // Starts far below any depth, so that the first node replaces it whatever its value.
    float deepest = -1e30f;
    for (int32_t i = 0; i < depth->m_length1; ++i)
        for (int32_t j = 0; j < depth->m_length2; ++j)
            deepest = std::max(deepest, depth->m_data[i][j]);
    // A model whose greatest depth is 0.1 or less gets no WaterBottom grid. Otherwise it is the
    // elevation less the depth, an elevation of 5 over a depth of 30 giving -25. The clone is
    // needed because add changes the array it is called on, and Elevation must stay as it is.
    if (deepest > 0.1f) {
        auto bottom = m_grids["Elevation"]->clone();
        bottom->add(depth, -1.0f);
        grid_put("WaterBottom", bottom);
    }

    m_shotTable->column_drop_prefix("Statics");
    m_stationTable->column_drop_prefix("Statics");

    if (m_hasFolder) {
        // Whole tables are written here, straight into the folder and not through a save set. That
        // is possible because the exclusive lock is still held and the new stamp is already in
        // place.
        files_tableSave(m_shotFiles, m_shotTable);
        files_tableSave(m_stationFiles, m_stationTable);
    }
    // The line stays in memory: nothing is saved here, and it reaches History.txt with the next
    // save that writes the history.
    history_add("Stack created", true, false, false);
}

// Opens an existing model. Settling comes first, then the stamp and the files are read under the
// lock it returns. Without a folder, or after a refusal, the constructor returns before any table
// is read, so a caller must look at the folder flag and the refusal before it uses the tables.
Model_Base::Model_Base(const std::string& path, const std::shared_ptr<Table>& projectShots,
                       const std::shared_ptr<Table>& projectStations, bool keepOpening)
    : m_path(path)
{
    m_hasFolder = !m_path.empty() && qfs().path_exists(m_path);
    m_projectShotTable = projectShots;
    m_projectStationTable = projectStations;
    if (!m_hasFolder)
        return;
    // A save that a killed process committed is finished first; the folder stays locked while it
    // is read, so that no other process puts a save in place meanwhile. Unlocked, the model could
    // be read half old and half new: it is refused instead.
    std::string refusal;
    {
        // The lock is a reading's, but exclusive where the folder can be written: a caller whose
        // writes may not wait either gives up at once where another run holds it. A scope of the
        // reading's own tells whether that happened here, and hands it to the caller's.
        std::optional<FolderLock::NoWait> reading;
        // The inner scope is made only when the thread already has one. A thread that may wait
        // gets none, and m_readLater below then comes out false whatever the refusal was.
        if (FolderLock::NoWait::ofThisThread())
            reading.emplace();
        m_opening = ModelSaveSet::settle(m_path, refusal);
        // Both conditions are needed: meeting another run's hold is no reason to read later when
        // the reading went through all the same, and a refusal for another cause would not be
        // cured by trying again.
        m_readLater = reading && reading->metWriter() && !refusal.empty();
    }
    if (!refusal.empty()) {
        // Given up for another run's hold, it is the caller's to say, and to read again. Else
        // printed: the caller tells m_refusal to the window's user or in the job's comment, and a
        // reading refused again and again must not end the process.
        if (!m_readLater)
            Errors::printLine("the model " + m_path + " is not read: " + refusal);
        m_refusal = refusal;
        // Without the folder flag the saves below return early, so an object that was never read
        // cannot write its empty state over the model.
        m_hasFolder = false;
        return;
    }
    // Read under the lock with the files it stamps (read_base).
    files_make();
    read_base();
    m_modelGrid->checkGeometryTable(m_shotTable);
    m_modelGrid->checkGeometryTable(m_stationTable);
    // With keepOpening the lock outlives the constructor, so the caller can read further files of
    // the same save. It must then call opening_done itself; until it does, or until a commit does
    // it, save_within writes straight into the folder.
    if (!keepOpening)
        opening_done();
}

// Lets the folder's lock go. Calling it again, or without an opening, does nothing.
void Model_Base::opening_done()
{
    m_opening.reset();
}

// Makes the two managers anew for the current path. path_sub creates a missing table folder on the
// way, so this writes to the disk even when no table is saved. With an empty path both managers
// stay null, which the files_ methods accept.
void Model_Base::files_make()
{
    m_shotFiles.reset();
    m_stationFiles.reset();
    if (m_path.empty())
        return;
    m_shotFiles = TableFileManager::instance(path_sub("ShotTable"), "Shot");
    m_stationFiles = TableFileManager::instance(path_sub("StationTable"), "Station");
}

// Points the object at another folder without reading or writing the model there. The folder flag
// and the file managers are worked out again, so later saves go to the new place.
void Model_Base::path_set(const std::string& path)
{
    // The save held is one of the folder it was read from.
    if (path != m_path) {
        // No stamp at all differs from an empty one. Without a stamp a commit is made over
        // whatever the folder holds, while an empty stamp says that the folder was read and had
        // none, and the commit then checks for that.
        m_saveStamp.reset();
        m_folderStamp.clear();
    }
    m_path = path;
    m_hasFolder = !m_path.empty() && qfs().path_exists(m_path);
    files_make();
}

// ---- paths and files ----------------------------------------------------------------------------

std::string Model_Base::file_path(const std::string& name) const
{
    // An empty path gives an empty name rather than "/name", which would point at the root of the
    // disk. Several callers test for this to tell that there is nowhere to write.
    if (m_path.empty())
        return std::string();
    return m_path + "/" + name;
}

// Writers must ask here and not file_path: while a set is open the file belongs in its staging
// folder, and a file written past it would take effect even if the set were refused.
std::string Model_Base::write_path(const std::string& name) const
{
    if (m_saveSet && !m_path.empty())
        return m_saveSet->path(name);
    return file_path(name);
}

// Pairs with write_path: after a write into the set its outcome must be told here, or the commit
// would put a failed file in place. Outside a set the outcome is dropped.
void Model_Base::write_done(const std::string& what, bool ok)
{
    if (m_saveSet)
        m_saveSet->written(what, ok);
}

bool Model_Base::save_setFailed() const
{
    return m_saveSet && m_saveSet->failed();
}

// The callback gets the path to write to and tells whether it succeeded. Both answers are needed
// in the result: the write may succeed and the commit be refused, and where no set is made
// save_within gives true even though the write failed.
bool Model_Base::save_arrays(const std::string& who, const std::function<bool(const std::string&)>& write)
{
    // As every other save: a set of its own is dropped however the write ends, and an opening
    // writes under its own hold.
    bool saved = false;
    const bool committed = save_within("the arrays (" + who + ")", [&] {
        saved = write(write_path("threed.data"));
        write_done("threed.data", saved);
    });
    return saved && committed;
}

// Sends a column one of three ways. With a set open, a column of the model's own tables goes into
// the set; with none open and Outside::Checked, a set is made for it; otherwise the manager writes
// it straight into its folder. A manager that is not one of the model's two goes straight even
// while a set is open.
void Model_Base::files_columnSave(const std::shared_ptr<TableFileManager>& files, const std::shared_ptr<Table>& table,
                                  const std::string& column, Outside outside)
{
    if (!files || !table)
        return;
    const bool own = files == m_shotFiles || files == m_stationFiles;
    if (m_saveSet && own) {
        // After one failure the set will be refused anyway, so the remaining columns are not
        // written for nothing.
        if (m_saveSet->failed())
            return;
        const std::string folder = files == m_shotFiles ? "ShotTable" : "StationTable";
        if (table->column_exists(column))
            write_done(folder + "/" + column, m_saveSet->columnSave(folder, table, column));
        return;
    }
    if (own && outside == Outside::Checked && table->column_exists(column)) {
        // The inner call passes Straight so that it ends. Normally it finds the new set open and
        // writes into that; where save_within makes no set, as during an opening, it goes on to
        // the plain write below instead of coming back here without end.
        save_within("the column " + column, [&] { files_columnSave(files, table, column, Outside::Straight); });
        return;
    }
    files->column_save(table, column, true);
}

// With a set open the deletion is only noted, and save_setCommit hands it to the commit. Deleting
// at once would take the column from the model even if the set were then refused; dropping the set
// forgets the noted deletions too.
void Model_Base::files_columnDelete(const std::shared_ptr<TableFileManager>& files, const std::string& column)
{
    if (!files)
        return;
    if (m_saveSet)
        m_deletesDue.emplace_back(files, column);
    else
        files->column_delete(column);
}

// Writes the whole table past any open set, so it takes effect at once and is not undone when a
// set is dropped. Callers must see to the folder's lock and stamp themselves.
void Model_Base::files_tableSave(const std::shared_ptr<TableFileManager>& files, const std::shared_ptr<Table>& table)
{
    if (files && table)
        files->table_save(table);
}

// With a manager the check and the filling are its work. Without one the column is made in memory
// alone, and a column that exists already keeps its values.
void Model_Base::files_confirmInt32(const std::shared_ptr<TableFileManager>& files,
                                    const std::shared_ptr<Table>& table, const std::string& column, int32_t value)
{
    if (!table)
        return;
    if (files) {
        files->column_confirm_int32(table, column, value);
        return;
    }
    if (!table->column_exists(column))
        table->column_clearint(column, value);
}

bool Model_Base::path_exists(const std::string& name)
{
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad name \"" + name + "\"", __LINE__, kSource);
        return false;
    }
    if (m_path.empty())
        return false;
    return qfs().path_exists(m_path + "/" + name);
}

// Looking up a subfolder also creates it when it is missing. A bad name is reported and gives an
// empty string, as does a model without a path.
std::string Model_Base::path_sub(const std::string& name)
{
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad name \"" + name + "\"", __LINE__, kSource);
        return std::string();
    }
    if (m_path.empty())
        return std::string();
    const std::string path = m_path + "/" + name;
    if (!qfs().path_exists(path))
        qfs().path_create(path);
    return path;
}

// ---- folder -------------------------------------------------------------------------------------

void Model_Base::save_base()
{
    save_base(std::vector<FolderRecord>{});
}

// The caller's records are saved in the same set as the description and the grids, so that either
// all of them take effect or none. It does nothing without a folder or once the open set has
// failed.
void Model_Base::save_base(const std::vector<FolderRecord>& more)
{
    if (!m_hasFolder || save_setFailed())
        return;
    save_within("the description and the grids", [&] { save_baseInSet(more); });
}

void Model_Base::save_baseInSet(const std::vector<FolderRecord>& more)
{
    if (!m_options)
        m_options = DataStore::instance();
    // The history goes first and joins the open set, so a line added by an edit is saved together
    // with the change it tells of.
    history_save();
    // The description, the grids, the caller's records and the model grid as one save: each
    // file is still replaced on its own, old or new, but the folder is flushed once for all.
    const std::shared_ptr<Buffer> description = QuandorFileSystem::dataStore_record(m_options);
    // The length is worked out before the streams are opened and handed to grid_write, which pads
    // the file up to it.
    const uint64_t gridsLength = grid_recordLength();
    // The order of the paths is the order of the streams below: 0 the description, 1 the grids,
    // then the caller's records, and the model grid last. With three records the model grid is
    // number 5. Adding a file means changing this list, the writing callback and the check of the
    // outcome together.
    std::vector<std::string> paths{write_path("Description.file"), write_path("grids.data")};
    for (const FolderRecord& record : more)
        paths.push_back(write_path(record.name));
    std::shared_ptr<Buffer> modelGrid;
    if (m_modelGrid) {
        modelGrid = Buffer::instance(100);
        m_modelGrid->serialize(modelGrid);
        paths.push_back(write_path("ModelGrid"));
    }
    const std::vector<bool> saved = qfs().records_save_streamed(paths, [&](size_t i, RecordStream& out) {
        if (i == 0)
            out.putBytes(description->m_array, description->m_arrayLength);
        else if (i == 1)
            grid_write(out, gridsLength);
        else if (i - 2 < more.size())
            more[i - 2].write(out);
        else
            out.putBytes(modelGrid->m_array, modelGrid->m_arrayLength);
    });
    // Marks the end of the description, the grids and the caller's records. The search finds no
    // false before it only when all of those were written, so a failed record of the caller also
    // makes the set refuse, under the one name given here.
    const auto records = saved.begin() + static_cast<std::ptrdiff_t>(2 + more.size());
    write_done("Description.file and grids.data", std::find(saved.begin(), records, false) == records);
    // A model grid left out would leave the old one beside the new tables.
    if (modelGrid && !save_setFailed())
        write_done("ModelGrid", saved.back());
}

std::string Model_Base::save_jobFailure(const std::string& named, const std::string& otherwise) const
{
    // Another window or job saved the model since the run read it: that save stays.
    if (m_saveChanged)
        return ModelSaveSet::changedWhileJobRan(named);
    return otherwise;
}

// Forgets how the last save ended. It is called before a new outcome is due, so that callers do
// not take an old refusal for the new save's.
void Model_Base::save_outcomeClear()
{
    m_saveChanged = false;
    m_saveRefusal.clear();
}

// For a model without a folder no set is made, and the matching commit then gives true. Callers
// can therefore begin and commit without asking whether there is a folder.
void Model_Base::save_setBegin()
{
    save_outcomeClear();
    m_deletesDue.clear();
    if (!m_hasFolder || m_path.empty())
        return;
    m_saveSet = std::make_unique<ModelSaveSet>(m_path);
}

void Model_Base::save_setDrop()
{
    m_saveSet.reset();
    m_deletesDue.clear();
}

// Runs the write inside a save set and commits it. When a set is already open the write just joins
// it, and true then means no more than that it ran: whether it takes effect is decided by the
// outer commit. Several edits nested in one call are thus saved or refused together.
bool Model_Base::save_within(const std::string& what, const std::function<void()>& write)
{
    // Into the open set; straight where no set is to be made: a model without a folder writes
    // nothing, and an opening writes under its own hold of the folder, which a commit would let go.
    if (m_saveSet || !m_hasFolder || m_path.empty() || m_opening || !m_savesChecked) {
        write();
        return true;
    }
    // The set goes on every way out: a write that throws leaves none open for the next save.
    struct Drop {
        // After a commit there is nothing left to drop, since save_setCommit has already moved the
        // set out. This matters for a write that throws.
        Model_Base& model;
        ~Drop() { model.save_setDrop(); }
    } drop{*this};
    // An object still holding a refused change saves nothing, not even what was asked now: it
    // would carry the refused change along.
    if (!m_unsaved.empty() && m_saveStamp) {
        // The stamp is asked for as well as the refused change, because path_set clears it for
        // another folder: the model can still be copied elsewhere while its own folder is closed
        // to it. The write is not even run in this case.
        save_outcomeClear();
        m_saveRefusal = save_unsavedRefusal();
        Errors::printLine("The model " + m_name + " (" + m_path + "): " + what + " not saved: " + m_saveRefusal);
        return false;
    }
    save_setBegin();
    write();
    std::string reason;
    if (save_setCommit(reason))
        return true;
    // Printed, not reported: a refused save is the user's to hear of, and must not end the process.
    Errors::printLine("The model " + m_name + " (" + m_path + "): " + what + " not saved: " + reason);
    return false;
}

// An object that holds no stamp knows of no save to compare with and gives false. The folder is
// read without its lock, so the answer holds for that moment only; the check that counts is the
// one the commit makes under the lock.
bool Model_Base::save_changedSince() const
{
    return m_saveStamp && m_hasFolder && ModelSaveSet::stamp_read(m_path) != *m_saveStamp;
}

std::string Model_Base::save_unsavedRefusal() const
{
    return ModelSaveSet::unsavedReason(m_name);
}

// A stamp shows that the object once read or wrote a model in this folder, so a missing folder
// means that it has gone since. A model that never had a save there gives false.
bool Model_Base::folder_deleted() const
{
    return m_saveStamp && !m_path.empty() && !qfs().path_exists(m_path);
}

// Commits the open set and brings the object's own record of the folder in step. `switched`, when
// given, tells whether the folder now holds the set, which may be so even when the result is
// false.
bool Model_Base::save_setCommit(std::string& reason, bool* switched)
{
    if (switched)
        *switched = false;
    if (!m_saveSet)
        return true;
    // Over a refused change still held nothing is put in place (see m_unsaved).
    if (!m_unsaved.empty() && m_saveStamp) {
        save_setDrop();
        m_saveChanged = false;
        reason = m_saveRefusal = save_unsavedRefusal();
        return false;
    }
    // The commit takes the folder's lock itself: an opening still holding it would wait on itself.
    opening_done();
    // The set and the deletions are moved out of the members first, so the object has no open set
    // while the commit runs. The set itself goes when this method returns, and its staging folder
    // with it if it was not put in place.
    const std::unique_ptr<ModelSaveSet> set = std::move(m_saveSet);
    const auto deletes = std::move(m_deletesDue);
    m_deletesDue.clear();
    // The columns the set's model no longer has go once the set is the model's, under its lock.
    // The files are listed only for an object that knows what its folder holds: the listing of
    // any other is not kept.
    const bool committed = set->commit({{"ShotTable", m_shotFiles}, {"StationTable", m_stationFiles}}, reason,
                                       m_saveStamp ? &*m_saveStamp : nullptr,
                                       m_folderStamp.empty() ? nullptr : m_filesListing, deletes);
    // The general refusal given by the commit is replaced by one that names the model when the
    // cause was another save.
    m_saveChanged = set->changed();
    if (m_saveChanged)
        reason = ModelSaveSet::changedReason(m_name);
    m_saveRefusal = committed ? std::string() : reason;
    // Refused before its switch into the folder the object holds a save of: the object holds
    // what was not saved, until it reads the folder again.
    if (!committed && !set->switched() && m_saveStamp)
        m_unsaved = reason.empty() ? std::string("not saved") : reason;
    // Past the switch a false result does not mean that the change was lost: the next opening
    // moves what is left. That is why m_unsaved is set above only for a refusal before the switch.
    if (switched)
        *switched = set->switched();
    if (set->switched()) {
        // The folder holds this save now, whatever else commit gave. The files are known to be
        // what the object holds only when they were before the switch and the set is in place.
        const bool known = !m_folderStamp.empty() && m_folderStamp == set->filesBefore() && committed;
        // An empty listing means that the files are not known to match the object. It is set when
        // the files had changed before the switch, when the commit failed part way, or when no
        // listing was held before, and later commits then take no listing either.
        m_folderStamp = known ? set->filesAfter() : std::string();
        m_saveStamp = set->stamp();
    }
    return committed;
}

// Saves the model into the folder given, which must exist. An empty path saves nothing and gives
// true. With keep the object goes on working in that folder; without it the object returns to its
// old folder, stamp and listing, as if the copy had not been made.
bool Model_Base::save_toPath(const std::string& path, bool keep, const std::vector<FolderRecord>& more,
                             const std::vector<std::string>& columns, std::string& reason)
{
    reason.clear();
    if (path.empty())
        return true;
    const std::string old = m_path;
    // Into the object's own folder the save is made only over the save the object holds; into
    // another folder (a copy, a job's output) over whatever that folder holds.
    const bool own = folder_same(path, old);
    // Kept aside because path_set clears both when the path differs in its letters, even if it
    // names the same folder.
    const std::optional<std::string> heldStamp = m_saveStamp;
    const std::string heldFiles = m_folderStamp;
    // The base writes its files only into a folder it knows exists: re-evaluated for the target,
    // whose file managers the set's columns go to.
    path_set(path);
    // For the object's own folder the stamp is put back, so the commit still refuses to write over
    // another's save. For any other folder it stays cleared and the commit goes over what is
    // there.
    if (own) {
        m_saveStamp = heldStamp;
        m_folderStamp = heldFiles;
    }
    bool saved = false;
    std::string refusal;
    if (!m_hasFolder) {
        reason = "the model folder \"" + path + "\" does not exist";
    } else if (!ModelSaveSet::settle(m_path, refusal, FolderLock::Use::Change) || !refusal.empty()) {
        // What an earlier save left is finished or dropped first, or the folder is not saved into.
        reason = "the folder " + path + " cannot be saved into: " + refusal;
    } else {
        // Settled, a folder without a description holds no model (only what a run cut short
        // left): its tables are written whole, whatever parts of them it holds.
        const bool model = qfs().file_exists(file_path("Description.file"));
        // A table folder with fewer than two columns counts as not written yet. The whole tables
        // are written before the set is begun, and the set then brings the description, the grids
        // and the chosen columns. The lock taken by settle lives only as long as the condition
        // above, so the commit can take it itself.
        for (const auto& [files, table] : {std::pair{m_shotFiles, m_shotTable}, std::pair{m_stationFiles, m_stationTable}})
            if (files && table && (!model || files->column_list().size() < 2))
                files->table_save(table);
        save_setBegin();
        // The set is open here, so save_base and the column saves join it instead of committing
        // sets of their own.
        save_base(more);
        for (const std::string& column : columns) {
            files_columnSave(m_shotFiles, m_shotTable, column);
            files_columnSave(m_stationFiles, m_stationTable, column);
        }
        saved = save_setCommit(reason);
    }
    // Another folder needs its managers made again for the old path. For the same folder the
    // managers and the new stamp stay valid, and only the spelling of the path is put back.
    if (!keep && !own) {
        path_set(old);
        m_saveStamp = heldStamp;
        m_folderStamp = heldFiles;
    } else if (!keep) {
        // The same folder under the name it had.
        m_path = old;
    }
    return saved;
}

bool Model_Base::folder_same(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return a == b;
    std::error_code error;
    // Compares the folders themselves, so two paths that meet through a link count as the same. It
    // cannot do so for folders that do not exist; the comparison of the spelled paths below then
    // decides.
    if (std::filesystem::equivalent(a, b, error))
        return true;
    // Takes out "." and ".." by the spelling alone, so "/a/b/../m" and "/a/m" are found the same
    // without looking at the disk.
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// Saves the description alone, for a change of an option that touches no grid or table. Inside an
// open set it becomes one more file of that set.
void Model_Base::dataStore_save()
{
    // A folder refused at the opening (its lock not taken) or missing is not written, as by
    // every other save of the model.
    if (!m_hasFolder || file_path("Description.file").empty() || save_setFailed())
        return;
    if (!m_options)
        m_options = DataStore::instance();
    save_within("the description", [&] {
        write_done("Description.file", qfs().buffer_save_replace(write_path("Description.file"),
                                                                 QuandorFileSystem::dataStore_record(m_options), false));
    });
}

void Model_Base::option_bool_set(const std::string& key, bool value)
{
    if (!m_options)
        m_options = DataStore::instance();
    m_options->value_putBool(key, value);
    dataStore_save();
}

// Reads the whole model again and replaces what is in memory, changes not saved included. That is
// what lifts the bar of an earlier refused save. The caller should hold the folder's lock, as the
// opening does.
void Model_Base::read_base()
{
    if (m_path.empty())
        return;
    // What the object holds from here on is what the folder holds, of the save it holds now: its
    // next save is made over that one. Read before the files, so that a save put in place
    // meanwhile (by a caller that holds no lock) refuses that next save rather than be undone by it.
    if (m_hasFolder)
        m_saveStamp = ModelSaveSet::stamp_read(m_path);
    m_unsaved.clear();
    bool damaged = false;
    auto options = qfs().dataStore_readChecked(file_path("Description.file"), damaged);
    if (!options) {
        // A bad description must not end the window or job that opens the model.
        Errors::handle(damaged ? "damaged Description.file" : "missing Description.file", __LINE__, kSource);
        // An empty store takes the description's place, so the rest is still read and the name
        // becomes "ERROR".
        options = DataStore::instance();
    }
    m_options = options;
    m_name = m_options->value_get(WG::Name, "ERROR");

    // The tables are read first and then checked for their mapping, before the grids and the
    // history.
    geom_reload();
    mapTables();

    grid_read();
    history_read();

    if (!m_modelGrid)
        m_modelGrid = std::make_shared<ModelGrid>();
    // Read into the object already there, so pointers to the model grid held elsewhere see the new
    // values.
    m_modelGrid->read(file_path("ModelGrid"));
}

// ---- record -------------------------------------------------------------------------------------

void Model_Base::serialize_base(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // unserialize_base reads in this very order: magic, version, options, shots, stations, model
    // grid, named grids. Missing parts are written as empty ones, since the reader expects all of
    // them. A change of order or content must be made on both sides and needs another
    // RecordVersion.
    buffer->putInt32(RecordMagic);
    buffer->putInt32(RecordVersion);
    (m_options ? m_options : DataStore::instance())->serialize(buffer);
    (m_shotTable ? m_shotTable : Table::instance("Shot", 0))->serialize(buffer);
    (m_stationTable ? m_stationTable : Table::instance("Station", 0))->serialize(buffer);
    (m_modelGrid ? m_modelGrid : std::make_shared<ModelGrid>())->serialize(buffer);
    putGrids(buffer, m_grids);
}

// A wrong magic or version is reported and leaves the object as it was, since nothing is assigned
// before both have been checked.
void Model_Base::unserialize_base(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != RecordMagic) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    if (version != RecordVersion) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    m_options = DataStore::instance(buffer, true);
    m_name = m_options->value_get(WG::Name, "ERROR");
    m_shotTable = Table::instance(buffer);
    m_stationTable = Table::instance(buffer);
    m_modelGrid = std::make_shared<ModelGrid>(buffer);
    // The grids read are put into the existing map: those of the same name are replaced, and
    // others already in the store stay.
    grids_fromBuffer(buffer, buffer->getInt32(), m_grids);
    // A model from a record has no folder until path_set gives it one.
    m_hasFolder = false;
}

// Each grid is checked before it is read, so a damaged count or length ends the loop with a report
// instead of a read past the buffer. Grids read before the damage stay in the map.
void Model_Base::grids_fromBuffer(const std::shared_ptr<Buffer>& buffer, int32_t count,
                                  std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids)
{
    if (count < 0) {
        Errors::handle("bad grid count", __LINE__, kSource);
        return;
    }
    for (int32_t n = 0; n < count; ++n) {
        int64_t length = 0;
        // A name is stored as an 8-byte length and its characters. With the name "Fold" at
        // position 100 the array should begin at 112, and 12 bytes of magic and sizes must follow
        // there. A negative length is taken as 0 so that the sum cannot wrap around.
        const bool nameFits = record_stringField(*buffer, buffer->m_position, length) == RecordField::Fits;
        // The array header must follow the name: magic, then both sizes.
        const uint64_t after = buffer->m_position + 8 + static_cast<uint64_t>(std::max<int64_t>(length, 0));
        if (!nameFits || record_bytesLeftAt(*buffer, after) < 12 ||
            buffer->getInt32(after) != Array_Float_2D::Magic) {
            Errors::handle("bad grid count", __LINE__, kSource);
            return;
        }
        const std::string name = buffer->getStdString(buffer->m_position);
        // The position is set past the name here, so that the array is read from its own magic,
        // whatever reading the name did to the position.
        buffer->m_position = after;
        grids[name] = Array_Float_2D::instance(buffer);
    }
}

namespace {

// The grid count and the named grids, into a buffer, a streamed save or a length model.
template <typename Out>
void writeGrids(Out& out, const std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids)
{
    // Entries without an array are neither counted nor written. The count and the loop below must
    // use the same test, or a reader would look for more grids than there are.
    int32_t count = 0;
    for (const auto& entry : grids)
        count += entry.second ? 1 : 0;
    out.putInt32(count);
    for (const auto& [name, grid] : grids)
        if (grid) {
            out.putStdString(name);
            grid->serializeTo(out);
        }
}

} // namespace

void Model_Base::putGrids(const std::shared_ptr<Buffer>& buffer,
                          const std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids)
{
    writeGrids(*buffer, grids);
}

// ---- history ------------------------------------------------------------------------------------

void Model_Base::history_add(const std::string& text, bool withDate, bool blankLineFirst, bool saveNow)
{
    // The blank line is a single space, not an empty string. It and the date come before the text
    // as lines of their own, so one call can add up to three lines.
    if (blankLineFirst)
        m_history.push_back(" ");
    if (withDate)
        m_history.push_back(date_time());
    m_history.push_back(text);
    if (saveNow)
        history_save();
}

// Rewrites the whole history file from memory. It does nothing without a folder or once the open
// set has failed.
void Model_Base::history_save()
{
    if (!m_hasFolder || save_setFailed())
        return;
    // A history line goes with a change of the model: it is saved as one.
    save_within("the history", [&] { write_done("History.txt", qfs().ascii_save(write_path("History.txt"), m_history)); });
}

// Replaces the lines in memory by those of the file, so lines added and not yet saved are lost.
// Without a path the history ends up empty.
std::vector<std::string> Model_Base::history_read()
{
    m_history.clear();
    const std::string path = file_path("History.txt");
    if (!path.empty())
        qfs().ascii_read(path, m_history, false);
    return m_history;
}

// ---- locations ----------------------------------------------------------------------------------

void Model_Base::location_add(const std::shared_ptr<Location>& location)
{
    if (location)
        m_locations.push_back(location);
}

int32_t Model_Base::location_count() const
{
    return static_cast<int32_t>(m_locations.size());
}

// A bad index is reported and gives a new, empty location, so callers never get null. That
// location is not in the model's list, and changes to it are lost.
std::shared_ptr<Location> Model_Base::location_get(int32_t index)
{
    if (index < 0 || index >= location_count()) {
        Errors::handle("bad index", __LINE__, kSource);
        return std::make_shared<Location>();
    }
    return m_locations[static_cast<size_t>(index)];
}

// ---- table reloads ------------------------------------------------------------------------------

void Model_Base::reloadTable(const std::shared_ptr<TableFileManager>& files, std::shared_ptr<Table>& table,
                             const std::string& name)
{
    // Reads a table from its folder where the folder lists columns, else keeps the one in memory
    // and writes it out. Repairs that a reading needs are made on the way. The mutex must be
    // recursive only for callers that hold it already.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool listed = files && !files->column_list().empty();
    if (listed) {
        table.reset();
        table = files->table_read();
        // Looked at before the repairs below write anything.
        std::string refusal;
        // A table whose map cannot be made keeps its data but gets no repairs, so nothing is
        // written into the folder of a model that is refused. The first refusal is kept, as
        // stations and shots are read one after the other and the earlier reason would otherwise
        // be lost.
        if (!table->prepMapID_checked(refusal)) {
            if (m_refusal.empty())
                m_refusal = refusal;
            return;
        }
    } else if (!table) {
        // Nothing on disk and nothing in memory: an empty table, so that callers never meet null.
        Errors::handle("no " + name + " table in the model folder", __LINE__, kSource);
        table = Table::instance(name, 0);
        return;
    }
    if (!table->column_exists("Easting_Initial") || !table->column_exists("Northing_Initial") ||
        !table->column_exists("Elevation_Initial")) {
        // One missing column of the three makes all of them anew from the present positions. The
        // recorded movement is then set to 0, since it would no longer fit the new starting
        // points.
        table->column_copydouble("Easting", "Easting_Initial");
        table->column_copydouble("Northing", "Northing_Initial");
        table->column_copydouble("Elevation", "Elevation_Initial");
        table->column_cleardouble("DistanceMoved", 0);
        table->column_cleardouble("DirectionMoved", 0);
        // Made alike by every reading of this save: written straight, the stamp left.
        for (const char* column :
             {"Easting_Initial", "Northing_Initial", "Elevation_Initial", "DistanceMoved", "DirectionMoved"})
            files_columnSave(files, table, column, Outside::Straight);
    }
    // The folder listed no columns but the object has a table, so the folder is given the whole
    // table.
    if (!listed)
        files_tableSave(files, table);
}

void Model_Base::geom_reloadShot()
{
    reloadTable(m_shotFiles, m_shotTable, "Shot");
}

void Model_Base::geom_reloadStation()
{
    reloadTable(m_stationFiles, m_stationTable, "Station");
}

// Clears the last refusal, reads stations before shots, and adds the standard columns only when
// neither table was refused: Killed as 0, so that rows count as live, and Polarity as 1.
void Model_Base::geom_reload()
{
    m_refusal.clear();
    geom_reloadStation();
    geom_reloadShot();
    if (!m_refusal.empty())
        return;
    files_confirmInt32(m_shotFiles, m_shotTable, "Killed", 0);
    files_confirmInt32(m_stationFiles, m_stationTable, "Killed", 0);
    files_confirmInt32(m_shotFiles, m_shotTable, "Polarity", 1);
    files_confirmInt32(m_stationFiles, m_stationTable, "Polarity", 1);
}

void Model_Base::geom_reloadShotStation()
{
    if (!m_hasFolder)
        return;
    // Read again as the opening reads: a save left committed is finished first, and none is put
    // in place while both tables are read. Tables that cannot be read so are kept as they are.
    std::string refusal;
    const auto settled = ModelSaveSet::settle(m_path, refusal);
    if (!refusal.empty()) {
        Errors::handle("the tables of the model " + m_path + " are not read again: " + refusal, __LINE__, kSource);
        return;
    }
    // The lock from settle is still held here and goes when the method returns, after the maps are
    // checked too.
    geom_reload();
    mapTables();
}

void Model_Base::mapTables()
{
    // The tables just read are mapped already: rebuilt only when the size is off.
    for (const auto& table : {m_shotTable, m_stationTable})
        if (table->m_mapID.size() != table->row_count())
            table->prepMapID();
}

// ---- geometry columns ---------------------------------------------------------------------------

bool Model_Base::geom_columnExists(const std::string& column)
{
    // Both tables must have the column; a column in just one of them counts as missing, which
    // makes geom_columnConfirm add it to the other.
    return m_shotTable && m_stationTable && m_shotTable->column_exists(column) &&
           m_stationTable->column_exists(column);
}

std::vector<std::string> Model_Base::geom_columns_union()
{
    return Table::columns_union(m_shotTable, m_stationTable);
}

std::vector<std::string> Model_Base::geom_columns_union_editable()
{
    return Table::columns_union_editable(m_shotTable, m_stationTable);
}

std::vector<std::string> Model_Base::geom_columns_union_prefix(const std::string& prefix)
{
    return Table::columns_union(prefix, m_shotTable, m_stationTable);
}

std::vector<std::string> Model_Base::geom_columns_intersection()
{
    return Table::columns_intersection(m_shotTable, m_stationTable);
}

std::shared_ptr<Bounds> Model_Base::geom_columnRange(const std::string& column)
{
    // One range over both tables. Neither table may be null here; geom_columnRange_print checks
    // that before it calls.
    auto bounds = Bounds::instance();
    bounds->expand(m_shotTable->column_range(column, true));
    bounds->expand(m_stationTable->column_range(column, true));
    return bounds;
}

void Model_Base::geom_columnRange_print(const std::string& column, const std::string& label)
{
    if (!m_shotTable || !m_stationTable) {
        std::cout << " Model_Base::geom_columnRange_print null ptr " << std::endl;
        return;
    }
    geom_columnRange(column)->print(label);
}

// Averages the live rows of both tables whose values lie within the closed range, shots and
// stations having equal weight row by row. A NaN fails both comparisons and is left out.
double Model_Base::geom_columnAverage(const std::string& column, double minimum, double maximum)
{
    double sum = 0;
    int64_t count = 0;
    for (const auto& table : {m_shotTable, m_stationTable}) {
        const int64_t c = table->column_index(column, DataType::Float64);
        const int64_t k = table->column_index("Killed", DataType::Int32);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            if (!live(*table, k, r))
                continue;
            const double v = table->getDouble(r, static_cast<size_t>(c));
            if (v >= minimum && v <= maximum) {
                sum += v;
                ++count;
            }
        }
    }
    // With no row to average the result is the minimum, not 0 or NaN. Callers that shift or scale
    // by the average must choose their range with this in mind.
    return count > 0 ? sum / static_cast<double>(count) : minimum;
}

// A column that is not on disk keeps its values in memory. Shots and stations are looked at
// separately, so one table may be read again while the other stays.
void Model_Base::geom_columnRead(const std::string& column)
{
    if (!m_hasFolder)
        return;
    if (m_stationFiles && m_stationFiles->column_on_disk(column))
        m_stationFiles->column_read(m_stationTable, column);
    if (m_shotFiles && m_shotFiles->column_on_disk(column))
        m_shotFiles->column_read(m_shotTable, column);
}

void Model_Base::geom_columnSave(const std::string& column)
{
    if (!m_hasFolder)
        return;
    // Empties the tables' temporary arrays before the write. It happens whether or not the save
    // then goes through, so pointers into those arrays must not be kept across a save.
    geom_clear_temp_arrays();
    // Both tables' column as one save.
    save_within("the column " + column, [&] {
        files_columnSave(m_shotFiles, m_shotTable, column);
        files_columnSave(m_stationFiles, m_stationTable, column);
    });
}

void Model_Base::geom_columnInit(const std::string& column, double value)
{
    m_shotTable->column_cleardouble(column, value);
    m_stationTable->column_cleardouble(column, value);
    geom_columnSave(column);
}

// Makes sure that both tables have the column. When they do nothing is saved, so it can be called
// before every edit at no cost to the folder.
void Model_Base::geom_columnConfirm(const std::string& column)
{
    if (geom_columnExists(column))
        return;
    save_within("the column " + column, [&] { geom_columnConfirmInSet(column); });
}

void Model_Base::geom_columnConfirmInSet(const std::string& column)
{
    if (!m_shotTable->column_exists(column)) {
        // Called for its effect: asking for the index with a type makes the missing column, and
        // the index itself is not needed.
        m_shotTable->column_index(column, DataType::Float64);
        files_columnSave(m_shotFiles, m_shotTable, column);
    }
    if (!m_stationTable->column_exists(column)) {
        m_stationTable->column_index(column, DataType::Float64);
        files_columnSave(m_stationFiles, m_stationTable, column);
    }
    geom_columnSave(column);
}

void Model_Base::geom_clear_temp_arrays()
{
    for (const auto& table : {m_shotTable, m_stationTable}) {
        if (!table)
            continue;
        table->m_arrays_int32.clear();
        table->m_arrays_int64.clear();
        table->m_arrays_float32.clear();
        table->m_arrays_float64.clear();
    }
}

// Merges and writes the columns at once. The other form leaves the writing to the caller, who may
// want to do it later or elsewhere.
void Model_Base::geom_merge_project_tables()
{
    std::vector<TableFileManager::ColumnCopy> saves;
    geom_merge_project_tables(saves);
    for (const auto& save : saves)
        save.save();
}

// Inside an open set the merged columns join it and `saves` stays as it was. Without one they are
// added to `saves`, and the caller must save each entry or the change stays in memory.
void Model_Base::geom_merge_project_tables(std::vector<TableFileManager::ColumnCopy>& saves)
{
    // The merge's geometry brought into the model's tables is what every window's and job's
    // object of the model takes from the merge alike: written straight, it leaves the save stamp
    // as it is, so that no other object of the model is refused its next edit for it.
    const auto merged = [&](const std::shared_ptr<TableFileManager>& files, const std::shared_ptr<Table>& table,
                            const char* column) {
        if (m_saveSet)
            files_columnSave(files, table, column, Outside::Straight);
        else if (files)
            saves.push_back(TableFileManager::ColumnCopy::of(files, table, column));
    };
    // A table is written only for the columns in which the merge changed something, so a second
    // merge with nothing new writes no file.
    for (const char* column : {"Easting", "Northing", "Elevation", "Depth", "Uphole", "Polarity", "Killed"}) {
        if (m_shotTable && m_projectShotTable && m_shotTable->merge_column(m_projectShotTable, column) > 0) {
            merged(m_shotFiles, m_shotTable, column);
            std::cout << "Model_Base::geom_merge_project_tables( ) shot, " << "  " << column << std::endl;
        }
        if (m_stationTable && m_projectStationTable &&
            m_stationTable->merge_column(m_projectStationTable, column) > 0) {
            merged(m_stationFiles, m_stationTable, column);
            std::cout << "Model_Base::geom_merge_project_tables( ) station, " << "  " << column << std::endl;
        }
    }
}

// Both ends must be updated from the tables before the offsets and azimuths are computed, since
// these follow from the source and receiver positions.
void Model_Base::geom_updateGather(const std::shared_ptr<Gather>& gather, bool timing)
{
    if (!gather)
        return;
    m_shotTable->updateGather(gather, false, false, timing);
    m_stationTable->updateGather(gather, false, false, timing);
    gather->computeOffsetAndAzimuth(false);
}

std::shared_ptr<Interpolator2D> Model_Base::geom_interp2D(const std::string& column)
{
    const double spacing = m_modelGrid->m_nodeSpacingH;
    auto interp = std::make_shared<Interpolator2D>(spacing, spacing * 0.5);
    interp->add(m_shotTable, column);
    interp->add(m_stationTable, column);
    return interp;
}

double Model_Base::raypathCoverage_area_sqmiles()
{
    // Undoes the division by 1000000 made in the other method, which gives back the area in
    // squared units of the node spacing, and divides that by 27878400.
    return raypathCoverage_area_sqkm() * 1000000.0 / 27878400.0;
}

double Model_Base::raypathCoverage_area_sqkm()
{
    const auto coverage = m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    // The coverage array may differ in size from the model grid, so only the nodes that both have
    // are counted.
    const int32_t ni = std::min(nodeCountX(), coverage->m_length1);
    const int32_t nj = std::min(nodeCountY(), coverage->m_length2);
    int64_t count = 0;
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nj; ++j)
            count += coverage->m_data[i][j] ? 1 : 0;
    const double spacing = m_modelGrid->m_nodeSpacingH;
    // Each covered node stands for one square of the node spacing. 2500 covered nodes 20 apart
    // give 2500 * 400 / 1000000 = 1.
    return static_cast<double>(count) * spacing * spacing / 1000000.0;
}

void Model_Base::geom_exportCSV()
{
    const std::string shots = file_path("Shot.csv");
    const std::string stations = file_path("Station.csv");
    // Both names are empty together, when the model has no path, so one test is enough. The two
    // files are written into the model's own folder and not through a save set.
    if (shots.empty())
        return;
    Table::exportCSV(m_shotTable, shots);
    Table::exportCSV(m_stationTable, stations);
}

// ---- selections ---------------------------------------------------------------------------------

void Model_Base::prepPolyMap(const std::shared_ptr<Polygon>& polygon, int32_t mode)
{
    // Fills one map per table with the rows that the polygon selects, keyed by row. prepEditable
    // later joins these maps with those of prepConMap.
    const std::pair<std::shared_ptr<Table>, std::map<int32_t, int32_t>*> sides[] = {
        {m_shotTable, &m_polyMapShot}, {m_stationTable, &m_polyMapStation}};
    for (const auto& [table, map] : sides) {
        map->clear();
        if (!table)
            continue;
        const int64_t ce = table->column_index("Easting", DataType::Float64);
        const int64_t cn = table->column_index("Northing", DataType::Float64);
        const auto rows = static_cast<int32_t>(table->row_count());
        for (int32_t r = 0; r < rows; ++r) {
            // Mode 1 takes the rows inside and mode 2 those outside. Mode 0, or a missing polygon,
            // takes every row, killed ones included. With a polygon any other mode takes none.
            if (polygon && mode != 0) {
                const bool inside = polygon->contains(table->getDouble(r, static_cast<size_t>(ce)),
                                                      table->getDouble(r, static_cast<size_t>(cn)));
                if ((inside && mode == 1) || (!inside && mode == 2))
                    map->emplace_hint(map->end(), r, r);
            } else {
                // Rows come in rising order, so each entry belongs at the end of the map and the
                // hint spares the search.
                map->emplace_hint(map->end(), r, r);
            }
        }
    }
}

void Model_Base::prepConMap(const std::string& column, int32_t mode, double minimum, double maximum)
{
    const std::pair<std::shared_ptr<Table>, std::map<int32_t, int32_t>*> sides[] = {
        {m_shotTable, &m_conMapShot}, {m_stationTable, &m_conMapStation}};
    for (const auto& [table, map] : sides) {
        map->clear();
        if (!table)
            continue;
        const auto rows = static_cast<int32_t>(table->row_count());
        // Mode 0 is settled before the column is looked up, so callers without a condition may
        // pass an empty column name.
        if (mode == 0) {
            for (int32_t r = 0; r < rows; ++r)
                map->emplace_hint(map->end(), r, r);
            continue;
        }
        // A table without the column gets an empty map, and none of its rows can then be edited.
        // The column is not created, as it would be by asking for it with a type.
        const int32_t c = table->column_indexIfValid(column, -1);
        if (c < 0)
            continue;
        for (int32_t r = 0; r < rows; ++r) {
            const double v = table->getDouble(r, static_cast<size_t>(c));
            // Both ends belong to the range. A NaN is never within it, so mode 1 leaves such a row
            // out and mode 2 takes it.
            const bool within = v >= minimum && v <= maximum;
            if ((within && mode == 1) || (!within && mode == 2))
                map->emplace_hint(map->end(), r, r);
        }
    }
}

void Model_Base::prepEditable()
{
    prepEditable(m_shotTable, m_editableShotRows, m_polyMapShot, m_conMapShot);
    prepEditable(m_stationTable, m_editableStationRows, m_polyMapStation, m_conMapStation);
}

// A row may be edited when both the polygon and the condition selected it. The outcome is kept
// twice: as 1 or 0 in the table's Editable column and as a rising list of rows for the edits to
// walk through.
void Model_Base::prepEditable(const std::shared_ptr<Table>& table, std::vector<int32_t>& rows,
                              const std::map<int32_t, int32_t>& polyMap, const std::map<int32_t, int32_t>& conMap)
{
    rows.clear();
    if (!table)
        return;
    const auto c = static_cast<size_t>(table->column_index("Editable", DataType::Int32));
    const auto count = static_cast<int32_t>(table->row_count());
    for (int32_t r = 0; r < count; ++r) {
        const bool both = polyMap.count(r) > 0 && conMap.count(r) > 0;
        table->putInt32(r, c, both ? 1 : 0);
        if (both)
            rows.push_back(r);
    }
}

// The maps must be made before prepEditable joins them. The edits that follow use the row lists at
// once, since the next selection replaces them.
void Model_Base::selectEditable(const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                                const std::string& conditionColumn, int32_t conditionMode, double conditionMin,
                                double conditionMax)
{
    prepPolyMap(polygon, polygonMode);
    prepConMap(conditionColumn, conditionMode, conditionMin, conditionMax);
    prepEditable();
}

// ---- geometry edits -----------------------------------------------------------------------------

void Model_Base::geomEdit_Copy(const std::string& from, const std::string& to)
{
    save_within("the column " + to, [&] { geomEdit_CopyInSet(from, to); });
}

void Model_Base::geomEdit_CopyInSet(const std::string& from, const std::string& to)
{
    // Both columns are made if missing, the source too, so that the copy always has a column to
    // read. Their saves join the set opened by geomEdit_Copy.
    geom_columnConfirm(from);
    geom_columnConfirm(to);
    m_shotTable->column_copydouble(from, to);
    m_stationTable->column_copydouble(from, to);
    files_columnSave(m_shotFiles, m_shotTable, to);
    files_columnSave(m_stationFiles, m_stationTable, to);
}

// Shifts the column in both tables, and does it inside the set so that making a missing column and
// shifting it count as one save.
void Model_Base::geomEdit_Shift(const std::string& column, double amount)
{
    save_within("the column " + column, [&] {
        geom_columnConfirm(column);
        m_shotTable->column_shiftdouble(column, amount);
        m_stationTable->column_shiftdouble(column, amount);
        files_columnSave(m_shotFiles, m_shotTable, column);
        files_columnSave(m_stationFiles, m_stationTable, column);
    });
}

void Model_Base::geomEdit_SetToConstant(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                                        int32_t polygonMode, const std::string& conditionColumn,
                                        int32_t conditionMode, double conditionMin, double conditionMax, double value)
{
    // Rows outside the selection keep their values, but the whole column is saved.
    selectEditable(polygon, polygonMode, conditionColumn, conditionMode, conditionMin, conditionMax);
    for (const auto& [table, rows] : {std::make_pair(m_shotTable, &m_editableShotRows),
                                      std::make_pair(m_stationTable, &m_editableStationRows)}) {
        const auto c = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (const int32_t r : *rows)
            table->putDouble(r, c, value);
    }
    geom_columnSave(column);
}

void Model_Base::geomEdit_SetToConstant(const std::string& column, double value)
{
    // An empty polygon with mode 0 and a condition with mode 0 select every row, so the column is
    // set throughout; the range is not looked at.
    geomEdit_SetToConstant(column, std::make_shared<Polygon>(), 0, "", 0, -1e30, 1e30, value);
}

void Model_Base::geomEdit_ClipRange(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                                    int32_t polygonMode, const std::string& conditionColumn, int32_t conditionMode,
                                    double conditionMin, double conditionMax, double low, double high)
{
    selectEditable(polygon, polygonMode, conditionColumn, conditionMode, conditionMin, conditionMax);
    for (const auto& [table, rows] : {std::make_pair(m_shotTable, &m_editableShotRows),
                                      std::make_pair(m_stationTable, &m_editableStationRows)}) {
        const auto c = static_cast<size_t>(table->column_index(column, DataType::Float64));
        // The lower bound is applied first and the upper one last, so the upper one wins should
        // low exceed high. With 1800 and 2200 a value of 2500 becomes 2200 and one of 1500 becomes
        // 1800.
        for (const int32_t r : *rows)
            table->putDouble(r, c, std::min(high, std::max(low, table->getDouble(r, c))));
    }
    geom_columnSave(column);
}

void Model_Base::geomEdit_ClipPercent(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                                      int32_t polygonMode, const std::string& conditionColumn,
                                      int32_t conditionMode, double conditionMin, double conditionMax, double percent)
{
    // The limits lie around the average of all live rows, not just of the selected ones. An
    // average of 2000 and 10 per cent give the range 1800 to 2200.
    const double a = geom_columnAverage(column, -999999, 999999);
    const double p = percent / 100.0;
    geomEdit_ClipRange(column, polygon, polygonMode, conditionColumn, conditionMode, conditionMin, conditionMax,
                       (1 - p) * a, (1 + p) * a);
}

// Draws the values towards the average by the factor: with an average of 2000 and factor 2 a value
// of 2400 becomes 2200. A factor below 1 spreads them instead. The average comes from live rows,
// but killed rows are changed as well. A factor of 0 or one that is not finite is refused before
// any row changes.
void Model_Base::geomEdit_CompressRange(const std::string& column, double factor)
{
    if (factor == 0 || !std::isfinite(factor)) {
        Errors::handle("bad compression factor", __LINE__, kSource);
        return;
    }
    const double a = geom_columnAverage(column, -999999, 999999);
    for (const auto& table : {m_shotTable, m_stationTable}) {
        const auto c = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r)
            table->putDouble(r, c, (table->getDouble(r, c) - a) / factor + a);
    }
}

// Compresses far values more strongly than near ones. Distances from the average are measured in
// units of the mean absolute deviation of the live rows, compressed, and scaled back; killed rows
// are changed too.
void Model_Base::geomEdit_CompressRange_Nonlinear(const std::string& column, double factor)
{
    const double a = geom_columnAverage(column, -999999, 999999);
    double sum = 0;
    // The tiny start keeps the division below from being 0/0 when there is no live row. The spread
    // then comes out as 0 and the method returns.
    double count = 1e-10;
    for (const auto& table : {m_shotTable, m_stationTable}) {
        const auto c = static_cast<size_t>(table->column_index(column, DataType::Float64));
        const int64_t k = table->column_index("Killed", DataType::Int32);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            if (!live(*table, k, r))
                continue;
            sum += std::fabs(table->getDouble(r, c) - a);
            count += 1;
        }
    }
    const double m = sum / count;
    // No spread (every live value equal to the average, or no live row): nothing to compress,
    // and dividing by it would fill the column with NaN and infinities.
    if (!(m >= 1e-12) || !std::isfinite(factor))
        return;
    const double h = -factor / 2;
    for (const auto& table : {m_shotTable, m_stationTable}) {
        const auto c = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double d = (table->getDouble(r, c) - a) / m;
            // For a distance d the new distance g solves g * g + factor * g = |d|, with the sign
            // of d kept. With factor 1, h is -0.5, so d = 2 gives sqrt(2.25) - 0.5 = 1, d = 6
            // gives 2 and d = -2 gives -1.
            const double g = d >= 0 ? std::sqrt(d + h * h) + h : -(std::sqrt(h * h - d) + h);
            table->putDouble(r, c, g * m + a);
        }
    }
}

// Shifts both tables alike so that the average meets the target: an average of 1950 and a target
// of 2000 give s = -50 and a shift of 50. The range limits which rows are averaged, not which are
// shifted. With no row in range the average is the minimum, and the shift is worked out from that.
void Model_Base::geom_tieColumns(double target, const std::string& column, double minimum, double maximum)
{
    const double s = geom_columnAverage(column, minimum, maximum) - target;
    m_stationTable->column_shiftdouble(column, -s);
    m_shotTable->column_shiftdouble(column, -s);
    geom_columnSave(column);
}

void Model_Base::geom_tieColumns(const std::string& referenceColumn, const std::string& column, double minimum,
                                 double maximum)
{
    // The same range serves both columns, so it must fit the values of the reference as well as
    // those of the column to be shifted.
    geom_tieColumns(geom_columnAverage(referenceColumn, minimum, maximum), column, minimum, maximum);
}

void Model_Base::geomEdit_Smooth(const std::string& column, double radius)
{
    // The interpolator is built on the model's two tables, so smoothing changes their column
    // directly and the save below writes it.
    auto interp = interpolator(radius);
    std::cout << "Model_Base::geomEdit_Smooth " << " name " << column << " radius " << radius
              << " interp->SmoothRadiusInBins " << interp->SmoothRadiusInBins << std::endl;
    interp->smooth(column, -99999, 999999, interp->SmoothRadiusInBins);
    geom_columnSave(column);
}

void Model_Base::geomEdit_Smooth(const std::string& column, const std::shared_ptr<Polygon>& polygon,
                                 int32_t polygonMode, double radius)
{
    auto interp = interpolator(radius);
    interp->smooth(column, polygon, polygonMode, -99999, 999999, interp->SmoothRadiusInBins);
    geom_columnSave(column);
}

bool Model_Base::geomEdit_InterpolateInvalid(const std::string& column, float minValid, float maxValid)
{
    // The grid is built from the live rows with valid values, before any value is replaced. When
    // there is none, false is given and the tables stay unchanged. On success the grid also stays
    // in the store under the column's name.
    if (!grid_CreateFromTables(column, minValid, maxValid))
        return false;
    save_within("the column " + column, [&] {
        grid_CopyToTable_OnlyInvalid(column, minValid, minValid, maxValid, m_shotTable, true);
        grid_CopyToTable_OnlyInvalid(column, minValid, minValid, maxValid, m_stationTable, true);
    });
    return true;
}

void Model_Base::geomEdit_ComputeOutlier(const std::string& column, const std::string& outputColumn, double radius)
{
    save_within("the column " + outputColumn, [&] { geomEdit_ComputeOutlierInSet(column, outputColumn, radius); });
}

void Model_Base::geomEdit_ComputeOutlierInSet(const std::string& column, const std::string& outputColumn, double radius)
{
    // The smoothing width in nodes, at least a little wider than the radius: radius 1000 with
    // nodes 50 apart gives 20 + 2 = 22.
    const auto n = ModelGrid::truncate(radius / m_modelGrid->m_nodeSpacingH) + 2;
    // outputColumn serves as work space first. It gets a copy of the column, is gridded and
    // smoothed, then takes the smoothed values back, and is last combined with the original with
    // factor -1.
    geomEdit_Copy(column, outputColumn);
    if (grid_CreateFromTables(outputColumn, -9999, 500000)) {
        auto grid = grid_get(outputColumn);
        grid->smooth(n);
        grid_put(outputColumn, grid);
    }
    // The value 3000 is used only when no grid of that name exists, that is when none could be
    // made from the tables and none was in the store before.
    grid_CopyToTable(outputColumn, 3000, m_shotTable, true);
    grid_CopyToTable(outputColumn, 3000, m_stationTable, true);
    m_shotTable->column_simpleadd(column, outputColumn, -1, outputColumn);
    m_stationTable->column_simpleadd(column, outputColumn, -1, outputColumn);
    files_columnSave(m_shotFiles, m_shotTable, outputColumn);
    files_columnSave(m_stationFiles, m_stationTable, outputColumn);
}

// ---- grid store ---------------------------------------------------------------------------------

int32_t Model_Base::nodeCountX() const
{
    // At least 1 even without a model grid, so arrays made with these counts are never of zero
    // size.
    return m_modelGrid ? std::max(1, m_modelGrid->m_nodeCountX) : 1;
}

int32_t Model_Base::nodeCountY() const
{
    return m_modelGrid ? std::max(1, m_modelGrid->m_nodeCountY) : 1;
}

// Turns the position into the grid's rotated axes, in units of the node spacing, and takes the
// nearest node. Without a model grid the answer is node 0, 0. The result is not limited to the
// grid, so the caller must clamp it or use an access that checks.
void Model_Base::nearestNode(double x, double y, int32_t& i, int32_t& j) const
{
    i = 0;
    j = 0;
    if (!m_modelGrid)
        return;
    const ModelGrid& g = *m_modelGrid;
    const double dx = x - g.m_originX;
    const double dy = y - g.m_originY;
    const double u = dx * g.m_cosOverSpacing + dy * g.m_sinOverSpacing;
    const double v = dy * g.m_cosOverSpacing - dx * g.m_sinOverSpacing;
    // Adding 0.5 before cutting rounds to the nearest node: 3.6 becomes 4 and 3.4 becomes 3. As
    // the cut goes toward zero, positions down to just above -1.5 also land on node 0.
    i = ModelGrid::truncate(u + 0.5);
    j = ModelGrid::truncate(v + 0.5);
}

bool Model_Base::grid_exists(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_grids.count(name) > 0;
}

// Asking for a missing grid adds one of the model's size to the store, and it would be saved with
// the others; ask grid_exists first where that is not wanted. The array returned is the store's
// own, so changes to it are changes of the model.
std::shared_ptr<Array_Float_2D> Model_Base::grid_get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& grid = m_grids[name];
    if (!grid)
        grid = Array_Float_2D::instance(nodeCountX(), nodeCountY());
    return grid;
}

void Model_Base::grid_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& grid)
{
    // A null grid is ignored and does not remove the old one. The methods that make grids from
    // tables rely on this: when they fail, a grid already stored under that name stays.
    if (name.empty() || !grid)
        return;
    m_grids[name] = grid;
}

// Gives another object the model's state to work on. The options are cloned, and the model grid
// gets members of its own, but tables, named grids and file managers are shared, so writing into
// one of those arrays changes both objects; putting another grid in the store changes one only.
void Model_Base::draft_base(Model_Base& d) const
{
    d.m_path = m_path;
    d.m_name = m_name;
    d.m_modelType = m_modelType;
    d.m_hasFolder = m_hasFolder;
    d.m_options = m_options ? m_options->clone() : DataStore::instance();
    if (m_modelGrid) {
        // The conversions write the grid's own members; the node arrays stay shared.
        d.m_modelGrid = m_modelGrid->clone_no_arrays();
        d.m_modelGrid->m_arraysBool = m_modelGrid->m_arraysBool;
        d.m_modelGrid->m_arraysFloat = m_modelGrid->m_arraysFloat;
        d.m_modelGrid->m_coverage = m_modelGrid->m_coverage;
    } else {
        d.m_modelGrid = std::make_shared<ModelGrid>();
    }
    d.m_locations = m_locations;
    d.m_locationLines = m_locationLines;
    d.m_grids = m_grids;
    d.m_history = m_history;
    d.m_projectShotTable = m_projectShotTable;
    d.m_projectStationTable = m_projectStationTable;
    d.m_shotTable = m_shotTable;
    d.m_stationTable = m_stationTable;
    d.m_shotFiles = m_shotFiles;
    d.m_stationFiles = m_stationFiles;
    // With the stamps and the refused change copied, a save by the draft is checked just as one by
    // this object would be. An open set or an opening's lock is not handed over.
    d.m_folderStamp = m_folderStamp;
    d.m_saveStamp = m_saveStamp;
    d.m_unsaved = m_unsaved;
}

void Model_Base::grid_remove(const std::string& name)
{
    if (grid_exists(name))
        m_grids.erase(name);
}

// Like grid_get, but from a separate store that is neither saved nor listed with the model's
// grids.
std::shared_ptr<Array_Float_2D> Model_Base::tempGrid_get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& grid = m_tempGrids[name];
    if (!grid)
        grid = Array_Float_2D::instance(nodeCountX(), nodeCountY());
    return grid;
}

std::shared_ptr<Array_Float_2D> Model_Base::coarseGrid_get(const std::string& name, int32_t factor)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The factor is held between 2 and 50. 105 nodes with factor 10 give 11 coarse nodes. An array
    // of another size, left from a call with another factor, is replaced by a new one and its
    // values are lost.
    factor = std::clamp(factor, 2, 50);
    const int32_t n1 = nodeCountX() / factor + 1;
    const int32_t n2 = nodeCountY() / factor + 1;
    auto& grid = m_coarseGrids[name];
    if (!grid || grid->m_length1 != n1 || grid->m_length2 != n2)
        grid = Array_Float_2D::instance(n1, n2);
    return grid;
}

std::vector<std::string> Model_Base::grid_list()
{
    // The store is read again from the folder before it is listed. A grid held only in memory is
    // therefore not in the list and is no longer in the store afterwards.
    grid_read();
    std::vector<std::string> names;
    for (const auto& entry : m_grids)
        names.push_back(entry.first);
    return names;
}

namespace {

// Reads the grids of a grids file from an open descriptor: the names, sizes and labels through a
// small window, each grid's rows straight from the file into the grid's own rows, with no copy of
// the whole file in between. It takes only what the buffer reader would read whole and without a
// report; anything else (grids of the older cell-by-cell form, a cut or damaged file) gives false,
// and the buffer reader reads the file and reports what is wrong with it.
class DirectGridReader {
public:
    // The descriptor stays the caller's, who opens and closes it. The length must be that of the
    // whole file, since every range check below is made against it.
    DirectGridReader(int fd, uint64_t length) : m_fd(fd), m_length(length) {}

    // Grids are added to the map as they are read, so after false it may hold some of them. The
    // caller gives a map of its own and takes it over only on true.
    bool read(int32_t magic, std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids)
    {
        // The first 8 bytes are the magic and the count of grids.
        if (!load(0, 8) || m_window->getInt32(0) != magic)
            return false;
        const int32_t count = m_window->getInt32(4);
        if (count < 0)
            return false;
        uint64_t at = 8;
        for (int32_t n = 0; n < count; ++n) {
            // The name, then the array's head: magic and both sizes.
            if (!load(at, 20))
                return false;
            Buffer& w = *m_window;
            int64_t nameLength = 0;
            if (record_stringField(w, 0, nameLength) != RecordField::Fits || nameLength < 0)
                return false;
            // 8 bytes of name length and the name itself come before the array's head. The 20
            // bytes asked for above are the least possible, an empty name and a head of 12; a name
            // too long for the window ends the direct reading.
            const uint64_t head = 8 + static_cast<uint64_t>(nameLength);
            if (record_bytesLeftAt(w, head) < 12 || w.getInt32(head) != Array_Float_2D::Magic)
                return false;
            const int32_t n1 = w.getInt32(head + 4);
            const int32_t n2 = w.getInt32(head + 8);
            if (n1 < 1 || n2 < 1)
                return false;
            const uint64_t rowBytes = sizeof(float) * static_cast<uint64_t>(n2);
            const uint64_t rowsAt = at + head + 12;
            // Divides instead of multiplying, so that damaged sizes cannot overflow the product
            // and pass. rowsAt lies within the file, as the head was found whole, so the
            // subtraction cannot wrap. The check also comes before the array is made, which keeps
            // a false size from asking for a huge amount of memory.
            if (static_cast<uint64_t>(n1) > (m_length - rowsAt) / rowBytes)
                return false;
            const std::string name = w.getStdString(0);
            auto grid = Array_Float_2D::instance(n1, n2);
            if (!readRows(grid->m_data, n1, rowBytes, rowsAt))
                return false;
            // The labels after the rows: the window once more, longer if they need it.
            const uint64_t base = rowsAt + rowBytes * static_cast<uint64_t>(n1);
            if (!load(base, 4))
                return false;
            if (!baseFits(*m_window)) {
                // A second attempt is made with everything up to the end of the file. If the first
                // window already reached that far, a larger one would show nothing new and the
                // grid is given up.
                if (m_window->m_arrayLength == m_length - base || !load(base, m_length - base) || !baseFits(*m_window))
                    return false;
            }
            m_window->m_position = 0;
            if (!grid->deserialize_base(m_window))
                return false;
            // The next grid begins where reading the labels stopped, which the position in the
            // window tells.
            at = base + m_window->m_position;
            grids[name] = grid;
        }
        return true;
    }

private:
    static constexpr uint64_t WindowBytes = 64 * 1024;

    // The window holds the file's bytes from position on, at least need of them: false when the
    // file holds fewer or they cannot be read.
    bool load(uint64_t position, uint64_t need)
    {
        if (position > m_length || need > m_length - position)
            return false;
        // Reads at least 64 KiB where the file has that much left, so that small fields do not
        // cost a read each; a larger need widens the window. Every call makes a new buffer, and
        // positions in it count from the place loaded.
        const uint64_t size = std::min(std::max(need, WindowBytes), m_length - position);
        m_window = Buffer::instance(size);
        return readSpan(m_window->m_array, size, position);
    }

    bool readSpan(unsigned char* into, uint64_t count, uint64_t position)
    {
        // One plain span goes through the same loop as the rows, which takes care of short and
        // interrupted reads.
        iovec span{into, count};
        return readSpans(&span, 1, position);
    }

    // count rows of rowBytes each, one after another in the file from position on, straight into
    // the rows, as many rows to a call as the system takes.
    bool readRows(float* const* rows, int32_t count, uint64_t rowBytes, uint64_t position)
    {
        // Each row of the array is a span of its own, so the rows need not lie next to one another
        // in memory.
        std::vector<iovec> spans(static_cast<size_t>(count));
        for (size_t i = 0; i < spans.size(); ++i)
            spans[i] = iovec{rows[i], rowBytes};
        return readSpans(spans.data(), spans.size(), position);
    }

    // Fills the spans with the file's bytes from position on; the spans are used up on the way.
    bool readSpans(iovec* spans, size_t count, uint64_t position)
    {
        constexpr size_t MostSpans = 1024; // what every Linux takes in one call
        size_t first = 0;
        while (first < count) {
            // preadv reads at the position given and leaves the descriptor's own position alone.
            // It may return fewer bytes than asked for, hence the loop.
            const ssize_t got = ::preadv(m_fd, spans + first, static_cast<int>(std::min(count - first, MostSpans)),
                                         static_cast<off_t>(position));
            if (got < 0 && errno == EINTR)
                continue;
            // 0 means that the file ended before the spans were full, as when it was cut short
            // meanwhile; like an error, that gives false.
            if (got <= 0)
                return false;
            position += static_cast<uint64_t>(got);
            uint64_t left = static_cast<uint64_t>(got);
            while (left > 0 && first < count) {
                // Whole spans are passed over and a partly filled one is moved on. With rows of
                // 800 bytes and 2000 read, two rows are done and the third goes on 400 bytes in,
                // with 400 left to read.
                if (left >= spans[first].iov_len) {
                    left -= spans[first].iov_len;
                    ++first;
                } else {
                    spans[first].iov_base = static_cast<unsigned char*>(spans[first].iov_base) + left;
                    spans[first].iov_len -= left;
                    left = 0;
                }
            }
            // Spans of no length are passed over here, since a read of nothing returns 0 and would
            // be taken for the end of the file.
            while (first < count && spans[first].iov_len == 0)
                ++first;
        }
        return true;
    }

    // Whether the window begins with a whole, sound label block (version, name, note, tag and
    // the labels), so that reading it can neither report nor run past the window.
    static bool baseFits(Buffer& w)
    {
        // Checks without moving the window's position. A false may simply mean that the window was
        // too short, which the caller finds out by loading more.
        if (record_bytesLeftAt(w, 0) < 4 || w.getInt32(0) != Array_Base::BaseVersion)
            return false;
        uint64_t at = 4;
        const auto text = [&] {
            int64_t length = 0;
            if (record_stringField(w, at, length) != RecordField::Fits || length < 0)
                return false;
            at += 8 + static_cast<uint64_t>(length);
            return true;
        };
        if (!text() || !text() || record_bytesLeftAt(w, at) < 8)
            return false;
        // Two 4-byte fields follow the two texts, the second of which is the number of labels. A
        // negative number runs the loop not at all.
        const int32_t labels = w.getInt32(at + 4);
        at += 8;
        for (int32_t k = 0; k < labels; ++k)
            if (!text())
                return false;
        return true;
    }

    int m_fd;
    uint64_t m_length;
    std::shared_ptr<Buffer> m_window;
};

} // namespace

void Model_Base::grid_read()
{
    // The store is emptied first, so a missing or unreadable file leaves the model without grids
    // instead of with old ones.
    m_grids.clear();
    if (!m_hasFolder)
        return;
    const std::string path = file_path("grids.data");
    // The direct reader fills a map of its own, so the grids of a reading that breaks off are
    // thrown away and the buffer reader starts with an empty store.
    std::map<std::string, std::shared_ptr<Array_Float_2D>> grids;
    if (qfs().file_read_with(path, [&](int32_t fd, uint64_t length) {
            return DirectGridReader(fd, length).read(GridsMagic, grids);
        })) {
        m_grids = std::move(grids);
        return;
    }
    auto buffer = qfs().buffer_read_file(path);
    if (!buffer || record_bytesLeftAt(*buffer, 0) < 8)
        return;
    buffer->m_position = 0;
    if (buffer->getInt32() != GridsMagic)
        return;
    // Goes straight into the store, so with a damaged file the grids before the damage are kept.
    grids_fromBuffer(buffer, buffer->getInt32(), m_grids);
}

uint64_t Model_Base::grid_recordLength() const
{
    // The file holds the whole array of the buffer that used to write the record: sized for it
    // with an allowance of 1024 bytes per grid, at least 20000 bytes, grown as a buffer grows
    // where the labels pass the allowance, with zeros after the record. The record now goes
    // straight from the grids to the file, and that length is worked out beforehand.
    uint64_t size = 8;
    for (const auto& [name, grid] : m_grids)
        if (grid)
            size += 8 + name.size() + 12 + 4 * static_cast<uint64_t>(grid->m_length1) * grid->m_length2 + 1024;
    // One grid "Fold" of 100 by 200 nodes counts 8 + 8 + 4 + 12 + 80000 + 1024 = 81056 bytes. The
    // record is then written once into the length counter, which takes the same calls as a real
    // output, to find whether the size must grow.
    BufferLength length(std::max<uint64_t>(20000, size));
    length.putInt32(GridsMagic);
    writeGrids(length, m_grids);
    return length.m_arrayLength;
}

void Model_Base::grid_write(RecordStream& out, uint64_t length) const
{
    out.putInt32(GridsMagic);
    writeGrids(out, m_grids);
    // Taking the smaller of the two keeps the unsigned difference from wrapping round: a record as
    // long as the length or longer gets no zeros.
    out.putZeros(length - std::min(length, out.m_position));
}

void Model_Base::grid_save()
{
    // Saves the grids alone, leaving the description and the model grid as they are in the folder.
    if (!m_hasFolder || save_setFailed())
        return;
    save_within("the grids", [&] {
        const uint64_t length = grid_recordLength();
        // Windows may be listing this model's grids while a job rewrites them.
        write_done("grids.data", qfs().record_save_streamed(write_path("grids.data"),
                                                            [&](RecordStream& out) { grid_write(out, length); }));
    });
}

// Gives the value of the nearest node without interpolating. A position outside the grid takes the
// nearest edge node in each direction. A name that is not in the store gets a new grid, as with
// grid_get.
float Model_Base::grid_value(const std::string& name, double x, double y)
{
    auto grid = grid_get(name);
    int32_t i = 0;
    int32_t j = 0;
    nearestNode(x, y, i, j);
    i = std::clamp(i, 0, grid->m_length1 - 1);
    j = std::clamp(j, 0, grid->m_length2 - 1);
    return grid->m_data[i][j];
}

// ---- grid edits ---------------------------------------------------------------------------------

bool Model_Base::gridEdit_Prep(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                               int32_t polygonMode)
{
    // Sets up the grid, the mask and the text for the history, all in members that the edits and
    // gridEdit_finish then use. False means that the edit must stop, since these members may still
    // be those of an earlier edit. Names that begin with "Fold", and "Elevation", are not
    // editable.
    m_gridEditText = "Polygon not used";
    if (gridName.rfind("Fold", 0) == 0) {
        std::cout << "Model_Base::gridEdit_Prep Fold" << std::endl;
        return false;
    }
    if (gridName == "Elevation") {
        std::cout << "Model_Base::gridEdit_Prep Elevation " << std::endl;
        return false;
    }
    if (!grid_exists(gridName)) {
        std::cout << "Model_Base::gridEdit_Prep not exists " << gridName << std::endl;
        return false;
    }
    if (!polygon && polygonMode >= 1) {
        std::cout << "Model_Base::gridEdit_Prep bad poly options" << std::endl;
        return false;
    }
    if (!m_modelGrid)
        return false;
    // This is the store's own array and not a copy, so an edit changes the model's grid cell by
    // cell as it runs.
    m_gridEditGrid = grid_get(gridName);
    const int32_t nx = nodeCountX();
    const int32_t ny = nodeCountY();
    if (!m_gridEditMask || m_gridEditMask->m_length1 != nx || m_gridEditMask->m_length2 != ny)
        m_gridEditMask = Array_Bool_2D::instance(nx, ny);
    // The mask is kept between edits and used again when the size fits, so it must be reset.
    // Without a polygon mode every cell stays selected.
    m_gridEditMask->clear(true);
    if (polygonMode <= 0)
        return true;
    // Modes above 2 keep the text as it is, and the loop below then selects no cell at all.
    m_gridEditText = polygonMode == 1 ? "Inside polygon" : polygonMode == 2 ? "Outside polygon" : m_gridEditText;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            const bool inside = polygon->contains(m_modelGrid->nodeX(i, j), m_modelGrid->nodeY(i, j));
            m_gridEditMask->m_data[i][j] = (inside && polygonMode == 1) || (!inside && polygonMode == 2);
        }
    return true;
}

// The last step of a grid edit. The range is marked stale because the cells were written directly.
// The history line is added before the save, so that save_base writes both in one set.
void Model_Base::gridEdit_finish(const std::string& gridName, const std::string& line)
{
    m_gridEditGrid->m_rangeStale = true;
    history_add(line, true, true, false);
    grid_put(gridName, m_gridEditGrid);
    save_base();
}

namespace {

// Applies f to every selected cell of the grid (the mask and grid share their sizes).
template <class F> void forSelected(Array_Float_2D& grid, const Array_Bool_2D& mask, F f)
{
    // f gets the old value and returns the new one. Cells outside the common size are left alone.
    const int32_t n1 = std::min(grid.m_length1, mask.m_length1);
    const int32_t n2 = std::min(grid.m_length2, mask.m_length2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            if (mask.m_data[i][j])
                grid.m_data[i][j] = f(grid.m_data[i][j]);
}

} // namespace

void Model_Base::gridEdit_SetConstant(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                                      int32_t polygonMode, float value)
{
    if (!gridEdit_Prep(gridName, polygon, polygonMode))
        return;
    forSelected(*m_gridEditGrid, *m_gridEditMask, [value](float) { return value; });
    gridEdit_finish(gridName, format("Set %s to value %f, %s", gridName, value, m_gridEditText));
}

void Model_Base::gridEdit_ClipRange(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                                    int32_t polygonMode, float minimum, float maximum)
{
    if (!gridEdit_Prep(gridName, polygon, polygonMode))
        return;
    // The minimum is applied first and the maximum last, so the maximum wins if the two are given
    // the wrong way round.
    forSelected(*m_gridEditGrid, *m_gridEditMask,
                [minimum, maximum](float v) { return std::min(maximum, std::max(minimum, v)); });
    char text[512];
    std::snprintf(text, sizeof(text), "Clipped %s to range %f to %f, %s", gridName.c_str(),
                  static_cast<double>(minimum), static_cast<double>(maximum), m_gridEditText.c_str());
    gridEdit_finish(gridName, text);
}

void Model_Base::gridEdit_ClipPercent(const std::string& gridName, const std::shared_ptr<Polygon>& polygon,
                                      int32_t polygonMode, float percent)
{
    if (!gridEdit_Prep(gridName, polygon, polygonMode))
        return;
    percent = std::clamp(percent, 0.1f, 99.5f);
    // The mean is taken over the whole grid, not just the selected cells, so the limits do not
    // depend on the polygon.
    const Array_Float_2D& grid = *m_gridEditGrid;
    double sum = 0;
    for (int32_t i = 0; i < grid.m_length1; ++i)
        for (int32_t j = 0; j < grid.m_length2; ++j)
            sum += grid.m_data[i][j];
    const auto mean =
        static_cast<float>(sum / (static_cast<double>(grid.m_length1) * grid.m_length2 + 1e-10));
    // The limits are found by dividing and multiplying with the same factor: a mean of 2000 and 25
    // per cent give 1600 and 2500, not 1500 and 2500.
    const float f = 1 + percent * 0.01f;
    const float lower = mean / f;
    const float upper = mean * f;
    forSelected(*m_gridEditGrid, *m_gridEditMask,
                [lower, upper](float v) { return std::min(upper, std::max(lower, v)); });
    gridEdit_finish(gridName, format("Clipped %s, %f percent, %s", gridName, percent, m_gridEditText));
}

// Narrows the mask of the current edit: selected cells whose value lies within the range are taken
// out, and those outside it stay. Unselected cells are never added, so the polygon's choice still
// holds.
void Model_Base::gridEdit_UpdateModFlagUsingRanges(const std::shared_ptr<Array_Float_2D>& grid, float minimum,
                                                   float maximum)
{
    if (!grid || !m_gridEditMask)
        return;
    const int32_t n1 = std::min(grid->m_length1, m_gridEditMask->m_length1);
    const int32_t n2 = std::min(grid->m_length2, m_gridEditMask->m_length2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            if (m_gridEditMask->m_data[i][j]) {
                const float v = grid->m_data[i][j];
                m_gridEditMask->m_data[i][j] = v < minimum || v > maximum;
            }
}

void Model_Base::gridEdit_InterpolateFold(const std::string&, const std::shared_ptr<Polygon>&, int32_t, float, float)
{
}

void Model_Base::gridEdit_InterpolateSumN(const std::string&, const std::shared_ptr<Polygon>&, int32_t, float, float)
{
}

// ---- grids from and to table columns ------------------------------------------------------------

std::shared_ptr<Array_Float_2D> Model_Base::gridFromTables(const std::string& column, const std::string& weightColumn,
                                                           Filter filter, float minValue, float maxValue,
                                                           const std::shared_ptr<Polygon>& polygon)
{
    // Grids a column of both tables by adding each accepted live row to its nearest node and
    // letting the accumulator finish the grid. Null is returned when the filter cannot be used,
    // when a table lacks the column or when no row was accepted. A polygon filter needs at least
    // three points.
    if ((filter == Filter::Inside || filter == Filter::Outside) && (!polygon || polygon->size() < 3))
        return nullptr;
    if (!m_shotTable->column_exists(column) || !m_stationTable->column_exists(column))
        return nullptr;
    Interpolator_EmptyGrid accumulator(nodeCountX(), nodeCountY());
    int64_t added = 0;
    for (const auto& table : {m_stationTable, m_shotTable}) {
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(column, DataType::Float64));
        const int64_t cw = filter == Filter::Weighted ? table->column_index(weightColumn, DataType::Float64) : -1;
        const int64_t ck = table->column_index("Killed", DataType::Int64);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            if (!live(*table, ck, r))
                continue;
            const double x = table->getDouble(r, ce);
            const double y = table->getDouble(r, cn);
            const auto value = static_cast<float>(table->getDouble(r, cv));
            float weight = 1;
            switch (filter) {
            case Filter::Range:
                // Written as a negated test so that a NaN is rejected too. The continue goes on
                // with the next row, not with the switch.
                if (!(value >= minValue && value <= maxValue))
                    continue;
                break;
            case Filter::Weighted:
                weight = static_cast<float>(table->getDouble(r, static_cast<size_t>(cw)));
                // Rows with a weight below 0.001 or a NaN weight are left out altogether, so they
                // do not count as added either.
                if (!(value >= minValue && value <= maxValue) || !(weight >= 0.001f))
                    continue;
                break;
            case Filter::Inside:
                if (!polygon->contains(x, y))
                    continue;
                break;
            case Filter::Outside:
                if (polygon->contains(x, y))
                    continue;
                break;
            }
            int32_t i = 0;
            int32_t j = 0;
            nearestNode(x, y, i, j);
            accumulator.add(i, j, value, weight);
            ++added;
        }
    }
    // An empty accumulator has nothing to spread over the nodes, so callers are told by null and
    // keep what they had.
    if (added == 0)
        return nullptr;
    return accumulator.finish(25, false);
}

// Gives the grid to the caller and leaves the store unchanged, unlike the methods below, which
// also put it there under the column's name.
std::shared_ptr<Array_Float_2D> Model_Base::grid_CreateFromTables_array(const std::string& column, float minValue,
                                                                        float maxValue)
{
    return gridFromTables(column, "", Filter::Range, minValue, maxValue, nullptr);
}

bool Model_Base::grid_CreateFromTables(const std::string& column, float minValue, float maxValue)
{
    auto grid = gridFromTables(column, "", Filter::Range, minValue, maxValue, nullptr);
    grid_put(column, grid);
    // When no grid could be made, one stored earlier under this name is still there. The result
    // tells whether the stored grid is new.
    return grid != nullptr;
}

bool Model_Base::grid_CreateFromTables(const std::string& column, const std::string& weightColumn, float minValue,
                                       float maxValue)
{
    auto grid = gridFromTables(column, weightColumn, Filter::Weighted, minValue, maxValue, nullptr);
    grid_put(column, grid);
    return grid != nullptr;
}

bool Model_Base::grid_CreateFromTables_use_inside_polygon(const std::string& column,
                                                          const std::shared_ptr<Polygon>& polygon)
{
    // The polygon filters do not look at the value range, so the two zeros have no effect.
    auto grid = gridFromTables(column, "", Filter::Inside, 0, 0, polygon);
    grid_put(column, grid);
    return grid != nullptr;
}

bool Model_Base::grid_CreateFromTables_use_outside_polygon(const std::string& column,
                                                           const std::shared_ptr<Polygon>& polygon)
{
    auto grid = gridFromTables(column, "", Filter::Outside, 0, 0, polygon);
    grid_put(column, grid);
    return grid != nullptr;
}

void Model_Base::grid_CopyToTables(const std::string& column, const std::shared_ptr<Array_Float_2D>& grid, bool save,
                                   const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                                   const std::string& conditionColumn, int32_t conditionMode, double minimum,
                                   double maximum)
{
    // Copies nearest node values into the selected rows of both tables. Killed rows are not left
    // out by themselves; the condition can do that. With save false the change stays in memory for
    // the caller to save.
    if (!grid)
        return;
    selectEditable(polygon, polygonMode, conditionColumn, conditionMode, minimum, maximum);
    for (const auto& [table, rows] : {std::make_pair(m_shotTable, &m_editableShotRows),
                                      std::make_pair(m_stationTable, &m_editableStationRows)}) {
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (const int32_t r : *rows) {
            int32_t i = 0;
            int32_t j = 0;
            nearestNode(table->getDouble(r, ce), table->getDouble(r, cn), i, j);
            table->putDouble(r, cv, grid->get(i, j));
        }
    }
    if (save)
        geom_columnSave(column);
}

void Model_Base::grid_CopyToTables(const std::string& gridName, float defaultValue, bool save,
                                   const std::shared_ptr<Polygon>& polygon, int32_t polygonMode,
                                   const std::string& conditionColumn, int32_t conditionMode, double minimum,
                                   double maximum)
{
    // A missing grid is made and filled with the default, so the selected rows all get that value.
    // The grid then stays in the store.
    if (!grid_exists(gridName))
        grid_get(gridName)->clear(defaultValue);
    grid_CopyToTables(gridName, grid_get(gridName), save, polygon, polygonMode, conditionColumn, conditionMode,
                      minimum, maximum);
}

// Chooses by the table's name but saves the model's own table, so the table passed in must be that
// same object for its changes to reach the folder. Other names save nothing.
void Model_Base::files_namedTableColumnSave(const std::shared_ptr<Table>& table, const std::string& column)
{
    if (table->name() == "Shot")
        files_columnSave(m_shotFiles, m_shotTable, column);
    else if (table->name() == "Station")
        files_columnSave(m_stationFiles, m_stationTable, column);
}

// Gives each live row the value of its nearest node and leaves killed rows as they are. A table
// without positions is passed over in silence, and a missing grid is made from the default first.
void Model_Base::grid_CopyToTable(const std::string& gridName, float defaultValue, const std::shared_ptr<Table>& table,
                                  bool save)
{
    if (!table || !table->column_exists("Easting") || !table->column_exists("Northing"))
        return;
    if (!grid_exists(gridName))
        grid_get(gridName)->clear(defaultValue);
    auto grid = grid_get(gridName);
    const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto cv = static_cast<size_t>(table->column_index(gridName, DataType::Float64));
    const int32_t ck = table->column_indexIfValid("Killed", -1);
    // Every value first: a node without a value stops the copy before any row changes, so the
    // table is never left half updated.
    std::vector<std::pair<uint64_t, float>> values;
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        if (!live(*table, ck, r))
            continue;
        int32_t i = 0;
        int32_t j = 0;
        nearestNode(table->getDouble(r, ce), table->getDouble(r, cn), i, j);
        const float value = grid->get(i, j);
        // Values below -999 mark a node without a value. The rows gathered so far are then
        // dropped, and the table stays as it was.
        if (value < -999) {
            std::cout << "Model_Base::grid_CopyToTable " << i << "  " << j << std::endl;
            Errors::handle("no grid value for " + gridName + " at a live row", __LINE__, kSource);
            return;
        }
        values.emplace_back(r, value);
    }
    for (const auto& [r, value] : values)
        table->putDouble(r, cv, value);
    if (!save)
        return;
    files_namedTableColumnSave(table, gridName);
}

// Replaces only what needs it: a live row with a value in the valid range is kept. Killed rows get
// the grid's value even when their own is valid, and so do rows with a NaN, which fails both
// comparisons.
void Model_Base::grid_CopyToTable_OnlyInvalid(const std::string& gridName, float defaultValue, float minValid,
                                              float maxValid, const std::shared_ptr<Table>& table, bool save)
{
    if (!table || !table->column_exists("Easting") || !table->column_exists("Northing"))
        return;
    if (!grid_exists(gridName))
        grid_get(gridName)->clear(defaultValue);
    auto grid = grid_get(gridName);
    const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto cv = static_cast<size_t>(table->column_index(gridName, DataType::Float64));
    const int64_t ck = table->column_index("Killed", DataType::Int64);
    int64_t replaced = 0;
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const auto value = static_cast<float>(table->getDouble(r, cv));
        if (live(*table, ck, r) && value >= minValid && value <= maxValid)
            continue;
        int32_t i = 0;
        int32_t j = 0;
        nearestNode(table->getDouble(r, ce), table->getDouble(r, cn), i, j);
        table->putDouble(r, cv, grid->get(i, j));
        ++replaced;
    }
    // When every row was valid the column is not written, which saves a needless change of the
    // model's save.
    if (replaced == 0 || !save)
        return;
    files_namedTableColumnSave(table, gridName);
}

// Counts at every node how many criteria its values fail. 0 means that all are met; with two
// criteria, a node within the first range and outside the second gets 1. The result grid is
// cleared even when no criterion can be used and false is returned.
bool Model_Base::grid_PrepInterpolation(const std::string& resultName,
                                        const std::vector<std::shared_ptr<Model_Base_GridInterp>>& criteria)
{
    auto result = grid_get(resultName);
    result->clear(0.0f);
    std::vector<std::shared_ptr<Model_Base_GridInterp>> kept;
    for (const auto& criterion : criteria) {
        if (!criterion || !grid_exists(criterion->m_name))
            continue;
        // The grid is stored in the caller's criterion object, so that it can be used after this
        // call as well.
        criterion->m_grid = grid_get(criterion->m_name);
        kept.push_back(criterion);
    }
    if (kept.empty())
        return false;
    const int32_t nx = nodeCountX();
    const int32_t ny = nodeCountY();
    for (const auto& criterion : kept)
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j) {
                const float v = criterion->m_grid->get(i, j);
                if (v < criterion->m_minimum || v > criterion->m_maximum)
                    result->add(i, j, 1.0f);
            }
    return true;
}

std::shared_ptr<Interpolator_Geometry> Model_Base::interpolator(double radius)
{
    // The bin is at least three nodes wide, and otherwise a twelfth of the radius. With nodes 50
    // apart, radius 3000 gives max(150, 250) = 250 and radius 600 gives max(150, 50) = 150.
    const double bin = std::max(3 * m_modelGrid->m_nodeSpacingH, radius / 12);
    auto interp = Interpolator_Geometry::instance(bin, m_shotTable, m_stationTable);
    // The radius in bins plus one, cut to a whole number: 3000 / 250 + 1 = 13 and 600 / 150 + 1 =
    // 5. At least 1, so that smoothing has a radius.
    interp->SmoothRadiusInBins = std::max(1, ModelGrid::truncate(radius / bin + 1));
    return interp;
}

// Samples a column along the line between two points as a weighted mean of all live rows of both
// tables. The result is left in the profile members, and m_profileValid tells whether any row went
// into it.
void Model_Base::profile_create(const std::string& column, double x1, double y1, double x2, double y2, int32_t count)
{
    m_profileValid = false;
    // At least 50 samples are made whatever was asked for, so readers must go by m_profileCount
    // and not by their own count.
    const int32_t n = std::max(count, 50);
    m_profileCount = n;
    m_profileX = Array_Double_1D::instance(n);
    m_profileY = Array_Double_1D::instance(n);
    m_profileValues = Array_Double_1D::instance(n);
    m_profileWeights = Array_Double_1D::instance(n);
    m_profileLength = std::hypot(x2 - x1, y2 - y1);
    const double step = m_profileLength / (n - 1);
    // The negated test also catches a NaN step, which comes from end points that are not numbers.
    if (!(step > 0) || !std::isfinite(step)) {
        // Coinciding end points give no line to sample (every weight would be 0/0).
        Errors::handle("profile end points coincide", __LINE__, kSource);
        m_profileLength = 0;
        return;
    }
    m_profileStep = step;
    // A tiny weight instead of 0, so that a profile without live rows divides by something and
    // does not turn into NaN.
    m_profileWeights->clear(1e-30);
    double* px = m_profileX->m_data;
    double* py = m_profileY->m_data;
    double* values = m_profileValues->m_data;
    double* weights = m_profileWeights->m_data;
    for (int32_t k = 0; k < n; ++k) {
        px[k] = x1 + k * (x2 - x1) / (n - 1);
        py[k] = y1 + k * (y2 - y1) / (n - 1);
    }
    const double step2 = step * step;
    int64_t used = 0;
    for (const auto& table : {m_shotTable, m_stationTable}) {
        std::cout << "Model_Base::profile_create " << " t->name() " << table->name() << std::endl;
        if (!table->column_exists(column))
            continue;
        std::cout << "Model_Base::profile_create name ok " << " name " << column << std::endl;
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(column, DataType::Float64));
        const int64_t ck = table->column_index("Killed", DataType::Int64);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            if (!live(*table, ck, r))
                continue;
            m_profileValid = true;
            ++used;
            const double x = table->getDouble(r, ce);
            const double y = table->getDouble(r, cn);
            const double value = table->getDouble(r, cv);
            for (int32_t k = 0; k < n; ++k) {
                const double dx = x - px[k];
                const double dy = y - py[k];
                // The weight falls with the distance measured in steps: 1 on the sample itself,
                // 0.5 one step away and 0.1 three steps away. It is squared when it is used, so
                // those rows count 1, 0.25 and 0.01. Adding step2 keeps the division valid at
                // distance 0.
                const double w = step2 / (dx * dx + dy * dy + step2);
                values[k] += value * w * w;
                weights[k] += w * w;
            }
        }
    }
    std::cout << "Model_Base::profile_create " << " name " << column << " count " << used << std::endl;
    for (int32_t k = 0; k < n; ++k)
        values[k] /= weights[k];
}

// ---- anisotropy layers -------------------------------------------------------------------------

void (*Model_Base::s_anisotropySolveHook)(bool) = nullptr;

// Returns a copy of the layer numbers in rising order, so callers can walk through it while other
// threads add layers.
std::vector<int32_t> Model_Base::anisotropy_compute_layer_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<int32_t> list;
    list.reserve(m_anisotropyLayers.size());
    for (const auto& [layer, entry] : m_anisotropyLayers)
        list.push_back(layer);
    return list;
}

// Makes the layer on first use, so asking for a number adds it to the list. The mutex keeps two
// threads from making the same layer twice; the pointer returned stays valid after it is released.
std::shared_ptr<AnisotropyNode_Layer> Model_Base::anisotropy_compute_layer(int32_t layer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& entry = m_anisotropyLayers[layer];
    if (!entry) {
        // The layer's nodes are spaced five times as wide as the model grid's. Without a model
        // grid the spacing passed is 0.
        const double spacing = m_modelGrid ? 5.0 * m_modelGrid->nodeSpacingH() : 0.0;
        entry = std::make_shared<AnisotropyNode_Layer>(m_modelGrid, layer, spacing);
    }
    return entry;
}

void Model_Base::anisotropy_compute_update_add_pass_1(int32_t layer, double x, double y, double azimuth,
                                                      double value, double weight)
{
    // The mutex is held while the layer is looked up, not while the value is added.
    anisotropy_compute_layer(layer)->update_add_pass_1(x, y, azimuth, value, weight);
}

void Model_Base::anisotropy_compute_add_other_layers(const std::shared_ptr<Model_Base>& other)
{
    // Adding a model to itself is passed over, since it would count its own sums twice.
    if (!other || other.get() == this)
        return;
    for (int32_t layer : other->anisotropy_compute_layer_list())
        anisotropy_compute_layer(layer)->add_other_layer(other->anisotropy_compute_layer(layer));
}

// Solves the layers once all values have been added. The list is copied under the mutex and the
// solving runs without it, so other threads can still reach the layers meanwhile.
void Model_Base::anisotropy_compute_update_finish(double)
{
    std::vector<std::shared_ptr<AnisotropyNode_Layer>> layers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const auto& [layer, entry] : m_anisotropyLayers)
            layers.push_back(entry);
    }
    // Each layer is solved whole by one thread, so the fits do not depend on the thread count.
    BoundedRunner::run(static_cast<int32_t>(layers.size()), [&layers](int32_t k) {
        // Read once, so that the call before the solving and the one after go to the same hook
        // even if it is changed in between.
        const auto hook = s_anisotropySolveHook;
        if (hook)
            hook(true);
        layers[static_cast<size_t>(k)]->update_thread();
        if (hook)
            hook(false);
    });
}

// Spreads the solved nodes of a layer over two planes of the model grid's size, azimuth and
// magnitude. False is returned for a missing plane or model grid and when too few nodes can be
// used.
bool Model_Base::anisotropy_compute_interpolate(int32_t layer, int32_t, int32_t smoothRadius,
                                                const std::shared_ptr<Array_Float_2D>& azimuthPlane,
                                                const std::shared_ptr<Array_Float_2D>& magnitudePlane)
{
    if (!azimuthPlane || !magnitudePlane || !m_modelGrid) {
        Errors::handle("anisotropy_compute_interpolate: null plane or model grid", __LINE__, "Refraction/model_base");
        return false;
    }
    // The planes are cleared before anything else can fail, so after false for too few nodes they
    // hold zeros and not an earlier result.
    azimuthPlane->clear(0.0f);
    magnitudePlane->clear(0.0f);
    const ModelGrid& grid = *m_modelGrid;
    Errors::ok(azimuthPlane->m_length1 == grid.m_nodeCountX && magnitudePlane->m_length1 == grid.m_nodeCountX,
               "bad nx", __LINE__, "Refraction/model_base");
    Errors::ok(azimuthPlane->m_length2 == grid.m_nodeCountY && magnitudePlane->m_length2 == grid.m_nodeCountY,
               "bad ny", __LINE__, "Refraction/model_base");

    const int32_t nx = azimuthPlane->m_length1;
    const int32_t ny = azimuthPlane->m_length2;
    AnisotropySmoother_Grid smoother(nx, ny);
    const auto entry = anisotropy_compute_layer(layer);
    const double averageWeight = entry->m_averageWeight;
    int32_t counted = 0;
    for (const auto& [key, node] : entry->m_nodes) {
        // Written so that a NaN coverage is left out as well.
        if (!node->m_solved || !(node->m_coverage > 0.1))
            continue;
        // The grid's rotated coordinates, cut toward zero.
        const double dx = node->m_x - grid.m_originX;
        const double dy = node->m_y - grid.m_originY;
        // Unlike nearestNode, nothing is added before the cut, so a node takes the cell it lies
        // in: 3.6 gives 3. Positions less than one cell before the origin are cut to 0 and still
        // pass the check below.
        const int32_t i = ModelGrid::truncate((dx * grid.m_cos + dy * grid.m_sin) / grid.m_nodeSpacingH);
        const int32_t j = ModelGrid::truncate((dy * grid.m_cos - dx * grid.m_sin) / grid.m_nodeSpacingH);
        if (i < 0 || j < 0 || i >= nx || j >= ny)
            continue;
        ++counted;
        // The weight is relative to the layer's average and scaled by the coverage: a total of 20,
        // an average of 9.99 and a coverage of 0.5 give 20 / 10 * 0.5 = 1. The 0.01 keeps the
        // division valid when the average is 0.
        const double weight = node->m_totalWeight / (0.01 + averageWeight) * node->m_coverage;
        smoother.set_radians(i, j, node->m_azimuth, node->m_magnitude, weight);
    }
    // Counts the nodes that were put in, so nodes outside the grid or without a solution do not
    // help to reach the 100 needed.
    if (counted < 100)
        return false;
    smoother.interpolate();
    smoother.smooth(smoothRadius);
    // Only the cells both the smoother and each plane hold are written.
    const auto copyInto = [&](const std::shared_ptr<Array_Float_2D>& from,
                              const std::shared_ptr<Array_Float_2D>& to, float factor) {
        const int32_t n1 = std::min({from->m_length1, to->m_length1, nx});
        const int32_t n2 = std::min({from->m_length2, to->m_length2, ny});
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j)
                to->m_data[i][j] = from->m_data[i][j] * factor;
    };
    // The magnitude as fitted: the nodes' fits already give the per cent of the medium (a gain
    // here would report a 6 % medium as 9 %).
    copyInto(smoother.m_angle, azimuthPlane, 1.0f);
    copyInto(smoother.m_magnitude, magnitudePlane, 1.0f);
    return true;
}

} // namespace Velmora
