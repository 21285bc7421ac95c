// The exports of the VNS analysis window: SEG-Y volumes read back with segyio, the companion grid
// file, refused grid files, text listings and template files.

#include "VnsWorkbench.h"

#include "ExportUnderWay.h"
#include "FileDialogAnswers.h"
#include "OtherDisk.h"
#include "SegyCornerPair.h"
#include "SmallDisk.h"
#include "SurveyVelocityVolume.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "TestSupport.h"
#include "VnsListingLine.h"
#include "VNS/VNSAnalysisWidget.h"
#include "WorkerLatch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <sys/resource.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Export : VnsBar {
    std::string out;
    Export()
    {
        if (!w.ok())
            return;
        out = w.f.root + "/out";
        std::filesystem::create_directories(out);
    }
};

// Sample count and trace count as segyio reads them.
std::string segyioCounts(const std::string& file)
{
    const std::string script = "import sys, segyio\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                               "    print(len(f.samples), f.tracecount)\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, file}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Line n (from 1) of the textual header as segyio reads it, trailing blanks removed.
std::string segyioTextLine(const std::string& file, int n)
{
    const std::string script = "import sys, segyio\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                               "    t = f.text[0]\n"
                               "    n = int(sys.argv[2]) - 1\n"
                               "    print(t[80 * n:80 * n + 80].decode('ascii', 'replace').rstrip())\n";
    int status = -1;
    std::string out = runProgram({"/usr/bin/python3", "-c", script, file, std::to_string(n)}, &status);
    EXPECT_EQ(status, 0) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

int32_t word32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

std::vector<std::string> lines(const std::string& file)
{
    std::vector<std::string> list;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        list.push_back(line);
    return list;
}

} // namespace

TEST(VNSExport, SegyOverTheModelGridReadsBackWithSegyio)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string file = e.out + "/v.sgy";
    ModalDriver driver;
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) { setBeside(d, "SEG-Y file name", QString::fromStdString(file)); });
    // Written on a worker; its end says what it wrote.
    QString said;
    driver.press("Wrote ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        e.bar->menu_Export_Segy();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000));
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Export to SEG-Y\nWrote 325 traces to " + file + " and the corner file " + file + "_gridcsv.");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(segyioCounts(file), "500 325\n");
    const std::string bytes = readFile(file);
    // Trace 24: inline gather 4, crossline 4, the node at (100, 100).
    const size_t trace = 3600 + 24 * (240 + 500 * 4);
    EXPECT_EQ((unsigned char)bytes[trace + 28] << 8 | (unsigned char)bytes[trace + 29], 1);
    EXPECT_EQ(word32(bytes, trace + 180), 100);
    EXPECT_EQ(word32(bytes, trace + 184), 100);
    EXPECT_EQ(word32(bytes, trace + 192) - word32(bytes, 3600 + 192), 4);
    EXPECT_EQ(segyioTextLine(file, 3), "Surface elevation 5000.000000 (ft/m)");
    EXPECT_EQ(lines(file + "_gridcsv").size(), 5u);
    EXPECT_EQ(cornerPairDifference(file), "");

    const std::string small = e.out + "/small.sgy";
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) {
        setBeside(d, "Maximum elevation (ft/m)", "50");
        setBeside(d, "SEG-Y file name", QString::fromStdString(small));
    });
    driver.press("Wrote ", "OK");
    capture([&] {
        e.bar->menu_Export_Segy();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 4; }, 60000));
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(segyioCounts(small), "10 325\n");
}

TEST(VNSExport, RejectedGridFileWritesNothing)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string csv = e.out + "/grid.csv";
    std::ofstream(csv) << "1,1,0,0\n";
    const std::string file = e.out + "/g.sgy";
    ModalDriver driver;
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) {
        setBeside(d, "SEG-Y file name", QString::fromStdString(file));
        setBeside(d, "CSV grid file name", QString::fromStdString(csv));
    });
    capture([&] {
        e.bar->menu_Export_Segy_CSV();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + "_gridcsv"));
}

