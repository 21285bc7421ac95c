// The processing framework: item base, shared run data, stored sequences and the item factory,
// and running gathers through a sequence.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_Pump.h"
#include "Stream/StreamSharedData.h"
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
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include "Capture.h"
#include "RecordBytes.h"
#include "StreamTestItems.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct PickRow {
    int64_t connection;
    int64_t counter;
    double pick;
    bool flagged;
};

// Traces carrying ("Trace", "ConnectionID"), ("Trace", "Counter") and a pick column.
std::shared_ptr<Gather> pickGather(const std::vector<PickRow>& rows, const std::string& column = "Pick",
                                   bool withConnection = true)
{
    auto gather = Gather::instance();
    const int32_t connection = withConnection ? gather->m_dictionary->index("Trace", "ConnectionID", DataType::Int64) : -1;
    const int32_t counter = gather->m_dictionary->index("Trace", "Counter", DataType::Int64);
    const int32_t pick = gather->m_dictionary->index("Trace", column, DataType::Float64);
    for (const PickRow& row : rows) {
        auto trace = gather->appendTrace();
        if (withConnection)
            trace->putHeader_Int64(connection, row.connection);
        trace->putHeader_Int64(counter, row.counter);
        trace->putHeader_Double(pick, row.pick);
        trace->flag_put("PickModified", row.flagged);
    }
    return gather;
}

std::shared_ptr<StreamItem> counting(const std::shared_ptr<StreamSharedData>& shared, const std::string& typeName)
{
    return std::make_shared<CountingItem>(shared, DataStore::instance(), typeName);
}

// The three selection and sorting items with options that differ from their defaults.
std::shared_ptr<StreamItemSequence> selectionSequence(const std::shared_ptr<StreamSharedData>& shared)
{
    auto selector = DataStore::instance();
    selector->value_put("Table", "Trace");
    selector->value_put("Column", "Offset");
    selector->value_putDouble("Minimum", 100);
    selector->value_putDouble("Maximum", 500);
    auto single = DataStore::instance();
    single->value_put("Table", "Trace");
    single->value_put("Column", "Azimuth");
    auto two = DataStore::instance();
    two->value_put("Table1", "Shot");
    two->value_put("Column1", "ShotID");
    two->value_put("Table2", "Station");
    two->value_put("Column2", "StationID");
    auto sequence = std::make_shared<StreamItemSequence>();
    sequence->add(std::make_shared<Stream_TraceSelector_Header>(shared, selector));
    sequence->add(std::make_shared<Stream_Sorter_SingleHeader>(shared, single));
    sequence->add(std::make_shared<Stream_Sorter_TwoHeader>(shared, two));
    return sequence;
}

// An item record by hand: its type name, then its option store.
void item(Bytes& to, const std::string& typeName, const std::shared_ptr<DataStore>& options)
{
    str(to, typeName);
    append(to, recordOf(*options));
}

Bytes header(int32_t magic, int32_t version, int32_t count)
{
    Bytes b;
    put<int32_t>(b, magic);
    put<int32_t>(b, version);
    put<int32_t>(b, count);
    return b;
}

