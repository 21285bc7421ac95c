#include "SWI/SWI_WindowTools.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/UIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QLineEdit>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Velmora::SWI_WindowTools {

void send(SWI_Model& project, int32_t code)
{
    project.Messages->value_putInt32(SWI_Model::Message, code);
    emit project.message();
}

int32_t code(SWI_Model& project)
{
    return project.Messages->value_getInt32(SWI_Model::Message, -999);
}

bool navigate(SWI_Model& project, int key, bool control, bool shift)
{
    SWI_Model_Navigate direction;
    switch (key) {
    case Qt::Key_Left: direction = SWI_Navigate_Left; break;
    case Qt::Key_Right: direction = SWI_Navigate_Right; break;
    case Qt::Key_Up: direction = SWI_Navigate_Up; break;
    case Qt::Key_Down: direction = SWI_Navigate_Down; break;
    default: return false;
    }
    project.active_navigate(direction, control, shift, false, 200);
    return true;
}

Qt::KeyboardModifiers modifiers(const UIH& handler)
{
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
    const Qt::KeyboardModifiers mods = modifiers(keyHandler);
    return navigate(project, key, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
}

void clearPlot(Painter_CompositeWidget* plot)
{
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
    plot->clearUIH();
}

void repaint(Painter_CompositeWidget* plot)
{
    plot->m_painter->m_ImageWrapper->m_Dirty = true;
    plot->m_painter->update();
}

void setTitles(Painter_CompositeWidget* plot, const QString& horizontal, const QString& vertical)
{
    if (plot->m_hAxis) {
        plot->m_hAxis->m_title = horizontal;
        plot->m_hAxis->update();
    }
    if (plot->m_vAxis) {
        plot->m_vAxis->m_title = vertical;
        plot->m_vAxis->update();
    }
}

void setupDisplayOptions(GatherDisplayWidget* options)
{
    options->m_defaultTable = "Trace";
    options->m_defaultColumn = "Offset";
    options->m_wiggleOverlap->setText("1.2");
    if (options->m_axisCombo->count() > 1)
        options->m_axisCombo->setCurrentIndex(1);
    Tools_Qt::fontResize(options, -1, true);
}

void applyTaper(const std::shared_ptr<Gather>& gather, const SWI_SimpleTaperZone& zone)
{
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
    fs.path_create(folder);
    auto names = fs.files_standard(folder, "");
    combo->insertList(names);
}

std::vector<std::pair<double, double>> solutionCurve(SWI_Model& project, SWI_Math& workspace, const std::string& name,
                                                     QLineEdit* minFrequency, QLineEdit* maxFrequency)
{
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
        std::lock_guard<std::recursive_mutex> lock(collection->Mutex);
        collection->interpolate_bin(x, y);
        if (collection->BinShot)
            model = collection->BinShot->clone();
    }
    if (!model)
        return kept;
    model->X = x;
    model->Y = y;
    const double fmin = Tools_Qt::getDoubleLimits(minFrequency, 5, 0, 20);
    const double fmax = Tools_Qt::getDoubleLimits(maxFrequency, 5, 0, 20);
    swi_forward_computation_wrapper forward(model);
    forward.compute(0, (workspace.m_frequencyCount + 1) * workspace.m_frequencyStep, workspace.m_minVelocity,
                    workspace.m_maxVelocity);
    for (const auto& [f, v] : forward.get_points(0))
        if (fmin <= f && f < fmax)
            kept.emplace_back(f, v * project.Conversion);
    return kept;
}

} // namespace Velmora::SWI_WindowTools
