/*
 * Offers the imported files of a chosen gravity project through two dependent combos. A reload
 * lists the project folders and then runs handleProject, which refills the files; both handlers
 * announce the choice through selectionChanged unless m_updating is set.
 */
#include "Gravity/GravityWidget_SelectAscii.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Utf8.h"

namespace Velmora {

GravityWidget_SelectAscii::GravityWidget_SelectAscii()
    : GridLayoutGroupBox("Select ASCII file from gravity project", 3, 3)
{
    m_projects = addLabelComboStringList("Gravity project", 0, this, SLOT(handleProject()));
    m_files = addLabelComboStringList("ASCII file", 1, this, SLOT(handleAscii()));
    addPushButton("Reload", 2, 1, this, SLOT(reload()));
    // The flag keeps the first fill silent: reload runs the same handlers as a user's choice, and
    // they would otherwise emit during construction.
    m_updating = true;
    reload();
    m_updating = false;
}

std::string GravityWidget_SelectAscii::project() const
{
    return Utf8::toStd(m_projects->currentText());
}

std::string GravityWidget_SelectAscii::asciiName() const
{
    return Utf8::toStd(m_files->currentText());
}

void GravityWidget_SelectAscii::reload()
{
    m_projects->clearList();
    m_projectsFolder = QuandorAppData::singleton().path_QuandorSubPath("GravityProjects");
    std::vector<std::string> names = QuandorFileSystem::singleton().subdirs(m_projectsFolder);
    m_projects->insertList(names);
    // Runs after the folder member and the project list are renewed, since it reads both.
    handleProject();
}

void GravityWidget_SelectAscii::handleProject()
{
    m_files->clearList();
    const std::string name = project();
    // The files are already cleared here, so an empty or unusable project name leaves no entries
    // of the previous project behind.
    if (m_projects->count() < 1 || !QuandorFileSystem::name_valid(name))
        return;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string folder = m_projectsFolder + "/" + name;
    if (!fs.path_exists(folder))
        return;
    std::vector<std::string> files = fs.files_standard(folder + "/Imported", "");
    m_files->insertList(files);
    if (!m_updating)
        emit selectionChanged();
}

void GravityWidget_SelectAscii::handleAscii()
{
    if (!m_updating)
        emit selectionChanged();
}

} // namespace Velmora