std::shared_ptr<Buffer> exactBuffer(const Bytes& bytes)
{
    return std::make_shared<Buffer>(bytes.data(), bytes.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Item base

TEST(StreamItem, CatalogueNamesAndFreshState)
{
    struct Row {
        std::function<std::shared_ptr<StreamItem>(std::shared_ptr<StreamSharedData>, std::shared_ptr<DataStore>)> make;
        const char* typeName;
        const char* title;
        const char* category;
        const char* pickName = "NotUsed";
    };
    const Row rows[] = {
        {[](auto s, auto o) { return std::make_shared<Stream_TraceSelector_Header>(s, o); },
         "Stream_TraceSelector_Header", "Select traces using trace headers", "Trace selection"},
        {[](auto s, auto o) { return std::make_shared<Stream_Sorter_SingleHeader>(s, o); },
         "Stream_Sorter_SingleHeader", "Sort traces using one header entry", "Gather sorting"},
        {[](auto s, auto o) { return std::make_shared<Stream_Sorter_TwoHeader>(s, o); }, "Stream_Sorter_TwoHeader",
         "Sort traces using two headers", "Gather sorting"},
        {[](auto s, auto o) { return std::make_shared<Stream_AGC>(s, o); }, "Stream_AGC", "AGC - Automatic gain control", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_RMS>(s, o); }, "Stream_RMS", "RMS trace amplitude balance", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_NLAMP>(s, o); }, "Stream_NLAMP", "Nonlinear amplitude adjustment", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_AmplitudeRange>(s, o); }, "Stream_AmplitudeRange", "Amplitude range expansion/compression", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_AmpSquared>(s, o); }, "Stream_AmpSquared", "Amplitude squared", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_FlipPolarity>(s, o); }, "Stream_FlipPolarity", "Flip polarity", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_EdgeDetector>(s, o); }, "Stream_EdgeDetector", "Edge detector", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_Filter_BandpPass>(s, o); }, "Stream_Filter_BandpPass", "Bandpass filter", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_Filter_FrequencyDespike>(s, o); }, "Stream_Filter_FrequencyDespike", "Automatic frequency despike", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_Filter_FFT_2D>(s, o); }, "Stream_Filter_FFT_2D", "2D FFT filter", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_SpikingDecon>(s, o); }, "Stream_SpikingDecon", "Spiking deconvolution", "Deconvolution"},
        {[](auto s, auto o) { return std::make_shared<Stream_PredictiveDecon>(s, o); }, "Stream_PredictiveDecon", "Predictive deconvolution", "Deconvolution"},
        {[](auto s, auto o) { return std::make_shared<Stream_SimpleEnvelope>(s, o); }, "Stream_SimpleEnvelope", "Simple amplitude envelope", "Amplitude"},
        {[](auto s, auto o) { return std::make_shared<Stream_WhiteNoise>(s, o); }, "Stream_WhiteNoise", "White noise, sine wave", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_PatternRecognition_v1>(s, o); }, "Stream_PatternRecognition_v1", "Pattern recognition, version 1", "Pattern recognition"},
        {[](auto s, auto o) { return std::make_shared<Stream_ComputeCorrelations>(s, o); }, "Stream_ComputeCorrelations", "Compute cross correlations", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_TraceMixer>(s, o); }, "Stream_TraceMixer", "Windowed trace stacking", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_BruteStack>(s, o); }, "Stream_BruteStack", "Compute brute stack", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_KillNoisyTraces>(s, o); }, "Stream_KillNoisyTraces", "Trace noise computation", "Signal processing"},
        {[](auto s, auto o) { return std::make_shared<Stream_TraceSQL>(s, o); }, "Stream_TraceSQL", "Modify Trace table using SQL commands", "Database"},
        {[](auto s, auto o) { return std::make_shared<Stream_Synthetic>(s, o); }, "Stream_Synthetic", "Synthetic data/picks", "Synthetics"},
        {[](auto s, auto o) { return std::make_shared<Stream_Sorvane_Block>(s, o); }, "Stream_Sorvane_Block", "Sorvane", "Picking", "Pick_NN"},
        {[](auto s, auto o) { return std::make_shared<Stream_EnergyOnset>(s, o); }, "Stream_EnergyOnset", "Energy onset", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_AmpOnset>(s, o); }, "Stream_AmpOnset", "Amplitude onset", "Picking", "Pick_AmplitudeOnset"},
        {[](auto s, auto o) { return std::make_shared<Stream_SnapToEvent>(s, o); }, "Stream_SnapToEvent", "Snap to event", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickerTimeZero>(s, o); }, "Stream_PickerTimeZero", "Pick event nearest time", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickerTAP>(s, o); }, "Stream_PickerTAP", "Threshold auto picker", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickerQC>(s, o); }, "Stream_PickerQC", "STA/LTA Thresholder", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_OutlierFix>(s, o); }, "Stream_OutlierFix", "Repair outlying picks", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickAverage>(s, o); }, "Stream_PickAverage", "Pick averaging", "Picking", "Pick_AmplitudeOnset"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickerCopy>(s, o); }, "Stream_PickerCopy", "Copy pick value", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickerSetValue>(s, o); }, "Stream_PickerSetValue", "Set pick value", "Picking"},
        {[](auto s, auto o) { return std::make_shared<Stream_TimeWindow>(s, o); }, "Stream_TimeWindow", "Select time window", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_LMO>(s, o); }, "Stream_LMO", "LMO - linear moveout", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutTrend>(s, o); }, "Stream_MoveoutTrend", "Moveout trend", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutTrend_Azimuth>(s, o); }, "Stream_MoveoutTrend_Azimuth", "Moveout trend - azimuthal version", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutDelayTime>(s, o); }, "Stream_MoveoutDelayTime", "Apply delay time solution", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutDelayTime_Branch>(s, o); }, "Stream_MoveoutDelayTime_Branch", "Apply times computed using branch", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutVNS>(s, o); }, "Stream_MoveoutVNS", "Apply VNS tomography travel times", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_MoveoutAANS>(s, o); }, "Stream_MoveoutAANS", "Apply AANS tomography travel times", "Moveout"},
        {[](auto s, auto o) { return std::make_shared<Stream_PickShift>(s, o); }, "Stream_PickShift", "Shift traces using pick times", "Time shifts"},
        {[](auto s, auto o) { return std::make_shared<Stream_ElevationStatics>(s, o); }, "Stream_ElevationStatics", "Apply elevation statics", "Time shifts"},
        {[](auto s, auto o) { return std::make_shared<Stream_ApplyStatics>(s, o); }, "Stream_ApplyStatics", "Apply statics", "Time shifts"},
    };
    auto shared = std::make_shared<StreamSharedData>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typeName);
        auto options = DataStore::instance();
        auto item = row.make(shared, options);
        EXPECT_EQ(item->m_typeName, row.typeName);
        EXPECT_EQ(item->m_title, row.title);
        EXPECT_EQ(item->m_category, row.category);
        EXPECT_EQ(item->m_pickName, row.pickName);
        EXPECT_TRUE(item->m_firstRun);
        EXPECT_FALSE(item->m_tempPicksOn);
        EXPECT_FALSE(item->m_picksModified);
        EXPECT_TRUE(item->m_runNotes.empty());
        EXPECT_TRUE(item->m_detailTimes.empty());
        EXPECT_EQ(item->m_totalRunTime, 0);
        EXPECT_FALSE(item->m_batchPicks);
        EXPECT_TRUE(item->m_math);
        EXPECT_TRUE(item->m_picker);
        EXPECT_FALSE(item->model_dt());
        EXPECT_FALSE(item->model_aans());
        EXPECT_FALSE(item->model_vns());
        // The constructor reads no option.
        EXPECT_TRUE(options->value_keys().empty());

        // A clone shares the options and starts fresh.
        item->m_firstRun = false;
        item->m_pickName = "P";
        item->m_totalRunTime = 5;
        item->m_runNotes = {"noted"};
        item->addTempPicks(pickGather({{1, 1, 2.0, true}}, "P"), "P");
        ASSERT_TRUE(item->m_batchPicks);
        auto copy = item->clone();
        ASSERT_NE(copy, item);
        EXPECT_EQ(typeid(*copy), typeid(*item));
        EXPECT_EQ(copy->m_typeName, row.typeName);
        EXPECT_EQ(copy->m_title, row.title);
        EXPECT_EQ(copy->m_category, row.category);
        EXPECT_EQ(copy->m_options, options);
        EXPECT_EQ(copy->m_shared, shared);
        options->value_put("Seen", "yes");
        EXPECT_EQ(copy->m_options->value_get("Seen", "no"), "yes");
        EXPECT_FALSE(copy->m_batchPicks);
        EXPECT_TRUE(copy->m_runNotes.empty());
        EXPECT_TRUE(copy->m_firstRun);
        EXPECT_EQ(copy->m_pickName, row.pickName);
        EXPECT_EQ(copy->m_totalRunTime, 0);
        EXPECT_FALSE(copy->model_dt());
        EXPECT_FALSE(copy->model_vns());
        EXPECT_FALSE(copy->model_aans());
    }
}

