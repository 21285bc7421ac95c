/*
 * Builds the option fields, the grid preview and the node table, and creates a model on disk from
 * what the fields hold. reloadPlot is the hub: it has computeNodeDepths fill m_depths,
 * m_velocities and the table, fits the grid extents to the angle and spacing, then updates the
 * counts and redraws. Fields are read through limit helpers at the moment of use, so the preview
 * and the creation share the same readers for velocities. createNewModel picks a layout, makes the
 * folder, builds the model from the extents and the merge's ray path data, sets its velocities and
 * saves it. m_loading holds back the velocity-method slot until construction is done.
 */
#include "VNS/NewVNSModelWidget.h"

#include "Graphics/LineDragUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
constexpr double kPi = 3.1415926;
} // namespace

NewVNSModelWidget::NewVNSModelWidget(std::shared_ptr<Program_Merge> merge) : NewModelGridWidget(std::move(merge))
{
    // Everything in this column is filled before the first reloadPlot at the end of the
    // constructor, because that call reads the layout fields and writes the description fields
    // through their member pointers.
    auto* left = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* options = left->addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_name = options->addLabelLineEdit("New model name", "", 0, nullptr, nullptr);
    m_angle = options->addLabelLineEdit("Angle (degrees CCW from east)", "0", 1, this, SLOT(reloadPlot()));
    m_spacing = options->addLabelLineEdit("Horizontal node spacing", "100", 2, this, SLOT(reloadPlot()));
    m_velMethod = new QComboBox;
    // The items go in before the signal is connected, so the index change that filling an empty
    // box causes does not reach handleVelmethod.
    m_velMethod->addItems({"Define using depth", "Define using elevations"});
    options->addLabelWidget("Velocity method", m_velMethod, 3);
    connect(m_velMethod, qOverload<int>(&QComboBox::currentIndexChanged), this, &NewVNSModelWidget::handleVelmethod);
    m_velSurface = options->addLabelLineEdit("Velocity at surface", "3000", 4, nullptr, nullptr);
    m_velDepth = options->addLabelLineEdit("Velocity at max depth", "18000", 5, nullptr, nullptr);
    m_velTop = options->addLabelLineEdit("Velocity at maximum elevation", "3000", 6, nullptr, nullptr);
    m_elevTop = options->addLabelLineEdit("Maximum elevation", "5000", 7, nullptr, nullptr);
    m_velBottom = options->addLabelLineEdit("Velocity at minimum elevation", "17000", 8, nullptr, nullptr);
    m_elevBottom = options->addLabelLineEdit("Minimum elevation", "0", 9, nullptr, nullptr);
    // The starting text comes from the merge's description, with 1501 used when it has no
    // WaterVelocity entry.
    m_water = options->addLabelLineEdit(
        "Water velocity", Utf8::toQt(m_merge->m_description->value_get("WaterVelocity", "1501")), 10,
        nullptr, nullptr);

    GridLayoutGroupBox* layout = left->addGridLayoutGroupBox("Vertical node layout", 0, 3, 3);
    m_traditional = layout->addRadioButton("Traditional VNS", 0, 1, this, SLOT(reloadPlot()));
    m_traditional->setChecked(true);
    m_initialSpacing = layout->addLabelLineEdit("Initial node spacing", "30", 1, this, SLOT(reloadPlot()));
    m_finalSpacing = layout->addLabelLineEdit("Final node spacing", "60", 2, this, SLOT(reloadPlot()));
    m_modelDepth = layout->addLabelLineEdit("Model depth", "500", 3, this, SLOT(reloadPlot()));
    m_flat = layout->addRadioButton("Flat bottom VNS", 4, 1, this, SLOT(reloadPlot()));
    m_bottomElevation = layout->addLabelLineEdit("Bottom elevation", "0", 5, this, SLOT(reloadPlot()));
    m_ratio = layout->addLabelLineEdit("Deep/Shallow node spacing", "3", 6, this, SLOT(reloadPlot()));
    m_nodeCount = layout->addLabelLineEdit("Vertical node count", "30", 7, this, SLOT(reloadPlot()));
    left->addSpacing(12);
    left->addPushButton("Apply options...", 0, this, SLOT(reloadPlot()));
    left->addSpacing(12);
    GridLayoutGroupBox* description = left->addGridLayoutGroupBox("Model description", 0, 3, 3);
    m_countInline = description->addLabelLineEdit("Inline node count", "", 0, nullptr, nullptr);
    m_countCrossline = description->addLabelLineEdit("Crossline node count", "", 1, nullptr, nullptr);
    m_countVertical = description->addLabelLineEdit("Vertical node count", "", 2, nullptr, nullptr);
    m_countTotal = description->addLabelLineEdit("Total node count", "", 3, nullptr, nullptr);
    m_memory = description->addLabelLineEdit("Approximate memory (MB)", "", 4, nullptr, nullptr);
    // These fields only show results: reloadPlot writes them and nothing here reads them back.
    for (QLineEdit* e : {m_countInline, m_countCrossline, m_countVertical, m_countTotal, m_memory})
        e->setEnabled(false);
    left->addStretch(10);
    Tools_Qt::fontResize(left, -1, true);

    m_plot = new Painter_CompositeWidget(nullptr, false, false, 1);
    m_plot->setScaleMethod(0);
    m_lineUIH = std::make_shared<LineDragUIH>();
    // The connection is to the base signal userEvent, so handleLineDrag itself has to tell a drag
    // in progress from a finished one.
    connect(m_lineUIH.get(), &UIH::userEvent, this, &NewVNSModelWidget::handleLineDrag);

    m_depths = Array_Float_1D::instance(20);
    m_depths->confirm_length(20);
    m_nodeTable = new SimpleTableWidget;
    Tools_Qt::fontResize(m_nodeTable, -1, true);
    addWidget(left);
    addWidget(m_plot);
    addWidget(m_nodeTable);
    // This must follow the creation of m_plot, m_lineUIH and m_nodeTable, since reloadPlot clears
    // the plot and computeNodeDepths hands a table to m_nodeTable.
    reloadPlot();

    // The elevation fields start 3000 apart below the highest live shot.
    if (auto range = m_liveShots->column_range("Elevation", true); range && range->m_valid) {
        // A highest shot at 1234.7 truncates to 1234 and gives the fields 1235 and -1765. Adding 1
        // after the truncation keeps the maximum elevation above the shot.
        const auto top = static_cast<long>(std::trunc(range->m_max));
        m_elevTop->setText(QString::number(top + 1));
        m_elevBottom->setText(QString::number(top - 2999));
    }
    // From here handleVelmethod takes effect. The call that follows sets the enabled state for the
    // depth method and computes the table again.
    m_loading = false;
    handleVelmethod(0);
}

