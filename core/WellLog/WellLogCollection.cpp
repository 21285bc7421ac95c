/*
 * Keeps a folder's well list and LAS file list as in-memory tables backed by an SQLite database.
 * Opening creates the folder and database when needed and loads both tables. A well CSV replaces
 * the stored well list at once, while LAS entries gather in memory until las_saveSQL writes them.
 * Cached column positions and the API-to-row map describe the current tables, so they are rebuilt
 * when a table is replaced.
 */
#include "WellLog/WellLogCollection.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/date_time.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "WellLog/WellLogParser.h"

#include <sstream>

namespace Velmora {

namespace {

const char* const kFile = "WellLog/welllogcollection";

// Builds an empty table whose columns are all text, used as the schema for a new database.
// Coordinates and depths are text too and are converted when read or written as doubles.
std::shared_ptr<Table> textTable(const std::string& name, std::initializer_list<const std::string*> columns)
{
    auto table = Table::instance(name);
    for (const std::string* column : columns)
        table->column_index(*column, DataType::Text);
    return table;
}

} // namespace

WellLogCollection::WellLogCollection(const std::string& folder) : Path(folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(Path))
        fs.path_create(Path);
    // Tests the outcome of the creation above. On failure m_ok is not set, and the loading, adding
    // and saving methods then return without doing anything.
    if (Path.empty() || !fs.path_exists(Path)) {
        Errors::handle("Unable to create path", __LINE__, kFile);
        return;
    }
    m_ok = true;
    SqliteShared& sql = SqliteShared::singleton();
    // The schema and the creation time are written only when the database is new; reopening a
    // folder leaves its tables alone.
    if (!fs.file_exists(databaseFile())) {
        sql.createTable(databaseFile(),
                        textTable(WellLog::Wells, {&WellLog::API, &WellLog::WellName, &WellLog::WellNumber,
                                                   &WellLog::Operator, &WellLog::Easting, &WellLog::Northing,
                                                   &WellLog::ElevationKB, &WellLog::ElevationGround}),
                        true);
        sql.createTable(databaseFile(),
                        textTable(WellLog::LasFiles, {&WellLog::API, &WellLog::UWI, &WellLog::Curves,
                                                      &WellLog::Easting, &WellLog::Northing, &WellLog::Depth_Start,
                                                      &WellLog::Depth_Stop, &WellLog::Depth_Step, &WellLog::FileName}),
                        true);
        auto description = DataStore::instance();
        description->value_put(WG::Time, date_time());
        fs.dataStore_save(Path + "/" + WG::DescriptionFile, description);
    }
    // Both tables are read back even just after creation, so the code below works on the same kind
    // of table for new and old folders.
    Wells = sql.extractData(databaseFile(), WellLog::Wells, "SELECT * FROM Wells");
    LasFiles = sql.extractData(databaseFile(), WellLog::LasFiles, "SELECT * FROM LasFiles");
    prepColumns();
    createWellTableMap();
}

// Looks up column positions by name, ignoring case, so that row access needs no name search. Run
// it after Wells or LasFiles is replaced: a CSV brings its own column order, and old positions
// could then point at other columns.
void WellLogCollection::prepColumns()
{
    if (!Wells || !LasFiles)
        return;
    m_wellsAPI = Wells->column_index_ignore_case(WellLog::API, DataType::Text);
    m_wellsEasting = Wells->column_index_ignore_case(WellLog::Easting, DataType::Text);
    m_wellsNorthing = Wells->column_index_ignore_case(WellLog::Northing, DataType::Text);
    m_lasAPI = LasFiles->column_index_ignore_case(WellLog::API, DataType::Text);
    m_lasUWI = LasFiles->column_index_ignore_case(WellLog::UWI, DataType::Text);
    m_lasCurves = LasFiles->column_index_ignore_case(WellLog::Curves, DataType::Text);
    m_lasEasting = LasFiles->column_index_ignore_case(WellLog::Easting, DataType::Text);
    m_lasNorthing = LasFiles->column_index_ignore_case(WellLog::Northing, DataType::Text);
    m_lasDepthStart = LasFiles->column_index_ignore_case(WellLog::Depth_Start, DataType::Text);
    m_lasDepthStop = LasFiles->column_index_ignore_case(WellLog::Depth_Stop, DataType::Text);
    m_lasDepthStep = LasFiles->column_index_ignore_case(WellLog::Depth_Step, DataType::Text);
    m_lasFileName = LasFiles->column_index_ignore_case(WellLog::FileName, DataType::Text);
}

