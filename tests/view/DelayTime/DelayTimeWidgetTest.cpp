// The delay-time workbench window: what it shows, the order of its full reload, the events and
// signals that lead to one, cloning and deleting models, captures, a model that cannot be opened,
// and an edit refused because another window saved the model since the window read it.

#include "DelayTimeWorkbench.h"
#include "ModelSaveFiles.h"
#include "PickWriteHolder.h"
#include "ToolButtons.h"
#include "WorkerLatch.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "DelayTime/DelayTimeMultiProfileWidget.h"
#include "DelayTime/DelayTimeProfileWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/ScreenCapper.h"
#include "Project/IPC_Controller.h"
#include "Refraction/ShotReceiverStackWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/ModelWork.h"
#include "Shared/StaticsButton.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The widgets of a box layout in their order.
std::vector<QWidget*> rowWidgets(QWidget* row)
{
    std::vector<QWidget*> widgets;
    QLayout* layout = row->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            widgets.push_back(w);
    return widgets;
}

QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

std::vector<std::string> outLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of the output that are one of the given lines, in order.
std::vector<std::string> only(const std::string& out, const std::vector<std::string>& wanted)
{
    std::vector<std::string> kept;
    for (const auto& line : outLines(out))
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end())
            kept.push_back(line);
    return kept;
}

const std::string kMapGeom = "DelayTimeMapWidget::reloadGeomCombo()";
const std::string kMapGrids = "DelayTimeMapWidget::reloadGrids()";
const std::string kMapPlot = "DelayTimeMapWidget::reloadPlot()";
const std::string kMapHistory = "DelayTimeMapWidget::reloadHistory()";
const std::string kStatus = "DelayTimeAnalysisWidgets::branch_updateStatus()";
const std::string kSuggest = "DelayTimeAnalysisWidgets::show_suggestions()";
const std::string kMulti = "DelayTimeMultiProfileWidget::reload_all()";
const std::string kProfile = "DelayTimeProfileWidget::refreshModel()";
const std::string kStatics = "DelayTimeWidget::reloadAllModelData() StaticsButton::setModelDT";
const std::string kStep1 = "DelayTimeWidget::reloadAllModelData() 1 ";
const std::string kPickQC = "DTPickQCWidget::reload_current_object()";
const std::string kStack = "ShotReceiverStackWidget::forceWidgetLayout()";
const std::string kPlace = "DelayTimeWidget::handleTab() placeWidgets";

const std::vector<std::string> kTraceLines = {kMapGeom, kMapGrids, kMapPlot, kMapHistory, kStatus, kSuggest, kMulti,
                                              kProfile, kStatics, kPickQC, kStack, kPlace,
                                              "DelayTimeWidget::handleStackUpdates() StaticsButton::setModelDT"};

// The full reload as the window's trace shows it (the map's attribute list ends with a redraw).
const std::vector<std::string> kFullReload = {kMapGeom, kMapPlot, kMapGrids, kMapPlot, kMapHistory,
                                              kStatus,  kMulti,   kProfile,  kStatics};

struct Opened {
    std::unique_ptr<DelayTimeWidget> window;
    Captured built;
};

Opened open(const std::shared_ptr<Program_Merge>& merge, const std::string& name)
{
    Opened o;
    o.built = capture([&] { o.window = std::make_unique<DelayTimeWidget>(merge, name); });
    return o;
}

// An object of the model of its own, as a new opening of the folder reads it.
std::shared_ptr<Model_DT> readAnew(const LineWorkbench& w)
{
    std::shared_ptr<Model_DT> m;
    capture([&] { m = std::make_shared<Model_DT>(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station()); });
    return m;
}

// Another window of the model, with an object of its own, saves a history line.
void anotherWindowSaves(const LineWorkbench& w, const std::string& line)
{
    const auto other = readAnew(w);
    capture([&] { other->history_add(line, true, true, true); });
    ASSERT_TRUE(other->save_lastRefusal().empty()) << other->save_lastRefusal();
}

// Pixels whose blue clearly dominates.
int bluePixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() > 150 && c.red() < 90 && c.green() < 90 ? 1 : 0;
        }
    return n;
}

