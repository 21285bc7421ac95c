// The AANS analysis window's imports (SEG-Y volume, text points, uphole survey), exports (SEG-Y
// and text volumes over the model grid or a CSV bin grid) and blending functions, driven through
// their dialogs; the SEG-Y files are written and read back by segyio.

#include "AansContents.h"
#include "AansWorkbench.h"
#include "FileContents.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "WorkerLatch.h"
#include "ThreadOverride.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "AANS/AANS_ProfileWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/WorkerRun.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Uphole/UpholeSurvey.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Bar {
    AansWorkbench w;
    std::shared_ptr<AANS_Model> model;
    std::unique_ptr<AANS_AnalysisWidget> bar;
    std::string dir;
    Bar()
    {
        if (!w.ok())
            return;
        dir = w.f.root + "/files";
        std::filesystem::create_directories(dir);
        capture([&] {
            model = w.f.merge->aans_get("Area1", false);
            bar = std::make_unique<AANS_AnalysisWidget>(w.f.merge, model);
        });
    }
    AANS_Model& m() const { return *model; }
    // Node (i, j) nearest to a world position.
    std::pair<int, int> node(double x, double y) const
    {
        EXPECT_TRUE(model->m_modelGrid->setNearestIndices(x, y));
        return {model->m_modelGrid->m_nearestIndexX, model->m_modelGrid->m_nearestIndexY};
    }
};

// segyio's reading of a file: trace count, sample count and textual line 3.
struct SegyRead {
    int traces = -1;
    int samples = -1;
    std::string line3;
};

SegyRead readSegy(const std::string& path)
{
    const std::string script = "import sys, segyio\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                               "    print(f.tracecount, len(f.samples))\n"
                               "    text = open(sys.argv[1], 'rb').read(3200).decode('cp037')\n"
                               "    print(text[160:240].rstrip())\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    SegyRead r;
    EXPECT_EQ(status, 0) << out;
    std::istringstream in(out);
    in >> r.traces >> r.samples;
    std::getline(in, r.line3);
    std::getline(in, r.line3);
    return r;
}

// Velocity 2500 everywhere: traces on a 150 x 150 lattice over the survey, 200 samples from 400
// down every 10 (a header map with CdpX at 181 and CdpY at 185).
void writeVelocitySegy(const std::string& path, const std::string& map)
{
    const std::string script = "import sys, segyio, numpy as np\n"
                               "spec = segyio.spec(); spec.format = 1; spec.samples = list(range(200)); spec.tracecount = 289\n"
                               "with segyio.create(sys.argv[1], spec) as f:\n"
                               "    for t in range(289):\n"
                               "        f.header[t] = {segyio.su.cdpx: 150 * (t // 17), segyio.su.cdpy: 150 * (t % 17)}\n"
                               "        f.trace[t] = np.full(200, 2500, dtype=np.float32)\n"
                               "    f.bin.update(hns=200, hdt=4000)\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    ASSERT_EQ(status, 0) << out;
    SegyDictionary dictionary;
    dictionary.add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 1, 0);
    dictionary.add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 1, 0);
    ASSERT_TRUE(dictionary.saveCSV(map));
}

// The SEG-Y import dialog filled as the tests import: the file and its map, the surface at 400
// and samples every 10.
void fillSegyImport(QWidget* d, const std::string& segy, const std::string& map)
{
    setField(d, "Select SEGY file", QString::fromStdString(segy));
    setField(d, "Select header map", QString::fromStdString(map));
    setField(d, "Surface elevation (ft/m)", "400");
    setField(d, "Sample spacing (ft/m)", "10");
}

// The slowness of a filled section's middle column.
std::vector<float> middleSlowness(AANS_Profile& section)
{
    auto values = section.ColumnList[static_cast<size_t>(section.NumColumnsUsed / 2)]->data_get("Slowness");
    return std::vector<float>(values->m_data, values->m_data + values->m_length);
}

// A text import of the file into the window's own model, its closing message answered "OK",
// started and held: its second worker, the interpolation, waits on the latch before it fills the
// draft (started is false when it never got there).
struct HeldTextImport {
    WorkerLatch latch{2};
    ModalDriver driver;
    bool started = false;
    // The points of a lattice of these steps (writeLatticePoints) written to `file` and imported.
    HeldTextImport(AANS_ModelWidget* window, const std::string& file, int step, int zStep)
    {
        writeLatticePoints(file, step, zStep);
        answerTextImport(driver, file);
        driver.press("into model " + QString::fromStdString(window->m_modelName) + ".", "OK");
        capture([&] { window->m_analysisWidget->menu_Import_Vel_ASCII(); });
        started = QTest::qWaitFor([&] { return latch.entered() >= 2; }, 20000);
    }
};