void NewVNSModelWidget::handleVelmethod(int index)
{
    if (m_loading)
        return;
    // Index 0 is the first item added to the box, the depth method. readDepthVelocities and
    // readElevationVelocities are chosen by the same test elsewhere, so the order of the items
    // must not change alone.
    const bool byDepth = index == 0;
    m_velSurface->setEnabled(byDepth);
    m_velDepth->setEnabled(byDepth);
    for (QLineEdit* e : {m_velTop, m_velBottom, m_elevTop, m_elevBottom})
        e->setEnabled(!byDepth);
    // The table's velocities are those of the chosen method.
    computeNodeDepths();
}

// Rebuilds the node depths from the chosen layout, then the velocities at those depths, then the
// table. It does not touch the extents or the counts, so a change in the number of levels shows in
// the description only after reloadPlot.
void NewVNSModelWidget::computeNodeDepths()
{
    m_depths = Tools_VNS::depth_linear(25, 75, 500);
    const bool traditional = m_traditional->isChecked();
    for (QLineEdit* e : {m_initialSpacing, m_finalSpacing, m_modelDepth})
        e->setEnabled(traditional);
    for (QLineEdit* e : {m_bottomElevation, m_ratio, m_nodeCount})
        e->setEnabled(m_flat->isChecked());
    if (!traditional) {
        const int n = Tools_Qt::getIntLimits(m_nodeCount, 20, 6, 1000);
        const double ratio = Tools_Qt::getDoubleLimits(m_ratio, 2, 1, 50);
        // depth_flat works on an array handed to it, so the array gets its full length n first;
        // depth_linear below returns an array of its own instead.
        m_depths = Array_Float_1D::instance(static_cast<uint64_t>(n));
        m_depths->confirm_length(static_cast<uint64_t>(n));
        // The preview always reaches 1000, whatever the bottom elevation.
        Tools_VNS::depth_flat(m_depths, ratio, 1000);
    } else {
        const double initial = Tools_Qt::getDoubleLimits(m_initialSpacing, 25, 1, 200);
        // The limits build on each other, so the order of these reads matters. The final spacing
        // cannot fall below the initial one, and the depth cannot fall below four final spacings:
        // with 30 and 60 the smallest depth is 240.
        const double final = Tools_Qt::getDoubleLimits(m_finalSpacing, 75, initial, 500);
        const double depth = Tools_Qt::getDoubleLimits(m_modelDepth, 500, 4 * final, 20000);
        m_depths = Tools_VNS::depth_linear(initial, final, depth);
    }
    // levelVelocities reads m_depths, so it has to run after the branch above has settled the
    // levels.
    m_velocities = levelVelocities();

    const auto n = m_depths->length();
    m_nodes = Table::instance("Nodes", n);
    const auto index = m_nodes->column_index("Node index", DataType::Int32);
    const auto depth = m_nodes->column_index("Node depth", DataType::Float64);
    const auto spacing = m_nodes->column_index("Node spacing", DataType::Float64);
    const auto velocity = m_nodes->column_index("Velocity", DataType::Int32);
    for (uint64_t k = 0; k < n; ++k) {
        const double d = m_depths->get(k);
        m_nodes->putInt32(k, index, static_cast<int32_t>(k));
        m_nodes->putDouble(k, depth, d);
        // The spacing is the distance to the node above; the top node has none and shows 0. Depths
        // 0, 30 and 62 would give 0, 30 and 32.
        m_nodes->putDouble(k, spacing, k == 0 ? 0.0 : d - m_depths->get(k - 1));
        const float v = m_velocities && k < m_velocities->length() ? m_velocities->get(k) : 0.0f;
        // Velocities are positive, so adding a half before the cast rounds to the nearest whole
        // number: 3000.6 becomes 3001 where the cast alone would give 3000.
        m_nodes->putInt32(k, velocity, static_cast<int32_t>(v + 0.5f));
    }
    m_nodeTable->setTable(m_nodes, true, true);
}

void NewVNSModelWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    // The depths come first because the vertical count below is the length of m_depths.
    computeNodeDepths();
    const double s = Tools_Qt::getDoubleLimits(m_spacing, 100, 2, 2000);
    const double a = Tools_Qt::getDoubleLimits(m_angle, 0, -1000, 1000);
    // The same spacing is passed for both horizontal directions. The counts are read from
    // m_extents only after this call, so they belong to the new grid.
    fitExtents(a, s, s);
    const int64_t nx = m_extents->m_countU, ny = m_extents->m_countV;
    const auto nz = static_cast<int64_t>(m_depths->length());
    m_countInline->setText(QString::number(nx));
    m_countCrossline->setText(QString::number(ny));
    m_countVertical->setText(QString::number(nz));
    // The product is taken in 64 bits: a grid of 2000 by 2000 by 1000 nodes is 4,000,000,000, more
    // than a 32-bit integer holds.
    const int64_t total = nx * ny * nz;
    m_countTotal->setText(QString::number(static_cast<qlonglong>(total)));
    // The estimate takes 16 bytes per node. A grid of 100 by 80 by 30 has 240000 nodes, which
    // shows as 3.66211.
    m_memory->setText(QString::number(double(total) * 16 / 1048576, 'g', 6));
    drawProposal();
}

