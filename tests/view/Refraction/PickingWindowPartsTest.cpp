// The first-break picking window piece by piece: its options file, the ID edit, the header bands,
// the gather chain, navigation by the merge's gather order, picks shared between windows, the
// pick-save label, selection, the key table over both gather orders, the search and batch runs.

#include "RefractionTestSupport.h"
#include "JobTestSupport.h"
#include "ModelWorksEnded.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "Gather/PickModData.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherNavigationWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/FrequencyWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/ViewKeyNames.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_PickerSetValue.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <QPushButton>

#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A picker on the fixture's merge, shown, with a gather loaded and drawn.
struct Picking {
    explicit Picking(RefractionFixture& f, int index = 1, const QString& id = "1001")
        : merge(f.merge()), w(merge, "Picker", index, true)
    {
        w.resize(1300, 900);
        if (!id.isEmpty()) {
            loadID(w, id);
            showAndGrab(&w, "Picker" + std::to_string(index));
        }
    }
    std::shared_ptr<Program_Merge> merge;
    RefractionSeismicWidget w;
};

std::shared_ptr<DataStore> readStore(const std::string& path)
{
    bool damaged = false;
    return QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
}

const std::vector<std::string> Children{"m_backgroundWidget", "m_displayWidget", "m_groupWidget", "m_navWidget",
                                        "m_pickDisplayWidget"};

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(PickingWindowOptions, WrittenAtOnceAndDamagedFilesSetAside)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto merge = f.merge();
    const std::string folder = merge->path_sub("PickerGuiOptions");
    {
        RefractionSeismicWidget p(merge, "Picker", 2, true);
        auto store = readStore(folder + "/Picker2.store");
        ASSERT_TRUE(store);
        EXPECT_EQ(sorted(store->tree_keys()), Children);
    }
    // Length 0 counts as missing: a full store is written over it.
    { std::ofstream(folder + "/Picker3.store"); }
    {
        RefractionSeismicWidget p(merge, "Picker", 3, true);
        auto store = readStore(folder + "/Picker3.store");
        ASSERT_TRUE(store);
        EXPECT_EQ(sorted(store->tree_keys()), Children);
    }
    // Other bytes, and a store cut short: set aside, the window starts with its defaults.
    auto whole = QuandorFileSystem::singleton().file_length(folder + "/Picker2.store");
    std::filesystem::copy_file(folder + "/Picker2.store", folder + "/Picker5.store");
    std::filesystem::resize_file(folder + "/Picker5.store", whole / 2);
    { std::ofstream(folder + "/Picker4.store") << "not a store at all"; }
    for (int n : {4, 5}) {
        const std::string path = folder + "/Picker" + std::to_string(n) + ".store";
        const auto before = QuandorFileSystem::singleton().file_length(path);
        Captured c = capture([&] { RefractionSeismicWidget p(merge, "Picker", n, true); });
        EXPECT_EQ(c.reports, 1) << c.out;
        ASSERT_TRUE(std::filesystem::exists(path + ".bad")) << n;
        EXPECT_EQ(std::filesystem::file_size(path + ".bad"), before);
        auto store = readStore(path);
        ASSERT_TRUE(store) << n;
        EXPECT_EQ(sorted(store->tree_keys()), Children);
    }
}

