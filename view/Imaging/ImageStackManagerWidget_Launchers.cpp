// The stack manager's two jobs: the correlation and dip analysis and the horizon picker, each
// from a small dialog whose texts go to the job as typed (the job reads and limits them).

#include "Imaging/ImageStackManagerWidget.h"

#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/ImageVolumeNames.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

// Both launchers run the same course: they leave at once without a project or an open stack, build
// a small form with preset texts, show it modally and go no further unless it was accepted. The
// fields are read after exec() returns, while the dialog object still lives, and go as texts or
// booleans into the store that jobStore makes for the named job. Tools_Qt::execute_SingleCPU then
// gets that store, and nothing of the job's result is used here. The stack travels by name,
// through m_stackName, not as the open object.
void ImageStackManagerWidget::launch_corr_analysis()
{
    if (!m_project || !m_stack)
        return;
    auto* content = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Analysis name", "", 0, nullptr, nullptr);
    QLineEdit* window = grid->addLabelLineEdit("Correlation window (samples)", "21", 1, nullptr, nullptr);
    QLineEdit* shift = grid->addLabelLineEdit("Max shift (samples)", "3", 2, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Analysis radius (traces)", "2", 3, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Correlation and dip analysis", content, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    // The name starts the six array folder names; an empty one goes as it is.
    const std::string analysis = Utf8::toStd(name->text());
    // A refused name ends the launch before a store is made, so no job starts and the other typed
    // values are dropped with the dialog.
    if (!analysis.empty() && !ImageVolumeNames::valid(this, "Correlation and dip analysis", analysis))
        return;
    auto store = jobStore("StackCorrAnalysis");
    store->value_put("Stack_Name", m_stackName);
    store->value_put("leAnalysisName", analysis);
    store->value_put("leWindow", Utf8::toStd(window->text()));
    store->value_put("leMaxShift", Utf8::toStd(shift->text()));
    store->value_put("leRadius", Utf8::toStd(radius->text()));
    Tools_Qt::execute_SingleCPU(store);
}

void ImageStackManagerWidget::launch_auto_picker()
{
    if (!m_project || !m_stack)
        return;
    auto* content = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    // The prefixes are read once, as the form is built; arrays added to the stack while the dialog
    // is open do not join the list.
    auto prefixes = m_stack->array_unique_prefix();
    ComboStringList* prefix = grid->addLabelComboStringList("Select analysis prefix", 0, prefixes, nullptr, nullptr);
    QLineEdit* patch = grid->addLabelLineEdit("Patch radius (bins)", "2", 1, nullptr, nullptr);
    QLineEdit* ratio = grid->addLabelLineEdit("Smallest allowed peak ratio", "0.05", 2, nullptr, nullptr);
    QLineEdit* dip = grid->addLabelLineEdit("Minimum dip correlation", "0.5", 3, nullptr, nullptr);
    QCheckBox* peaks = grid->addCheckBox("Pick peak events", 4, 1, nullptr, nullptr);
    QCheckBox* troughs = grid->addCheckBox("Pick trough events", 5, 1, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Horizon picker", content, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    auto store = jobStore("ImageHorizonPicker");
    store->value_put("Stack_Name", m_stackName);
    store->value_put("cmbPrefix", Utf8::toStd(prefix->currentText()));
    store->value_put("lePatch", Utf8::toStd(patch->text()));
    store->value_put("leMinDipCorr", Utf8::toStd(dip->text()));
    // The keys, not the labels, tell the job which value is which: leMinMax carries the peak ratio
    // and leMinDipCorr the dip correlation, so a key renamed here must be renamed in the job too.
    store->value_put("leMinMax", Utf8::toStd(ratio->text()));
    // The two switches are independent, so one job can be asked for peaks and troughs together.
    store->value_putBool("chkPickPeaks", peaks->isChecked());
    store->value_putBool("chkPickTroughs", troughs->isChecked());
    Tools_Qt::execute_SingleCPU(store);
}

} // namespace Velmora