// Runs an import through its menu slot and waits for its end, its last message answered with "OK"
// (the driver's step for it added here, after the dialog's steps).
void runImport(AANS_AnalysisWidget* bar, ModalDriver& driver, const std::function<void()>& slot,
               const QString& message = "into model")
{
    driver.press(message, "OK");
    capture(slot);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
    driver.finish();
}

// An export through its menu slot: the dialog and the boxes the driver holds answered, the work
// on its worker waited for (bounded) with what it prints captured, up to its closing message.
Captured runExport(ModalDriver& driver, int boxes, const std::function<void()>& slot)
{
    const Captured printed = capture([&] {
        slot();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == boxes && WorkerRun::running() == 0; }, 60000));
    });
    driver.finish();
    return printed;
}

} // namespace

TEST(AANS_Imports, SegyScalarsFollowTheModelSpacingsAndTheVolumeFillsTheCopy)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out << b.w.made.out;
    // A model of node spacing 25 and vertical spacing 10 presets 50 and 2.
    {
        const std::string folder = b.w.f.merge->path_sub("AANS") + "/Fine";
        std::filesystem::create_directories(folder);
        std::unique_ptr<AANS_AnalysisWidget> fine;
        capture([&] {
            auto grid = std::make_shared<ModelGrid>();
            grid->set(0, 0, 25, 0, 8, 8);
            auto model = std::make_shared<AANS_Model>(folder, "Fine", b.w.f.merge->geometry_Shot(),
                                                      b.w.f.merge->geometry_Station(), grid, 10, 300, 10);
            fine = std::make_unique<AANS_AnalysisWidget>(b.w.f.merge, model);
        });
        ModalDriver driver;
        driver.press("Import from SEGY file", "Cancel", [](QWidget* d) {
            EXPECT_EQ(field<QLineEdit>(d, "Horizontal interpolation scalar (ft/m)")->text(), "50");
            EXPECT_EQ(field<QLineEdit>(d, "Vertical interpolation scalar (ft/m)")->text(), "2");
        });
        capture([&] { fine->menu_Import_Vel_Segy(); });
        driver.finish();
    }

    const std::string segy = b.dir + "/v.sgy", map = b.dir + "/map.csv";
    writeVelocitySegy(segy, map);
    const auto original = b.w.snapshot();
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    ModalDriver driver;
    driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
        EXPECT_EQ(field<QLineEdit>(d, "Horizontal interpolation scalar (ft/m)")->text(), "240");
        EXPECT_EQ(field<QLineEdit>(d, "Vertical interpolation scalar (ft/m)")->text(), "8");
        fillSegyImport(d, segy, map);
        showAndGrab(d, "SegyImport");
    });
    runImport(b.bar.get(), driver, [&] { b.bar->menu_Import_Vel_Segy(); },
              "Read 289 traces of v.sgy into model Area1_SegyImport (new model).");
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(b.w.snapshot(), original);
    auto copy = std::make_shared<AANS_Model>(b.w.modelPath("Area1_SegyImport"), b.w.f.merge->geometry_Shot(),
                                             b.w.f.merge->geometry_Station());
    const auto [i, j] = b.node(1200, 1200);
    EXPECT_NEAR(copy->threeD_Get("Slowness")->get(i, j, 10), 1000.0 / 2500, 1e-4);
    // One history record of one line, with its date line and blank line.
    const auto history = fileLines(b.w.modelPath("Area1_SegyImport") + "/History.txt");
    int records = 0;
    for (const std::string& line : history)
        records += line == "Importing information from SEGY";
    EXPECT_EQ(records, 1);
    EXPECT_EQ(history.back(), "Importing information from SEGY");
}

// A SEG-Y file that ends inside a trace: its whole traces are imported, and the closing words say
// where the file ends and what was not read, as every SEG-Y import says it.
TEST(AANS_Imports, ASegyFileCutInsideATraceIsSaidWhenImported)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out << b.w.made.out;
    const std::string segy = b.dir + "/v.sgy", map = b.dir + "/map.csv";
    writeVelocitySegy(segy, map);
    // 289 traces of 240 + 4 · 200 bytes; the copy ends 500 bytes into trace 201.
    std::filesystem::resize_file(segy, 3600 + 200 * 1040 + 500);
    QString said;
    ModalDriver driver;
    driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
        fillSegyImport(d, segy, map);
    });
    driver.expect("into model", [&](QWidget* box) {
        said = ModalDriver::titleOrText(box);
        ModalDriver::clickButton(box, "OK");
    });
    capture([&] { b.bar->menu_Import_Vel_Segy(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.bar->importing(); }, 60000));
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Import from SEGY file\nRead 200 traces of v.sgy into model Area1_SegyImport (new "
                                  "model).\n" + segy + " is cut short: file ends inside trace 201: 500 of 1040 bytes; "
                                  "the 200 whole traces before it are read, the 500 bytes of trace 201 are not.");
}

