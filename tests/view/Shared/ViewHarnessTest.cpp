// The harness's own tests: pixel rules, pictures, the modal driver and its guard, the event helpers,
// the recorders and the stall meter.

#include "ViewTest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

using namespace QuandorTest;

namespace {

// Puts the view-test helpers through small cases whose outcome is known in advance. Where a helper
// has to report a failure, the call sits in EXPECT_NONFATAL_FAILURE, which passes only if exactly
// one non-fatal failure with the given text comes. The local widgets supply a blank picture, a
// square at a known place and a record of received events, while the free functions wrap the
// deliberate failures. The stall tests burn a set amount of the thread's own processor time and
// compare it with what the meter reports.
class NothingPainted : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {}
};

class BlackSquare : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Covers pixels 10 to 18 both ways, so (14, 14) is its centre and (0, 0) stays background.
        painter.fillRect(QRect(10, 10, 9, 9), Qt::black);
    }
};

class EventLog : public QWidget {
public:
    std::vector<QEvent::Type> types;

protected:
    void mousePressEvent(QMouseEvent*) override { types.push_back(QEvent::MouseButtonPress); }
    void mouseReleaseEvent(QMouseEvent*) override { types.push_back(QEvent::MouseButtonRelease); }
    // QWidget's own handler passes a double click on to mousePressEvent, so without this override
    // the log would show a second press instead.
    void mouseDoubleClickEvent(QMouseEvent*) override { types.push_back(QEvent::MouseButtonDblClick); }
    void wheelEvent(QWheelEvent* event) override { wheelDelta += event->angleDelta().y(); }

public:
    int wheelDelta = 0;
};

// checkBlank takes no arguments, so the test must fill both of these before calling it.
QImage g_blank;
QColor g_background;

void checkBlank()
{
    expectDrawn(g_blank, g_blank.rect(), g_background);
}

// No ModalDriver is set up here, so exec() returns only if the harness itself closes the box.
void leaveBoxUnanswered()
{
    QMessageBox box(QMessageBox::Information, "Nobody answers", "This box waits for a user.");
    box.exec();
}

// A menu is a popup and not a modal dialog, so Qt tracks it through activePopupWidget() and it
// needs a case of its own.
void leaveMenuUnanswered()
{
    QMenu menu;
    menu.addAction("Left open");
    menu.exec(QPoint(20, 20));
}

void expectDialogThatNeverComes()
{
    ModalDriver driver;
    driver.press("Never shown", "OK");
    driver.finish();
}

} // namespace

TEST(ViewHarness, APictureWithNothingPaintedFailsExpectDrawn)
{
    NothingPainted widget;
    widget.resize(40, 30);
    g_blank = showAndGrab(&widget, "nothing");
    // The background is read from the picture itself, so the check depends on no palette or style.
    g_background = g_blank.pixelColor(0, 0);
    EXPECT_NONFATAL_FAILURE(checkBlank(), "nothing drawn");
}

TEST(ViewHarness, ABlackSquareIsDrawnAndItsPngHasTheWidgetsSize)
{
    BlackSquare widget;
    widget.resize(40, 30);
    const QImage image = showAndGrab(&widget, "square");
    ASSERT_EQ(image.size(), QSize(40, 30));
    expectDrawn(image, QRect(10, 10, 9, 9), image.pixelColor(0, 0));
    expectColor(image, QPoint(14, 14), QColor(0, 0, 0));

    const auto png = outputFolder() / "square.png";
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(40, 30));
    // The folder carries the name of the suite and of this test, so renaming the test means
    // changing this text too.
    EXPECT_NE(png.string().find("test-output/test_view_Shared/ViewHarness.ABlackSquareIsDrawnAndItsPngHasTheWidgetsSize"),
              std::string::npos);
}

TEST(ViewHarness, TheSurroundingsOfAWindowProcess)
{
    EXPECT_EQ(QApplication::applicationName(), "Quandor");
    EXPECT_EQ(QApplication::organizationName(), "Ostrelka");
    EXPECT_EQ(QString(qgetenv("QT_QPA_PLATFORM")), "offscreen");
    const std::string config = qgetenv("XDG_CONFIG_HOME").toStdString();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(config.rfind("/tmp/quandor-test-", 0), 0u) << config;
    // At a ratio of 1 a widget of 40 by 30 gives a picture of 40 by 30 pixels, as the size checks
    // expect.
    EXPECT_EQ(qApp->devicePixelRatio(), 1.0);
    for (const char* image : {":Images/42a.png", ":Images/1.png", ":Images/22.png", ":Images/66.png", ":Images/78.png",
                              ":Images/Camera.png", ":Images/Help.png", ":Images/Open file.png",
                              ":Images/Open folder.png"})
        EXPECT_FALSE(QPixmap(image).isNull()) << image;
}

