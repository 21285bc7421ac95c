// The offset-bin picking window as the user meets it: the merge's offset sorts and fold map, bins
// loaded at their centres, the guide line, stepping keys, picking into the datasets, the
// new-binning request and the window's option and stream files.

#include "RefractionTestSupport.h"

#include "LockWaiters.h"
#include "SteppedChild.h"
#include "PickWriteHolder.h"
#include "StoppedPickWrite.h"

#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Base_Connection.h"
#include "Refraction/DelatXDeltaYPickerWidget.h"
#include "Graphics/MouseClickUIH.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/WaitingPicks.h"
#include "Shared/Utf8.h"
#include "Shared/Tables/Table.h"
#include "Shared/Project/QuandorAppData.h"
#include "Stream/StreamEditorWidget.h"

#include "Job/QtUDP_Sender.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QUdpSocket>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Every test of this executable may create the event receiver. Before any does, events are
// pointed at a free loopback port of this process's own, so that no other process's datagrams
// reach the windows under test and the tests' own reach no one else.
const uint16_t EventPort = [] {
    uint16_t port = 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    if (port)
        ::setenv("QUANDOR_EVENT_DESTINATION", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    return port;
}();

// Writes the merge's offset sort of bin size 100 through the connection, as the sort job does.
void writeSort(const std::shared_ptr<Program_Merge>& merge, int32_t maxOffset = 2000)
{
    TempDir staging;
    capture([&] {
        auto manager = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", staging.str(), 100, maxOffset, true);
        auto c = merge->connector_get(0);
        for (int64_t row = 0; row < RefractionFixture::ShotCount; ++row) {
            // As the sort job does: the merge's geometry on the connection's gather.
            auto g = c->gather(row, false, "Shot");
            merge->geometry_Shot()->updateGather(g, true, false, false);
            merge->geometry_Station()->updateGather(g, true, false, false);
            g->computeOffsetAndAzimuth(false);
            manager->append(g);
        }
        manager->flush(0);
        c->dxdy_create(manager, "");
    });
}

struct OffsetBins {
    RefractionFixture f;
    std::shared_ptr<Program_Merge> merge;
    std::unique_ptr<DelatXDeltaYPickerWidget> w;
    explicit OffsetBins(bool withSort = true, int index = 1)
    {
        capture([&] { merge = f.merge(); });
        if (withSort)
            writeSort(merge);
        capture([&] { w = std::make_unique<DelatXDeltaYPickerWidget>(merge, index, true); });
        w->resize(1500, 900);
    }
    void key(int k, int trace = 0, double time = 0)
    {
        w->m_keyUIH->m_Key = k;
        w->m_keyUIH->m_WorldX = trace >= 0 && w->m_processedGather && w->m_processedGather->traceCount() > trace
                                    ? w->m_processedGather->getTrace(trace, false)->m_worldX
                                    : 0;
        w->m_keyUIH->m_WorldY = time;
        capture([&] { w->handleKeyClick(w->m_keyUIH.get()); });
    }
    // Binds the letter to the action in the hot-key panel; the binding is the user's, kept for
    // the process, so the destructor puts the letter's action back.
    int bind(const QString& action, int letter = Qt::Key_X)
    {
        auto* combo = w->m_hotKeys->m_keyCombos[size_t(letter - Qt::Key_A)];
        m_bound.emplace_back(combo, combo->currentText());
        combo->setCurrentText(action);
        return letter;
    }
    ~OffsetBins()
    {
        for (auto it = m_bound.rbegin(); it != m_bound.rend(); ++it)
            it->first->setCurrentText(it->second);
    }
    std::vector<std::pair<ComboStringList*, QString>> m_bound;
};

QString readout(DelatXDeltaYPickerWidget& w, double x, double y)
{
    w.m_foldMoveUIH->m_WorldX = x;
    w.m_foldMoveUIH->m_WorldY = y;
    w.handleMouseMoveFold(w.m_foldMoveUIH.get());
    return w.m_foldLabel->text();
}

} // namespace