// The SEG-Y import reads on a worker (held here on a latch): meanwhile the window is greyed with
// its bar; a window deleted before the read ends gets nothing: no message, no copy, its model's
// files unchanged.
TEST(AANS_Imports, ASegyImportWhoseWindowIsDeletedMeanwhileEndsWithoutMessageOrModel)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string segy = b.dir + "/v.sgy", map = b.dir + "/map.csv";
    writeVelocitySegy(segy, map);
    const auto original = b.w.snapshot();
    WorkerLatch latch;
    ModalDriver driver;
    driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
        fillSegyImport(d, segy, map);
    });
    capture([&] { b.bar->menu_Import_Vel_Segy(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() > 0; }, 20000));
    driver.finish();
    EXPECT_FALSE(b.bar->isEnabled());
    EXPECT_EQ(b.bar->m_progress->format(), "Reading SEGY traces");
    b.bar.reset();
    latch.open();
    ASSERT_TRUE(QTest::qWaitFor([] { return WorkerRun::running() == 0; }, 60000));
    latch.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Area1_SegyImport")));
    EXPECT_EQ(b.w.snapshot(), original);
}

// An import that fails half-way (its fill done, its save cut by a full disk) leaves the model
// the windows draw byte for byte as it was, and its folder too, and says so.
TEST(AANS_Imports, AnImportThatFailsHalfWayLeavesTheModelAsItWas)
{
    for (const bool segy : {false, true}) {
        SCOPED_TRACE(segy ? "SEG-Y" : "text");
        AansWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
        SmallDisk disk(32 * 1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.why();
        // The model's folder on the small disk, where the merge finds it.
        const std::string folder = disk.str() + "/Area1";
        std::filesystem::copy(w.modelPath(), folder, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(w.modelPath());
        std::filesystem::create_directory_symlink(folder, w.modelPath());
        const std::string dir = w.f.root + "/files";
        std::filesystem::create_directories(dir);
        const std::string points = dir + "/points.csv", volume = dir + "/v.sgy", map = dir + "/map.csv";
        writeLatticePoints(points, 300, 0);
        if (segy)
            writeVelocitySegy(volume, map);

        AansHost host(w.f.merge);
        host.tabs.resize(1400, 900);
        AANS_ModelWidget* window = nullptr;
        capture([&] { window = host.add_aans("Area1"); });
        ASSERT_TRUE(window->model());
        const std::shared_ptr<AANS_Model> model = window->model();
        const auto slowness = model->threeD_Get("Slowness");
        const auto before = aansContents(*model);
        const auto files = folderFiles(folder);
        ASSERT_GT(files.at("threed.data").size(), 64u * 1024);
        ASSERT_TRUE(disk.fillLeaving(16 * 1024));

        QString said;
        ModalDriver driver;
        if (segy)
            driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
                writeInPlace(d);
                fillSegyImport(d, volume, map);
            });
        else
            answerTextImport(driver, points);
        driver.press("The import stopped", "OK", [&](QWidget* d) {
            said = ModalDriver::titleOrText(d);
            showAndGrab(d, segy ? "SegyImportStopped" : "TextImportStopped");
        });
        AANS_AnalysisWidget* bar = window->m_analysisWidget;
        capture([&] { segy ? bar->menu_Import_Vel_Segy() : bar->menu_Import_Vel_ASCII(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
        driver.finish();
        EXPECT_TRUE(said.contains("the model could not be saved")) << said.toStdString();
        EXPECT_TRUE(said.endsWith("The model is as it was before the import.")) << said.toStdString();
        EXPECT_EQ(window->model(), model);
        EXPECT_EQ(model->threeD_Get("Slowness"), slowness);
        EXPECT_EQ(aansContents(*model), before);
        disk.freeSpace();
        EXPECT_EQ(folderFiles(folder), files);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().rfind(".ModelSave", 0), 0u) << entry.path();
    }
}

// A profile window of the model, open beside the AANS window, draws the model as it was while the
// import's worker fills its draft and after the worker has saved it, until the interface thread
// hands the import over; then it draws the import.
TEST(AANS_Imports, AProfileWindowDrawsTheModelAsItWasUntilTheImportIsHandedOver)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AansWorkbench& w = o.w;
    AANS_ModelWidget* window = o.window;
    std::unique_ptr<AANS_ProfileWidget> profile;
    capture([&] { profile = std::make_unique<AANS_ProfileWidget>(w.f.merge, "Area1"); });
    ASSERT_EQ(profile->m_model, window->model());
    profile->resize(1200, 900);
    capture([&] { profile->ipc_line(300, 1200, 2100, 1200); });
    ASSERT_TRUE(profile->m_profile->Valid);
    const auto middle = [&] { return middleSlowness(*profile->m_profile); };
    const std::vector<float> old = middle();
    const QImage drawn = showAndGrab(profile.get(), "ProfileBeforeTheImport");

    HeldTextImport held(window, w.f.root + "/points.csv", 300, 200);
    ASSERT_TRUE(held.started);
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    WorkerLatch& latch = held.latch;
    ModalDriver& driver = held.driver;
    capture([&] { profile->reload(); });
    EXPECT_EQ(middle(), old);
    EXPECT_EQ(showAndGrab(profile.get(), "ProfileWhileTheImportRuns"), drawn);

    // The worker fills and saves the draft; its handover waits for the interface thread, which
    // does not turn meanwhile.
    latch.open();
    for (int waited = 0; WorkerRun::running() > 0 && waited < 60000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(WorkerRun::running(), 0);
    EXPECT_TRUE(bar->importing());
    capture([&] { profile->reload(); });
    EXPECT_EQ(middle(), old);
    EXPECT_EQ(profile->grab().toImage().convertToFormat(QImage::Format_ARGB32), drawn);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
    driver.finish();
    latch.close();
    capture([&] { profile->reload(); });
    const std::vector<float> now = middle();
    ASSERT_EQ(now.size(), old.size());
    int imported = 0;
    for (size_t k = 0; k < now.size(); ++k)
        imported += std::fabs(now[k] - 0.25f) < 1e-3f && std::fabs(old[k] - 0.25f) > 1e-2f ? 1 : 0;
    EXPECT_GT(imported, 10);
    EXPECT_NE(showAndGrab(profile.get(), "ProfileAfterTheImport"), drawn);
}

// While the import's worker fills and saves its draft, a profile window and a second AANS window
// of the model keep drawing it on the interface thread (the interface thread draws again and
// again until the worker has ended, without turning its event loop): they draw the model as it
// was. Run under ThreadSanitizer, no report.
TEST(AANS_Imports, TheWindowsOfTheModelDrawWhileAnImportFillsItsDraft)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    AANS_ModelWidget* window = nullptr;
    AANS_ModelWidget* second = nullptr;
    capture([&] {
        window = host.add_aans("Area1");
        second = host.add_aans("Area1");
    });
    ASSERT_TRUE(window->model());
    ASSERT_EQ(second->model(), window->model());
    capture([&] { second->m_radDepth->click(); });
    std::unique_ptr<AANS_ProfileWidget> profile;
    capture([&] { profile = std::make_unique<AANS_ProfileWidget>(w.f.merge, "Area1"); });
    capture([&] { profile->ipc_line(300, 1200, 2100, 1200); });
    ASSERT_TRUE(profile->m_profile->Valid);
    const auto middle = [&] { return middleSlowness(*profile->m_profile); };
    const std::vector<float> old = middle();

    HeldTextImport held(window, w.f.root + "/points.csv", 100, 100);
    ASSERT_TRUE(held.started);
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    WorkerLatch& latch = held.latch;
    ModalDriver& driver = held.driver;
    int drawnMeanwhile = 0;
    bool asItWas = true;
    capture([&] {
        latch.open();
        for (int n = 0; WorkerRun::running() > 0 && n < 100000; ++n) {
            profile->reload();
            second->reload();
            asItWas = asItWas && middle() == old;
            ++drawnMeanwhile;
        }
    });
    EXPECT_GT(drawnMeanwhile, 0);
    EXPECT_TRUE(asItWas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
    driver.finish();
    latch.close();
    capture([&] { profile->reload(); });
    EXPECT_NE(middle(), old);
    EXPECT_NEAR(middle()[10], 0.25f, 1e-3f);
}

TEST(AANS_Imports, TextPointsKeepEveryFourFieldLineWhateverItsValue)
{
    Interpolator3D interpolator(100, 50, 10);
    const std::vector<std::string> lines = {"100,200,50,0", "1,2,3,4,5", "1,2,3", "300,400,60,2500"};
    EXPECT_EQ(AANS_AnalysisWidget::asciiPoints(lines, interpolator), 2);

    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/points.csv";
    writeLatticePoints(file, 300, 200);
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    ModalDriver driver;
    answerTextImport(driver, file);
    runImport(b.bar.get(), driver, [&] { b.bar->menu_Import_Vel_ASCII(); },
              "Read 972 points of points.csv into model Area1.");
    EXPECT_EQ(modified.count(), 1);
    const auto [i, j] = b.node(1200, 1200);
    EXPECT_NEAR(b.m().threeD_Get("Slowness")->get(i, j, 20), 0.25, 1e-3);
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Area1_ASCII")));
}

// Each line is read at commas when it holds one, else at blanks and tabs; a line that is not
// exactly four whole numbers is counted and, among the first five, listed with its number.
TEST(AANS_Imports, TextPointsReadCommasOrWhiteSpaceAndListTheLinesNotRead)
{
    struct Case {
        std::string line;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"100 200 50 2500", true},        {"100\t200\t50\t2500", true},  {"  1   2  3 4  ", true},
        {"1,2,3,4", true},                {" 1 , 2 , 3 , 4 ", true},       {"1e2 2.5 -3 4E3", true},
        {"", true /* blank: skipped, not listed */},
        {"x y z velocity", false},        {"1 2 3", false},                {"1 2 3 4 5", false},
        {"1,2,,3,4", false},              {"1,2,3,4x", false},             {"1;2;3;4", false},
        {"1 2 3 nan", false},
    };
    std::vector<std::string> lines;
    int64_t expectKept = 0;
    std::vector<std::string> expectListed;
    int64_t expectUnread = 0;
    for (const Case& c : cases) {
        lines.push_back(c.line);
        if (c.line.empty())
            continue;
        if (c.kept) {
            ++expectKept;
        } else {
            ++expectUnread;
            if (expectListed.size() < 5)
                expectListed.push_back("line " + std::to_string(lines.size()) + ": " + c.line);
        }
    }
    Interpolator3D interpolator(100, 50, 10);
    std::vector<std::string> unread;
    int64_t unreadCount = 0;
    EXPECT_EQ(AANS_AnalysisWidget::asciiPoints(lines, interpolator, &unread, &unreadCount), expectKept);
    EXPECT_EQ(unreadCount, expectUnread);
    EXPECT_EQ(unread, expectListed);
}

// A blank-separated file imports as the comma-separated one does, into the named new model, and
// the import ends saying what it made; the dialog names the layout it reads.
TEST(AANS_Imports, ABlankSeparatedFileMakesTheNamedNewModelAndSaysSo)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/points.txt";
    std::string text = "x y z velocity\n";
    for (int x = 0; x <= 2400; x += 300)
        for (int y = 0; y <= 2400; y += 300)
            for (int z = -1900; z <= 300; z += 200)
                text += std::to_string(x) + "  " + std::to_string(y) + "\t" + std::to_string(z) + " 4000\n";
    writeText(file, text);
    const auto original = b.w.snapshot();
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    QSignalSpy listed(b.bar.get(), &AANS_AnalysisWidget::reloadModelList);
    QString message;
    ModalDriver driver;
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        setField(d, "Select ASCII file", QString::fromStdString(file));
        bool named = false;
        for (auto* label : d->findChildren<QLabel*>())
            named = named || label->text() == "Each line: x, y, z, velocity, comma separated (white space is read too)";
        EXPECT_TRUE(named);
        const QImage picture = showAndGrab(d, "AsciiDialog");
        EXPECT_GT(countDark(picture, picture.rect()), 0);
    });
    driver.press("Read 972 points of points.txt (1 line not read) into model Area1_ASCII (new model).", "OK",
                 [&](QWidget* box) {
                     message = ModalDriver::titleOrText(box);
                     showAndGrab(box, "AsciiMade");
                 });
    capture([&] { b.bar->menu_Import_Vel_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.bar->importing(); }, 60000));
    driver.finish();
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(b.bar->isEnabled());
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(listed.count(), 1);
    EXPECT_EQ(b.w.snapshot(), original);
    AANS_Model copy(b.w.modelPath("Area1_ASCII"), b.w.f.merge->geometry_Shot(), b.w.f.merge->geometry_Station());
    const auto [i, j] = b.node(1200, 1200);
    EXPECT_NEAR(copy.threeD_Get("Slowness")->get(i, j, 20), 0.25, 1e-3);
}

