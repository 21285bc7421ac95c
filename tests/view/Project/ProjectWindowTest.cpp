// The start window over two data roots of fixture merges: its listing, the merge menu and the
// launches it records, deletion, the tool buttons, and the event receiver that reloads it.

#include "Capture.h"
#include "TestSupport.h"
#include "ReceiverPort.h"
#include "ViewTest.h"

#include "Project/BasicQuandorAppWidget.h"
#include "Project/IPC_Controller.h"
#include "Job/QtUDP_Sender.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QNetworkInterface>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Exercises the start window on real folders and the event receiver behind it. The window tests
// write merges to two temporary roots, build the window over them, and read back its table, the
// files on disk and the recorded launches. Menus and message boxes block the call that opens them,
// so their answers are queued in a ModalDriver before the action. The receiver tests hand bytes or
// stores directly to the IPC_Controller singleton and count the signals that come out; since that
// singleton lives on between tests, each test listens through its own short-lived Emitted.
void writeMerge(const std::string& root, const std::string& name, const std::shared_ptr<DataStore>& store)
{
    fs::create_directories(fs::path(root) / "Merges" / name);
    QuandorFileSystem::singleton().dataStore_save(root + "/Merges/" + name + "/Description.file", store);
}

// An empty method leaves the key out altogether, which gives a readable description without a
// dataset method. Time is not set here, so its column stays empty unless the caller adds it.
std::shared_ptr<DataStore> description(const std::string& method)
{
    auto store = DataStore::instance();
    if (!method.empty())
        store->value_put(WG::DatasetMethod, method);
    store->value_putInt64(WG::ShotCount, 3);
    store->value_putInt64(WG::StationCount, 50);
    store->value_putInt64(WG::TraceCount, 1500);
    return store;
}

// Reads the cells as display text, so expected rows hold grouped numbers: the stored 1500 comes
// back as "1,500".
std::vector<std::string> row(const std::shared_ptr<Table>& table, size_t r)
{
    std::vector<std::string> cells;
    for (size_t c = 0; c < table->column_count(); ++c)
        cells.push_back(table->getString(r, c));
    return cells;
}

// Writes six merge folders, of which three are listed: A and B of the first root and A of the
// second. S has a method that is not listed, N has none, and D has an unreadable description, so a
// row count of 3 covers all these exclusions at once.
class ProjectWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiverPort();
        r1 = root1.str();
        r2 = root2.str();
        auto a = description("DatasetMethod_PDS");
        a->value_put(WG::Time, "2026-12-01");
        writeMerge(r1, "A", a);
        // Built by hand to lack ShotCount and Time; the listing then shows "-9,999" for the count
        // and an empty time.
        auto b = DataStore::instance();
        b->value_put(WG::DatasetMethod, "DatasetMethod_Seismic");
        b->value_putInt64(WG::StationCount, 50);
        b->value_putInt64(WG::TraceCount, 1500);
        writeMerge(r1, "B", b);
        writeMerge(r2, "A", description("DatasetMethod_HDF5"));
        writeMerge(r2, "S", description("DatasetMethod_Standard"));
        writeMerge(r2, "N", description(""));
        // A description that is not a store is left out; the window stays open.
        fs::create_directories(fs::path(r2) / "Merges" / "D");
        std::ofstream(fs::path(r2) / "Merges" / "D" / "Description.file") << "not a store at all";
        QuandorAppData& data = QuandorAppData::singleton();
        // The roots must be set before the window is built, because the tests expect the rows
        // without calling reload first. Setting them for every test also replaces what the
        // previous one left in the singleton.
        data.path_SetQuandorData(r1);
        data.quandorPathList_set({r1, r2});
        window = std::make_unique<BasicQuandorAppWidget>();
        window->resize(1100, 700);
    }

    // Asks the window again at each call, so a test that reloads or deletes does not go on reading
    // a table it fetched earlier.
    std::shared_ptr<Table> table() const { return window->mergeTable(); }

    // A right click on the table at the point (viewport coordinates).
    void rightClick(const QPoint& pos)
    {
        // The event is sent to the viewport, where item views receive it, and sendEvent returns
        // only after it is handled. A menu that runs inside the handler therefore holds up this
        // call.
        QWidget* viewport = window->mergeTableWidget()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
    }
    // "Delete this merge" from the row's menu, the warning confirmed, the question answered.
    void deleteRow(int r, const QString& answer)
    {
        // The three answers are queued before the right click, which may not return until they are
        // given. Answering "No" still counts as the third one, so the wait for 3 holds for both
        // answers.
        ModalDriver driver;
        driver.triggerMenu("Delete this merge").press("About to delete merge", "OK").press("Delete merge", answer);
        rightClick(rowPoint(r));
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 3; }, 8000));
        driver.finish();
    }
    QPoint rowPoint(int r) const
    {
        // Viewport coordinates, as rightClick expects: a row that starts at y 60 and is 30 high
        // gives the point (20, 75).
        SimpleTableWidget* t = window->mergeTableWidget();
        return QPoint(20, t->rowViewportPosition(r) + t->rowHeight(r) / 2);
    }

    TempDir root1;
    TempDir root2;
    std::string r1;
    std::string r2;
    // Declared after the temporary folders, so it is destroyed before them.
    std::unique_ptr<BasicQuandorAppWidget> window;
};