TEST(VNSExport, AsciiListingWithAndWithoutHalfwayPoints)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const int nz = e.model->m_nodeCountZ;
    for (bool halfway : {false, true}) {
        const std::string file = e.out + (halfway ? "/half.txt" : "/nodes.txt");
        ModalDriver driver;
        driver.press("Export to ASCII", "OK", [&](QWidget* d) {
            setBeside(d, "File name", QString::fromStdString(file));
            for (auto* box : d->findChildren<QCheckBox*>())
                box->setChecked(halfway);
        });
        // The listing is written on a worker; its end says what it wrote.
        QString said;
        driver.press("Wrote ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
        capture([&] {
            e.bar->menu_Export_Ascii_Space();
            ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000));
        });
        driver.finish();
        const auto list = lines(file);
        ASSERT_EQ(list.size(), size_t(65 * 5 * (halfway ? nz - 1 : nz))) << halfway;
        EXPECT_TRUE(said.endsWith("Wrote " + QString::number(list.size()) + " lines to " + QString::fromStdString(file) + "."))
            << said.toStdString();
        EXPECT_EQ(list[0].size(), 6u * 10u + 5u * 2u);
        if (!halfway) {
            EXPECT_EQ(list[0].substr(list[0].size() - 10), " -9999.000");
        }
    }
}

TEST(VNSExport, TemplateFilesPerPlane)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string templ = e.out + "/template.txt";
    {
        // Two planes of four points each, and one line of another length that is skipped.
        std::ofstream t(templ);
        for (int plane = 0; plane < 2; ++plane)
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{400, 0}, {450, 0}, {400, 50}, {450, 50}})
                t << x << " " << y << " 0 0 " << 90 - 10 * plane << " 0 0\n";
        t << "400 0 1 2\n";
    }
    const std::string folder = e.out + "/tmpl";
    std::filesystem::create_directories(folder);
    ModalDriver driver;
    driver.press("Export to ASCII", "OK", [&](QWidget* d) {
        setBeside(d, "Output path", QString::fromStdString(folder));
        setBeside(d, "template file name", QString::fromStdString(templ));
    });
    capture([&] {
        e.bar->menu_Export_Ascii_Template();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(std::filesystem::exists(folder + "/VNS_Velocity.dat"));
    const auto top = lines(folder + "/Layers/layer-101.dat");
    ASSERT_EQ(top.size(), 4u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Layers/layer-102.dat"));
    EXPECT_EQ(top[0].size(), 14u * 2 + 13u * 5);
}

namespace {

// Known node elevations and surface: 900 − 7·level − column i / 2 under a surface of 950 + row j.
float knownZ(int i, int k) { return float(900.0 - 7.0 * k - 0.5 * i); }
float knownSurface(int j) { return float(950.0 + j); }

// The export dialog answered as a user does: the attribute chosen, the file picked through the
// file dialog behind "Select file", then "OK".
void answerExportDialog(ModalDriver& driver, const std::string& attribute, const std::string& file)
{
    driver.expect("Export to ASCII", [attribute](QWidget* d) {
        for (auto* combo : d->findChildren<QComboBox*>())
            combo->setCurrentIndex(combo->findText(QString::fromStdString(attribute)));
        for (auto* tool : d->findChildren<QToolButton*>())
            if (tool->toolTip() == "Select file" || tool->text() == "Select file") {
                // The file dialog it opens is answered by the next step, outside this one.
                QTimer::singleShot(0, tool, [tool] { QTest::mouseClick(tool, Qt::LeftButton); });
                return;
            }
        ADD_FAILURE() << "no file button";
    });
    driver.expect("File name", answerWith(QString::fromStdString(file), "Save"));
    driver.press("Export to ASCII", "OK");
}

} // namespace

// The listing of a model, asked for through the map window's "Export" menu, is written on a
// worker from a copy of the arrays taken when it was asked for: meanwhile the interface thread
// runs, the window is greyed with its progress line and the model may change; at its end a
// message names the file and its lines, which hold the model's known values.
TEST(VNSExport, TheListingIsWrittenOnAWorkerFromACopyAndItsEndSaysWhatWasWritten)
{
    OpenVns o("Line1", QSize(1300, 800));
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const window = o.window;
    ASSERT_TRUE(window && window->model() && window->m_analysisWidget) << o.opened.out;
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    const auto model = window->model();
    VNSAnalysisWidget* bar = window->m_analysisWidget;
    const int nz = model->m_nodeCountZ;
    ASSERT_GE(nz, 2);
    auto nodeZ = model->threeD_Get("NodeZ");
    auto surface = model->grid_get("Elevation");
    for (int i = 0; i < 65; ++i)
        for (int j = 0; j < 5; ++j) {
            surface->m_data[i][j] = knownSurface(j);
            for (int k = 0; k < nz; ++k)
                nodeZ->put(i, j, k, knownZ(i, k));
        }

    const std::string out = o.w.f.root + "/out";
    std::filesystem::create_directories(out);
    const std::string file = out + "/slowness listing.txt";
    WorkerLatch latch;
    QString said;
    QAction* entry = nullptr;
    ASSERT_TRUE(bar->m_exportButton->menu());
    for (QAction* a : bar->m_exportButton->menu()->actions())
        if (a->text() == "Export any attribute to ASCII file")
            entry = a;
    ASSERT_TRUE(entry);
    ModalDriver driver;
    answerExportDialog(driver, "Slowness", file);
    driver.press("Wrote ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] { entry->trigger(); });

    // The action has returned while its worker waits at the latch: the listing is not written on
    // the interface thread, which goes on turning its event loop meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    ASSERT_EQ(driver.answered(), 3);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(bar->exporting());
    EXPECT_TRUE(bar->m_exportProgress->isVisible());
    EXPECT_EQ(bar->m_exportProgress->maximum(), 65 * 5 * nz);
    // As the user sees it: the greyed window with its progress line drawn.
    const QImage picture = showAndGrab(&o.host.tabs, "listing_under_way");
    const QRect line(bar->m_exportProgress->mapTo(&o.host.tabs, QPoint(0, 0)), bar->m_exportProgress->size());
    expectDrawn(picture, line, picture.pixelColor(line.topLeft() + QPoint(1, 1)));
    EXPECT_FALSE(std::filesystem::exists(file));
    // An edit of the model now is not in the listing, which was asked for before it.
    auto slowness = model->threeD_Get("Slowness");
    slowness->put(0, 0, 0, 99.0f);
    nodeZ->put(0, 0, 0, -1.0f);

    latch.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 4; }, 60000));
    driver.finish();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(bar->exporting());
    EXPECT_FALSE(bar->m_exportProgress->isVisible());
    EXPECT_EQ(said.toStdString(),
              "Export to ASCII\nWrote " + std::to_string(65 * 5 * nz) + " lines to " + file + ".");

    // Every node of every column, x then y, levels top down, from the values the model was given.
    std::vector<std::string> expected;
    for (int i = 0; i < 65; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < nz; ++k) {
                const float v = float(1000.0 / (k == 0 ? topVelocity(i) : deepVelocity(k)));
                expected.push_back(vnsListingLine({-100.0 + 50 * i, -100.0 + 50 * j, knownSurface(j), knownZ(i, k), v, -9999}));
            }
    const auto written = lines(file);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(written, expected);
    // Only the listing stands in the folder: its hidden name went with the rename.
    EXPECT_EQ(folderFiles(out).size(), 1u);
}