QRect rectIn(QWidget* child, QWidget* window)
{
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

std::shared_ptr<DataStore> jobStatus(const std::string& merge, const std::string& model, const std::string& status)
{
    auto ds = DataStore::instance();
    ds->value_put("Merge_Name", merge);
    ds->value_put("ModelName", model);
    ds->value_put("Status", status);
    return ds;
}

class NoSuggestions : public ::testing::Test {
protected:
    void SetUp() override { QuandorAppData::singleton().suggestions_set(false); }
    void TearDown() override { QuandorAppData::singleton().suggestions_set(true); }
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

using DelayTimeWidgetTest = NoSuggestions;

TEST_F(DelayTimeWidgetTest, TitleRowAndTabsOfTheLine)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    EXPECT_EQ(o.built.reports, 0) << o.built.out;
    ASSERT_TRUE(window.m_dt);
    EXPECT_TRUE(window.m_title->text().contains("Project: line ===== Delay time model: M")) << window.m_title->text().toStdString();
    EXPECT_TRUE(window.m_title->text().contains("blue"));
    EXPECT_EQ(window.m_title->font().family(), "Courier");

    const auto row = rowWidgets(window.m_analysisWidget);
    ASSERT_GE(row.size(), 3u);
    auto* clone = qobject_cast<QPushButton*>(row[row.size() - 3]);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->text(), "Clone this solution");
    EXPECT_TRUE(clone->font().bold());
    auto* clip = qobject_cast<QToolButton*>(row[row.size() - 2]);
    auto* save = qobject_cast<QToolButton*>(row[row.size() - 1]);
    ASSERT_TRUE(clip && save);
    EXPECT_EQ(clip->toolTip(), "Screen capture");
    EXPECT_EQ(save->toolTip(), "Screen capture - save to disk and copy to clipboard");

    EXPECT_EQ(tabTexts(window.m_tabs), QStringList({"Map view", "Pick QC", "Multiple profiles", "Profile (single)",
                                                    "Shot/Station stacks", "Column difference", "Crossplots"}));
    ASSERT_TRUE(window.m_stackWidget);
    EXPECT_TRUE(o.built.printed("DelayTimeWidget::DelayTimeWidget m_stackWidget != nullptr"));
    EXPECT_EQ(window.screenCapper()->OutputDirectory, w.f.merge->path_sub("ScreenCaps"));
    EXPECT_TRUE(fs::is_directory(w.f.merge->path_sub("ScreenCaps")));
    EXPECT_EQ(window.m_profileWidget->m_plot->screenCapper()->ImageName, "DT_PROFILE_");
    EXPECT_EQ(window.m_profileWidget->m_headerCount, 4);
    EXPECT_EQ(window.m_profileWidget->m_headerHeight, 70);
    for (const char* label : {"DelayTimeWidget start", "DelayTimeWidget load m_dt", "DelayTimeWidget m_analysisWidget",
                              "DelayTimeWidget m_mapWidget", "DelayTimeWidget m_pickQCWidget"})
        EXPECT_NE(o.built.out.find(label), std::string::npos) << label;
}

// The window as its user meets it: the blue title, the blue branch status and seven tabs.
TEST_F(DelayTimeWidgetTest, ThePictureAUserSees)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    window.resize(1200, 700);
    const QImage image = showAndGrab(&window, "Workbench");
    EXPECT_GT(bluePixels(image, rectIn(window.m_title, &window)), 50);
    ColorLabel* status = window.m_analysisWidget->m_statusLabel;
    EXPECT_EQ(status->text(), "<font color=blue>2 refractors defined</font>");
    EXPECT_GT(bluePixels(image, rectIn(status, &window)), 30);
    EXPECT_EQ(window.m_tabs->tabBar()->count(), 7);
    EXPECT_EQ(bluePixels(image, rectIn(window.m_tabs->tabBar(), &window)), 0);
    expectDrawn(image, rectIn(window.m_tabs->tabBar(), &window), image.pixelColor(rectIn(window.m_tabs->tabBar(), &window).bottomRight()));
}

TEST_F(DelayTimeWidgetTest, MergeWithoutConnectionsHasNoStackWindow)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto merge = mergeWithoutConnections(w.f, "bare");
    ASSERT_TRUE(merge && merge->valid());
    EXPECT_FALSE(merge->m_connected);
    Opened o = open(merge, "M");
    ASSERT_TRUE(o.window->m_dt) << o.built.out;
    EXPECT_FALSE(o.window->m_stackWidget);
    EXPECT_EQ(tabTexts(o.window->m_tabs), QStringList({"Map view", "Pick QC", "Multiple profiles", "Profile (single)",
                                                       "Column difference", "Crossplots"}));
    const Captured c = capture([&] {
        for (int i = 0; i < o.window->m_tabs->count(); ++i)
            o.window->m_tabs->setCurrentIndex(i);
    });
    EXPECT_EQ(countLines(c.out, kStack), 0);
    EXPECT_EQ(o.window->screenCapper()->ImageName, "Crossplots");
}

// ---- a model that cannot be opened -------------------------------------------------------------