// What the receiver emitted while it lives.
struct Emitted {
    // Each connection has guard as its context object, so Qt cuts them when this struct dies,
    // although the controller lives on. The lambdas hold this, and the QObject member keeps the
    // struct from being copied away from them.
    Emitted()
    {
        IPC_Controller& ipc = IPC_Controller::singleton();
        QObject::connect(&ipc, &IPC_Controller::ipc_ping, &guard, [this](int64_t n) { pings.push_back(n); });
        QObject::connect(&ipc, &IPC_Controller::ipc_message, &guard, [this] { ++messages; });
        QObject::connect(&ipc, &IPC_Controller::ipc_mergeCreated, &guard,
                         [this](const std::string& m, const std::string& p) { created.push_back({m, p}); });
        QObject::connect(&ipc, &IPC_Controller::ipc_dxdy_created, &guard, [this](const std::string&) { ++dxdy; });
        QObject::connect(&ipc, &IPC_Controller::ipc_jobupdate, &guard, [this](std::shared_ptr<DataStore> ds) {
            // A null store adds 100 instead of 1, so a test that expects exactly one job update
            // also fails when the store is missing.
            jobs += ds ? 1 : 100;
        });
        QObject::connect(&ipc, &IPC_Controller::ipc_datasetsCreated, &guard, [this] { ++datasets; });
    }
    QObject guard;
    std::vector<int64_t> pings;
    int messages = 0;
    std::vector<std::pair<std::string, std::string>> created;
    int dxdy = 0;
    int jobs = 0;
    int datasets = 0;
};

} // namespace

TEST_F(ProjectWindow, ListsTheFourListedMethodsOfEveryDataRoot)
{
    ASSERT_EQ(table()->row_count(), 3u);
    EXPECT_EQ(row(table(), 0), (std::vector<std::string>{"A", r1, "Picks only", "3", "50", "1,500", "2026-12-01"}));
    EXPECT_EQ(row(table(), 1), (std::vector<std::string>{"B", r1, "Seismic", "-9,999", "50", "1,500", ""}));
    EXPECT_EQ(row(table(), 2), (std::vector<std::string>{"A", r2, "HDF5", "3", "50", "1,500", ""}));
    EXPECT_EQ(window->mergeTableWidget()->horizontalHeaderItem(1)->text(), "QuandorData path");

    // A QImage is null when its resource is missing or cannot be decoded, so this covers both for
    // the icons.
    for (const char* icon : {":Images/Wiggles.png", ":Images/Database.png", ":Images/semblance.png", ":Images/34.png",
                             ":Images/Globe.png", ":Images/Delete.png"})
        EXPECT_FALSE(QImage(icon).isNull()) << icon;

    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList titles{"Job monitor", "Model history view", "Quandor modification history", "Tomo model comparison"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), titles[i]);

    const QImage image = showAndGrab(window.get(), "start_window");
    SimpleTableWidget* t = window->mergeTableWidget();
    // Row positions are relative to the table's viewport and the grabbed image to the window,
    // hence the mapping. The reference colour is taken two pixels inside the cell's corner.
    const QPoint cell = t->viewport()->mapTo(window.get(), QPoint(0, t->rowViewportPosition(0)));
    expectDrawn(image, QRect(cell, QSize(t->columnWidth(0), t->rowHeight(0))), image.pixelColor(cell + QPoint(2, 2)));
    // The text of the first row is dark on the light cell.
    bool dark = false;
    // Lightness runs from 0 to 255; one pixel below 100 in the cell is enough to show that text
    // was painted.
    for (int x = cell.x(); x < cell.x() + t->columnWidth(0); ++x)
        for (int y = cell.y(); y < cell.y() + t->rowHeight(0); ++y)
            dark = dark || image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