TEST(StreamItem, AddTempPicksRecordsFlaggedPicksPerConnection)
{
    auto shared = std::make_shared<StreamSharedData>();
    CountingItem item(shared, DataStore::instance());

    item.addTempPicks(pickGather({{7, 17, 1.5, true}, {7, 5, 2.5, true}, {7, 40, 3.5, true}, {7, 99, 4.5, false}}),
                      "Pick");
    ASSERT_TRUE(item.m_batchPicks);
    EXPECT_EQ(item.m_batchPicks->PickName, "Pick");
    ASSERT_EQ(item.m_batchPicks->Files.size(), 1u);
    auto file = item.m_batchPicks->Files.at(7);
    EXPECT_EQ(file->PickName, "Pick");
    EXPECT_EQ(file->MinCounter, 5);
    EXPECT_EQ(file->MaxCounter, 40);
    EXPECT_EQ(file->Map, (std::map<int64_t, float>{{5, 2.5f}, {17, 1.5f}, {40, 3.5f}}));

    // The same counter again overwrites its value.
    item.addTempPicks(pickGather({{7, 5, 9.0, true}}), "Pick");
    EXPECT_EQ(file->Map.size(), 3u);
    EXPECT_EQ(file->Map.at(5), 9.0f);

    // A second connection gets an entry of its own under the store's pick name, even when the
    // picks come from another column.
    item.addTempPicks(pickGather({{8, 3, 1.0, true}, {8, 1, 2.0, false}}, "Other"), "Other");
    EXPECT_EQ(item.m_pickName, "Other");
    EXPECT_EQ(item.m_batchPicks->PickName, "Pick");
    ASSERT_EQ(item.m_batchPicks->Files.size(), 2u);
    auto second = item.m_batchPicks->Files.at(8);
    EXPECT_EQ(second->PickName, "Pick");
    EXPECT_EQ(second->Map, (std::map<int64_t, float>{{3, 1.0f}}));
    EXPECT_EQ(second->MinCounter, 3);
    EXPECT_EQ(second->MaxCounter, 3);
}

