// Imports of the VNS analysis window from files: SEG-Y volumes written by segyio, scattered
// points of a text file, and SimpleVolume files.

#include "VnsWorkbench.h"

#include "TestSupport.h"

#include "Seismic/SegyDictionary.h"
#include "Seismic/SimpleVolume.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Drives the analysis bar's file imports through their dialogs and checks what reaches the open
// model, its folder or the closing message. A test writes its input under `dir`, queues the
// answers to the coming dialogs on a ModalDriver, then calls the menu method inside `capture`. The
// queue has to be filled first, because the modal dialogs open during that call. `waitForEdit`
// comes after the menu call, so that results are read only once the edit has ended. Folder
// snapshots taken before and after show that refused or empty imports leave the model as it was.
struct Imports : VnsBar {
    std::string dir;
    Imports()
    {
        // With no workbench `dir` stays empty and no folder is made; the tests assert `im.bar`
        // before they write any input under it.
        if (!w.ok())
            return;
        dir = w.f.root + "/in";
        std::filesystem::create_directories(dir);
    }
};

// A file of traces on a 200 × 100 lattice over the model grid (first `count` of them), 50 samples
// each of the velocity 1500 + 10·k at sample k.
void writeSegy(const std::string& path, int count)
{
    // Trace t sits at x = -100 + 200 · (t / 3) and y = -100 + 100 · (t % 3), so three traces share
    // each x. Trace 7 is at (300, 0), and 51 traces reach x = 3100. All traces hold the same
    // samples, so interpolating between them sideways cannot change a velocity, and the tests can
    // predict it from depth alone.
    const std::string script = "import sys, segyio, numpy as np\n"
                               "path, n = sys.argv[1], int(sys.argv[2])\n"
                               "spec = segyio.spec(); spec.format = 1; spec.samples = list(range(50)); spec.tracecount = n\n"
                               "with segyio.create(path, spec) as f:\n"
                               "    for t in range(n):\n"
                               "        f.header[t] = {segyio.su.cdpx: -100 + 200 * (t // 3), segyio.su.cdpy: -100 + 100 * (t % 3)}\n"
                               "        f.trace[t] = np.array([1500 + 10 * k for k in range(50)], dtype=np.float32)\n"
                               "    f.bin.update(hns=50, hdt=4000)\n";
    // Starts as a failure, so a status that is not filled in cannot pass for success. The script's
    // output becomes the assertion's message, which is where a Python error such as a missing
    // module shows up.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(count)}, &status);
    ASSERT_EQ(status, 0) << out;
}

// Writes the header map that tells the import where a trace's coordinates are. The offsets count
// from 0: CDP X fills bytes 181 to 184 of a SEG-Y trace header, hence 180, and CDP Y follows at
// 184. Without `withY` the map lacks CdpY, which the import must refuse.
std::string writeMap(const std::string& path, bool withY)
{
    SegyDictionary map;
    map.add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 1, 0);
    if (withY)
        map.add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 1, 0);
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(map.saveCSV(path));
    return path;
}


} // namespace

TEST(VNSImportFiles, SegyInterpolatorLengths)
{
    struct Case {
        double spacing, sample, h, v;
        double bin, horizontal, vertical;
    };
    // The expected bin stays within 5 to 2000: a spacing of 2 gives 5, 5000 gives 2000, and 50 is
    // kept. The horizontal length is held between 0.1 and 20 bins, so 1000 at bin 5 becomes 100.
    // The vertical length is held between 0.1 and 5 samples, so at a sample of 4 a wish for 100
    // becomes 20 and 0.1 becomes 0.4.
    for (const Case& c : {Case{2, 20, 0.1, 20, 5, 0.5, 20}, Case{2, 20, 1000, 20, 5, 100, 20},
                          Case{5000, 20, 10, 20, 2000, 200, 20}, Case{5000, 20, 1e6, 20, 2000, 40000, 20},
                          Case{50, 4, 200, 100, 50, 200, 20}, Case{50, 4, 200, 0.1, 50, 200, 0.4}}) {
        const auto l = VNSAnalysisWidget::segyLengths(c.spacing, c.sample, c.h, c.v);
        EXPECT_DOUBLE_EQ(l.bin, c.bin) << c.spacing;
        EXPECT_DOUBLE_EQ(l.horizontal, c.horizontal) << c.spacing << " " << c.h;
        EXPECT_DOUBLE_EQ(l.vertical, c.vertical) << c.sample << " " << c.v;
    }
}

