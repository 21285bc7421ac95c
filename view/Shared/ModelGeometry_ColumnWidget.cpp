/*
 * Keeps a chain of lists in which each choice refills those below it: data root, project, model
 * type, model, then the columns of the chosen tables. Each handler ends by calling the next, down
 * to selectionChanged, unless it finds nothing to go on with. The two tables read for the model
 * are kept and serve the column lists, the average and the interpolator. If another run holds the
 * model's folder, the notice starts the chain again from the model.
 */
#include "Shared/ModelGeometry_ColumnWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelColumnLists.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QGridLayout>

#include <algorithm>

namespace Velmora {

ModelGeometry_ColumnWidget::ModelGeometry_ColumnWidget(const QString& title, bool xyColumns)
    : GridLayoutGroupBox(title, 3, 3)
{
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    const QIcon reload(":Images/42a.png");
    m_root = addLabelComboStringList("Quandor path", 0, this, SLOT(reloadProjects()));
    m_merges = addLabelComboStringList("Project", 1, this, SLOT(handleProjectList()));
    addToolButton(reload, "Reload projects", 1, 2, this, SLOT(reloadProjects()));
    m_modelType = addLabelCombo("Model type", 2, nullptr, nullptr);
    ModelColumnLists::fillModelTypes(m_modelType);
    // Connected after the list is filled: a combo box signals its first item as a change of index,
    // and the handler would then use the model list and the notice while they are still null. The
    // tables list below follows the same order.
    connect(m_modelType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ModelGeometry_ColumnWidget::handleComboType);
    m_models = addLabelComboStringList("Model", 3, this, SLOT(handleModelList()));
    addToolButton(reload, "Reload models", 3, 2, this, SLOT(reloadModels()));
    m_tables = addLabelCombo("Select tables", 4, nullptr, nullptr);
    ModelColumnLists::fillTableChoices(m_tables);
    connect(m_tables, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ModelGeometry_ColumnWidget::handleCombo);
    m_value = addLabelComboStringList(xyColumns ? "Value column" : "Column", 5, this, SLOT(handleColumn()));
    addToolButton(reload, "Reload columns", 5, 2, this, SLOT(handleModelList()));
    // A retry runs the whole handler, so it reads the model selected by then, not necessarily the
    // one that was held.
    m_notice = new ModelOpenNotice([this] { handleModelList(); });
    if (xyColumns) {
        m_x = addLabelComboStringList("X axis column", 6, this, SLOT(handleColumn()));
        m_y = addLabelComboStringList("Y axis column", 7, this, SLOT(handleColumn()));
        gridLayout()->addWidget(m_notice, 8, 0, 1, 3);
        // The first free row below the notice: rows 0 to 8 are taken here, so 9. Without the axis
        // lists the notice sits in row 6 and the next is 7.
        m_nextRow = 9;
    } else {
        gridLayout()->addWidget(m_notice, 6, 0, 1, 3);
        m_nextRow = 7;
        // Not placed, but present, so that owners may read them alike.
        m_x = new ComboStringList();
        m_y = new ComboStringList();
        // The parent owns and deletes them although no layout holds them. The handlers clear and
        // fill both lists without testing for null, so they must exist in either form.
        m_x->setParent(this);
        m_y->setParent(this);
        m_x->hide();
        m_y->hide();
    }
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_root->insertList(roots);
    // Comes last because it runs the whole chain, which touches the lists and the notice. An owner
    // can connect only after construction, so it has to read the first selection itself rather
    // than wait for selectionChanged.
    reloadProjects();
}

void ModelGeometry_ColumnWidget::reloadProjects()
{
    std::vector<std::string> merges = DPM::merge_list(Utf8::toStd(m_root->currentText()));
    m_merges->insertList(merges);
    handleProjectList();
}

void ModelGeometry_ColumnWidget::handleProjectList()
{
    // Cleared before the test, so that an empty project list leaves no columns of an earlier
    // project on show.
    m_value->clearList();
    m_x->clearList();
    m_y->clearList();
    if (m_merges->count() < 1) {
        m_notice->drop();
        return;
    }
    m_mergeName = Utf8::toStd(m_merges->currentText());
    // Must be set before reloadModels, which builds the model folder from it.
    m_mergePath = DPM::merge_path(Utf8::toStd(m_root->currentText()), m_mergeName);
    reloadModels();
}

void ModelGeometry_ColumnWidget::handleComboType(int)
{
    reloadModels();
}

void ModelGeometry_ColumnWidget::reloadModels()
{
    m_models->clearList();
    std::vector<std::string> models =
        ModelColumnLists::models(ModelColumnLists::modelFolder(m_mergePath, m_modelType->currentIndex()));
    m_models->insertList(models);
    handleModelList();
}

void ModelGeometry_ColumnWidget::handleModelList()
{
    const std::string name = Utf8::toStd(m_models->currentText());
    if (name.empty()) {
        // Takes away the message about a model no longer selected; a retry still pending then
        // finds the notice not waiting and does nothing.
        m_notice->drop();
        return;
    }
    const std::string folder = ModelColumnLists::modelFolder(m_mergePath, m_modelType->currentIndex()) + "/" + name;
    ModelColumnLists::readModelTables(this, *m_notice, folder, m_shotTable, m_stationTable);
    // The argument is ignored, as the handler asks the tables list itself. It is called whatever
    // the reading gave: with either table null it clears the columns and stops there.
    handleCombo(0);
}

void ModelGeometry_ColumnWidget::handleCombo(int)
{
    m_value->clearList();
    m_x->clearList();
    m_y->clearList();
    if (m_merges->count() < 1 || !m_shotTable || !m_stationTable)
        return;
    std::vector<std::string> names = ModelColumnLists::columns(m_tables->currentIndex(), m_shotTable, m_stationTable);
    // A prefix shorter than two characters does not filter: "V" leaves every column listed, "Vp"
    // narrows the list.
    if (m_prefix.size() >= 2)
        names = ModelColumnLists::startingWith(names, m_prefix);
    m_value->insertList(names);
    m_x->insertList(names);
    m_y->insertList(names);
    handleColumn();
}

void ModelGeometry_ColumnWidget::setPrefix(const std::string& prefix)
{
    m_prefix = prefix;
    // Filters the tables already in memory; the model is not read again.
    handleCombo(0);
}

void ModelGeometry_ColumnWidget::handleColumn()
{
    emit selectionChanged();
}

bool ModelGeometry_ColumnWidget::valid()
{
    return m_merges->count() > 0 && m_value->count() > 0 && m_models->count() > 0;
}

std::string ModelGeometry_ColumnWidget::project()
{
    return Utf8::toStd(m_merges->currentText());
}

std::string ModelGeometry_ColumnWidget::model()
{
    return Utf8::toStd(m_models->currentText());
}

std::string ModelGeometry_ColumnWidget::column()
{
    return Utf8::toStd(m_value->currentText());
}

double ModelGeometry_ColumnWidget::computeAverage(double, double, bool skipKilled)
{
    double sum = 0;
    // Keeps the division defined when no table counts: 0 / 1e-20 is 0. Beside real row counts it
    // is lost in rounding.
    double weight = 1e-20;
    const int tables = m_tables->currentIndex();
    const std::string value = column();
    // Choice 0 takes both tables, 1 the shot table, 2 the station table. With 100 shots averaging
    // 2 and 300 stations averaging 6, the result is (200 + 1800) / 400 = 5.
    for (const auto& [use, table] : {std::pair{tables == 0 || tables == 1, m_shotTable},
                                     std::pair{tables == 0 || tables == 2, m_stationTable}}) {
        if (!use || !table)
            continue;
        const double n = static_cast<double>(table->row_count());
        sum += table->column_average(value, skipKilled) * n;
        weight += n;
    }
    return sum / weight;
}

std::shared_ptr<Interpolator2D> ModelGeometry_ColumnWidget::prepareSpatialInterpolator()
{
    auto interpolator = std::make_shared<Interpolator2D>(100, 100);
    const int tables = m_tables->currentIndex();
    const std::string value = column();
    for (const auto& [use, table] : {std::pair{tables == 0 || tables == 1, m_shotTable},
                                     std::pair{tables == 0 || tables == 2, m_stationTable}})
        if (use && table && table->column_exists(value))
            interpolator->add(table, value);
    // Never null: when no chosen table has the column, the interpolator comes back with nothing
    // added.
    return interpolator;
}

void ModelGeometry_ColumnWidget::choice_read(DataStore& store)
{
    // Restored from the top of the chain down, since each step refills the lists below it; a
    // column selected earlier would be lost when the model's tables are read. The data root is not
    // among the keys, so the project is looked for under the root now selected.
    if (store.value_exists("ProjectName")) {
        m_merges->tryToSelect(Utf8::toQt(store.value_get("ProjectName")));
        handleProjectList();
    }
    // The clamp keeps a stored index within the three types: 7 becomes 2, -1 becomes 0. A changed
    // index reloads the models through its signal; an unchanged one needs no reload, as the list
    // already belongs to that type.
    if (store.value_exists("ModelType"))
        m_modelType->setCurrentIndex(std::clamp(store.value_getInt32("ModelType", 0), 0, 2));
    if (store.value_exists("ModelName")) {
        m_models->tryToSelect(Utf8::toQt(store.value_get("ModelName")));
        handleModelList();
    }
    if (store.value_exists("ColumnName"))
        m_value->tryToSelect(Utf8::toQt(store.value_get("ColumnName")));
}

void ModelGeometry_ColumnWidget::choice_save(DataStore& store)
{
    store.value_put("ProjectName", project());
    store.value_putInt32("ModelType", m_modelType->currentIndex());
    store.value_put("ModelName", model());
    store.value_put("ColumnName", column());
}

} // namespace Velmora
