/*
 * Reads, writes and runs an ordered chain of processing items. A stored record becomes items
 * through a factory table keyed by type name, and a record that cannot be read whole is also kept
 * as bytes so that it can be written back. Gathers run either singly through processGather or
 * through the pump, where each item has its own stage and several gathers are under way at once;
 * pump_finish must then drain the stages. Reports, pick hand-over and queries walk the same item
 * list.
 */
#include "Stream/StreamItemSequence.h"

#include "Gather/Gather.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence_Pump.h"
#include "Stream/Stream_AGC.h"
#include "Stream/Stream_AmpOnset.h"
#include "Stream/Stream_AmpSquared.h"
#include "Stream/Stream_AmplitudeRange.h"
#include "Stream/Stream_ApplyStatics.h"
#include "Stream/Stream_BruteStack.h"
#include "Stream/Stream_ComputeCorrelations.h"
#include "Stream/Stream_EdgeDetector.h"
#include "Stream/Stream_ElevationStatics.h"
#include "Stream/Stream_EnergyOnset.h"
#include "Stream/Stream_Filter_BandpPass.h"
#include "Stream/Stream_Filter_FFT_2D.h"
#include "Stream/Stream_Filter_FrequencyDespike.h"
#include "Stream/Stream_FlipPolarity.h"
#include "Stream/Stream_KillNoisyTraces.h"
#include "Stream/Stream_LMO.h"
#include "Stream/Stream_MoveoutAANS.h"
#include "Stream/Stream_MoveoutDelayTime.h"
#include "Stream/Stream_MoveoutDelayTime_Branch.h"
#include "Stream/Stream_MoveoutTrend.h"
#include "Stream/Stream_MoveoutTrend_Azimuth.h"
#include "Stream/Stream_MoveoutVNS.h"
#include "Stream/Stream_NLAMP.h"
#include "Stream/Stream_OutlierFix.h"
#include "Stream/Stream_PatternRecognition_v1.h"
#include "Stream/Stream_PickAverage.h"
#include "Stream/Stream_PickShift.h"
#include "Stream/Stream_PickerCopy.h"
#include "Stream/Stream_PickerQC.h"
#include "Stream/Stream_PickerSetValue.h"
#include "Stream/Stream_PickerTAP.h"
#include "Stream/Stream_PickerTimeZero.h"
#include "Stream/Stream_PredictiveDecon.h"
#include "Stream/Stream_RMS.h"
#include "Stream/Stream_SimpleEnvelope.h"
#include "Stream/Stream_SnapToEvent.h"
#include "Stream/Stream_Sorter_SingleHeader.h"
#include "Stream/Stream_Sorter_TwoHeader.h"
#include "Stream/Stream_Sorvane_Block.h"
#include "Stream/Stream_SpikingDecon.h"
#include "Stream/Stream_Synthetic.h"
#include "Stream/Stream_TimeWindow.h"
#include "Stream/Stream_TraceMixer.h"
#include "Stream/Stream_TraceSQL.h"
#include "Stream/Stream_TraceSelector_Header.h"
#include "Stream/Stream_WhiteNoise.h"

#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <set>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream";

using Shared = std::shared_ptr<StreamSharedData>;
using Options = std::shared_ptr<DataStore>;
using Create = std::shared_ptr<StreamItem> (*)(const Shared&, const Options&);

// Gives the item classes creation functions of one signature, so that the table can hold plain
// function pointers. T must be constructible from the shared data and the options.
template <class T> std::shared_ptr<StreamItem> construct(const Shared& shared, const Options& options)
{
    return std::make_shared<T>(shared, options);
}

// Joins a stored type name to the function that builds its class.
struct FactoryRow {
    const char* typeName;
    Create create; // null while the class is not built: its name reads as unknown
};