TEST(StreamItem, AddTempPicksWithoutHeadersOnlySetsThePickName)
{
    auto shared = std::make_shared<StreamSharedData>();
    CountingItem item(shared, DataStore::instance());
    item.addTempPicks(pickGather({{1, 1, 2.0, true}}, "Pick", false), "Pick");
    EXPECT_EQ(item.m_pickName, "Pick");
    EXPECT_FALSE(item.m_batchPicks);
    item.addTempPicks(nullptr, "Null");
    EXPECT_EQ(item.m_pickName, "Null");
    item.addTempPicks(Gather::instance(), "Empty");
    item.addTempPicks(pickGather({{1, 1, 2.0, true}}, "Pick"), "Missing");
    EXPECT_EQ(item.m_pickName, "Missing");
    EXPECT_FALSE(item.m_batchPicks);
}

TEST(StreamItem, BatchPicksAreHandedOverOnce)
{
    // Without a merge the picks are dropped.
    auto shared = std::make_shared<StreamSharedData>();
    CountingItem item(shared, DataStore::instance());
    item.appendBatchPicksToMerge();
    EXPECT_FALSE(item.m_batchPicks);
    item.addTempPicks(pickGather({{1, 1, 2.0, true}}), "Pick");
    item.appendBatchPicksToMerge();
    ASSERT_TRUE(item.m_batchPicks);
    EXPECT_TRUE(item.m_batchPicks->Files.empty());
    EXPECT_EQ(item.m_batchPicks->PickName, "Pick");

    // With a merge the store goes to it and is emptied; a second call has nothing to hand over.
    TempDir dir;
    std::filesystem::create_directories(dir / "Project" / "Merges");
    const Captured out = capture([&] {
        shared->m_merge = std::make_shared<Program_Merge>("M", (dir / "Project").string(), "DatasetMethod_Seismic", true);
        item.addTempPicks(pickGather({{1000, 4, 2.0, true}}), "Pick");
        item.appendBatchPicksToMerge();
        EXPECT_TRUE(item.m_batchPicks->Files.empty());
        EXPECT_EQ(item.m_batchPicks->PickName, "Pick");
        item.appendBatchPicksToMerge();
        shared->m_merge.reset();
    });
    EXPECT_EQ(out.reports, 0) << out.out;
}

TEST(StreamItem, DetailedTimesAccumulateAndPrint)
{
    CountingItem item(std::make_shared<StreamSharedData>(), DataStore::instance(), "Test_Counting", "Timer item");
    const int64_t first = item.detailed_time_add("read");
    const int64_t total = item.detailed_time_add("read");
    EXPECT_GE(first, 0);
    EXPECT_GE(total, first);
    EXPECT_EQ(item.m_detailTimes.size(), 1u);
    EXPECT_EQ(item.m_detailTimes.at("read"), total);

    item.m_totalRunTime = 1234567;
    item.m_detailTimes["read"] = 2500;
    const Captured out = capture([&] { item.detailed_time_print("x"); });
    const std::string head = "       StreamItem::detailed_time_print   Timer item  x";
    EXPECT_EQ(out.out, head + " TotalRunTime: " + Tools_Strings::toStrI64(1234567) + "\n" + head + "  read  " +
                           Tools_Strings::toStrI64(2500) + "\n");
    EXPECT_EQ(Tools_Strings::toStrI64(1234567), "1,234,567");
}

TEST(StreamSharedData, PickColumnsAreMarkedUnderTheLock)
{
    StreamSharedData shared;
    EXPECT_FALSE(shared.m_merge);
    EXPECT_TRUE(shared.pickColumns().empty());
    shared.pickColumn_set("A");
    shared.pickColumn_set("B");
    shared.pickColumn_set("A");
    EXPECT_EQ(shared.pickColumns(), (std::map<std::string, bool>{{"A", true}, {"B", true}}));
}

// ---------------------------------------------------------------------------------------------
// Stored sequence and factory