// Text is drawn in the same faces on every machine: whatever fonts it has installed (those of
// ghostscript or ImageMagick make "Helvetica" and "Arial" Nimbus Sans), the process sees only the
// DejaVu faces of fonts-dejavu-core, and each family the windows name resolves to one of them.
TEST(ViewHarness, TheFontsAreTheSameOnEveryMachine)
{
    // Qt lists its generic names beside the faces.
    QStringList families = QFontDatabase().families();
    families.removeAll("Monospace");
    families.removeAll("Sans Serif");
    families.removeAll("Serif");
    families.sort();
    EXPECT_EQ(families.join(", ").toStdString(), "DejaVu Sans, DejaVu Sans Mono, DejaVu Serif");
    // QFont keeps the family asked for; QFontInfo tells which one was really found.
    for (const auto& [family, face] : testFontFamilies())
        EXPECT_EQ(QFontInfo(QFont(family, 10)).family(), face) << family.toStdString();
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans");
    // A black word drawn in a named family has dark pixels, most of them not exactly black.
    QImage image(120, 30, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be filled before its pixels are counted.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setFont(QFont("Helvetica", 16));
        painter.drawText(QRect(0, 0, 120, 30), Qt::AlignCenter, "Surface");
    }
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0);
    // Smoothed edges give dark greys that are not pure black, so the dark count must exceed the
    // black one. One grey pixel and no black would be enough here, hence the floor of 40 below.
    EXPECT_GT(countDark(image, image.rect()), black);
    EXPECT_GT(countDark(image, image.rect()), 40);
}

TEST(ViewHarness, TheDriverAnswersADialogAndAMenu)
{
    ModalDriver driver;
    // Both answers are queued beforehand, because question() and exec() block until something
    // closes them.
    driver.press("Continue?", "Yes").triggerMenu("Second");
    EXPECT_EQ(QMessageBox::question(nullptr, "Continue?", "Go on with the work?"), QMessageBox::Yes);

    QMenu menu;
    menu.addAction("First");
    menu.addAction("Second");
    QAction* chosen = menu.exec(QPoint(10, 10));
    // exec() returns null when a menu closes without a choice, so this must stop the test before
    // text() is read.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), "Second");
    driver.finish();
    EXPECT_EQ(driver.answered(), 2);
}

TEST(ViewHarness, ADialogLeftUnansweredFailsAndIsClosed)
{
    EXPECT_NONFATAL_FAILURE(leaveBoxUnanswered(), "left unanswered");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ViewHarness, AMenuLeftUnansweredFailsAndIsClosed)
{
    EXPECT_NONFATAL_FAILURE(leaveMenuUnanswered(), "left unanswered");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ViewHarness, AnExpectedDialogThatNeverAppearsFails)
{
    EXPECT_NONFATAL_FAILURE(expectDialogThatNeverComes(), "never appeared");
}

TEST(ViewHarness, DoubleClickAndWheelArriveAsFromTheSystem)
{
    EventLog widget;
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    doubleClick(&widget, QPoint(10, 10));
    // The second press of a double click arrives as MouseButtonDblClick, so only one plain press
    // is expected.
    const std::vector<QEvent::Type> expected = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    EXPECT_EQ(widget.types, expected);
    wheel(&widget, QPoint(10, 10), 120);
    EXPECT_EQ(widget.wheelDelta, 120);
}

TEST(ViewHarness, UrlsAreRecordedNotOpened)
{
    UrlRecorder recorder;
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl("https://example.org/video")));
    ASSERT_EQ(recorder.urls().size(), 1u);
    EXPECT_EQ(recorder.urls()[0].toString(), "https://example.org/video");
}

namespace {

// Counts only time this thread spends running: 2 s and 500,000,000 ns give 2500 ms. Time spent
// waiting for a processor is not in it.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Measured in processor time, so being interrupted makes the loop last longer by the clock but
// never cuts the work short.
void spinFor(double cpuMs)
{
    const double start = threadCpuMs();
    while (threadCpuMs() - start < cpuMs) { }
}

} // namespace

TEST(ViewHarness, TheStallMeterSeesABusyInterfaceThread)
{
    StallMeter meter;
    // Ticks keep coming between the two pieces of work, so the stall is the longer one.
    const qint64 busy = meter.measure([] {
        spinFor(30);
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 30)
            QCoreApplication::processEvents();
        spinFor(70);
    });
    EXPECT_GE(busy, 70);
    // Adding both pieces would give 30 + 70 = 100, so the limit tells the longest stall from the
    // sum.
    EXPECT_LT(busy, 100);
}

TEST(ViewHarness, TheStallMeterLeavesOutWaitingForAProcessor)
{
    // A competitor on the same processor makes the interface thread wait for its turn while it
    // works: the work counts, the waiting does not.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    cpu_set_t before;
    // The old mask is kept so that the thread can be given back its processors after the
    // measurement.
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::thread competitor([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        started = true;
        while (!stop) { }
    });
    // The meter starts only once the competitor runs on the shared processor; otherwise the work
    // could finish without any contest.
    while (!started) { }
    StallMeter meter;
    QElapsedTimer wall;
    wall.start();
    const qint64 stall = meter.measure([] { spinFor(80); });
    const qint64 wallMs = wall.elapsed();
    // The competitor loops until it sees this flag, so setting it after join() would hang the
    // test.
    stop = true;
    competitor.join();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    EXPECT_GE(stall, 80);
    // With 80 ms of work, less than 130 ms by the clock means too little waiting to judge. At 130
    // the limit below is 100, which leaves the meter 20 ms of room.
    if (wallMs < 130)
        GTEST_SKIP() << "the competitor took little of the processor (" << wallMs << " ms in all)";
    // With 160 ms by the clock the limit is 130: a stall of about 80 passes, while one that
    // included the waiting would be near 160 and fail.
    EXPECT_LT(stall, wallMs - 30) << "wall " << wallMs << " ms";
}