TEST_F(DelayTimeWidgetTest, MissingModelShowsWhyAndEverySlotIdles)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    const auto before = folderFiles(w.f.merge->path_dt());
    Opened o = open(w.f.merge, "Nope");
    DelayTimeWidget& window = *o.window;
    EXPECT_FALSE(window.m_dt);
    EXPECT_EQ(o.built.fileMessages(), std::vector<std::string>{"DelayTime/delaytimewidgets: bad m_dt"}) << o.built.out;
    EXPECT_TRUE(window.m_title->text().contains("Project: line ===== Delay time model: Nope"));
    bool said = false;
    for (QLabel* label : window.findChildren<QLabel*>())
        said = said || label->text().contains("Delay time model Nope could not be opened");
    EXPECT_TRUE(said);
    EXPECT_FALSE(window.m_analysisWidget);
    EXPECT_FALSE(window.m_tabs);
    EXPECT_TRUE(window.findChildren<QTabWidget*>().isEmpty());

    RecordingStarter starter;
    ModalDriver driver; // no dialog may open
    const Captured c = capture([&] {
        window.reloadAllModelData();
        window.clone();
        window.ipc_jobupdate(jobStatus("line", "Nope", "Finished"));
        window.handleTab(0);
        window.handleStackUpdates();
        window.handleBranchChanged();
        window.ipc_shotMoved(7);
        window.handleDTFinished("line", "Nope");
        window.iam_delayTimeModified("line", "Nope");
    });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(countLines(c.out, kStep1), 0);
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(folderFiles(w.f.merge->path_dt()), before);
    driver.finish();
    showAndGrab(&window, "MissingModel");
}

// ---- the full reload ---------------------------------------------------------------------------

TEST_F(DelayTimeWidgetTest, FullReloadRunsEachStepOnceInOrder)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    // A value changed on disk before the reload is in the model's options after it.
    QuandorFileSystem& qfs = QuandorFileSystem::singleton();
    const std::string description = w.modelPath() + "/Description.file";
    auto onDisk = qfs.dataStore_read(description);
    onDisk->value_put("ChangedOnDisk", "yes");
    qfs.dataStore_save(description, onDisk);
    auto before = window.m_dt->m_options;

    const Captured c = capture([&] { window.reloadAllModelData(); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(only(c.out, kTraceLines), kFullReload) << c.out;
    std::vector<std::string> marks;
    for (const char* m : {"1 ", "11 ", "12 ", "13 ", "14 ", "2 ", "3 ", "4 "})
        marks.push_back(std::string("DelayTimeWidget::reloadAllModelData() ") + m);
    EXPECT_EQ(only(c.out, marks), marks);
    EXPECT_NE(window.m_dt->m_options, before);
    EXPECT_EQ(window.m_dt->m_options->value_get("ChangedOnDisk", "no"), "yes");
    EXPECT_EQ(window.m_analysisWidget->m_staticsButton->m_modelDT, window.m_dt);
}

// A reload of a model whose folder cannot be locked (its lock file here a folder) reads nothing:
// the user is told why in a box, the window keeps the model it holds, and no serious error is
// counted, so that reloads of such a model never end the program.
TEST_F(DelayTimeWidgetTest, AReloadThatCannotLockTheModelSaysWhyAndKeepsTheModelItHolds)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    const std::string lockFile = w.modelPath() + "/" + FolderLock::FileName;
    fs::remove(lockFile);
    fs::create_directory(lockFile);
    const auto held = window.m_dt;
    const auto options = window.m_dt->m_options;
    for (int i = 0; i < 3; ++i) {
        QString said;
        QImage box;
        ModalDriver driver;
        driver.press("could not be read again", "OK", [&](QWidget* d) {
            said = ModalDriver::titleOrText(d);
            if (i == 0)
                box = showAndGrab(d, "ReloadRefusedBox");
        });
        const Captured c = capture([&] { window.reloadAllModelData(); });
        driver.finish();
        if (i == 0) {
            EXPECT_GT(countDark(box, box.rect()), 500) << "the box shows no text";
        }
        EXPECT_EQ(c.reports, 0) << c.out;
        const std::string text = said.toStdString();
        const std::string head = "Reload all data\nModel M could not be read again: could not lock the folder " +
                                 w.modelPath() + ": ";
        EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
        EXPECT_NE(text.find(".\nThe window keeps showing the model as it was read before."), std::string::npos)
            << text;
        EXPECT_NE(c.out.find("could not be read again"), std::string::npos) << c.out;
    }
    EXPECT_EQ(window.m_dt, held);
    EXPECT_EQ(window.m_dt->m_options, options);
    fs::remove(lockFile);
}

