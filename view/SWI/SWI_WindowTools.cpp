/*
 * These helpers serve the surface-wave windows: they pass message codes through the project's
 * store, step or pick the active shot, prepare plots and panels, edit picks, and load, draw and
 * export stored inversion results. Nothing is remembered here between calls; state lives in the
 * project, the result collections and the widgets handed in. For a result window, loadResultLists
 * reads the chosen file and fills the layer lists, and the collection it returns is then passed to
 * addResultMap, showResultProfile and exportResults, which all accept null. The panel builders
 * connect their controls to slots by name, so the receiver has to declare those slots.
 */
#include "SWI/SWI_WindowTools.h"

#include "SWI/SWI_InversionCollectionProfile_PR.h"
#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_LayerProfile.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/UIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "SWI/SWI_ModeColor.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Velmora::SWI_WindowTools {

namespace {
// The main window's limit for the frequency of the dispersion image.
constexpr double MaxBandFrequency = 200;
} // namespace

void send(SWI_Model& project, int32_t code)
{
    // The code has to be stored before the signal goes out: a directly connected slot runs inside
    // the emit and reads the code back through code().
    project.Messages->value_putInt32(SWI_Model::Message, code);
    emit project.message();
}

int32_t code(SWI_Model& project)
{
    return project.Messages->value_getInt32(SWI_Model::Message, -999);
}

bool navigate(SWI_Model& project, int key, bool control, bool shift)
{
    // Holds no value yet; the default case returns before it could be read.
    SWI_Model_Navigate direction;
    switch (key) {
    case Qt::Key_Left: direction = SWI_Navigate_Left; break;
    case Qt::Key_Right: direction = SWI_Navigate_Right; break;
    case Qt::Key_Up: direction = SWI_Navigate_Up; break;
    case Qt::Key_Down: direction = SWI_Navigate_Down; break;
    default: return false;
    }
    project.active_navigate(direction, control, shift, false, 200);
    // True says that the key was an arrow, not that another shot became active, because the
    // outcome of active_navigate is not looked at.
    return true;
}

Qt::KeyboardModifiers modifiers(const UIH& handler)
{
    // The sources are united, so a modifier counts as held when any one of them reports it. A
    // Shift released between the key press and this call still counts through the event, and
    // without event data the system's state alone decides.
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    if (const UID* d = handler.Data.get()) {
        // The event's own modifiers are what the user held when pressing.
        if (d->pKeyEvent)
            mods |= d->pKeyEvent->modifiers();
        if (d->pMouseEvent)
            mods |= d->pMouseEvent->modifiers();
        if (d->Shift)
            mods |= Qt::ShiftModifier;
        if (d->Ctrl)
            mods |= Qt::ControlModifier;
    }
    return mods;
}

bool shiftHeld(const UIH& handler)
{
    return modifiers(handler) & Qt::ShiftModifier;
}