// A listing that does not fit on the disk says so and leaves the file that stood there; one
// asked for into a missing folder makes nothing.
TEST(VNSExport, AListingThatCannotBeWrittenSaysWhyAndLeavesWhatStoodThere)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    struct Case {
        std::string file;
        std::string earlier;
        const char* why;
    };
    std::vector<Case> cases{{e.out + "/no/such/folder/v.txt", "", "No such file or directory"}};
    // A listing of 65 x 5 columns of some 70 bytes a node does not fit in 64 kB.
    SmallDisk disk(64 * 1024);
    if (disk.ok())
        cases.push_back({disk.path().string() + "/v.txt", "the earlier listing\n", "No space left on device"});
    else
        std::cout << "full-disk case skipped: " << disk.why() << std::endl;
    for (const Case& c : cases) {
        if (!c.earlier.empty())
            std::ofstream(c.file) << c.earlier;
        QString said;
        ModalDriver driver;
        driver.press("Export to ASCII", "OK", [&](QWidget* d) { setBeside(d, "File name", QString::fromStdString(c.file)); });
        driver.press("could not be written", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
        capture([&] {
            e.bar->menu_Export_Ascii_Space();
            ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000));
        });
        driver.finish();
        EXPECT_TRUE(said.contains(QString::fromStdString(c.file))) << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
        const std::filesystem::path folder = std::filesystem::path(c.file).parent_path();
        if (c.earlier.empty()) {
            EXPECT_FALSE(std::filesystem::exists(folder));
        } else {
            EXPECT_EQ(readFile(c.file), c.earlier);
            EXPECT_EQ(folderFiles(folder.string()).size(), 1u) << "a hidden file was left";
        }
    }
}

