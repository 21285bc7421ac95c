// The new VNS model dialog: node layouts and their table, the estimates, the two creation paths
// and the project window's creation function.

#include "VnsWorkbench.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/NewVNSModelWidget.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::vector<double> column(Table& t, const std::string& name)
{
    std::vector<double> v;
    const auto c = t.column_index(name, DataType::Float64);
    for (uint64_t r = 0; r < t.row_count(); ++r)
        v.push_back(t.getDouble(r, c));
    return v;
}

} // namespace

TEST(NewVNSModelWidget, NodeLayoutsTableAndEstimates)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::unique_ptr<NewVNSModelWidget> dialog;
    capture([&] { dialog = std::make_unique<NewVNSModelWidget>(w.f.merge); });
    auto expected = Tools_VNS::depth_linear(30, 60, 500);
    const auto depths = column(*dialog->m_nodes, "Node depth");
    ASSERT_EQ(depths.size(), expected->length());
    const auto spacings = column(*dialog->m_nodes, "Node spacing");
    for (size_t k = 0; k < depths.size(); ++k) {
        EXPECT_FLOAT_EQ(float(depths[k]), expected->get(uint64_t(k))) << k;
        EXPECT_NEAR(spacings[k], k == 0 ? 0 : depths[k] - depths[k - 1], 1e-9);
    }
    // The elevation fields: the highest live shot, truncated, plus 1 and minus 2999.
    auto range = w.f.merge->geometry_Shot()->filter("Killed", -0.5, 0.5)->column_range("Elevation", true);
    const long top = long(std::trunc(range->m_max));
    EXPECT_EQ(dialog->m_elevTop->text(), QString::number(top + 1));
    EXPECT_EQ(dialog->m_elevBottom->text(), QString::number(top - 2999));
    EXPECT_FALSE(dialog->m_elevTop->isEnabled());

    // A model depth of 100 is raised to 4 × 60.
    dialog->m_modelDepth->setText("100");
    capture([&] { dialog->reloadPlot(); });
    EXPECT_EQ(dialog->m_modelDepth->text(), "240");

    // The estimates follow the counts.
    const qlonglong nx = dialog->m_countInline->text().toLongLong(), ny = dialog->m_countCrossline->text().toLongLong(),
                    nz = dialog->m_countVertical->text().toLongLong();
    EXPECT_GT(nx, 0);
    EXPECT_EQ(dialog->m_countTotal->text().toLongLong(), nx * ny * nz);
    EXPECT_EQ(dialog->m_memory->text(), QString::number(double(nx * ny * nz) * 16 / 1048576, 'g', 6));

    // Flat bottom with 3 nodes: 6 nodes down to 1000.
    dialog->m_flat->setChecked(true);
    dialog->m_nodeCount->setText("3");
    capture([&] { dialog->reloadPlot(); });
    const auto flat = column(*dialog->m_nodes, "Node depth");
    ASSERT_EQ(flat.size(), 6u);
    EXPECT_NEAR(flat.back(), 1000, 1e-3);
    EXPECT_EQ(dialog->m_nodeCount->text(), "6");

    dialog->resize(1300, 700);
    const QImage picture = showAndGrab(dialog.get(), "NewVNSModel");
    // The red outline of the proposed grid.
    const QImage plot = dialog->m_plot->m_painter->grab().toImage();
    bool red = false;
    for (int y = 0; y < plot.height() && !red; ++y)
        for (int x = 0; x < plot.width() && !red; ++x)
            red = plot.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    EXPECT_FALSE(picture.isNull());
}

TEST(NewVNSModelWidget, CreationPathsAndTheCreationFunction)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    {
        std::unique_ptr<NewVNSModelWidget> dialog;
        capture([&] { dialog = std::make_unique<NewVNSModelWidget>(w.f.merge); });
        dialog->m_water->setText("1600");
        dialog->m_name->setText("Std 1");
        capture([&] { EXPECT_TRUE(dialog->createNewModel()); });
        EXPECT_FALSE(dialog->createNewModel()); // the folder exists now
        dialog->m_name->setText("Flat-1");
        dialog->m_flat->setChecked(true);
        capture([&] { EXPECT_TRUE(dialog->createNewModel()); });
    }
    auto description = [&](const std::string& name) {
        return QuandorFileSystem::singleton().dataStore_read(w.modelPath(name) + "/Description.file");
    };
    // The standard path stores the typed water velocity; the flat path leaves the model's own.
    EXPECT_DOUBLE_EQ(description("Std1")->value_getDouble("WaterVelocity", 0), 1600);
    EXPECT_NE(description("Flat1")->value_getDouble("WaterVelocity", 0), 1600);

    // The creation function: "x" is refused, "Line2" is created and opened.
    ModalDriver driver;
    driver.expect("Create new VNS tomographic model", [](QWidget* d) {
        d->findChild<NewVNSModelWidget*>()->m_name->setText("x");
        ModalDriver::clickButtonLater(d, "OK");
    });
    driver.press("Model name not valid", "OK");
    // The refusal keeps the dialog open with the name as typed; Cancel ends it.
    driver.press("Create new VNS tomographic model", "Cancel", [](QWidget* d) {
        EXPECT_EQ(d->findChild<NewVNSModelWidget*>()->m_name->text(), "x");
    });
    std::string made = "?";
    capture([&] { made = NewVNSModelWidget::run(w.f.merge); });
    driver.finish();
    EXPECT_EQ(made, "");
    driver.press("Create new VNS tomographic model", "OK", [](QWidget* d) {
        d->findChild<NewVNSModelWidget*>()->m_name->setText("Line2");
    });
    capture([&] { made = NewVNSModelWidget::run(w.f.merge); });
    driver.finish();
    ASSERT_EQ(made, "Line2");
    VnsHost host(w.f.merge);
    VNSMapWidget* window = nullptr;
    capture([&] { window = host.add_vns(made); });
    EXPECT_TRUE(window->model());
}

