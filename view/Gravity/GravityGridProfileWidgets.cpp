/*
 * Samples model grids along a line drawn on a basemap and plots them as curves, in a splitter of
 * three panes: basemap, slot controls, profile plots. A finished drag or a line from ipc_line ends
 * in handleLine, which keeps it in m_line, redraws it on the basemap and calls reload_plots; the
 * slot controls call reload_plots directly with the line already kept. The control vectors are
 * filled once in the constructor and share one index per slot, so their order must not change.
 * Without a line or a model the plots show no curves.
 */
#include "Gravity/GravityGridProfileWidgets.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModel_PointEntry.h"
#include "Gravity/GravityPlotTools.h"
#include "Gravity/PR_GravityModel_Grid.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace Velmora {

namespace {

constexpr int Samples = 1000;

} // namespace

// The second modulo keeps negative slots in range, since % takes the sign of its left side: slot 7
// gives 2, magenta, and slot -1 gives -1, then 4, green.
QColor GravityGridProfileWidgets::slotColor(int slot)
{
    static const QColor colours[5] = {QColor(0, 0, 0), QColor(0, 0, 255), QColor(255, 0, 255), QColor(0, 255, 255),
                                      QColor(0, 255, 0)};
    return colours[((slot % 5) + 5) % 5];
}

GravityGridProfileWidgets::GravityGridProfileWidgets(std::shared_ptr<GravityProject> project,
                                                     std::shared_ptr<GravityModel> model, int profiles, int slotCount)
    : QSplitter(Qt::Horizontal), m_project(std::move(project)), m_model(std::move(model)),
      m_numProfiles(std::max(0, profiles)), m_numSlots(std::max(0, slotCount))
{
    auto* pane0 = new QSplitter(Qt::Vertical);
    auto* controls = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    controls->addPushButton("Reload all combo boxes", 0, this, SLOT(reload_combos()));
    controls->addStretch(10);
    BoxLayoutWidget* row = controls->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Select basemap grid", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_basemapCombo = row->addComboStringList(10, this, SLOT(reload_map()));
    pane0->addWidget(controls);
    m_basemap = new Painter_CompositeWidget(nullptr, false, true, 1000);
    m_basemap->setMinimumHeight(200);
    pane0->addWidget(m_basemap);
    Tools_Qt::fontResize(pane0, -1, true);
    addWidget(pane0);

    auto* pane1 = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    // Controls are appended profile by profile and slot by slot within each, which is what makes p
    // * m_numSlots + s their index later. The tie box is the exception: there is one per profile.
    for (int p = 0; p < m_numProfiles; ++p) {
        auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
        GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
        for (int s = 0; s < m_numSlots; ++s) {
            grid->addLabel(QString("Grid number %1").arg(s + 1), 2 * s, 0, Qt::AlignLeft | Qt::AlignVCenter);
            m_combos.push_back(grid->addComboStringList(2 * s, 1, this, SLOT(reload_plots())));
            auto* picker = new ColorPicker(slotColor(s));
            connect(picker, SIGNAL(colorChanged()), this, SLOT(reload_plots()));
            grid->addWidget(picker, 2 * s, 2);
            m_colors.push_back(picker);
            m_visible.push_back(grid->addCheckBox("Visible", 2 * s, 3, this, SLOT(reload_plots())));
        }
        m_tie.push_back(grid->addCheckBox("Tie values", 2 * m_numSlots, 1, this, SLOT(reload_plots())));
        panel->addStretch(10);
        pane1->addWidget(panel, 10);
    }
    Tools_Qt::fontResize(pane1, -1, true);
    pane1->setMinimumWidth(300);
    addWidget(pane1);

    auto* pane2 = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    for (int p = 0; p < m_numProfiles; ++p) {
        auto* plot = new Painter_CompositeWidget(nullptr, false, false, p);
        m_plots.push_back(plot);
        pane2->addWidget(plot, 10);
    }
    pane2->setMinimumWidth(300);
    addWidget(pane2);

    // The drag handler and the line renderable must exist before reload_combos, whose call of
    // reload_map adds both to the basemap.
    m_lineDrag = std::make_shared<LineDragUIH>();
    connect(m_lineDrag.get(), SIGNAL(userEvent(UIH*)), this, SLOT(handleLineUIH(UIH*)));
    m_lineRenderable = std::make_shared<PR_LineCollection>();
    m_lineRenderable->m_pen = PR_Pixels::pen(Qt::black, 2);

    reload_combos();
    setStretchFactor(0, 0);
    setStretchFactor(1, 0);
    setStretchFactor(2, 10);
}

