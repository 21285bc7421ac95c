// Top-level windows open inside the screen's available area: the fitting rule on a table of
// screens, then the suite's windows shown offscreen at the sizes and places the program gives
// them, each checked on the screen's picture.

#include "ViewTest.h"

#include "Gravity/GravityProjectWindow.h"
#include "Imaging/ImageProjectManagerWidget.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Project/JobMonitorWidget.h"
#include "Segy/SegyWidget.h"
#include "Shared/WindowPlacement.h"
#include "Uphole/UpholeManagerWindow.h"

#include "Capture.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

TEST(WindowPlacement, FitsARectangleInsideTheArea)
{
    struct Case {
        QRect window;
        QRect area;
        QSize minimum;
        QRect fitted;
    };
    const QRect fullHd(0, 0, 1920, 1053); // 1080 less a 27-px panel
    const Case cases[] = {
        // The project window as it opened: 700 px tall at y = 375.
        {{100, 375, 1100, 700}, fullHd, {}, {100, 353, 1100, 700}},
        {{0, 375, 1300, 900}, fullHd, {}, {0, 153, 1300, 900}},
        // Already inside: unchanged.
        {{10, 20, 800, 600}, fullHd, {}, {10, 20, 800, 600}},
        // Off the left and top edges.
        {{-50, -10, 400, 300}, fullHd, {}, {0, 0, 400, 300}},
        // Larger than the area: shrunk to it.
        {{200, 100, 2500, 1300}, fullHd, {}, {0, 0, 1920, 1053}},
        // A minimum larger than the area keeps the top-left corner inside.
        {{300, 300, 900, 900}, QRect(0, 0, 800, 600), {850, 700}, {0, 0, 850, 700}},
        // A second screen to the right, with a panel on top.
        {{1900, 900, 1000, 700}, QRect(1920, 30, 1280, 994), {}, {1920, 324, 1000, 700}},
        {{3000, 100, 1000, 700}, QRect(1920, 30, 1280, 994), {}, {2200, 100, 1000, 700}},
        // No area known: left alone.
        {{5, 5, 100, 100}, QRect(), {}, {5, 5, 100, 100}},
    };
    for (const Case& k : cases) {
        const QRect got = WindowPlacement::fitInside(k.window, k.area, k.minimum);
        EXPECT_EQ(got, k.fitted) << k.window.x() << "," << k.window.y() << " " << k.window.width() << "x"
                                 << k.window.height();
    }
}

namespace {

// One kind of top-level window, made and placed as the program makes and places it.
struct WindowKind {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
    QPoint position; // (-1, -1): left to the placement
    bool resizeAfterShow = false;
};

// The window's whole frame rectangle lies inside the area; a window whose minimum size is larger
// than the area keeps its top-left corner there, at its minimum size.
void expectInside(QWidget* window, const QRect& area, const char* name)
{
    const QRect frame = window->frameGeometry();
    const QSize minimum = window->minimumSize();
    if (minimum.width() > area.width() || minimum.height() > area.height()) {
        EXPECT_EQ(frame.topLeft(), area.topLeft()) << name;
        EXPECT_LE(frame.width(), std::max(area.width(), minimum.width() + (frame.width() - window->width()))) << name;
        EXPECT_LE(frame.height(), std::max(area.height(), minimum.height() + (frame.height() - window->height()))) << name;
        return;
    }
    EXPECT_TRUE(area.contains(frame)) << name << ": " << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height() << " outside " << area.width() << "x"
                                      << area.height();
}

} // namespace