// Another job or window puts a save of the model in place while the window reloads: the reload
// waits for no lock on the interface thread. While the save holds the folder it reads nothing and
// the window says who holds the model; once the save has let go the window reads again by itself
// and shows that one save whole, never the description of the new save beside the history of the
// old one.
TEST_F(DelayTimeWidgetTest, AFullReloadMeetsASaveBeingPutInPlaceWhole)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    QuandorFileSystem& qfs = QuandorFileSystem::singleton();
    const std::string folder = w.modelPath();
    ASSERT_FALSE(window.m_dt->m_history.empty());
    const std::vector<std::string> historyBefore = window.m_dt->m_history;
    const std::string newLine = "a line of the save put in place meanwhile";

    std::promise<void> locked;
    std::promise<void> releasing;
    std::thread saver([&, told = releasing.get_future()] {
        FolderLock lock(folder);
        EXPECT_TRUE(lock.exclusive()) << lock.failure();
        auto options = qfs.dataStore_read(folder + "/Description.file");
        options->value_put("SavedMeanwhile", "yes");
        qfs.dataStore_save(folder + "/Description.file", options);
        locked.set_value();
        // The rest of the save comes once the test has seen the reload meet it; the bound makes a
        // reload that waits for the folder fail the test rather than hang it.
        told.wait_for(std::chrono::seconds(20));
        std::vector<std::string> history;
        qfs.ascii_read(folder + "/History.txt", history, false);
        history.push_back(newLine);
        qfs.ascii_save(folder + "/History.txt", history);
    });
    locked.get_future().wait();
    const Captured during = capture([&] { window.reloadAllModelData(); });
    releasing.set_value();
    EXPECT_EQ(during.reports, 0) << during.out;
    EXPECT_FALSE(window.m_dt->m_options->value_exists("SavedMeanwhile")) << "read during the save";
    EXPECT_EQ(window.m_dt->m_history, historyBefore);
    // The saver is a thread of this process, as another window's save would be: the line says so.
    EXPECT_EQ(Utf8::toStd(window.m_readNotice->notice()),
              "The model M is being written by this program: it is read once that has ended");
    showAndGrab(&window, "ReloadMeetsASave");
    saver.join();

    const Captured after =
        capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return window.m_readNotice->notice().isEmpty(); }, 20000)); });
    EXPECT_EQ(after.reports, 0) << after.out;
    EXPECT_TRUE(window.m_dt->m_options->value_exists("SavedMeanwhile"));
    ASSERT_FALSE(window.m_dt->m_history.empty());
    EXPECT_EQ(window.m_dt->m_history.back(), newLine);
    showAndGrab(&window, "ReloadAfterTheSave");
}

// Another window of the model (an object of its own) saves a history line; this window's "Set
// water velocity" of its database button, made over what it read, is refused with the reason and
// the window reads the model again: it shows the other line, and the same edit made again is saved
// with that line kept.
TEST_F(DelayTimeWidgetTest, AnEditOverAnotherWindowsSaveIsRefusedAndTheWindowReadsTheModelAgain)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    ASSERT_TRUE(window.m_dt);
    const std::string otherLine = "a line of another window";
    ASSERT_NO_FATAL_FAILURE(anotherWindowSaves(w, otherLine));
    // The entry's dialog answered with that velocity, and what is to follow it armed by then.
    const auto setWaterVelocity = [&](ModalDriver& driver, const QString& velocity,
                                      const std::function<void()>& then = {}) {
        driver.press("Set water velocity", "OK", [velocity](QWidget* d) { d->findChild<QLineEdit*>()->setText(velocity); });
        if (then)
            then();
        return triggerEntry(window.m_analysisWidget->m_databaseButton, "Set water velocity");
    };

    QString refusal;
    ModalDriver driver;
    const Captured refused = setWaterVelocity(driver, "1234", [&] {
        driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    });
    driver.finish();
    EXPECT_TRUE(refusal.contains(ModelEditSave::changedText("M"))) << refusal.toStdString();
    EXPECT_TRUE(refused.printed(kStep1)) << "the window reads the model again";
    ASSERT_FALSE(window.m_dt->m_history.empty());
    EXPECT_EQ(window.m_dt->m_history.back(), otherLine);
    EXPECT_NE(readAnew(w)->m_options->value_get("WaterVelocity", ""), "1234.000000");

    // Made again over the save read: saved, the other window's line kept.
    setWaterVelocity(driver, "1234");
    driver.finish();
    auto saved = readAnew(w);
    EXPECT_EQ(saved->m_options->value_get("WaterVelocity", ""), "1234.000000");
    EXPECT_TRUE(std::find(saved->m_history.begin(), saved->m_history.end(), otherLine) != saved->m_history.end());
}

