#include "Shared/TomoAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <filesystem>

namespace Velmora {

TomoAnalysisWidget::TomoAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::string kindFolder,
                                       std::string nameKey)
    : BoxLayoutWidget(new QHBoxLayout, 3, 3), m_merge(std::move(merge)), m_kindFolder(std::move(kindFolder)),
      m_nameKey(std::move(nameKey))
{
}

std::map<QString, QPushButton*> TomoAnalysisWidget::addMenus(const Menus& menus)
{
    std::map<QString, QPushButton*> buttons;
    for (const auto& [title, entries] : menus) {
        QPushButton* button = addPushButton(title, 0, nullptr, nullptr);
        // The menus have no parent: each belongs to its button from here on.
        auto* menu = new QMenu(QString());
        button->setMenu(menu);
        connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
        for (const Entry& e : entries) {
            if (!e.text)
                menu->addSeparator();
            else
                Tools_Qt::action(menu, e.text, this, e.slot);
        }
        buttons[QString(title)] = button;
    }
    m_analysisButton = buttons["Analysis"];
    return buttons;
}

void TomoAnalysisWidget::addModelButtons(const std::shared_ptr<Model_Base>& model)
{
    m_databaseButton = new ModelDatabaseButton(m_merge, model);
    addWidget(m_databaseButton, 0);
    connect(m_databaseButton, &ModelDatabaseButton::modelModified, this, &TomoAnalysisWidget::handleDatabase);
    connect(m_databaseButton, &ModelDatabaseButton::waterVelModified, this, &TomoAnalysisWidget::handleWaterVelMod);

    m_staticsButton = new StaticsButton(m_merge);
    addWidget(m_staticsButton, 0);
    connect(m_staticsButton, &StaticsButton::modelModified, this, &TomoAnalysisWidget::handleDatabase);
    addStretch(10);
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

void TomoAnalysisWidget::addPage(QWizard& wizard, QWidget* content, const QString& title, int stretch)
{
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout;
    page->setLayout(layout);
    if (stretch == 0) {
        layout->addWidget(content, 10);
        layout->addStretch(0);
    } else {
        layout->addWidget(content, 0);
        layout->addStretch(stretch);
    }
    wizard.addPage(page);
}

GridLayoutGroupBox* TomoAnalysisWidget::createNewModelWidget(const QString& suffix)
{
    auto* box = new GridLayoutGroupBox("New model creation options", 3, 3);
    m_createNewModel = box->addCheckBox("Create new model", 0, 1, nullptr, nullptr);
    m_createNewModel->setChecked(true);
    m_newModelName = box->addLabelLineEdit("New model name", QString::fromStdString(modelBase().m_name) + "_" + suffix,
                                           1, nullptr, nullptr);
    return box;
}

bool TomoAnalysisWidget::copyRequested() const { return m_createNewModel && m_createNewModel->isChecked(); }

std::string TomoAnalysisWidget::writeCopy()
{
    const std::string oldName = modelBase().m_name;
    const std::string newName = m_newModelName ? m_newModelName->text().toStdString() : std::string();
    // The typed name becomes a folder: a bad or taken name writes nothing.
    if (!QuandorFileSystem::name_valid(newName)) {
        QMessageBox::critical(nullptr, "Cannot create new model", "Model name not valid");
        return {};
    }
    const std::string folder = m_merge->path_sub(m_kindFolder) + "/" + newName;
    if (modelExists(newName) || std::filesystem::exists(folder)) {
        QMessageBox::critical(nullptr, "Cannot create new model",
                              QString::fromStdString("Model " + newName + " already exists").toHtmlEscaped());
        return {};
    }
    // The copy alone takes the new name: a later save of the original must not persist it.
    modelBase().m_options->value_put(WG::Name, newName);
    QuandorFileSystem::singleton().path_create(folder);
    saveModelTo(folder);
    modelBase().m_options->value_put(WG::Name, oldName);
    reopenModel(oldName);
    return folder;
}

std::shared_ptr<DataStore> TomoAnalysisWidget::jobStore() const
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::QuandorPath, m_merge->projectPath());
    store->value_put(m_nameKey, modelBase().m_name);
    return store;
}

bool TomoAnalysisWidget::askBlendConstant(float& fraction)
{
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* percent = grid->addLabelLineEdit("Blending percent", "0.0", 0, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Set blending function to a constant", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Percentages become fractions in single precision.
    fraction = static_cast<float>(Tools_Qt::getDoubleLimits(percent, 0, 0, 100)) * 0.01f;
    return true;
}

// ---- small slots ------------------------------------------------------------------------------

void TomoAnalysisWidget::handleDatabase() {}

} // namespace Velmora