// A file of which no line is a point says so, with the first lines it could not read, and makes
// no model: neither the copy nor a change of the window's own model.
TEST(AANS_Imports, AFileWithoutAPointListsItsFirstLinesAndMakesNoModel)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/semicolons.txt";
    std::string text = "x;y;z;velocity\n";
    for (int n = 0; n < 40; ++n)
        text += std::to_string(100 * n) + ";200;50;2500\n";
    writeText(file, text);
    const auto original = b.w.snapshot();
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    QString message;
    QImage picture;
    ModalDriver driver;
    driver.press("Import from ASCII file", "OK",
                 [&](QWidget* d) { setField(d, "Select ASCII file", QString::fromStdString(file)); });
    driver.press("No point could be read from semicolons.txt", "OK", [&](QWidget* box) {
        message = ModalDriver::titleOrText(box);
        picture = showAndGrab(box, "NoPoint");
    });
    capture([&] { b.bar->menu_Import_Vel_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.bar->importing(); }, 60000));
    driver.finish();
    EXPECT_TRUE(message.contains("each line must hold x, y, z, velocity, comma separated (white space is read too)."));
    EXPECT_TRUE(message.contains("Lines not read (41):\nline 1: x;y;z;velocity\nline 2: 0;200;50;2500\n"
                                 "line 3: 100;200;50;2500\nline 4: 200;200;50;2500\nline 5: 300;200;50;2500\n"
                                 "No model was made."))
        << message.toStdString();
    EXPECT_FALSE(message.contains("line 6:"));
    EXPECT_GT(countDark(picture, picture.rect()), 200);
    EXPECT_EQ(modified.count(), 0);
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Area1_ASCII")));
    EXPECT_EQ(b.w.snapshot(), original);
    EXPECT_TRUE(b.bar->isEnabled());
}

