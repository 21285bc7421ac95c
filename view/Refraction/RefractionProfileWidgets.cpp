/*
 * Builds a stack of plots, each beside its own block of control rows, and draws curves sampled
 * along a shared line segment. One flat row index runs through all the control vectors and
 * m_curves, so the handlers find their row with rowOf and everything else follows from that
 * number. A change of type refills the models, a change of model refills the columns, and redraw
 * then resets that row's curve and rebuilds the plots. A new segment takes the same path for all
 * rows at once. The automatic reload box decides whether these changes reach the plots at once or
 * wait for the buttons.
 */
#include "Refraction/RefractionProfileWidgets.h"

#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora {

namespace {

// Colours for the first six lines of a plot; a seventh line or a negative index gives black, so
// callers need not limit the index.
QColor lineColour(int line)
{
    static const QColor colours[6] = {QColor(255, 0, 0),   QColor(133, 133, 0), QColor(255, 0, 255),
                                      QColor(0, 255, 0),   QColor(0, 255, 255), QColor(0, 0, 255)};
    return line >= 0 && line < 6 ? colours[line] : QColor(0, 0, 0);
}

} // namespace

// The merge must not be null, since its paths and name are read here. Negative counts become 0,
// which leaves the grid without plots or rows.
RefractionProfileWidgets::RefractionProfileWidgets(std::shared_ptr<Program_Merge> merge, int plotCount,
                                                   int curvesPerPlot)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_plotCount(std::max(0, plotCount)),
      m_curvesPerPlot(std::max(0, curvesPerPlot))
{
    m_screenCapper = std::make_shared<ScreenCapper>(this);
    m_screenCapper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    m_screenCapper->ImageName = "DatabaseProfile_";
    m_mouseMoveUIH = std::make_shared<MouseMoveUIH>();
    connect(m_mouseMoveUIH.get(), &UIH::userEvent, this, &RefractionProfileWidgets::handleUIH_MouseMove);

    BoxLayoutWidget* top = addHorizontalBoxLayoutWidget(0, 3, 3);
    ColorLabel* title = top->addColorLabel("", 10, Qt::AlignCenter);
    title->setTextBlue(Utf8::toQt("Profiles for project " + m_merge->name()).toHtmlEscaped());
    Tools_Qt::fontResize(title, 5, false);
    QToolButton* clip =
        top->addToolButton(QIcon(":Images/Camera.png"), "Screen capture - just copy to clipboard", 0, nullptr, nullptr);
    connect(clip, &QToolButton::clicked, m_screenCapper.get(), &ScreenCapper::screenshot_justclip);
    m_autoReload = top->addCheckBox("Automatically reload profiles", 0, nullptr, nullptr);
    m_autoReload->setChecked(true);
    top->addPushButton("Recompute all profiles", 0, this, SLOT(handleReloadAllProfiles()));
    top->addPushButton("Reload all plots", 0, this, SLOT(handleReloadAllPlots()));

    GridLayoutWidget* grid = addGridLayoutWidget(10, 3, 3);
    for (int i = 0; i < m_plotCount; ++i) {
        auto* plot = new Painter_CompositeWidget(nullptr, false, false, 1000 + i);
        grid->addWidget(plot, i, 1);
        m_plots.push_back(plot);

        auto* panel = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
        GridLayoutWidget* controls = panel->addGridLayoutWidget(0, 3, 3);
        for (int line = 0; line < m_curvesPerPlot; ++line) {
            m_on.push_back(controls->addCheckBox("On", line, 0, this, SLOT(handleOn())));
            ComboStringList* type = controls->addComboStringList(line, 1, this, SLOT(handleType()));
            type->addItems({"DT", "VNS"});
            m_types.push_back(type);
            m_models.push_back(controls->addComboStringList(line, 2, this, SLOT(handleModel())));
            m_columns.push_back(controls->addComboStringList(line, 3, this, SLOT(handleColumn())));
            auto* colour = new ColorPicker(lineColour(line));
            connect(colour, SIGNAL(colorChanged()), this, SLOT(handleColor()));
            controls->addWidget(colour, line, 4);
            m_colours.push_back(colour);
            // The box is ticked before it joins m_shots, so a signal raised by this change finds
            // no row in rowOf and is ignored. The station box below and the type list above follow
            // the same order.
            QCheckBox* shot = controls->addCheckBox("Sht", line, 5, this, SLOT(handleShot()));
            shot->setChecked(true);
            m_shots.push_back(shot);
            QCheckBox* station = controls->addCheckBox("Rec", line, 6, this, SLOT(handleStation()));
            station->setChecked(true);
            m_stations.push_back(station);
            // The curve is made with the sample count of this moment, while populateCurve reads
            // m_sampleCount again. The count must therefore stay as it is once the rows exist.
            m_curves.push_back(std::make_shared<PR_SimpleCurve>(m_sampleCount));
        }
        panel->addStretch(10);
        Tools_Qt::fontResize(panel, -1, true);
        grid->addWidget(panel, i, 0);
        grid->gridLayout()->setRowStretch(i, 10);
    }
    // Extra width goes to the plots; the controls keep the width they need.
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 10);

    // The rows start disabled to match an unticked "On" box; handleOn enables them.
    for (size_t r = 0; r < m_on.size(); ++r)
        for (QWidget* w : std::initializer_list<QWidget*>{m_types[r], m_models[r], m_columns[r], m_colours[r],
                                                          m_shots[r], m_stations[r]})
            w->setEnabled(false);
    // The lists are filled only after every row exists, because a signal raised by filling one can
    // lead to redraw, which walks all plots and curves.
    for (int r = 0; r < int(m_on.size()); ++r)
        reloadListOfModels(r);
}

