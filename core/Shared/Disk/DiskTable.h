#pragma once

#include "Shared/Base/FolderLock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Buffer;
class DataStore;
class DiskTable_Column;
class DiskTable_Lookup;
class Gather;
class StreamBatchPickData_File;
class Table;

// A table of many fixed-width rows kept as a folder ("/data", "/info" and two ID lookups), read
// and written cell by cell through a window of up to 10,000 rows. Every operation takes the
// table's recursive mutex, so worker threads may share one table. Rows are linked to in-memory
// tables and gather traces through their Int64 "Counter" (the disk row).
//
// The one path without that lock is DiskTable::ReadWindow: a thread's own read-only copy of a run
// of rows, filled under the lock (from the file and from the table's window, unsaved changes
// included) and then read cell by cell without it. A fill copies whole rows while no writer holds
// the lock, so a writer that puts a row's cells under one hold of m_mutex is never seen half done;
// changes made after a fill show after the next one. Cells read through a window convert exactly
// as the locked getters convert them. table_sequential(startRow, count, ...) and the runs that
// table_int64 finds through a lookup read through such a window of their own: the layout and a
// run of up to WindowRows rows are taken in one hold of the lock (the lookup too) and decoded into
// the new table after it (a longer run keeps the lock throughout), so the result is one state of
// the table, as when every cell was read under the lock, and the table's own window stays put.
// Such a run's file bytes are read with the lock let go, under the file layer's gate, and kept
// only when no write of this object reached the file meanwhile (m_fileWrites, counted under the
// lock); otherwise they are read again with the lock held.
//
// A lasting table's rows are read under a ReadHold: the shared hold of the table folder's lock
// against a pick write's exclusive one (FolderLock::Shared), so that no reading meets a write in
// progress. Each reading here takes one for the whole of it (a transfer, a gather's picks, a
// window's fill), before the table's mutex, and whatever reads on through several calls (an
// iteration of every row) may hold one throughout: the holds nest. A single cell's access that
// must wait for its hold waits with the mutex let go, since a writer of this process takes the
// mutex under its exclusive lock, and so does one that meets a stopped write to settle.
class DiskTable {
public:
    // Opens the folder when it holds "/info", else starts a new table in it. A temporary table
    // removes its folder at destruction, but only a folder inside the data root's "ScratchDisk".
    // A lasting table first settles what a stopped pick write left beside it (PickJournal), so
    // that no row is read half written; a table that cannot be settled opens invalid, with
    // m_refusal saying why, except where it cannot be written here (a read-only disk): it then
    // opens without the pick column in doubt (m_leftOut), unless its cells show what the
    // settling would leave. settleJournal false opens it as it stands: only for the journal's own
    // look at the table it settles.
    DiskTable(const std::string& folder, bool temporary);
    DiskTable(const std::string& folder, bool temporary, bool settleJournal);
    virtual ~DiskTable();

    DiskTable(const DiskTable&) = delete;
    DiskTable& operator=(const DiskTable&) = delete;

    static std::shared_ptr<DiskTable> instance(const std::string& folder, bool temporary);

    // For a table kept open (a window's): settles what a pick import stopped since the opening
    // left beside it, as the opening does, and then reads its rows from the file again. False,
    // with m_refusal saying why, when it cannot be settled: its rows are not to be read then (nor
    // are they by a thread that holds another folder now: the settling could not take its locks
    // in order). seenStopped: the caller found the journal while it held the folder's exclusive
    // lock, so its writer is stopped whatever its process still shows.
    bool settleJournal(bool seenStopped = false);

    // ---- building ------------------------------------------------------------------------------
    int32_t construct_addColumn(const std::string& name, int32_t typeCode);
    void construct_finishedAddingColumns();
    void construct_addTable(const std::shared_ptr<Table>& table);
    void saveInfo();
    // The first write of this table that did not reach its files, as "could not write <file>:
    // <the system's reason>" ("" while every write did): its rows are not all on the disk, so a
    // job that wrote them fails with this rather than read them back. After a failed write no
    // more rows are appended (they would land at the wrong place); cells are still written.
    std::string write_failure();

    // ---- columns -------------------------------------------------------------------------------
    bool column_exists(const std::string& name);
    int32_t column_index(const std::string& name);
    int32_t column_indexIfValid(const std::string& name);
    std::vector<std::string> column_list(bool onlyPicks);
    std::shared_ptr<DiskTable_Column> column_get(int32_t index);
    int32_t column_count() const { return m_columnCount; }

    // ---- window and cells ----------------------------------------------------------------------
    bool prepRowCol(int64_t row, int32_t column);
    void saveCurrentBuffer();

