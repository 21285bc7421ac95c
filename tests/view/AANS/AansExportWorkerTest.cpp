// The AANS window's exports as a user meets them on a model of survey size: the volume resampled
// and written on a worker from a copy of the model taken when it was asked for, the window greyed
// with its progress line and the interface thread answering meanwhile, the files put in place
// whole, and a failed write said in the window with the earlier files kept.

#include "AansWorkbench.h"
#include "ExportUnderWay.h"
#include "FileContents.h"
#include "SegyCornerPair.h"
#include "SmallDisk.h"
#include "SurveyVelocityVolume.h"
#include "TestSupport.h"
#include "WorkerLatch.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/WorkerRun.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int kNodes = 340;
constexpr int kLevels = 30;
constexpr double kTop = 1000.0;
constexpr double kSpacingZ = 20.0;

// The model "Survey" of the workbench's merge: 340 x 340 covered nodes every 7 from the origin,
// 30 levels every 20 from 1000 down (3.47 million nodes), the slowness of surveyVelocity, a flat
// surface at 1000.
bool createSurveyModel(AansWorkbench& w)
{
    const std::string folder = w.modelPath("Survey");
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 7, 0, kNodes, kNodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto model = std::make_shared<AANS_Model>(folder, "Survey", w.f.merge->geometry_Shot(), w.f.merge->geometry_Station(),
                                              grid, kLevels, kTop, kSpacingZ);
    model->grid_get("Elevation")->clear(1000.0f);
    auto slowness = model->threeD_Get("Slowness");
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            for (int k = 0; k < kLevels; ++k)
                slowness->put(i, j, k, float(1000.0 / surveyVelocity(kTop - kSpacingZ * k)));
    if (!model->threeD_save())
        return false;
    model->save_base();
    return true;
}

QAction* exportEntry(QWidget* bar, const QString& text)
{
    for (auto* b : bar->findChildren<QPushButton*>())
        if (b->text() == "Export" && b->menu())
            for (QAction* a : b->menu()->actions())
                if (a->text() == text)
                    return a;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// The export dialog over the model's levels: 1000 down to 420 every 20, 30 samples a trace.
void answerLevels(ModalDriver& driver, const QString& title, const QString& fileLabel, const std::string& file)
{
    driver.press(title, "OK", [=](QWidget* d) {
        setField(d, "Maximum elevation (ft/m)", "1000");
        setField(d, "Minimum elevation (ft/m)", "420");
        setField(d, "Sample spacing (ft/m)", "20");
        setField(d, fileLabel, QString::fromStdString(file));
    });
}

} // namespace

