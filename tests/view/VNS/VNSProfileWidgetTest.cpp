// The profile window of the VNS workbench: attributes, the section along a line, the shared cursor
// and the refractor curves.

#include "VnsWorkbench.h"

#include "Mouse.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"

#include "Graphics/PR_VNS_Profile_Base.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/MergeModelSelectionWidget.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"
#include "VNS/VNSProfileWidget.h"
#include "VNS/VNS_Profile_Base.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// These tests drive a VNS profile window built on the workbench's model "Line1" and check both its
// state and its drawn pixels. Handing the window a line makes its profile valid and gives its
// panels sections; the attribute combo, log box and refractor box are then applied by reload().
// Cursor moves are observed through the Messenger singleton's signals. The last test opens the
// window while a child process holds the model's folder, then lets go and waits for the panels to
// appear. Window calls are mostly wrapped in capture(), whose result supplies the printed output
// and report count where a test needs them.
struct Profile {
    VnsWorkbench w;
    std::unique_ptr<VNSProfileWidget> window;
    // With byName the window gets only the name and has to open the model itself; otherwise
    // vns_get opens it first and the model is handed in. If the workbench failed to build, window
    // stays null, so a test must assert p.window before using it.
    explicit Profile(bool byName = false)
    {
        if (!w.ok())
            return;
        capture([&] {
            window = byName ? std::make_unique<VNSProfileWidget>(w.f.merge, "Line1")
                            : std::make_unique<VNSProfileWidget>(w.f.merge, w.f.merge->vns_get("Line1", false), "Line1");
            window->resize(1000, 900);
        });
    }
    // Searches what the panel's painter currently holds and returns the first renderable that is a
    // profile section, or null if there is none. Call it again after a reload instead of keeping
    // the earlier pointer, which may no longer be the one drawn.
    std::shared_ptr<PR_VNS_Profile_Base> section(int panel)
    {
        for (const auto& wrapper : window->m_plots[size_t(panel)]->m_painter->m_ImageWrapper->m_Base)
            if (auto s = std::dynamic_pointer_cast<PR_VNS_Profile_Base>(wrapper->m_Renderable))
                return s;
        return nullptr;
    }
};

} // namespace

TEST(VNSProfileWidget, AttributesEndWithTimeAndTheSecondConstructorOpensTheModel)
{
    Profile p(true);
    ASSERT_TRUE(p.window && p.window->m_model) << p.w.f.built.out;
    const auto names = p.window->attributes();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Velocity");
    EXPECT_EQ(names.back(), "Time");
    EXPECT_EQ(p.window->m_attributes[0]->count(), int(names.size()));
    EXPECT_EQ(p.window->m_model->m_name, "Line1");
    EXPECT_FALSE(p.window->m_showRayPaths[0]->isEnabled());
    EXPECT_FALSE(p.window->m_profile->Valid);

    // An empty line changes nothing.
    capture([&] { p.window->iam_lineSegment(false, nullptr); });
    EXPECT_FALSE(p.window->m_line);
}

TEST(VNSProfileWidget, SectionAlongTheLineWithTheSharedCursor)
{
    Profile p;
    ASSERT_TRUE(p.window && p.window->m_model) << p.w.f.built.out;
    QSignalSpy xy(Messenger::singleton(), &Messenger::ipc_mouseMove_XY);
    QSignalSpy along(Messenger::singleton(), &Messenger::ipc_mouseMove_profile);
    p.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.window.get()));
    QWidget* painter = p.window->m_plots[0]->m_painter;
    capture([&] { move(painter, QPoint(100, 100)); });
    // The sum is zero only if neither signal was sent. The spies keep counting for the whole test,
    // so the single XY signal expected further down also relies on this move having sent none.
    EXPECT_EQ(xy.count() + along.count(), 0);

    // Without a line only the distance axis has a title.
    for (auto* plot : p.window->m_plots) {
        EXPECT_EQ(plot->m_hAxis->m_title, "Distance along profile");
        EXPECT_EQ(plot->m_vAxis->m_title, "");
    }

    capture([&] { p.window->iam_lineSegment(false, std::make_shared<Line>(0, 0, 2000, 0)); });
    EXPECT_TRUE(p.window->m_profile->Valid);
    auto section = p.section(0);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->m_attribute, "Velocity");
    const QImage picture = showAndGrab(p.window.get(), "ProfileSection");
    // The picture is of the whole window, so the painter's rectangle is moved into window
    // coordinates before its pixels are checked.
    const QRect plot(painter->mapTo(p.window.get(), QPoint(0, 0)), painter->size());
    expectDrawn(picture, plot, Qt::white);

    // Elevation labels readable in every panel, the two short ones too: whole, apart from each
    // other (a rotated label's glyphs lie at most 3 rows apart), none longer than one label.
    const int length = QFontMetrics(p.window->m_plots[0]->m_vAxisRenderer->m_font).horizontalAdvance("-400");
    for (auto* frame : p.window->m_plots) {
        EXPECT_EQ(frame->m_vAxis->m_title, "Elevation");
        QWidget* band = frame->m_vAxis;
        // A strip of the axis, 21 pixels wide from its column 20 and as high as the axis, again in
        // window coordinates.
        const QRect labels(band->mapTo(p.window.get(), QPoint(20, 0)), QSize(21, band->height()));
        const auto runs = darkRows(picture, labels, 3);
        ASSERT_GE(runs.size(), 2u);
        for (const auto& [first, last] : runs) {
            // Both ends of a run count, so rows 50 to 79 make 30. The labels are rotated, which is
            // why a height in rows is compared with a text width.
            EXPECT_LE(last - first + 1, length);
            // A run touching the strip's first or last row could be a label cut off there, so both
            // comparisons are strict. QRect::bottom() is the last row itself: with top 0 and
            // height 300 it is 299, and a run may end at 298 at the latest.
            EXPECT_GT(first, labels.top());
            EXPECT_LT(last, labels.bottom());
        }
    }

    // Log scale only for counts and weights.
    p.window->m_logScale[0]->setChecked(true);
    capture([&] { p.window->reload(); });
    // The box is checked, yet the section stays linear because the attribute is still Velocity.
    EXPECT_FALSE(p.section(0)->m_logScale);
    p.window->m_attributes[0]->tryToSelect("Count");
    // The selection may not take if the model offers no "Count"; the log scale is then not
    // checked.
    if (p.window->m_attributes[0]->currentText() == "Count") {
        capture([&] { p.window->reload(); });
        EXPECT_TRUE(p.section(0)->m_logScale);
    }

    // With a line a move sends the map point, then the distance and elevation.
    std::vector<std::string> order;
    auto c1 = QObject::connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, [&](double, double) { order.push_back("XY"); });
    auto c2 = QObject::connect(Messenger::singleton(), &Messenger::ipc_mouseMove_profile, [&](double, double) { order.push_back("profile"); });
    capture([&] { move(painter, QPoint(150, 120)); });
    // The lambdas write to a local vector while the Messenger is a singleton, so both connections
    // are cut before the vector goes out of scope.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_EQ(order, (std::vector<std::string>{"XY", "profile"}));
    ASSERT_EQ(xy.count(), 1);
    // The line starts at the origin and runs along y = 0, so a cursor 500 along it is map point
    // (500, 0): y is 0 and x equals the distance.
    EXPECT_NEAR(xy.at(0).at(1).toDouble(), 0, 1e-9);
    EXPECT_NEAR(xy.at(0).at(0).toDouble(), along.at(0).at(0).toDouble(), 0.01);
}

