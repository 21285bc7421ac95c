// A gravity project computes in the length units it was made in: a project made "Meters" through
// the project window records them, its New model dialog offers a surface scalar of 1, and the
// forward computations of both model generations give the point-mass sums of their prisms with
// lengths in metres as they stand; one made "Feet" (and every project made before the units were
// recorded) takes its lengths as feet. The sums are NumPy's, from the cells the models hold.

#include "GravityViewFixture.h"

#include "FileDialogAnswers.h"
#include "GridFields.h"
#include "PointMassSums.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModelV2_Volume.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/GravityProjectWindow.h"
#include "Gravity/GravityWidget_SelectProject.h"
#include "Gravity/NewGravityModelWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>

#include <array>
#include <functional>
#include <iostream>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

constexpr double kFeet = 0.30480370641307;

const char* const kComponents[9] = {"Tz", "Tx", "Ty", "Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"};

QPushButton* buttonIn(QWidget* root, const QString& group, const QString& text)
{
    for (QGroupBox* box : root->findChildren<QGroupBox*>())
        if (box->title() == group)
            return button(box, text);
    ADD_FAILURE() << "no group " << group.toStdString();
    return nullptr;
}

void click(QPushButton* b)
{
    ASSERT_NE(b, nullptr);
    capture([b] { QTest::mouseClick(b, Qt::LeftButton); });
}

std::shared_ptr<DataStore> store(const std::string& path)
{
    std::shared_ptr<DataStore> s;
    capture([&] { s = QuandorFileSystem::singleton().dataStore_read(path); });
    return s;
}

// "Units" of a store, or "none".
std::string unitsOf(const std::shared_ptr<DataStore>& s)
{
    return s && s->value_exists("Units") ? s->value_get("Units", "") : std::string("none");
}

// A data root with the survey (its flight elevation in the project's units, 1800 m above the
// metre terrain) and a project window on it.
struct Survey {
    TempDir dir;
    std::string root;
    std::filesystem::path survey;
    explicit Survey(double flight)
        : root((dir / "Root").string()), survey(dir / "survey")
    {
        colourScales();
        std::filesystem::create_directories(root);
        writeSurvey(survey, flight);
        QuandorAppData::singleton().quandorPathList_set({root});
    }
};

// The New model dialog's choices of the tests: a buffer of 1000, 10 layers and the flight
// elevation from its own file.
void chooseModelOptions(NewGravityModelWidget* form)
{
    form->m_editBuffer->setText("1000");
    form->m_comboLayers->setCurrentIndex(0);
    form->m_comboElevation->setCurrentIndex(form->m_comboElevation->findText("elevation"));
}

// The project's survey imported and a first-generation model made through the "Models" group's
// New model, whose dialog's surface scalar goes to `scalar`; the model window opened on it.
GravityModelWidget* importAndModel(ModalDriver& driver, GravityProjectWidget* manager, const Survey& s,
                                   QString& scalar, const std::string& picture)
{
    driver.expect("Top level path", answerWith(QString::fromStdString(s.survey.string()), "Choose"));
    click(buttonIn(manager, "Raw ASCII data", "Import"));
    driver.finish();
    EXPECT_EQ(manager->m_listRaw->count(), 8);

    driver.press("New gravity model", "OK", [&](QWidget* d) {
        auto* form = d->findChild<NewGravityModelWidget*>();
        ASSERT_NE(form, nullptr);
        scalar = form->m_editScalar->text();
        chooseModelOptions(form);
        showAndGrab(d, picture);
    });
    click(buttonIn(manager, "Models", "New model"));
    driver.finish();
    EXPECT_EQ(manager->m_listModels->count(), 1);
    manager->m_listModels->setCurrentRow(0);
    click(buttonIn(manager, "Models", "Open"));
    auto* w = qobject_cast<GravityModelWidget*>(manager->m_tabs->widget(manager->m_tabs->count() - 1));
    return w ? whenOpened(w) : nullptr;
}

// The model window's forward computation of "Density" with radius 4 into the grids "_<suffix>",
// started by its button.
void forward(GravityModelWidget* w, const QString& suffix)
{
    w->m_editSuffix->setText(suffix);
    w->m_editRadius->setText("4");
    w->m_comboDensity->tryToSelect("Density");
    click(button(w, "Compute"));
    capture([] { EXPECT_TRUE(worksEnded()); });
}

