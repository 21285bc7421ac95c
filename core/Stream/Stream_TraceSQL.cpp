#include "Stream/Stream_TraceSQL.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"
#include "Sqlite/SqliteWrapper.h"

#include <string_view>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_database";
const char* const kConnection = "TableGatherConn";

// The column of "update trace set <column> = ...", or empty when the text has another form.
std::string updatedColumn(const std::string& sql)
{
    std::vector<std::string> pieces;
    Tools_Strings::splitChar(sql, pieces, '=');
    if (pieces.size() < 2)
        return {};
    std::vector<std::string> words;
    std::vector<std::string> lowerWords;
    Tools_Strings::splitChar(pieces[0], words, ' ');
    Tools_Strings::splitChar(Tools_Strings::to_lower(pieces[0]), lowerWords, ' ');
    if (lowerWords.size() != 4 || words.size() != 4)
        return {};
    if (lowerWords[0] != "update" || lowerWords[1] != "trace" || lowerWords[2] != "set")
        return {};
    if (lowerWords[3] == "shotid" || lowerWords[3] == "stationid")
        return {};
    return words[3];
}

// Whether the text holds word, ASCII letters compared without case (as SQLite compares names).
bool mentions(const std::string& text, const char* word)
{
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    const std::string_view w(word);
    if (w.empty() || text.size() < w.size())
        return false;
    for (size_t i = 0; i + w.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < w.size() && lower(static_cast<unsigned char>(text[i + k])) == static_cast<unsigned char>(w[k]))
            ++k;
        if (k == w.size())
            return true;
    }
    return false;
}

// Whether the statement can see the Shot and Station copies. A table is only reached by its
// name, and the schema and the row counters only through these words; a statement without any
// of them runs alike with or without the copies, which then need not be made.
bool readsGeometry(const std::string& sql)
{
    for (const char* word : {"shot", "station", "sqlite", "pragma", "dbstat", "changes", "last_insert_rowid"})
        if (mentions(sql, word))
            return true;
    return false;
}

} // namespace

Stream_TraceSQL::Stream_TraceSQL(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_TraceSQL", StreamItemCategory::Database,
                 "Modify Trace table using SQL commands"),
      m_db(std::make_shared<SqliteWrapper>(":memory:"))
{
}

Stream_TraceSQL::~Stream_TraceSQL() = default;

std::shared_ptr<StreamItem> Stream_TraceSQL::clone()
{
    return std::make_shared<Stream_TraceSQL>(m_shared, m_options);
}

void Stream_TraceSQL::appendDescription(std::vector<std::string>&)
{
}

void Stream_TraceSQL::dropTables()
{
    m_db->runUpdate("DROP TABLE IF EXISTS Trace; DROP TABLE IF EXISTS Shot; DROP TABLE IF EXISTS Station");
}

std::shared_ptr<Gather> Stream_TraceSQL::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    if (!gather)
        return Gather::instance();
    if (gather->traceCount() <= 0)
        return gather;
    options_confirm(__LINE__, kSource);
    const std::string sql = m_options->value_get("SQL", "");
    if (sql.size() < 4)
        return gather;
    if (!m_tempPicksOn)
        Errors::printLine("Stream_TraceSQL::process " + sql);
    const std::string column = updatedColumn(sql);
    if (column.empty())
        return gather;
    if (sql == m_failedSql) {
        m_picksModified = false;
        return gather;
    }
    m_failedSql.clear();
    m_pickName = column;

    ElapsedTimer timer;
    dropTables();
    if (!m_tempPicksOn)
        timer.micro("Stream_TraceSQL::process drop ");

    auto traces = gather->header_trace_table(false);
    const auto connection = static_cast<size_t>(traces->column_index(kConnection, DataType::Int32));
    for (size_t row = 0; row < traces->row_count(); ++row)
        traces->putInt32(row, connection, static_cast<int32_t>(row));
    m_db->createTable(traces, true);
    if (readsGeometry(sql)) {
        m_db->createTable(gather->header_geom_table("Shot"), true);
        m_db->createTable(gather->header_geom_table("Station"), true);
    }

    // The statement sees only this gather's copies; on failure the gather is handed on as it was.
    if (!m_db->runUpdate(sql)) {
        dropTables();
        m_failedSql = sql;
        m_picksModified = false;
        return gather;
    }
    auto result = m_db->extractData("Trace", "SELECT * FROM Trace");
    dropTables();

    gather->header_table_merge("Trace", column, result);
    gather->flag_put("PickModified", true);
    gather->tempPick_Add(column);
    if (m_tempPicksOn)
        addTempPicks(gather, column);
    return gather;
}

} // namespace Velmora
