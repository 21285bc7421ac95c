#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Buffer;
class FolderLock;
class Table;

// A table kept as a folder with one file per column ("<name>_column.bin", an array record of
// the column's type), so that one column can be saved or reloaded without rewriting the rest.
// Beside them the folder holds the catalogue of stored columns ("columns.bin" as a table record,
// "columns.csv" as text) and a full copy of the table ("fulltable.bin") written by table_save.
//
// The catalogue files are only ever replaced whole (temporary file, rename) and only while the
// folder is locked (FolderLock), after the catalogue has been re-read from the folder: managers in
// other threads or processes, here or on another machine, never drop each other's entries. The
// lock is taken before a save or a deletion touches any file of the folder: a lock that cannot be
// taken (a disk that offers no locks, a folder this process may not write) leaves every file as
// it was, reported with the reason, rather than written unlocked.
class TableFileManager {
public:
    TableFileManager(const std::string& folder, const std::string& name);
    ~TableFileManager();

    TableFileManager(const TableFileManager&) = delete;
    TableFileManager& operator=(const TableFileManager&) = delete;

    static std::shared_ptr<TableFileManager> instance(const std::string& folder, const std::string& name);

    // The table stored in a folder, read by a manager made for the call.
    static std::shared_ptr<Table> table_read(const std::string& folder, const std::string& name);
    static std::shared_ptr<Table> table_read(const std::string& folder, const std::string& name,
                                             const std::vector<std::string>& names);

    // True when the folder holds a non-empty "columns.bin".
    static bool isValidPath(const std::string& path);

    // The column file of a name; "" (reported) for a name that cannot be a file name in the folder.
    std::string fileName_Col(const std::string& column) const;
    bool column_on_disk(const std::string& column) const;
    std::vector<std::string> column_list();

    // With writeCatalogue false the column's file is written at once, unlocked, and its entry
    // left due for catalogue_flush: for a folder of the caller's own that no one else reads yet.
    bool column_save(const std::shared_ptr<Table>& table, const std::string& column, bool writeCatalogue);
    // A column save left for later, on a thread that may wait for the folder while another run
    // holds it: the column copied as it stood (its rows in the table's order), and the manager of
    // the folder it goes into. save() writes it as column_save does, catalogue included.
    struct ColumnCopy {
        std::shared_ptr<TableFileManager> files;
        std::shared_ptr<Table> table;
        std::string column;
        bool save() const { return files && table && files->column_save(table, column, true); }
        // The column of the table, copied now, for a later save into the folder of files.
        static ColumnCopy of(std::shared_ptr<TableFileManager> files, const std::shared_ptr<Table>& table,
                             const std::string& column);
    };
    void column_read(const std::shared_ptr<Table>& table, const std::string& column, int32_t type);
    void column_read(const std::shared_ptr<Table>& table, const std::string& column);
    void column_confirm_int32(const std::shared_ptr<Table>& table, const std::string& column, int32_t value);
    void column_delete(const std::string& column);

    // A catalogue entry: a stored column's name and type.
    using Entry = std::pair<std::string, int32_t>;
    // The catalogue as the folder holds it now, with the entries of saves still due.
    std::vector<Entry> column_entries();
    // The entries listed in the catalogue (each type set, or the entry added) as one catalogue
    // write: for column files put into the folder by another way than column_save. False when
    // the catalogue could not be written (the folder's lock not taken, or the write failed).
    bool catalogue_add(const std::vector<Entry>& entries);
    // Writes the catalogue now when saves made without it (writeCatalogue false) left it due;
    // false, with the entries still due, when it could not be written.
    bool catalogue_flush();

    void table_save(const std::shared_ptr<Table>& table);
    std::shared_ptr<Table> table_read();
    std::shared_ptr<Table> table_read(const std::vector<std::string>& names);

    std::recursive_mutex m_mutex;
    std::string m_folder;
    std::string m_name;
    bool m_valid = false;

    // The catalogue "Columns": Text "Name" and Int32 "Type", one row per stored column.
    // Null when the folder could not be created.
    std::shared_ptr<Table> m_columns;
    int64_t m_colName = -1;
    int64_t m_colType = -1;

    std::string m_pathFullTable;
    std::string m_pathColumnsCSV;
    std::string m_pathColumnsBin;

private:
    std::vector<Entry> catalogue_entries() const;
    void catalogue_set(const std::vector<Entry>& entries);
    // Replaces the catalogue by the folder's "columns.bin" when there is one, keeping the
    // entries of saves whose catalogue write is still due. A damaged file ("damaged catalogue")
    // leaves the catalogue as it was.
    void catalogue_reload();
    // Sets the type of every entry of that name, or appends one; true when anything changed.
    bool catalogue_put(const std::string& column, int32_t type);
    // Under the folder lock: re-read, re-apply the due entries, let edit change the result
    // (returning whether it did), and write both files when the catalogue now differs from the
    // folder's or the folder holds none. False, reported, when the lock could not be taken or
    // the catalogue not written: nothing is written unlocked.
    template <class Edit> bool catalogue_commit(Edit edit);
    // The same for a caller that holds the folder's lock already (it wrote the files first).
    template <class Edit> bool catalogue_commitLocked(Edit edit);
    // Whether the lock is held; else reports its failure and what is refused for it ("; <refused>").
    bool folder_locked(const FolderLock& folderLock, const std::string& refused) const;
    // Writes "columns.bin" and "columns.csv", each through a temporary file; whether the table
    // record, which readers go by, was written (the file layer reports a failure of either).
    bool catalogue_write();
    // False, with a report naming the caller's line, when the folder could not be made.
    bool usable(int line) const;

    bool record_save(const std::string& path, const std::shared_ptr<Table>& table,
                     const std::string& column, int32_t type);
    // The column's record at the start of the buffer, its cursor at the record's end.
    void record_build(const std::string& path, const std::shared_ptr<Table>& table, const std::string& column,
                      int32_t type, const std::shared_ptr<Buffer>& buffer);
    bool record_write(const std::string& path, const std::shared_ptr<Buffer>& buffer);
    void record_read(const std::shared_ptr<Table>& table, const std::string& column, int32_t type,
                     const std::string& path);
    // Both table_read forms: every catalogued column, or those whose names are listed.
    std::shared_ptr<Table> read_catalogued(const std::vector<std::string>* names);

    // Entries recorded by saves that did not write the catalogue yet.
    std::vector<Entry> m_due;
    // While table_save runs: the one buffer every column record is built in, so that a table of
    // many columns takes its record memory once instead of once per column.
    std::shared_ptr<Buffer> m_recordBuffer;
};

} // namespace Velmora