PointMassCells cellsOf(GravityModel& m)
{
    auto rho = m.volume_get("Density"), centre = m.volume_get("PrismCenterZ"), height = m.volume_get("PrismHeight");
    auto e = m.grid_get("AcquisitionElevation")->m_values;
    return {m.m_numX, m.m_numY, m.m_numZ, m.m_size,
            [rho, centre, height](int i, int j, int k) {
                return std::array<double, 3>{rho->get(i, j, k), centre->get(i, j, k), height->get(i, j, k)};
            },
            [e](int i, int j) { return e->get(i, j); }};
}

// A layered model's cells seen per node: node (i, j) of layer k lies in the block cell
// (i / s, j / s) of the layer's block size s, and weighs as one node's share of it; the sums take
// the cells in single precision, as the model's per-node volumes hold them.
PointMassCells cellsOf(GravityModelV2& m)
{
    auto rho = m.volume_get("Density"), centre = m.volume_get("PrismCenterZ"), height = m.volume_get("PrismHeight");
    auto e = m.grid_get("AcquisitionElevation")->m_values;
    GravityModelV2* model = &m;
    return {m.m_numX, m.m_numY, m.m_numZ, m.m_size,
            [=](int i, int j, int k) {
                const int s = model->blockSize(k);
                const auto layer = static_cast<size_t>(k);
                const auto single = [&](const std::shared_ptr<GravityModelV2_Volume>& v) {
                    return static_cast<double>(static_cast<float>(v->m_layers[layer]->get(i / s, j / s)));
                };
                return std::array<double, 3>{single(rho), single(centre), single(height)};
            },
            [e](int i, int j) { return e->get(i, j); }};
}

// The flight elevation over the window of node (x, y): one value (to the gridding's rounding),
// so that the sum does not hang on whose elevation each cell is observed from.
double flatElevation(Array_Double_2D& e, int x, int y, int radius)
{
    const double at = e.get(x, y);
    for (int i = std::max(x - radius, 0); i <= std::min(x + radius, e.m_length1 - 1); ++i)
        for (int j = std::max(y - radius, 0); j <= std::min(y + radius, e.m_length2 - 1); ++j)
            EXPECT_NEAR(e.get(i, j), at, 1e-6 * at) << i << " " << j;
    return at;
}

// Every component at the centre node against NumPy's sums in `unit` metres; the centre's Tz and
// its sum are printed for the record.
void expectPointMassSums(const std::string& folder, const PointMassCells& cells,
                         const std::function<double(int, int, int)>& got, int x, int y, int radius, double unit,
                         const std::string& label)
{
    std::vector<std::array<double, 9>> peer;
    if (!numpyPointMassSums(folder, cells, {{x, y}}, radius, unit, peer)) {
        ADD_FAILURE() << "NumPy is not available to /usr/bin/python3";
        return;
    }
    const std::array<double, 9>& sums = peer.front();
    std::cout << label << ": centre node (" << x << ", " << y << ") Tz " << got(0, x, y) << " mGal, point-mass sum "
              << sums[0] << " mGal" << std::endl;
    for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(got(c, x, y), sums[static_cast<size_t>(c)], 1e-9 * std::fabs(sums[static_cast<size_t>(c)]))
            << label << " " << kComponents[c];
    EXPECT_LT(sums[0], 0) << "a mass below the flight pulls down";
}

} // namespace

