// The new-model form and the data displays of a project.

#include "GravityViewFixture.h"

#include "Gravity/GravityBinGridWidget.h"
#include "Gravity/GravityImportWidget.h"
#include "Gravity/GravityProject_BinnedData.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/GravityWidget_SelectAscii.h"
#include "Gravity/NewGravityModelWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"

#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>

#include <array>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

// Writes one "x y z" line per row. std::to_string prints six fixed decimals, so {1000, 2000, 1}
// becomes "1000.000000 2000.000000 1.000000" and finer digits are lost.
void writeXyz(const std::filesystem::path& path, const std::vector<std::array<double, 3>>& rows)
{
    std::string text;
    for (const auto& r : rows)
        text += std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + "\n";
    // The folders come first: callers pass paths such as in/sub/b.xyz before anything has made in
    // or sub.
    std::filesystem::create_directories(path.parent_path());
    writeText(path.string(), text);
}

} // namespace

TEST(NewGravityModel, GeometryOfBothKindsAndTheRangeLabels)
{
    colourScales();
    TempDir dir;
    // The three names each exercise a preselection rule: Txx matches exactly, aTYY matches only by
    // its ending and without regard to case, and 3depterrain sorts first, so it is what a
    // component without a match shows.
    writeXyz(dir / "in" / "Txx.xyz", {{1000, 2000, 1}, {5000, 4000, 2}});
    writeXyz(dir / "in" / "aTYY.xyz", {{1000, 2000, 1}, {5000, 4000, 2}});
    writeXyz(dir / "in" / "3depterrain.xyz", {{1000, 2000, 1500}, {5000, 4000, 2500}});
    std::shared_ptr<GravityProject> project;
    capture([&] {
        project = std::make_shared<GravityProject>(dir.str(), "P");
        project->scanXYZ((dir / "in").string(), "xyz", "");
    });
    std::unique_ptr<NewGravityModelWidget> form;
    capture([&] { form = std::make_unique<NewGravityModelWidget>(project, true); });
    // The project stores tables under lower-case names. Preselection by name ending; the others
    // stay on the first file.
    EXPECT_EQ(form->m_components[0]->currentText(), "txx");
    EXPECT_EQ(form->m_components[3]->currentText(), "atyy");
    EXPECT_EQ(form->m_components[1]->currentText(), "3depterrain");
    EXPECT_EQ(form->m_comboArea->currentText(), "txx");
    EXPECT_EQ(form->m_comboSurface->currentText(), "3depterrain");
    EXPECT_EQ(form->m_comboLayers->currentText(), "40");
    // The surface heights are shown scaled by 3.2808 and cut to whole numbers: 1500 gives 4921.2,
    // 2500 gives 8202, and the span 3280.8 is shown as 3280, not 3281. The easting below is shown
    // unscaled.
    EXPECT_EQ(form->m_labelSurface->text(), "<font color=blue>4921 - 8202 (3280)</font>");
    EXPECT_EQ(form->m_labelEasting->text(), "<font color=blue>1000 - 5000 (4000)</font>");

    // Expected buffer cells, node counts and origin for the flat (false) and the layered (true)
    // kind of model, from the same form contents.
    struct Case {
        bool layered;
        int nb, nx, ny;
        double x0, y0;
    };
    // The flat case works out with a spacing of 200: the origin is 1000 - 26 × 200 = -4200, and
    // the 4000 wide area takes 20 + 1 + 2 × 26 = 73 nodes. In y that is 2000 - 5200 = -3200 and 10
    // + 1 + 52 = 63. The layered counts 76 and 68 are both multiples of four, and its origin lies
    // 28 cells out although numBuffer is 27.
    for (const Case& c : {Case{false, 26, 73, 63, -4200, -3200}, Case{true, 27, 76, 68, -4600, -3600}}) {
        const auto g = form->modelGeometry(c.layered);
        EXPECT_EQ(g.numBuffer, c.nb);
        EXPECT_EQ(g.numX, c.nx);
        EXPECT_EQ(g.numY, c.ny);
        EXPECT_DOUBLE_EQ(g.originX, c.x0);
        EXPECT_DOUBLE_EQ(g.originY, c.y0);
        EXPECT_DOUBLE_EQ(g.bottom, 0);
        EXPECT_EQ(g.layers, 40);
    }
    form->m_editBottom->setText("10000");
    // A bottom above the terrain is pulled down to one spacing below the lowest surface point:
    // 1500 × 3.2808 - 200 = 4721.2.
    EXPECT_NEAR(form->modelGeometry(false).bottom, 4721.2, 1e-9);
    form->m_editSize->setText("2");
    form->m_editBuffer->setText("10");
    // modelGeometry also corrects the form, so it has to run before the edit fields are read. The
    // spacing 2 is raised to 5, and the buffer 10 to five such cells, 25.
    const auto g = form->modelGeometry(false);
    EXPECT_EQ(form->m_editSize->text(), "5");
    EXPECT_DOUBLE_EQ(g.buffer, 25);
    EXPECT_EQ(form->m_editBuffer->text(), "25");

    // A created model holds the measured grids; an existing name answered No stays untouched.
    form->m_editSize->setText("500");
    form->m_editBuffer->setText("2500");
    form->m_comboLayers->setCurrentIndex(0);
    // The result leaves the lambda through this variable, because ASSERT_TRUE inside the lambda
    // would only return from the lambda and let the test go on.
    bool created = false;
    capture([&] { created = form->createNewModel(); });
    ASSERT_TRUE(created);
    // The model is still called h200 although its spacing is now 500: the name field did not
    // follow the change.
    const std::string grids = project->model_path("h200") + "/grids.data";
    const std::string before = readFile(grids);
    for (const char* name : {"AcquisitionElevation", "Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"})
        EXPECT_NE(before.find(name), std::string::npos) << name;
    ModalDriver driver;
    // The answer is queued before the call that asks, since a modal box does not return control
    // until it is closed.
    driver.press("Replace model h200?", "No");
    // The spacing differs from the stored model's 500, so an overwrite in spite of the No would
    // show up in the comparison of the file contents.
    form->m_editSize->setText("200");
    EXPECT_FALSE(form->createNewModel());
    driver.finish();
    EXPECT_EQ(readFile(grids), before);
    // An empty name and one with a path separator are both refused with a message, and neither
    // leaves an entry in the model list.
    for (const QString& bad : {QString(""), QString("a/b")}) {
        form->m_editName->setText(bad);
        driver.press("New gravity model", "OK");
        EXPECT_FALSE(form->createNewModel());
        driver.finish();
    }
    EXPECT_EQ(project->model_list(), std::vector<std::string>{"h200"});

    // The question names the model as it is named: escaped in a rich-text box.
    form->m_editName->setText("a&b");
    capture([&] { created = form->createNewModel(); });
    ASSERT_TRUE(created);
    driver.press("Replace model a&amp;b?", "No", [](QWidget* box) {
        EXPECT_EQ(static_cast<QMessageBox*>(box)->textFormat(), Qt::RichText);
    });
    EXPECT_FALSE(form->createNewModel());
    driver.finish();
    EXPECT_EQ(project->model_list(), (std::vector<std::string>{"a&b", "h200"}));
}