TEST(PickingWindow, IdEditClampsAndBandsFollowTheirCounts)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "");
    const std::vector<std::tuple<QString, QString, int>> cases{
        {"abc", "1000", 1000}, {"5", "1000", 1000}, {"200000000", "100000000", 1000}};
    for (const auto& [typed, shown, loaded] : cases) {
        loadID(p.w, typed);
        EXPECT_EQ(p.w.m_idEdit->text(), QString::number(loaded)) << typed.toStdString();
        EXPECT_EQ(p.w.m_map->m_currentID, loaded);
        ASSERT_TRUE(p.w.m_gather);
        EXPECT_EQ(headerOf(p.w.m_gather, 0, "Shot", "ShotID"), loaded);
        // The edit showed the clamped value before the map's fallback replaced it.
        p.w.m_idEdit->setText(typed);
        p.w.m_map->blockSignals(true);
        QTest::keyClick(p.w.m_idEdit, Qt::Key_Return);
        p.w.m_map->blockSignals(false);
        EXPECT_EQ(p.w.m_idEdit->text(), shown);
    }

    auto hidden = [](auto& bands) {
        std::vector<bool> h;
        for (auto* b : bands)
            h.push_back(b->isHidden());
        return h;
    };
    EXPECT_EQ(p.w.m_headerTextCombo->currentIndex(), 3);
    EXPECT_EQ(hidden(p.w.m_headerTexts), (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(hidden(p.w.m_footerPlots), (std::vector<bool>{true, true}));
    p.w.m_headerPlotCombo->setCurrentText("None");
    EXPECT_EQ(hidden(p.w.m_headerPlots), (std::vector<bool>{true, true}));
    p.w.m_headerPlotCombo->setCurrentText("2");
    EXPECT_EQ(hidden(p.w.m_headerPlots), (std::vector<bool>{false, false}));
}

TEST(PickingWindow, ChainCopiesZoomRulesTrendAndModelNames)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f);
    auto& w = p.w;
    ASSERT_TRUE(w.m_groupGather && w.m_gather);
    const float groupSample = w.m_groupGather->getTrace(5, false)->m_samples->get(60);
    w.m_streamEditor->add("StreamItem_UI_AmpSquared", true);
    ASSERT_NE(w.m_gather, w.m_groupGather);
    EXPECT_EQ(w.m_groupGather->getTrace(5, false)->m_samples->get(60), groupSample);
    EXPECT_NEAR(w.m_gather->getTrace(5, false)->m_samples->get(60), groupSample * std::abs(groupSample), 1e-5);

    // All-zero traces are flagged dead in the input gather.
    loadID(w, "1002");
    int dead = 0;
    for (int i = 0; i < w.m_inputGather->traceCount(); ++i)
        if (w.m_inputGather->getTrace(i, false)->flag_get("DeadTrace", false)) {
            ++dead;
            EXPECT_EQ(headerOf(w.m_inputGather, i, "Station", "StationID"), 1023);
        }
    EXPECT_EQ(dead, 1);

    auto zoomed = [&] { return w.m_gatherPlot->m_viewport->m_WorldYMax - w.m_gatherPlot->m_viewport->m_WorldYMin < 100; };
    auto zoom = [&] { w.m_gatherPlot->handleZoom(false, 0, 5, 50, 100); };
    // After a selection a display change resets the zoom.
    loadID(w, "1002");
    zoom();
    ASSERT_TRUE(zoomed());
    emit w.m_displayWidget->changed();
    EXPECT_FALSE(zoomed());
    // After a stream change the zoom stays, through display changes, until the next selection.
    w.handleStream();
    zoom();
    emit w.m_displayWidget->changed();
    EXPECT_TRUE(zoomed());
    loadID(w, "1001");
    EXPECT_FALSE(zoomed());

    // Each run starts from an empty record of written pick columns.
    w.m_streamEditor->m_sharedData->pickColumn_set("Pick_Stale");
    w.handleStream();
    EXPECT_EQ(w.m_streamEditor->m_sharedData->pickColumns().count("Pick_Stale"), 0u);

    // A trend change reprocesses only a stream that applies a moveout trend.
    const auto shown = w.m_gather;
    emit p.merge->signal_trend_modified();
    EXPECT_EQ(w.m_gather, shown);

    Captured c = capture([&] { w.handleDTFinished("linea", "m"); });
    EXPECT_TRUE(c.printed("RefractionSeismicWidget::handleDTFinished"));
    c = capture([&] { w.handleDTFinished("LineB", "m"); });
    EXPECT_EQ(c.out.find("handleDTFinished"), std::string::npos);
}

TEST(PickingWindow, StationOrderedMergeNavigatesByStation)
{
    RefractionFixture f("LineS", "Station");
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "");
    EXPECT_EQ(p.w.m_navWidget->m_plane, "Station");
    emit p.w.m_navWidget->changed(1005);
    ASSERT_TRUE(p.w.m_gather);
    EXPECT_EQ(p.w.m_map->m_currentID, 1005);
    EXPECT_EQ(p.w.m_gather->traceCount(), 3);
    EXPECT_EQ(headerOf(p.w.m_gather, 0, "Station", "StationID"), 1005);
    p.w.m_map->m_mouseCombo->setCurrentText("Define polygon");
    EXPECT_EQ(p.w.m_navWidget->m_plane, "Station");
}

TEST(PickingWindow, PicksReachEveryPickerAndTheSaveLabel)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking a(f, 1);
    Picking b(f, 2);
    const std::vector<int> order = drawnOrder(a.w.m_gather);
    pressOver(a.w, Qt::Key_M, order[3], RefractionFixture::arrival(3));
    const double made = pickOf(a.w.m_gather, order[3]);
    ASSERT_GT(made, 0);
    const int64_t station = headerOf(a.w.m_gather, order[3], "Station", "StationID");
    for (const auto& g : {b.w.m_inputGather, b.w.m_groupGather, b.w.m_gather}) {
        bool found = false;
        for (int i = 0; i < g->traceCount(); ++i)
            if (headerOf(g, i, "Station", "StationID") == station) {
                EXPECT_FLOAT_EQ(float(pickOf(g, i)), float(made));
                found = true;
            }
        EXPECT_TRUE(found);
    }
    const auto before = b.w.m_gather;
    b.w.handle_picks_modified(nullptr);
    EXPECT_EQ(b.w.m_gather, before);

    for (const auto& [micros, text] : std::vector<std::pair<int64_t, QString>>{
             {5000, "Pick save time 5000 microsec"}, {5001, "Pick save time 5 millisec"},
             {5999, "Pick save time 5 millisec"}}) {
        a.w.showPickSaveTime(micros);
        EXPECT_TRUE(a.w.m_pickTimeLabel->text().contains(text)) << a.w.m_pickTimeLabel->text().toStdString();
        EXPECT_TRUE(a.w.m_pickTimeLabel->text().contains("blue"));
    }
}