// The columns interpolated on the workers hold the nodes one thread gives, bit for bit: points
// scattered off the node lattice with a value that changes in x, y and z, so every node differs.
TEST(AANS_Imports, TextPointsGiveTheSameNodesOnAnyNumberOfThreads)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/scattered.csv";
    std::string text;
    for (int n = 0; n < 1500; ++n) {
        const double x = (n * 7919) % 2401, y = (n * 104729) % 2401, z = 300 - (n * 131) % 2200;
        text += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "," +
                std::to_string(1500 + 0.5 * x + 0.25 * y + 0.8 * (300 - z)) + "\n";
    }
    writeText(file, text);
    // Every covered node of the slowness, column after column, after an import on `cap` threads
    // into a slowness set to 0 first, so that each node shows it was written by that import.
    const auto import = [&](int32_t cap) {
        CapOverride threads(cap);
        b.m().threeD_Get("Slowness")->clear(0.0f);
        ModalDriver driver;
        answerTextImport(driver, file);
        runImport(b.bar.get(), driver, [&] { b.bar->menu_Import_Vel_ASCII(); });
        std::vector<float> nodes;
        const auto s = b.m().threeD_Get("Slowness");
        for (int32_t i = 0; i < s->m_length1; ++i)
            for (int32_t j = 0; j < s->m_length2; ++j)
                if (const float* c = s->m_pData[i][j])
                    nodes.insert(nodes.end(), c, c + s->m_length3);
        return nodes;
    };
    const std::vector<float> serial = import(1);
    ASSERT_GT(serial.size(), 1000u);
    EXPECT_EQ(std::count(serial.begin(), serial.end(), 0.0f), 0);
    EXPECT_GT(std::set<float>(serial.begin(), serial.end()).size(), serial.size() / 4);
    for (int32_t cap : {3, 0}) {
        const std::vector<float> threaded = import(cap);
        ASSERT_EQ(threaded.size(), serial.size()) << cap;
        EXPECT_EQ(std::memcmp(threaded.data(), serial.data(), serial.size() * sizeof(float)), 0) << cap;
    }
}

