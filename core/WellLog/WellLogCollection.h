#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Table;
class WellLogParser;

// A folder cataloguing LAS logs: "sqlite.db" holds the table "LasFiles" (one row per added log)
// and "Wells" (a well list from CSV that positions logs whose files carry none). Rows added with
// las_add stay in memory until las_saveSQL.
class WellLogCollection {
public:
    explicit WellLogCollection(const std::string& folder);

    void las_add(const std::shared_ptr<WellLogParser>& parser);
    void las_saveSQL();
    // Replaces "Wells" by the CSV's rows; false, with the database unchanged, for a file that
    // cannot be read, has no rows or no "API" column, or a column name the database refuses.
    bool loadWellCSV(const std::string& path);
    void prepColumns();
    void createWellTableMap();

    std::string Path;
    std::shared_ptr<Table> WellsCSV;
    std::shared_ptr<Table> Wells;
    std::shared_ptr<Table> LasFiles;
    std::map<std::string, uint64_t> WellRows;

    int64_t m_wellsAPI = -1;
    int64_t m_wellsEasting = -1;
    int64_t m_wellsNorthing = -1;
    int64_t m_lasUWI = -1;
    int64_t m_lasAPI = -1;
    int64_t m_lasFileName = -1;
    int64_t m_lasEasting = -1;
    int64_t m_lasNorthing = -1;
    int64_t m_lasDepthStart = -1;
    int64_t m_lasDepthStop = -1;
    int64_t m_lasDepthStep = -1;
    int64_t m_lasCurves = -1;

private:
    std::string databaseFile() const { return Path + "/sqlite.db"; }
    bool m_ok = false;
};

} // namespace Velmora
