// The layer edits of the AANS analysis window: the VNS window's dialogs (titles, rows, defaults,
// limits, polygon box) with layers listed by elevation, written through the AANS tools, which
// save the 3-D arrays (as one set, over the save the model holds). Every edit saved announces
// reloadModelList() then dataModified().

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/Tools_AANS.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/LayerEditForm.h"
#include "Shared/Tools_Qt.h"

#include <QLineEdit>

#include <cmath>
#include <sstream>

namespace Velmora {

namespace {

template <class... T> void trace(const char* slot, const T&... values)
{
    std::ostringstream line;
    line << "AANS_AnalysisWidget::" << slot;
    ((line << ' ' << values), ...);
    Errors::printLine(line.str());
}

} // namespace

void AANS_AnalysisWidget::menu_Modify_SetLayerVelocity()
{
    LayerEditForm f(createNewModelWidget("SetLayer"));
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* vTop = f.addEdit("Velocity at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* vBottom = f.addEdit("Velocity at bottom", "7000");
    if (!f.exec("Modify velocity of selected layers"))
        return;
    auto model = getUpdateModel();
    if (!model)
        return;
    const double velocityTop = Tools_Qt::getDoubleLimits(vTop, 3000, 100, 100000);
    const double velocityBottom = Tools_Qt::getDoubleLimits(vBottom, 3000, 100, 100000);
    trace("menu_Modify_SetLayerVelocity", top->currentIndex(), velocityTop, bottom->currentIndex(), velocityBottom);
    if (!saveEdit(model, [&] {
            Tools_AANS::update_SetLayerVel(model.get(), top->currentIndex(), velocityTop, bottom->currentIndex(),
                                           velocityBottom);
        }))
        return;
    emit reloadModelList();
    emit dataModified();
}

void AANS_AnalysisWidget::menu_Modify_SetLayers()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SetLayer"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only modify inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* vTop = f.addEdit("Value at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* vBottom = f.addEdit("Value at bottom", "7000");
    if (!f.exec("Modify attribute of selected layers"))
        return;
    auto model = getUpdateModel();
    if (!model)
        return;
    const double valueTop = Tools_Qt::getDoubleLimits(vTop, 0, -10000000, 1000000);
    const double valueBottom = Tools_Qt::getDoubleLimits(vBottom, 0, -10000000, 1000000);
    trace("menu_Modify_SetLayers", f.attributeName(), f.insideChecked(), top->currentIndex(), valueTop,
          bottom->currentIndex(), valueBottom);
    if (!saveEdit(model, [&] {
            Tools_AANS::update_SetLayer(model.get(), f.insideChecked(), polygon, f.attributeName(),
                                        top->currentIndex(), valueTop, bottom->currentIndex(), valueBottom);
        }))
        return;
    emit reloadModelList();
    emit dataModified();
}

void AANS_AnalysisWidget::menu_Modify_SmoothV()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SmoothV"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* radius = f.addEdit("Smooth radius (nodes)", "2");
    if (!f.exec("Smooth selected layers"))
        return;
    auto model = getUpdateModel();
    if (!model)
        return;
    const int r = Tools_Qt::getIntLimits(radius, 2, 1, 100);
    trace("menu_Modify_SmoothV", f.attributeName(), f.insideChecked(), top->currentIndex(), bottom->currentIndex(), r);
    if (!saveEdit(model, [&] {
            Tools_AANS::update_SmoothV(model.get(), f.insideChecked(), polygon, f.attributeName(), top->currentIndex(),
                                       bottom->currentIndex(), r, 1.0f);
        }))
        return;
    emit reloadModelList();
    emit dataModified();
}

void AANS_AnalysisWidget::menu_Modify_SmoothH()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SmoothH"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* radiusTop = f.addEdit("Smooth radius at top (nodes)", "5");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* radiusBottom = f.addEdit("Smooth radius at bottom (nodes)", "5");
    if (!f.exec("Smooth selected layers"))
        return;
    auto model = getUpdateModel();
    if (!model)
        return;
    const int rTop = Tools_Qt::getIntLimits(radiusTop, 5, 0, 100);
    // The bottom radius is read as a number and truncated toward zero.
    const int rBottom = static_cast<int>(std::trunc(Tools_Qt::getDoubleLimits(radiusBottom, 5, 0, 100)));
    trace("menu_Modify_SmoothH", f.attributeName(), f.insideChecked(), top->currentIndex(), rTop,
          bottom->currentIndex(), rBottom);
    if (!saveEdit(model, [&] {
            Tools_AANS::update_SmoothH(model.get(), f.insideChecked(), polygon, f.attributeName(),
                                       top->currentIndex(), rTop, bottom->currentIndex(), rBottom);
        }))
        return;
    emit reloadModelList();
    emit dataModified();
}

} // namespace Velmora
