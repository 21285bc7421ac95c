#include "Gather/GatherDictionary.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace Velmora {

namespace {
const char* const kSource = "Gather/gather";
const std::string kPickPrefix = "Pick_";
} // namespace

GatherDictionary::GatherDictionary() = default;

GatherDictionary::GatherDictionary(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    if (buffer->getInt32() != Magic) {
        Errors::handle("magic != 643728", __LINE__, kSource);
        return;
    }
    const int32_t n = buffer->getInt32();
    if (n <= 0) {
        // A count read past the end is no empty dictionary but a cut one.
        if (record_readPast(*buffer, end))
            Errors::handle("record ends early", __LINE__, kSource);
        return;
    }
    if (!record_fits(*buffer, n, GatherDictionaryEntry::MinimumRecordBytes)) {
        Errors::handle("bad entry count", __LINE__, kSource);
        return;
    }
    m_list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const bool good = buffer->getInt32(buffer->m_position) == GatherDictionaryEntry::Magic;
        auto entry = std::make_shared<GatherDictionaryEntry>(buffer);
        // After a damaged entry the rest of the record cannot be found again, and an entry
        // without a slot would be reported by every trace that uses the dictionary: the
        // entry's own report is the one report, and the dictionary stays empty.
        if (!good) {
            m_list.clear();
            return;
        }
        m_list.push_back(std::move(entry));
        // Every trace header array is indexed by these slots; one outside the dictionary's own
        // range can only come from a damaged record and would make each trace allocate for it.
        const int32_t slot = m_list.back()->m_index;
        if (slot < 0 || slot >= n) {
            Errors::handle("bad slot index", __LINE__, kSource);
            m_list.clear();
            return;
        }
    }
}

std::shared_ptr<GatherDictionary> GatherDictionary::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<GatherDictionary>(buffer);
}

void GatherDictionary::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(static_cast<int32_t>(m_list.size()));
    for (const auto& entry : m_list)
        entry->serialize(buffer);
}

std::shared_ptr<GatherDictionary> GatherDictionary::clone()
{
    // Entry by entry: every derived gather clones its dictionary, and a record round trip
    // would cost a large buffer each time.
    auto copy = std::make_shared<GatherDictionary>();
    copy->m_list.reserve(m_list.size());
    for (const auto& entry : m_list)
        if (entry)
            copy->m_list.push_back(std::make_shared<GatherDictionaryEntry>(*entry));
    return copy;
}

int32_t GatherDictionary::normalisedType(int32_t type)
{
    if (type >= DataType::Bool && type <= DataType::Int16)
        return DataType::Int32;
    if (type == DataType::Int64)
        return DataType::Int64;
    return DataType::Float64;
}

std::shared_ptr<GatherDictionaryEntry> GatherDictionary::find(const std::string& table, const std::string& column)
{
    // The column name first: it tells entries apart far more often than the table name.
    // Names of another length never match: passed over before the comparison is called.
    for (const auto& entry : m_list) {
        if (entry->m_columnName.size() == column.size() && entry->m_tableName.size() == table.size() &&
            Tools_Strings::compareIgnoreCase(entry->m_columnName, column) &&
            Tools_Strings::compareIgnoreCase(entry->m_tableName, table))
            return entry;
    }
    return nullptr;
}

std::shared_ptr<GatherDictionaryEntry> GatherDictionary::findOrCreate(const std::string& table,
                                                                      const std::string& column, int32_t type)
{
    if (auto entry = find(table, column))
        return entry;
    auto entry = std::make_shared<GatherDictionaryEntry>(table, column, static_cast<int32_t>(m_list.size()),
                                                         normalisedType(type));
    m_list.push_back(entry);
    return entry;
}

int32_t GatherDictionary::index(const std::string& table, const std::string& column, int32_t type)
{
    return findOrCreate(table, column, type)->m_index;
}

int32_t GatherDictionary::index_if_exists(const std::string& table, const std::string& column)
{
    const auto entry = find(table, column);
    return entry ? entry->m_index : Missing;
}

bool GatherDictionary::exists(const std::string& table, const std::string& column)
{
    return find(table, column) != nullptr;
}

int32_t GatherDictionary::dataType(const std::string& table, const std::string& column, int32_t type)
{
    return findOrCreate(table, column, type)->m_dataType;
}

bool GatherDictionary::isTheSame(const std::shared_ptr<GatherDictionary>& other)
{
    if (!other || other->m_list.size() != m_list.size())
        return false;
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i]->m_tableName != other->m_list[i]->m_tableName ||
            m_list[i]->m_columnName != other->m_list[i]->m_columnName)
            return false;
    }
    return true;
}

void GatherDictionary::print(int32_t blankLines, const std::string& title)
{
    for (int32_t i = 0; i < blankLines; ++i)
        std::cout << " \n";
    std::cout << "======= GatherDictionary::print ===============" << title << "\n";
    for (const auto& entry : m_list) {
        std::cout << "GatherDictionary::print " << entry->m_tableName << "  " << entry->m_columnName << " "
                  << entry->m_dataType << "\n";
    }
    std::cout.flush();
}

std::vector<std::string> GatherDictionary::tableList()
{
    std::vector<std::string> tables;
    std::set<std::string> seen;
    for (const auto& entry : m_list) {
        if (seen.insert(entry->m_tableName).second)
            tables.push_back(entry->m_tableName);
    }
    return tables;
}

std::vector<std::shared_ptr<GatherDictionaryEntry>> GatherDictionary::tableEntryList(const std::string& table)
{
    std::vector<std::shared_ptr<GatherDictionaryEntry>> entries;
    for (const auto& entry : m_list) {
        if (entry->m_tableName == table)
            entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> GatherDictionary::sortedColumns(const std::string& table, const std::string& prefix)
{
    std::vector<std::string> columns;
    for (const auto& entry : m_list) {
        if (entry->m_tableName == table && entry->m_columnName.starts_with(prefix))
            columns.push_back(entry->m_columnName);
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

std::vector<std::string> GatherDictionary::columnList(const std::string& table)
{
    return sortedColumns(table, std::string());
}

std::vector<std::string> GatherDictionary::pickList()
{
    return sortedColumns(WG::Trace, kPickPrefix);
}

std::vector<std::string> GatherDictionary::staticsList()
{
    return sortedColumns(WG::Shot, WG::Statics_Prefix);
}

} // namespace Velmora
