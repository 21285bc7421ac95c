// The blending functions of the VNS analysis window: "BlendFunction" of the window's model set to a
// constant, to a ramp between two layers, or from the refractors of a delay-time model (read on a
// worker first), each through runEdit.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WidgetDialog.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace Velmora {

namespace {
// Percentages become fractions in single precision.
constexpr float kPercent = 0.01f;
} // namespace

// The constant is fixed in the dialog before the edit is built, so cancelling leaves the model
// untouched. The lambda captures the number by value because the edit is moved into runEdit and
// must not refer to this method's locals.
void VNSAnalysisWidget::menu_Blend_Constant()
{
    float fraction = 0;
    if (!askBlendConstant(fraction))
        return;
    Edit e;
    e.title = "Set blending function to a constant";
    e.work = "the blending function";
    e.edit = [fraction](TomoVNS& model, const ModelWork::Progress&) {
        // The value goes to clear unscaled, so askBlendConstant has to deliver it in the unit the
        // array holds. The array changes before the two saves; a save placed first would write the
        // old values.
        model.threeD_Get(WG::BlendFunction)->clear(fraction);
        model.threeD_save();
        model.save_base();
    };
    e.then = Edit::Then::DataModified;
    runEdit(std::move(e));
}

// Builds one value per layer and a mask of the layers to touch, then hands both to insert in a
// single edit. The ramp runs over layer indexes, not over depths, so unevenly spaced layers still
// get equal steps.
void VNSAnalysisWidget::menu_Blend_Simple()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addColorLabel("", 0, Qt::AlignHCenter)->setTextBlue("Layers above first layer will not be modified");
    content->addColorLabel("", 0, Qt::AlignHCenter)->setTextBlue("Layers below second layer will not be modified");
    content->addSpacing(20);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    // The same list fills both combo boxes and sets the array length below, which is why a combo
    // index can serve directly as an array index.
    std::vector<std::string> depths = m_model->depth_List();
    QLineEdit* percent1 = grid->addLabelLineEdit("Percent at first layer", "80.0", 0, nullptr, nullptr);
    ComboStringList* layer1 = grid->addLabelComboStringList("First layer", 1, depths, nullptr, nullptr);
    grid->addLabel(" ", 2, 0, Qt::AlignLeft);
    QLineEdit* percent2 = grid->addLabelLineEdit("Percent at second layer", "80.0", 3, nullptr, nullptr);
    ComboStringList* layer2 = grid->addLabelComboStringList("Second layer", 4, depths, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Simple blending function", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int i1 = layer1->currentIndex();
    const int i2 = layer2->currentIndex();
    // The fields hold percentages limited to 0 to 100, while the array takes fractions: 80 becomes
    // 0.8.
    const float f1 = static_cast<float>(Tools_Qt::getDoubleLimits(percent1, 0, 0, 100)) * kPercent;
    const float f2 = static_cast<float>(Tools_Qt::getDoubleLimits(percent2, 0, 0, 100)) * kPercent;
    // An empty combo box gives index -1. Past this test 0 <= i1 <= i2 holds, which the unsigned
    // casts below rely on. A second layer above the first ends the command without a message;
    // equal layers are allowed.
    if (i2 < i1 || i1 < 0)
        return;
    const auto count = static_cast<uint64_t>(depths.size());
    auto values = Array_Float_1D::instance(count);
    values->confirm_length(count);
    auto mask = Array_Bool_1D::instance(count);
    // Values outside i1 to i2 are not filled in here, so their mask entries have to be false
    // before the ramp marks its own layers.
    for (uint64_t k = 0; k < count; ++k)
        mask->put(k, false);
    for (int i = i1; i <= i2; ++i) {
        // Equal layers are handled apart because i2 - i1 would be a zero divisor; they take the
        // first percentage. With layers 2 to 6 and 80 to 40 percent, layer 4 gets 0.8 + (-0.4) * 2
        // / 4 = 0.6.
        const float v = i1 == i2 ? f1 : f1 + (f2 - f1) * static_cast<float>(i - i1) / static_cast<float>(i2 - i1);
        mask->put(static_cast<uint64_t>(i), true);
        values->put(static_cast<uint64_t>(i), v);
        Errors::printLine("VNSAnalysisWidget::menu_Blend_Simple " + std::to_string(i) + " " + std::to_string(v));
    }
    Edit e;
    e.title = "Simple blending function";
    e.work = "the blending function";
    e.edit = [values, mask](TomoVNS& model, const ModelWork::Progress&) {
        model.threeD_Get(WG::BlendFunction)->insert(values, mask);
        model.threeD_save();
        model.save_base();
    };
    e.then = Edit::Then::DataModified;
    runEdit(std::move(e));
}

void VNSAnalysisWidget::menu_Blend_DelayTime()
{
    // Tested before the form is built, since the choice of a model would have nothing to offer.
    if (m_merge->delayTime_count() == 0) {
        QMessageBox::critical(nullptr, "Cannot generate blend", "No delay time models exist");
        return;
    }
    auto* grid = new GridLayoutWidget(3, 3);
    std::vector<std::string> models = m_merge->delayTime_list();
    ComboStringList* model = grid->addLabelComboStringList("Delay time model", 0, models, nullptr, nullptr);
    // The order matters: entry 0 is the weathering and entries 1 to 5 are the refractors, shown in
    // grid rows 1 to 6 below the model choice.
    std::vector<QLineEdit*> weights;
    weights.push_back(grid->addLabelLineEdit("Weathering blend", "0", 1, nullptr, nullptr));
    for (int r = 1; r <= 5; ++r)
        weights.push_back(grid->addLabelLineEdit(QString::asprintf("Blend for refractor %d", r), "1", 1 + r, nullptr,
                                                 nullptr));
    WidgetDialog dialog(nullptr, "Delay time blend function", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Six factors in the order of the fields. They are entered as fractions from 0 to 1, so
    // kPercent is not applied.
    std::vector<double> factors;
    for (QLineEdit* edit : weights)
        factors.push_back(Tools_Qt::getDoubleLimits(edit, 0, 0, 1));
    Edit e;
    e.title = "Delay time blend function";
    e.work = "the blending function";
    e.then = Edit::Then::ReloadModelList;
    // The edit body is passed as an argument in place of e.edit because it also needs the
    // delay-time model, which is looked up by the chosen name. The factors are copied into the
    // lambda, so it doesn't depend on the dialog.
    editWithDelayTime(std::move(e), Utf8::toStd(model->currentText()),
                      [factors](TomoVNS& model, const std::shared_ptr<Model_DT>& dt) {
                          Tools_VNS::blend_UseDT(&model, dt, factors);
                      });
}

} // namespace Velmora
