/*
 * Fills two linked drop-down lists, projects and the inversion results of the chosen project, and
 * turns their current texts into names, paths and, in Open mode, opened objects. Control runs one
 * way: reload_model() refills the projects and calls handle_model(), which refills the results and
 * calls handle_irc(), which opens the result and emits changed(). m_busy is raised around each
 * refill, so that signals from a list being filled do not run the chain halfway.
 */
#include "SWI/SWI_SelectInversionWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QGridLayout>
#include <QIcon>

#include <algorithm>

namespace Velmora {

namespace {

std::string inversionFolder(const std::string& projectPath) { return projectPath + "/inversions"; }

} // namespace

SWI_SelectInversionWidget::SWI_SelectInversionWidget(std::shared_ptr<Program_Merge> merge, Opening opening)
    : GridLayoutWidget(3, 3), m_merge(std::move(merge)), m_open(opening == Opening::Open)
{
    // Held until both rows exist: handle_model() reads m_results, which is still null while the
    // first row is being built.
    m_busy = true;
    m_models = addLabelComboStringList("SWI model", m_nextRow, this, SLOT(handle_model()));
    addToolButton(QIcon(":Images/42a.png"), "Reload", m_nextRow++, 2, this, SLOT(reload_model()));
    m_results = addLabelComboStringList("Inversion", m_nextRow, this, SLOT(handle_irc()));
    // Re-reads the chosen result, which a batch run may have rewritten meanwhile.
    addToolButton(QIcon(":Images/42a.png"), "Reload", m_nextRow++, 2, this, SLOT(handle_irc()));
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    m_busy = false;
    reload_model();
}

void SWI_SelectInversionWidget::reload_model()
{
    if (m_busy || !m_merge)
        return;
    m_busy = true;
    std::vector<std::string> names = m_merge->swi_list();
    m_models->insertList(names);
    m_busy = false;
    handle_model();
}

void SWI_SelectInversionWidget::handle_model()
{
    if (m_busy)
        return;
    // Both objects are dropped first, so that an early return below cannot leave the previous
    // project's data behind.
    m_model.reset();
    m_irc.reset();
    const std::string name = m_models->count() > 0 ? Utf8::toStd(m_models->currentText()) : std::string();
    if (name.empty()) {
        m_results->clear();
        emit changed();
        return;
    }
    const std::string path = m_merge->swi_path(name);
    if (m_open)
        m_model = std::make_shared<SWI_Model>(name, path);
    const std::string folder = inversionFolder(path);
    QuandorFileSystem::singleton().path_create(folder);
    std::vector<std::string> runs = QuandorFileSystem::singleton().files_standard(folder, "");
    // The order is by character, so "run10" comes before "run2".
    std::sort(runs.begin(), runs.end());
    m_busy = true;
    m_results->insertList(runs);
    m_busy = false;
    handle_irc();
}

void SWI_SelectInversionWidget::handle_irc()
{
    if (m_busy)
        return;
    m_irc.reset();
    // With NamesOnly m_model stays null, so nothing is opened and only the signal goes out.
    if (m_open && m_model && !resultName().empty())
        m_irc = std::make_shared<SWI_Inversion_Results_Collection>(resultName(), resultPath());
    emit changed();
}

std::string SWI_SelectInversionWidget::modelName() const
{
    return m_models->count() > 0 ? Utf8::toStd(m_models->currentText()) : std::string();
}

std::string SWI_SelectInversionWidget::modelPath() const
{
    const std::string name = modelName();
    return name.empty() || !m_merge ? std::string() : m_merge->swi_path(name);
}

std::string SWI_SelectInversionWidget::resultName() const
{
    // An empty project name hides whatever the result list still holds.
    return modelName().empty() || m_results->count() < 1 ? std::string() : Utf8::toStd(m_results->currentText());
}

std::string SWI_SelectInversionWidget::resultPath() const
{
    const std::string name = resultName();
    // For a project at /p/A and a result r1 this gives /p/A/inversions/r1.
    return name.empty() ? std::string() : inversionFolder(modelPath()) + "/" + name;
}

} // namespace Velmora