TEST(GravityProjectUnits, ModelsOfAProjectComputeInTheUnitsItWasMadeIn)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        QString units;
        double unit;       // metres per length unit
        double flight;     // the flight elevation's file, in the project's units
        QString scalar;    // the surface scalar the New model dialog offers
    };
    for (const Case& k : {Case{"Feet", kFeet, 1800 / kFeet, "3.2808"}, Case{"Meters", 1.0, 1800, "1"}}) {
        SCOPED_TRACE(k.units.toStdString());
        Survey s(k.flight);
        GravityProjectWindow window;
        window.resize(1100, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ModalDriver driver;
        driver.press("Create new gravity project", "OK", [&](QWidget* d) {
            field<QLineEdit>(d, "Project name")->setText("g");
            field<QComboBox>(d, "Project units")->setCurrentText(k.units);
        });
        click(button(&window, "New project"));
        driver.finish();
        ASSERT_EQ(window.m_tabs->count(), 1);
        auto* manager = qobject_cast<GravityProjectWidget*>(window.m_tabs->widget(0));
        ASSERT_NE(manager, nullptr);
        const std::string folder = DPM::gravity_path(s.root, "g");
        EXPECT_EQ(unitsOf(store(folder + "/Description.file")), k.units.toStdString());

        QString scalar;
        const std::string units = k.units.toLower().toStdString();
        GravityModelWidget* w = importAndModel(driver, manager, s, scalar, units + "-new-model-dialog");
        EXPECT_EQ(scalar, k.scalar);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->m_model);
        EXPECT_EQ(unitsOf(store(folder + "/Models/h200/options.data")), k.units.toStdString());
        forward(w, "fwd");
        // The computed Tz on the model window's map, as its user looks at it.
        window.resize(1600, 1000);
        manager->m_tabs->setCurrentWidget(w);
        w->m_comboGrid1->setCurrentIndex(w->m_comboGrid1->findText("Tz_fwd"));
        QApplication::processEvents();
        w->reloadPlot();
        const QImage picture = showAndGrab(&window, units + "-model-window-tz");
        QWidget* map = w->m_plotRight->m_painter;
        EXPECT_GT(colouredPixels(picture, QRect(map->mapTo(&window, QPoint(0, 0)), map->size())), 300);

        // The first generation: the model as its folder holds it after the computation.
        std::shared_ptr<GravityModel> m;
        capture([&] { m = manager->m_project->model_get("h200"); });
        ASSERT_TRUE(m);
        // The terrain (near 1500 m) in the project's units: the scalar took it there.
        EXPECT_NEAR(m->grid_get("Surface")->m_values->get(m->m_numX / 2, m->m_numY / 2) * k.unit, 1521, 15);
        const int x = m->m_numX / 2, y = m->m_numY / 2, radius = std::min(4, m->m_numBuffer);
        ASSERT_TRUE(m->grid_get("Txx")->m_valid->get(x, y));
        const double e = flatElevation(*m->grid_get("AcquisitionElevation")->m_values, x, y, radius);
        EXPECT_NEAR(e * k.unit, 1800, 1e-3);
        expectPointMassSums(
            s.dir.str(), cellsOf(*m),
            [&](int c, int i, int j) { return m->grid_get(std::string(kComponents[c]) + "_fwd")->m_values->get(i, j); },
            x, y, radius, k.unit, k.units.toStdString() + " project, first generation");

        // The layered generation, made by the "Models - new version" group's New model; no window
        // computes it, so the test does.
        driver.press("New gravity model", "OK", [](QWidget* d) {
            auto* form = d->findChild<NewGravityModelWidget*>();
            ASSERT_NE(form, nullptr);
            chooseModelOptions(form);
        });
        click(buttonIn(manager, "Models - new version", "New model"));
        driver.finish();
        ASSERT_EQ(manager->m_listModelsV2->count(), 1);
        EXPECT_EQ(unitsOf(store(folder + "/Models_V2/h200/options.data")), k.units.toStdString());
        std::shared_ptr<GravityModelV2> v2;
        capture([&] {
            v2 = std::make_shared<GravityModelV2>("h200", manager->m_project->modelv2_path("h200"));
            v2->computeForward("fwd", 4, "Density");
        });
        const int x2 = v2->m_numX / 2, y2 = v2->m_numY / 2, radius2 = std::min(4, v2->m_numBuffer);
        ASSERT_TRUE(v2->grid_get("txx")->m_valid->get(x2, y2));
        flatElevation(*v2->grid_get("AcquisitionElevation")->m_values, x2, y2, radius2);
        expectPointMassSums(
            s.dir.str(), cellsOf(*v2),
            [&](int c, int i, int j) {
                return v2->grid_get(std::string(kComponents[c]) + "_fwd")->m_values->get(i, j);
            },
            x2, y2, radius2, k.unit, k.units.toStdString() + " project, layered generation");
    }
}

