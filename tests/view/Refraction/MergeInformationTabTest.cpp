// The project window's "Information" tab: its pages, the two settings saved into the merge
// description, the merge history, the batch pick history with its flow logs, and the flow list.

#include "ProjectWindowFixture.h"

#include "Refraction/MergeInformationWidget.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Base/Buffer.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Copies the rows from top to bottom, so that one comparison with a vector checks the order, the
// count and the empty rows of a list together.
std::vector<std::string> items(QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

// Titles come in index order. The tests switch pages by number, so the comparison in the first
// test also pins which page each number stands for.
std::vector<std::string> pageTitles(QTabWidget* pages)
{
    std::vector<std::string> titles;
    for (int i = 0; i < pages->count(); ++i)
        titles.push_back(pages->tabText(i).toStdString());
    return titles;
}

} // namespace

TEST(MergeInformationTab, PagesDescriptionAndTheMap)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    MergeInformationWidget* tab = nullptr;
    capture([&] { tab = new MergeInformationWidget(p.merge()); });
    // The tab is created inside the lambda and owned from here on. The owner is declared after the
    // fixture, so the tab is destroyed before the fixture it was built from.
    std::unique_ptr<MergeInformationWidget> owner(tab);
    EXPECT_EQ(pageTitles(tab->m_pages), (std::vector<std::string>{"Description", "Batch pick history",
                                                                   "All batch processing history",
                                                                   "Tomography model comparison"}));
    // The labels hold rich text, so text() returns the markup with the value inside it, colour
    // included.
    EXPECT_EQ(tab->m_tracesLabel->text(), "<font color=blue>72</font>");
    EXPECT_EQ(tab->m_shotsLabel->text(), "<font color=blue>3</font>");
    EXPECT_EQ(tab->m_seismicLabel->text(), "<font color=blue>Yes</font>");
    EXPECT_FALSE(tab->m_hdf5Visited);
    // Page 2 is visited before page 1 to show that the flag follows the page at index 1 and not
    // just any change of page.
    tab->m_pages->setCurrentIndex(2);
    EXPECT_FALSE(tab->m_hdf5Visited);
    // The page at index 1 (here the pick history) shown the first time runs the HDF5 handler.
    tab->m_pages->setCurrentIndex(1);
    EXPECT_TRUE(tab->m_hdf5Visited);

    tab->m_pages->setCurrentIndex(0);
    tab->resize(1100, 650);
    const QImage image = showAndGrab(tab, "InformationTab");
    QWidget* surface = tab->m_map->m_plot->m_painter;
    // The picture covers the whole tab, so the map surface's own origin is first translated into
    // the tab's coordinates.
    const QRect map(surface->mapTo(tab, QPoint(0, 0)), surface->size());
    // The rectangle is shrunk by 4 pixels on each side to keep the border out of the check. The
    // colour to compare with is taken from the picture itself, 8 pixels below the top edge at mid
    // width, so no background colour is fixed here.
    expectDrawn(image, map.adjusted(4, 4, -4, -4), image.pixelColor(map.center().x(), map.top() + 8));

    tab->m_pages->setCurrentIndex(3);
    const QImage tomo = showAndGrab(tab, "TomographyPage");
    // The rectangle is read after the grab, when page 3 is the current page and has been laid out.
    const QRect page(tab->m_pages->currentWidget()->mapTo(tab, QPoint(0, 0)), tab->m_pages->currentWidget()->size());
    expectDrawn(tomo, page.adjusted(10, 10, -10, -10), QColor(255, 255, 255));
}