// The type names a stored record may carry, compared exactly in this order. The three classes
// that used to have no row (Stream_MoveoutDelayTime_Branch, Stream_PickerCopy,
// Stream_PickerSetValue) have one at the end, so that no stored item is lost.
const FactoryRow kFactory[] = {
    {"Stream_PredictiveDecon", construct<Stream_PredictiveDecon>},
    {"Stream_SpikingDecon", construct<Stream_SpikingDecon>},
    {"Stream_TraceSQL", construct<Stream_TraceSQL>},
    {"Stream_Synthetic", construct<Stream_Synthetic>},
    {"Stream_PatternRecognition_v1", construct<Stream_PatternRecognition_v1>},
    {"Stream_ElevationStatics", construct<Stream_ElevationStatics>},
    {"Stream_ApplyStatics", construct<Stream_ApplyStatics>},
    {"Stream_PickShift", construct<Stream_PickShift>},
    {"Stream_Sorter_SingleHeader", construct<Stream_Sorter_SingleHeader>},
    {"Stream_Sorter_TwoHeader", construct<Stream_Sorter_TwoHeader>},
    {"Stream_TraceSelector_Header", construct<Stream_TraceSelector_Header>},
    {"Stream_PickerTimeZero", construct<Stream_PickerTimeZero>},
    {"Stream_OutlierFix", construct<Stream_OutlierFix>},
    {"Stream_PickerTAP", construct<Stream_PickerTAP>},
    {"Stream_SnapToEvent", construct<Stream_SnapToEvent>},
    {"Stream_EnergyOnset", construct<Stream_EnergyOnset>},
    {"Stream_Sorvane_Block", construct<Stream_Sorvane_Block>},
    {"Stream_AmpOnset", construct<Stream_AmpOnset>},
    {"Stream_PickerQC", construct<Stream_PickerQC>},
    {"Stream_PickAverage", construct<Stream_PickAverage>},
    {"Stream_KillNoisyTraces", construct<Stream_KillNoisyTraces>},
    {"Stream_BruteStack", construct<Stream_BruteStack>},
    {"Stream_ComputeCorrelations", construct<Stream_ComputeCorrelations>},
    {"Stream_TraceMixer", construct<Stream_TraceMixer>},
    {"Stream_WhiteNoise", construct<Stream_WhiteNoise>},
    {"Stream_SimpleEnvelope", construct<Stream_SimpleEnvelope>},
    {"Stream_Filter_FrequencyDespike", construct<Stream_Filter_FrequencyDespike>},
    {"Stream_Filter_BandpPass", construct<Stream_Filter_BandpPass>},
    {"Stream_Filter_FFT_2D", construct<Stream_Filter_FFT_2D>},
    {"Stream_EdgeDetector", construct<Stream_EdgeDetector>},
    {"Stream_AmplitudeRange", construct<Stream_AmplitudeRange>},
    {"Stream_NLAMP", construct<Stream_NLAMP>},
    {"Stream_FlipPolarity", construct<Stream_FlipPolarity>},
    {"Stream_AGC", construct<Stream_AGC>},
    {"Stream_RMS", construct<Stream_RMS>},
    {"Stream_AmpSquared", construct<Stream_AmpSquared>},
    {"Stream_TimeWindow", construct<Stream_TimeWindow>},
    {"Stream_LMO", construct<Stream_LMO>},
    {"Stream_MoveoutTrend", construct<Stream_MoveoutTrend>},
    {"Stream_MoveoutTrend_Azimuth", construct<Stream_MoveoutTrend_Azimuth>},
    {"Stream_MoveoutVNS", construct<Stream_MoveoutVNS>},
    {"Stream_MoveoutAANS", construct<Stream_MoveoutAANS>},
    {"Stream_MoveoutDelayTime", construct<Stream_MoveoutDelayTime>},
    {"Stream_MoveoutDelayTime_Branch", construct<Stream_MoveoutDelayTime_Branch>},
    {"Stream_PickerCopy", construct<Stream_PickerCopy>},
    {"Stream_PickerSetValue", construct<Stream_PickerSetValue>},
};

// An unknown name and a row with a null function both give an empty pointer, which the record
// reader reports as an unknown item.
std::shared_ptr<StreamItem> createItem(const std::string& typeName, const Shared& shared, const Options& options)
{
    for (const FactoryRow& row : kFactory)
        if (typeName == row.typeName)
            return row.create ? row.create(shared, options) : nullptr;
    return nullptr;
}

// Magic, version and item count.
constexpr uint64_t kHeaderBytes = 12;

} // namespace

StreamItemSequence::StreamItemSequence() = default;