TEST(OffsetBinPicker, ListsTheSortDrawsItsFoldMapAndLoadsBinCentres)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    ASSERT_EQ(w.m_binningCombo->count(), 1);
    EXPECT_EQ(w.m_binningCombo->currentText(), "binsize_100____offset_2000");
    ASSERT_TRUE(w.m_foldMap);
    EXPECT_EQ(w.m_foldMap->m_binSize, 100);
    // The first guide line: east-west through the middle northing over both tables.
    EXPECT_DOUBLE_EQ(w.m_guideLine->m_x1, RefractionFixture::shotX(2));
    EXPECT_DOUBLE_EQ(w.m_guideLine->m_x2, RefractionFixture::stationX(RefractionFixture::StationCount - 1));
    EXPECT_DOUBLE_EQ(w.m_guideLine->m_y1, 10);
    EXPECT_DOUBLE_EQ(w.m_guideLine->m_y2, 10);

    // A click anywhere in a bin loads the bin's centre.
    w.m_foldClickUIH->m_WorldX = 149;
    w.m_foldClickUIH->m_WorldY = -51;
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { capture([&] { w.handleMouseClickFold(w.m_foldClickUIH.get()); }); }), 200);
    EXPECT_EQ(w.m_binDX, 100);
    EXPECT_EQ(w.m_binDY, -100);
    EXPECT_EQ(w.m_binLabel->text(), "<font color=blue>DX=100.0   DY=-100.0  Offset=141.4</font>");
    // Half-way goes away from the origin on both sides of zero.
    for (const auto& [x, y, cx, cy] : {std::tuple{150.0, -150.0, 200.0, -200.0}, std::tuple{-50.0, 50.0, -100.0, 100.0}}) {
        capture([&] { w.loadGather(x, y); });
        EXPECT_EQ(w.m_binDX, cx) << x;
        EXPECT_EQ(w.m_binDY, cy) << y;
    }
    EXPECT_EQ(readout(w, 0, 100), "<font color=blue>Offset = 100   Azimuth = 90</font>");
    EXPECT_EQ(readout(w, 0, -100), "<font color=blue>Offset = 100   Azimuth = -90</font>");
    EXPECT_EQ(readout(w, -100, 0), "<font color=blue>Offset = 100   Azimuth = 180</font>");
    EXPECT_EQ(readout(w, 0, 0), "<font color=blue>Offset = 0   Azimuth = 0</font>");

    // Bin (100, 0) holds the two nearest stations of the first shot.
    capture([&] { w.loadGather(120, 10); });
    ASSERT_TRUE(w.m_processedGather);
    EXPECT_EQ(w.m_rawGather->traceCount(), 2);
    const QImage picture = showAndGrab(&w, "OffsetBins");
    const QRect fold(w.m_foldPlot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_foldPlot->m_painter->size());
    expectDrawn(picture, fold.adjusted(5, 5, -5, -5), Qt::white);
    const QRect gather(w.m_gatherPlot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_gatherPlot->m_painter->size());
    expectDrawn(picture, gather.adjusted(5, 5, -5, -5), Qt::white);
}

TEST(OffsetBinPicker, RadiusGuideLineAndStepKeys)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    for (const auto& [typed, shown] : {std::pair{"0.5", "1"}, std::pair{"abc", "200"}, std::pair{"50", "50"}}) {
        w.m_radiusEdit->setText(typed);
        capture([&] { w.loadGather(120, 10); });
        EXPECT_EQ(w.m_radiusEdit->text(), shown) << typed;
    }
    // Arrow keys clamp the radius to 200..10000 and move the line.
    w.m_radiusEdit->setText("50");
    const double y = w.m_guideLine->m_y1;
    b.key(Qt::Key_Left);
    EXPECT_EQ(w.m_radiusEdit->text(), "200");
    EXPECT_NEAR(std::abs(w.m_guideLine->m_y1 - y), 100, 1e-9);
    w.m_radiusEdit->setText("50000");
    b.key(Qt::Key_Right);
    EXPECT_EQ(w.m_radiusEdit->text(), "10000");
    const double x1 = w.m_guideLine->m_x1;
    const double length = w.m_guideLine->m_length;
    for (int k = 0; k < 5; ++k)
        b.key(Qt::Key_Up);
    EXPECT_NEAR(w.m_guideLine->m_x1 - x1, length, 1e-6);

    capture([&] { w.loadGather(149, -51); });
    b.key(b.bind("DXDY - increase DX"));
    EXPECT_EQ(w.m_binDX, 200);
    EXPECT_EQ(w.m_binDY, -100);
    capture([&] { w.loadGather(100, -100); });
    b.key(b.bind("DXDY - decrease DY", Qt::Key_Y));
    EXPECT_EQ(w.m_binDX, 100);
    EXPECT_EQ(w.m_binDY, -200);

    w.m_pickQCWindow->setText("3");
    capture([&] {
        w.loadGather(120, 10);
        w.processGather();
    });
    EXPECT_EQ(w.m_pickQCWindow->text(), "5");
}