// With no files scanned there is nothing to choose for area or surface, so both ways of creating a
// model must stop at a message and leave their lists empty.
TEST(NewGravityModel, AProjectWithoutFilesCreatesNothing)
{
    TempDir dir;
    std::shared_ptr<GravityProject> project;
    capture([&] { project = std::make_shared<GravityProject>(dir.str(), "P"); });
    std::unique_ptr<NewGravityModelWidget> form;
    capture([&] { form = std::make_unique<NewGravityModelWidget>(project, true); });
    ModalDriver driver;
    // Two answers are queued, one for createNewModel and one for createNewModelV2, which show the
    // same text.
    driver.press("Select the acquisition-area and surface files first", "OK");
    driver.press("Select the acquisition-area and surface files first", "OK");
    EXPECT_FALSE(form->createNewModel());
    EXPECT_FALSE(form->createNewModelV2());
    driver.finish();
    EXPECT_TRUE(project->model_list().empty());
    EXPECT_TRUE(project->modelv2_list().empty());
}

TEST(GravityDisplays, ManagerListsImportDisplayAndAsciiChooser)
{
    colourScales();
    TempDir dir;
    writeXyz(dir / "in" / "a.xyz", {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}});
    // This file lies one folder deeper and is still expected in the list, so the scan has to
    // descend into subfolders; c.txt is left out by its extension.
    writeXyz(dir / "in" / "sub" / "b.xyz", {{0, 0, 1}, {100, 100, 2}});
    writeText((dir / "in" / "c.txt").string(), "0 0 1\n");
    // The chooser lists the projects of the current data root: this test's, until it ends.
    struct RootBack {
        // The root is read when rootBack is constructed, which is why the object stands before the
        // call that changes the root. Its destructor also runs when an ASSERT ends the test early,
        // and before dir is destroyed, as locals go in reverse order.
        std::string root = QuandorAppData::singleton().m_quandorPath;
        ~RootBack() { QuandorAppData::singleton().path_SetQuandorData(root); }
    } rootBack;
    QuandorAppData::singleton().path_SetQuandorData(dir.str());
    std::shared_ptr<GravityProject> project;
    capture([&] { project = std::make_shared<GravityProject>(dir.str(), "P"); });
    GravityProjectWidget manager(project);
    EXPECT_EQ(manager.m_listRaw->count(), 0);
    EXPECT_EQ(manager.m_listBinned->count(), 0);
    EXPECT_EQ(manager.m_listModels->count(), 0);
    EXPECT_EQ(manager.m_tabs->count(), 4);
    // The scan goes to the project directly, so the manager's list changes only with the
    // raw_reload that follows.
    capture([&] { project->scanXYZ((dir / "in").string(), "xyz", ""); });
    manager.raw_reload();
    ASSERT_EQ(manager.m_listRaw->count(), 2);
    EXPECT_EQ(manager.m_listRaw->item(0)->text(), "a");
    EXPECT_EQ(manager.m_listRaw->item(1)->text(), "b");
    // "Open" without a current entry does nothing; the layered list says why it opens nothing.
    manager.model_open();
    EXPECT_EQ(manager.m_tabs->count(), 4);

    auto* imported = qobject_cast<GravityImportWidget*>(manager.m_tabs->widget(0));
    ASSERT_NE(imported, nullptr);
    // The manager's raw_reload did not touch the import tab: its combo stays empty and its plot
    // bare until its own reloadCombo runs.
    EXPECT_EQ(imported->m_combo->count(), 0);
    EXPECT_TRUE(imported->m_plot->m_painter->m_ImageWrapper->m_Base.empty());
    capture([&] { imported->reloadCombo(); });
    EXPECT_EQ(imported->m_combo->count(), 2);
    EXPECT_EQ(imported->m_plot->m_painter->m_ImageWrapper->m_Base.size(), 1u);

    GravityWidget_SelectAscii chooser;
    EXPECT_EQ(chooser.project(), "P");
    EXPECT_EQ(chooser.asciiName(), "a");
    // The spy is attached after construction, so signals sent while the chooser filled itself are
    // not counted.
    QSignalSpy changed(&chooser, &GravityWidget_SelectAscii::selectionChanged);
    chooser.m_files->setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(chooser.asciiName(), "b");
    // handleProject announces a selection even though the project is the same as before, hence the
    // second signal.
    chooser.handleProject();
    EXPECT_EQ(changed.count(), 2);
}