// The record holds three int32 values (magic, version, count), then for each item its type name
// followed by its option store. When a check fails part way, the items built so far stay in
// m_items while the record is kept from its first byte. A null buffer gives an empty sequence.
StreamItemSequence::StreamItemSequence(std::shared_ptr<StreamSharedData> shared, const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& in = *buffer;
    const uint64_t start = in.m_position;
    // What could not be read whole is kept from its first byte: to the record's end when every
    // item was consumed, else to the end of the buffer.
    const auto keep = [&](uint64_t end) {
        m_readOk = false;
        m_keepRecord = true;
        // Holds the end between the start and the array's length, so the range is never reversed.
        // With start 40, array length 100 and end 130, bytes 40 to 99 are kept.
        const uint64_t last = std::max(start, std::min(end, in.m_arrayLength));
        m_keptRecord.assign(in.m_array + start, in.m_array + last);
    };

    // Tested before the first read, because the three header values take 12 bytes; a shorter
    // record gets the same message as a wrong magic.
    if (record_bytesLeft(in) < kHeaderBytes) {
        Errors::handle("BAD MAGIC", __LINE__, kSource);
        keep(in.m_arrayLength);
        return;
    }
    const int32_t magic = in.getInt32();
    const int32_t version = in.getInt32();
    const int32_t count = in.getInt32();
    if (magic != Magic) {
        Errors::handle("BAD MAGIC", __LINE__, kSource);
        keep(in.m_arrayLength);
        return;
    }
    // The layout of the items is known only for this version, so nothing after the header is read
    // for another one.
    if (version != Version) {
        Errors::handle("BAD VERSION", __LINE__, kSource);
        keep(in.m_arrayLength);
        return;
    }

    // Names already reported, so that an unknown type occurring five times gives one message.
    std::set<std::string> unknown;
    for (int32_t i = 0; i < count; ++i) {
        int64_t length = 0;
        // The name must be known to fit before getStdString reads it, since a damaged length would
        // lead the read beyond the record.
        if (record_stringField(in, in.m_position, length) != RecordField::Fits) {
            Errors::handle("bad item name", __LINE__, kSource);
            keep(in.m_arrayLength);
            return;
        }
        const std::string typeName = in.getStdString();
        // The store reader ends the process on a foreign record, so a damaged one is stopped here.
        if (!DataStore::record_isStore(buffer)) {
            Errors::handle("bad options of item " + typeName, __LINE__, kSource);
            keep(in.m_arrayLength);
            return;
        }
        // Read for unknown types too, because this moves the buffer on to the next item's name.
        auto options = DataStore::instance(buffer, true);
        // An unknown item does not stop the reading: from the names A, X, B with X unknown, A and
        // B are built and can run, and the record is kept as well.
        auto item = createItem(typeName, shared, options);
        if (item) {
            m_items.push_back(std::move(item));
        } else if (unknown.insert(typeName).second) {
            Errors::handle("unknown item " + typeName, __LINE__, kSource);
        }
    }
    // Each item has been consumed by now, so m_position is the end of the record and whatever
    // follows it in the buffer stays out of the kept bytes.
    if (!unknown.empty())
        keep(in.m_position);
}

StreamItemSequence::~StreamItemSequence() = default;

void StreamItemSequence::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    if (m_keepRecord) {
        Errors::handle("sequence not read whole: its stored record is written unchanged", __LINE__, kSource);
        if (!m_keptRecord.empty())
            buffer->putBytes(m_keptRecord.data(), m_keptRecord.size());
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    // The reader has no end mark and relies on this count, so it must equal the number of entries
    // written below.
    buffer->putInt32(static_cast<int32_t>(m_items.size()));
    for (const auto& item : m_items) {
        buffer->putStdString(item->m_typeName);
        // An item without options still writes a default store, because the reader expects one
        // after each name.
        if (item->m_options)
            item->m_options->serialize(buffer);
        else
            DataStore().serialize(buffer);
    }
}

// An empty pointer is ignored and leaves a kept record in place.
void StreamItemSequence::add(std::shared_ptr<StreamItem> item)
{
    if (!item)
        return;
    m_items.push_back(std::move(item));
    // A changed sequence is written from its items.
    m_keepRecord = false;
    m_keptRecord.clear();
}