// A listing asked for through a link to a file on another disk (the user's listings kept there,
// linked into the project): it is written over the file the link leads to, the link stays, and
// no hidden file is left on either disk, as writing through the link did.
TEST(VNSExport, AListingThroughALinkToAnotherDiskIsWrittenWhereTheLinkLeads)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    OtherDisk other(e.out, 64 << 20);
    if (!other.ok())
        GTEST_SKIP() << "no other file system: " << other.why();
    const int nz = e.model->m_nodeCountZ;
    const std::string far = (other / "kept listing.txt").string();
    std::ofstream(far) << "the earlier listing\n";
    const std::string link = e.out + "/listing.txt";
    std::filesystem::create_symlink(far, link);

    QString said;
    ModalDriver driver;
    driver.press("Export to ASCII", "OK", [&](QWidget* d) { setBeside(d, "File name", QString::fromStdString(link)); });
    driver.press("Export to ASCII", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        e.bar->menu_Export_Ascii_Space();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000));
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Export to ASCII\nWrote " + std::to_string(65 * 5 * nz) + " lines to " + link + ".");
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), far);
    const auto written = lines(far);
    ASSERT_EQ(written.size(), size_t(65 * 5 * nz));
    EXPECT_EQ(written[0].size(), 6u * 10u + 5u * 2u);
    EXPECT_EQ(lines(link), written);
    const auto names = [](const std::filesystem::path& folder) {
        std::vector<std::string> list;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            list.push_back(entry.path().filename().string());
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(names(e.out), (std::vector<std::string>{"listing.txt"}));
    EXPECT_EQ(names(other.path()), (std::vector<std::string>{"kept listing.txt"}));
}

namespace {

constexpr int kSurveyNodes = 340;
constexpr int kSurveyLevels = 30;

// The VNS model "Survey" of the workbench's merge: 340 x 340 covered columns every 7 from the
// origin, 30 nodes every 20 from 1000 down (3.47 million nodes), the slowness of surveyVelocity, a
// flat surface at 1000.
bool createSurveyModel(VnsWorkbench& w)
{
    const std::string folder = w.modelPath("Survey");
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 7, 0, kSurveyNodes, kSurveyNodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto depths = Array_Float_1D::instance(kSurveyLevels);
    depths->confirm_length(kSurveyLevels);
    for (int k = 0; k < kSurveyLevels; ++k)
        depths->m_data[k] = float(20 * k);
    auto model = std::make_shared<TomoVNS>(folder, "Survey", w.f.merge->geometry_Shot(), w.f.merge->geometry_Station(),
                                           grid, depths);
    model->grid_get("Elevation")->clear(1000.0f);
    auto slowness = model->threeD_Get("Slowness");
    auto nodeZ = model->threeD_Get("NodeZ");
    for (int i = 0; i < kSurveyNodes; ++i)
        for (int j = 0; j < kSurveyNodes; ++j)
            for (int k = 0; k < kSurveyLevels; ++k) {
                nodeZ->put(i, j, k, float(1000.0 - 20.0 * k));
                slowness->put(i, j, k, float(1000.0 / surveyVelocity(1000.0 - 20.0 * k)));
            }
    if (!model->threeD_save())
        return false;
    model->save_base();
    return true;
}

QAction* exportEntry(VNSAnalysisWidget* bar, const QString& text)
{
    if (bar->m_exportButton->menu())
        for (QAction* a : bar->m_exportButton->menu()->actions())
            if (a->text() == text)
                return a;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// The SEG-Y export dialog over the survey's levels: 1000 down to 420 every 20, 29 samples a
// trace (1000 ... 440).
void answerSurveyLevels(ModalDriver& driver, const std::string& file)
{
    driver.press("Export to SEG-Y", "OK", [=](QWidget* d) {
        setBeside(d, "Maximum elevation (ft/m)", "1000");
        setBeside(d, "Minimum elevation (ft/m)", "420");
        setBeside(d, "Sample spacing (ft/m)", "20");
        setBeside(d, "SEG-Y file name", QString::fromStdString(file));
    });
}

} // namespace

// "Export velocity to SEG-Y - use model grid" of "Velocity" from a model of 3.47 million nodes:
// the action returns while its worker is held at its start, the map window greyed with its line
// drawn, the interface thread answering a click elsewhere and a timer, and an edit of the model
// made meanwhile is not in the file, which was asked for before it. Once the worker goes on, the
// message names what was written; segyio reads every trace at the model's velocities, and only
// the pair stands in the folder.
TEST(VNSExport, ASurveySizedSegyExportRunsOnAWorkerFromACopyWhileTheWindowAnswers)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    bool built = false;
    capture([&] { built = createSurveyModel(w); });
    ASSERT_TRUE(built);
    VnsHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    VNSMapWidget* window = nullptr;
    capture([&] { window = host.add_vns("Survey"); });
    ASSERT_TRUE(window && window->model() && window->m_analysisWidget);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    VNSAnalysisWidget* bar = window->m_analysisWidget;
    QAction* entry = exportEntry(bar, "Export velocity to SEG-Y - use model grid");
    ASSERT_TRUE(entry);