TEST(StreamItemSequence, RecordRoundTripAndEmptyBytes)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto sequence = selectionSequence(shared);
    const Bytes record = recordOf(*sequence);

    Bytes expected = header(3343366, 1000, 3);
    for (const auto& it : sequence->m_items)
        item(expected, it->m_typeName, it->m_options);
    EXPECT_EQ(record, expected);

    auto buffer = exactBuffer(record);
    const Captured out = capture([&] {
        StreamItemSequence read(shared, buffer);
        EXPECT_TRUE(read.readOk());
        ASSERT_EQ(read.m_items.size(), 3u);
        EXPECT_NE(dynamic_cast<Stream_TraceSelector_Header*>(read.m_items[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<Stream_Sorter_SingleHeader*>(read.m_items[1].get()), nullptr);
        EXPECT_NE(dynamic_cast<Stream_Sorter_TwoHeader*>(read.m_items[2].get()), nullptr);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.m_items[i]->m_shared, shared);
            EXPECT_NE(read.m_items[i]->m_options, sequence->m_items[i]->m_options);
            EXPECT_EQ(recordOf(*read.m_items[i]->m_options), recordOf(*sequence->m_items[i]->m_options));
        }
        EXPECT_EQ(buffer->m_position, record.size());
        EXPECT_EQ(recordOf(read), record);
    });
    EXPECT_EQ(out.reports, 0) << out.out;

    const StreamItemSequence empty;
    EXPECT_EQ(recordOf(empty),
              (Bytes{0x06, 0x04, 0x33, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(StreamItemSequence().readOk());
    // An item without options is written with an empty store, so the record stays readable.
    StreamItemSequence bare;
    bare.add(std::make_shared<Stream_Sorter_SingleHeader>(shared, nullptr));
    bare.add(nullptr);
    Bytes bareRecord = header(3343366, 1000, 1);
    item(bareRecord, "Stream_Sorter_SingleHeader", DataStore::instance());
    EXPECT_EQ(recordOf(bare), bareRecord);
    // A null buffer writes and reads nothing.
    bare.serialize(nullptr);
    EXPECT_TRUE(StreamItemSequence(shared, nullptr).m_items.empty());
}

// Every built item reads back from a stored record by its type name, as an object of its class,
// and writes the same bytes again.
TEST(StreamItemSequence, EveryBuiltItemReadsBackWhole)
{
    auto shared = std::make_shared<StreamSharedData>();
    const std::vector<std::string> names = {"Stream_AGC", "Stream_RMS", "Stream_NLAMP", "Stream_AmplitudeRange", "Stream_AmpSquared", "Stream_FlipPolarity", "Stream_EdgeDetector", "Stream_Filter_BandpPass", "Stream_Filter_FrequencyDespike", "Stream_Filter_FFT_2D", "Stream_SpikingDecon", "Stream_PredictiveDecon", "Stream_SimpleEnvelope", "Stream_WhiteNoise", "Stream_PatternRecognition_v1", "Stream_ComputeCorrelations", "Stream_TraceMixer", "Stream_BruteStack", "Stream_KillNoisyTraces", "Stream_TraceSQL", "Stream_Synthetic",
        "Stream_Sorvane_Block", "Stream_EnergyOnset", "Stream_AmpOnset", "Stream_SnapToEvent", "Stream_PickerTimeZero", "Stream_PickerTAP", "Stream_PickerQC", "Stream_OutlierFix", "Stream_PickAverage", "Stream_PickerCopy", "Stream_PickerSetValue", "Stream_TimeWindow", "Stream_LMO", "Stream_MoveoutTrend", "Stream_MoveoutTrend_Azimuth", "Stream_MoveoutDelayTime", "Stream_MoveoutDelayTime_Branch", "Stream_MoveoutVNS", "Stream_MoveoutAANS", "Stream_PickShift", "Stream_ElevationStatics", "Stream_ApplyStatics"};
    Bytes record = header(3343366, 1000, static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        auto options = DataStore::instance();
        options->value_put("Marker", name);
        item(record, name, options);
    }
    const Captured out = capture([&] {
        StreamItemSequence read(shared, exactBuffer(record));
        EXPECT_TRUE(read.readOk());
        ASSERT_EQ(read.m_items.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            auto& it = *read.m_items[i];
            EXPECT_EQ(it.m_typeName, names[i]);
            EXPECT_EQ(it.m_options->value_get("Marker", ""), names[i]);
            // An object of the class the name stands for: its clone is of the same class.
            auto copy = it.clone();
            EXPECT_EQ(typeid(it), typeid(*copy));
        }
        EXPECT_EQ(recordOf(read), record);
    });
    EXPECT_EQ(out.reports, 0) << out.out;
}

TEST(StreamItemSequence, DamagedAndForeignRecords)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto first = DataStore::instance();
    first->value_put("Table", "Trace");
    first->value_put("Column", "Offset");
    auto third = DataStore::instance();
    third->value_put("Table1", "Shot");
    third->value_put("Column2", "StationID");
    const auto withSecond = [&](const std::string& name) {
        Bytes b = header(3343366, 1000, 3);
        item(b, "Stream_TraceSelector_Header", first);
        item(b, name, DataStore::instance());
        item(b, "Stream_Sorter_TwoHeader", third);
        return b;
    };
    // A store of another magic as the second item's options.
    Bytes foreignStore = header(3343366, 1000, 3);
    item(foreignStore, "Stream_TraceSelector_Header", first);
    str(foreignStore, "Stream_Sorter_SingleHeader");
    append(foreignStore, header(1234, 1000, 0));
    append(foreignStore, Bytes(12, 0));
    item(foreignStore, "Stream_Sorter_TwoHeader", third);
    Bytes badName = header(3343366, 1000, 1);
    put<int32_t>(badName, 5);
    put<int32_t>(badName, 3);

    struct Case {
        const char* name;
        Bytes record;
        std::vector<std::string> types; // the items read, in order
        std::vector<std::string> reports;
        bool readOk;
        uint64_t cursor; // where reading stopped
    };
    const Bytes foo = withSecond("Stream_Foo");
    const Bytes lower = withSecond("stream_sorter_singleheader");
    const Case cases[] = {
        {"unknown name", foo, {"Stream_TraceSelector_Header", "Stream_Sorter_TwoHeader"},
         {"Gather/stream: unknown item Stream_Foo"}, false, foo.size()},
        {"name in the wrong case", lower, {"Stream_TraceSelector_Header", "Stream_Sorter_TwoHeader"},
         {"Gather/stream: unknown item stream_sorter_singleheader"}, false, lower.size()},
        {"wrong magic", header(3343367, 1000, 0), {}, {"Gather/stream: BAD MAGIC"}, false, 12},
        {"wrong version", header(3343366, 1001, 0), {}, {"Gather/stream: BAD VERSION"}, false, 12},
        {"count -1", header(3343366, 1000, -1), {}, {}, true, 12},
        {"option store of another magic", foreignStore, {"Stream_TraceSelector_Header"},
         {"Gather/stream: bad options of item Stream_Sorter_SingleHeader"}, false, 0},
        {"damaged type name", badName, {}, {"Gather/stream: bad item name"}, false, 12},
        {"shorter than a header", Bytes{0x06, 0x04, 0x33}, {}, {"Gather/stream: BAD MAGIC"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = exactBuffer(c.record);
        std::unique_ptr<StreamItemSequence> read;
        const Captured out = capture([&] { read = std::make_unique<StreamItemSequence>(shared, buffer); });
        EXPECT_EQ(out.fileMessages(), c.reports) << out.out;
        std::vector<std::string> types;
        for (const auto& it : read->m_items)
            types.push_back(it->m_typeName);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(read->readOk(), c.readOk);
        if (c.cursor > 0) {
            EXPECT_EQ(buffer->m_position, c.cursor);
        }
        if (!read->m_items.empty()) {
            EXPECT_EQ(recordOf(*read->m_items[0]->m_options), recordOf(*first));
        }
        if (types.size() == 2) {
            EXPECT_EQ(recordOf(*read->m_items[1]->m_options), recordOf(*third));
        }

        // Written back: a record not read whole is kept byte for byte, with one report each time.
        Bytes again;
        const Captured written = capture([&] { again = recordOf(*read); });
        if (c.readOk) {
            EXPECT_EQ(written.reports, 0);
        } else {
            EXPECT_EQ(again, c.record);
            EXPECT_EQ(written.reports, 1) << written.out;
        }
        // Once changed, the sequence is written from its items.
        read->add(counting(shared, "Stream_Sorter_SingleHeader"));
        Bytes changed = header(3343366, 1000, static_cast<int32_t>(read->m_items.size()));
        for (const auto& it : read->m_items)
            item(changed, it->m_typeName, it->m_options);
        const Captured after = capture([&] { EXPECT_EQ(recordOf(*read), changed); });
        EXPECT_EQ(after.reports, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Execution

TEST(StreamItemSequence, ProcessGatherRunsItemsInOrder)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    auto a = std::make_shared<CountingItem>(shared, DataStore::instance());
    auto b = std::make_shared<CountingItem>(shared, DataStore::instance());
    a->minimumMicros = 200;
    b->minimumMicros = 200;
    sequence.add(a);
    sequence.add(b);

    auto gather = pickGather({{1, 1, 2.0, true}});
    gather->m_moveoutFlags[1] = true;
    gather->tempPick_Add("Temp");

    // Outside batch mode: no timing, switches off.
    EXPECT_EQ(sequence.processGather(gather), gather);
    EXPECT_TRUE(gather->m_moveoutFlags.empty());
    EXPECT_TRUE(gather->m_tempPicks.empty());
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
    EXPECT_EQ(a->m_totalRunTime, 0);
    EXPECT_FALSE(a->m_tempPicksOn);
    EXPECT_FALSE(b->m_tempPicksOn);

    // Batch mode: each item's total grows by at least its own busy time.
    sequence.m_batchMode = true;
    sequence.processGather(gather);
    EXPECT_GE(a->m_totalRunTime, 200);
    EXPECT_GE(b->m_totalRunTime, 200);
    EXPECT_TRUE(a->m_tempPicksOn);
    EXPECT_TRUE(b->m_tempPicksOn);

    // A null gather gives a new empty gather and calls no item.
    auto empty = sequence.processGather(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->traceCount(), 0);
    EXPECT_EQ(a->calls, 2);

    // Without items the given gather comes back, emptied of its flags.
    StreamItemSequence none;
    gather->m_moveoutFlags[3] = true;
    gather->tempPick_Add("Temp");
    EXPECT_EQ(none.processGather(gather), gather);
    EXPECT_TRUE(gather->m_moveoutFlags.empty());
    EXPECT_TRUE(gather->m_tempPicks.empty());
}

TEST(StreamItemSequence, PickWritersOfTheLastRun)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    auto writerA = std::make_shared<PickingItem>(shared, DataStore::instance(), "PickA");
    auto counter = std::make_shared<CountingItem>(shared, DataStore::instance());
    auto writerB = std::make_shared<PickingItem>(shared, DataStore::instance(), "PickB");
    sequence.add(writerA);
    sequence.add(counter);
    sequence.add(writerB);
    writerB->write = false;
    sequence.processGather(pickGather({{1, 1, 2.0, false}}));
    EXPECT_EQ(sequence.pick_modifiedList(), std::vector<std::string>({"PickA"}));
    EXPECT_EQ(shared->pickColumns(), (std::map<std::string, bool>{{"PickA", true}}));
    // Outside batch mode no temporary picks are recorded.
    EXPECT_FALSE(writerA->m_batchPicks);

    writerA->write = false;
    sequence.processGather(pickGather({{1, 1, 2.0, false}}));
    EXPECT_TRUE(sequence.pick_modifiedList().empty());

    // In batch mode the writers record their picks; the sequence hands them over.
    sequence.m_batchMode = true;
    writerA->write = true;
    writerB->write = true;
    sequence.processGather(pickGather({{1, 4, 2.0, false}, {2, 6, 2.0, false}}));
    EXPECT_EQ(sequence.pick_modifiedList(), std::vector<std::string>({"PickA", "PickB"}));
    ASSERT_TRUE(writerA->m_batchPicks);
    EXPECT_EQ(writerA->m_batchPicks->Files.size(), 2u);
    sequence.appendBatchPicksToMerge();
    EXPECT_TRUE(writerA->m_batchPicks->Files.empty());
    EXPECT_TRUE(writerB->m_batchPicks->Files.empty());

    std::vector<std::string> columns;
    std::vector<std::string> titles;
    sequence.pickMods(columns, titles);
    EXPECT_EQ(columns, std::vector<std::string>({"PickA", "PickB"}));
    EXPECT_EQ(titles, std::vector<std::string>({"Picking item", "Picking item"}));
}

TEST(StreamItemSequence, PipelinedRunCopiesGathersBetweenStages)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    EXPECT_EQ(sequence.pump_finish(), 0);
    std::vector<std::shared_ptr<CountingItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_shared<CountingItem>(shared, DataStore::instance()));
        sequence.add(items.back());
    }
    sequence.pump_add(nullptr, false);
    EXPECT_TRUE(sequence.m_pumps.empty());

    std::vector<std::shared_ptr<Gather>> gathers;
    Captured out = capture([&] {
        for (int i = 0; i < 3; ++i) {
            gathers.push_back(pickGather({{1, i, 1.0, false}}));
            sequence.pump_add(gathers.back(), i == 0);
        }
    });
    EXPECT_EQ(out.out, "StreamItemSequence::pump_add make list\nStreamItemSequence::pump_add prepped gathers\n"
                       "StreamItemSequence::pump_add started threads\nStreamItemSequence::pump_add joined threads\n");
    ASSERT_EQ(sequence.m_pumps.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(sequence.m_pumps[k]->m_item, sequence.m_items[k]);
    EXPECT_EQ(sequence.pump_finish(), 3);

    std::set<const Gather*> all;
    for (const auto& it : items) {
        EXPECT_EQ(it->calls, 3);
        std::set<const Gather*> distinct;
        for (const auto& g : it->seen)
            distinct.insert(g.get());
        EXPECT_EQ(distinct.size(), 3u);
        all.insert(distinct.begin(), distinct.end());
    }
    // Stage 0 works on the caller's gathers; every later stage on copies of its own.
    EXPECT_EQ(items[0]->seen, gathers);
    EXPECT_EQ(all.size(), 9u);
    for (const auto& pump : sequence.m_pumps) {
        EXPECT_FALSE(pump->m_output);
        EXPECT_FALSE(pump->m_input);
    }
}

TEST(StreamItemSequence, PipelinedPickWritersShareTheRunData)
{
    // Two stages mark pick columns from their own threads at the same time.
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    sequence.add(std::make_shared<PickingItem>(shared, DataStore::instance(), "PickA"));
    sequence.add(std::make_shared<PickingItem>(shared, DataStore::instance(), "PickB"));
    for (int i = 0; i < 4; ++i)
        sequence.pump_add(pickGather({{1, i, 1.0, false}}), false);
    EXPECT_EQ(sequence.pump_finish(), 2);
    EXPECT_EQ(shared->pickColumns(), (std::map<std::string, bool>{{"PickA", true}, {"PickB", true}}));
}

TEST(StreamItemSequence, DescriptionsAndQueries)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    auto optionsA = DataStore::instance();
    optionsA->value_put("Window", "400");
    optionsA->value_put("Pick", "P1");
    auto a = std::make_shared<CountingItem>(shared, optionsA, "Stream_AGC", "AGC item");
    auto b = std::make_shared<CountingItem>(shared, DataStore::instance(), "Stream_Other", "Other item",
                                            StreamItemCategory::Picking);
    sequence.add(a);
    sequence.add(b);

    std::vector<std::string> lines = {"kept"};
    sequence.description("", lines);
    const std::vector<std::string> expected = {"kept",
                                               " ",
                                               " ",
                                               "Process description: AGC item",
                                               "     Class name: Stream_AGC",
                                               "     Category: Amplitude",
                                               "     Options: VALUE: Pick = P1",
                                               "     Options: VALUE: Window = 400",
                                               " ",
                                               "Process description: Other item",
                                               "     Class name: Stream_Other",
                                               "     Category: Picking",
                                               " "};
    EXPECT_EQ(lines, expected);
    lines.clear();
    sequence.description(">", lines);
    EXPECT_EQ(lines[2], ">Process description: AGC item");
    EXPECT_EQ(lines[5], ">     Options: VALUE: Pick = P1");

    lines.clear();
    sequence.appendDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{" ", "--------begin gather processing flow---------------", " ",
                                               "AGC item", "Calls: 0", " ", "Other item", "Calls: 0", " ",
                                               "--------end gather processing flow---------------", " "}));

    // Item kinds by type name.
    EXPECT_FALSE(sequence.has_moveouttrend());
    EXPECT_FALSE(sequence.has_moveouttrend_azimuth());
    EXPECT_FALSE(sequence.has_sorvane());
    EXPECT_EQ(sequence.sorvane_item(), nullptr);
    sequence.add(counting(shared, "Stream_MoveoutTrend"));
    EXPECT_TRUE(sequence.has_moveouttrend());
    EXPECT_FALSE(sequence.has_moveouttrend_azimuth());
    sequence.add(counting(shared, "Stream_MoveoutTrend_Azimuth"));
    EXPECT_TRUE(sequence.has_moveouttrend_azimuth());

    auto sorvaneOptions = DataStore::instance();
    sorvaneOptions->value_put("Host", "localhost");
    auto sorvane = std::make_shared<CountingItem>(shared, sorvaneOptions, "Stream_Sorvane_Block");
    sequence.add(sorvane);
    sequence.add(counting(shared, "Stream_Sorvane_Block"));
    EXPECT_TRUE(sequence.has_sorvane());
    StreamItem* found = nullptr;
    const Captured out = capture([&] { found = sequence.sorvane_item(); });
    EXPECT_EQ(found, sorvane.get());
    EXPECT_NE(out.out.find("StreamItemSequence::sorvane_item() DataStore::printContents BEGIN\n"
                           "StreamItemSequence::sorvane_item() VALUE: Host = localhost\n"
                           "StreamItemSequence::sorvane_item() DataStore::printContents END\n"),
              std::string::npos)
        << out.out;

    a->m_totalRunTime = 3;
    const Captured times = capture([&] { sequence.printTimes("t"); });
    EXPECT_EQ(times.linesStartingWith("       StreamItem::detailed_time_print "), 6);
}
