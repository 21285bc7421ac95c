// The blending functions of the AANS analysis window: "BlendFunction" of the window's model set to
// a constant, ramped by depth below the surface (optionally weighted by the distance to uphole
// locations), or read from a text or SEG-Y file; the delay-time entry has no menu and changes no
// model data. Each writes every node of the model, so each runs on a worker (editOnWorker, or the
// imports' own way).

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/Tools_AANS.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tools_Qt.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WidgetDialog.h"
#include "Uphole/UpholeSurvey.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace Velmora {

namespace {
// Percentages become fractions in single precision.
constexpr float kPercent = 0.01f;
} // namespace

// Every node gets the same fraction. The edit always goes into the window's own model, as the copy
// flag is false and the copy name empty.
void AANS_AnalysisWidget::menu_Blend_Constant()
{
    float fraction = 0;
    // The order of the two tests matters: a cancelled dialog ends here without a message about
    // running work. The busy test comes after the dialog because the model's state can change
    // while it is open.
    if (!askBlendConstant(fraction) || refusedWhileBusy())
        return;
    // fraction is captured by value, since the edit runs on a worker and must not refer to a local
    // of this method.
    editOnWorker({"the blending function", "Setting the blending function", "Set blending function to a constant",
                  WG::BlendFunction, false,
                  "Blending function set to a constant: " + historyValue(fraction)},
                 false, std::string(), [fraction](AANS_Model& model) {
                     // The model here is the one editOnWorker hands over, not m_model. Using
                     // m_model inside the edit would change what the windows draw before anything
                     // is saved.
                     model.threeD_Get(WG::BlendFunction)->clear(fraction);
                     model.threeD_save();
                     model.save_base();
                 });
}

// All input is read from the widgets into plain values before the work starts. The worker gets
// only those copies, so it touches no widget and does not depend on the dialog, which ends with
// this method.
void AANS_AnalysisWidget::menu_Blend_Simple()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addColorLabel("", 0, Qt::AlignHCenter)
        ->setTextBlue("Blend function above shallowest depth will not be modified");
    content->addColorLabel("", 0, Qt::AlignHCenter)->setTextBlue("Blend function below deepest depth will not be modified");
    content->addSpacing(20);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* shallow = grid->addLabelLineEdit("Shallowest depth", "0.0", 0, nullptr, nullptr);
    QLineEdit* shallowPercent = grid->addLabelLineEdit("Percent at shallowest depth", "80.0", 1, nullptr, nullptr);
    // With this box or the one for the model bottom ticked, the blend is extended beyond the depth
    // range on that side; the two blue lines describe the unticked case.
    QCheckBox* extendUp = grid->addCheckBox("Extrapolate from shallowest layer to surface", 2, 1, nullptr, nullptr);
    extendUp->setChecked(true);
    grid->addLabel(" ", 3, 0, Qt::AlignLeft);
    QLineEdit* deep = grid->addLabelLineEdit("Deepest depth", "0.0", 4, nullptr, nullptr);
    QLineEdit* deepPercent = grid->addLabelLineEdit("Percent at deepest depth", "80.0", 5, nullptr, nullptr);
    QCheckBox* extendDown = grid->addCheckBox("Extrapolate from deepest layer to model bottom", 6, 1, nullptr, nullptr);
    extendDown->setChecked(true);
    GridLayoutGroupBox* upholeBox = content->addGridLayoutGroupBox("Use uphole locations to modify blending", 0, 3, 3);
    auto* upholes = new UpholeSelectionWidget("Uphole survey");
    upholeBox->gridLayout()->addWidget(upholes, 0, 0, 1, 2);
    QCheckBox* useUpholes =
        upholeBox->addCheckBox("Use upholes to spatially modify blending function", 1, 0, nullptr, nullptr);
    QLineEdit* radius = upholeBox->addLabelLineEdit("Exponential decay radius (ft/m)", "2000", 2, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Simple blending function", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The deepest depth's lower limit is the shallowest depth just read, plus 1.
    const double d1 = Tools_Qt::getDoubleLimits(shallow, 0, 0, 100000);
    // This has to follow the reading of d1. A shallowest depth of 50, for example, makes 51 the
    // lower limit here, so that the two depths differ.
    const double d2 = Tools_Qt::getDoubleLimits(deep, 1000, d1 + 1, 100000);
    // The percentages are limited to 0 to 100 and become fractions of 0 to 1: the default 80.0
    // gives 0.8.
    const float f1 = static_cast<float>(Tools_Qt::getDoubleLimits(shallowPercent, 0, 0, 100)) * kPercent;
    const float f2 = static_cast<float>(Tools_Qt::getDoubleLimits(deepPercent, 0, 0, 100)) * kPercent;
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 10, 20000);
    const std::string root = Utf8::toStd(upholes->m_root->currentText());
    const std::string survey = Utf8::toStd(upholes->m_surveys->currentText());
    std::shared_ptr<UpholeSurvey> uphole;
    // uphole stays null when the box is unticked or no such survey exists. The history line and
    // the worker both go by this pointer and not by the checkbox, so the history names a survey
    // only when it was used.
    if (useUpholes->isChecked() && DPM::uphole_exists(root, survey))
        uphole = DPM::uphole_get(root, survey);
    // Asked only now, as events are handled while the dialog is open and other work on the model
    // may have begun.
    if (refusedWhileBusy())
        return;
    const bool up = extendUp->isChecked(), down = extendDown->isChecked();
    const auto g = historyValue;
    // The history line records fractions, not the percentages typed. It is put together here, on
    // the interface thread, before the work starts.
    editOnWorker({"the blending function", "Defining the blending function by depth", "Simple blending function",
                  WG::BlendFunction, false,
                  "Blending function by depth: " + g(f1) + " at " + g(d1) + " to " + g(f2) + " at " + g(d2) +
                      (uphole ? ", by the upholes of " + survey : std::string())},
                 false, std::string(), [=](AANS_Model& model) {
                     // The captured shared pointer keeps the survey alive until the worker is
                     // done. Without one, the overload that takes neither survey nor radius makes
                     // the plain ramp by depth, and r is not used.
                     if (uphole)
                         Tools_AANS::blend_simple(&model, d1, f1, up, d2, f2, down, uphole, r);
                     else
                         Tools_AANS::blend_simple(&model, d1, f1, up, d2, f2, down);
                     // The saves belong inside the edit, so that the slow writing happens on the
                     // worker as well.
                     model.threeD_save();
                     model.save_base();
                 });
}

