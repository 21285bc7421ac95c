/*
 * Supplies what processing items have in common: default answers, the recording of batch picks,
 * the tally of traces without a pick, and timing. Batch picks collect in m_batchPicks over many
 * calls of addTempPicks, keyed by connection and trace counter, until appendBatchPicksToMerge
 * hands them on and empties the map. The tally grows in the same way from gather to gather, can be
 * joined with another item's, and is turned into text by noPickSummary. None of this state is
 * locked.
 */
#include "Stream/StreamItem.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/StreamBatchPickData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <utility>

namespace Velmora {

StreamItem::StreamItem(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options,
                       const std::string& typeName, const std::string& category, const std::string& title)
    : m_options(std::move(options)),
      m_shared(std::move(shared)),
      m_math(std::make_shared<MathTools>()),
      m_picker(std::make_shared<Picker>()),
      m_category(category),
      m_typeName(typeName),
      m_title(title)
{
}

StreamItem::~StreamItem() = default;

std::shared_ptr<Model_DT> StreamItem::model_dt()
{
    return {};
}

std::shared_ptr<AANS_Model> StreamItem::model_aans()
{
    return {};
}

std::shared_ptr<TomoVNS> StreamItem::model_vns()
{
    return {};
}

void StreamItem::pickMods(std::vector<std::string>&, std::vector<std::string>&)
{
}

void StreamItem::setHeaderMap(std::shared_ptr<GatherDictionary> dictionary)
{
    m_headerMap = std::move(dictionary);
}

void StreamItem::addTempPicks(std::shared_ptr<Gather> gather, const std::string& column)
{
    // The name is set before the early returns, so it changes even when nothing gets recorded.
    m_pickName = column;
    if (!gather || gather->traceCount() <= 0)
        return;
    GatherDictionary& dictionary = *gather->m_dictionary;
    // The three headers must exist before their slots are asked for; a gather lacking one of them
    // records nothing.
    if (!dictionary.exists("Trace", column) || !dictionary.exists("Trace", "Counter") ||
        !dictionary.exists("Trace", "ConnectionID"))
        return;
    const int32_t connectionSlot = dictionary.index("Trace", "ConnectionID", DataType::Int64);
    const int32_t counterSlot = dictionary.index("Trace", "Counter", DataType::Int64);
    const int32_t pickSlot = dictionary.index("Trace", column, DataType::Float64);

    // The record is created on first use and takes its PickName from that first column.
    if (!m_batchPicks) {
        m_batchPicks = std::make_shared<StreamBatchPickData>();
        m_batchPicks->PickName = column;
    }
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        // Traces without a set PickModified flag are passed over, so picks the item did not touch
        // stay out of the record.
        if (!trace || !trace->flag_get("PickModified", false))
            continue;
        const int64_t connection = trace->getHeader_Int64(connectionSlot);
        const int64_t counter = trace->getHeader_Int64(counterSlot);
        const float value = static_cast<float>(trace->getHeader_Double(pickSlot));

        auto& file = m_batchPicks->Files[connection];
        if (!file) {
            file = std::make_shared<StreamBatchPickData_File>();
            file->PickName = m_batchPicks->PickName;
        }
        // The first pick sets both bounds, so the members' initial values cannot widen the range.
        // Counters 7, 3 and 9 give 7 to 7, then 3 to 7, then 3 to 9.
        if (file->Map.empty()) {
            file->MinCounter = counter;
            file->MaxCounter = counter;
        } else {
            file->MinCounter = std::min(file->MinCounter, counter);
            file->MaxCounter = std::max(file->MaxCounter, counter);
        }
        // A counter recorded again replaces the earlier value.
        file->Map[counter] = value;
    }
}

void StreamItem::appendBatchPicksToMerge()
{
    if (!m_batchPicks || m_batchPicks->Files.empty())
        return;
    if (m_shared && m_shared->m_merge)
        m_shared->m_merge->appendBatchPicks(m_batchPicks);
    // The merge is given the same object that is emptied here, so it must take what it needs
    // before it returns. Clearing also keeps the picks from being handed over twice.
    m_batchPicks->Files.clear();
}

void StreamItem::noPick_count(int64_t tracesGiven)
{
    m_tracesGiven += std::max<int64_t>(tracesGiven, 0);
}

void StreamItem::noPick_add(const std::string& reason, int64_t traces)
{
    if (traces > 0)
        m_noPickReasons[reason] += traces;
}

void StreamItem::noPick_merge(const StreamItem& other)
{
    m_tracesGiven += other.m_tracesGiven;
    for (const auto& [reason, traces] : other.m_noPickReasons)
        m_noPickReasons[reason] += traces;
}

void StreamItem::noPick_clear()
{
    m_tracesGiven = 0;
    m_noPickReasons.clear();
}

std::string StreamItem::noPickSummary() const
{
    // The reasons come out in the map's alphabetical order. With 100 traces given, 3 for "dead"
    // and 2 for "flat", the text after the title reads "5 of 100 traces got no pick (3: dead; 2:
    // flat)".
    int64_t without = 0;
    for (const auto& entry : m_noPickReasons)
        without += entry.second;
    if (without <= 0)
        return "";
    std::string reasons;
    for (const auto& [reason, traces] : m_noPickReasons)
        reasons += (reasons.empty() ? "" : "; ") + std::to_string(traces) + ": " + reason;
    // The larger number is used so that the total never reads below the part: with no traces
    // counted as given and 4 without a pick it says "4 of 4".
    return m_title + ": " + std::to_string(without) + " of " + std::to_string(std::max(m_tracesGiven, without)) +
           " traces got no pick (" + reasons + ")";
}

int64_t StreamItem::detailed_time_add(const std::string& label)
{
    int64_t& total = m_detailTimes[label];
    // One timer serves all labels, so a reading charges its label with the time since the previous
    // reading, whichever label that had. Readings of 300 and 200 on one label return 300 and then
    // 500.
    total += m_detailTimer.time_micro(true);
    return total;
}

void StreamItem::detailed_time_print(const std::string& text)
{
    const std::string head = "       StreamItem::detailed_time_print   " + m_title + "  " + text;
    Errors::printLine(head + " TotalRunTime: " + Tools_Strings::toStrI64(m_totalRunTime));
    for (const auto& [label, micro] : m_detailTimes)
        Errors::printLine(head + "  " + label + "  " + Tools_Strings::toStrI64(micro));
}

void StreamItem::options_confirm(int line, const char* source, const char* message)
{
    if (m_options)
        return;
    Errors::handle(message, line, source);
    // The fresh store stays in m_options, so later calls find it and do not report again.
    m_options = DataStore::instance();
}

} // namespace Velmora