TEST(VNSImportFiles, SegyRefusalsTouchNothing)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const auto original = im.w.snapshot();
    const std::string four = im.dir + "/four.sgy", many = im.dir + "/many.sgy";
    writeSegy(four, 4);
    writeSegy(many, 51);
    const std::string good = writeMap(im.dir + "/good.csv", true), bad = writeMap(im.dir + "/bad.csv", false);
    struct Case {
        std::string segy, map;
        int layer1, layer2;
        QString message;
    };
    // Each case spoils one input and keeps the others good, so the message can only come from that
    // one: too few traces, a map without CdpY, or a second layer above the first (indices 3 and
    // 1).
    for (const Case& c : {Case{four, good, 0, 3, "SEGY not valid?"},
                          Case{many, bad, 0, 3, "Map not valid (Trace::CdpX and Trace::CdpY"},
                          Case{many, good, 3, 1, "Must have Layer2 >= Layer1"}}) {
        ModalDriver driver;
        driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
            setBeside(d, "Select SEGY file", QString::fromStdString(c.segy));
            setBeside(d, "Select header map", QString::fromStdString(c.map));
            qobject_cast<QComboBox*>(beside(d, "First layer to modify"))->setCurrentIndex(c.layer1);
            qobject_cast<QComboBox*>(beside(d, "Second layer to modify"))->setCurrentIndex(c.layer2);
        });
        driver.press(c.message, "OK", [](QWidget* box) { EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot import")); });
        capture([&] {
        im.bar->menu_Import_SEGY();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
        driver.finish();
    }
    // Compared once after all three refusals, so a change made by any of them shows here.
    EXPECT_EQ(im.w.snapshot(), original);
    // The dialog was not switched to in-place editing, so an import that went ahead could have
    // left its result in a copy that the snapshot of Line1 does not cover.
    EXPECT_FALSE(std::filesystem::exists(im.w.modelPath("Line1_SegyImport")));
}

namespace {

// The SEG-Y import dialog filled as the tests import into the window's own model: the file and
// its map, the surface at 500.
void fillSegyImport(QWidget* d, const std::string& segy, const std::string& map)
{
    inPlace(d);
    setBeside(d, "Select SEGY file", QString::fromStdString(segy));
    setBeside(d, "Select header map", QString::fromStdString(map));
    // The velocity formula and the history line in the volume test both count on this 500; change
    // them together.
    setBeside(d, "Surface elevation (ft/m)", "500");
}

} // namespace

TEST(VNSImportFiles, SegyVolumeFillsTheLayersAndTheHistory)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const std::string segy = im.dir + "/v.sgy";
    writeSegy(segy, 51);
    const std::string map = writeMap(im.dir + "/map.csv", true);
    ModalDriver driver;
    driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
        fillSegyImport(d, segy, map);
        showAndGrab(d, "SegyImport");
    });
    driver.press("Be sure to reload the list of VNS models", "OK");
    const Captured c = capture([&] {
        im.bar->menu_Import_SEGY();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    // v(z) = 1500 + 10 · (500 − z) / 20 at every covered node of the lattice's span.
    auto slowness = im.model->threeD_Get("Slowness");
    auto nodeZ = im.model->threeD_Get("NodeZ");
    // Sample k lies at elevation 500 - 20 · k, so a node at z = 100 falls on sample 20 and expects
    // 1500 + 10 · 400 / 20 = 1700, give or take 34. The model stores slowness, hence the 1000 / s.
    // Three layers are probed so that a shift or a flip in depth cannot pass.
    for (int k : {0, 3, 8}) {
        const double z = nodeZ->get(10, 2, k);
        const double v = 1500 + 10 * (500 - z) / 20;
        EXPECT_NEAR(1000.0 / slowness->get(10, 2, k), v, 0.02 * v) << k << " z " << z;
    }
    const auto& h = im.model->m_history;
    // The import's block is searched for by its heading, since the history may hold entries from
    // before it.
    auto at = std::find(h.begin(), h.end(), "Importing information from SEGY file");
    ASSERT_NE(at, h.end()) << c.out;
    // The checks below index up to `at[11]`, so twelve entries have to exist from the heading on;
    // the last of them is the blank one that closes the block.
    ASSERT_GE(h.end() - at, 12);
    EXPECT_EQ(at[1], "SEGY file name: " + segy);
    EXPECT_EQ(at[3], "SEGY surface elevation: 500.000000");
    EXPECT_EQ(at[7], "Top modification layer: 1");
    EXPECT_EQ(at[11], " ");
}

// A SEG-Y file that ends inside a trace: its whole traces are imported, and the closing words say
// where the file ends and what was not read, as every SEG-Y import says it.
TEST(VNSImportFiles, ASegyFileCutInsideATraceIsSaidWhenImported)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const std::string segy = im.dir + "/v.sgy";
    // Written whole and cut afterwards, so the file's headers stay valid and only the data ends
    // early. The 3600 bytes are SEG-Y's text header (3200) and binary header (400); the cut file
    // has 3600 + 21120 + 300 = 25020 bytes.
    writeSegy(segy, 51);
    // 51 traces of 240 + 4 · 50 bytes; the copy ends 300 bytes into trace 49.
    std::filesystem::resize_file(segy, 3600 + 48 * 440 + 300);
    const std::string map = writeMap(im.dir + "/map.csv", true);
    QString said;
    ModalDriver driver;
    driver.press("Import from SEGY file", "OK", [&](QWidget* d) {
        fillSegyImport(d, segy, map);
    });
    driver.press("Be sure to reload the list of VNS models", "OK",
                 [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        im.bar->menu_Import_SEGY();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    // Compared word for word. Traces are counted from 1 here: 48 whole ones precede the cut, so
    // the broken one is 49.
    EXPECT_EQ(said.toStdString(), "SEGY import finished\n" + segy + " is cut short: file ends inside trace 49: 300 of "
                                  "440 bytes; the 48 whole traces before it are read, the 300 bytes of trace 49 are "
                                  "not.\nBe sure to reload the list of VNS models");
}

TEST(VNSImportFiles, AsciiPointsWithFourAndFiveFields)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const std::string file = im.dir + "/points.csv";
    std::ofstream(file) << "100,0,50,0\n100,0,7,50,1500\n\n1,2\n";
    QSignalSpy reloads(im.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        inPlace(d);
        setBeside(d, "Select ASCII file", QString::fromStdString(file));
        auto* attribute = qobject_cast<QComboBox*>(beside(d, "Select attribute"));
        // Typed in rather than picked from the list: the import has to create this attribute,
        // which is fetched by the same name below.
        attribute->setEditText("Imported");
    });
    // Its end said as every import's is.
    QString said;
    driver.press("into model Line1.", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    const Captured c = capture([&] {
        im.bar->menu_Import_ASCII();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_ASCII lines 3 points 1")) << c.out;
    EXPECT_TRUE(said.contains("Read 1 points of points.csv into model Line1.")) << said.toStdString();
    EXPECT_EQ(reloads.count(), 1);
    auto imported = im.model->threeD_Get("Imported");
    ASSERT_TRUE(imported);
    // The node nearest (100, 0, 50) holds the point's value.
    auto nodeZ = im.model->threeD_Get("NodeZ");
    // Layers are not at fixed elevations, so the one closest to z = 50 is looked up in column (4,
    // 2). On a tie the upper index loses, as only a strictly smaller distance replaces the current
    // choice.
    int nearest = 0;
    for (int k = 0; k < im.model->m_nodeCountZ; ++k)
        if (std::abs(nodeZ->get(4, 2, k) - 50) < std::abs(nodeZ->get(4, 2, nearest) - 50))
            nearest = k;
    EXPECT_NEAR(imported->get(4, 2, nearest), 1500, 1);

    // A file without usable points changes nothing, and says so.
    std::ofstream(file) << "100,0,50,0\n";
    // Taken after the first import, which changed the model; the second one has to leave this
    // state alone. The reload count likewise stays at 1 from the first import.
    const auto before = im.w.snapshot();
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        inPlace(d);
        setBeside(d, "Select ASCII file", QString::fromStdString(file));
    });
    driver.press("No point could be read from points.csv", "OK");
    capture([&] {
        im.bar->menu_Import_ASCII();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(im.w.snapshot(), before);
}

TEST(VNSImportFiles, SimpleVolumeWithoutVelocityEndsSilently)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const auto original = im.w.snapshot();
    // No volume file is given to either dialog, and no closing box is queued because none is
    // expected.
    ModalDriver driver;
    driver.press("Import from SimpleVolume", "OK", [](QWidget* d) {
        EXPECT_EQ(qobject_cast<QComboBox*>(beside(d, "Select attribute"))->currentText(), "Slowness");
    });
    driver.press("Import shear velocity from SimpleVolume", "OK", [](QWidget* d) {
        // The shear import writes to a fixed attribute, so its field is shown but cannot be
        // edited.
        EXPECT_FALSE(beside(d, "Modify this attribute")->isEnabled());
    });
    capture([&] {
        im.bar->menu_Import_SimpleVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
        im.bar->menu_Shear_ImportSimpleVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(im.w.snapshot(), original);
    EXPECT_FALSE(std::filesystem::exists(im.w.modelPath("Line1_SimpleVolume")));
}

TEST(VNSImportFiles, SimpleVolumeVelocityLandsInSlownessAndShearVelocityIsScaled)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    // A volume of 2000 everywhere over the model's area, written through the data library.
    auto grid = std::make_shared<Grid3D>();
    // 34 by 3 points, 100 apart, from -100 to 3200 in x and from -100 to 100 in y. All points go
    // in before `finishedAddingHasher`, and the "Valid" array has the same 34 by 3 shape.
    for (int il = 0; il < 34; ++il)
        for (int xl = 0; xl < 3; ++xl)
            grid->addToHasher(il, xl, 0, 0, -100.0 + 100 * il, -100.0 + 100 * xl, 0, 0);
    grid->finishedAddingHasher();
    grid->arrayBool2D_put("Valid", Array_Bool_2D::instance(34, 3));
    const std::string path = im.dir + "/volume.simple";
    capture([&] {
        auto volume = std::make_shared<SimpleVolume>(grid, 500.0, 101, 10.0);
        for (int il = 0; il < 34; ++il)
            for (int xl = 0; xl < 3; ++xl) {
                // The column's 101 samples match the count given to the volume. One constant
                // velocity throughout means interpolation cannot alter the result, so the
                // tolerances below can be tight.
                auto column = Array_Float_1D::instance(101);
                column->clear(2000);
                volume->insert(il, xl, column, "Velocity");
            }
        volume->save(path);
    });
    ModalDriver driver;
    driver.press("Import from SimpleVolume", "OK", [&](QWidget* d) {
        inPlace(d);
        setBeside(d, "Select volume file", QString::fromStdString(path));
        qobject_cast<QComboBox*>(beside(d, "Select attribute"))->setCurrentText("Velocity");
    });
    driver.press("Import shear velocity from SimpleVolume", "OK", [&](QWidget* d) {
        inPlace(d);
        setBeside(d, "Select volume file", QString::fromStdString(path));
    });
    capture([&] {
        im.bar->menu_Import_SimpleVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
        im.bar->menu_Shear_ImportSimpleVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    // Read afresh from the folder rather than from `im.model`, so the test proves that both
    // imports were saved, not just held in memory.
    std::shared_ptr<TomoVNS> disk;
    capture([&] { disk = std::make_shared<TomoVNS>(im.w.modelPath(), im.w.f.merge->geometry_Shot(), im.w.f.merge->geometry_Station()); });
    for (int k : {0, 5}) {
        // 2000 is stored as slowness, 1000 / 2000 = 0.5, although the attribute picked in the
        // dialog was "Velocity".
        EXPECT_NEAR(disk->threeD_Get("Slowness")->get(10, 2, k), 0.5f, 1e-5) << k;
        // Shear velocity is stored as a velocity, not as slowness. With the dialog's scaling left
        // as offered, 2000 becomes 1000, a factor of one half.
        EXPECT_NEAR(disk->threeD_Get("Shear_Velocity")->get(10, 2, k), 1000.0f, 1e-2) << k;
    }
}
