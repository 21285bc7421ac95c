// The main program in-process: the window each launch code opens, its size and title, what the
// window is given, the exit status, the single-instance guards and the start-up steps.

#include "AppTestSupport.h"
#include "Capture.h"
#include "FileContents.h"
#include "ProgramChild.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "MainWindow.h"
#include "QuandorMain.h"

#include "Project/BasicQuandorAppWidget.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/RunGuard.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/WindowPlacement.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The cast is unchecked, so the test binary must have created a QApplication, not a plain
// QCoreApplication, before a test calls this.
QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

// Puts the test binary's own path in front, as argv[0] would be. One code therefore makes a list
// of two, which is why the expected output further down reads "argc 2" with the code as "n 1".
QStringList argumentsOf(const QStringList& codes)
{
    return QStringList{QCoreApplication::applicationFilePath()} + codes;
}

// run() with its standard output and standard error.
struct RunResult {
    // A value that no test here expects, so a status that was never assigned cannot pass for 0, 1
    // or 7.
    int status = -100;
    std::string out;
    std::string err;
};

// run() executes in this process and blocks until it is done, so whatever closes a window or
// answers a message box has to be set up by the caller beforehand.
RunResult runWith(const QStringList& codes)
{
    RunResult r;
    // Standard error goes through gtest's capture while capture() takes standard output. gtest
    // allows one capture of standard error at a time, so calls of runWith cannot be nested.
    testing::internal::CaptureStderr();
    const Captured c = capture([&] { r.status = QuandorMain::run(app(), argumentsOf(codes)); });
    r.err = testing::internal::GetCapturedStderr();
    r.out = c.out;
    return r;
}

// A child program holding the single-instance claim of the key until its input closes.
struct GuardHolder {
    // Waits up to 60 seconds for the child to report its claim. A timeout leaves claimed false
    // instead of failing the test, so callers assert claimed before they rely on the key being
    // held.
    explicit GuardHolder(const QString& key)
    {
        process.start(standinPath(), {"--guard", key});
        std::string out, err;
        claimed = QTest::qWaitFor([&] { return childPrinted(process, out, err, "tryToRun 1"); }, 60000);
    }
    // The closed input is what tells the child to end; the kill is for a child that still runs 60
    // seconds later. Until this destructor runs, the claim stays with the child.
    ~GuardHolder()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            process.kill();
    }
    QProcess process;
    bool claimed = false;
};

// Whether a process of that environment's guard scope holds the key's claim (the stand-in looks,
// without claiming it).
bool heldInScope(const QProcessEnvironment& env, const QString& key)
{
    // The guard's scope comes from the environment, and a child process can be given another one
    // without changing what the guards of this process see.
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(standinPath(), {"--probe", key});
    // Only this exact output counts as held. A probe that cannot start or runs past Child::Bound
    // gives false too.
    return probe.waitForFinished(Child::Bound) && probe.readAllStandardOutput() == "isAnotherRunning 1\n";
}

} // namespace