TEST(MergeInformationTab, PickOnlyMergeHasNoSeismicInRed)
{
    ProjectWindowFixture p("PicksOnly", "Picks");
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    MergeInformationWidget* tab = nullptr;
    capture([&] { tab = new MergeInformationWidget(p.merge()); });
    std::unique_ptr<MergeInformationWidget> owner(tab);
    EXPECT_EQ(tab->m_seismicLabel->text(), "<font color=red>No</font>");
    tab->resize(900, 600);
    const QImage image = showAndGrab(tab, "PickOnly");
    const QRect label(tab->m_seismicLabel->mapTo(tab, QPoint(0, 0)), tab->m_seismicLabel->size());
    // The markup alone does not show that the colour reaches the screen, so painted pixels are
    // counted. A pixel of (200, 40, 40) counts as red, while a pale edge pixel of (255, 150, 150)
    // does not.
    int red = 0;
    // QRect's right() and bottom() are the last column and row inside the rectangle, hence the <=
    // in both loops.
    for (int x = label.left(); x <= label.right(); ++x)
        for (int y = label.top(); y <= label.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
        }
    EXPECT_GT(red, 5) << "no red \"No\"";
}

TEST(MergeInformationTab, WaterVelocityAndPickEventAreSaved)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    auto merge = p.merge();
    MergeInformationWidget* tab = nullptr;
    capture([&] { tab = new MergeInformationWidget(merge); });
    std::unique_ptr<MergeInformationWidget> owner(tab);
    EXPECT_EQ(tab->m_waterVelocity->text(), "5000");
    EXPECT_EQ(tab->m_pickEvent->currentText(), "Peak");
    // Reads the description from disk on each call, so a value changed only in memory does not
    // pass. The two fallback texts tell a missing key from a file that was not read, and std::stod
    // throws on either, which fails the test.
    auto stored = [&](const char* key) {
        auto d = QuandorFileSystem::singleton().dataStore_read(merge->path() + "/Description.file");
        return d ? d->value_get(key, "(none)") : std::string("(unread)");
    };
    // One case above the range, one that is no number and one that is kept: 20000 is cut to 10000,
    // "abc" falls back to 5000, and 1500 stays. Both the field and the saved value must show the
    // result.
    for (const auto& [typed, saved, shown] :
         {std::tuple{"20000", 10000.0, "10000"}, std::tuple{"abc", 5000.0, "5000"}, std::tuple{"1500", 1500.0, "1500"}}) {
        tab->m_waterVelocity->setText(typed);
        // setText does not emit returnPressed or editingFinished, so the Return key is what enters
        // the value as a user would.
        capture([&] { QTest::keyClick(tab->m_waterVelocity, Qt::Key_Return); });
        EXPECT_EQ(tab->m_waterVelocity->text(), shown) << typed;
        EXPECT_DOUBLE_EQ(std::stod(stored("WaterVelocity")), saved) << typed;
    }

    // The spy is connected only now, so its count starts at 0. One choice in the combo must give
    // exactly one signal; a handler that set the combo again and signalled anew would raise the
    // count.
    QSignalSpy events(merge.get(), &Program_Merge::signal_pick_event);
    capture([&] { tab->m_pickEvent->setCurrentIndex(tab->m_pickEvent->findText("Trough")); });
    EXPECT_EQ(events.count(), 1);
    EXPECT_EQ(stored("PickEvent"), "Trough");
    EXPECT_EQ(tab->m_pickEvent->currentText(), "Trough");

    // Another window's change reaches the combo without a change signal of its own.
    merge->m_description->value_put("PickEvent", "minustoplus");
    // This emission by the test is the second one counted. The tab must update its combo without
    // emitting again, or the count below would be 3. The stored lower-case text also has to match
    // the item "MinusToPlus".
    emit merge->signal_pick_event();
    EXPECT_EQ(tab->m_pickEvent->currentText(), "MinusToPlus");
    EXPECT_EQ(events.count(), 2);
}

TEST(MergeInformationTab, HistoriesAndFlowLogs)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    auto merge = p.merge();

#ifdef QUANDOR_RUNNER
    // A flow log as the runner writes it for a job on an existing merge.
    {
        // The job runs before the Flows folder is listed below, because that listing collects
        // whatever logs the run left behind.
        auto job = DataStore::instance();
        job->value_put("ClassName", "ExecuteFlow_Shot");
        job->value_put("Merge_Name", "LineA");
        job->value_put("QuandorPath", p.f.root);
        // An empty processing sequence, as an empty stream editor writes it.
        StreamEditorWidget editor;
        auto stream = Buffer::instance(100);
        editor.m_sequence->serialize_STL(stream);
        job->buffer_put("Stream", stream);
        HomeAt home(p.f.root);
        EventReader reader;
        const RunnerResult run = runRunner(job, reader);
        EXPECT_EQ(run.status, 0) << run.out;
    }