// Maps each well's API text to its row for las_add. It needs m_wellsAPI, so prepColumns must run
// first. When an API occurs twice, the later row wins: with the same API in rows 3 and 8, the map
// gives 8.
void WellLogCollection::createWellTableMap()
{
    WellRows.clear();
    if (!Wells || m_wellsAPI < 0)
        return;
    for (uint64_t row = 0; row < Wells->row_count(); ++row)
        WellRows[Wells->getString(row, static_cast<size_t>(m_wellsAPI))] = row;
}

// Appends one row for a parsed LAS file, in memory only; las_saveSQL makes it permanent. An
// invalid parser adds nothing. Adding the same file twice gives two rows, as there is no duplicate
// check.
void WellLogCollection::las_add(const std::shared_ptr<WellLogParser>& parser)
{
    if (!m_ok || !parser || !parser->Valid)
        return;
    const auto row = static_cast<size_t>(LasFiles->row_add());
    // A negative coordinate means the file gave no usable position. One is enough to replace both:
    // -1 and 500 are both overwritten from the well list. The parser itself is changed, so the
    // caller sees the new position too.
    if (parser->WellX < 0 || parser->WellY < 0) {
        auto found = WellRows.find(parser->API);
        // The well list is keyed by API alone, so this second try finds wells whose API column
        // holds the text that the LAS file gives as its UWI.
        if (found == WellRows.end())
            found = WellRows.find(parser->UWI);
        if (found != WellRows.end()) {
            parser->WellX = Wells->getDouble(found->second, static_cast<size_t>(m_wellsEasting));
            parser->WellY = Wells->getDouble(found->second, static_cast<size_t>(m_wellsNorthing));
        } else {
            // The row is still stored, with the coordinates the parser had.
            Errors::printLine("WellLogCollection::las_add BAD UWI/API " + parser->UWI + "  " + parser->API);
        }
    }
    auto at = [](int64_t column) { return static_cast<size_t>(column); };
    LasFiles->putString(row, at(m_lasUWI), parser->UWI);
    LasFiles->putString(row, at(m_lasAPI), parser->API);
    LasFiles->putString(row, at(m_lasFileName), parser->FileName);
    LasFiles->putDouble(row, at(m_lasEasting), parser->WellX);
    LasFiles->putDouble(row, at(m_lasNorthing), parser->WellY);
    LasFiles->putDouble(row, at(m_lasDepthStart), parser->Start);
    LasFiles->putDouble(row, at(m_lasDepthStop), parser->Stop);
    LasFiles->putDouble(row, at(m_lasDepthStep), parser->Step);
    LasFiles->putString(row, at(m_lasCurves), parser->CurveNames);
}

// Writes the whole LAS list by dropping the stored table and creating it again from memory, so
// rows are not merged with what the database held.
void WellLogCollection::las_saveSQL()
{
    if (!m_ok)
        return;
    SqliteShared& sql = SqliteShared::singleton();
    sql.runUpdate(databaseFile(), "DROP TABLE IF EXISTS LasFiles");
    sql.createTable(databaseFile(), LasFiles, true);
    // Reading back replaces the table object, so the column positions are looked up again.
    LasFiles = sql.extractData(databaseFile(), WellLog::LasFiles, "SELECT * FROM LasFiles");
    prepColumns();
}

// Replaces the well list with the contents of a CSV file. The checks all come before the drop, so
// a file that is refused leaves both the database and Wells as they were.
bool WellLogCollection::loadWellCSV(const std::string& path)
{
    if (!m_ok)
        return false;
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false)) {
        // No list was read: nothing stale is shown as if it were this file's.
        WellsCSV.reset();
        return false;
    }
    // WellsCSV is set before the content checks, so after a refusal it can hold the new file's
    // rows while Wells still holds the old list.
    WellsCSV = std::make_shared<Table>(WellLog::Wells, lines, false, true);
    if (WellsCSV->row_count() == 0 || !WellsCSV->column_exists(WellLog::API))
        return false;
    // A name the database refuses must not cost the list it has.
    for (const std::string& name : WellsCSV->column_names()) {
        if (name.empty() || name.find('\0') != std::string::npos) {
            Errors::handle("bad column name in " + path + ": \"" + name + "\"", __LINE__, kFile);
            return false;
        }
    }
    SqliteShared& sql = SqliteShared::singleton();
    // The old table has to go first because the CSV decides the columns of the new one.
    sql.runUpdate(databaseFile(), "DROP TABLE IF EXISTS Wells");
    sql.createTable(databaseFile(), WellsCSV, true);
    Wells = sql.extractData(databaseFile(), WellLog::Wells, "SELECT * FROM Wells");
    prepColumns();
    // Rows have moved, so the old map would give las_add the coordinates of other wells. LAS rows
    // added earlier keep the positions they were given.
    createWellTableMap();
    return true;
}

} // namespace Velmora