// A delay-time analysis is started from the window over what it read. Where another window saved
// the model since, or another run holds its folder, the analysis does not start: the box says so
// under its own title ("The analysis did not start"), never that an edit was not made, and why;
// no job is started and the window reads the model again (by itself once the hold has gone).
// Started again over what was read, the analysis starts.
TEST_F(DelayTimeWidgetTest, AnAnalysisOverAnotherSaveOrAHeldModelDoesNotStartAndSaysWhy)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    ASSERT_TRUE(window.m_dt);
    window.resize(1200, 800);
    RecordingStarter starter;
    const std::string otherLine = "a line of another window";
    // The entry chosen and its dialog confirmed; the box that follows, if any.
    const auto start = [&](const char* entry, const std::string& picture) {
        QString said;
        ModalDriver driver;
        driver.press("Delay time analysis", "OK");
        driver.press(ModelEditSave::AnalysisTitle, "OK", [&](QWidget* box) {
            said = ModalDriver::titleOrText(box);
            if (!picture.empty()) {
                const QImage image = showAndGrab(box, picture);
                EXPECT_GT(countDark(image, image.rect()), 500) << "the box shows no text";
            }
        });
        const Captured c = triggerEntry(window.m_analysisWidget->m_analysisButton, entry);
        driver.finish();
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_TRUE(c.printed(kStep1)) << "the window reads the model again";
        return said;
    };
    const char* const entries[] = {"Standard analysis sequence - gridded velocities not used",
                                   "Standard analysis sequence - use gridded velocities",
                                   "Delay time update - uses current velocity",
                                   "Velocity update - uses current delay times"};
    for (const char* entry : entries) {
        SCOPED_TRACE(entry);
        anotherWindowSaves(w, otherLine);
        const QString said = start(entry, entry == entries[0] ? "AnalysisOverAnotherSave" : "");
        EXPECT_EQ(said, QString(ModelEditSave::AnalysisTitle) + "\n" +
                            ModelEditSave::changedText("M", ModelEditSave::Act::AnalysisStart));
        EXPECT_FALSE(said.contains(ModelEditSave::Title));
        EXPECT_TRUE(starter.starts().empty());
        ASSERT_FALSE(window.m_dt->m_history.empty());
        EXPECT_EQ(window.m_dt->m_history.back(), otherLine);
    }

    // Another run reads the model meanwhile: the save before the job is refused, and no job starts.
    {
        SteppedChild holder(tableHolding(w.modelPath(), true));
        ASSERT_EQ(holder.next(), 'L');
        const QString said = start(entries[0], "AnalysisOnAHeldModel");
        const std::string head = std::string(ModelEditSave::AnalysisTitle) +
                                 "\nThe model M could not be saved before the delay-time analysis: ";
        EXPECT_EQ(said.toStdString().rfind(head, 0), 0u) << said.toStdString();
        EXPECT_TRUE(said.endsWith(".\nThe delay-time analysis did not start. The model is read again."))
            << said.toStdString();
        EXPECT_TRUE(starter.starts().empty());
        EXPECT_EQ(Utf8::toStd(window.m_readNotice->notice()),
                  "The model M is being read by another run: it is read once that has ended");
        holder.tell();
        EXPECT_EQ(holder.wait(), 0) << "the window waited for the holder";
    }
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return window.m_readNotice->notice().isEmpty(); }, 20000)); });
    EXPECT_TRUE(window.m_dt->m_unsaved.empty());

    // Over what it read, it starts.
    {
        ModalDriver driver;
        driver.press("Delay time analysis", "OK");
        triggerEntry(window.m_analysisWidget->m_analysisButton, entries[0]);
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), 1u);
}

// ---- events that reload, and those that do not --------------------------------------------------

TEST_F(DelayTimeWidgetTest, EventsReloadOnlyForThisMergeAndModel)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    auto failed = jobStatus("line", "M", "Finished");
    failed->value_put("Result", "Failed");
    auto statusOnly = DataStore::instance();
    statusOnly->value_put("Status", "Finished");
    auto udp = [](const char* type, const char* project, const char* model) {
        auto ds = DataStore::instance();
        ds->value_put("Event_Type", type);
        ds->value_put("Project", project);
        ds->value_put("Model", model);
        return ds;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        int reloads;
    };
    const std::vector<Case> cases = {
        {"running", [&] { window.ipc_jobupdate(jobStatus("line", "M", "Running")); }, 0},
        {"finished, other model", [&] { window.ipc_jobupdate(jobStatus("line", "N", "Finished")); }, 0},
        {"finished, other merge", [&] { window.ipc_jobupdate(jobStatus("other", "M", "Finished")); }, 0},
        {"store without the keys", [&] { window.ipc_jobupdate(statusOnly); }, 0},
        {"null store", [&] { window.ipc_jobupdate(nullptr); }, 0},
        // A failed run also shows its reason, which the user closes.
        {"finished and failed",
         [&] {
             ModalDriver driver;
             driver.press("Delay time analysis failed", "OK");
             window.ipc_jobupdate(failed);
             driver.finish();
         },
         1},
        {"finished through the event receiver",
         [&] { emit IPC_Controller::singleton().ipc_jobupdate(jobStatus("line", "M", "Finished")); }, 1},
        {"modified, exact", [&] { window.iam_delayTimeModified("line", "M"); }, 1},
        {"modified, merge in capitals", [&] { window.iam_delayTimeModified("LINE", "M"); }, 0},
        {"modified, model in lower case", [&] { window.iam_delayTimeModified("line", "m"); }, 0},
        {"finished, any case", [&] { window.handleDTFinished("LINE", "m"); }, 1},
        {"finished, other model", [&] { window.handleDTFinished("line", "N"); }, 0},
        {"delay-time update", [&] { window.handleUDPWrapper(udp("Event_DelayTimeUpdate", "line", "M")); }, 1},
        {"other event", [&] { window.handleUDPWrapper(udp("Event_JobUpdate", "line", "M")); }, 0},
        {"update of another project", [&] { window.handleUDPWrapper(udp("Event_DelayTimeUpdate", "LINE", "M")); }, 0},
        {"update without keys", [&] { window.handleUDPWrapper(DataStore::instance()); }, 0},
        {"database modified", [&] { window.handleDatabaseModified(); }, 1},
    };
    for (const Case& k : cases) {
        const Captured c = capture(k.act);
        EXPECT_EQ(countLines(c.out, kStep1), k.reloads) << k.name;
        EXPECT_EQ(c.reports, 0) << k.name << c.out;
    }
    // A finished job of this model: the reload, then the suggestions.
    const Captured c = capture([&] { window.ipc_jobupdate(jobStatus("line", "M", "Finished")); });
    auto expected = kFullReload;
    expected.push_back(kSuggest);
    EXPECT_EQ(only(c.out, kTraceLines), expected);
    // The status store of a job is only read.
    EXPECT_FALSE(statusOnly->value_exists("Merge_Name"));
}