void GravityGridProfileWidgets::reload_combos()
{
    // Read before the combos are filled, as an empty basemap combo is the mark of the first
    // filling. Later reloads do not move the selection to index 1, and with two names or fewer
    // nothing is picked either.
    const bool first = m_basemapCombo->count() == 0;
    std::vector<std::string> names = m_model ? m_model->grid_list() : std::vector<std::string>();
    const bool pick = first && names.size() >= 3;
    for (ComboStringList* combo : m_combos) {
        combo->insertList(names);
        // A selection a user would make: runs the slot through the combo's signal.
        if (pick)
            combo->setCurrentIndex(1);
    }
    m_basemapCombo->insertList(names);
    reload_map();
    if (pick)
        m_basemapCombo->setCurrentIndex(1);
}

void GravityGridProfileWidgets::reload_map()
{
    clearGravityRenderables(m_basemap);
    // This also takes off the drag handler, which is put back as the last step; without that the
    // user could no longer draw a line after a reload.
    m_basemap->clearUIH();
    if (m_model) {
        auto grid = gravityGridOrEmpty(*m_model, Utf8::toStd(m_basemapCombo->currentText()))->clone();
        addGravityRenderable(
            m_basemap, PR_GravityModel_Grid::instance(grid, m_model->m_originX, m_model->m_originY, m_model->m_size),
            1000);
    }
    addGravityRenderable(m_basemap, m_lineRenderable, 1000);
    m_basemap->setScaleMethod(0);
    m_basemap->unzoom();
    m_basemap->addUIH(m_lineDrag);
}

void GravityGridProfileWidgets::handleLineUIH(UIH*)
{
    // Signals sent during the drag are passed over, so the curves are sampled once, when the line
    // is final.
    if (m_lineDrag->m_Dragging)
        return;
    m_line = m_lineDrag->line();
    handleLine(m_line);
}

void GravityGridProfileWidgets::handleLine(std::shared_ptr<Line> line)
{
    if (!line)
        return;
    m_line = line;
    m_lineRenderable->m_lines.clear();
    m_lineRenderable->m_lines.push_back(line);
    // The line list was changed without a call on the plot, so its image has to be marked stale
    // before the repaint; update alone could paint the old one.
    m_basemap->m_painter->m_ImageWrapper->m_Dirty = true;
    m_basemap->m_painter->update();
    reload_plots();
}

void GravityGridProfileWidgets::ipc_line(double x1, double y1, double x2, double y2)
{
    // Shown at once, while iam_lineSegment only stores its line in m_lastReceived and leaves
    // m_line and the plots alone.
    m_lastReceived = std::make_shared<Line>(x1, y1, x2, y2);
    handleLine(m_lastReceived);
}

void GravityGridProfileWidgets::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    m_lastReceived = std::move(line);
}

void GravityGridProfileWidgets::reload_plots()
{
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->clearUIH();
        plot->m_painter->clearRenderables_Base();
    }
    if (m_line && m_model) {
        // Prepared once per call: the entries depend on the line and not on a grid, so every curve
        // below reads the same ones.
        m_model->path_prep_interpolation(m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2, Samples);
        for (int p = 0; p < m_numProfiles; ++p) {
            for (int s = 0; s < m_numSlots; ++s) {
                // With 4 slots, slot 1 of profile 2 has index 2 * 4 + 1 = 9.
                const int k = p * m_numSlots + s;
                if (!m_visible[k]->isChecked())
                    continue;
                auto grid = gravityGridOrEmpty(*m_model, Utf8::toStd(m_combos[k]->currentText()))->clone();
                if (!grid->readOk())
                    continue;
                auto curve = PR_Points::instance();
                curve->m_drawMarkers = false;
                curve->m_drawLines = true;
                curve->m_markerColor = m_colors[k]->m_color;
                curve->m_pen = PR_Pixels::pen(m_colors[k]->m_color, 2);
                Array_Double_2D& values = *grid->m_values;
                // Bounded by the count and by the vector's size, since the two are separate and
                // either may be the smaller.
                for (int i = 0; i < m_model->m_pathCount && i < int(m_model->m_pathEntries.size()); ++i) {
                    const GravityModel_PointEntry& e = *m_model->m_pathEntries[size_t(i)];
                    double v = 0;
                    // Weighted sum of four nodes: weights of 0.25 on values 10, 20, 30 and 40 give
                    // 25.
                    for (int n = 0; n < 4; ++n)
                        v += e.m_weight[n] * values.get(e.m_ix[n], e.m_iy[n]);
                    curve->m_points.emplace_back(e.m_distance, v);
                }
                if (m_tie[size_t(p)]->isChecked())
                    curve->tie(0);
                m_plots[size_t(p)]->addRenderable_Base(curve, 1000);
            }
        }
    }
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->m_hAxis->m_title = "Distance along profile";
        plot->m_hAxis->update();
        // 1 is Viewport2D_Up, not the equal scale of the basemap, because distance and grid value
        // have no common unit.
        plot->setScaleMethod(1);
        // The grid lines draw in the overlay.
        plot->clearRenderables_Overlay();
        addGravityRenderable(plot, std::make_shared<PR_AxisLines>(true, false), 1);
        plot->unzoom();
    }
}

} // namespace Velmora