// ---------------------------------------------------------------------------------------------
// Running

std::shared_ptr<Gather> StreamItemSequence::processGather(std::shared_ptr<Gather> gather)
{
    // This reset stands before the null test, so a call without a gather also clears the modified
    // flags and, outside batch mode, the tallies of the previous run.
    for (const auto& item : m_items) {
        item->m_picksModified = false;
        item->m_tempPicksOn = m_batchMode;
        item->m_noPickSummarized = true;
        // A batch sums its gathers and says it once at its end; any other call is a run of its own.
        if (!m_batchMode)
            item->noPick_clear();
    }
    if (!gather)
        return std::make_shared<Gather>();
    // Moveout flags and temporary picks left by an earlier run must not mix with those of this
    // one. They are cleared even when the sequence has no items.
    gather->m_moveoutFlags.clear();
    gather->m_tempPicks.clear();
    if (m_items.empty())
        return gather;
    ElapsedTimer timer;
    for (const auto& item : m_items) {
        // Each item receives what the one before it returned, which may be a new gather, so
        // callers must go on with the return value and not with the gather they passed in.
        gather = item->process(gather);
        // Reading with true restarts the timer, so an item is charged only with its own time.
        if (m_batchMode)
            item->m_totalRunTime += timer.time_micro(true);
    }
    if (!m_batchMode)
        for (const std::string& line : noPickSummaries())
            Errors::printLine(line);
    return gather;
}

// One call moves the chain on by one step: outputs pass to the next stage, the new gather enters
// stage 0, and the stages run side by side. With three items, gather A is in stage 0 on the first
// call, stage 1 on the second and stage 2 on the third, with B and C in the stages behind it. A
// null gather is no step and leaves the stages as they are.
void StreamItemSequence::pump_add(std::shared_ptr<Gather> gather, bool verbose)
{
    if (!gather || m_items.empty())
        return;
    // The stages are built on the first call and again when the number of items has changed.
    // Rebuilding drops gathers still held by the old stages, so drain them with pump_finish before
    // adding an item.
    if (m_pumps.size() != m_items.size()) {
        if (verbose)
            Errors::printLine("StreamItemSequence::pump_add make list");
        m_pumps.clear();
        for (const auto& item : m_items)
            m_pumps.push_back(std::make_shared<StreamItemSequence_Pump>(item));
    }
    // Must come before runStages, which replaces the outputs that are handed on here.
    handOn();
    m_pumps[0]->m_input = std::move(gather);
    if (verbose)
        Errors::printLine("StreamItemSequence::pump_add prepped gathers");
    runStages(verbose);
}

// Steps the chain without new gathers until no stage holds an output, and returns the number of
// steps. Three stages that all hold an output need three steps, as one more stage runs empty each
// time. The loop relies on a stage without input leaving its output empty.
int StreamItemSequence::pump_finish()
{
    if (m_pumps.empty())
        return 0;
    // handOn does not touch the input of stage 0, so without this the last gather added would be
    // processed again.
    m_pumps[0]->m_input.reset();
    int steps = 0;
    for (;;) {
        bool anyOutput = false;
        for (const auto& pump : m_pumps)
            anyOutput = anyOutput || pump->m_output;
        if (!anyOutput)
            return steps;
        handOn();
        runStages(false);
        ++steps;
    }
}

// Fills the inputs of the stages after the first. With three stages k takes the values 2 and 1;
// with one stage or none the loop does not run.
void StreamItemSequence::handOn()
{
    // Backwards, so every stage takes the previous stage's output before that is replaced.
    for (size_t k = m_pumps.size(); k-- > 1;) {
        const auto& previous = m_pumps[k - 1]->m_output;
        // A clone is passed because items may change a gather in place, and the previous stage
        // still holds its output. An empty output clears the input, so that an old gather is not
        // run twice.
        m_pumps[k]->m_input = previous ? previous->clone() : nullptr;
    }
}

void StreamItemSequence::runStages(bool verbose)
{
    // One thread per stage, all joined before the next step.
    if (verbose)
        Errors::printLine("StreamItemSequence::pump_add started threads");
    const auto count = static_cast<int32_t>(m_pumps.size());
    // Each index works on its own stage only. Different items run at the same time here, though,
    // so shared data that their process methods use must bear access from several threads.
    BoundedRunner::run(count, count, [&](int32_t k) { m_pumps[static_cast<size_t>(k)]->process(); });
    if (verbose)
        Errors::printLine("StreamItemSequence::pump_add joined threads");
}