// "Export attribute to SEG-Y - use model grid" of "Velocity" from a model of 3.47 million nodes:
// the action returns while its worker is held at its start, the window greyed and its line
// drawn, the interface thread answering a click elsewhere and a timer, and an edit of the model
// made meanwhile is not in the file, which was asked for before it. Once the worker goes on, the
// message names what was written; segyio reads every trace at the model's velocities.
TEST(AANS_ExportWorker, ASurveySizedSegyExportRunsOnAWorkerFromACopy)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    bool built = false;
    capture([&] { built = createSurveyModel(w); });
    ASSERT_TRUE(built);
    AansHost host(w.f.merge);
    AANS_ModelWidget* window = nullptr;
    capture([&] { window = host.add_aans("Survey"); });
    ASSERT_TRUE(window && window->model());
    host.tabs.resize(1400, 900);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    QAction* entry = exportEntry(bar, "Export attribute to SEG-Y - use model grid");
    ASSERT_TRUE(entry);

    const std::string file = w.f.root + "/survey velocity.sgy";
    ModalDriver driver;
    answerLevels(driver, "Export to SEG-Y", "SEG-Y file name", file);
    QString said;
    driver.press("Wrote ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    // The first node, edited while the export runs: the export holds what the model held when it
    // was asked.
    const ExportUnderWay seen = exportUnderWay(entry, driver, window, bar->m_progress, "Resampling Velocity", &host.tabs,
                                               "export_under_way", file,
                                               [&] { window->model()->threeD_Get("Slowness")->put(0, 0, 0, 0.25f); });
    const qint64 stall = seen.stall;
    const QImage& underWay = seen.picture;
    driver.finish();
    EXPECT_LT(stall, 200);
    const QRect line(bar->m_progress->mapTo(&host.tabs, QPoint(0, 0)), bar->m_progress->size());
    EXPECT_FALSE(darkRows(underWay, line).empty());
    const int traces = kNodes * kNodes;
    EXPECT_EQ(said.toStdString(), "Export to SEG-Y\nWrote " + std::to_string(traces) + " traces to " + file +
                                      " and the corner file " + file + "_gridcsv.");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(bar->m_progress->isVisible());
    EXPECT_EQ(cornerPairDifference(file), "");
    // Only the two files stand in the folder: the hidden names went with the renames.
    for (const auto& name : folderEntries(w.f.root))
        EXPECT_NE(name.rfind(".survey velocity", 0), 0u) << name;

    // Every trace as segyio reads it: the largest difference from the known velocities at the
    // output elevations, and three traces' inline and crossline words.
    const SurveyVolumeRead read = readSurveyVolume(file);
    EXPECT_EQ(read.traces, traces);
    EXPECT_EQ(read.samples, kLevels);
    EXPECT_LT(read.worst, 0.01);
    const char* script = "import sys, segyio\n"
                         "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                         "    for t in (0, 1, f.tracecount - 1):\n"
                         "        h = f.header[t]\n"
                         "        print(h[segyio.TraceField.INLINE_3D] - f.header[0][segyio.TraceField.INLINE_3D],\n"
                         "              h[segyio.TraceField.CROSSLINE_3D] - f.header[0][segyio.TraceField.CROSSLINE_3D])\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, file}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    int di = -1, dj = -1;
    in >> di >> dj;
    EXPECT_EQ(di, 0);
    EXPECT_EQ(dj, 0);
    in >> di >> dj;
    EXPECT_EQ(di, 0);
    EXPECT_EQ(dj, 1);
    in >> di >> dj;
    EXPECT_EQ(di, kNodes - 1);
    EXPECT_EQ(dj, kNodes - 1);
    expectWorkersEnded();
}

// An export that does not fit on its disk says why in its window and leaves the files that stood
// there: the SEG-Y file with its corner file, and a CSV file. Written to a disk with room, the same
// export replaces them.
TEST(AANS_ExportWorker, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheEarlierFiles)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out;
    SmallDisk disk(64 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    AANS_AnalysisWidget* bar = o.window->m_analysisWidget;
    struct Case {
        const char* entry;
        const char* title;
        const char* fileLabel;
        const char* name;
        bool segy;
    };
    const Case cases[] = {{"Export attribute to SEG-Y - use model grid", "Export to SEG-Y", "SEG-Y file name", "v.sgy", true},
                          {"Export attribute to ASCII - use model grid", "Export to CSV", "Output CSV file name", "v.csv", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (const std::string& root : {disk.path().string(), o.w.f.root + "/roomy"}) {
            const std::string folder = root + "/" + (c.segy ? "segy" : "csv");
            std::filesystem::create_directories(folder);
            const std::string file = folder + "/" + c.name;
            std::vector<std::string> files{file};
            if (c.segy)
                files.push_back(file + "_gridcsv");
            for (const auto& f : files)
                writeText(f, "the earlier file\n");
            const bool full = root == disk.path().string();
            QString said;
            ModalDriver driver;
            answerLevels(driver, c.title, c.fileLabel, file);
            driver.press(full ? "Nothing was written" : "Wrote ", "OK",
                         [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
            capture([&] {
                exportEntry(bar, c.entry)->trigger();
                EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2 && WorkerRun::running() == 0; }, 60000));
            });
            driver.finish();
            for (const auto& f : files)
                EXPECT_EQ(readFile(f) == "the earlier file\n", full) << f;
            EXPECT_EQ(folderEntries(folder).size(), files.size());
            if (full) {
                EXPECT_EQ(said.toStdString(), std::string(c.title) + "\nNothing was written to " + file +
                                                  ": cannot write " + file +
                                                  ": No space left on device. The files are as they were.");
            }
        }
    }
    expectWorkersEnded();
}