TEST(OffsetBinPicker, PicksReachTheDatasetsAndOtherWindows)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    w.m_useGuideLine->setChecked(false);
    capture([&] { w.loadGather(120, 10); });
    ASSERT_TRUE(w.m_processedGather);
    ASSERT_EQ(w.m_processedGather->traceCount(), 2);
    showAndGrab(&w, "BinGather");
    int received = 0;
    QObject::connect(b.merge.get(), &Program_Merge::signal_picks_modified, [&] { ++received; });
    // "A": picks to the right of the first drawn trace at the arrival of station 0.
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { b.key(Qt::Key_A, 0, RefractionFixture::arrival(0)); }), 200);
    EXPECT_EQ(received, 1);
    std::vector<std::pair<int64_t, double>> binPicks;
    for (int i = 0; i < w.m_processedGather->traceCount(); ++i)
        if (pickOf(w.m_processedGather, i) > 0)
            binPicks.emplace_back(headerOf(w.m_processedGather, i, "Station", "StationID"),
                                  pickOf(w.m_processedGather, i));
    ASSERT_FALSE(binPicks.empty());
    // A first-break picking window on the merge loads the shot and shows the same picks.
    std::unique_ptr<RefractionSeismicWidget> picker;
    capture([&] { picker = std::make_unique<RefractionSeismicWidget>(b.merge, "Picker", 1, true); });
    capture([&] { loadID(*picker, "1000"); });
    ASSERT_TRUE(picker->m_gather);
    for (const auto& [station, pick] : binPicks) {
        int found = -1;
        for (int i = 0; i < picker->m_gather->traceCount(); ++i)
            if (headerOf(picker->m_gather, i, "Station", "StationID") == station)
                found = i;
        ASSERT_GE(found, 0) << station;
        EXPECT_DOUBLE_EQ(pickOf(picker->m_gather, found), pick) << station;
    }
}

TEST(OffsetBinPicker, PicksMovesAndKillsMadeElsewhereReachTheChain)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    w.m_useGuideLine->setChecked(false);
    capture([&] { w.loadGather(120, 10); });
    ASSERT_TRUE(w.m_processedGather);
    ASSERT_EQ(w.m_processedGather->traceCount(), 2);
    const auto raw = w.m_rawGather;
    auto stages = [&] {
        return std::vector<std::shared_ptr<Gather>>{w.m_rawGather, w.m_filteredGather, w.m_inputGather,
                                                    w.m_processedGather};
    };

    // Another window picks the whole shot: every stage takes the picks, the bin is not read again.
    auto shot = Gather::instance();
    capture([&] { b.merge->gather(shot, 1000, true, "Shot"); });
    const int pick = shot->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    for (int i = 0; i < shot->traceCount(); ++i) {
        shot->getTrace(i, false)->putHeader_Double(pick, 77);
        shot->getTrace(i, false)->flag_put("PickModified", true);
    }
    capture([&] { b.merge->gather_merge_picks(shot, "Pick_User", true); });
    EXPECT_EQ(w.m_rawGather, raw);
    for (const auto& g : stages())
        for (int i = 0; i < g->traceCount(); ++i)
            EXPECT_DOUBLE_EQ(pickOf(g, i), 77) << i;

    // A moved station: new coordinates in every stage, still without a new read.
    const int64_t station = headerOf(w.m_processedGather, 0, "Station", "StationID");
    capture([&] { b.merge->geometry_moveStation(station, 5, 3, false); });
    EXPECT_EQ(w.m_rawGather, raw);
    for (const auto& g : stages()) {
        const int easting = g->m_dictionary->index_if_exists("Station", "Easting");
        ASSERT_GE(easting, 0);
        bool seen = false;
        for (int i = 0; i < g->traceCount(); ++i)
            if (headerOf(g, i, "Station", "StationID") == station) {
                EXPECT_DOUBLE_EQ(g->getTrace(i, false)->getHeader_Double(easting), 5);
                seen = true;
            }
        EXPECT_TRUE(seen);
    }

    // A station kill reads the bin again.
    capture([&] { b.merge->geometry_kill_stations({station}, true); });
    EXPECT_NE(w.m_rawGather, raw);
    ASSERT_TRUE(w.m_processedGather);
    EXPECT_EQ(w.m_binDX, 100);
    EXPECT_EQ(w.m_binDY, 0);
}