TEST(PickingWindow, EscapeSelectsAndAnnouncesOnlyInSelectMode)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f);
    EXPECT_EQ(p.w.m_shotID, -1);
    EXPECT_EQ(p.w.m_stationID, -1);
    QSignalSpy stations(p.merge.get(), &Program_Merge::ipc_selectStation);
    QSignalSpy shots(p.merge.get(), &Program_Merge::ipc_selectShot);
    const std::vector<int> order = drawnOrder(p.w.m_gather);
    pressOver(p.w, Qt::Key_Escape, order[6], 100);
    const int64_t station = headerOf(p.w.m_gather, order[6], "Station", "StationID");
    EXPECT_EQ(p.w.m_stationID, station);
    EXPECT_EQ(p.w.m_shotID, 1001);
    ASSERT_EQ(stations.count(), 1);
    EXPECT_EQ(stations.at(0).at(1).value<int64_t>(), station);
    EXPECT_EQ(shots.count(), 0);

    // "Select in other windows" reaches this window too.
    p.w.m_idEdit->setText("1002");
    p.w.handleBroadcastSelect();
    EXPECT_EQ(shots.count(), 1);
    EXPECT_EQ(p.w.m_map->m_currentID, 1002);

    p.w.m_map->m_mouseCombo->setCurrentText("Define polygon");
    showAndGrab(&p.w, "Shot1002");
    const std::vector<int> now = drawnOrder(p.w.m_gather);
    ASSERT_EQ(now.size(), 24u);
    pressOver(p.w, Qt::Key_Escape, now[2], 100);
    EXPECT_EQ(p.w.m_stationID, headerOf(p.w.m_gather, now[2], "Station", "StationID"));
    EXPECT_EQ(p.w.m_shotID, 1002);
    EXPECT_EQ(stations.count(), 1);
    p.merge->emit_ipc_selectShot(1000);
    EXPECT_EQ(p.w.m_map->m_currentID, 1002);
}

TEST(PickingWindow, StationPickerFollowsAnAnnouncedStation)
{
    RefractionFixture f("LineS", "Station");
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "1000");
    p.merge->emit_ipc_selectStation(1007);
    EXPECT_EQ(p.w.m_map->m_currentID, 1007);
    EXPECT_EQ(headerOf(p.w.m_gather, 0, "Station", "StationID"), 1007);
}

// The keys that act on the merge, on a shot gather and on a station gather.
class PickingKeys : public testing::TestWithParam<const char*> {};

TEST_P(PickingKeys, KillFlipKillTraceAndSteps)
{
    const std::string order = GetParam();
    RefractionFixture f(order == "Shot" ? "LineA" : "LineS", order);
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "1001");
    auto& w = p.w;
    const std::vector<int> drawn = drawnOrder(w.m_gather);
    ASSERT_GE(drawn.size(), 3u);
    const int t = drawn[1];
    const bool shots = order == "Shot";
    // On a shot gather the keys act on the trace's station, on a station gather on its shot.
    const int64_t other = headerOf(w.m_gather, t, shots ? "Station" : "Shot", shots ? "StationID" : "ShotID");

    QSignalSpy stationKills(p.merge.get(), &Program_Merge::signal_station_killed);
    QSignalSpy shotKills(p.merge.get(), &Program_Merge::signal_shot_killed);
    QSignalSpy traceKills(p.merge.get(), &Program_Merge::signal_traces_killed);
    {
        Bind k(w, 'K', HotKeyStrings::Picker_Kill_Object);
        pressOver(w, Qt::Key_K, t, 100);
    }
    QSignalSpy& kills = shots ? stationKills : shotKills;
    ASSERT_EQ(kills.count(), 1);
    EXPECT_EQ(kills.at(0).at(0).value<int64_t>(), other);
    EXPECT_EQ((shots ? shotKills : stationKills).count(), 0);
    {
        Bind k(w, 'T', HotKeyStrings::Picker_Kill_Trace);
        pressOver(w, Qt::Key_T, t, 100);
    }
    EXPECT_EQ(traceKills.count(), 0);

    const std::string plane = shots ? "Station" : "Shot";
    const int64_t polarity = headerOf(w.m_gather, t, plane, "Polarity");
    pressOver(w, Qt::Key_P, t, 100);
    EXPECT_EQ(headerOf(w.m_gather, t, plane, "Polarity"), -polarity);
    auto table = shots ? p.merge->geometry_Station() : p.merge->geometry_Shot();
    table->prepMapID();
    const size_t row = table->m_mapID[other];
    const int32_t column = table->column_indexIfValid("Polarity", -1);
    ASSERT_GE(column, 0);
    EXPECT_EQ(table->getDouble(row, size_t(column)), double(-polarity));

    // "Kill selected" kills the ID of the edit in the navigation plane.
    w.m_idEdit->setText("1002");
    w.handleKillSelected();
    QSignalSpy& own = shots ? shotKills : stationKills;
    ASSERT_EQ(own.count(), 1);
    EXPECT_EQ(own.at(0).at(0).value<int64_t>(), 1002);

    // Space and Right step on; with one group that is the next row of the list.
    ASSERT_EQ(w.m_groupWidget->m_method->currentIndex(), 0);
    w.m_navWidget->selectID(1000);
    pressOver(w, Qt::Key_Space, t, 100);
    const int64_t first = w.m_map->m_currentID;
    showAndGrab(&w, "AfterSpace");
    ASSERT_FALSE(drawnOrder(w.m_gather).empty());
    pressOver(w, Qt::Key_Right, drawnOrder(w.m_gather)[0], 100);
    EXPECT_NE(w.m_map->m_currentID, first);
    EXPECT_NE(first, 1000);
    // The kills' and the flip's columns were written on workers, the key line saying so.
    EXPECT_TRUE(worksEnded());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PickingKeys, testing::Values("Shot", "Station"));

