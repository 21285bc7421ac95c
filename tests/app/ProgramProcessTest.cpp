// The built program started through scripts/launch as scripts/run starts it, in a child process
// with the test's own home folder and a data root holding the fixture merge "line": offscreen, and
// on a virtual X display where a person would see it.

#include "AppTestSupport.h"
#include "Capture.h"
#include "FileContents.h"
#include "ProgramChild.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Job/QtUDP_Sender.h"
#include "Shared/RunGuard.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// In milliseconds, as Qt's waits take it. It is an upper limit: a wait returns as soon as its
// condition holds, so a quick run does not pay for it.
constexpr int Bound = 60000;

// Sends "Event_MergeCreated" for "line" to the child's port every 200 ms until it answers.
bool mergeCreatedAnswered(Child& child, uint16_t port, const std::string& root)
{
    const std::string destination = "127.0.0.1:" + std::to_string(port);
    // The test process's own destination comes back after.
    const std::string kept = std::getenv("QUANDOR_EVENT_DESTINATION") ? std::getenv("QUANDOR_EVENT_DESTINATION") : "";
    // Set for the whole loop, so that each send goes to the child's port; the final 1 replaces a
    // value that is already there.
    setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
    bool answered = false;
    // 60000 / 200 allows 300 sends, each followed by a wait of up to 200 ms. Repeating is needed
    // because UDP does not tell the sender about a datagram that came before the child was
    // listening.
    for (int i = 0; i < Bound / 200 && !answered; ++i) {
        capture([&] { QtUDP_Sender::singleton().send_mergeCreated("line", root); });
        answered = QTest::qWaitFor([&] { return child.printed("BasicQuandorAppWidget::ipc_mergeCreated() merge line"); }, 200);
    }
    // An unset variable and an empty one are both kept as "", so both end up unset here.
    if (kept.empty())
        unsetenv("QUANDOR_EVENT_DESTINATION");
    else
        setenv("QUANDOR_EVENT_DESTINATION", kept.c_str(), 1);
    return answered;
}

// Looks for three words in any case, and lets other output pass. "Aborted" fails the check, while
// a warning without these words does not.
void expectCleanStandardError(const std::string& err)
{
    const QString text = QString::fromStdString(err);
    EXPECT_FALSE(text.contains("display", Qt::CaseInsensitive)) << err;
    EXPECT_FALSE(text.contains("abort", Qt::CaseInsensitive)) << err;
    EXPECT_FALSE(text.contains("fatal", Qt::CaseInsensitive)) << err;
}

} // namespace

TEST(Program, OffscreenRunsItsLoopAndEndsCleanlyOnSigterm)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok()) << fixture.built.out;
    TempDir home;
    const uint16_t port = freeLoopbackPort();
    Child child;
    QProcessEnvironment env = childEnvironment(home.str(), fixture.root, port);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.process.setProcessEnvironment(env);
    child.process.start(QUANDOR_LAUNCH, {QUANDOR_PROGRAM});
    // The widgets have to be there before the first event is sent, so this line is awaited first.
    ASSERT_TRUE(child.waitFor("BasicQuandorAppWidget::create_merge_widgets()  current_layout WindowLayoutStandard")) << child.err;
    // Only the running loop of the shown window prints this.
    ASSERT_TRUE(mergeCreatedAnswered(child, port, fixture.root)) << child.out;

    // Left to its default action, SIGTERM would end the process at once. The normal exit with
    // status 0, and the destructor's line checked next, show that the program left its loop and
    // took its window down.
    child.endNormallyBy(SIGTERM);
    EXPECT_NE(child.out.find("BasicQuandorAppWidget::~BasicQuandorAppWidget()"), std::string::npos) << child.out;
    expectCleanStandardError(child.err);
}

