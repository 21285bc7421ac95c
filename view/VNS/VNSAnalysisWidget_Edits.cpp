// The layer edits of the VNS analysis window: each asks for an attribute, a layer range and its
// values, optionally only inside the merge's selection polygon, then writes the model that
// getUpdateModel gives (the window's own or a new copy) through the VNS tools, which save it.

#include "VNS/VNSAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WidgetDialog.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSTrace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace Velmora {

namespace {

// The dialog of one layer edit: the new-model box above a form whose rows the action adds.
struct LayerForm {
    BoxLayoutWidget* content = nullptr;
    GridLayoutWidget* grid = nullptr;
    ComboStringList* attribute = nullptr;
    QCheckBox* inside = nullptr;
    int row = 0;
    std::unique_ptr<WidgetDialog> dialog;

    LayerForm(VNSAnalysisWidget& window, const QString& suffix)
    {
        content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        content->addWidget(window.createNewModelWidget(suffix), 0);
        grid = content->addGridLayoutWidget(0, 3, 3);
    }
    void addAttribute(TomoVNS& model)
    {
        std::vector<std::string> names = model.threeD_List();
        attribute = grid->addLabelComboStringList("Attribute", row++, names, nullptr, nullptr);
    }
    // The polygon check box exists only while the merge has a selection polygon.
    void addPolygonBox(const std::shared_ptr<Polygon>& polygon, const QString& text)
    {
        if (!polygon)
            return;
        inside = grid->addCheckBox(text, row++, 1, nullptr, nullptr);
    }
    ComboStringList* addLayer(TomoVNS& model, const QString& label)
    {
        std::vector<std::string> depths = model.depth_List();
        ComboStringList* combo = grid->addLabelComboStringList(label, row++, depths, nullptr, nullptr);
        combo->setCurrentIndex(0);
        return combo;
    }
    QLineEdit* addEdit(const QString& label, const QString& text)
    {
        return grid->addLabelLineEdit(label, text, row++, nullptr, nullptr);
    }
    // Runs the dialog; after OK the model to write (null: cancelled, or the copy's name refused).
    std::shared_ptr<TomoVNS> run(VNSAnalysisWidget& window, const QString& title)
    {
        // The dialog owns the controls: it lives as long as the form, so they can be read after OK.
        dialog = std::make_unique<WidgetDialog>(nullptr, title, content, true);
        if (dialog->exec() != QDialog::Accepted)
            return nullptr;
        return window.getUpdateModel();
    }
    bool insideChecked() const { return inside && inside->isChecked(); }
    std::string attributeName() const { return attribute ? attribute->currentText().toStdString() : std::string(); }
};

// The merge's selection polygon, or null when it has none.
std::shared_ptr<Polygon> selectionPolygon(Program_Merge& merge)
{
    auto polygon = merge.polygon_temp_get();
    return polygon && polygon->size() > 0 ? polygon : nullptr;
}

} // namespace

void VNSAnalysisWidget::menu_Modify_SetLayerVelocity()
{
    LayerForm f(*this, "SetLayer");
    ComboStringList* top = f.addLayer(*m_model, "Top layer");
    QLineEdit* vTop = f.addEdit("Velocity at top", "3000");
    ComboStringList* bottom = f.addLayer(*m_model, "Bottom layer");
    QLineEdit* vBottom = f.addEdit("Velocity at bottom", "7000");
    auto model = f.run(*this, "Modify velocity of selected layers");
    if (!model)
        return;
    const double velocityTop = Tools_Qt::getDoubleLimits(vTop, 3000, 100, 100000);
    const double velocityBottom = Tools_Qt::getDoubleLimits(vBottom, 3000, 100, 100000);
    vnsTrace("menu_Modify_SetLayerVelocity", top->currentIndex(), velocityTop, bottom->currentIndex(), velocityBottom);
    Tools_VNS::update_SetLayerVel(model.get(), top->currentIndex(), velocityTop, bottom->currentIndex(), velocityBottom);
    emit reloadModelList();
}

void VNSAnalysisWidget::menu_Modify_SetLayers()
{
    LayerForm f(*this, "SetLayer");
    f.addAttribute(*m_model);
    f.addPolygonBox(selectionPolygon(*m_merge), "Only modify inside polygon");
    ComboStringList* top = f.addLayer(*m_model, "Top layer");
    QLineEdit* vTop = f.addEdit("Value at top", "3000");
    ComboStringList* bottom = f.addLayer(*m_model, "Bottom layer");
    QLineEdit* vBottom = f.addEdit("Value at bottom", "7000");
    auto model = f.run(*this, "Modify attribute of selected layers");
    if (!model)
        return;
    const double valueTop = Tools_Qt::getDoubleLimits(vTop, 0, -10000000, 1000000);
    const double valueBottom = Tools_Qt::getDoubleLimits(vBottom, 0, -10000000, 1000000);
    vnsTrace("menu_Modify_SetLayers", f.attributeName(), f.insideChecked(), top->currentIndex(), valueTop,
          bottom->currentIndex(), valueBottom);
    Tools_VNS::update_SetLayer(model.get(), f.insideChecked(), selectionPolygon(*m_merge), f.attributeName(),
                               top->currentIndex(), valueTop, bottom->currentIndex(), valueBottom);
    emit reloadModelList();
}

