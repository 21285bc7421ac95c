/*
 * Carries a selector row's choices down a chain: the type fills the model list, the model fills
 * the profile list, and the profile names the collection file to load. Each of the three steps
 * drops the loaded collection first, so no stale one survives when a list turns out empty. The
 * chain ends in modified(); the On box, colour and width skip the reloading and go straight to
 * that signal. handleProfile builds its path from m_profileFolder, so reloadProfiles must have run
 * for the current model before it.
 */
#include "Refraction/VerticalProfileWidget_Select.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

namespace Velmora {

namespace {

QColor rowColour(int row)
{
    static const QColor colours[5] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0), QColor(0, 255, 255),
                                      QColor(255, 0, 255)};
    // The second modulo keeps the index within 0 to 4 for a negative row too: row 7 gives 2,
    // green, and row -1 gives -1, then 4, magenta.
    return colours[((row % 5) + 5) % 5];
}

// The sorted names of the regular files of a folder.
std::vector<std::string> regularFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so without the sort the list could change from one
    // reload to the next.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

VerticalProfileWidget_Select::VerticalProfileWidget_Select(std::shared_ptr<Program_Merge> merge,
                                                           GridLayoutGroupBox* box, int row)
    : QWidget(box), m_row(row), m_merge(std::move(merge))
{
    // The row is a holder of controls that live in the box's grid; it shows nothing itself.
    hide();
    QGridLayout* grid = box->gridLayout();
    m_on = new QCheckBox("On");
    connect(m_on, SIGNAL(clicked()), this, SLOT(handleCommon()));
    grid->addWidget(m_on, row, 0);
    m_typeCombo = new QComboBox;
    // The order is shared with the switches in reloadModels and reloadProfiles: 1 is VNS, 2 is
    // AANS, and 0 or no selection (-1) falls to DT. The items go in before the signal is
    // connected, because handleModelType would reach m_modelCombo while it is still null.
    m_typeCombo->addItems({"DT", "VNS", "AANS"});
    connect(m_typeCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(handleModelType(int)));
    grid->addWidget(m_typeCombo, row, 1);
    m_modelCombo = new ComboStringList;
    connect(m_modelCombo, SIGNAL(currentChanged()), this, SLOT(handleModel()));
    grid->addWidget(m_modelCombo, row, 2);
    m_profileCombo = new ComboStringList;
    connect(m_profileCombo, SIGNAL(currentChanged()), this, SLOT(handleProfile()));
    grid->addWidget(m_profileCombo, row, 3);
    m_colour = new ColorPicker(rowColour(row));
    m_colour->setMaximumWidth(40);
    connect(m_colour, SIGNAL(colorChanged()), this, SLOT(handleCommon()));
    grid->addWidget(m_colour, row, 4);
    m_widthEdit = new QLineEdit("2");
    m_widthEdit->setMaximumWidth(30);
    connect(m_widthEdit, SIGNAL(returnPressed()), this, SLOT(handleCommon()));
    grid->addWidget(m_widthEdit, row, 5);
    // Needs all the controls above, since it runs down the chain to the profile list.
    reloadModels();
    setStatus();
}

void VerticalProfileWidget_Select::setStatus()
{
    const bool on = m_on->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_typeCombo, m_modelCombo, m_profileCombo, m_colour, m_widthEdit})
        w->setEnabled(on);
}

void VerticalProfileWidget_Select::handleCommon()
{
    setStatus();
    emit modified();
}

void VerticalProfileWidget_Select::handleModelType(int)
{
    reloadModels();
}

void VerticalProfileWidget_Select::reloadModels()
{
    m_collection.reset();
    std::vector<std::string> models;
    switch (m_typeCombo->currentIndex()) {
    case 1:
        models = m_merge->vns_list();
        break;
    case 2:
        models = m_merge->aans_list();
        break;
    default:
        models = m_merge->delayTime_list();
        break;
    }
    m_modelCombo->insertList(models);
    reloadProfiles();
}

void VerticalProfileWidget_Select::handleModel()
{
    reloadProfiles();
}

void VerticalProfileWidget_Select::reloadProfiles()
{
    m_collection.reset();
    if (m_modelCombo->count() == 0) {
        m_profileCombo->clearList();
        emit modified();
        return;
    }
    const std::string model = Utf8::toStd(m_modelCombo->currentText());
    switch (m_typeCombo->currentIndex()) {
    case 1:
        m_modelPath = m_merge->vns_path(model);
        break;
    case 2:
        m_modelPath = m_merge->aans_path(model);
        break;
    default:
        m_modelPath = m_merge->delayTime_path(model);
        break;
    }
    m_profileFolder = m_modelPath + "/" + "VerticalProfiles";
    // The path is tested as well because an empty one would make the folder "/VerticalProfiles",
    // at the root of the file system.
    if (m_modelPath.empty() || !QuandorFileSystem::singleton().path_exists(m_profileFolder)) {
        m_profileCombo->clearList();
        emit modified();
        return;
    }
    std::vector<std::string> files = regularFiles(m_profileFolder);
    m_profileCombo->insertList(files);
    handleProfile();
}

void VerticalProfileWidget_Select::handleProfile()
{
    m_collection.reset();
    if (m_modelCombo->count() == 0)
        m_profileCombo->clearList();
    else if (m_profileCombo->count() > 0)
        m_collection = std::make_shared<VerticalProfile_Collection>(m_profileFolder + "/" +
                                                                    Utf8::toStd(m_profileCombo->currentText()));
    // Sent with a null collection as well, so that a listener can drop what it drew before.
    emit modified();
}

} // namespace Velmora