TEST(PickingWindow, SearchListsExactRowsBeforeCloseOnes)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "1000");
    p.w.m_shotLineEdit->setText("12");
    p.w.m_shotPointEdit->setText("105");
    p.w.searchShot();
    ASSERT_EQ(p.w.m_shotResults->count(), 3);
    EXPECT_TRUE(p.w.m_shotResults->itemText(0).startsWith("1000 (exact) 12 105"));
    EXPECT_TRUE(p.w.m_shotResults->itemText(1).contains("(close)"));
    EXPECT_TRUE(p.w.m_shotResults->itemText(2).contains("(close)"));
    p.w.m_shotResults->setCurrentIndex(2);
    p.w.searchSelectShot();
    EXPECT_EQ(p.w.m_map->m_currentID, p.w.m_shotResultIDs[2]);

    p.w.m_shotLineEdit->setText("99");
    p.w.searchShot();
    EXPECT_EQ(p.w.m_shotResults->count(), 0);
    const int before = p.w.m_map->m_currentID;
    p.w.searchSelectShot();
    EXPECT_EQ(p.w.m_map->m_currentID, before);
}

TEST(PickingWindowBatch, LocalStoreKeysStreamBytesAndGroupingCounts)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "");
    RecordingStarter starter;
    const std::string executionData = QuandorAppData::singleton().m_quandorPath + "/execution.data";
    {
        ModalDriver driver;
        driver.press("Run batch job", "Cancel");
        p.w.launchBatch();
        driver.finish();
        EXPECT_TRUE(starter.starts().empty());
    }
    for (const auto& [typed, sent] : std::vector<std::pair<QString, std::string>>{
             {"3", "5"}, {"abc", "100"}, {"50000", "10000"}}) {
        p.w.m_groupWidget->m_count->setText(typed);
        ModalDriver driver;
        driver.press("Run batch job", "OK");
        p.w.launchBatch();
        driver.finish();
        auto store = readStore(executionData);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->value_get("GatherGrouping_Count", ""), sent);
        EXPECT_EQ(sorted(store->value_keys()),
                  sorted({"ThreadCount", "leDec", "Merge_Name", "QuandorPath", "ClassName", "GatherGrouping_Count",
                          "GatherGrouping_Method", "GatherGrouping_Table", "GatherGrouping_Column"}));
        EXPECT_EQ(store->value_get("ThreadCount", ""), "8");
        EXPECT_EQ(store->value_get("leDec", ""), "1");
        EXPECT_EQ(store->value_get("ClassName", ""), "ExecuteFlow_Shot");
        EXPECT_EQ(store->value_get("Merge_Name", ""), "LineA");
        EXPECT_EQ(store->value_get("QuandorPath", ""), f.root);
        EXPECT_EQ(store->buffer_keys(), std::vector<std::string>{"Stream"});
        auto stream = store->buffer_get("Stream");
        ASSERT_TRUE(stream);
        const unsigned char head[] = {0x06, 0x04, 0x33, 0x00, 0xE8, 0x03, 0x00, 0x00, 0, 0, 0, 0};
        ASSERT_GE(stream->m_arrayLength, sizeof head);
        EXPECT_EQ(std::memcmp(stream->m_array, head, sizeof head), 0);
    }
    EXPECT_EQ(starter.starts().size(), 3u);
}

