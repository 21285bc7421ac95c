/*
 * Lets the user narrow a choice from a data root to a gravity project, a model and a volume, each
 * level read from the folders of the level above. A handler stores the name and path of its level
 * and then calls the reload of the next, so one change runs down the levels. m_projectPath and
 * m_modelPath carry the choice between levels, and an empty one means that nothing is chosen
 * there. The volume is not stored and has to be read from its combo.
 */
#include "Shared/GravitySelectionWidget.h"

#include "Gravity/GravityProject.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

#include <QGridLayout>

namespace Velmora {

namespace {

std::string root(ComboStringList* combo)
{
    return Utf8::toStd(combo->currentText());
}

} // namespace

GravitySelectionWidget::GravitySelectionWidget(const QString& title) : GridLayoutGroupBox(title, 3, 3)
{
    // These stretches replace the 1 to 10 split set by the group box: the labels and the reload
    // buttons in column 2 keep their natural width and the combos take the rest.
    gridLayout()->setColumnStretch(0, 0);
    gridLayout()->setColumnStretch(1, 10);
    gridLayout()->setColumnStretch(2, 0);
    m_root = addLabelComboStringList("Quandor path", 0, this, SLOT(reloadProjects()));
    m_projects = addLabelComboStringList("Project", 1, this, SLOT(handleProjectList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload projects", 1, 2, this, SLOT(reloadProjects()));
    m_models = addLabelComboStringList("Model", 2, this, SLOT(handleModelList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload models", 2, 2, this, SLOT(reloadModels()));
    m_volumes = addLabelComboStringList("Volume", 3, this, SLOT(handleVolumeList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload volumes", 3, 2, this, SLOT(reloadVolumes()));
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_root->insertList(roots);
    // All four combos must exist by now, because this refill runs on down to m_volumes.
    reloadProjects();
}

void GravitySelectionWidget::reloadProjects()
{
    std::vector<std::string> projects = DPM::gravity_list(root(m_root));
    m_projects->insertList(projects);
    handleProjectList();
}

void GravitySelectionWidget::handleProjectList()
{
    // Cleared first, so that an empty project list leaves no earlier project for project() to
    // return.
    m_projectName.clear();
    m_projectPath.clear();
    if (m_projects->count() < 1)
        return;
    m_projectName = Utf8::toStd(m_projects->currentText());
    m_projectPath = DPM::gravity_path(root(m_root), m_projectName);
    reloadModels();
}

void GravitySelectionWidget::reloadModels()
{
    m_models->clearList();
    m_modelName.clear();
    m_modelPath.clear();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // The early exits still call reloadVolumes(): with m_modelPath empty it clears the volume
    // list, which would otherwise keep the volumes of the earlier model.
    if (m_projectPath.empty() || !fs.path_exists(m_projectPath)) {
        reloadVolumes();
        return;
    }
    const std::string folder = m_projectPath + "/Models";
    if (!fs.path_exists(folder)) {
        reloadVolumes();
        return;
    }
    // Only folders that hold a model's options are models.
    std::vector<std::string> models;
    for (const std::string& name : fs.subdirs(folder)) {
        const std::string options = folder + "/" + name + "/options.data";
        if (fs.file_exists(options) && fs.file_length(options) > 0)
            models.push_back(name);
    }
    m_models->insertList(models);
    handleModelList();
}

void GravitySelectionWidget::handleModelList()
{
    m_modelName.clear();
    m_modelPath.clear();
    if (m_models->count() > 0) {
        m_modelName = Utf8::toStd(m_models->currentText());
        // Project path /d/P and model A give /d/P/Models/A, whose volumes are then looked for in
        // /d/P/Models/A/Volumes.
        m_modelPath = m_projectPath + "/Models/" + m_modelName;
    }
    reloadVolumes();
}

void GravitySelectionWidget::reloadVolumes()
{
    Errors::printLine("GravitySelectionWidget::reloadVolumes() m_modelPath " + m_modelPath);
    m_volumes->clearList();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string folder = m_modelPath + "/Volumes";
    // With no model chosen the folder reads /Volumes, an absolute path outside the project, so the
    // empty path is tested before the disk is asked.
    if (m_modelPath.empty() || !fs.path_exists(m_modelPath) || !fs.path_exists(folder))
        return;
    Errors::printLine("GravitySelectionWidget::reloadVolumes() volPath " + folder);
    std::vector<std::string> volumes = fs.files_standard(folder, "");
    for (const std::string& v : volumes)
        Errors::printLine("GravitySelectionWidget::reloadVolumes() v " + v);
    m_volumes->insertList(volumes);
}

void GravitySelectionWidget::handleVolumeList()
{
    emit selectionChanged();
}

// The folder is looked up on each call, since it may have gone after it was chosen. Each success
// makes a new GravityProject, so two calls do not share one object.
std::shared_ptr<GravityProject> GravitySelectionWidget::project()
{
    if (m_projectPath.empty() || !QuandorFileSystem::singleton().path_exists(m_projectPath))
        return nullptr;
    m_projectName = Utf8::toStd(m_projects->currentText());
    return std::make_shared<GravityProject>(root(m_root), m_projectName);
}

} // namespace Velmora