TEST(OffsetBinPicker, TheFirstGuideLineSpansKilledRowsToo)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    std::shared_ptr<Program_Merge> merge;
    capture([&] {
        merge = f.merge();
        // The westernmost shot and the easternmost station are killed: the line still spans them.
        merge->geometry_kill_shot(1002, true);
        merge->geometry_kill_station(1000 + RefractionFixture::StationCount - 1, true);
    });
    std::unique_ptr<DelatXDeltaYPickerWidget> w;
    capture([&] { w = std::make_unique<DelatXDeltaYPickerWidget>(merge, 1, true); });
    EXPECT_DOUBLE_EQ(w->m_guideLine->m_x1, RefractionFixture::shotX(2));
    EXPECT_DOUBLE_EQ(w->m_guideLine->m_x2, RefractionFixture::stationX(RefractionFixture::StationCount - 1));
    EXPECT_DOUBLE_EQ(w->m_guideLine->m_y1, 10);
}

TEST(OffsetBinPicker, NewBinningRecordsTheJobAndTheEventReloadsTheList)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Create new binning", "OK", [](QWidget* dialog) {
            auto edits = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 2);
            edits[0]->setText("50x");
        });
        driver.press("Sort running as a batch job", "OK");
        capture([&] { w.newBinning(); });
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    auto store = lastJobRequest();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->value_get("leBinSize", ""), "50x");
    EXPECT_EQ(store->value_get("lemaxOff", ""), "5000");
    EXPECT_EQ(store->value_get("ClassName", ""), "DxDySort");
    EXPECT_EQ(store->value_get("Merge_Name", ""), "LineA");
    EXPECT_EQ(store->value_get("QuandorPath", ""), b.f.root);

    // A new sort is announced by its job: a malformed datagram changes nothing, the event of any
    // merge reloads the list.
    ASSERT_NE(EventPort, 0);
    writeSort(b.merge, 3000);
    int announced = 0;
    QObject::connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_dxdy_created,
                     [&](const std::string&) { ++announced; });
    QUdpSocket raw;
    const QByteArray junk("\x01\x02not an event", 15);
    raw.writeDatagram(junk, QHostAddress(QHostAddress::LocalHost), EventPort);
    capture([&] { QtUDP_Sender::singleton().send_dxdyCreated("Other"); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_binningCombo->count() == 2; }, 10000));
    EXPECT_EQ(announced, 1);
}