// ---------------------------------------------------------------------------------------------
// Reports and hand-over

std::vector<std::string> StreamItemSequence::noPickSummaries() const
{
    // Items with an empty summary add no line, so the position of a line does not tell which item
    // it came from; the title in the text does.
    std::vector<std::string> lines;
    for (const auto& item : m_items) {
        std::string line = item->noPickSummary();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

void StreamItemSequence::noPick_merge(const StreamItemSequence& other)
{
    // Items are paired by position, so both sequences must hold the same items in the same order.
    // If the lengths differ, the surplus items are left out.
    for (size_t k = 0; k < m_items.size() && k < other.m_items.size(); ++k)
        m_items[k]->noPick_merge(*other.m_items[k]);
}

// Lists the option store of each item as it stands, where appendDescription lets the items choose
// and word their own lines.
void StreamItemSequence::description(const std::string& prefix, std::vector<std::string>& lines)
{
    lines.push_back(" ");
    for (const auto& item : m_items) {
        lines.push_back(" ");
        lines.push_back(prefix + "Process description: " + item->m_title);
        lines.push_back(prefix + "     Class name: " + item->m_typeName);
        lines.push_back(prefix + "     Category: " + item->m_category);
        if (item->m_options)
            item->m_options->printContents(prefix + "     Options: ", false, lines);
    }
    lines.push_back(" ");
}

void StreamItemSequence::appendDescription(std::vector<std::string>& lines)
{
    lines.push_back(" ");
    lines.push_back("--------begin gather processing flow---------------");
    for (const auto& item : m_items) {
        lines.push_back(" ");
        lines.push_back(item->m_title);
        item->appendDescription(lines);
    }
    lines.push_back(" ");
    lines.push_back("--------end gather processing flow---------------");
    lines.push_back(" ");
}

void StreamItemSequence::printTimes(const std::string& text)
{
    for (const auto& item : m_items)
        item->detailed_time_print(text);
}

// processGather clears the flags at its start, so after it the list tells what that run wrote.
// Columns follow item order, and one written by two items appears twice.
std::vector<std::string> StreamItemSequence::pick_modifiedList()
{
    std::vector<std::string> list;
    for (const auto& item : m_items)
        if (item->m_picksModified)
            list.push_back(item->m_pickName);
    return list;
}

// Unlike pick_modifiedList this does not depend on a run: it asks the items which columns they are
// set to write, and those that do not override pickMods add nothing.
void StreamItemSequence::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    for (const auto& item : m_items)
        item->pickMods(pickColumns, titles);
}

// Each item empties its record as it hands it over, so a second call without new picks in between
// passes nothing on.
void StreamItemSequence::appendBatchPicksToMerge()
{
    for (const auto& item : m_items)
        item->appendBatchPicksToMerge();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool StreamItemSequence::hasType(const std::string& typeName) const
{
    for (const auto& item : m_items)
        if (item->m_typeName == typeName)
            return true;
    return false;
}

bool StreamItemSequence::has_sorvane()
{
    return hasType("Stream_Sorvane_Block");
}

bool StreamItemSequence::has_moveouttrend()
{
    // Whole names are compared, so an item of type Stream_MoveoutTrend_Azimuth does not count
    // here.
    return hasType("Stream_MoveoutTrend");
}

bool StreamItemSequence::has_moveouttrend_azimuth()
{
    return hasType("Stream_MoveoutTrend_Azimuth");
}

// Finds the first item of this type and prints its options on the way. The sequence keeps
// ownership, so the pointer is good only while the item lives; it is null when there is no such
// item.
StreamItem* StreamItemSequence::sorvane_item()
{
    for (const auto& item : m_items) {
        if (item->m_typeName != "Stream_Sorvane_Block")
            continue;
        if (item->m_options)
            item->m_options->printContents("StreamItemSequence::sorvane_item() ", true);
        return item.get();
    }
    return nullptr;
}

} // namespace Velmora