TEST(MainProgram, WithoutArgumentTheProjectWindowOpensAndCloses)
{
    RecordingFactories factories({""});
    // Filled from inside the window's loop while run() blocks, and checked after it returned. The
    // window is destroyed by then, so table is compared with null and not dereferenced.
    QImage picture;
    QSize size;
    QString title;
    SimpleTableWidget* table = nullptr;
    // The real project window, closed once shown as its close button does.
    WindowFactory& project = QuandorMain::factories()[0];
    // factories() is the list this test changes, so the real builder is taken from
    // programFactories() and kept in a local that the replacement can call.
    const auto real = QuandorMain::programFactories()[0].make;
    // Captures locals of this test by reference, so it may be called only while the test body
    // runs, which holds for the runWith() below.
    project.make = [&](const WindowRequest& r) -> QWidget* {
        auto* w = static_cast<BasicQuandorAppWidget*>(real(r));
        // w is captured by value because the builder has returned, and its local pointer is gone,
        // by the time the window is exposed. The references point to locals of the test, which
        // outlive the loop.
        whenExposed(w, [&, w] {
            size = w->size();
            title = w->windowTitle();
            table = w->mergeTableWidget();
            picture = showAndGrab(w, "project_window");
            if (table) {
                // The header knows its position in its own coordinates, while the picture covers
                // the whole window, so its corner is mapped to the window first.
                const QRect header(table->horizontalHeader()->mapTo(w, QPoint(0, 0)), table->horizontalHeader()->size());
                expectDrawn(picture, header, w->palette().color(QPalette::Window));
            }
            // Without this the window would stay open and runWith() would not return.
            w->close();
        });
        return w;
    };
    const RunResult r = runWith({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(size, QSize(1100, 700));
    EXPECT_EQ(title, "Quandor - Ostrelka ");
    EXPECT_NE(table, nullptr);
    EXPECT_FALSE(picture.isNull());
    // The line is printed by the destructor and caught while run() was still running, so the
    // window was destroyed before run() returned and not just hidden.
    EXPECT_NE(r.out.find("BasicQuandorAppWidget::~BasicQuandorAppWidget()"), std::string::npos) << r.out;
}

TEST(MainProgram, StartUpSetsNamesIconSuggestionsAndColourScales)
{
    QuandorAppData& data = QuandorAppData::singleton();
    const std::string defaultsFile = data.m_home + "/quandor_defaults.ds";
    // Stored as off first, so that the "1" read back below can come only from startup().
    data.defaults_get()->value_put(WG::SuggestionsOn, "0");
    data.defaults_save();
    // A scale of the user's own in the folder of the built-in ones; the last check of the test
    // shows that two starts leave its bytes as they were.
    const std::string userScale = data.path_QuandorSubPath("ColorScales") + "/MyOwn.csv";
    std::ofstream(userScale) << "0,0,0\n255,255,255\n";

    capture([] { QuandorMain::startup(app()); });
    // Windows of the program open inside the screen; the other tests here record the sizes the
    // program asks for, so the placement goes again.
    EXPECT_TRUE(WindowPlacement::installed());
    WindowPlacement::install(false);
    EXPECT_EQ(QCoreApplication::applicationName(), "Quandor");
    EXPECT_EQ(QCoreApplication::organizationName(), "Ostrelka");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // Read from the file and not from the store in memory, so that the check covers the saving as
    // well as the setting.
    auto stored = QuandorFileSystem::singleton().dataStore_read(defaultsFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value_get(WG::SuggestionsOn), "1");

    // Already on: the shared file is not written again.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Sets the access and modification times to 1000000000 seconds, a moment in the past. A write
    // by the second startup() would move st_mtim to the present, while an untouched file keeps the
    // number compared below.
    ASSERT_EQ(utimensat(AT_FDCWD, defaultsFile.c_str(), old, 0), 0);
    capture([] { QuandorMain::startup(app()); });
    struct stat after {};
    ASSERT_EQ(stat(defaultsFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);

    int scales = 0;
    for (const auto& e : fs::directory_iterator(data.path_QuandorSubPath("ColorScales"))) {
        // The user's file is left out, so the 11 expected below counts the built-in scales alone.
        if (e.path().extension() == ".csv" && e.path().filename() != "MyOwn.csv") {
            ++scales;
            EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        }
    }
    EXPECT_EQ(scales, 11);
    EXPECT_EQ(readFile(userScale), "0,0,0\n255,255,255\n");
}

TEST(MainProgram, StartsInPairsNeverLeaveAShortOrDamagedFile)
{
    // The built-in scale files as a start writes them.
    capture([] { QuandorMain::startup(app()); });
    WindowPlacement::install(false);
    std::map<std::string, std::string> reference;
    for (const auto& e : fs::directory_iterator(QuandorAppData::singleton().path_QuandorSubPath("ColorScales")))
        reference[e.path().filename().string()] = readFile(e.path().string());
    // A lower bound, not an exact count: the folder is shared with the other tests, so MyOwn.csv
    // may be in it as well. The comparison at the end of the loop skips that name for the same
    // reason.
    ASSERT_GE(reference.size(), 11u);

    // The children get a home and a data root of their own, apart from the folder the reference
    // was read from. All ten pairs share these two, so later pairs meet the files that earlier
    // ones left.
    TempDir home;
    TempDir root;
    QProcessEnvironment env = childEnvironment(home.str(), root.str(), freeLoopbackPort());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string defaultsFile = home.str() + "/quandor_defaults.ds";
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE(pair);
        // Pair 0 is the first start in this home and has no defaults file to switch off yet.
        if (pair > 0) {
            // Off again, so that both starts of the pair write the defaults.
            auto stored = QuandorFileSystem::singleton().dataStore_read(defaultsFile);
            stored->value_put(WG::SuggestionsOn, "0");
            QuandorFileSystem::singleton().dataStore_save(defaultsFile, stored);
        }
        QProcess a, b;
        for (QProcess* p : {&a, &b}) {
            p->setProcessEnvironment(env);
            p->start(QUANDOR_STARTUP_PROBE, QStringList());
            ASSERT_TRUE(p->waitForStarted(60000));
        }
        // Released together.
        a.write("go\n");
        b.write("go\n");
        for (QProcess* p : {&a, &b}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        }
        // Starts as true, so the check below passes only if the read itself reports the file as
        // undamaged.
        bool damaged = true;
        auto stored = QuandorFileSystem::singleton().dataStore_readChecked(defaultsFile, damaged);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(damaged);
        EXPECT_EQ(stored->value_get(WG::SuggestionsOn, ""), "1");
        // Compared byte for byte after each pair, so a shortened file is caught in the pair that
        // produced it, which SCOPED_TRACE names.
        for (const auto& [name, bytes] : reference) {
            if (name == "MyOwn.csv")
                continue;
            EXPECT_EQ(readFile(root.str() + "/ColorScales/" + name), bytes) << name;
        }
    }
}

TEST(MainProgram, SegyMapEditorOpensInAMainWindowShell)
{
    RecordingFactories factories;
    const RunResult r = runWith({"LCSegyMapEditor"});
    EXPECT_EQ(r.status, 0);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // The lines are matched as one string, so their order and adjacency count too. Argument 0 is
    // the program's path and argument 1 the code, hence argc 2 on both lines.
    EXPECT_NE(r.out.find("main  n 0 argc 2 arg " + program + "\nmain  n 1 argc 2 arg LCSegyMapEditor\nmain content ptr "),
              std::string::npos) << r.out;
    ASSERT_EQ(factories.opened.size(), 1u);
    EXPECT_EQ(factories.opened[0].code, "LCSegyMapEditor");
    EXPECT_TRUE(factories.opened[0].inShell);
    EXPECT_EQ(factories.opened[0].size, QSize(1300, 900));
    EXPECT_EQ(factories.opened[0].title, "SEG-Y Header Map Editor");
}

TEST(MainProgram, ParameterisedWindowsGetTheExecutionData)
{
    QuandorAppData& data = QuandorAppData::singleton();
    auto saved = DataStore::instance();
    saved->value_put(WG::Merge_Name, "m1");
    saved->value_put(WG::QuandorPath, data.m_quandorPath);
    // A key besides the merge name and the path, to show that the window receives the store as it
    // was saved and not a selection of known fields.
    saved->value_put("Extra", "kept");
    struct Case {
        std::string code;
        QSize size;
    };
    for (const Case& c : {Case{"LCRefractionProject", {1100, 700}}, Case{"LCSWIMainWindow", {1300, 1000}}}) {
        SCOPED_TRACE(c.code);
        unsetenv(QuandorAppData::ExecutionDataVariable);
        data.executionData_Save(saved);
        // Cleared again after the save, so run() cannot pick the data up through the environment
        // of this process.
        unsetenv(QuandorAppData::ExecutionDataVariable);
        // Made anew for each case, so opened holds the window of this case alone and its size must
        // be 1.
        RecordingFactories factories;
        const RunResult r = runWith({QString::fromStdString(c.code)});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("main a.exec = 0"), std::string::npos);
        ASSERT_EQ(factories.opened.size(), 1u);
        // An assertion and not an expectation, because the lines below dereference the pointer.
        ASSERT_TRUE(factories.opened[0].request.executionData);
        EXPECT_EQ(factories.opened[0].request.executionData->value_get("Extra", ""), "kept");
        EXPECT_EQ(factories.opened[0].request.executionData->value_get(WG::Merge_Name, ""), "m1");
        EXPECT_EQ(factories.opened[0].size, c.size);
        EXPECT_FALSE(factories.opened[0].inShell);
    }

    // The image project manager: data path first, a missing image name empty, an empty title.
    auto image = DataStore::instance();
    image->value_put(WG::QuandorPath, "/data/root");
    data.executionData_Save(image);
    unsetenv(QuandorAppData::ExecutionDataVariable);
    RecordingFactories factories;
    const RunResult r = runWith({"LCImageProject"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(factories.opened.size(), 1u);
    EXPECT_EQ(factories.opened[0].request.dataPath, "/data/root");
    EXPECT_EQ(factories.opened[0].request.imageName, "");
    EXPECT_TRUE(factories.opened[0].inShell);
    EXPECT_EQ(factories.opened[0].size, QSize(1300, 900));
    EXPECT_EQ(factories.opened[0].title, "");
}

namespace {

// The guarded windows as they open, return their loop and let the next argument open, each
// claim given up once its window went: by itself, and beside the user's running program.
void expectGuardedWindowsReturnTheirLoopAndOpenTheNextArgument()
{
    {
        // Stands in a block of its own, so that this recorder is gone before the second one is
        // made below.
        RecordingFactories factories;
        const RunResult r = runWith({"LCUpholeProjectWidget"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("main a.exec = 0"), std::string::npos) << r.out;
        ASSERT_EQ(factories.opened.size(), 1u);
        EXPECT_EQ(factories.opened[0].size, QSize(1100, 700));
        // Released once the window went.
        RunGuard again("LCUpholeProjectWidget");
        // The claim can be taken here only if run() gave it up. It is released at once, so that
        // the next run with this key finds it free.
        EXPECT_TRUE(again.tryToRun());
        again.release();
    }
    // What the launching window saved for the surface-wave window.
    QuandorAppData::singleton().executionData_Save(DataStore::instance());
    unsetenv(QuandorAppData::ExecutionDataVariable);
    RecordingFactories factories;
    // Only the second window gets an exit code of its own. The status 7 below thus shows that
    // run() went on past the first window and returned the status of the last.
    factories.exitCodes = {{"LCSWIMainWindow", 7}};
    const RunResult r = runWith({"LCGravityProjectWidget", "LCSWIMainWindow"});
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(factories.opened.size(), 2u);
    EXPECT_EQ(factories.opened[0].code, "LCGravityProjectWidget");
    EXPECT_EQ(factories.opened[1].code, "LCSWIMainWindow");
    // The key of the claim differs from the launch code here: LCGravityProjectWidget is guarded by
    // "GravityProjectWindow". A guard on the code would succeed without testing anything.
    RunGuard again("GravityProjectWindow");
    EXPECT_TRUE(again.tryToRun());
    again.release();
}

// A guarded window whose claim another process of the test holds is refused with status 0.
void expectASecondGuardedWindowIsRefusedWithStatusZero()
{
    // code is what run() is given, key is what the holder claims, and text is what the message box
    // must say. Code and key are equal for the uphole window and differ for the gravity window.
    struct Case {
        QString code;
        QString key;
        QString text;
    };
    for (const Case& c : {Case{"LCUpholeProjectWidget", "LCUpholeProjectWidget", "An instance of the uphole manager is already running"},
                          Case{"LCGravityProjectWidget", "GravityProjectWindow", "An instance of the gravity model window is already running"}}) {
        SCOPED_TRACE(c.code.toStdString());
        // Declared first and so destroyed last in each pass: the claim outlives the recorder and
        // the driver, and is given up before the next case starts.
        GuardHolder holder(c.key);
        ASSERT_TRUE(holder.claimed);
        RecordingFactories factories;
        QString title;
        ModalDriver driver;
        // Registered before runWith(), because the box opens inside that call and blocks it. The
        // click on OK is what lets run() go on and return.
        driver.expect(c.text, [&](QWidget* box) {
            title = box->windowTitle();
            ModalDriver::clickButton(box, "OK");
        });
        const RunResult r = runWith({c.code});
        driver.finish();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(title, "Cannot open display");
        EXPECT_NE(r.out.find(" already running\n"), std::string::npos) << r.out;
        // No factory was called, so the refusal comes before a window is built.
        EXPECT_TRUE(factories.opened.empty());
    }
}

} // namespace

// The steps live in a function because the test beside the user's running window goes through them
// a second time.
TEST(MainProgram, GuardedWindowsReturnTheirLoopAndOpenTheNextArgument)
{
    expectGuardedWindowsReturnTheirLoopAndOpenTheNextArgument();
}

TEST(MainProgram, ASecondGuardedWindowIsRefusedWithStatusZero)
{
    expectASecondGuardedWindowIsRefusedWithStatusZero();
}

// A developer runs the suite beside the program: with a gravity project window of the user's own
// open (the built program, offscreen, started without the tests' guard scope, as the user starts
// it), the guarded windows of the tests open, return and are refused as they are by themselves,
// and the user's window keeps its claim until it ends.
TEST(MainProgram, TheGuardedWindowsBesideTheUsersRunningGravityWindow)
{
    TempDir home;
    TempDir root;
    QProcessEnvironment user = childEnvironment(home.str(), root.str(), freeLoopbackPort());
    user.remove(RunGuard::ScopeVariable);
    user.insert("QT_QPA_PLATFORM", "offscreen");
    const QString key = "GravityProjectWindow";
    Child program;
    // A gravity window the user has open already stands beside the tests as well as one of ours.
    const bool usersOwn = heldInScope(user, key);
    // With a window of the user's own holding the claim, a second one would be refused, so none is
    // started and the checks run beside the existing one.
    if (!usersOwn) {
        program.process.setProcessEnvironment(user);
        program.process.start(QUANDOR_LAUNCH, {QUANDOR_PROGRAM, "LCGravityProjectWidget"});
        // Waits for the claim and not for printed output, since the claim is what the steps below
        // have to coexist with.
        ASSERT_TRUE(QTest::qWaitFor([&] { return heldInScope(user, key); }, Child::Bound)) << program.err;
    }

    expectGuardedWindowsReturnTheirLoopAndOpenTheNextArgument();
    expectASecondGuardedWindowIsRefusedWithStatusZero();
    // Neither the releases in the first function nor the refusals in the second may touch the
    // claim held outside the tests' scope.
    EXPECT_TRUE(heldInScope(user, key));
    // Only a window started here is ended; one that the user had open is left running with its
    // claim.
    if (!usersOwn) {
        program.endNormallyBy(SIGINT);
        EXPECT_NE(program.out.find("main a.exec = 0"), std::string::npos) << program.out;
        EXPECT_FALSE(heldInScope(user, key));
    }
}

TEST(MainProgram, AClaimLeftByAKilledProcessDoesNotBlockTheNextStart)
{
    GuardHolder holder("LCUpholeProjectWidget");
    ASSERT_TRUE(holder.claimed);
    ::kill(static_cast<pid_t>(holder.process.processId()), SIGKILL);
    // SIGKILL gives the child no chance to release its claim. Waiting for its end makes sure that
    // the claim is a leftover, not one still held, when run() tries for it.
    ASSERT_TRUE(holder.process.waitForFinished(60000));
    RecordingFactories factories;
    const RunResult r = runWith({"LCUpholeProjectWidget"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(factories.opened.size(), 1u);
}

TEST(MainProgram, ACodeWithoutAWindowSaysSoAndEndsWithStatusOne)
{
    // "lcsegymapeditor" is the code of an existing window in lower case, so the list also shows
    // that codes are matched with regard to case.
    const QStringList codes = {"LCVNSMapWidget", "foo", "lcsegymapeditor", "LCMoveoutTrendDisplay",
        "LCMoveoutTrendAzimuthDisplay", "LCPickerWidget", "LCDXDYWidget", "LCVerticalProfiles", "LCAANSMapWidget",
        "LCDelayTimeWidget", "LCUpholeSurveyWidget", "LCSorvaneTrainingWidget"};
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        RecordingFactories factories;
        QString title;
        ModalDriver driver;
        driver.expect("No Quandor window opens for the launch code " + code, [&](QWidget* box) {
            title = box->windowTitle();
            ModalDriver::clickButton(box, "OK");
        });
        const RunResult r = runWith({code});
        driver.finish();
        // Status 1 tells an unknown code from a second instance, which is refused with status 0.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(title, "Cannot open window");
        EXPECT_NE(r.err.find("quandor: no window for launch code " + code.toStdString() + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(factories.opened.empty());
        EXPECT_NE(r.out.find("main  n 1 argc 2 arg " + code.toStdString() + "\n"), std::string::npos);
    }
}

TEST(MainProgram, TheGeophysicistOpensAMergeManagerFromTheProjectWindow)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok()) << fixture.built.out;
    // The fixture's root becomes the only entry of the list, so the table of the project window
    // has the fixture's merge to show.
    QuandorAppData::singleton().quandorPathList_set({fixture.root});
    unsetenv(QuandorAppData::ExecutionDataVariable);
    {
        auto project = std::make_unique<BasicQuandorAppWidget>();
        project->resize(1100, 700);
        showAndGrab(project.get(), "project_window");
        SimpleTableWidget* t = project->mergeTableWidget();
        ASSERT_GE(t->rowCount(), 1);
        RecordingStarter starter;
        ModalDriver driver;
        // Registered before the event is sent, because sendEvent() handles the event before it
        // returns and the menu can open inside that call.
        driver.triggerMenu("Merge manager window");
        // A point in the first row, in viewport coordinates: 20 pixels from the left and half the
        // row's height down. For a row at 0 with a height of 30 it is (20, 15).
        const QPoint at(20, t->rowViewportPosition(0) + t->rowHeight(0) / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, t->viewport()->mapToGlobal(at));
        QApplication::sendEvent(t->viewport(), &event);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !starter.starts().empty(); }, 20000));
        driver.finish();
        ASSERT_EQ(starter.starts().size(), 1u);
        // The launch code is the only argument. Which merge is meant travels outside the command
        // line, and the second half of the test reads it back as "line".
        EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});
    }
    unsetenv(QuandorAppData::ExecutionDataVariable);

    // The started process: the refraction window (as built today) for that merge.
    std::string merge, path;
    QImage picture;
    // This half needs the program's real windows, so the list is reset first and then only the
    // entry for the refraction window is wrapped.
    QuandorMain::restoreFactories();
    for (WindowFactory& f : QuandorMain::factories()) {
        if (f.code != "LCRefractionProject")
            continue;
        // The init-capture copies the old builder before the assignment replaces it. Captured by
        // reference, f.make would be this lambda itself and the call would never end.
        f.make = [&, real = f.make](const WindowRequest& r) -> QWidget* {
            auto* w = static_cast<TabbedWindow*>(real(r));
            whenExposed(w, [&, w] {
                // Name and path are copied while the window is open, because it must not be read
                // after run() has returned.
                merge = w->m_mergeName;
                path = w->m_quandorPath;
                picture = showAndGrab(w, "refraction_window");
                w->close();
            });
            return w;
        };
    }
    const RunResult r = runWith({"LCRefractionProject"});
    // Reset before the assertion below can leave the test, since the wrapper refers to locals of
    // this body.
    QuandorMain::restoreFactories();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(merge, "line");
    EXPECT_EQ(path, fixture.root);
    ASSERT_FALSE(picture.isNull());
    // The corner pixel serves as the background colour, which is why the picture was asserted to
    // exist first.
    expectDrawn(picture, QRect(QPoint(0, 0), picture.size()), picture.pixelColor(0, 0));
}

TEST(MainWindowShell, TakesKeyboardFocusWhenThePointerEnters)
{
    MainWindow window;
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Showing and activating the window may already have given it the focus. Without this step the
    // last check could pass although the enter event did nothing.
    window.clearFocus();
    ASSERT_FALSE(window.hasFocus());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(window.hasFocus());
}
