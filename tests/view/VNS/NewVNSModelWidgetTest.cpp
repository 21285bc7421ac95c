// The new VNS model dialog: node layouts and their table, the estimates, the two creation paths
// and the project window's creation function.

#include "VnsWorkbench.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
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
    driver.press("Create new VNS tomographic model", "OK", [](QWidget* d) {
        d->findChild<NewVNSModelWidget*>()->m_name->setText("x");
    });
    driver.press("Model name not valid", "OK");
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