TEST(GravityDisplays, BinningsModelsAndTabsOfTheManager)
{
    colourScales();
    TempDir dir;
    writeXyz(dir / "in" / "txx.xyz", {{1000, 2000, 1}, {1400, 2000, 2}, {1000, 2400, 3}, {1400, 2400, 4}});
    writeXyz(dir / "in" / "3depterrain.xyz", {{1000, 2000, 1500}, {1400, 2400, 1600}});
    std::shared_ptr<GravityProject> project;
    capture([&] {
        project = std::make_shared<GravityProject>(dir.str(), "P");
        project->scanXYZ((dir / "in").string(), "xyz", "");
    });
    GravityProjectWidget manager(project);
    ModalDriver driver;
    struct Binning {
        QString name, size;
        int listed;
    };
    // "b" is refused although its size of 100 is usable, so the list stays empty. "bins" is
    // accepted with its size 0.5 raised to 1, as the stored set shows below.
    for (const Binning& b : {Binning{"b", "100", 0}, Binning{"bins", "0.5", 1}}) {
        // The lambda refers to b, so finish has to come within the same pass of the loop.
        driver.press("Create new binning", "OK", [&](QWidget* d) {
            setText(d, 0, b.name);
            setText(d, 1, b.size);
        });
        capture([&] { manager.bin_add(); });
        driver.finish();
        EXPECT_EQ(manager.m_listBinned->count(), b.listed);
    }
    auto set = project->binnedData_Open("bins");
    ASSERT_NE(set, nullptr);
    EXPECT_DOUBLE_EQ(set->m_binSize, 1);

    // New models of both kinds are listed at once; one model opened twice gives two tabs.
    for (bool layered : {false, true}) {
        driver.press("New gravity model", "OK", [](QWidget* d) {
            auto* form = d->findChild<NewGravityModelWidget*>();
            form->m_editSize->setText("100");
            form->m_editBuffer->setText("500");
            form->m_comboLayers->setCurrentIndex(0);
        });
        capture([&] { layered ? manager.modelv2_new() : manager.model_new(); });
        driver.finish();
    }
    EXPECT_EQ(manager.m_listModels->count(), 1);
    EXPECT_EQ(manager.m_listModelsV2->count(), 1);
    manager.m_listModels->setCurrentRow(0);
    capture([&] {
        manager.model_open();
        manager.model_open();
    });
    // The four fixed tabs plus two for the same model.
    EXPECT_EQ(manager.m_tabs->count(), 6);
    manager.m_listModelsV2->setCurrentRow(0);
    driver.press("Layered models cannot be opened in a window in this version.", "OK");
    manager.modelv2_open();
    driver.finish();
    EXPECT_EQ(manager.m_tabs->count(), 6);

    // A binning without grids draws nothing and opens no grid.
    const std::string grids = set->path_sub("Grids");
    // The folder is removed behind the open set's back, so the reload has to cope with a set that
    // exists but has no grids on disk.
    std::filesystem::remove_all(grids);
    // The tab is found by position; the cast gives null, and the assert stops the test, if another
    // kind of widget stands there.
    auto* binned = qobject_cast<GravityBinGridWidget*>(manager.m_tabs->widget(2));
    ASSERT_NE(binned, nullptr);
    const Captured out = capture([&] { binned->reloadComboBin(); });
    EXPECT_EQ(binned->m_comboGrid->count(), 0);
    EXPECT_TRUE(binned->m_plot->m_painter->m_ImageWrapper->m_Base.empty());
    EXPECT_EQ(out.out.find("grid_open ERROR"), std::string::npos) << out.out;
}

TEST(GravityDisplays, AProjectThatCannotBeOpenedGivesAnEmptyManager)
{
    // A null project leaves only the title with its message. The calls at the end run with m_tabs
    // null, so they have to return before using a tab.
    GravityProjectWidget manager(nullptr);
    EXPECT_EQ(manager.m_tabs, nullptr);
    EXPECT_NE(manager.m_title->text().indexOf("cannot be opened"), -1);
    manager.raw_reload();
    manager.model_open();
    manager.modelv2_open();
}