TEST_F(ProjectWindow, ADataRootWithoutMergesAddsNoRow)
{
    TempDir empty;
    // The new root has no Merges folder at all. SetUp puts the list back to two roots for the next
    // test of this fixture.
    QuandorAppData::singleton().quandorPathList_set({r1, r2, empty.str()});
    window->reload();
    EXPECT_EQ(table()->row_count(), 3u);
}

TEST_F(ProjectWindow, MergeManagerOpensTheMergeInANewMainProgram)
{
    showAndGrab(window.get(), "before_menu");
    // Must exist before the click, as it records the launch that the menu entry causes.
    RecordingStarter starter;
    ModalDriver driver;
    driver.triggerMenu("Merge manager window");
    rightClick(rowPoint(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !starter.starts().empty(); }, 8000));
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});
    // The command line names only the program part to open; which merge to open travels in this
    // file in the current data root, with the name and the path as its only two keys.
    auto store = QuandorFileSystem::singleton().dataStore_read(r1 + "/execution.data");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->value_get(WG::Merge_Name), "A");
    EXPECT_EQ(store->value_get(WG::QuandorPath), r1);
    EXPECT_EQ(store->value_keys().size(), 2u);
    EXPECT_EQ(window->selectedType(), "Picks only");
}

TEST_F(ProjectWindow, RightClickBelowTheLastRowOpensNoMenu)
{
    showAndGrab(window.get(), "below_rows");
    RecordingStarter starter;
    // The point lies 200 pixels below the middle of the last row, so no row is hit and the handler
    // prints row -1 with x 20.
    const Captured c = capture([&] { rightClick(QPoint(20, rowPoint(2).y() + 200)); });
    EXPECT_NE(c.out.find("BasicQuandorAppWidget::context_menu -1 20 "), std::string::npos) << c.out;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(starter.starts().empty());
}

TEST_F(ProjectWindow, DeleteAsksFirstAndRemovesOnlyTheMergeFolder)
{
    showAndGrab(window.get(), "delete");
    const fs::path merge = fs::path(r1) / "Merges" / "B";
    deleteRow(1, "No");
    EXPECT_TRUE(fs::exists(merge));
    EXPECT_EQ(table()->row_count(), 3u);
    deleteRow(1, "Yes");
    EXPECT_FALSE(fs::exists(merge));
    ASSERT_EQ(table()->row_count(), 2u);
    // With B gone, row 1 is A of the second root, recognised by its path because the first root
    // has an A too.
    EXPECT_EQ(row(table(), 1)[1], r2);
}

TEST_F(ProjectWindow, DeleteTakesAShellWordNameLiterallyAndLeavesLinkedFoldersAlone)
{
    TempDir outside;
    fs::create_directories(outside / "kept");
    std::ofstream(outside / "kept" / "data.txt") << "x";
    // Read by a shell, the semicolon would end one command and "touch X" would create a file X.
    // The checks at the end look for that file in the working directory, the root and its Merges
    // folder.
    writeMerge(r1, "a b;touch X", description("DatasetMethod_PDS"));
    fs::create_directory_symlink(outside / "kept", fs::path(r1) / "Merges" / "L");
    // Gives the link target a valid description of a listed method, so only its being a link can
    // keep L out of the table: three fixture rows and the oddly named one make 4.
    QuandorFileSystem::singleton().dataStore_save((outside / "kept" / "Description.file").string(),
                                                  description("DatasetMethod_PDS"));
    window->reload();
    // A merge folder that is a link is not a merge of this root: it is not listed.
    ASSERT_EQ(table()->row_count(), 4u);
    showAndGrab(window.get(), "delete_odd");
    for (const std::string name : {"a b;touch X"}) {
        int r = 0;
        // Searches by name, so the test does not depend on where the new row is sorted in.
        while (table()->getString(static_cast<size_t>(r), 0) != name)
            ++r;
        deleteRow(r, "Yes");
    }
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Merges" / "a b;touch X"));
    EXPECT_TRUE(fs::exists(outside / "kept" / "data.txt"));
    EXPECT_FALSE(fs::exists("X"));
    EXPECT_FALSE(fs::exists(fs::path(r1) / "X"));
    EXPECT_FALSE(fs::exists(fs::path(r1) / "Merges" / "X"));
    EXPECT_EQ(table()->row_count(), 3u);
}