// Batch picking has no job that runs a stream over offset bins: the "Batch picking" tab's button
// and the stream batch both say so, and no job is started (none that would finish having done
// nothing).
TEST(OffsetBinPicker, BatchPickingSaysItIsNotAvailableAndStartsNothing)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    RecordingStarter starter;
    const std::string executionData = QuandorAppData::singleton().m_quandorPath + "/execution.data";
    std::filesystem::remove(executionData);
    QPushButton* button = nullptr;
    for (auto* candidate : w.m_leftTabs->findChildren<QPushButton*>())
        if (candidate->text() == "Start batch picker - test mode")
            button = candidate;
    ASSERT_NE(button, nullptr);
    const QString message = "Batch picking of offset bins is not available: no job runs the stream over "
                            "offset-bin gathers, so nothing was started.";
    for (const std::function<void()>& press :
         std::vector<std::function<void()>>{[&] { button->click(); }, [&] { w.launchBatch(); }}) {
        ModalDriver driver;
        driver.press(message, "OK", [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Batch picking"); });
        capture(press);
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_FALSE(std::filesystem::exists(executionData));
}

TEST(OffsetBinPicker, NumberedWindowsKeepTheirOwnFilesAndADamagedStoreIsSetAside)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = f.merge(); });
    writeSort(merge);
    const std::string options = merge->path_sub("PickerGuiOptions");
    { std::ofstream(options + "/DXDY2.store") << "not a store"; }
    std::unique_ptr<DelatXDeltaYPickerWidget> one, two;
    const auto out = capture([&] {
        one = std::make_unique<DelatXDeltaYPickerWidget>(merge, 1, true);
        two = std::make_unique<DelatXDeltaYPickerWidget>(merge, 2, true);
        one->handleTimer();
        two->handleTimer();
    });
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(std::filesystem::exists(options + "/DXDY2.store.bad"));
    EXPECT_TRUE(std::filesystem::exists(options + "/DXDY1.store"));
    EXPECT_TRUE(std::filesystem::exists(options + "/DXDY2.store"));
    EXPECT_EQ(one->m_streamEditor->m_fileName, merge->path_sub("Streams") + "/DX_DY_Picker_1.stream");
    EXPECT_EQ(two->m_streamEditor->m_fileName, merge->path_sub("Streams") + "/DX_DY_Picker_2.stream");
}

TEST(OffsetBinPicker, WithoutSortsTheSuggestionOffersANewSort)
{
    OffsetBins b(false);
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    EXPECT_EQ(w.m_binningCombo->count(), 0);
    EXPECT_FALSE(w.m_foldMap);
    capture([&] { w.loadGather(100, 0); });
    EXPECT_FALSE(w.m_rawGather);
    ModalDriver driver;
    driver.expect("Suggested next step", [](QWidget* dialog) {
        bool offered = false;
        for (auto* button : dialog->findChildren<QPushButton*>())
            offered |= button->text() == "No Dx/DY sorts exist - create a new sort";
        EXPECT_TRUE(offered);
        dialog->close();
    });
    capture([&] { w.show_suggestions(); });
    driver.finish();
}

