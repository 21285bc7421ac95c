#include "Shared/UpholeSelectionWidget.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Uphole/UpholeSurvey.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>

namespace Velmora {

UpholeSelectionWidget::UpholeSelectionWidget(const QString& title) : GridLayoutGroupBox(title, 3, 3)
{
    m_root = addLabelComboStringList("QuandorPath", 0, this, SLOT(handleQuandorPathCombo()));
    addToolButton(QIcon(":Images/42a.png"), "Reload quandor path list", 0, 2, this, SLOT(reloadQuandorPathList()));
    m_surveys = addLabelComboStringList("Uphole survey", 1, this, SLOT(handleUpholeCombo()));
    addToolButton(QIcon(":Images/42a.png"), "Reload uphole list", 1, 2, this, SLOT(reloadUpholeList()));
    addToolButton(QIcon(":Images/1.png"), "Create new uphole survey", 1, 3, this, SLOT(newUpholeSurvey()));
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    gridLayout()->setColumnStretch(3, 0);
    reloadQuandorPathList();
}

void UpholeSelectionWidget::reloadQuandorPathList()
{
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_root->insertList(roots);
    handleQuandorPathCombo();
}

void UpholeSelectionWidget::handleQuandorPathCombo()
{
    reloadUpholeList();
}

void UpholeSelectionWidget::reloadUpholeList()
{
    std::vector<std::string> surveys = DPM::uphole_list(Utf8::toStd(m_root->currentText()));
    m_surveys->insertList(surveys);
    emit upholeChanged();
}

void UpholeSelectionWidget::handleUpholeCombo()
{
    emit upholeChanged();
}

bool UpholeSelectionWidget::newSurveyNameLongEnough(QWidget* parent, const QString& name)
{
    if (name.size() >= 2)
        return true;
    QMessageBox::warning(parent, "Create new uphole survey",
                         QString("No survey created: the name is %1. Type a name of at least two characters.")
                             .arg(name.isEmpty() ? "empty" : "too short"));
    return false;
}

void UpholeSelectionWidget::newUpholeSurvey()
{
    auto* form = new GridLayoutWidget(3, 3);
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    ComboStringList* root = form->addLabelComboStringList("QuandorData path", 0, roots, nullptr, nullptr);
    QLineEdit* name = form->addLabelLineEdit("New uphole survey name", "", 1, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Create new uphole survey", form, true);
    dialog.exec();
    const std::string survey = Utf8::toStd(name->text());
    if (!dialog.m_accepted || !newSurveyNameLongEnough(this, name->text()))
        return;
    // The name becomes a folder name.
    if (!QuandorFileSystem::name_valid(survey)) {
        QMessageBox::warning(this, "Create new uphole survey",
                             QString("The name %1 cannot be a survey name.").arg(name->text().toHtmlEscaped()));
        return;
    }
    UpholeSurvey(Utf8::toStd(root->currentText()), survey);
    reloadUpholeList();
}

} // namespace Velmora