TEST_F(ProjectWindow, ToolButtonsStartTheirWindowsWithEmptyStores)
{
    showAndGrab(window.get(), "tools");
    const std::pair<QString, QString> tools[] = {{"Open SEGY viewer", "LCSegyMapEditor"},
                                                 {"Open uphole survey database", "LCUpholeProjectWidget"}};
    for (const auto& [tip, code] : tools) {
        // A fresh recorder for each button keeps the expected number of starts at 1.
        RecordingStarter starter;
        QToolButton* button = nullptr;
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->toolTip() == tip)
                button = b;
        ASSERT_NE(button, nullptr) << tip.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(starter.starts().size(), 1u);
        EXPECT_EQ(starter.starts()[0].arguments, QStringList{code});
        // Each launch has to overwrite execution.data with an empty store; otherwise a merge
        // chosen earlier would be passed on to the tool.
        EXPECT_TRUE(QuandorFileSystem::singleton().dataStore_read(r1 + "/execution.data")->value_keys().empty());
    }
    RecordingStarter starter;
    window->gravity();
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCGravityProjectWidget"});
}

TEST_F(ProjectWindow, RelaunchWithoutAPriorMpiJobSaysSo)
{
    fs::remove(fs::path(r1) / "zvk_mpi.data");
    ModalDriver driver;
    // The check runs on the open box, since its text is gone once OK closes it.
    driver.press("Cannot relaunch MPI", "OK", [](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("No prior MPI job file exists"));
    });
    window->restart_mpi();
    driver.finish();
}

TEST_F(ProjectWindow, WindowLayoutIsStored)
{
    ModalDriver driver;
    driver.press("Window layout changed", "OK");
    window->window_layout_new();
    driver.finish();
    EXPECT_EQ(QuandorAppData::singleton().defaults_get()->value_get(WG::WindowLayout), "WindowLayoutNew");
    ModalDriver again;
    again.press("Window layout changed", "OK");
    // Storing both layouts in turn means that a value left from before cannot satisfy both checks.
    window->window_layout_standard();
    again.finish();
    EXPECT_EQ(QuandorAppData::singleton().defaults_get()->value_get(WG::WindowLayout), "WindowLayoutStandard");
}

TEST_F(ProjectWindow, MergeCreatedEventReloadsTheTable)
{
    showAndGrab(window.get(), "before_event");
    // The folder is on disk before the other events are sent, so a reload caused by one of them
    // would show up as a fourth row.
    writeMerge(r1, "Field1", description("DatasetMethod_Seismic"));
    EXPECT_EQ(table()->row_count(), 3u);
    // Other events leave the table as it was.
    QtUDP_Sender::singleton().send_ping();
    auto status = DataStore::instance();
    QtUDP_Sender::singleton().send_jobupdate(status);
    Emitted seen;
    // Waits until both events have been handled; only then does an unchanged row count say
    // anything about them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.pings.empty() && seen.jobs > 0; }, 10000));
    EXPECT_EQ(table()->row_count(), 3u);

    testing::internal::CaptureStdout();
    QtUDP_Sender::singleton().send_mergeCreated("Field1", r1);
    const bool arrived = QTest::qWaitFor([&] { return !seen.created.empty(); }, 10000);
    // The capture is ended before the assertion, which may leave the test and would otherwise
    // leave stdout captured.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    EXPECT_NE(out.find("BasicQuandorAppWidget::ipc_mergeCreated() merge Field1"), std::string::npos) << out;
    EXPECT_NE(out.find("BasicQuandorAppWidget::ipc_mergeCreated() path " + r1), std::string::npos) << out;
    ASSERT_EQ(table()->row_count(), 4u);
    bool listed = false;
    for (size_t r = 0; r < table()->row_count(); ++r)
        listed = listed || table()->getString(r, 0) == "Field1";
    EXPECT_TRUE(listed);
    showAndGrab(window.get(), "after_event");
}

// ---- the receiver ------------------------------------------------------------------------------

namespace {

// The 100 is only a starting capacity, as the 30,000-character store below also passes through
// here. The length comes from m_position, the bytes written, and QByteArray copies them, so the
// buffer may go out of scope.
QByteArray storeBytes(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    return QByteArray(reinterpret_cast<const char*>(buffer->m_array), static_cast<int>(buffer->m_position));
}

std::shared_ptr<DataStore> event(const std::string& type)
{
    auto store = DataStore::instance();
    store->value_put(IPC::Event_Type, type);
    return store;
}

} // namespace