TEST(AANS_Imports, AnEmptyUpholeSurveyIsRefusedAndTheEmptiedPercentReadsAHundred)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto original = folderFiles(b.w.f.merge->path_sub("AANS"));
    QLineEdit* atDepth = nullptr;
    ModalDriver driver;
    driver.press("Import velocity from uphole survey", "OK", [&](QWidget* d) {
        atDepth = field<QLineEdit>(d, "Percent uphole velocity at depth");
        EXPECT_EQ(atDepth->text(), "0");
        atDepth->setText("");
    });
    driver.press("Uphole survey not valid", "OK", [&](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot import uphole"));
        // The dialog still lives: the emptied field was read as its default and written back.
        EXPECT_EQ(atDepth->text(), "100");
    });
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    capture([&] { b.bar->menu_Import_Vel_Uphole(); });
    driver.finish();
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(folderFiles(b.w.f.merge->path_sub("AANS")), original);
}

TEST(AANS_Exports, SegyOverTheModelGridAndACsvGridReadBySegyio)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string model = b.dir + "/model.sgy", bins = b.dir + "/bins.sgy", corners = b.dir + "/corners.csv";
    writeText(corners, "10,20,0,0\n14,20,2400,0\n10,24,0,2400\n14,24,2400,2400\n");
    for (const auto& [withGrid, file] : {std::pair{false, model}, std::pair{true, bins}}) {
        ModalDriver driver;
        driver.press("Export to SEG-Y", "OK", [&, withGrid = withGrid, file = file](QWidget* d) {
            EXPECT_EQ(field<QLineEdit>(d, "Maximum elevation (ft/m)")->text(), "5700.0");
            EXPECT_EQ(field<QLineEdit>(d, "Minimum elevation (ft/m)")->text(), "3000.0");
            EXPECT_EQ(field<QLineEdit>(d, "Sample spacing (ft/m)")->text(), "20.0");
            setField(d, "SEG-Y file name", QString::fromStdString(file));
            if (withGrid)
                setField(d, "CSV grid file name", QString::fromStdString(corners));
        });
        driver.press("Wrote ", "OK");
        runExport(driver, 2, [&, withGrid = withGrid] { withGrid ? b.bar->menu_Export_Segy_CSV() : b.bar->menu_Export_Segy(); });
    }
    const SegyRead onModel = readSegy(model), onBins = readSegy(bins);
    EXPECT_EQ(onModel.samples, 136);
    EXPECT_EQ(onModel.line3, "Datum 5700.000000 (ft/m)");
    EXPECT_EQ(onModel.traces, b.m().m_modelGrid->m_nodeCountX * b.m().m_modelGrid->m_nodeCountY);
    EXPECT_EQ(onBins.samples, 135);
    EXPECT_EQ(onBins.line3, "Datum 5700.000000 (ft/m)");
    EXPECT_EQ(onBins.traces, 25);
    EXPECT_TRUE(std::filesystem::exists(model + "_gridcsv"));

    // A spacing whose interval word cannot hold it writes neither file and says so once.
    const std::string refused = b.dir + "/refused.sgy";
    ModalDriver driver;
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) {
        setField(d, "Sample spacing (ft/m)", "100");
        setField(d, "SEG-Y file name", QString::fromStdString(refused));
    });
    driver.press("does not fit the SEG-Y sample interval", "OK");
    const auto r = runExport(driver, 2, [&] { b.bar->menu_Export_Segy(); });
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_FALSE(std::filesystem::exists(refused + "_gridcsv"));
    EXPECT_EQ(r.count("Bad sample interval 100.000000 ms for " + refused), 1) << r.out;
}

