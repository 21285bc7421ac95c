/*
 * Keeps a chain of combo boxes in step: the model type picks a folder, the folder fills the model
 * list, and the chosen model and table choice fill the column list. A change at one level rebuilds
 * the levels below it. The names and paths held in members are derived along the way from
 * m_projectPath, so the owner must set the project fields before handleProjectName() starts the
 * chain. A column refill that finds its model on disk ends in selectionChanged.
 */
#include "Shared/Model_ColumnWidget.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelColumnLists.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QGridLayout>

namespace Velmora {

Model_ColumnWidget::Model_ColumnWidget(const QString& title) : GridLayoutGroupBox(title, 3, 3)
{
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    m_notice = new ModelOpenNotice([this] { handleCombo(0); });
    m_modelType = addLabelCombo("Model type", 0, nullptr, nullptr);
    // Filled before the signal is connected: handleComboType would otherwise run reloadModels()
    // while m_models is still null. The table choices below follow the same order because
    // handleCombo uses m_columns.
    ModelColumnLists::fillModelTypes(m_modelType);
    connect(m_modelType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Model_ColumnWidget::handleComboType);
    m_models = addLabelComboStringList("Model", 1, this, SLOT(handleModelList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload models", 1, 2, this, SLOT(reloadModels()));
    m_tables = addLabelCombo("Select tables", 2, nullptr, nullptr);
    ModelColumnLists::fillTableChoices(m_tables);
    connect(m_tables, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Model_ColumnWidget::handleCombo);
    m_columns = addLabelComboStringList("Column", 3, this, SLOT(handleColumn()));
    addToolButton(QIcon(":Images/42a.png"), "Reload columns", 3, 2, this, SLOT(handleModelList()));
    gridLayout()->addWidget(m_notice, 4, 0, 1, 3);
}

void Model_ColumnWidget::handleProjectName()
{
    m_columns->clearList();
    m_models->clearList();
    if (!m_projectName.empty())
        reloadModels();
}

void Model_ColumnWidget::setPrefix(const std::string& prefix)
{
    m_prefix = prefix;
    // The argument is ignored, since handleCombo reads the table choice from m_tables itself; 0 is
    // only a filler.
    handleCombo(0);
}

void Model_ColumnWidget::handleComboType(int)
{
    reloadModels();
}

void Model_ColumnWidget::reloadModels()
{
    m_models->clearList();
    const std::string folder = ModelColumnLists::modelFolder(m_projectPath, m_modelType->currentIndex());
    Errors::printLine("Model_ColumnWidget::reloadModels() m_projectPath " + m_projectPath);
    Errors::printLine("Model_ColumnWidget::reloadModels() modelPath " + folder);
    std::vector<std::string> models = ModelColumnLists::models(folder);
    m_models->insertList(models);
    handleModelList();
}

void Model_ColumnWidget::handleModelList()
{
    if (m_projectPath.empty() || !QuandorFileSystem::singleton().path_exists(m_projectPath)) {
        m_modelName.clear();
        m_modelPath.clear();
        m_shotTablePath.clear();
        m_stationTablePath.clear();
        m_notice->drop();
        return;
    }
    m_modelName = Utf8::toStd(m_models->currentText());
    // For folder "F" and model "m1" this gives "F/m1", and the tables become "F/m1/ShotTable" and
    // "F/m1/StationTable". With no model listed it is just "F/", which is why the name is tested
    // as well as the path.
    m_modelPath = ModelColumnLists::modelFolder(m_projectPath, m_modelType->currentIndex()) + "/" + m_modelName;
    m_shotTablePath = m_modelPath + "/ShotTable";
    m_stationTablePath = m_modelPath + "/StationTable";
    if (!m_modelName.empty())
        handleCombo(0);
    else
        m_notice->drop();
}

void Model_ColumnWidget::handleCombo(int)
{
    m_columns->clearList();
    if (m_modelName.empty() || !QuandorFileSystem::singleton().path_exists(m_modelPath)) {
        m_notice->drop();
        return;
    }
    std::vector<std::string> shots, stations;
    ModelColumnLists::storedModelColumns(this, *m_notice, m_modelPath, shots, stations);
    std::vector<std::string> names;
    // Index 1 offers shot columns and 2 station columns. Any other index, including the -1 of a
    // combo without a selection, offers the intersection of the two.
    switch (m_tables->currentIndex()) {
    case 1:
        names = Tools_Strings::filter_using_prefix(shots, m_prefix);
        break;
    case 2:
        names = Tools_Strings::filter_using_prefix(stations, m_prefix);
        break;
    default:
        names = Tools_Strings::intersection(shots, stations, m_prefix);
        break;
    }
    // A prefix of one character skips this second pass, so "V" keeps the result of the switch
    // while "V0" is narrowed again.
    if (m_prefix.size() >= 2)
        names = ModelColumnLists::startingWith(names, m_prefix);
    m_columns->insertList(names);
    // Called directly so that listeners hear of the refill even when no column matched.
    handleColumn();
}

void Model_ColumnWidget::handleColumn()
{
    emit selectionChanged();
}

bool Model_ColumnWidget::valid()
{
    return m_columns->count() > 0 && m_models->count() > 0;
}

} // namespace Velmora