TEST_F(DelayTimeWidgetTest, SignalsOfTheBarTheStackWindowAndTheMerge)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    ASSERT_TRUE(window.m_stackWidget);

    Captured c = capture([&] { emit window.m_analysisWidget->branchChanged(); });
    EXPECT_EQ(only(c.out, kTraceLines), std::vector<std::string>({kMapGeom, kMapPlot, kMapGrids, kMapPlot, kSuggest}));
    c = capture([&] { emit window.m_analysisWidget->reloadAll(); });
    EXPECT_EQ(only(c.out, kTraceLines), kFullReload);
    c = capture([&] { emit window.m_stackWidget->modelUpdated(); });
    EXPECT_EQ(only(c.out, kTraceLines),
              std::vector<std::string>({kMapGeom, kMapPlot, kMapGrids, kMapPlot, kMapHistory, kStatus,
                                        "DelayTimeWidget::handleStackUpdates() StaticsButton::setModelDT"}));
    c = capture([&] { emit window.m_stackWidget->shotSelected(3); emit window.m_stackWidget->stationSelected(4); });
    EXPECT_TRUE(only(c.out, kTraceLines).empty());
    c = capture([&] { emit w.f.merge->signal_shot_moved(7); });
    EXPECT_EQ(only(c.out, kTraceLines), std::vector<std::string>({kPickQC}));
    EXPECT_TRUE(c.printed("DelayTimeWidget::ipc_shotMoved  7"));
    c = capture([&] { emit w.f.merge->signal_station_moved(7); });
    EXPECT_EQ(only(c.out, kTraceLines), std::vector<std::string>({kPickQC}));
    EXPECT_TRUE(c.printed("DelayTimeWidget::ipc_stationMoved  7"));
    EXPECT_EQ(window.m_pickQCWidget->m_calls.size(), 2u);
}

// ---- clone and delete --------------------------------------------------------------------------

namespace {

// The window's "Clone this solution" button.
QPushButton* cloneButton(DelayTimeWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "Clone this solution")
            return b;
    return nullptr;
}

// The clone's name answered as offered ("M_clone").
void answerCloneName(ModalDriver& driver)
{
    driver.expect("Clone delay time model", [](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->labelText(), "Name of new model");
        EXPECT_EQ(input->textValue(), "M_clone");
        input->accept();
    });
}

} // namespace

