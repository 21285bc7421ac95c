// The delay-time workbench window: what it shows, the order of its full reload, the events and
// signals that lead to one, cloning and deleting models, captures, and a model that cannot be
// opened.

#include "DelayTimeWorkbench.h"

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
#include "Shared/ColorLabel.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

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
[[maybe_unused]] std::vector<std::string> only(const std::string& out, const std::vector<std::string>& wanted)
{
    std::vector<std::string> kept;
    for (const auto& line : outLines(out))
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end())
            kept.push_back(line);
    return kept;
}

int countLines(const std::string& out, const std::string& line)
{
    const auto lines = outLines(out);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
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

// The full reload as the window's trace shows it.
const std::vector<std::string> kFullReload = {kMapGeom, kMapGrids, kMapPlot, kMapHistory, kStatus,
                                              kMulti,   kProfile,  kStatics};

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
