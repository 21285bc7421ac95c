#include "Project/ModelHistoryWidget.h"

#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// The model kinds in the order of the kind selector, with their folders in the merge folder.
const char* const kKinds[] = {"Delay time models", "VNS tomography models", "AANS tomography models"};
const char* const kFolders[] = {"/DelayTime", "/VNS", "/AANS"};

} // namespace

ModelHistoryWidget::ModelHistoryWidget(QWidget* parent)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3)
{
    setParent(parent);
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    m_label = row->addColorLabel("", 10, Qt::AlignCenter);
    m_label->setTextRed("Please select a Merge in the above table");
    m_typeCombo = row->addComboStringList(2, this, SLOT(handle_type_combo()));
    std::vector<std::string> kinds(std::begin(kKinds), std::end(kKinds));
    m_typeCombo->insertList(kinds);
    m_modelCombo = row->addComboStringList(3, this, SLOT(handle_model_combo()));
    row->addPushButton("Reload", 0, this, SLOT(handle_type_combo()));

    m_list = new QListWidget;
    addWidget(m_list, 10);

    Tools_Qt::fontResize(this, -1, true);
    m_constructing = false;
}

void ModelHistoryWidget::set_merge(const std::string& projectPath, const std::string& mergeName)
{
    m_validMerge = false;
    m_list->clear();
    m_projectPath = projectPath;
    m_mergeName = mergeName;

    // A damaged description is refused like a missing one instead of ending the program.
    bool valid = DPM::merge_exists(projectPath, mergeName);
    if (valid) {
        bool damaged = false;
        const std::string file = DPM::merge_path(projectPath, mergeName) + "/" + WG::DescriptionFile;
        valid = QuandorFileSystem::singleton().dataStore_readChecked(file, damaged) && !damaged;
        if (!valid)
            std::cout << "ModelHistoryWidget::set_merge() merge description not readable " << file << std::endl;
    }
    if (!valid) {
        m_label->setTextRed("Merge path not valid");
        return;
    }
    m_label->setTextBlue(Utf8::toQt(projectPath + "/" + mergeName).toHtmlEscaped());
    m_validMerge = true;
    handle_type_combo();
}

void ModelHistoryWidget::handle_type_combo()
{
    if (m_constructing)
        return;
    m_list->clear();
    if (!m_validMerge)
        return;
    m_constructing = true;
    // The list is replaced whole, so that a model of the same name in the new kind stays chosen.
    const int kind = std::max(0, m_typeCombo->currentIndex());
    m_typeFolder = DPM::merge_path(m_projectPath, m_mergeName) + kFolders[kind];
    std::vector<std::string> models = QuandorFileSystem::singleton().subdirs(m_typeFolder);
    m_modelCombo->insertList(models);
    m_constructing = false;
    handle_model_combo();
}

void ModelHistoryWidget::handle_model_combo()
{
    if (m_constructing)
        return;
    m_list->clear();
    if (!m_validMerge || m_modelCombo->count() == 0)
        return;
    // Read as the model's opening reads it: never the history of a save only half in place.
    const std::string folder = m_typeFolder + "/" + Utf8::toStd(m_modelCombo->currentText());
    std::vector<std::string> lines;
    std::string refusal;
    if (!ModelFolderReader::history(folder, lines, true, refusal)) {
        std::cout << "ModelHistoryWidget::handle_model_combo() " << refusal << std::endl;
        return;
    }
    m_list->addItems(Utf8::toQt(lines));
}

} // namespace Velmora
