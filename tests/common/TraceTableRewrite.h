#pragma once

// A dataset's trace table written anew with every row as it was, after edit has changed them:
// how a test gives a table a column it was built without ("Killed", which no import writes
// into a trace table) or picks of its choice. Header-only on the data library.

#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Tables/Table.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

inline void rewriteTraceTable(const std::string& folder, const std::vector<std::pair<std::string, int32_t>>& added,
                              const std::function<void(Velmora::Table&)>& edit)
{
    using Velmora::DiskTable;
    std::vector<std::pair<std::string, int32_t>> columns;
    std::shared_ptr<Velmora::Table> rows;
    {
        auto old = DiskTable::instance(folder, false);
        for (int32_t c = 0; c < old->column_count(); ++c)
            columns.emplace_back(old->column_get(c)->Name, old->column_get(c)->Type);
        rows = old->table_sequential(0, old->m_totalRows, true, false);
    }
    for (const auto& [name, type] : added) {
        columns.emplace_back(name, type);
        rows->column_index(name, type);
    }
    edit(*rows);
    std::filesystem::remove_all(folder);
    auto fresh = DiskTable::instance(folder, false);
    for (const auto& [name, type] : columns)
        fresh->construct_addColumn(name, type);
    fresh->construct_finishedAddingColumns();
    fresh->construct_addTable(rows);
    fresh->lookup_generate();
    fresh->saveInfo();
}

} // namespace QuandorTest