TEST(PickingWindowBatch, MpiJobNameUnderAnyLocaleAndSorvanePanel)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "");
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    const std::time_t clock = std::mktime(&when);
    RefractionSeismicWidget::s_clockHook = [clock] { return clock; };
    std::shared_ptr<DataStore> prepared;
    std::string name;
    RefractionSeismicWidget::s_prepSlurmHook = [&](std::shared_ptr<DataStore> s, const std::string& n) {
        prepared = s;
        name = n;
    };
    const std::string locale = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    ModalDriver driver;
    driver.press("Run batch job", "OK");
    p.w.launchBatch_MPI();
    driver.finish();
    std::setlocale(LC_TIME, locale.c_str());
    RefractionSeismicWidget::s_clockHook = nullptr;
    RefractionSeismicWidget::s_prepSlurmHook = nullptr;
    EXPECT_EQ(name, "LineA_Flow_March_05_2024_14_07_09");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->value_get("ThreadCount", ""), "4");
    EXPECT_EQ(prepared->value_get("ClassName", ""), "ExecuteFlow");
    EXPECT_EQ(prepared->value_get("ProcessMPI", ""), "ProcessMPI_Flow");

    // The Sorvane panel: three tabs, the listed defaults, buttons without effect.
    QTabWidget* tabs = nullptr;
    for (auto* t : p.w.m_leftTabs->widget(6)->findChildren<QTabWidget*>())
        tabs = t;
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Pick import");
    EXPECT_EQ(tabs->tabText(1), "Export/moveout");
    EXPECT_EQ(tabs->tabText(2), "Export/standard");
    EXPECT_EQ(p.w.m_importShiftID->text(), "0");
    EXPECT_EQ(p.w.m_moveoutMinTime->text(), "-300");
    EXPECT_EQ(p.w.m_moveoutSampleCount->text(), "200");
    EXPECT_EQ(p.w.m_moveoutMaxOffset->text(), "5000");
    EXPECT_EQ(p.w.m_standardSampleSkip->text(), "1");
    for (auto* b : p.w.m_leftTabs->widget(6)->findChildren<QPushButton*>())
        b->click();
    EXPECT_EQ(p.w.m_gather, nullptr);
}

#ifdef QUANDOR_RUNNER
TEST(PickingWindowBatch, LocalRunThroughTheBuiltRunner)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f, 1, "");
    p.w.m_streamEditor->add("StreamItem_UI_TraceSelector_Header", true);
    ASSERT_EQ(p.w.m_streamEditor->m_sequence->count(), 1);
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Run batch job", "OK");
        p.w.launchBatch();
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    // The runner finds its data root (and the copy of the execution data) through QUANDOR_HOME.
    HomeAt home(f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    // The landed flow job reports no "Result" of its own: finished, and not failed.
    const auto types = eventTypes(run.events);
    ASSERT_GE(types.size(), 2u) << run.out;
    EXPECT_EQ(types[types.size() - 2], "Event_JobFinished");
    ASSERT_TRUE(run.events.back());
    EXPECT_EQ(run.events.back()->tree_get("JobData")->value_get("Status", ""), "Finished");
    EXPECT_NE(run.events.back()->tree_get("JobData")->value_get("Result", ""), "Failed");
    std::ifstream history(f.root + "/Merges/LineA/History.txt");
    const std::string text((std::istreambuf_iterator<char>(history)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ExecuteFlow_Shot"), std::string::npos) << text;
}
#endif

TEST(PickingWindow, MapMarksTheShownGathersShotAndStations)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f);
    auto& w = p.w;
    ASSERT_TRUE(w.m_gather);
    auto spiders = [&] {
        std::vector<PR_GatherSpider*> found;
        for (const auto& o : w.m_map->m_overlays)
            if (auto* s = dynamic_cast<PR_GatherSpider*>(o.get()))
                found.push_back(s);
        return found;
    };
    ASSERT_EQ(spiders().size(), 1u);
    EXPECT_EQ(spiders()[0]->m_ensemble, w.m_gather);
    // Another gather replaces the overlay; it does not pile up.
    loadID(w, "1002");
    ASSERT_EQ(spiders().size(), 1u);
    EXPECT_EQ(spiders()[0]->m_ensemble, w.m_gather);

    // The gather plot draws first (it marks the drawn traces), then the map shows black squares
    // at the shot and the stations; without the overlay they are gone.
    showAndGrab(&w, "PickerForSpider");
    auto black = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
        return n;
    };
    // The stations are drawn only when the user adds them to the shot-ordered map.
    w.m_map->m_stations->setChecked(true);
    w.m_map->reloadPlot();
    const int with = black(showAndGrab(w.m_map->m_plot->m_painter, "MapWithSpider"));
    w.m_map->m_overlays.clear();
    w.m_map->overlays_add(true);
    const int without = black(showAndGrab(w.m_map->m_plot->m_painter, "MapWithoutSpider"));
    EXPECT_GE(with - without, 24 * 4);
}