    void putInt16(int64_t row, int32_t column, int16_t value);
    void putInt32(int64_t row, int32_t column, int32_t value);
    void putInt64(int64_t row, int32_t column, int64_t value);
    void putFloat(int64_t row, int32_t column, float value);
    void putDouble(int64_t row, int32_t column, double value);
    int16_t getInt16(int64_t row, int32_t column);
    int32_t getInt32(int64_t row, int32_t column);
    int64_t getInt64(int64_t row, int32_t column);
    float getFloat(int64_t row, int32_t column);
    double getDouble(int64_t row, int32_t column);

    // ---- whole columns -------------------------------------------------------------------------
    void column_setValue_int(const std::string& name, int32_t value);
    void column_setValue_float(const std::string& name, float value);
    void column_copy_float(const std::string& from, const std::string& to);
    void column_updateWithList(int32_t column, std::vector<std::pair<int64_t, float>>& list);

    // ---- lookups -------------------------------------------------------------------------------
    std::shared_ptr<DiskTable_Lookup> lookup_shot();
    std::shared_ptr<DiskTable_Lookup> lookup_station();
    void lookup_generate();

    // ---- transfers and pick merging ------------------------------------------------------------
    void table(const std::shared_ptr<Table>& t, const std::vector<int64_t>& rows, const std::vector<std::string>& names,
               bool addCounter, bool includeKilled);
    std::shared_ptr<Table> table(const std::vector<int64_t>& rows, bool includeKilled);
    void table_populate(const std::shared_ptr<Table>& t, bool includeKilled);
    void table_sequential(const std::shared_ptr<Table>& t, int64_t startRow, int64_t count, int32_t decimation,
                          const std::vector<std::string>& names, bool addCounter, bool includeKilled);
    std::shared_ptr<Table> table_sequential(int64_t startRow, int64_t count, bool includeKilled, bool verbose);
    std::shared_ptr<Table> table_int64(const std::string& column, int64_t min, int64_t max, bool includeKilled,
                                       bool verbose);
    void table_save_column(const std::shared_ptr<Table>& t, const std::string& column);
    void merge_picks(const std::shared_ptr<Gather>& gather, const std::string& column, int32_t connection);
    void merge_picks(const std::shared_ptr<StreamBatchPickData_File>& picks, bool verbose, const std::string& label);
    void gather_add_picks(const std::shared_ptr<Gather>& gather);
    void gather_probability_read(const std::shared_ptr<Gather>& gather);
    void gather_probability_save(const std::shared_ptr<Gather>& gather, int32_t value);

    // The table's recursive mutex, knowing how deep its owner holds it: a cell's reading that must
    // wait for its ReadHold lets the mutex go wholly meanwhile and takes it back as deep (see
    // prepRowColLocked). Lockable, so the standard guards take it.
    class Mutex {
    public:
        void lock()
        {
            m_mutex.lock();
            ++m_depth;
        }
        bool try_lock()
        {
            if (!m_mutex.try_lock())
                return false;
            ++m_depth;
            return true;
        }
        void unlock()
        {
            --m_depth;
            m_mutex.unlock();
        }
        // Lets every hold of the owner go; what it gives is for takeBack.
        int letGo();
        void takeBack(int depth);

    private:
        std::recursive_mutex m_mutex;
        int m_depth = 0; // changed only by the owner
    };

    // A thread's lock-free reader: see the class comment. Owned and used by one thread; the
    // table outlives it. Rows outside the table, bad columns and an invalid table read as the
    // locked getters read them (-9999).
    class ReadWindow {
    public:
        explicit ReadWindow(DiskTable& table, int64_t rows = WindowRows);
        ~ReadWindow();
        ReadWindow(const ReadWindow&) = delete;
        ReadWindow& operator=(const ReadWindow&) = delete;

        int16_t getInt16(int64_t row, int32_t column);
        int32_t getInt32(int64_t row, int32_t column);
        int64_t getInt64(int64_t row, int32_t column);
        float getFloat(int64_t row, int32_t column);
        double getDouble(int64_t row, int32_t column);
        // Drops the copy: the next read fills again and sees every change made until then.
        void refresh() { m_heldRows = 0; }
        int64_t fills() const { return m_fills; }
        DiskTable& table() const { return m_table; }