TEST(WindowPlacement, EveryTopLevelWindowOpensInsideTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // The offscreen platform's screen: smaller than the program's window sizes.
    ASSERT_LT(area.height(), 900);
    ASSERT_LT(area.height(), 375 + 700);

    WindowPlacement::install();
    EXPECT_TRUE(WindowPlacement::installed());
    const std::vector<WindowKind> kinds = {
        {"project window", [] { return new BasicQuandorAppWidget(); }, {1100, 700}, {-1, -1}},
        {"project window placed low", [] { return new BasicQuandorAppWidget(); }, {1100, 700}, {0, 375}},
        {"header map editor", [] { return new SegyWidget(false, false); }, {1300, 900}, {-1, -1}},
        {"uphole manager", [] { return new UpholeManagerWindow(nullptr); }, {1100, 700}, {40, 375}},
        {"gravity project", [] { return new GravityProjectWindow(nullptr); }, {1100, 700}, {-1, -1}},
        {"image project", [] { return new ImageProjectManagerWidget("", ""); }, {1100, 700}, {-1, -1}},
        // Shown, then sized, as the refraction and image viewers are.
        {"viewer shown then sized",
         [] {
             auto* w = new QMainWindow;
             w->setCentralWidget(new QPlainTextEdit("viewer"));
             return w;
         },
         {1300, 900}, {-1, -1}, true},
        {"dialog placed low",
         [] {
             auto* d = new QDialog;
             auto* l = new QVBoxLayout(d);
             l->addWidget(new QPlainTextEdit("summary"));
             return d;
         },
         {700, 450}, {300, 375}},
    };
    for (const WindowKind& kind : kinds) {
        std::unique_ptr<QWidget> window;
        capture([&] { window.reset(kind.make()); });
        ASSERT_TRUE(window) << kind.name;
        // A plain colour, so that the window's own pixels are told from the empty screen.
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(0, 128, 128));
        window->setPalette(palette);
        if (!kind.resizeAfterShow)
            window->resize(kind.size);
        if (kind.position.x() >= 0)
            window->move(kind.position);
        capture([&] { window->show(); });
        if (kind.resizeAfterShow)
            window->resize(kind.size);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << kind.name;
        expectInside(window.get(), area, kind.name);

        // The screen as the user sees it: the window's picture where it lies, cut at the edges
        // of the available area. Its bottom row is on the screen, so nothing of it is cut off.
        QImage picture(area.size(), QImage::Format_ARGB32);
        picture.fill(Qt::black);
        const QImage own = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = window->mapToGlobal(QPoint(0, 0)) - area.topLeft();
        {
            QPainter painter(&picture);
            painter.drawImage(at, own);
        }
        picture.save(QString::fromStdString((outputFolder() / (std::string(kind.name) + ".png")).string()));
        const bool fits = window->minimumWidth() <= area.width() && window->minimumHeight() <= area.height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(own.width() - 1, 0), QPoint(0, own.height() - 1),
                                    QPoint(own.width() - 1, own.height() - 1)}) {
            if (!fits && corner != QPoint(0, 0))
                continue;
            ASSERT_TRUE(picture.rect().contains(at + corner)) << kind.name << " corner " << corner.x() << "," << corner.y();
            EXPECT_EQ(picture.pixelColor(at + corner), own.pixelColor(corner)) << kind.name;
        }
        // The window's own lowest rows hold drawn content, not only the fill.
        expectDrawn(own, QRect(0, own.height() * 3 / 4, own.width(), own.height() / 4), QColor(0, 128, 128));
        window->close();
    }
    WindowPlacement::install(false);
}

// What the user does to a shown window is left alone; what the program does is fitted.
TEST(WindowPlacement, TheProgramsMovesAreFittedTheUsersAreNot)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    WindowPlacement::install();
    QMainWindow window;
    window.setCentralWidget(new QLabel("moved"));
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectInside(&window, area, "opened");
    // Centred when the program did not place it.
    EXPECT_EQ(window.geometry().center(), area.center());

    window.move(area.right() - 100, area.bottom() - 50);
    expectInside(&window, area, "moved by the program");

    // A window the user dragged partly off the screen, and the window system's report of it,
    // stay; the program's own report of a move is fitted.
    WindowPlacement::install(false);
    window.move(area.right() - 100, area.bottom() - 50);
    const QRect dragged = window.geometry();
    ASSERT_FALSE(area.contains(window.frameGeometry()));
    WindowPlacement::install();
    QMoveEvent reported(window.pos(), QPoint(0, 0));
    QSpontaneKeyEvent::setSpontaneous(&reported);
    // Through notify: sendEvent would mark it as the program's.
    qApp->notify(&window, &reported);
    EXPECT_EQ(window.geometry(), dragged);
    QResizeEvent resized(window.size(), QSize(100, 100));
    QSpontaneKeyEvent::setSpontaneous(&resized);
    qApp->notify(&window, &resized);
    EXPECT_EQ(window.geometry(), dragged);
    window.resize(420, 300);
    expectInside(&window, area, "resized by the program");
    WindowPlacement::install(false);
}
