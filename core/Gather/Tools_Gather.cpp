#include "Gather/Tools_Gather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/Table_IdMap.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Gather/tools_gather";
}

bool Tools_Gather::confirmHeaderSame_Int64(std::shared_ptr<Gather> gather, const std::string& table,
                                           const std::string& column, bool verbose)
{
    if (!gather)
        return false;
    if (gather->traceCount() == 0)
        return true;
    if (!gather->m_dictionary->exists(table, column))
        return false;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int64);
    // The list is walked under the gather's lock, taken once rather than by getTrace per trace
    // (each of which also copies the trace's pointer); the traces in use are its first `count`.
    std::lock_guard<std::recursive_mutex> listLock(gather->m_mutex);
    const int count = gather->traceCount();
    if (count == 0)
        return true;
    const auto& list = gather->m_traceList;
    int64_t previous = list[0]->getHeader_Int64(slot);
    for (int n = 1; n < count; ++n) {
        const int64_t value = list[static_cast<size_t>(n)]->getHeader_Int64(slot);
        if (value == previous)
            continue;
        if (verbose) {
            std::cout << "Tools_Gather::confirmHeaderSame_Int64 " << " table " << table << " column " << column
                      << " val " << previous << " v " << value << " n " << n << " gather->traceCount() " << count
                      << std::endl;
            Errors::handle("Headers dont match", __LINE__, kSource);
        }
        return false;
    }
    return true;
}

bool Tools_Gather::confirSameLPI(std::shared_ptr<Gather> gather, const std::string& table, bool verbose)
{
    return confirmHeaderSame_Int64(gather, table, WG::LineNumber, verbose) &&
           confirmHeaderSame_Int64(gather, table, WG::PointNumber, verbose) &&
           confirmHeaderSame_Int64(gather, table, WG::PointIndex, verbose);
}

std::vector<int64_t> Tools_Gather::uniqueHeaderList(std::shared_ptr<Gather> gather, const std::string& table,
                                                    const std::string& column)
{
    std::vector<int64_t> list;
    if (!gather || !gather->m_dictionary->exists(table, column))
        return list;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int64);
    std::set<int64_t> taken;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const int64_t value = gather->getTrace(n, false)->getHeader_Int64(slot);
        if (taken.insert(value).second)
            list.push_back(value);
    }
    std::sort(list.begin(), list.end());
    return list;
}

void Tools_Gather::fillTraceList(std::shared_ptr<Gather> gather, std::vector<std::shared_ptr<Trace>>& list,
                                 const std::string& table, const std::string& column, int64_t value)
{
    list.clear();
    if (!gather || gather->traceCount() == 0 || !gather->m_dictionary->exists(table, column))
        return;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int64);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        auto trace = gather->getTrace(n, false);
        if (trace->getHeader_Int64(slot) == value)
            list.push_back(trace);
    }
}

} // namespace Velmora