namespace {

// A delay-time model of the merge, saved, whose shot and station tables hold one value in a column
// of their own (the merge's own geometry columns are taken from the merge when a model opens).
void saveModel(Program_Merge& merge, const std::string& name, double value)
{
    const std::string folder = merge.path_sub("DelayTime") + "/" + name;
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-400, -100, 25, 0, 40, 10);
    Model_DT m(folder, name, merge.geometry_Shot(), merge.geometry_Station(), grid);
    m.geom_columnInit("Probe", value);
    m.save_all();
}

} // namespace

TEST(PickingWindow, LastEnabledDelayTimeItemGivesTheInputGatherItsTables)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f);
    auto& w = p.w;
    capture([&] {
        saveModel(*p.merge, "M1", 111);
        saveModel(*p.merge, "M2", 222);
    });
    auto probes = [&] {
        std::set<int64_t> seen;
        const int slot = w.m_inputGather->m_dictionary->index("Station", "Probe", DataType::Float64);
        for (int i = 0; i < w.m_inputGather->traceCount(); ++i)
            seen.insert(std::llround(w.m_inputGather->getTrace(i, false)->getHeader_Double(slot)));
        return seen;
    };
    ASSERT_EQ(probes(), std::set<int64_t>{0});

    // Two items on two models, then one on a model the merge lacks: it supplies nothing.
    for (const char* name : {"M1", "M2", "Missing"}) {
        w.m_streamEditor->add("StreamItem_UI_MoveoutDelayTime", false);
        auto& item = w.m_streamEditor->m_sequence->m_items.back();
        item->m_parameters->value_put("ModelName_DelayTime", name);
        item->m_parameters->value_putBool("m_chkRemoveTraces", false);
    }
    auto& items = w.m_streamEditor->m_sequence->m_items;
    ASSERT_EQ(items.size(), 3u);
    capture([&] { w.handleStream(); });
    ASSERT_TRUE(w.m_gather);
    EXPECT_EQ(probes(), std::set<int64_t>{222});

    // The geometry-correction panel (the fourth right tab) works on that model and the input gather.
    ASSERT_EQ(w.m_rightTabs->count(), 4);
    EXPECT_EQ(w.m_rightTabs->widget(3)->findChild<DelayTimeGeometryWidget*>(), w.m_geometryWidget);
    ASSERT_TRUE(w.m_geometryWidget->m_model);
    EXPECT_EQ(w.m_geometryWidget->m_model->m_name, "M2");
    EXPECT_EQ(w.m_geometryWidget->m_update->m_model, w.m_geometryWidget->m_model);
    EXPECT_EQ(w.m_geometryWidget->m_gather, w.m_inputGather);
    w.m_rightTabs->setCurrentIndex(3);
    showAndGrab(&w, "GeometryTab");

    // A disabled item is passed over: the earlier one wins.
    items[1]->m_enabled = false;
    capture([&] { w.handleStream(); });
    EXPECT_EQ(probes(), std::set<int64_t>{111});
    EXPECT_EQ(w.m_geometryWidget->m_model->m_name, "M1");

    // A run without a delay-time item leaves the panel without a model.
    for (auto& item : items)
        item->m_enabled = false;
    capture([&] { w.handleStream(); });
    ASSERT_TRUE(w.m_gather);
    EXPECT_FALSE(w.m_geometryWidget->m_model);
    EXPECT_FALSE(w.m_geometryWidget->m_update->m_model);
}

TEST(PickingWindow, FrequencyPanelFollowsTheKeyOrTheMouseAndNewGathers)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    Picking p(f);
    auto& w = p.w;
    FrequencyWidget& fw = *w.m_frequencyWidget;
    EXPECT_EQ(w.m_rightTabs->indexOf(&fw), 2);
    EXPECT_EQ(fw.m_gather, w.m_gather);

    // The hot key analyses the trace under the cursor; the key picks nothing.
    Bind bind(w, 'F', "Trace frequency analysis");
    const double before = pickOf(w.m_gather, 7);
    keyAt(w, Qt::Key_F, 7, 100);
    EXPECT_EQ(fw.m_nearestIndex, 7);
    EXPECT_EQ(fw.m_windowLength, RefractionFixture::SampleCount);
    ASSERT_TRUE(fw.m_signalTable);
    EXPECT_EQ(pickOf(w.m_gather, 7), before);

    // A new gather: the panel gets it and forgets its trace; it recomputes at once with hot key
    // and time window, but finds a trace only once the new gather has been drawn.
    loadID(w, "1002");
    EXPECT_EQ(fw.m_gather, w.m_gather);
    EXPECT_EQ(fw.m_nearestIndex, -9999);
    showAndGrab(&w, "PickerNewGather");

    // Tracking the mouse: moves analyse, the key does nothing, a new gather only clears the trace.
    fw.m_trackMouse->click();
    w.m_moveUIH->m_WorldX = w.m_gather->getTrace(3, false)->m_worldX;
    w.m_moveUIH->m_WorldY = 100;
    w.handleMouseMove(w.m_moveUIH.get());
    EXPECT_EQ(fw.m_nearestIndex, 3);
    keyAt(w, Qt::Key_F, 9, 100);
    EXPECT_EQ(fw.m_nearestIndex, 3);
    loadID(w, "1001");
    EXPECT_EQ(fw.m_gather, w.m_gather);
    EXPECT_EQ(fw.m_nearestIndex, -9999);
    EXPECT_FALSE(fw.m_trace);
}