void VNSAnalysisWidget::menu_Modify_SmoothV()
{
    LayerForm f(*this, "SmoothV");
    f.addAttribute(*m_model);
    f.addPolygonBox(selectionPolygon(*m_merge), "Only smooth inside polygon");
    ComboStringList* top = f.addLayer(*m_model, "Top layer");
    ComboStringList* bottom = f.addLayer(*m_model, "Bottom layer");
    QLineEdit* radius = f.addEdit("Smooth radius (nodes)", "2");
    auto model = f.run(*this, "Smooth selected layers");
    if (!model)
        return;
    const int r = Tools_Qt::getIntLimits(radius, 2, 1, 100);
    vnsTrace("menu_Modify_SmoothV", f.attributeName(), f.insideChecked(), top->currentIndex(), bottom->currentIndex(), r);
    Tools_VNS::update_SmoothV(model.get(), f.insideChecked(), selectionPolygon(*m_merge), f.attributeName(),
                              top->currentIndex(), bottom->currentIndex(), r, 1.0f);
    emit reloadModelList();
}

void VNSAnalysisWidget::menu_Modify_SmoothH()
{
    LayerForm f(*this, "SmoothH");
    f.addAttribute(*m_model);
    f.addPolygonBox(selectionPolygon(*m_merge), "Only smooth inside polygon");
    ComboStringList* top = f.addLayer(*m_model, "Top layer");
    QLineEdit* radiusTop = f.addEdit("Smooth radius at top (nodes)", "5");
    ComboStringList* bottom = f.addLayer(*m_model, "Bottom layer");
    QLineEdit* radiusBottom = f.addEdit("Smooth radius at bottom (nodes)", "5");
    auto model = f.run(*this, "Smooth selected layers");
    if (!model)
        return;
    const int rTop = Tools_Qt::getIntLimits(radiusTop, 5, 0, 100);
    // The bottom radius is read as a number and truncated toward zero.
    const int rBottom = static_cast<int>(std::trunc(Tools_Qt::getDoubleLimits(radiusBottom, 5, 0, 100)));
    vnsTrace("menu_Modify_SmoothH", f.attributeName(), f.insideChecked(), top->currentIndex(), rTop,
          bottom->currentIndex(), rBottom);
    Tools_VNS::update_SmoothH(model.get(), f.insideChecked(), selectionPolygon(*m_merge), f.attributeName(),
                              top->currentIndex(), rTop, bottom->currentIndex(), rBottom);
    emit reloadModelList();
}

void VNSAnalysisWidget::menu_Modify_PolygonEdit()
{
    if (!selectionPolygon(*m_merge)) {
        QMessageBox::critical(nullptr, "Cannot edit", "No polygon defined");
        return;
    }
    LayerForm f(*this, "PolygonEdit");
    f.addAttribute(*m_model);
    ComboStringList* top = f.addLayer(*m_model, "Top layer");
    ComboStringList* bottom = f.addLayer(*m_model, "Bottom layer");
    BoxLayoutWidget* radios = f.content->addHorizontalBoxLayoutWidget(0, 3, 3);
    QRadioButton* inside = radios->addRadioButton("Edit inside polygon", 0, nullptr, nullptr);
    QRadioButton* outside = radios->addRadioButton("Edit outside polygon", 0, nullptr, nullptr);
    inside->setChecked(true);
    radios->addStretch(10);
    auto model = f.run(*this, "Edit selected layers using polygon");
    if (!model)
        return;
    vnsTrace("menu_Modify_PolygonEdit", f.attributeName(), top->currentIndex(), bottom->currentIndex(),
          inside->isChecked(), outside->isChecked());
    Tools_VNS::update_PolygonEdit(model.get(), inside->isChecked(), outside->isChecked(), selectionPolygon(*m_merge),
                                  f.attributeName(), top->currentIndex(), bottom->currentIndex());
    emit reloadModelList();
}

void VNSAnalysisWidget::menu_Modify_ResidualError()
{
    LayerForm f(*this, "ResidError");
    auto* plane = new QComboBox;
    for (int n = 2; n <= 40; n += 2)
        plane->addItem(QString::number(n));
    f.grid->addLabelWidget("Depth plane index", plane, f.row++);
    auto* method = new QComboBox;
    method->addItems({"Constant error distribution", "Linear error distribution", "Triangle error distribution"});
    f.grid->addLabelWidget("Update method", method, f.row++);
    WidgetDialog dialog(nullptr, "Modify slowness of shallow layers", f.content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int layers = 2 * plane->currentIndex() + 2;
    const int methodIndex = method->currentIndex();
    auto model = getUpdateModel();
    if (!model)
        return;
    vnsTrace("menu_Modify_ResidualError", layers, methodIndex);
    Tools_VNS::update_ComputeHiFreq(model.get(), layers, methodIndex, 50.0f, 1.0f, true);
    emit reloadModelList();
}

} // namespace Velmora