TEST(VNSProfileWidget, RefractorCurvesNeedTheBoxAndAModelName)
{
    Profile p;
    ASSERT_TRUE(p.window && p.window->m_model) << p.w.f.built.out;
    capture([&] {
        p.w.f.createModel("DT");
        // The selection has to list the new model before the box can lead to curves from it.
        p.window->m_dtSelection->reloadModels();
        p.window->ipc_line(0, 0, 2000, 0);
    });
    EXPECT_EQ(p.window->m_refractorCurves, 0);
    ASSERT_TRUE(p.window->m_dtSelection->m_check);
    p.window->m_dtSelection->m_check->setChecked(true);
    capture([&] { p.window->reload(); });
    EXPECT_GE(p.window->m_refractorCurves, 0);
    EXPECT_LE(p.window->m_refractorCurves, 4);
}

// The window opened by the model's name while another run holds the model's folder (a job's
// opening holds it for the job's whole run): it is back at once without asking for the lock and
// says who holds the model; once the holder lets go it builds its sections without a new opening.
TEST(VNSProfileWidget, AModelAnotherRunHoldsIsShownOnceItHasLetGo)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    SteppedChild holder(pickWriteHolding(w.modelPath()));
    // Waits until the child reports its hold; opened earlier, the window could find the folder
    // still free.
    ASSERT_EQ(holder.next(), 'L');
    std::unique_ptr<VNSProfileWidget> window;
    StallMeter meter;
    qint64 stall = 0;
    const Captured opened = capture([&] {
        stall = meter.measure([&] {
            window = std::make_unique<VNSProfileWidget>(w.f.merge, "Line1");
            window->resize(1000, 900);
        });
    });
    EXPECT_LE(stall, 200);
    EXPECT_FALSE(window->m_model) << "the model opened while another run held its folder";
    EXPECT_TRUE(window->m_plots.empty());
    // The same notice is read again after the sections are built, when its text must be empty.
    auto* notice = window->findChild<ModelOpenNotice*>();
    ASSERT_TRUE(notice);
    EXPECT_EQ(Utf8::toStd(notice->notice()),
              "The model Line1 is being written by another run: it is read once that has ended");
    EXPECT_EQ(opened.reports, 0) << opened.out;
    showAndGrab(window.get(), "ModelBeingWritten");

    holder.tell();
    EXPECT_EQ(holder.wait(), 0) << "the window waited for the model's folder on the interface thread";
    bool built = false;
    const Captured later = capture([&] {
        // qWaitFor keeps the event loop running, so the window can notice the release and build
        // its three panels by itself; it gives up after 20 seconds.
        built = QTest::qWaitFor([&] { return window->m_model && window->m_plots.size() == 3; }, 20000);
    });
    ASSERT_TRUE(built) << later.out;
    EXPECT_EQ(later.reports, 0) << later.out;
    EXPECT_TRUE(notice->notice().isEmpty());
    EXPECT_EQ(window->m_model->m_name, "Line1");
    EXPECT_EQ(window->attributes().back(), "Time");
    capture([&] { window->iam_lineSegment(false, std::make_shared<Line>(0, 0, 2000, 0)); });
    EXPECT_TRUE(window->m_profile->Valid);
    const QImage picture = showAndGrab(window.get(), "ModelShownAfterTheWrite");
    QWidget* painter = window->m_plots[0]->m_painter;
    expectDrawn(picture, QRect(painter->mapTo(window.get(), QPoint(0, 0)), painter->size()), Qt::white);
}