void NewVNSModelWidget::handleLineDrag(UIH*)
{
    if (m_lineUIH->m_Dragging)
        return;
    // The length is the sum of the horizontal and vertical pixel distances, not the straight line:
    // 2 across and 2 down is 4 and is ignored, 3 across and 2 down is 5 and counts. This keeps a
    // plain click from changing the angle.
    if (std::abs(m_lineUIH->m_StartPixelX - m_lineUIH->m_EndPixelX) +
            std::abs(m_lineUIH->m_StartPixelY - m_lineUIH->m_EndPixelY) <=
        4)
        return;
    // The angle uses the world positions of the ends, not the pixels, and lies between -180 and
    // 180. A drag from (0, 0) to (100, 100) gives 45, and the same line drawn backwards gives
    // -135.
    const double angle = std::atan2(m_lineUIH->m_EndY - m_lineUIH->m_StartY, m_lineUIH->m_EndX - m_lineUIH->m_StartX) *
                         180 / kPi;
    // reloadPlot takes the angle from this field, so the text must be set before the call.
    m_angle->setText(QString::number(angle, 'g', 6));
    reloadPlot();
}

void NewVNSModelWidget::readDepthVelocities(float& vs, float& vb)
{
    vs = static_cast<float>(Tools_Qt::getDoubleLimits(m_velSurface, 3000, 10, 100000));
    // The lower limit is one above the surface velocity, so velocity always grows with depth: a
    // surface value of 3000 allows no less than 3001 here. vs therefore has to be read first.
    vb = static_cast<float>(Tools_Qt::getDoubleLimits(m_velDepth, 10000, vs + 1, 1000000));
}

// The bottom velocity is kept at least one above the top one, but the two elevations are limited
// separately and nothing orders them. Code that divides by et - em has to check for equal values
// itself.
void NewVNSModelWidget::readElevationVelocities(double& vt, double& vm, double& et, double& em)
{
    vt = Tools_Qt::getDoubleLimits(m_velTop, 3000, 10, 100000);
    vm = Tools_Qt::getDoubleLimits(m_velBottom, 10000, vt + 1, 1000000);
    et = Tools_Qt::getDoubleLimits(m_elevTop, 3000, -10000, 100000);
    em = Tools_Qt::getDoubleLimits(m_elevBottom, 0, -10000, 1000000);
}

// The velocities the created model gets at the table's levels, read with the creation's own
// limits: by depth, slowness linear in the node index from the top to the bottom node (as
// Partial3D_Float::clear lays every column); by elevation, the creation's rule at the depths
// below a surface at the maximum elevation (a column at another surface has other velocities).
std::shared_ptr<Array_Float_1D> NewVNSModelWidget::levelVelocities()
{
    const uint64_t n = m_depths ? m_depths->length() : 0;
    auto velocities = Array_Float_1D::instance(n);
    velocities->confirm_length(n);
    if (m_velMethod->currentIndex() == 0) {
        float vs = 0, vb = 0;
        readDepthVelocities(vs, vb);
        // Slowness, 1000 over velocity, is what varies evenly between nodes. With 3000 and 18000
        // over three nodes the slownesses are about 0.3333, 0.1944 and 0.0556, so the middle node
        // gets about 5143 and not the mean, 10500.
        const float a = 1000.0f / vs, b = 1000.0f / vb;
        for (uint64_t k = 0; k < n; ++k) {
            // A single node takes the surface value, which also avoids dividing by n - 1 = 0.
            const float slowness =
                n == 1 ? a : static_cast<float>(k) * (b - a) / static_cast<float>(n - 1) + a;
            velocities->put(k, 1000.0f / slowness);
        }
        return velocities;
    }
    double vt = 0, vm = 0, et = 0, em = 0;
    readElevationVelocities(vt, vm, et, em);
    for (uint64_t k = 0; k < n; ++k) {
        // Depth is turned into elevation below et. With et 5000, em 0, vt 3000 and vm 17000, a
        // depth of 500 is elevation 4500 and gives 4400.
        const double z = et - m_depths->get(k);
        // Below the minimum elevation the velocity stays at vm. This first choice also stands when
        // et equals em and the interpolation is skipped.
        double v = z < em ? vm : vt;
        if (em <= z && z <= et && et != em)
            v = (z - em) * (vt - vm) / (et - em) + vm;
        // The top velocity may be typed as low as 10, so the floor of 100 can change what the
        // table shows near the top.
        velocities->put(k, static_cast<float>(std::max(v, 100.0)));
    }
    return velocities;
}