#ifdef QUANDOR_RUNNER
namespace {

// The picks of "Pick_User" the merge's files hold for a gather, read by a merge object of its own
// (as another program would read them).
std::vector<double> storedPicks(const RefractionFixture& f, int64_t shot)
{
    std::vector<double> picks;
    capture([&] {
        auto other = std::make_shared<Program_Merge>("LineA", f.root);
        auto g = Gather::instance();
        other->gather(g, static_cast<long>(shot), true, "Shot");
        for (int i = 0; i < g->traceCount(); ++i)
            picks.push_back(pickOf(g, i));
    });
    return picks;
}

// The picker's stream set to one "Set pick value" item writing `value`, the batch started as the
// user starts it, and the item removed again, so that the display shows the merge's picks.
void launchSetValueBatch(RefractionSeismicWidget& picker, const QString& value)
{
    picker.m_streamEditor->add("StreamItem_UI_PickerSetValue", true);
    auto item = std::dynamic_pointer_cast<StreamItem_UI_PickerSetValue>(picker.m_streamEditor->m_sequence->m_items.back());
    ASSERT_TRUE(item);
    item->editorWidget();
    // Typed as the user types it.
    item->m_leValue->clear();
    QTest::keyClicks(item->m_leValue, value);
    QTest::keyClick(item->m_leValue, Qt::Key_Return);
    item->getParametersFromWidgets();
    ASSERT_EQ(item->m_parameters->value_get("Value", ""), value.toStdString());
    ModalDriver driver;
    driver.press("Run batch job", "OK");
    picker.launchBatch();
    driver.finish();
    picker.m_streamEditor->delete_all();
    // The shown gather read again from the merge as it stands before the batch runs: the item
    // changed the window's copy only.
    loadID(picker, "1001");
}

} // namespace

