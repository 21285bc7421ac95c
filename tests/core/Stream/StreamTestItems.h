#pragma once

// Small processing items for the framework tests: they count their calls, write a pick column
// or carry a chosen type name, so the sequence can be tested without the real operators.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// Counts its calls and remembers the gathers it was given; returns the gather unchanged.
// minimumMicros keeps a call busy for at least that long, so that timing has something to add.
class CountingItem : public Velmora::StreamItem {
public:
    CountingItem(std::shared_ptr<Velmora::StreamSharedData> shared, std::shared_ptr<Velmora::DataStore> options,
                 const std::string& typeName = "Test_Counting", const std::string& title = "Counting item",
                 const std::string& category = Velmora::StreamItemCategory::Amplitude)
        : StreamItem(std::move(shared), std::move(options), typeName, category, title)
    {
    }

    std::shared_ptr<Velmora::StreamItem> clone() override
    {
        return std::make_shared<CountingItem>(m_shared, m_options, m_typeName, m_title, m_category);
    }

    std::shared_ptr<Velmora::Gather> process(std::shared_ptr<Velmora::Gather> gather) override
    {
        ++calls;
        seen.push_back(gather);
        if (minimumMicros > 0) {
            Velmora::ElapsedTimer busy;
            while (busy.time_micro(false) < minimumMicros) {
            }
        }
        return gather ? gather : Velmora::Gather::instance();
    }

    void appendDescription(std::vector<std::string>& lines) override { lines.push_back("Calls: " + std::to_string(calls)); }

    int calls = 0;
    // Held, so that no two gathers seen can share an address.
    std::vector<std::shared_ptr<Velmora::Gather>> seen;
    int64_t minimumMicros = 0;
};

// Writes `value` into ("Trace", column) of every trace when `write` is set, as a picking item
// does: flags the traces, marks the column in the shared data and records temporary picks.
class PickingItem : public CountingItem {
public:
    PickingItem(std::shared_ptr<Velmora::StreamSharedData> shared, std::shared_ptr<Velmora::DataStore> options,
                const std::string& column)
        : CountingItem(std::move(shared), std::move(options), "Test_Picking", "Picking item",
                       Velmora::StreamItemCategory::Picking),
          m_column(column)
    {
    }

    std::shared_ptr<Velmora::Gather> process(std::shared_ptr<Velmora::Gather> gather) override
    {
        gather = CountingItem::process(gather);
        if (!write)
            return gather;
        m_picksModified = true;
        const int32_t slot = gather->m_dictionary->index("Trace", m_column, Velmora::DataType::Float64);
        for (int i = 0; i < gather->traceCount(); ++i) {
            auto trace = gather->getTrace(i, false);
            trace->putHeader_Double(slot, value);
            trace->flag_put("PickModified", true);
        }
        m_pickName = m_column;
        m_shared->pickColumn_set(m_column);
        if (m_tempPicksOn)
            addTempPicks(gather, m_column);
        return gather;
    }

    void pickMods(std::vector<std::string>& columns, std::vector<std::string>& titles) override
    {
        columns.push_back(m_column);
        titles.push_back(m_title);
    }

    std::string m_column;
    bool write = true;
    double value = 12.5;
};

} // namespace QuandorTest