    const std::string out = w.f.root + "/out";
    std::filesystem::create_directories(out);
    const std::string file = out + "/survey velocity.sgy";
    ModalDriver driver;
    answerSurveyLevels(driver, file);
    QString said;
    driver.press("Wrote ", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    // The first node, edited while the export runs: the export holds what the model held when it
    // was asked.
    bool exporting = false;
    const ExportUnderWay seen = exportUnderWay(entry, driver, window, bar->m_exportProgress, "Resampling Velocity",
                                               &host.tabs, "segy_export_under_way", file, [&] {
                                                   exporting = bar->exporting();
                                                   window->model()->threeD_Get("Slowness")->put(0, 0, 0, 0.25f);
                                               });
    const qint64 stall = seen.stall;
    const QImage& underWay = seen.picture;
    driver.finish();
    EXPECT_TRUE(exporting);
    EXPECT_LT(stall, 200);
    const QRect line(bar->m_exportProgress->mapTo(&host.tabs, QPoint(0, 0)), bar->m_exportProgress->size());
    EXPECT_FALSE(darkRows(underWay, line).empty());
    const int traces = kSurveyNodes * kSurveyNodes;
    EXPECT_EQ(said.toStdString(), "Export to SEG-Y\nWrote " + std::to_string(traces) + " traces to " + file +
                                      " and the corner file " + file + "_gridcsv.");
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(bar->exporting());
    EXPECT_FALSE(bar->m_exportProgress->isVisible());
    EXPECT_EQ(cornerPairDifference(file), "");
    EXPECT_EQ(folderEntries(out), (std::set<std::string>{"survey velocity.sgy", "survey velocity.sgy_gridcsv"}));

    // Every trace as segyio reads it: the largest difference from the known velocities at the
    // output elevations, and the first trace's surface elevation word (bytes 37-40).
    const SurveyVolumeRead read = readSurveyVolume(file);
    EXPECT_EQ(read.traces, traces);
    EXPECT_EQ(read.samples, 29);
    EXPECT_LT(read.worst, 0.01);
    int status = -1;
    const std::string surface = runProgram({"/usr/bin/python3", "-c",
                                            "import sys, segyio\n"
                                            "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                                            "    print(f.header[0][37], end='')\n",
                                            file},
                                           &status);
    EXPECT_EQ(surface, "1000");
    VnsHost::waitForWorkers();
}

namespace {

// A limit on the size of every file this process writes, while it lives: a write past it fails
// with "File too large" (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit lower = m_before;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace

// A SEG-Y export that does not fit (a file-size limit below its volume of 325 traces) says why in
// a warning over its window and leaves the earlier pair byte for byte, with nothing of its own
// beside it; without the limit the same export replaces the pair.
TEST(VNSExport, ASegyExportThatDoesNotFitSaysWhyAndKeepsTheEarlierPair)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string file = e.out + "/v.sgy";
    const std::string corner = file + "_gridcsv";
    writeText(file, "the earlier volume\n");
    writeText(corner, "the earlier corners\n");
    for (const bool limited : {true, false}) {
        SCOPED_TRACE(limited ? "under the limit" : "without it");
        QString said;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalDriver driver;
        driver.press("Export to SEG-Y", "OK", [&](QWidget* d) { setBeside(d, "SEG-Y file name", QString::fromStdString(file)); });
        driver.press(limited ? "Nothing was written" : "Wrote ", "OK", [&](QWidget* box) {
            said = ModalDriver::titleOrText(box);
            if (auto* b = qobject_cast<QMessageBox*>(box))
                icon = b->icon();
        });
        {
            std::optional<FileSizeLimit> limit;
            if (limited)
                limit.emplace(64 * 1024);
            capture([&] {
                e.bar->menu_Export_Segy();
                EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 60000));
                EXPECT_TRUE(waitForEdit(e.bar.get()));
            });
        }
        driver.finish();
        if (limited) {
            EXPECT_EQ(said.toStdString(), "Export to SEG-Y\nNothing was written to " + file + ": cannot write " + file +
                                              ": File too large. The files are as they were.");
            EXPECT_EQ(icon, QMessageBox::Warning);
            EXPECT_EQ(readFile(file), "the earlier volume\n");
            EXPECT_EQ(readFile(corner), "the earlier corners\n");
        } else {
            EXPECT_EQ(icon, QMessageBox::Information);
            EXPECT_EQ(segyioCounts(file), "500 325\n");
            EXPECT_EQ(cornerPairDifference(file), "");
        }
        EXPECT_EQ(folderEntries(e.out), (std::set<std::string>{"v.sgy", "v.sgy_gridcsv"}));
    }
}