// Two windows, two models, one file: while the first window's export is held on its worker, the
// second window's export of the same file is refused at once in the second window, naming the
// file, and starts no worker; the first lands whole, its corner file naming its volume. Once the
// first has ended, the second window's export of the file goes.
TEST(AANS_ExportWorker, ASecondExportOfAFileBeingWrittenIsRefusedInItsWindow)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out;
    bool made = false;
    capture([&] { made = o.w.createModel("Area2"); });
    ASSERT_TRUE(made);
    AANS_ModelWidget* second = nullptr;
    capture([&] { second = o.host.add_aans("Area2"); });
    ASSERT_TRUE(second && second->model());
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    const QString entry = "Export attribute to SEG-Y - use model grid";
    const std::string file = o.w.f.root + "/one target.sgy";

    WorkerLatch latch;
    ModalDriver driver;
    answerLevels(driver, "Export to SEG-Y", "SEG-Y file name", file);
    answerLevels(driver, "Export to SEG-Y", "SEG-Y file name", file);
    QString refused;
    QImage box;
    QRect text;
    bool firstGreyed = false, secondEnabled = false;
    driver.press("Nothing was written", "OK", [&](QWidget* b) {
        refused = ModalDriver::titleOrText(b);
        firstGreyed = !o.window->isEnabled();
        secondEnabled = second->isEnabled();
        box = showAndGrab(b, "second_export_refused");
        if (auto* label = b->findChild<QLabel*>("qt_msgbox_label"))
            text = QRect(label->mapTo(b, QPoint(0, 0)), label->size());
    });
    driver.press("Wrote ", "OK");
    capture([&] {
        exportEntry(o.window->m_analysisWidget, entry)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        exportEntry(second->m_analysisWidget, entry)->trigger();
        EXPECT_EQ(driver.answered(), 3);
        EXPECT_EQ(latch.entered(), 1);
        EXPECT_FALSE(std::filesystem::exists(file));
        latch.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 4 && WorkerRun::running() == 0; }, 60000));
    });
    driver.finish();
    EXPECT_EQ(refused.toStdString(), "Export to SEG-Y\nNothing was written to " + file +
                                         ": another export of this program is writing " + file +
                                         ". The files are as they were.");
    EXPECT_TRUE(firstGreyed);
    EXPECT_TRUE(secondEnabled);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(darkRows(box, text).empty());
    EXPECT_EQ(cornerPairDifference(file), "");

    ModalDriver again;
    answerLevels(again, "Export to SEG-Y", "SEG-Y file name", file);
    again.press("Wrote ", "OK");
    capture([&] {
        exportEntry(second->m_analysisWidget, entry)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return again.answered() == 2 && WorkerRun::running() == 0; }, 60000));
    });
    again.finish();
    EXPECT_EQ(cornerPairDifference(file), "");
    expectWorkersEnded();
}

// An export whose volume is put in place but whose corner file cannot be (a folder stands at the
// corner file's name) says so in its window, as a warning: the traces written to the volume, which
// segyio reads, and the corner file that was not, with why. It is not told "the files are as they
// were", which the volume no longer is.
TEST(AANS_ExportWorker, AVolumeWrittenWithoutItsCornerFileIsSaidInItsWindow)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out;
    const std::string file = o.w.f.root + "/v.sgy";
    const std::string corner = file + "_gridcsv";
    writeText(file, "the earlier volume\n");
    std::filesystem::create_directories(corner + "/inside");
    QString said;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalDriver driver;
    answerLevels(driver, "Export to SEG-Y", "SEG-Y file name", file);
    driver.press("Export to SEG-Y", "OK", [&](QWidget* box) {
        said = ModalDriver::titleOrText(box);
        if (auto* b = qobject_cast<QMessageBox*>(box))
            icon = b->icon();
    });
    capture([&] {
        exportEntry(o.window->m_analysisWidget, "Export attribute to SEG-Y - use model grid")->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2 && WorkerRun::running() == 0; }, 60000));
    });
    driver.finish();
    const std::string read = segyioTracesAndSamples(file);
    ASSERT_EQ(read.substr(read.find(' ')), " 30") << read;
    const std::string count = read.substr(0, read.find(' '));
    EXPECT_EQ(said.toStdString(), "Export to SEG-Y\nWrote " + count + " traces to " + file +
                                      ", but not its corner file: cannot write " + corner +
                                      ": Is a directory. " + corner + " is as it was and does not describe " + file + ".");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(std::filesystem::is_directory(corner + "/inside"));
    for (const auto& name : folderEntries(o.w.f.root))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    expectWorkersEnded();
}
