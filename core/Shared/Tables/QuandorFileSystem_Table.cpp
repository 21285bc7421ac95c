/*
 * Connects the file system object with tables: it turns the call statistics into a table of text
 * cells, and writes and reads tables as binary records. Saving serializes the table into a buffer
 * in memory and hands that to buffer_save_replace; reading loads the file into a buffer and lets
 * the Table constructor parse it.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Tables/Table.h"

namespace Velmora {

namespace {

constexpr uint64_t kRecordStart = 1000; // record files start from a buffer of this size

} // namespace

std::shared_ptr<Table> QuandorFileSystem::map_table()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = Table::instance("Stat");
    for (const char* name :
         {"Function", "Number calls", "Total bytes", "Max time (micro)", "Average time (micro)"})
        table->column_index(name, DataType::Text);
    // A copy of the entries as they stand: readers add to them without m_mutex.
    std::map<std::string, QFS_StatEntry> entries;
    {
        // This lock is taken inside m_mutex and held only for the copy, so the table is built
        // without blocking the readers.
        std::lock_guard<std::mutex> statistics(m_statisticsMutex);
        for (const auto& [label, entry] : m_statistics)
            entries.emplace(label, *entry);
    }
    Errors::printLine("QuandorFileSystem::map_table() " + std::to_string(entries.size()));
    for (const auto& [label, e] : entries) {
        const QFS_StatEntry* entry = &e;
        const size_t row = static_cast<size_t>(table->row_add());
        // Integer division drops the fraction, so 10 microseconds over 4 calls shows as 2; an
        // entry without calls shows 0.
        const int64_t average = entry->m_calls > 0 ? entry->m_totalTime / entry->m_calls : 0;
        // The cell numbers 0 to 4 follow the order in which the columns were created above.
        table->putString(row, 0, label);
        table->putString(row, 1, Tools_Strings::toStrI64(entry->m_calls));
        table->putString(row, 2, Tools_Strings::toStrI64(entry->m_bytes));
        table->putString(row, 3, Tools_Strings::toStrI64(entry->m_maxTime));
        table->putString(row, 4, Tools_Strings::toStrI64(average));
    }
    return table;
}

void QuandorFileSystem::table_save(const std::string& path, const std::shared_ptr<Table>& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return;
    buffer_save_replace(path, table_record(table), false);
}

std::shared_ptr<Buffer> QuandorFileSystem::table_record(const std::shared_ptr<Table>& table)
{
    // A null table gives an empty buffer, not a null pointer.
    auto buffer = Buffer::instance(kRecordStart);
    if (table)
        table->serialize(buffer);
    return buffer;
}

std::shared_ptr<Table> QuandorFileSystem::table_read(const std::string& path)
{
    auto buffer = buffer_read_file(path);
    return Table::instance(buffer);
}

} // namespace Velmora