    private:
        // table_sequential fills its own window while it holds the table's lock for the layout.
        friend class DiskTable;
        // The cell's bytes, after a fill when the row is not held; nullptr where the locked
        // getters give the no-value marker.
        const unsigned char* cell(int64_t row, int32_t column, int32_t& type);
        bool fill(int64_t row);
        // fill for a caller that holds `lock` once on the table's mutex: the file is read with the
        // lock let go (see fillBeside in the class comment); the lock is held again on return.
        bool fillBeside(int64_t row, std::unique_lock<Mutex>& lock);
        // The file's bytes at offset into m_bytes; false when they cannot all be read.
        // The table's column layout, copied (under its lock).
        void takeLayout();
        // Reports a failed read of the rows; they read as zeros.
        void readFailed(int64_t row, int64_t first, int64_t rows);
        // Lays the rows the table's own window holds over the bytes read and holds the run.
        void layTableWindow(int64_t first, int64_t rows);
        bool readThroughFileLayer(uint64_t offset, size_t length);
        bool readDirect(uint64_t offset, size_t length);

        DiskTable& m_table;
        int64_t m_capacity = 0;
        std::vector<unsigned char> m_bytes;
        std::vector<std::pair<int64_t, int32_t>> m_columns; // offset and type code, per column
        int64_t m_bytesPerRow = 0;
        int64_t m_totalRows = 0;
        int64_t m_firstRow = 0;
        int64_t m_heldRows = 0;
        int64_t m_fills = 0;
        int m_fd = -1;
        // table_sequential's windows read the file through the file layer, as the table does.
        bool m_throughFileLayer = false;
        std::shared_ptr<Buffer> m_fileBuffer;
    };

    // A reading's hold (see the class comment): waits while another process writes the table
    // (saying after a second what for), or with wait false gives up at once (wouldWait()). The
    // first hold of the process first settles what a stopped pick write left, and drops the
    // table's own window when a writer may have been there since it was read (unless it holds
    // unsaved cells). Only a thread that holds nothing else settles: one that holds another
    // folder, or the table's mutex (mutexHeld), gets settleFirst(), holding nothing, and lets its
    // holds go to take them again after a hold with nothing held has settled (ReadHolds does
    // that for several tables). A settling that is refused holds nothing either (refusal(), also
    // in m_refusal), and the table reads nothing until a reading settles it. With settles false
    // the hold reads the table as it lies (what a settling just left standing). A temporary table,
    // one being built, and a folder that cannot be locked are read without one. On a thread with
    // a FolderLock::NoWait a reading that would wait reads nothing: an empty table, no picks
    // laid, cells of the no-value marker.
    class ReadHold {
    public:
        explicit ReadHold(DiskTable& table, bool wait = true, bool mutexHeld = false, bool settles = true);
        ~ReadHold();
        ReadHold(const ReadHold&) = delete;
        ReadHold& operator=(const ReadHold&) = delete;

        bool held() const { return m_shared && m_shared->held(); }
        bool wouldWait() const { return m_shared && m_shared->wouldWait(); }
        bool settleFirst() const { return m_shared && m_shared->settleFirst(); }
        const std::string& refusal() const { return m_shared ? m_shared->refusal() : s_none; }
        // Whether the reading under this hold is to read nothing of the table.
        bool readsNothing() const { return wouldWait() || settleFirst() || !refusal().empty(); }
        uint64_t generation() const { return m_shared ? m_shared->generation() : 0; }

    private:
        static inline const std::string s_none;
        std::unique_ptr<FolderLock::Shared> m_shared;
    };

    // The holds of a reading of several tables at once (a whole merge's), taken in the order of
    // their folders. Where a table's first hold meets a stopped write while earlier ones are
    // held, every hold is let go, the table is settled by a hold with nothing held, and the holds
    // are taken again from the first. refusal() says why tables cannot be read ("" when every
    // one can): a settling that was refused, their reasons one after the other; such a table is
    // not held and reads nothing. A caller that holds other folders itself cannot let them go
    // here: a table that needs settling then is refused so too.
    class ReadHolds {
    public:
        explicit ReadHolds(std::vector<std::shared_ptr<DiskTable>> tables);
        ~ReadHolds();
        ReadHolds(const ReadHolds&) = delete;
        ReadHolds& operator=(const ReadHolds&) = delete;

        const std::string& refusal() const { return m_refusal; }
        // Whether the table is one of those refused: it is not held, and reads nothing.
        bool refuses(const DiskTable* table) const { return m_refused.count(table) != 0; }

    private:
        std::vector<std::shared_ptr<DiskTable>> m_tables;
        std::vector<std::unique_ptr<ReadHold>> m_holds;
        std::string m_refusal;
        std::set<const DiskTable*> m_refused;
    };

    static constexpr int32_t NoValue = -9999;
    static constexpr int64_t WindowRows = 10000;
    static constexpr int64_t NoBufferRow = -10000000;