namespace Velmora {

namespace {

// A table's rows by the value of one column, as filling a map row after row leaves it: of a
// repeated value the last row stands.
Table_IdMap rowsById(Table& table, size_t column)
{
    std::vector<std::pair<int64_t, uint64_t>> pairs(static_cast<size_t>(table.row_count()));
    for (uint64_t r = 0; r < pairs.size(); ++r)
        pairs[r] = {table.getInt64(r, column), r};
    Table_IdMap map;
    map.assign_stored(std::move(pairs));
    return map;
}

} // namespace

void Tools_Gather::add_trace_table_headers(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                                           std::string idColumn, bool verbose)
{
    if (!gather || !table)
        return;
    if (!gather->m_dictionary->exists("Trace", idColumn)) {
        Errors::printLine("Tools_Gather::add_trace_table_headers no gather header " + idColumn);
        return;
    }
    if (!table->column_exists(idColumn)) {
        Errors::printLine("Tools_Gather::add_trace_table_headers no table column " + idColumn);
        return;
    }
    const size_t idCol = static_cast<size_t>(table->column_index(idColumn, DataType::Int64));
    const Table_IdMap rowOf = rowsById(*table, idCol);

    const int32_t idSlot = gather->m_dictionary->index("Trace", idColumn, DataType::Int64);
    const int traces = gather->traceCount();
    // The IDs are gathered first only for the reports; otherwise each is read as its trace is
    // filled (no value put here lands in the ID's slot, whose column is never added).
    std::vector<int64_t> ids(verbose ? static_cast<size_t>(traces) : 0);
    int64_t bad = 0;
    for (size_t t = 0; t < ids.size(); ++t) {
        ids[t] = gather->getTrace(int(t), false)->getHeader_Int64(idSlot);
        bad += rowOf.count(ids[t]) ? 0 : 1;
    }
    if (bad > 0 && verbose) {
        Errors::printLine("Tools_Gather::add_trace_table_headers ERROR  num_bad_id " + std::to_string(bad) +
                          " table->row_count() " + std::to_string(table->row_count()) + " gather->traceCount() " +
                          std::to_string(traces));
        for (int k = 0; k < 10 && k < traces; ++k)
            Errors::printLine("Tools_Gather::add_trace_table_headers TABLE  r " + std::to_string(k) + " idg " +
                              std::to_string(ids[static_cast<size_t>(k)]) + " idt " +
                              std::to_string(table->getInt64(static_cast<size_t>(k), idCol)));
    }
    // The columns to add, in column order, each with its slot; then each trace's row is found once
    // and its values put in that order, so that every trace hears the same puts as column after
    // column would give it.
    struct Added {
        size_t column;
        int32_t slot;
        bool integer;
    };
    std::vector<Added> added;
    for (size_t k = 0; k < table->column_count(); ++k) {
        const std::string name = table->column_name(k);
        const std::string nc = verbose ? " nc " + std::to_string(k) + " name " + name : std::string();
        if (verbose)
            Errors::printLine("Tools_Gather::add_trace_table_headers " + nc);
        if (gather->m_dictionary->exists("Trace", name)) {
            if (verbose)
                Errors::printLine("Tools_Gather::add_trace_table_headers DID NOT ADD HEADER " + nc);
            continue;
        }
        const int32_t type = table->column_datatype(k);
        const int32_t slot = gather->m_dictionary->index("Trace", name, type);
        if (verbose)
            Errors::printLine("Tools_Gather::add_trace_table_headers " + nc + " hdr_index " + std::to_string(slot));
        added.push_back({k, slot, type == DataType::Int32 || type == DataType::Int64});
    }
    // The values as putHeader_Int64 and putHeader_Double would store them, put in one pass.
    std::vector<int32_t> slots;
    for (const Added& a : added)
        slots.push_back(a.slot);
    std::vector<double> values(added.size());
    for (int t = 0; t < traces; ++t) {
        Trace& trace = *gather->m_traceList[static_cast<size_t>(t)];
        const auto row = rowOf.find(verbose ? ids[static_cast<size_t>(t)] : trace.getHeader_Int64(idSlot));
        if (row == rowOf.end())
            continue;
        const uint64_t found = row->second;
        for (size_t k = 0; k < added.size(); ++k) {
            const Added& a = added[k];
            values[k] = a.integer ? static_cast<double>(table->getInt64(found, a.column)) : table->getDouble(found, a.column);
        }
        trace.putHeader_Doubles(slots.data(), values.data(), values.size());
    }
    // Reported per column as before: its first nine missing IDs and their count.
    if (bad > 0 && verbose) {
        for (const Added& a : added) {
            int64_t shown = 0;
            for (int t = 0; t < traces && shown < 9; ++t)
                if (!rowOf.count(ids[static_cast<size_t>(t)])) {
                    ++shown;
                    Errors::printLine("Tools_Gather::add_trace_table_headers BAD ID  id " +
                                      std::to_string(ids[static_cast<size_t>(t)]));
                }
            Errors::printLine("Tools_Gather::add_trace_table_headers BAD ID COUNT  nc " + std::to_string(a.column) +
                              " name " + table->column_name(a.column) + " num_bad_id " + std::to_string(bad));
        }
    }
}

} // namespace Velmora