#endif
    const std::string flows = merge->path_sub("Flows");
    // Every log the run left; the runner's own record of the job is named after the job class.
    std::vector<std::string> runnerLogs;
    // Stays empty when no log of the job is found, and the later steps that need such a log are
    // then skipped.
    std::string jobLog;
    for (const auto& e : fs::directory_iterator(flows)) {
        runnerLogs.push_back(e.path().filename().string());
        // rfind with position 0 can match only at the start of the name, so this is a test for the
        // prefix.
        if (runnerLogs.back().rfind("ExecuteFlow_Shot_", 0) == 0)
            jobLog = runnerLogs.back();
    }
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the tab reads them. Of the four entries made here, b.txt and abctxt are expected in the flow
    // list; c.log and the folder d.txt are not.
    std::ofstream(flows + "/b.txt") << "first\n\nthird\n";
    std::ofstream(flows + "/abctxt") << "x\n";
    std::ofstream(flows + "/c.log") << "not a flow\n";
    fs::create_directories(flows + "/d.txt");
    capture([&] {
        // The order matters: the test later expects row 0 to lead to b.txt and row 1 to the job's
        // log.
        merge->pickModHistory_add("Pick_User", "Copy", "b.txt");
        if (!jobLog.empty())
            merge->pickModHistory_add("Pick_Auto", "Kill", jobLog);
        merge->history_add("Merge made", false, false, true);
    });

    MergeInformationWidget* tab = nullptr;
    capture([&] { tab = new MergeInformationWidget(merge); });
    std::unique_ptr<MergeInformationWidget> owner(tab);
    // The runner's logs were collected before the test wrote its own files, so the two expected
    // names are added by hand. std::sort compares bytes, which puts "ExecuteFlow_Shot_" before
    // "abctxt" and "b.txt".
    std::vector<std::string> expected = runnerLogs;
    expected.insert(expected.end(), {"abctxt", "b.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items(tab->m_flowList), expected);
#ifdef QUANDOR_RUNNER
    EXPECT_FALSE(jobLog.empty());
#endif
    const auto history = items(tab->m_historyList);
    EXPECT_NE(std::find(history.begin(), history.end(), "Merge made"), history.end());

    // A chosen flow shows its lines, empty ones included.
    tab->m_flowList->setCurrentRow(int(std::find(expected.begin(), expected.end(), "b.txt") - expected.begin()));
    EXPECT_EQ(items(tab->m_flowLines), (std::vector<std::string>{"first", "", "third"}));

    // A click on a cell of the pick history lists that row's flow log.
    ASSERT_GE(tab->m_pickHistoryView->rowCount(), 1);
    tab->m_pages->setCurrentIndex(1);
    tab->resize(900, 500);
    showAndGrab(tab, "PickHistory");
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the table. The page is shown first so that the cell has its place on the screen.
    const QRect cell = tab->m_pickHistoryView->visualItemRect(tab->m_pickHistoryView->item(0, 1));
    capture([&] { QTest::mouseClick(tab->m_pickHistoryView->viewport(), Qt::LeftButton, {}, cell.center()); });
    EXPECT_EQ(items(tab->m_pickFlowLines), (std::vector<std::string>{"first", "", "third"}));
    if (!jobLog.empty()) {
        capture([&] { tab->pick_history_reload_flow(1, 0); });
        std::vector<std::string> lines;
        QuandorFileSystem::singleton().ascii_read(flows + "/" + jobLog, lines, true);
        // Without this check, an unread log and an empty list would compare as equal.
        EXPECT_FALSE(lines.empty());
        EXPECT_EQ(items(tab->m_pickFlowLines), lines);
    }
    // A row outside the table only clears the list.
    capture([&] { tab->pick_history_reload_flow(7, 0); });
    // The list was filled by the steps above, so finding it empty shows that this call cleared it.
    EXPECT_TRUE(items(tab->m_pickFlowLines).empty());
}