// The bin's gather is read by worker threads: while a pick import writes a trace table of the
// merge (a child holding the table folder's lock, as the import's write phase does) the window
// holds the tables first without a wait on its own thread: it shows no gather, says that the
// picks are being written, and reads the bin's gather once the write has ended.
TEST(OffsetBinPicker, ABinsGatherDuringAPickWriteSaysSoAndIsReadOnceItHasEnded)
{
    OffsetBins b;
    auto& w = *b.w;
    const std::string table = traceTableBelow(b.f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w.loadGather(120, 10); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(w.m_rawGather);
    EXPECT_TRUE(w.m_pickNotice->notice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w.m_pickNotice->notice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    capture([&] { read = QTest::qWaitFor([&] { return w.m_rawGather != nullptr; }, 60000); });
    EXPECT_TRUE(read);
    ASSERT_TRUE(w.m_rawGather);
    // The bin's two traces, as it reads with no write about.
    EXPECT_EQ(w.m_rawGather->traceCount(), 2);
    EXPECT_TRUE(w.m_pickNotice->notice().isEmpty()) << Utf8::toStd(w.m_pickNotice->notice());
}

// A trace table of the merge that cannot be read (a stopped import's picks that cannot be put
// back: its journal is damaged) would leave its dataset's traces out of the bin's gather, or show
// them without their picks: the window shows no gather, and its line says why.
TEST(OffsetBinPicker, ABinsGatherOfATableThatCannotBeReadIsNotShownAndTheLineSaysWhy)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    const std::string table = traceTableBelow(b.f.root);
    ASSERT_FALSE(table.empty());
    leaveDamagedPickWrite(table);
    capture([&] { w.loadGather(120, 10); });
    EXPECT_FALSE(w.m_rawGather);
    const QString why = "The gather is not shown, as a dataset's picks cannot be read: " +
                        Utf8::toQt(damagedJournalReason(table));
    EXPECT_EQ(Utf8::toStd(w.m_pickNotice->notice()), Utf8::toStd(why));
    // The line as the user sees it, beside the empty gather.
    const QImage image = showAndGrab(&w, "BinGatherOfAnUnreadableTable");
    ASSERT_TRUE(w.m_pickNotice->isVisible());
    const QRect line(w.m_pickNotice->mapTo(&w, QPoint(0, 0)), w.m_pickNotice->size());
    expectDrawn(image, line, image.pixelColor(line.topLeft()));
}

// A pick made while another run reads every pick of the merge's table (a child's shared hold, as
// an analysis or an export takes it): the bin's gather reads, the key press returns at once
// without waiting on the interface thread, the picks wait through the mouse moves that clear the
// window's pick flags, the line says why, nothing is written meanwhile; once the reading ends they
// are in the table, as a merge opened afresh reads them.
TEST(OffsetBinPicker, APickMadeDuringAReadingWaitsWithoutAStallAndIsSavedOnceItHasEnded)
{
    OffsetBins b;
    ASSERT_TRUE(b.f.ok()) << b.f.built.out;
    auto& w = *b.w;
    w.m_useGuideLine->setChecked(false);
    const std::string table = traceTableBelow(b.f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild reader(pickReadHolding(table));
    ASSERT_EQ(reader.next(), 'L');
    capture([&] { w.loadGather(120, 10); });
    ASSERT_TRUE(w.m_processedGather) << "a reading kept the bin from being read";
    ASSERT_EQ(w.m_processedGather->traceCount(), 2);
    // Drawn, so that the key lands where the user sees the traces.
    showAndGrab(&w, "BinGatherDuringAReading");

    StallMeter meter;
    EXPECT_LT(meter.measure([&] { b.key(Qt::Key_A, 0, RefractionFixture::arrival(0)); }), 200);
    // Picks by shot and station, as the user made them.
    std::map<std::pair<int64_t, int64_t>, double> picked;
    for (int i = 0; i < w.m_processedGather->traceCount(); ++i)
        if (pickOf(w.m_processedGather, i) > 0)
            picked[{headerOf(w.m_processedGather, i, "Shot", "ShotID"),
                    headerOf(w.m_processedGather, i, "Station", "StationID")}] = pickOf(w.m_processedGather, i);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(w.m_waitingPicks->pickCount(), picked.size());
    const QString line = w.m_waitingPicks->notice()->notice();
    EXPECT_TRUE(line.startsWith("The picks of " + Utf8::toQt(table) +
                                " are being read by another run: your picks are not saved yet"))
        << Utf8::toStd(line);
    capture([&] { w.handleMouseMove(w.m_moveUIH.get()); });
    // The window as the user sees it while the picks wait: the line beside the gather's row.
    showAndGrab(&w, "BinPickWaitsDuringAReading");

    // Nothing stored yet: every shot of a merge opened afresh is unpicked.
    const auto stored = [&] {
        std::map<std::pair<int64_t, int64_t>, double> picks;
        auto merge = Program_Merge::instance("LineA", b.f.root);
        for (int shot = 0; merge && shot < RefractionFixture::ShotCount; ++shot) {
            auto g = Gather::instance();
            merge->gather(g, 1000 + shot, true, "Shot");
            for (int i = 0; i < g->traceCount(); ++i)
                if (pickOf(g, i) > 0)
                    picks[{headerOf(g, i, "Shot", "ShotID"), headerOf(g, i, "Station", "StationID")}] = pickOf(g, i);
        }
        return picks;
    };
    EXPECT_TRUE(stored().empty());

    // A child that ended already (it saw the window wait for it) hears nothing: no signal ends the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    reader.tell();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(reader.wait(), 0) << "the window waited for the reading on its own thread";
    bool saved = false;
    capture([&] { saved = QTest::qWaitFor([&] { return w.m_waitingPicks->empty(); }, 60000); });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(w.m_waitingPicks->notice()->notice().isEmpty()) << Utf8::toStd(w.m_waitingPicks->notice()->notice());
    const auto after = stored();
    ASSERT_EQ(after.size(), picked.size());
    for (const auto& [trace, pick] : picked)
        EXPECT_NEAR(after.at(trace), pick, 1e-3) << trace.first << " " << trace.second;
}