    // ---- state (guarded by m_mutex) ------------------------------------------------------------
    Mutex m_mutex;
    bool m_temporary = false;
    std::string m_folder;
    std::string m_fileName_Data;
    bool m_valid = false;
    // Why the table was refused at its opening ("" when it was not): a pick write that could not
    // be settled; for a table kept open, why its last settling was refused.
    std::string m_refusal;
    // A reading's settling of a stopped pick write was refused: no cell is read until one succeeds.
    bool m_settleRefused = false;
    // The pick column the table opened without ("" when none), and why: a stopped pick write that
    // could not be put back where the table may not be written here. The other columns read; the
    // table's description is not saved while it is open so.
    std::string m_leftOut;
    std::string m_leftOutReason;
    bool m_constructing = true;
    std::string m_writeFailure;
    std::shared_ptr<DataStore> m_info;
    std::string m_fileName_Info;
    int64_t m_bytesPerRow = 0;
    int64_t m_totalRows = 0;
    std::vector<std::shared_ptr<DiskTable_Column>> m_columns;
    int32_t m_columnCount = 0;
    std::map<std::string, std::shared_ptr<DiskTable_Column>> m_columnMap;
    std::shared_ptr<Buffer> m_buffer_merge_picks;
    int64_t m_buffer_merge_picks_rows = NoValue;
    std::shared_ptr<Buffer> m_buffer;
    int64_t m_bufferRows = NoValue;
    int64_t m_currentBufferRow = NoBufferRow;
    bool m_bufferDirty = false;
    bool m_reloadBuffer = false;
    bool m_bufferFailed = false; // the last window read failed: its bytes are zeros, never written back
    // Whether the window was read under a hold, and the folder's count of writers' holds then.
    bool m_windowHeld = false;
    uint64_t m_windowGeneration = 0;
    std::shared_ptr<Buffer> m_appendBuffer;
    int64_t m_appendCapacity = NoValue;
    std::string m_fileName_LookupShot;
    std::shared_ptr<DiskTable_Lookup> m_lookupShot;
    std::string m_fileName_LookupStation;
    std::shared_ptr<DiskTable_Lookup> m_lookupStation;
    int64_t m_bufferWrites = 0;
    // Writes of "/data" by this object (window saves, appends, pick merges), each under m_mutex.
    int64_t m_fileWrites = 0;
    int64_t m_bufferReads = 0;
    int64_t m_listUpdateMilli = 0;
    bool m_verbose = false;

private:
    // Why a reading that holds other folders read nothing of this table: a stopped write to settle.
    std::string settleWithHoldsRefusal() const;
    // Opens the table without that column (see m_leftOut).
    void leaveOut(const std::string& column, const std::string& why);
    // Keeps the first failed write of the table's files, with the system's reason.
    void writeFailed(const std::string& file, int error);
    // table_sequential's run for a caller that holds `lock` on m_mutex: released once the rows
    // are copied when they fit one window.
    std::shared_ptr<Table> sequentialRun(std::unique_lock<Mutex>& lock, int64_t startRow, int64_t count,
                                         bool includeKilled, bool verbose);
    // prepRowCol for callers that already hold the mutex.
    bool prepRowColLocked(int64_t row, int32_t column);
    // Reads "/info" into the column list; false (after one report) when it does not describe
    // rows that can be read.
    bool readInfo();
    bool isKilled(int64_t row, int32_t killedColumn);
    // Cell bytes of the window, after prepRowCol succeeded.
    unsigned char* cell(int64_t row, const DiskTable_Column& column);
    void putInteger(int64_t row, int32_t column, int64_t value, int32_t bits);
    void putReal(int64_t row, int32_t column, double value);
    bool getInteger(int64_t row, int32_t column, int64_t& integer, double& real, bool& isReal);
    // One cell through getInteger under the table lock, converted by `convert(integer, real,
    // isReal)`; `noValue` for a cell that cannot be read.
    template <class T, class Convert>
    T readCell(int64_t row, int32_t column, T noValue, Convert convert);
    // The transfer of one row into t, shared by the table forms.
    void copyRow(const std::shared_ptr<Table>& t, int64_t k, int64_t row,
                 const std::vector<std::shared_ptr<DiskTable_Column>>& taken);
    // Stores a real value in a cell of the given column type, converted as the type holds it;
    // false for a type that holds no number.
    static bool storeReal(unsigned char* at, int32_t type, double value);
    void mergeBlock(const StreamBatchPickData_File& picks, const DiskTable_Column& column, int64_t first,
                    int64_t last, int64_t& written);
};

} // namespace Velmora
