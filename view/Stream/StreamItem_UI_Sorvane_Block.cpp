#include "Stream/StreamItem_UI_Sorvane_Block.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemChoice.h"
#include "Stream/StreamItemKeptValue.h"
#include "Stream/Stream_Sorvane_Block.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <exception>

namespace Velmora {

StreamItem_UI_Sorvane_Block::StreamItem_UI_Sorvane_Block(std::shared_ptr<StreamSharedData> sharedData,
                                                         std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_sorvane = std::make_shared<Stream_Sorvane_Block>(m_sharedData, m_parameters);
    m_sorvane->m_title = "Sorvane - pick";
    m_item = m_sorvane;
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Sorvane_Block::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_Sorvane_Block>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_Sorvane_Block::updateWidgets()
{
}

void StreamItem_UI_Sorvane_Block::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    DataStore& store = *m_parameters;
    store.value_put("Pick", Utf8::toStd(m_cmbPick->currentText()));
    store.value_put("m_leIP", Utf8::toStd(m_leIP->text()));

    const int index = m_cmbModel->currentIndex();
    const bool chosen = m_cmbModel->count() > 0 && index >= 0 && size_t(index) < m_models.size();
    // Before a reload the model choice is empty and cannot show the stored model.
    const bool modelsShown = m_cmbModel->count() > 0;
    putShownOrKeep(store, "Model_Name", chosen ? m_models[size_t(index)].name : std::string(), modelsShown);
    putShownOrKeep(store, "Model_Moveout", chosen && m_models[size_t(index)].moveOut ? "1" : "0", modelsShown);

    std::vector<std::string> names, hosts, addresses;
    for (int row = 0; row < m_listGPUs->count() && size_t(row) < m_gpus.size(); ++row) {
        if (!m_listGPUs->item(row)->isSelected())
            continue;
        names.push_back(m_gpus[size_t(row)].name);
        hosts.push_back(m_gpus[size_t(row)].host);
        addresses.push_back(m_gpus[size_t(row)].address);
    }
    const bool gpusShown = m_listGPUs->count() > 0;
    putShownOrKeep(store, "listName", names, gpusShown);
    putShownOrKeep(store, "listHost", hosts, gpusShown);
    putShownOrKeep(store, "listAddress", addresses, gpusShown);
    showStoredChoice();
}

void StreamItem_UI_Sorvane_Block::showStoredChoice()
{
    if (!m_lblChosen)
        return;
    const std::string model = m_parameters->value_get("Model_Name", "");
    std::string gpus;
    for (const std::string& name : m_parameters->list_get("listName"))
        gpus += (gpus.empty() ? "" : ", ") + name;
    m_lblChosen->setText("Chosen: model " + (model.empty() ? QString("(none)") : Utf8::toQt(model)) + ", GPUs " +
                         (gpus.empty() ? QString("(none)") : Utf8::toQt(gpus)));
}

QWidget* StreamItem_UI_Sorvane_Block::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    form->addPushButton("Reload models and GPU information", 0, this, SLOT(reloadModels()));
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    m_cmbPick = grid->addLabelComboStringList("Pick", 0, this, SLOT(handleEditor()));
    fillPickChoice(m_cmbPick, m_sharedData, m_parameters->value_get("Pick", "Pick_NN"));
    // The endpoint an item has no address of its own for is the installation's setting.
    m_leIP = grid->addLabelLineEdit(
        "IP addr", Utf8::toQt(m_parameters->value_get("m_leIP", Sorvane::defaultAddress())), 1, nullptr,
        nullptr);
    m_cmbModel = grid->addLabelComboStringList("Model", 2, this, SLOT(handleModel()));
    // The lists fill only on a reload, so the stored choice is shown in words until then.
    m_lblChosen = form->addLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter);
    showStoredChoice();
    form->addLabel("Select one or more GPUs", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_listGPUs = new QListWidget();
    m_listGPUs->setSelectionMode(QAbstractItemView::MultiSelection);
    form->addWidget(m_listGPUs, 10);
    form->addPushButton("Apply all options", 0, this, SLOT(applyOptions()));
    form->addStretch(4);
    return m_editorWidget;
}

std::string StreamItem_UI_Sorvane_Block::className()
{
    return "StreamItem_UI_Sorvane_Block";
}

void StreamItem_UI_Sorvane_Block::reloadModels()
{
    if (!m_editorWidget)
        return;
    m_cmbModel->clearList();
    m_listGPUs->clear();
    m_models.clear();
    m_gpus.clear();
    const std::string address = Utf8::toStd(m_leIP->text());
    std::vector<Sorvane::Model> models;
    std::vector<Sorvane::GPU> gpus;
    try {
        Sorvane::Config config(address);
        models = config.getModels();
        gpus = config.getGPUs();
    } catch (const std::exception& e) {
        // The service's failures (its own errors and the transport's) only print; the lists stay
        // empty, so the stored choices stay in place.
        Errors::printLine(e.what());
        return;
    }
    QStringList entries;
    for (const Sorvane::Model& model : models) {
        // Probability models give no picks.
        if (Tools_Strings::to_lower(model.name).find("probability") != std::string::npos)
            continue;
        m_models.push_back(model);
        entries << Utf8::toQt(model.name) +
                       (model.moveOut ? " - moveout required" : " - moveout NOT required");
    }
    m_cmbModel->insertList(entries);
    m_gpus = gpus;
    for (const Sorvane::GPU& gpu : m_gpus)
        m_listGPUs->addItem(Utf8::toQt(gpu.name + " - " + gpu.host + " - " + gpu.address + " - " + gpu.extra));
    // A reload offers the service's lists; the stored choice stays chosen where it is offered,
    // so the next write-back does not replace it by the first model and no worker.
    const std::string stored = m_parameters->value_get("Model_Name", "");
    for (size_t i = 0; i < m_models.size(); ++i)
        if (m_models[i].name == stored)
            m_cmbModel->setCurrentIndex(static_cast<int>(i));
    const std::vector<std::string> names = m_parameters->list_get("listName");
    const std::vector<std::string> hosts = m_parameters->list_get("listHost");
    const std::vector<std::string> addresses = m_parameters->list_get("listAddress");
    for (size_t row = 0; row < m_gpus.size(); ++row)
        for (size_t k = 0; k < names.size(); ++k)
            if (m_gpus[row].name == names[k] && (k >= hosts.size() || m_gpus[row].host == hosts[k]) &&
                (k >= addresses.size() || m_gpus[row].address == addresses[k]))
                m_listGPUs->item(static_cast<int>(row))->setSelected(true);
}

void StreamItem_UI_Sorvane_Block::openHelp()
{
}

void StreamItem_UI_Sorvane_Block::handleModel()
{
}

void StreamItem_UI_Sorvane_Block::applyOptions()
{
    getParametersFromWidgets();
    emit parametersModified();
}

} // namespace Velmora