namespace {

// The velocity of every column of a created model's "Slowness", level by level (columns that the
// model does not hold are left out).
std::vector<std::vector<double>> modelColumns(const std::shared_ptr<TomoVNS>& model, std::vector<float>* tops = nullptr)
{
    std::vector<std::vector<double>> columns;
    auto slowness = model->threeD_Get("Slowness");
    auto nodeZ = model->threeD_Get("NodeZ");
    for (int32_t i = 0; i < slowness->size1(); ++i)
        for (int32_t j = 0; j < slowness->size2(); ++j) {
            const float* s = slowness->valid(i, j) ? slowness->get(i, j) : nullptr;
            if (!s)
                continue;
            std::vector<double> v;
            for (int32_t k = 0; k < slowness->size3(); ++k)
                v.push_back(1000.0 / s[k]);
            columns.push_back(v);
            if (tops)
                tops->push_back(nodeZ->valid(i, j) ? nodeZ->get(i, j)[0] : -1e30f);
        }
    return columns;
}

} // namespace

// What the node table shows is the starting model the dialog makes: for both layouts by depth
// (the table's velocity at every level is the created model's in every column) and by elevation
// (the table's levels below a surface at the maximum elevation are those of a column whose
// surface lies there). A shallow line with slow, widely spread velocities shows any difference.
TEST(NewVNSModelWidget, TheTableShowsTheVelocitiesOfTheCreatedModel)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::unique_ptr<NewVNSModelWidget> dialog;
    capture([&] { dialog = std::make_unique<NewVNSModelWidget>(w.f.merge); });
    auto tableVelocities = [&] {
        capture([&] { dialog->reloadPlot(); });
        return column(*dialog->m_nodes, "Velocity");
    };
    struct Case {
        const char* name;
        bool flat;
    };
    for (const Case& c : {Case{"ByDepth", false}, Case{"ByDepthFlat", true}}) {
        SCOPED_TRACE(c.name);
        (c.flat ? dialog->m_flat : dialog->m_traditional)->setChecked(true);
        dialog->m_initialSpacing->setText("5");
        dialog->m_finalSpacing->setText("10");
        dialog->m_modelDepth->setText("60");
        dialog->m_nodeCount->setText("12");
        dialog->m_velSurface->setText("800");
        dialog->m_velDepth->setText("4000");
        const auto table = tableVelocities();
        ASSERT_GT(table.size(), 5u);
        EXPECT_EQ(table.front(), 800);
        EXPECT_EQ(table.back(), 4000);
        dialog->m_name->setText(c.name);
        capture([&] { ASSERT_TRUE(dialog->createNewModel()); });
        std::shared_ptr<TomoVNS> model;
        capture([&] { model = w.f.merge->vns_get(c.name, true); });
        ASSERT_TRUE(model);
        const auto columns = modelColumns(model);
        ASSERT_FALSE(columns.empty());
        for (const auto& v : columns) {
            ASSERT_EQ(v.size(), table.size());
            for (size_t k = 0; k < v.size(); ++k)
                ASSERT_EQ(table[k], std::trunc(v[k] + 0.5)) << "level " << k;
        }
    }

    // By elevation: a first model tells a column's surface; the maximum elevation put there, the
    // table's levels are that column's in the next model.
    dialog->m_traditional->setChecked(true);
    dialog->m_velMethod->setCurrentIndex(1);
    dialog->m_velTop->setText("700");
    dialog->m_velBottom->setText("3500");
    dialog->m_elevBottom->setText("0");
    dialog->m_name->setText("ByElevationProbe");
    capture([&] { ASSERT_TRUE(dialog->createNewModel()); });
    std::vector<float> tops;
    std::shared_ptr<TomoVNS> probe;
    capture([&] { probe = w.f.merge->vns_get("ByElevationProbe", true); });
    ASSERT_TRUE(probe);
    modelColumns(probe, &tops);
    ASSERT_FALSE(tops.empty());
    const float surface = *std::max_element(tops.begin(), tops.end());
    // The field keeps six digits of what it reads: the table and the creation read the same text.
    dialog->m_elevTop->setText(QString::number(double(surface), 'g', 9));
    tableVelocities();
    const auto table = tableVelocities();
    dialog->m_name->setText("ByElevation");
    capture([&] { ASSERT_TRUE(dialog->createNewModel()); });
    std::shared_ptr<TomoVNS> model;
    capture([&] { model = w.f.merge->vns_get("ByElevation", true); });
    ASSERT_TRUE(model);
    tops.clear();
    const auto columns = modelColumns(model, &tops);
    size_t matched = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (tops[c] != surface)
            continue;
        ++matched;
        ASSERT_EQ(columns[c].size(), table.size());
        for (size_t k = 0; k < table.size(); ++k)
            EXPECT_NEAR(table[k], columns[c][k], 0.6) << "level " << k;
    }
    EXPECT_GT(matched, 0u);
    EXPECT_EQ(table.front(), 700);
}