// The text import does the work with "BlendFunction" as its attribute. The false leaves out the
// new-model box, so the import goes into the window's own model; the SEG-Y entry below does the
// same.
void AANS_AnalysisWidget::menu_Blend_ImportAscii() { importAscii(WG::BlendFunction, false); }

void AANS_AnalysisWidget::menu_Blend_ImportSegy() { importSegy(WG::BlendFunction, false); }

void AANS_AnalysisWidget::menu_Blend_DelayTime()
{
    // Tested first, so that the dialog never opens with an empty list of models.
    if (m_merge->delayTime_count() == 0) {
        QMessageBox::critical(nullptr, "Cannot generate blend", "No delay time models exist");
        return;
    }
    auto* grid = new GridLayoutWidget(3, 3);
    std::vector<std::string> models = m_merge->delayTime_list();
    ComboStringList* model = grid->addLabelComboStringList("Delay time model", 0, models, nullptr, nullptr);
    // Entry 0 is the weathering layer and entries 1 to 5 are the refractors, so an index equals
    // its refractor number.
    std::vector<QLineEdit*> weights;
    weights.push_back(grid->addLabelLineEdit("Weathering layer blend percent", "0", 1, nullptr, nullptr));
    // The rows follow the weathering line in row 1: refractor 1 goes to row 2 and refractor 5 to
    // row 6.
    for (int r = 1; r <= 5; ++r)
        weights.push_back(
            grid->addLabelLineEdit(QString::asprintf("Blend for refractor %d", r), "100.0", 1 + r, nullptr, nullptr));
    WidgetDialog dialog(nullptr, "Delay time blend function", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Tools_Qt::getDoubleLimits(weights[0], 0, 0, 1);
    for (size_t n = 1; n < weights.size(); ++n)
        Tools_Qt::getDoubleLimits(weights[n], 0, 0, 100);
    // The model is opened as the weights would need it; no service applies them to an AANS model.
    m_merge->delayTime(Utf8::toStd(model->currentText()), false);
    emit dataModified();
}

} // namespace Velmora