TEST(Program, AMissingHomeOrAnUnmakeableDataRootEndsWithOneLineAndStatusOne)
{
    TempDir dir;
    // A plain file where a folder would be needed: "file/root" cannot be made below it, and the
    // system's reason for that is the "Not a directory" in the second expected line.
    writeText((dir / "file").string(), "a file");
    std::filesystem::create_directories(dir / "home");
    struct Case {
        const char* label;
        std::string home;
        std::string root; // empty: QUANDOR_HOME unset
        std::string line;
    };
    const Case cases[] = {
        {"HOME does not exist", dir.str() + "/no-such-home", "",
         "quandor: the home folder \"" + dir.str() + "/no-such-home\" (HOME) does not exist\n"},
        {"QUANDOR_HOME under a file", dir.str() + "/home", dir.str() + "/file/root",
         "quandor: the data folder \"" + dir.str() + "/file/root\" (QUANDOR_HOME) cannot be made: Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QProcessEnvironment env = childEnvironment((dir / "xdg").string(), c.root, freeLoopbackPort());
        // insert() replaces an existing entry, so this has to come after childEnvironment() for
        // the home folder of the case to count.
        env.insert("HOME", QString::fromStdString(c.home));
        if (c.root.empty())
            env.remove("QUANDOR_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        // Started directly and not through the launch script, so that standard error holds the
        // program's own line alone and can be compared as a whole.
        p.start(QUANDOR_PROGRAM, QStringList());
        ASSERT_TRUE(p.waitForFinished(Bound));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const std::string err = p.readAllStandardError().toStdString();
        const std::string out = p.readAllStandardOutput().toStdString();
        // One line, and no report or backtrace on either stream.
        EXPECT_EQ(err, c.line);
        EXPECT_EQ(out.find("ERROR FILE"), std::string::npos) << out;
        EXPECT_EQ(out.find("quandor("), std::string::npos) << out;
    }
    // A refused start must leave nothing behind: neither the missing home nor a data folder in the
    // home that does exist.
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-home"));
    EXPECT_FALSE(std::filesystem::exists(dir / "home" / "QuandorData"));
}

TEST(Program, SigintEndsAGuardedWindowAndReleasesItsClaim)
{
    TempDir home;
    TempDir root;
    Child child;
    QProcessEnvironment env = childEnvironment(home.str(), root.str(), freeLoopbackPort());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.process.setProcessEnvironment(env);
    child.process.start(QUANDOR_LAUNCH, {QUANDOR_PROGRAM, "LCUpholeProjectWidget"});
    // Shows only that the code has arrived, which is why the claim is polled for separately before
    // the signal is sent.
    ASSERT_TRUE(child.waitFor("arg LCUpholeProjectWidget\n")) << child.err;
    // The claim is taken before the window is built.
    ASSERT_TRUE(QTest::qWaitFor([] { RunGuard probe("LCUpholeProjectWidget"); return probe.isAnotherRunning(); }, Bound));

    child.endNormallyBy(SIGINT);
    EXPECT_NE(child.out.find("main a.exec = 0"), std::string::npos) << child.out;
    expectCleanStandardError(child.err);
    // The claim can be taken here only if the child gave it up. Releasing it at once leaves the
    // key free for other tests.
    RunGuard after("LCUpholeProjectWidget");
    EXPECT_TRUE(after.tryToRun());
    after.release();
}

TEST(Program, WithoutADisplayItShowsOnAVirtualXDisplay)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
    // Both are tools of the system and not of the suite, so without them the test is skipped and
    // does not fail.
    if (xvfbRun.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "xvfb-run or xwininfo missing (scripts/install-deps installs xvfb, xauth and x11-utils)";
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok()) << fixture.built.out;
    TempDir home;
    const uint16_t port = freeLoopbackPort();
    Child child;
    QProcessEnvironment env = childEnvironment(home.str(), fixture.root, port);
    // With a display named, the script would have no reason to use a virtual one, and an inherited
    // QT_QPA_PLATFORM could send the windows elsewhere.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    child.process.setProcessEnvironment(env);
    child.process.start(QUANDOR_LAUNCH, {QUANDOR_PROGRAM});
    // Waits for the end of the line, so that the whole line is in child.out when the pattern below
    // is applied.
    ASSERT_TRUE(child.waitFor("Ctrl+C ends it\n")) << child.err;

    // Captures the process id, the display and the XAUTHORITY file, for example "4242", ":99" and
    // "/tmp/auth". Without the multiline option ^ matches only at the start of the text, so this
    // must be the first thing printed.
    static const QRegularExpression where(
        "^scripts/run: no DISPLAY or WAYLAND_DISPLAY: quandor \\(process ([0-9]+)\\) shows its windows on the "
        "virtual X display (\\S+) \\(XAUTHORITY=([^)]+)\\); Ctrl\\+C ends it\n");
    const QRegularExpressionMatch m = where.match(QString::fromStdString(child.out));
    ASSERT_TRUE(m.hasMatch()) << child.out;
    const qint64 pid = m.captured(1).toLongLong();
    // From here on the destructor of Child kills the program too. Killing the direct child alone
    // could leave the program running behind xvfb-run.
    child.programPid = pid;
    QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
    x.insert("DISPLAY", m.captured(2));
    // X clients find their authorisation cookie through this file, so the name of the display
    // alone may not be enough to connect.
    x.insert("XAUTHORITY", m.captured(3));
    x.remove("WAYLAND_DISPLAY");

    // Returns standard output only and ignores a failed run. The callers poll, and take an empty
    // or unsuitable answer as "not yet".
    auto runX = [&](const QString& program, const QStringList& args, QProcessEnvironment e) {
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(program, args);
        p.waitForFinished(Bound);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The window of the project title, once it is mapped.
    QString windowId;
    // The space before the closing quote belongs to the title. A line with 0x400007 "Quandor -
    // Ostrelka " gives 0x400007.
    static const QRegularExpression titled("(0x[0-9a-f]+) \"Quandor - Ostrelka \"");
    // windowId is emptied on each try without a match, which also skips the second call. The tree
    // lists unmapped windows as well, so IsViewable is asked for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QRegularExpressionMatch w = titled.match(runX(xwininfo, {"-root", "-tree"}, x));
        windowId = w.hasMatch() ? w.captured(1) : QString();
        return !windowId.isEmpty() && runX(xwininfo, {"-id", windowId}, x).contains("IsViewable");
    }, Bound)) << child.out;
    const QString info = runX(xwininfo, {"-id", windowId}, x);
    // The word boundary keeps a longer number such as 11000 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression("Width: 1100\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Height: 700\\b"))) << info.toStdString();

    // What a person would see on that display.
    const QString file = QString::fromStdString((outputFolder() / "project_window_on_x.png").string());
    QProcessEnvironment grabEnv = x;
    grabEnv.insert("QT_QPA_PLATFORM", "xcb");
    QImage picture;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        runX(standinPath(), {"--grab-window", windowId, file}, grabEnv);
        picture = QImage(file);
        // Painted once the project window's table header is there: more than one colour.
        return !picture.isNull() && picture.pixelColor(0, 0) != picture.pixelColor(60, 50);
    }, Bound));
    // Equal to the window's size, so the grab covers the whole window and not a part of it.
    EXPECT_EQ(picture.size(), QSize(1100, 700));
    expectDrawn(picture, QRect(QPoint(0, 0), picture.size()), picture.pixelColor(0, 0));

    // xvfb-run returns the program's status.
    child.endNormallyBy(SIGTERM, pid);
    EXPECT_NE(child.out.find("BasicQuandorAppWidget::~BasicQuandorAppWidget()"), std::string::npos) << child.out;
}

TEST(Program, LaunchWithoutXvfbRunNamesTheInstallScript)
{
    // A PATH holding only what the script itself needs: no xvfb-run.
    TempDir bin;
    for (const char* tool : {"bash", "env"})
        std::filesystem::create_symlink(QStandardPaths::findExecutable(tool).toStdString(), bin / tool);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    // Only the child gets the reduced PATH; the lookups above used that of the test process.
    env.insert("PATH", QString::fromStdString(bin.str()));
    p.setProcessEnvironment(env);
    p.start(QUANDOR_LAUNCH, {QUANDOR_PROGRAM});
    ASSERT_TRUE(p.waitForFinished(Bound));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("scripts/install-deps")) << err.toStdString();
    // Exactly one newline means that the message stands alone, without further errors from the
    // shell around it.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}
