// The tabs of the start window as its user meets them: a click on a merge shows its model history,
// a job's status datagram gives the job monitor a row, and the comparison tab draws the surface
// and the nodes.

#include "ReceiverPort.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Job/QtUDP_Sender.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Project/JobMonitorWidget.h"
#include "Project/ModelHistoryWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Checks the tabs of the start window from outside: by mouse click, by UDP datagram and by grabbed
// pixels. Merge folders go into two temporary roots as saved DataStore files, the roots are
// registered with the QuandorAppData singleton, and only then is the window built. Each test finds
// its page by tab title, acts, and compares widget state or image colours. The job update arrives
// through the event loop, so that test waits for the row instead of reading it at once.
void writeMerge(const std::string& root, const std::string& name, const std::string& method)
{
    fs::create_directories(fs::path(root) / "Merges" / name);
    auto store = DataStore::instance();
    store->value_put(WG::DatasetMethod, method);
    store->value_putInt64(WG::ShotCount, 3);
    store->value_putInt64(WG::StationCount, 50);
    store->value_putInt64(WG::TraceCount, 150);
    store->value_put(WG::Time, "2026-12-01");
    QuandorFileSystem::singleton().dataStore_save(root + "/Merges/" + name + "/Description.file", store);
}

class ProjectWindowTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        receiverPort();
        r1 = root1.str();
        r2 = root2.str();
        writeMerge(r1, "A", "DatasetMethod_PDS");
        const fs::path model = fs::path(r1) / "Merges" / "A" / "DelayTime" / "DT1";
        fs::create_directories(model);
        // The blank middle line must survive as an empty list item, while the final newline must
        // not add a fourth one.
        std::ofstream(model / "History.txt") << "created from picks\n\nlayer 2 velocity 2400\n";
        writeMerge(r1, "B", "DatasetMethod_Seismic");
        // The second root has a merge A as well, so a name alone does not tell which row is
        // selected; the path has to be checked too.
        writeMerge(r2, "A", "DatasetMethod_HDF5");
        QuandorAppData& data = QuandorAppData::singleton();
        data.path_SetQuandorData(r1);
        data.quandorPathList_set({r1, r2});
        window = std::make_unique<BasicQuandorAppWidget>();
        window->resize(1100, 700);
    }

    // Returns null both when no tab has this title and when the page is not a T, so callers assert
    // the result before they use it.
    template <class T> T* tab(const QString& title) const
    {
        QTabWidget* tabs = window->tabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                return qobject_cast<T*>(tabs->widget(i));
        return nullptr;
    }

    TempDir root1;
    TempDir root2;
    std::string r1;
    std::string r2;
    std::unique_ptr<BasicQuandorAppWidget> window;
};

} // namespace

TEST_F(ProjectWindowTabs, AClickOnAMergeShowsItsModelHistory)
{
    auto* history = tab<ModelHistoryWidget>("Model history view");
    ASSERT_NE(history, nullptr);
    window->tabs()->setCurrentWidget(history);
    showAndGrab(window.get(), "before_click");
    ASSERT_EQ(window->mergeTable()->row_count(), 3u);
    SimpleTableWidget* t = window->mergeTableWidget();
    // Item views take mouse events on their viewport, so the point is in viewport coordinates: 20
    // pixels in and halfway down row 0, which is A of the first root.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(20, t->rowViewportPosition(0) + t->rowHeight(0) / 2));
    EXPECT_EQ(window->selectedName(), "A");
    EXPECT_EQ(window->selectedPath(), r1);
    ASSERT_EQ(history->m_list->count(), 3);
    EXPECT_EQ(history->m_list->item(0)->text(), "created from picks");
    EXPECT_EQ(history->m_list->item(1)->text(), "");
    EXPECT_EQ(history->m_list->item(2)->text(), "layer 2 velocity 2400");
    const QImage image = showAndGrab(window.get(), "model_history");
    const QRect first = history->m_list->visualItemRect(history->m_list->item(0));
    // The item rectangle is relative to the list's viewport while the image covers the whole
    // window, so its corner is mapped first. The reference colour comes from the top right of the
    // item, away from where its text starts.
    const QPoint at = history->m_list->viewport()->mapTo(window.get(), first.topLeft());
    expectDrawn(image, QRect(at, first.size()), image.pixelColor(at + QPoint(first.width() - 2, 1)));
}

TEST_F(ProjectWindowTabs, AJobUpdateGivesTheJobMonitorARow)
{
    auto* jobs = tab<JobMonitorWidget>("Job monitor");
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(window->tabs()->indexOf(jobs), 0);
    auto status = DataStore::instance();
    // The monitor lists this user's running jobs: this test process stands for one.
    status->value_put(Job_Strings::PID, std::to_string(::getpid()));
    status->value_put(Job_Strings::JobName, "SegyImportHDF5");
    status->value_put(Job_Strings::Status, "Running");
    QtUDP_Sender::singleton().send_jobupdate(status);
    // Turns the event loop while it waits, since the datagram is read there; the ten seconds are
    // an upper limit, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs->m_table->row_count() == 1; }, 10000));
    EXPECT_EQ(jobs->m_table->getString(0, 0), "SegyImportHDF5");
    EXPECT_EQ(jobs->m_table->getString(0, 5), "Running");
    EXPECT_EQ(window->mergeTable()->row_count(), 3u);
    showAndGrab(window.get(), "job_row");
}

TEST_F(ProjectWindowTabs, ComparisonTabDrawsTheSurfaceAndTheNodes)
{
    auto* plot = tab<Painter_CompositeWidget>("Tomo model comparison");
    ASSERT_NE(plot, nullptr);
    // Only the current page of a tab widget is visible, so the plot must be selected before the
    // grab.
    window->tabs()->setCurrentWidget(plot);
    const QImage image = showAndGrab(window.get(), "tomo_tab");
    EXPECT_FALSE(plot->m_showAxes);
    EXPECT_EQ(plot->m_scaleMethod, 1);
    const QRect area(plot->mapTo(window.get(), QPoint(0, 0)), plot->size());
    int red = 0, blue = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1, and only the exact colour counts; a blended edge pixel
            // such as (254, 1, 1) adds nothing.
            red += c == QColor(255, 0, 0);
            blue += c == QColor(0, 0, 255);
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(blue, 500);
    // Both panels: red in the upper and in the lower half of the plot.
    int upper = 0, lower = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixelColor(x, y) == QColor(255, 0, 0))
                (y < area.center().y() ? upper : lower)++;
    EXPECT_GT(upper, 100);
    EXPECT_GT(lower, 100);
}