TEST(GravityProjectUnits, AProjectThatRecordsNoUnitsStaysInFeetAndKeepsItsResults)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    Survey s(1800 / kFeet);
    // A project made before the units were recorded: its description holds none.
    const std::string folder = DPM::gravity_path(s.root, "old");
    capture([&] { GravityProject made(s.root, "old"); });
    EXPECT_EQ(unitsOf(store(folder + "/Description.file")), "none");
    const std::string description = readFile(folder + "/Description.file");

    GravityProjectWindow window;
    window.resize(1100, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ModalDriver driver;
    // Asked for in metres, the project opens as it is and the user is told so.
    driver
        .press("Create new gravity project", "OK",
               [&](QWidget* d) {
                   field<QLineEdit>(d, "Project name")->setText("old");
                   field<QComboBox>(d, "Project units")->setCurrentText("Meters");
               })
        .press("The project old exists already, made in Feet: it keeps its units", "OK",
               [](QWidget* box) { showAndGrab(box, "units-kept-box"); });
    click(button(&window, "New project"));
    driver.finish();
    ASSERT_EQ(window.m_tabs->count(), 1);
    EXPECT_EQ(readFile(folder + "/Description.file"), description);
    auto* manager = qobject_cast<GravityProjectWidget*>(window.m_tabs->widget(0));
    ASSERT_NE(manager, nullptr);

    QString scalar;
    GravityModelWidget* w = importAndModel(driver, manager, s, scalar, "no-units-new-model-dialog");
    EXPECT_EQ(scalar, "3.2808");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->m_model);
    const std::string model = folder + "/Models/h200";
    EXPECT_EQ(unitsOf(store(model + "/options.data")), "none");
    forward(w, "fwd");
    std::shared_ptr<GravityModel> m;
    capture([&] { m = manager->m_project->model_get("h200"); });
    ASSERT_TRUE(m);
    const int x = m->m_numX / 2, y = m->m_numY / 2, radius = std::min(4, m->m_numBuffer);
    flatElevation(*m->grid_get("AcquisitionElevation")->m_values, x, y, radius);
    expectPointMassSums(
        s.dir.str(), cellsOf(*m),
        [&](int c, int i, int j) { return m->grid_get(std::string(kComponents[c]) + "_fwd")->m_values->get(i, j); }, x,
        y, radius, kFeet, "project without units");

    // Opened again in a window of its own, the model holds the results stored, bit for bit, its
    // options are read without a word added, and computing again gives the same grids.
    const std::string options = readFile(model + "/options.data");
    driver.press("Open gravity project", "OK", [&](QWidget* d) {
        auto* c = d->findChild<GravityWidget_SelectProject*>();
        c->m_roots->setCurrentIndex(c->m_roots->findText(QString::fromStdString(s.root)));
        c->m_projects->setCurrentIndex(c->m_projects->findText("old"));
    });
    click(button(&window, "Open project"));
    driver.finish();
    ASSERT_EQ(window.m_tabs->count(), 2);
    auto* again = qobject_cast<GravityProjectWidget*>(window.m_tabs->widget(1));
    ASSERT_NE(again, nullptr);
    again->m_listModels->setCurrentRow(0);
    click(buttonIn(again, "Models", "Open"));
    auto* second = qobject_cast<GravityModelWidget*>(again->m_tabs->widget(again->m_tabs->count() - 1));
    ASSERT_NE(second, nullptr);
    whenOpened(second);
    ASSERT_TRUE(second->m_model);
    EXPECT_EQ(readFile(model + "/options.data"), options);
    forward(second, "again");
    for (const char* c : kComponents) {
        const auto stored = m->grid_get(std::string(c) + "_fwd")->m_values;
        const auto held = second->m_model->grid_get(std::string(c) + "_fwd")->m_values;
        const auto recomputed = second->m_model->grid_get(std::string(c) + "_again")->m_values;
        for (int i = 0; i < m->m_numX; ++i)
            for (int j = 0; j < m->m_numY; ++j) {
                ASSERT_EQ(held->get(i, j), stored->get(i, j)) << c << " " << i << " " << j;
                ASSERT_EQ(recomputed->get(i, j), stored->get(i, j)) << c << " " << i << " " << j;
            }
    }
}