RefractionProfileWidgets::~RefractionProfileWidgets() = default;

// ---- rows ---------------------------------------------------------------------------------------

void RefractionProfileWidgets::reloadListOfModels(int row)
{
    const size_t r = size_t(row);
    // Index 1 is "VNS"; any other index, including -1 for no choice, takes the delay-time models.
    std::vector<std::string> models = m_types[r]->currentIndex() == 1 ? m_merge->vns_list() : m_merge->delayTime_list();
    m_models[r]->insertList(models);
    // The columns belong to the model, so a new model list needs a new column list.
    reloadListOfColumns(row);
}

// Only joins the path from the row's type and model name; it does not look whether the database
// exists.
std::string RefractionProfileWidgets::getGeometryDatabase(int row)
{
    const size_t r = size_t(row);
    const std::string name = Utf8::toStd(m_models[r]->currentText());
    const std::string folder = m_types[r]->currentIndex() == 1 ? m_merge->vns_path(name) : m_merge->delayTime_path(name);
    return folder + "/geometry.db";
}

void RefractionProfileWidgets::reloadListOfColumns(int row)
{
    getGeometryDatabase(row);
    // Which columns of the database to offer is still open: the list stays empty.
    std::vector<std::string> none;
    m_columns[size_t(row)]->insertList(none);
}

// Turns the row's curve off: handleReloadAllPlots skips a curve while m_valid is false. The row is
// not range-checked.
void RefractionProfileWidgets::populateCurve(int row)
{
    PR_SimpleCurve& curve = *m_curves[size_t(row)];
    curve.m_valid = false;
    curve.m_mask->clear(false);
}

void RefractionProfileWidgets::populateCurve(std::shared_ptr<PR_SimpleCurve> curve, std::shared_ptr<Table> first,
                                             std::shared_ptr<Table> second, const std::string& column)
{
    if (!curve)
        return;
    // Invalid first, and valid again only after the last sample is written, so each early return
    // leaves a curve that is not drawn.
    curve->m_valid = false;
    if (!m_segment)
        return;
    Interpolator2D points(1000, 500);
    if (second)
        points.add(second, column);
    if (first)
        points.add(first, column);
    // The limit applies to both tables together, so 20 points from one and 10 from the other are
    // enough.
    if (points.m_count < 30)
        return;
    const int n = m_sampleCount;
    const Line& s = *m_segment;
    // n samples have n - 1 gaps, so both ends of the segment are sampled and n must be at least 2.
    // With 200 samples from (0, 0) to (597, 796) the length is 995, m_dx is 5, and each step moves
    // 3 in x and 4 in y.
    curve->m_dx = std::hypot(s.m_x2 - s.m_x1, s.m_y2 - s.m_y1) / (n - 1);
    const double dx = (s.m_x2 - s.m_x1) / (n - 1);
    const double dy = (s.m_y2 - s.m_y1) / (n - 1);
    for (int i = 0; i < n; ++i) {
        // Each position is worked out from the start point, not summed step by step, so rounding
        // does not build up along the segment.
        curve->m_values->m_data[i] = points.inverse_square(s.m_x1 + i * dx, s.m_y1 + i * dy, 220);
        curve->m_mask->m_data[i] = true;
    }
    curve->m_valid = true;
}