TEST(EventReceiver, AcceptsOnlyThisMachinesAddresses)
{
    receiverPort();
    struct Case {
        QHostAddress address;
        bool accepted;
    };
    // Covers loopback as IPv4, as IPv6 and as IPv4 mapped into IPv6, then a documentation address
    // and a null one. The machine's own interface addresses are added as accepted cases below.
    std::vector<Case> cases{{QHostAddress("127.0.0.1"), true}, {QHostAddress("::1"), true}, {QHostAddress("192.0.2.1"), false},
                            {QHostAddress("::ffff:127.0.0.1"), true}, {QHostAddress(), false}};
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        cases.push_back({own, true});
    for (const Case& c : cases)
        EXPECT_EQ(IPC_Controller::sender_accepted(c.address), c.accepted) << c.address.toString().toStdString();
}

TEST(EventReceiver, DispatchesEachEventTypeToItsSignal)
{
    IPC_Controller& ipc = IPC_Controller::singleton();
    Emitted seen;

    auto p = event(IPC::Event_Ping);
    p->value_putInt64(IPC::PingCount, 7);
    // Process id 1 is not this test, so the controller must remember it and report a different
    // sender.
    p->value_putInt32(IPC::PID, 1);
    ipc.handleDatagram(storeBytes(p), QHostAddress::LocalHost);
    ASSERT_EQ(seen.pings, std::vector<int64_t>{7});
    EXPECT_FALSE(ipc.m_samePID);
    EXPECT_EQ(ipc.m_lastPID, 1);

    auto own = event(IPC::Event_PicksModified);
    own->value_putInt32(IPC::PID, static_cast<int32_t>(::getpid()));
    ipc.handleDataStore(own);
    EXPECT_TRUE(ipc.m_samePID);
    EXPECT_EQ(seen.messages, 1);

    // Without a merge name nothing is emitted, yet the event is still processed: its missing PID
    // resets the remembered one to -9999.
    ipc.handleDataStore(event(IPC::Event_DXDYCreated));
    EXPECT_EQ(seen.dxdy, 0);
    EXPECT_EQ(ipc.m_lastPID, -9999);
    ipc.handleDataStore(event(IPC::Event_MergeCreated));
    ASSERT_EQ(seen.created.size(), 1u);
    // A merge event without a path is still emitted, with "Error" in place of the path.
    EXPECT_EQ(seen.created[0].second, "Error");
    ipc.handleDataStore(event(IPC::Event_JobUpdate));
    EXPECT_EQ(seen.jobs, 1);
    ipc.handleDataStore(event(IPC::Event_DatasetsCreated));
    EXPECT_EQ(seen.datasets, 1);

    // Another store version: an empty store, dispatched as a message.
    QByteArray other = storeBytes(event(IPC::Event_Ping));
    // Byte 4 is the first after the four-byte magic, so this raises the version from 1000 to 1001.
    // The result holds no event type and goes out as a plain message, not as a ping.
    other[4] = char(other[4] + 1);
    ipc.handleDatagram(other, QHostAddress::LocalHost);
    EXPECT_EQ(seen.messages, 2);
    EXPECT_EQ(seen.pings.size(), 1u);

    // A big datagram is decoded whole.
    auto big = event(IPC::Event_Ping);
    big->value_put("Filler", std::string(30000, 'x'));
    big->value_putInt64(IPC::PingCount, 9);
    ipc.handleDatagram(storeBytes(big), QHostAddress::LocalHost);
    EXPECT_EQ(seen.pings, (std::vector<int64_t>{7, 9}));
}

TEST(EventReceiver, MalformedOrForeignDatagramsAreDroppedWithOneLine)
{
    IPC_Controller& ipc = IPC_Controller::singleton();
    Emitted seen;
    const QByteArray whole = storeBytes(event(IPC::Event_Ping));
    // Text that is no store, a store cut near its end, one cut inside the magic, an empty
    // datagram, and a whole one from a foreign address.
    const std::pair<QByteArray, QHostAddress> cases[] = {
        {QByteArray("garbage that is no store"), QHostAddress::LocalHost},
        {whole.left(whole.size() - 3), QHostAddress::LocalHost},
        {whole.left(3), QHostAddress::LocalHost},
        {QByteArray(), QHostAddress::LocalHost},
        {whole, QHostAddress("192.0.2.1")},
    };
    for (const auto& [bytes, sender] : cases) {
        // Capturing each case by itself makes the line count apply to one datagram.
        const Captured c = capture([&] { ipc.handleDatagram(bytes, sender); });
        EXPECT_EQ(std::count(c.out.begin(), c.out.end(), '\n'), 1) << c.out;
        EXPECT_NE(c.out.find("dropped"), std::string::npos) << c.out;
    }
    EXPECT_EQ(seen.messages, 0);
    EXPECT_TRUE(seen.pings.empty());
}