// A batch that the window itself started writes picks in a process of its own. Its finished event
// makes the open picker and a delay-time model opened in the same window read the merge again:
// both show the batch's picks without reopening. A hand pick made on a copy read before a later
// batch first reads the stored picks again, shows them and asks; written over, only the hand
// pick replaces the stored one, and every other pick of the batch stays.
TEST(PickingWindowBatch, BatchPicksReachTheOpenWindowAndAStaleSaveKeepsThem)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    QuandorAppData::singleton().suggestions_set(false);
    capture([&] { saveModel(*f.merge(), "M", 1); });
    TabbedWindow window(f.options(), false);
    window.resize(1300, 900);
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        answerPlacement(driver, InTab);
        capture([&] {
            window.add_picker(nullptr);
            window.add_delaytime(std::string("M"));
        });
        driver.finish();
    }
    auto pickers = window.findChildren<RefractionSeismicWidget*>();
    auto models = window.findChildren<DelayTimeWidget*>();
    ASSERT_EQ(pickers.size(), 1);
    ASSERT_EQ(models.size(), 1);
    RefractionSeismicWidget& picker = *pickers[0];
    DTPickQCWidget& qc = *models[0]->m_pickQCWidget;
    auto qcPicks = [&](int64_t shot) {
        capture([&] { emit f.merge()->ipc_selectShot("LineA", shot); });
        std::vector<double> picks;
        if (qc.m_currentObject)
            for (int i = 0; i < qc.m_currentObject->traceCount(); ++i)
                picks.push_back(pickOf(qc.m_currentObject, i));
        return picks;
    };
    // Both read the merge before the batch: nothing is picked.
    window.m_tabsMain->setCurrentWidget(&picker);
    capture([&] { loadID(picker, "1001"); });
    ASSERT_TRUE(picker.m_gather);
    ASSERT_EQ(picker.m_gather->traceCount(), 24);
    EXPECT_LT(pickOf(picker.m_gather, 3), 0);
    const auto unpicked = qcPicks(1000);
    ASSERT_EQ(unpicked.size(), 24u);
    EXPECT_LT(*std::max_element(unpicked.begin(), unpicked.end()), 0);

    RecordingStarter starter;
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto runBatch = [&](const QString& value, double before) {
        capture([&] { launchSetValueBatch(picker, value); });
        EXPECT_FLOAT_EQ(pickOf(picker.m_gather, 0), static_cast<float>(before));
        const HomeAt home(f.root);
        const RunnerResult run = runRunner(nullptr, reader);
        EXPECT_EQ(run.status, 0) << run.out.substr(0, 5000);
        return finishedUpdate(run);
    };
    auto finished = runBatch("77.5", -9999);
    ASSERT_TRUE(finished);
    ASSERT_EQ(storedPicks(f, 1001), std::vector<double>(24, 77.5));

    // The finished event: the picker shows the batch's picks, as does the model's pick check.
    capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
    ASSERT_TRUE(picker.m_gather);
    ASSERT_EQ(picker.m_gather->traceCount(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(pickOf(picker.m_gather, i), 77.5f) << i;
    EXPECT_EQ(qcPicks(1000), std::vector<double>(24, 77.5));
    const QImage shown = showAndGrab(&window, "PickerAfterTheBatch");
    EXPECT_FALSE(shown.isNull());

    // A second batch whose finished event this window does not get: its copy is from before it.
    ASSERT_TRUE(runBatch("55.5", 77.5));
    ASSERT_EQ(storedPicks(f, 1001), std::vector<double>(24, 55.5));
    ASSERT_EQ(storedPicks(f, 1002), std::vector<double>(24, 55.5));
    EXPECT_FLOAT_EQ(pickOf(picker.m_gather, 5), 77.5f);

    // "W" kills the pick of one trace: the save finds the stored picks changed, shows them, asks.
    window.show();
    showAndGrab(&window, "PickerBeforeTheStaleSave");
    const int killed = 5;
    const int64_t killedCounter = headerOf(picker.m_gather, killed, "Trace", "Counter");
    ModalDriver asked;
    QString question;
    asked.expect("Stored picks changed", [&](QWidget* dialog) {
        for (auto* label : dialog->findChildren<QLabel*>())
            question += label->text();
        // The window shows the stored picks while it asks.
        EXPECT_FLOAT_EQ(pickOf(picker.m_gather, 0), 55.5f);
        ModalDriver::clickButton(dialog, "Yes");
    });
    pressOver(picker, Qt::Key_W, killed, 50);
    asked.finish();
    EXPECT_TRUE(question.contains("changed after this window read them")) << question.toStdString();
    const auto after = storedPicks(f, 1001);
    ASSERT_EQ(after.size(), 24u);
    int hand = -1;
    for (int i = 0; i < 24; ++i)
        if (headerOf(picker.m_gather, i, "Trace", "Counter") == killedCounter)
            hand = i;
    ASSERT_GE(hand, 0);
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(after[size_t(i)], i == hand ? -9999.0f : 55.5f) << i;
    EXPECT_EQ(storedPicks(f, 1002), std::vector<double>(24, 55.5));
    EXPECT_EQ(storedPicks(f, 1000), std::vector<double>(24, 55.5));
    EXPECT_FLOAT_EQ(pickOf(picker.m_gather, hand), -9999.0f);
    showAndGrab(&window, "PickerAfterTheStaleSave");
    // The picture: the pick colour at 55.5 ms on the batch's traces, none on the killed one.
    const QImage plot = showAndGrab(picker.m_gatherPlot, "PickedAfterTheStaleSave");
    QColor pickColour;
    for (const auto& entry : picker.m_wiggles->m_pickEntries)
        if (entry->m_column == "Pick_User")
            pickColour = entry->m_color;
    ASSERT_TRUE(pickColour.isValid());
    const QPoint inPlot = surface(picker)->mapTo(picker.m_gatherPlot, QPoint(0, 0));
    auto markedAt = [&](int trace) {
        const QPoint at = pixelOf(picker, picker.m_gather->getTrace(trace, false)->m_worldX, 55.5) + inPlot;
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy)
                if (plot.rect().contains(at + QPoint(dx, dy)) && plot.pixelColor(at + QPoint(dx, dy)) == pickColour)
                    return true;
        return false;
    };
    EXPECT_FALSE(markedAt(hand));
    EXPECT_TRUE(markedAt(hand == 0 ? 1 : 0));
    EXPECT_TRUE(markedAt(hand == 12 ? 13 : 12));

    // A third batch, then "Reload all" of the navigation: the picker shows its picks.
    ASSERT_TRUE(runBatch("33.25", 55.5));
    QPushButton* reloadAll = nullptr;
    for (auto* button : picker.m_navWidget->findChildren<QPushButton*>())
        if (button->text() == "Reload all")
            reloadAll = button;
    ASSERT_NE(reloadAll, nullptr);
    capture([&] { QTest::mouseClick(reloadAll, Qt::LeftButton); });
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(pickOf(picker.m_gather, i), 33.25f) << i;
}
#endif