bool navigateKey(SWI_Model& project, const UIH& keyHandler, int key)
{
    // Read once, so that Control and Shift are judged from the same moment.
    const Qt::KeyboardModifiers mods = modifiers(keyHandler);
    return navigate(project, key, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
}

void clearPlot(Painter_CompositeWidget* plot)
{
    // The base layer is emptied on the inner painter, but the overlay and the handlers through the
    // composite widget, because it is the composite that puts its own cross-hair and handlers
    // back.
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
    plot->clearUIH();
}

void repaint(Painter_CompositeWidget* plot)
{
    // update() only asks for a later paint, so the flag is set first; without it that paint could
    // show the cached image again.
    plot->m_painter->m_ImageWrapper->m_Dirty = true;
    plot->m_painter->update();
}

void showLineOverlay(Painter_CompositeWidget* plot, const std::shared_ptr<Line>& line)
{
    // Clearing comes before the test, so a null line is the way to take an earlier line off the
    // plot.
    plot->clearRenderables_Overlay();
    if (line) {
        auto lines = std::make_shared<PR_LineCollection>();
        lines->m_lines.push_back(line);
        plot->addRenderable_Overlay(lines, 0);
    }
}

void selectShotAt(SWI_Model& project, const MouseClickUIH& click)
{
    // Any other button leaves the active shot alone and sends no message.
    if (!click.m_Left && !click.m_Middle)
        return;
    const bool shift = click.m_Shift || shiftHeld(click);
    // The shot is selected before the message is sent, so that receivers of code 2 already find
    // the new active shot. The message goes out whatever the selection found.
    project.select_active_using_midpoint_location(click.m_WorldX, click.m_WorldY, shift);
    send(project, 2);
}

std::vector<std::string> frequencyTexts(const SWI_Math& workspace)
{
    std::vector<std::string> texts;
    // A negative count would become a huge size_t and make reserve throw; clamped to 0 it gives an
    // empty list, as the loop does not run either.
    texts.reserve(size_t(std::max(0, workspace.m_frequencyCount)));
    for (int32_t i = 0; i < workspace.m_frequencyCount; ++i) {
        // Cuts instead of rounding: 12.349 becomes 1234.9, then 1234, then 12.34, and is written
        // as "12.340000". Text i belongs to image row i, so a row should be found by its position
        // and not by parsing the shortened text.
        const double f = std::trunc(100 * workspace.rowFrequency(i)) * 0.01;
        char text[64];
        std::snprintf(text, sizeof text, "%f", f);
        texts.emplace_back(text);
    }
    return texts;
}

ComboStringList* addFrequencyChoice(BoxLayoutWidget* column, QObject* receiver)
{
    // The list is returned unfilled. The receiver needs the slots reload_plot(), prior_freq() and
    // next_freq(); SLOT names are matched at run time, so a missing one is not a build error.
    column->addLabel("Select frequency", 0, Qt::AlignCenter);
    ComboStringList* frequencies = column->addComboStringList(0, receiver, SLOT(reload_plot()));
    column->addPushButton("Prior frequency", 0, receiver, SLOT(prior_freq()));
    column->addPushButton("Next frequency", 0, receiver, SLOT(next_freq()));
    return frequencies;
}

ComboStringList* addModeChoice(BoxLayoutWidget* column, QObject* receiver)
{
    column->addLabel("Select mode", 0, Qt::AlignCenter);
    ComboStringList* modes = column->addComboStringList(10, receiver, SLOT(reload_plot()));
    // The names stand in mode order, starting at 0. All but the first end in a space, which a
    // search by text has to include.
    std::vector<std::string> names{"Mode 0", "Mode 1 ", "Mode 2 ", "Mode 3 "};
    modes->insertList(names);
    column->addPushButton("Reload", 0, receiver, SLOT(reload_plot()));
    return modes;
}

bool stepFrequency(ComboStringList* frequencies, int step)
{
    // There is no wrap-around: with five entries and index 4, a step of 1 gives 5 and is refused.
    // With nothing selected the index is -1, so a step of 1 reaches the first entry.
    const int next = frequencies->currentIndex() + step;
    if (frequencies->count() <= 2 || next < 0 || next >= frequencies->count())
        return false;
    frequencies->setCurrentIndex(next);
    return true;
}

void setupDisplayOptions(GatherDisplayWidget* options)
{
    options->m_defaultTable = "Trace";
    options->m_defaultColumn = "Offset";
    options->m_wiggleOverlap->setText("1.2");
    // With fewer than two axis entries the present choice is kept, as index 1 would not exist.
    if (options->m_axisCombo->count() > 1)
        options->m_axisCombo->setCurrentIndex(1);
    Tools_Qt::fontResize(options, -1, true);
}

void applyTaper(const std::shared_ptr<Gather>& gather, const SWI_SimpleTaperZone& zone)
{
    // A velocity of 10 or less, zero included, switches that side's mute off. The filter runs
    // last, so it also smooths the edges the mutes cut, and it runs even when both mutes are off.
    // The gather passed in is itself changed, so a caller that still needs the unmuted traces has
    // to pass a copy.
    if (zone.FastVelocity > 10)
        Tools_Gather::linear_velocity(gather, zone.FastVelocity, zone.FastTime, true);
    if (zone.SlowVelocity > 10)
        Tools_Gather::linear_velocity(gather, zone.SlowVelocity, zone.SlowTime, false);
    Tools_Gather::three_point_filter(gather, 4);
}

void reloadSolutions(SWI_Model& project, ComboStringList* combo)
{
    auto& fs = QuandorFileSystem::singleton();
    const std::string folder = project.Path + "/inversions";
    // Made before it is listed, so that a project without inversions has a folder to read.
    fs.path_create(folder);
    auto names = fs.files_standard(folder, "");
    combo->insertList(names);
}

std::vector<std::pair<double, double>> solutionCurve(SWI_Model& project, SWI_Math& workspace, const std::string& name,
                                                     QLineEdit* minFrequency, QLineEdit* maxFrequency)
{
    // Each early exit returns this empty list, which solutionRenderable turns into a null curve.
    std::vector<std::pair<double, double>> kept;
    // A result removed since the list was read gives no curve, and no report from the project.
    if (name.empty() || !QuandorFileSystem::singleton().file_exists(project.Path + "/inversions/" + name))
        return kept;
    auto collection = project.irc(name);
    if (!collection || !project.ActiveGather)
        return kept;
    const double x = project.ActiveGather->m_midpointEasting, y = project.ActiveGather->m_midpointNorthing;
    std::shared_ptr<SWI_Inversion_Results_Shot> model;
    {
        // interpolate_bin leaves its result in the collection's shared BinShot. The lock covers
        // both the interpolation and the clone, so that no other holder of the mutex can replace
        // BinShot in between; the forward computation then works on the private clone without
        // holding the lock.
        std::lock_guard<std::recursive_mutex> lock(collection->Mutex);
        collection->interpolate_bin(x, y);
        if (collection->BinShot)
            model = collection->BinShot->clone();
    }
    if (!model)
        return kept;
    model->X = x;
    model->Y = y;
    // The same band as the image's, so that the curve can reach the image's top.
    const double fmin = Tools_Qt::getDoubleLimits(minFrequency, 5, 0, MaxBandFrequency);
    const double fmax = Tools_Qt::getDoubleLimits(maxFrequency, 5, 0, MaxBandFrequency);
    swi_forward_computation_wrapper forward(model);
    // The solver works in metres: the workspace's range, in project units, is converted to it,
    // else a feet project would scan velocities 3.28 times too high and miss the curve.
    const double factor = project.Conversion > 0 ? project.Conversion : 1;
    // With a factor of 3.2808, a workspace limit of 3280.8 feet per second reaches the solver as
    // 1000 metres per second.
    forward.compute(0, workspace.m_maxFrequency, workspace.m_minVelocity / factor,
                    workspace.m_maxVelocity / factor);
    // The lower limit is included and the upper one is not: with a band of 5 to 18, a point at 5
    // stays and one at 18 is dropped. The velocities are scaled back here to project units, the
    // opposite of the division above.
    for (const auto& [f, v] : forward.get_points(0))
        if (fmin <= f && f < fmax)
            kept.emplace_back(f, v * project.Conversion);
    return kept;
}

SolutionPanel solutionPanel(QObject* receiver)
{
    // Besides reload_plot() and reload_solutions(), the receiver needs apply_band(), which both
    // frequency fields call. The solution list starts empty and is filled by reloadSolutions.
    SolutionPanel p;
    p.panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    p.overlay = p.panel->addCheckBox("Overlay MASW solution", 0, receiver, SLOT(reload_plot()));
    GridLayoutWidget* grid = p.panel->addGridLayoutWidget(0, 3, 3);
    p.solutions = grid->addLabelComboStringList("Solution", 0, receiver, SLOT(reload_plot()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload", 0, 2, receiver, SLOT(reload_solutions()));
    p.minFrequency = grid->addLabelLineEdit("Minimum frequency", "5", 1, receiver, SLOT(apply_band()));
    p.maxFrequency = grid->addLabelLineEdit("Maximum frequency", "18", 2, receiver, SLOT(apply_band()));
    p.panel->addStretch(10);
    // Comes after all controls are added, so that they exist when the fonts are changed.
    Tools_Qt::fontResize(p.panel, -1, true);
    return p;
}

std::pair<double, double> frequencyBand(QLineEdit* minFrequency, QLineEdit* maxFrequency)
{
    // The minimum stops at 199 so that a maximum at least 1 higher still fits under 200. It must
    // be read first, because it sets the maximum's range and default: a minimum of 30 gives a
    // default of 31 and a range of 31 to 200, while a minimum of 5 gives 18 and 6 to 200.
    const double low = Tools_Qt::getDoubleLimits(minFrequency, 5, 0, MaxBandFrequency - 1);
    const double high = Tools_Qt::getDoubleLimits(maxFrequency, std::max(18.0, low + 1), low + 1, MaxBandFrequency);
    return {low, high};
}

Painter_CompositeWidget* dispersionPlot()
{
    auto* plot = new Painter_CompositeWidget(nullptr, true, false, 1000);
    plot->setColorVisible(false);
    plot->m_colorArray->generate(100, QColor(255, 255, 255), QColor(132, 132, 132));
    // Nothing here keeps the bare pointer, so the caller has to place the plot in a parent widget
    // or delete it.
    return plot;
}

PickingHandlers pickingHandlers()
{
    // The handlers are not yet attached to a plot. As long as the caller keeps this struct they
    // outlive clearPlot, so the same ones can be attached again afterwards.
    PickingHandlers h;
    h.click = std::make_shared<MouseClickUIH>();
    h.move = std::make_shared<MouseMoveUIH>();
    h.key = std::make_shared<KeyClickUIH>();
    h.line = std::make_shared<PolyLineUIH>(1, false, true);
    h.keyLine = std::make_shared<PolyLineUIH>(0, true, false);
    const QPen red(QBrush(QColor(255, 0, 0)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    h.line->m_Pen = red;
    h.keyLine->m_Pen = red;
    return h;
}

void editPicks(SWI_PickList& picks, int key, int mode, double f, double velocity, double df)
{
    switch (key) {
    case Qt::Key_Z:
        picks.add(mode, f, velocity);
        break;
    case Qt::Key_D:
        // The reach goes to both sides of f. With df = 0.5 it is 0.35: a pick on the row at f goes
        // and those one row away stay, but with f halfway between two rows the picks on both are
        // 0.25 away and go.
        picks.remove(mode, f, 0.7 * df);
        break;
    case Qt::Key_C:
        picks.clear(mode);
        break;
    case Qt::Key_X:
        // Ignores the mode passed in, and reaches one mode beyond the four that addModeChoice
        // lists.
        for (int m = 0; m <= 4; ++m)
            picks.clear(m);
        break;
    default:
        break;
    }
}

std::shared_ptr<PR_Points> solutionRenderable(std::vector<std::pair<double, double>> points)
{
    // The caller has to test for null before adding the result to a plot.
    if (points.empty())
        return nullptr;
    auto curve = std::make_shared<PR_Points>();
    curve->m_points = std::move(points);
    curve->m_drawBase = false;
    curve->m_drawOverlay = true;
    curve->m_drawMarkers = false;
    curve->m_drawLines = true;
    curve->m_pen = QPen(QBrush(QColor(0, 0, 255)), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return curve;
}

void addPredictedCurves(SWI_Model& project, Painter_CompositeWidget* plot, bool fk, double slope, double intercept)
{
    const auto& curves = fk ? project.PredictedCurvesFK : project.PredictedCurvesFV;
    for (const auto& [mode, points] : curves) {
        auto curve = std::make_shared<PR_Points>();
        // This is a copy, so the subtraction below leaves the project's curves as they are and a
        // redraw does not lower them twice.
        curve->m_points = points;
        // With slope 0.001 and intercept 0.002, a point at f = 20 is lowered by 0.022, so k = 0.05
        // is drawn at 0.028. For the velocity curves slope and intercept have no effect.
        if (fk)
            for (auto& [f, k] : curve->m_points)
                k -= f * slope + intercept;
        curve->m_drawBase = false;
        curve->m_drawOverlay = true;
        curve->m_drawMarkers = false;
        curve->m_drawLines = true;
        curve->m_pen = QPen(QBrush(swi_mode_color(mode)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        plot->addRenderable_Overlay(curve, 1000);
    }
}

std::shared_ptr<SWI_Inversion_Results_Collection> loadResults(SWI_Model& project, const std::string& name,
                                                              const std::string& timingLabel)
{
    auto& fs = QuandorFileSystem::singleton();
    const std::string folder = project.Path + "/inversions";
    fs.path_create(folder);
    // Read directly, not through the project's cache, so that a reload reads the file again.
    auto collection = std::make_shared<SWI_Inversion_Results_Collection>(name, folder + "/" + name);
    // Scales both the margin and the grid spacing: 50 in general, 164.04 when the project's units
    // are "Feet".
    const double factor = project.m_units == "Feet" ? 3.2808 : 1.0;
    // Both ranges have to be complete before the grids are interpolated over them. The margin
    // gives even a single shot an area: at easting 1000 with factor 1 the range is 950 to 1050.
    collection->XRange = Bounds::instance();
    collection->YRange = Bounds::instance();
    for (const auto& [id, g] : project.Gathers) {
        collection->XRange->expand(g->m_midpointEasting - 50 * factor);
        collection->XRange->expand(g->m_midpointEasting + 50 * factor);
        collection->YRange->expand(g->m_midpointNorthing - 50 * factor);
        collection->YRange->expand(g->m_midpointNorthing + 50 * factor);
    }
    // Started after the file has been opened and the ranges are set, so the time reported is that
    // of the interpolation alone.
    ElapsedTimer timer;
    collection->interpolate_all_grids(50 * factor);
    timer.milli(timingLabel + " interpolate_all_grids", true);
    return collection;
}

std::vector<std::string> layerNames(int32_t n, bool halfSpace)
{
    std::vector<std::string> names;
    // Names count from 1 but list positions from 0: for n = 2 the positions are 0 "Layer 1", 1
    // "Layer 2" and, when asked for, 2 "Half space", so the half-space is always at position n.
    for (int32_t i = 1; i <= n; ++i)
        names.push_back("Layer " + std::to_string(i));
    if (halfSpace)
        names.emplace_back("Half space");
    return names;
}

std::shared_ptr<SWI_Inversion_Results_Collection> loadResultLists(SWI_Model& project, const ResultLists& lists,
                                                                  Painter_CompositeWidget* map,
                                                                  const std::string& timingLabel)
{
    // Emptied before the check, so that no earlier result stays on the map when there is no
    // solution to show. In that case the layer lists keep their former entries.
    map->m_painter->clearRenderables_Base();
    if (lists.solutions->count() == 0) {
        map->unzoom();
        return nullptr;
    }
    auto collection = loadResults(project, Utf8::toStd(lists.solutions->currentText()), timingLabel);
    // The velocity list has one entry more than the thickness list, because the half-space below
    // the last layer has a velocity but no thickness.
    auto velocity = layerNames(collection->N, true);
    auto thickness = layerNames(collection->N, false);
    lists.velocityLayer->insertList(velocity);
    lists.thicknessLayer->insertList(thickness);
    return collection;
}

bool addResultMap(Painter_CompositeWidget* map, const std::shared_ptr<SWI_Model>& project,
                  const std::shared_ptr<SWI_Inversion_Results_Collection>& collection, const ResultLists& lists)
{
    if (!collection || lists.solutions->count() == 0) {
        map->unzoom();
        repaint(map);
        return false;
    }
    const int type = lists.plotType->currentIndex();
    // Each list is enabled only for the plot type that uses it; for any type other than 0 and 1
    // both are disabled.
    lists.velocityLayer->setEnabled(type == 0);
    lists.thicknessLayer->setEnabled(type == 1);
    // The type and layer positions are read now and handed over as numbers, so a later choice
    // needs a new call. The base layer is not emptied here, so without a clear beforehand the new
    // map joins the old one. On success, fitting and repainting are left to the caller.
    map->addRenderable_Base(std::make_shared<SWI_InversionCollection_PR>(project, collection, type,
                                                                          lists.velocityLayer->currentIndex(),
                                                                          lists.thicknessLayer->currentIndex()),
                            1000);
    return true;
}

bool showResultProfile(Painter_CompositeWidget* profile, const std::shared_ptr<SWI_Model>& project,
                       const std::shared_ptr<SWI_Inversion_Results_Collection>& collection,
                       const ComboStringList* solutions, const std::shared_ptr<Line>& line)
{
    if (!collection || !line || solutions->count() == 0) {
        profile->unzoom();
        repaint(profile);
        return false;
    }
    ElapsedTimer timer;
    // Has to run before the profile is drawn: the renderable is given the collection but not the
    // line, so it depends on the samples stored there. Another line interpolated on the same
    // collection changes what it draws from.
    collection->line_interp(line, 200);
    timer.micro("SWI_InversionSolutionWidget::handle_new_line()", true);
    profile->addRenderable_Base(std::make_shared<SWI_InversionCollectionProfile_PR>(project, collection), 1000);
    // Set before unzoom(), so that the fit is made under this scale method.
    profile->setScaleMethod(1);
    profile->unzoom();
    return true;
}

std::vector<std::string> resultLines(const SWI_Inversion_Results_Collection& collection)
{
    std::vector<std::string> lines;
    using SWI_LayerProfile::at;
    // snprintf never writes past this buffer; a line too long for it would be cut short.
    char text[400];
    for (const auto& [id, m] : collection.ShotMap) {
        std::snprintf(text, sizeof text, "Location,%f,%f,%d,%f", m->X, m->Y, m->N, m->AverageError);
        lines.emplace_back(text);
        // Runs to N inclusive, because the half-space follows the N layers. It has no thickness,
        // so its row starts with -9999 instead: a model with N = 2 gives four lines, namely its
        // head, two layers and the -9999 row.
        for (int i = 0; i <= m->N; ++i) {
            if (i < m->N)
                std::snprintf(text, sizeof text, "%f,%f,%f,%f", at(m->H, i), at(m->Vs, i), at(m->Vp, i), at(m->Rho, i));
            else
                std::snprintf(text, sizeof text, "-9999,%f,%f,%f", at(m->Vs, i), at(m->Vp, i), at(m->Rho, i));
            lines.emplace_back(text);
        }
    }
    return lines;
}

bool exportResults(QWidget* parent, const std::shared_ptr<SWI_Inversion_Results_Collection>& collection)
{
    if (!collection) {
        QMessageBox::critical(parent, "Cannot export", "No valid solution", QMessageBox::Ok);
        return false;
    }
    const QString name = Tools_Path::instance()->getSaveFileName(parent, "CSV file name", "csv");
    // An empty name also ends here, without a message. False can therefore mean no collection, no
    // usable name or a failed save, and only the first of these is reported to the user here.
    if (name.size() < 4)
        return false;
    return QuandorFileSystem::singleton().ascii_save(Utf8::toStd(name), resultLines(*collection));
}

} // namespace Velmora::SWI_WindowTools