// Fills the initial velocities of a model already built but not yet saved. It uses the same two
// readers as levelVelocities, which keeps the limits alike for the table and the model.
void NewVNSModelWidget::setVelocities(TomoVNS& model)
{
    if (m_velMethod->currentIndex() == 0) {
        float vs = 0, vb = 0;
        readDepthVelocities(vs, vb);
        model.threeD_Get("Slowness")->clear(1000.0f / vs, 1000.0f / vb);
        return;
    }
    double vt = 0, vm = 0, et = 0, em = 0;
    readElevationVelocities(vt, vm, et, em);
    Tools_VNS::update_SetVel_Elev(&model, et, vt, em, vm);
}

bool NewVNSModelWidget::createNewModel_Standard()
{
    // The depths are read from the fields again because this layout passes m_depths itself to the
    // model, and the array might be older than the text.
    computeNodeDepths();
    std::string name;
    const std::string folder = makeModelFolder("VNS", name);
    // An empty folder name means there is nowhere to write, so creation stops before the merge or
    // a model is touched.
    if (folder.empty())
        return false;
    // The ray path copies and grid passed to the constructor are members of the merge. They are
    // prepared for the extents just before and cleared straight after, so the two calls must
    // enclose the constructor.
    m_merge->rayPath_Prep(m_extents);
    auto model = std::make_shared<TomoVNS>(folder, name, m_merge->m_rayPathShotCopy, m_merge->m_rayPathStationCopy,
                                           m_merge->m_rayPathGrid, m_depths);
    m_merge->rayPath_Clear();
    setVelocities(*model);
    model->m_options->value_putDouble("WaterVelocity", Tools_Qt::getDoubleLimits(m_water, 5000, 1000, 8000));
    model->threeD_save();
    model->save_base();
    return true;
}

// Builds the model from node count, ratio and bottom elevation instead of m_depths, whose flat
// layout is only a preview. The count and ratio are read with the same limits as in
// computeNodeDepths, so both have the same number of levels.
bool NewVNSModelWidget::createNewModel_Flat()
{
    std::string name;
    const std::string folder = makeModelFolder("VNS", name);
    if (folder.empty())
        return false;
    const int n = Tools_Qt::getIntLimits(m_nodeCount, 20, 6, 1000);
    const double ratio = Tools_Qt::getDoubleLimits(m_ratio, 2, 1, 50);
    const double bottom = Tools_Qt::getDoubleLimits(m_bottomElevation, 0, -1000000, 1000000);
    m_merge->rayPath_Prep(m_extents);
    auto model = std::make_shared<TomoVNS>(folder, name, m_merge->m_rayPathShotCopy, m_merge->m_rayPathStationCopy,
                                           m_merge->m_rayPathGrid, n, ratio, bottom);
    m_merge->rayPath_Clear();
    setVelocities(*model);
    model->threeD_save();
    model->save_base();
    return true;
}

bool NewVNSModelWidget::createNewModel()
{
    if (m_traditional->isChecked())
        return createNewModel_Standard();
    if (m_flat->isChecked())
        return createNewModel_Flat();
    return false;
}

std::string NewVNSModelWidget::run(std::shared_ptr<Program_Merge> merge)
{
    // A new widget is made for every run, so nothing typed in an earlier dialog carries over.
    return runDialog(new NewVNSModelWidget(merge), "Create new VNS tomographic model", 600);
}

} // namespace Velmora
