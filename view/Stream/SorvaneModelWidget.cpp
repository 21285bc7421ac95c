/*
 * Fetches the models and GPU workers a service offers and turns the user's choice into stored
 * options. The endpoint text feeds reloadModels, which the constructor, the Return key and the
 * reload button all run; it fills the two visible lists and the two vectors behind them.
 * getOptions later goes back from list positions to vector entries, so lists and vectors have to
 * change together. Nothing is stored until an owner calls getOptions.
 */
#include "Stream/SorvaneModelWidget.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

// The fetch runs last because it reads the endpoint field and fills both lists, which must exist
// by then. Constructing the panel therefore already contacts the service.
SorvaneModelWidget::SorvaneModelWidget(const std::string& endpoint) : BoxLayoutWidget(new QVBoxLayout, 3, 3)
{
    setMinimumWidth(400);
    addLabel("Select IP address", 0, Qt::AlignLeft);
    m_leIP = addLineEdit(Utf8::toQt(endpoint), 0, nullptr, nullptr);
    connect(m_leIP, &QLineEdit::returnPressed, this, &SorvaneModelWidget::reloadModels);
    addLabel("Select neural network model", 0, Qt::AlignLeft);
    m_cmbModel = addComboStringList(0, nullptr, nullptr);
    addLabel("Select one GPU to train with", 0, Qt::AlignLeft);
    m_listGPUs = new QListWidget;
    m_listGPUs->setSelectionMode(QAbstractItemView::MultiSelection);
    addWidget(m_listGPUs, 10);
    BoxLayoutWidget* buttons = addHorizontalBoxLayoutWidget(0, 3, 3);
    buttons->addPushButton("Apply all options", 0, this, SLOT(applyOptions()));
    buttons->addPushButton("Reload models and GPUs", 0, this, SLOT(reloadModels()));
    buttons->addStretch(20);
    reloadModels();
}

void SorvaneModelWidget::reloadModels()
{
    // Everything is emptied before the request, so a failed reload leaves no entries of the
    // earlier endpoint to choose from.
    m_cmbModel->clearList();
    m_listGPUs->clear();
    m_models.clear();
    m_gpus.clear();
    std::vector<Sorvane::Model> models;
    std::vector<Sorvane::GPU> gpus;
    try {
        // A fresh connection per reload: a request socket that failed cannot send again.
        Sorvane::Config config(Utf8::toStd(m_leIP->text()));
        // Both answers go into locals first: if the second request throws, the members stay empty
        // instead of holding models without workers.
        models = config.getModels();
        gpus = config.getGPUs();
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return;
    }
    m_models = models;
    m_gpus = gpus;
    QStringList entries;
    for (const Sorvane::Model& model : m_models)
        entries << Utf8::toQt(model.name) +
                       (model.moveOut ? " - moveout required" : " - moveout NOT required");
    m_cmbModel->insertList(entries);
    for (const Sorvane::GPU& gpu : m_gpus)
        m_listGPUs->addItem(Utf8::toQt(gpu.name + " - " + gpu.host + " - " + gpu.address));
}

// Carries no values itself; a receiver gets them by calling getOptions.
void SorvaneModelWidget::applyOptions() { emit optionsChanged(); }

void SorvaneModelWidget::getOptions(std::shared_ptr<DataStore> store)
{
    store->value_put("m_leIP", Utf8::toStd(m_leIP->text()));
    const int index = m_cmbModel->currentIndex();
    // currentIndex is -1 when nothing is chosen, and the test on the sign must come before the
    // cast, which would turn -1 into a huge index.
    const bool chosen = index >= 0 && size_t(index) < m_models.size();
    store->value_put("Model_Name", chosen ? m_models[size_t(index)].name : "");
    store->value_putBool("Model_Moveout", chosen && m_models[size_t(index)].moveOut);
    // The three lists run in parallel: with rows 0 and 2 selected each gets two entries, and entry
    // 1 of each describes worker 2.
    std::vector<std::string> names, hosts, addresses;
    for (int row = 0; row < m_listGPUs->count(); ++row) {
        if (!m_listGPUs->item(row)->isSelected() || size_t(row) >= m_gpus.size())
            continue;
        names.push_back(m_gpus[size_t(row)].name);
        hosts.push_back(m_gpus[size_t(row)].host);
        addresses.push_back(m_gpus[size_t(row)].address);
    }
    store->list_put("listName", names);
    store->list_put("listHost", hosts);
    store->list_put("listAddress", addresses);
}

} // namespace Velmora