// The user clicks "Clone this solution" and takes the offered name: the copy runs on a worker,
// the window greyed with its line meanwhile, the model marked busy with it and nothing under the
// new name yet; then the line says its end, the host opens the new model, and the copy holds the
// model's saved files byte for byte, under a description of its new name and a save of its own.
TEST_F(DelayTimeWidgetTest, CloneCopiesTheModelOnAWorkerAndTheHostOpensIt)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkbenchHost host(w.f.merge);
    capture([&] { host.add_delaytime("M"); });
    DelayTimeWidget* window = host.tab(0);
    host.tabs.resize(1200, 700);
    const auto before = w.snapshot();
    QPushButton* button = cloneButton(window);
    ASSERT_TRUE(button);
    ModalDriver driver;
    answerCloneName(driver);
    QImage running;
    Captured c;
    {
        WorkerLatch latch;
        c = capture([&] {
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
        });
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(window->m_cloneLine->isVisibleTo(window));
        EXPECT_EQ(window->m_cloneLine->format(), "Cloning model M into M_clone: %p%");
        EXPECT_EQ(window->m_cloneLine->value(), 0);
        EXPECT_EQ(ModelWork::running(w.modelPath()), "the clone of M into M_clone");
        EXPECT_TRUE(host.order.empty());
        // Nothing of the copy stands under its name before it is whole.
        EXPECT_FALSE(std::filesystem::exists(w.f.merge->delayTime_path("M_clone")));
        EXPECT_EQ(w.f.merge->delayTime_list(), std::vector<std::string>{"M"});
        running = showAndGrab(&host.tabs, "CloneRunning");
        latch.open();
        c.out += capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return host.order.size() == 2; }, 60000)); }).out;
    }
    driver.finish();
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_TRUE(c.printed("DelayTimeWidget::clone() " + w.f.merge->delayTime_path("M_clone") + "/Description.file"));
    EXPECT_EQ(host.order, std::vector<std::string>({"cloned", "new_model_created M_clone"}));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->m_cloneLine->format(), "The model M is cloned into M_clone.");
    EXPECT_EQ(window->m_cloneLine->value(), window->m_cloneLine->maximum());
    EXPECT_TRUE(ModelWork::running(w.modelPath()).isEmpty());
    host.tabs.setCurrentIndex(0);
    const QImage ended = showAndGrab(&host.tabs, "CloneEnded");
    // The line's bar, empty while the copy started and full at its end; the button's text is
    // drawn greyed while the window is, darker once it is usable again.
    const QRect bar(window->m_cloneLine->mapTo(&host.tabs, QPoint(0, 0)), window->m_cloneLine->size());
    const QRect barEnd(bar.center().x(), bar.top() + 3, bar.width() / 3, bar.height() - 6);
    EXPECT_GT(countChanged(running, ended, barEnd), barEnd.width() * barEnd.height() / 2);
    const QRect clicked(button->mapTo(&host.tabs, QPoint(0, 0)), button->size());
    EXPECT_LT(countDark(running, clicked), countDark(ended, clicked));

    EXPECT_EQ(w.snapshot(), before);
    const std::string cloned = w.f.merge->delayTime_path("M_clone");
    EXPECT_EQ(changedPaths(savedModelFiles(w.modelPath()), savedModelFiles(cloned)), std::vector<std::string>{});
    EXPECT_NE(readFile(cloned + "/SaveStamp"), readFile(w.modelPath() + "/SaveStamp"));
    auto description = QuandorFileSystem::singleton().dataStore_read(cloned + "/Description.file");
    EXPECT_EQ(description->value_get("Name", ""), "M_clone");
    EXPECT_EQ(description->value_get("ModelName_DelayTime", ""), "M_clone");
    EXPECT_EQ(host.tab(0)->m_dt->m_options->value_get("Name", ""), "M");

    EXPECT_EQ(host.menuReloads, 1);
    ASSERT_EQ(host.tabs.count(), 2);
    ASSERT_TRUE(host.tab(1)->m_dt);
    EXPECT_EQ(host.tab(1)->m_dt->m_name, "M_clone");
    EXPECT_EQ(host.tab(0)->m_modelName, "M");
}

// While another run holds the model (a job that has it open, a reading) the clone is refused at
// once in a box that names the holder: the window is usable again at once, no model and nothing
// hidden is left beside the models, and once the holder has let go the clone is made.
TEST_F(DelayTimeWidgetTest, CloneOfAModelAnotherRunHoldsIsRefusedInTheHoldersWords)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkbenchHost host(w.f.merge);
    capture([&] { host.add_delaytime("M"); });
    DelayTimeWidget* window = host.tab(0);
    const auto models = folderEntries(w.f.merge->path_dt());
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "a reading" : "a writer");
        const auto letGo = heldByAnotherRun(w.modelPath(), reading);
        ModalDriver driver;
        answerCloneName(driver);
        QString said;
        driver.press("Cannot clone model", "OK", [&](QWidget* box) {
            said = ModalDriver::titleOrText(box);
            if (reading)
                showAndGrab(box, "CloneRefusedWhileHeld");
        });
        const Captured c = capture([&] {
            QTest::mouseClick(cloneButton(window), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty() && WorkerRun::running() == 0; }, 60000));
        });
        driver.finish();
        letGo();
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(said.toStdString(), std::string("Cannot clone model\nThe model M is being ") +
                                          (reading ? "read" : "written") +
                                          " by another run: it is not cloned; try again once that has ended.");
        EXPECT_TRUE(window->isEnabled());
        EXPECT_FALSE(window->m_cloneLine->isVisibleTo(window));
        EXPECT_EQ(folderEntries(w.f.merge->path_dt()), models);
        EXPECT_TRUE(host.order.empty());
    }
    ModalDriver driver;
    answerCloneName(driver);
    capture([&] {
        QTest::mouseClick(cloneButton(window), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.order.size() == 2; }, 60000));
    });
    driver.finish();
    EXPECT_TRUE(std::filesystem::exists(w.f.merge->delayTime_path("M_clone") + "/Description.file"));
}