TEST(AANS_Exports, CsvLinesAreTruncatedPositionsWithSamplesAtLeastOneApart)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/v.csv";
    ModalDriver driver;
    driver.press("Export to CSV", "OK", [&](QWidget* d) {
        setField(d, "Sample spacing (ft/m)", "0.5");
        setField(d, "Output CSV file name", QString::fromStdString(file));
        showAndGrab(d, "ExportCsv");
    });
    driver.press("Wrote ", "OK");
    runExport(driver, 2, [&] { b.bar->menu_Export_ASCII(); });
    const auto lines = fileLines(file);
    const auto& grid = *b.m().m_modelGrid;
    ASSERT_EQ(lines.size(), size_t(grid.m_nodeCountX) * grid.m_nodeCountY * 2701);
    // The first node's samples go from 5700 down every 1; x and y are whole numbers.
    EXPECT_EQ(lines[0].substr(0, lines[0].rfind(',')),
              std::to_string(int(grid.nodeX(0, 0))) + "," + std::to_string(int(grid.nodeY(0, 0))) + ",5700");
    EXPECT_EQ(lines[1].substr(lines[1].find(',', lines[1].find(',') + 1) + 1, 4), "5699");
    EXPECT_EQ(lines[2700].substr(lines[2700].find(',', lines[2700].find(',') + 1) + 1, 4), "3000");
    for (const std::string& line : {lines[0], lines[5000], lines.back()}) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string part; std::getline(in, part, ',');)
            f.push_back(part);
        ASSERT_EQ(f.size(), 4u) << line;
        EXPECT_EQ(f[0].find('.'), std::string::npos) << line;
        EXPECT_EQ(f[1].find('.'), std::string::npos) << line;
    }

    // An attribute the model lacks writes no file.
    const std::string none = b.dir + "/none.csv";
    ModalDriver unknown;
    unknown.press("Export to CSV", "OK", [&](QWidget* d) {
        auto* combo = field<ComboStringList>(d, "Select attribute");
        combo->addItem("NoSuchAttribute");
        combo->setCurrentIndex(combo->count() - 1);
        setField(d, "Output CSV file name", QString::fromStdString(none));
    });
    unknown.press("the model has no attribute NoSuchAttribute", "OK");
    runExport(unknown, 2, [&] { b.bar->menu_Export_ASCII(); });
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(AANS_Blending, DepthRampExtrapolationsAndUntouchedDialog)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto [i, j] = b.node(1200, 1200);
    const float surface = b.m().grid_get("Elevation")->get(i, j);
    const auto depthOf = [&](int k) { return surface - (b.m().m_maximumZ - k * b.m().m_nodeSpacingZ); };
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);

    // Everything 0.5 first.
    ModalDriver constant;
    constant.press("Set blending function to a constant", "OK", [](QWidget* d) { setField(d, "Blending percent", "50"); });
    capture([&] {
        b.bar->menu_Blend_Constant();
        EXPECT_TRUE(worksEnded());
    });
    constant.finish();

    ModalDriver driver;
    driver.press("Simple blending function", "OK", [](QWidget* d) {
        setField(d, "Deepest depth", "1000");
        setField(d, "Percent at deepest depth", "20");
        for (auto* box : d->findChildren<QCheckBox*>())
            if (box->text().startsWith("Extrapolate"))
                box->setChecked(false);
        showAndGrab(d, "SimpleBlend");
    });
    capture([&] {
        b.bar->menu_Blend_Simple();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    auto blend = b.m().threeD_Get(WG::BlendFunction);
    for (int k = 0; k < b.m().m_nodeCountZ; ++k) {
        const double d = depthOf(k);
        const double expected = d >= 0 && d <= 1000 ? 0.8 + d * (0.2 - 0.8) / 1000 : 0.5;
        EXPECT_NEAR(blend->get(i, j, k), expected, 1e-5) << k << " at depth " << d;
    }
    // A node 250 below the surface would get 0.65.
    EXPECT_NEAR(0.8 + 250 * (0.2 - 0.8) / 1000, 0.65, 1e-12);

    // The untouched dialog: 0 to 1 ("0.0" becomes 1), 80 % at both ends, both extrapolations on.
    ModalDriver untouched;
    untouched.press("Simple blending function", "OK", [](QWidget*) {});
    capture([&] {
        b.bar->menu_Blend_Simple();
        EXPECT_TRUE(worksEnded());
    });
    untouched.finish();
    // The model took the blend's own array.
    blend = b.m().threeD_Get(WG::BlendFunction);
    for (int k = 0; k < b.m().m_nodeCountZ; ++k)
        EXPECT_NEAR(blend->get(i, j, k), 0.8, 1e-5) << k;
    EXPECT_EQ(modified.count(), 3);
    // Saved: the model read again holds it.
    auto again = std::make_shared<AANS_Model>(b.w.modelPath(), b.w.f.merge->geometry_Shot(), b.w.f.merge->geometry_Station());
    EXPECT_NEAR(again->threeD_Get(WG::BlendFunction)->get(i, j, 3), 0.8, 1e-5);
}

TEST(AANS_Blending, UpholesWeightEachColumnByItsDistance)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto [i, j] = b.node(1500, 1200);
    const double x = b.m().m_modelGrid->nodeX(i, j), y = b.m().m_modelGrid->nodeY(i, j);
    capture([&] {
        auto survey = std::make_shared<UpholeSurvey>(b.w.f.root, "u1");
        auto location = survey->add(x - 1000, y, 0, "U1", Uphole_Strings::UpholeType_DepthVint);
        location->add_depth_vint(10, 2000);
        survey->save();
    });
    ModalDriver driver;
    driver.press("Simple blending function", "OK", [&](QWidget* d) {
        auto* upholes = d->findChild<UpholeSelectionWidget*>();
        ASSERT_TRUE(upholes);
        upholes->m_root->tryToSelect(QString::fromStdString(b.w.f.root));
        upholes->reloadUpholeList();
        upholes->m_surveys->tryToSelect("u1");
        for (auto* box : d->findChildren<QCheckBox*>())
            if (box->text() == "Use upholes to spatially modify blending function")
                box->setChecked(true);
        setField(d, "Exponential decay radius (ft/m)", "1000");
    });
    capture([&] {
        b.bar->menu_Blend_Simple();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    EXPECT_NEAR(b.m().threeD_Get(WG::BlendFunction)->get(i, j, 5), 0.8 * std::exp(-1.0), 1e-4);
}

TEST(AANS_Blending, FileImportsWriteTheCurrentModelWithoutANewModelBox)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string file = b.dir + "/blend.csv";
    std::string text;
    for (int x = 0; x <= 2400; x += 300)
        for (int y = 0; y <= 2400; y += 300)
            for (int z = -1900; z <= 300; z += 200)
                text += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ",0.3\n";
    writeText(file, text);
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    ModalDriver driver;
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        bool box = false;
        for (auto* c : d->findChildren<QCheckBox*>())
            box = box || c->text() == "Create new model";
        EXPECT_FALSE(box);
        setField(d, "Select ASCII file", QString::fromStdString(file));
    });
    runImport(b.bar.get(), driver, [&] { b.bar->menu_Blend_ImportAscii(); });
    EXPECT_EQ(modified.count(), 1);
    const auto [i, j] = b.node(1200, 1200);
    EXPECT_NEAR(b.m().threeD_Get(WG::BlendFunction)->get(i, j, 20), 0.3, 1e-3);
    ModalDriver segy;
    segy.press("Import from SEGY file", "Cancel", [](QWidget* d) {
        for (auto* c : d->findChildren<QCheckBox*>())
            EXPECT_NE(c->text(), "Create new model");
    });
    capture([&] { b.bar->menu_Blend_ImportSegy(); });
    segy.finish();
}