// ---- plots --------------------------------------------------------------------------------------

void RefractionProfileWidgets::handleReloadAllPlots()
{
    // Everything added below is taken off first; otherwise each redraw would stack another set of
    // curves, axes and handlers.
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->m_painter->clearRenderables_Base();
        plot->clearUIH();
    }
    for (size_t r = 0; r < m_curves.size(); ++r) {
        if (!m_curves[r]->m_valid || m_curvesPerPlot == 0)
            continue;
        m_curves[r]->m_width = 3;
        // The colour is read at draw time, which is why handleColor can redraw without
        // recomputing.
        m_curves[r]->m_color = m_colours[r]->m_color;
        // Integer division finds the plot: with 4 curves per plot, row 6 goes to plot 1. The test
        // above keeps the divisor from being zero.
        m_plots[r / size_t(m_curvesPerPlot)]->addRenderable_Base(m_curves[r], 0);
    }
    // All plots share one mouse handler but get their own axis lines. A zoom set by the user is
    // lost at every redraw.
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 0);
        plot->setScaleMethod(1);
        plot->unzoom();
        plot->addUIH(m_mouseMoveUIH);
        plot->update();
    }
}

void RefractionProfileWidgets::handleReloadAllProfiles()
{
    // The curves are recomputed even with automatic reload off; they then show at the next "Reload
    // all plots".
    for (int r = 0; r < int(m_curves.size()); ++r)
        populateCurve(r);
    if (m_autoReload->isChecked())
        handleReloadAllPlots();
}

void RefractionProfileWidgets::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    if (!line)
        return;
    // Kept even with automatic reload off, so a later recompute uses the newest segment. A null
    // line leaves the previous one in place.
    m_segment = line;
    if (m_autoReload->isChecked())
        handleReloadAllProfiles();
}

// Relies on sender(), so it finds a row only inside a slot that a control's signal started; a
// direct call gives -1.
template <class Control>
int RefractionProfileWidgets::rowOf(const std::vector<Control*>& controls) const
{
    for (size_t r = 0; r < controls.size(); ++r)
        if (sender() == controls[r])
            return int(r);
    return -1;
}

// With automatic reload off, neither the curve nor the plots change until a button is pressed.
void RefractionProfileWidgets::redraw(int row)
{
    if (!m_autoReload->isChecked())
        return;
    populateCurve(row);
    handleReloadAllPlots();
}

void RefractionProfileWidgets::handleOn()
{
    const int r = rowOf(m_on);
    if (r < 0)
        return;
    const bool on = m_on[size_t(r)]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_types[size_t(r)], m_models[size_t(r)], m_columns[size_t(r)],
                                                      m_colours[size_t(r)], m_shots[size_t(r)], m_stations[size_t(r)]})
        w->setEnabled(on);
    redraw(r);
}

void RefractionProfileWidgets::handleType()
{
    const int r = rowOf(m_types);
    if (r < 0)
        return;
    // The model list must match the new type before the row is redrawn.
    reloadListOfModels(r);
    redraw(r);
}

void RefractionProfileWidgets::handleModel()
{
    const int r = rowOf(m_models);
    if (r < 0)
        return;
    reloadListOfColumns(r);
    redraw(r);
}

void RefractionProfileWidgets::handleColumn()
{
    const int r = rowOf(m_columns);
    if (r >= 0)
        redraw(r);
}

void RefractionProfileWidgets::handleShot()
{
    const int r = rowOf(m_shots);
    if (r < 0)
        return;
    reloadListOfColumns(r);
    redraw(r);
}

void RefractionProfileWidgets::handleStation()
{
    const int r = rowOf(m_stations);
    if (r < 0)
        return;
    reloadListOfColumns(r);
    redraw(r);
}

void RefractionProfileWidgets::handleColor()
{
    if (m_autoReload->isChecked())
        handleReloadAllPlots();
}

void RefractionProfileWidgets::handleUIH_MouseMove(UIH*) {}

} // namespace Velmora