TEST_F(DelayTimeWidgetTest, CloneRefusesBadAndExistingNamesAndCancel)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkbenchHost host(w.f.merge);
    capture([&] { host.add_delaytime("M"); });
    const auto models = folderFiles(w.f.merge->path_dt());
    struct Case {
        QString answer;
        bool cancel;
        QString message; // empty: no message
    };
    const std::vector<Case> cases = {
        {"M", false, "Model M already exists"},  {"a/b", false, "Model name not valid"},
        {"..", false, "Model name not valid"},   {"../x", false, "Model name not valid"},
        {"a\nb", false, "Model name not valid"}, {"", false, ""},
        {"other", true, ""},
    };
    for (const Case& k : cases) {
        ModalDriver driver;
        driver.expect("Clone delay time model", [&k](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_TRUE(input);
            input->setTextValue(k.answer);
            if (k.cancel) {
                input->reject();
            } else {
                input->accept();
            }
        });
        if (!k.message.isEmpty())
            driver.press(k.message, "OK", [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot clone model"); });
        const Captured c = capture([&] { host.tab(0)->clone(); });
        driver.finish();
        EXPECT_EQ(c.reports, 0) << k.answer.toStdString() << c.out;
        EXPECT_EQ(folderFiles(w.f.merge->path_dt()), models) << k.answer.toStdString();
        EXPECT_TRUE(host.order.empty()) << k.answer.toStdString();
        EXPECT_EQ(host.tabs.count(), 1);
    }
    EXPECT_FALSE(fs::exists(w.f.merge->path_dt() + "/a"));
    EXPECT_FALSE(fs::exists(w.f.merge->path_dt() + "/x"));
    EXPECT_FALSE(fs::exists(w.f.root + "/Merges/x"));
}

TEST_F(DelayTimeWidgetTest, DeletedModelLeavesAnOpenWindowHarmless)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkbenchHost host(w.f.merge);
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.expect("Clone delay time model", [](QWidget* dialog) { qobject_cast<QInputDialog*>(dialog)->accept(); });
        capture([&] {
            host.add_delaytime("M");
            host.tab(0)->clone();
            EXPECT_TRUE(QTest::qWaitFor([&] { return host.order.size() == 2; }, 60000));
        });
        driver.finish();
    }
    ASSERT_EQ(host.tabs.count(), 2);
    DelayTimeWidget* standalone = nullptr;
    capture([&] { standalone = host.add_delaytime("M_clone", true); });
    ASSERT_TRUE(standalone->m_dt);
    const auto kept = w.snapshot();
    const std::string cloneFolder = w.f.merge->delayTime_path("M_clone");

    Captured c = capture([&] { host.deleteModel("M_clone"); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_FALSE(fs::exists(cloneFolder));
    EXPECT_EQ(w.snapshot(), kept);
    EXPECT_EQ(host.tabs.count(), 1);
    EXPECT_TRUE(starter.starts().empty());

    // The stand-alone window still shows the deleted model; its finished job reloads nothing back.
    c = capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(jobStatus("line", "M_clone", "Finished")); });
    EXPECT_EQ(countLines(c.out, kStep1), 1);
    EXPECT_FALSE(fs::exists(cloneFolder));
    EXPECT_EQ(w.snapshot(), kept);
    EXPECT_TRUE(starter.starts().empty());
}

// ---- tabs and captures -------------------------------------------------------------------------

TEST_F(DelayTimeWidgetTest, TabsNameTheCaptureAndLayOutTheirWindows)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Opened o = open(w.f.merge, "M");
    DelayTimeWidget& window = *o.window;
    window.resize(1000, 600);
    showAndGrab(&window, "MapTab");
    EXPECT_EQ(window.screenCapper()->ImageName, "Mapview");
    struct Case {
        int index;
        std::string image;
        int placed;
    };
    const std::vector<Case> cases = {{3, "Profilesingle", 1},      {4, "ShotStationstacks", 0}, {1, "PickQC", 0},
                                     {2, "Multipleprofiles", 0}, {5, "Columndifference", 0},  {6, "Crossplots", 0},
                                     {0, "Mapview", 0},          {4, "ShotStationstacks", 0}};
    for (const Case& k : cases) {
        const Captured c = capture([&] { window.m_tabs->setCurrentIndex(k.index); });
        EXPECT_EQ(window.screenCapper()->ImageName, k.image);
        EXPECT_EQ(countLines(c.out, kPlace), k.placed) << k.image;
        EXPECT_EQ(countLines(c.out, kStack), 1) << k.image;
    }

    ScreenCapper::setToday(QDate(2024, 3, 5));
    const std::string folder = w.f.merge->path_sub("ScreenCaps");
    capture([&] { window.screenCapper()->screenshot_justclip(); });
    ScreenCapper::setToday(QDate());
    const std::string file = folder + "/ShotStationstacks_24_03_05_V1.png";
    EXPECT_TRUE(fs::is_regular_file(file));
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(e.is_directory()) << e.path();
    QImage saved(QString::fromStdString(file));
    EXPECT_EQ(saved.size(), window.size());
}
