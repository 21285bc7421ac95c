#pragma once

// One row of the vertical profile window's selector grid: on/off, a model type ("DT", "VNS",
// "AANS"), a model of the merge, one of its stored profile collections, a colour and a line
// width. The row loads the chosen collection and says modified() whenever what it would draw may
// have changed; its controls are enabled only while "On" is checked.

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class GridLayoutGroupBox;
class Program_Merge;
class VerticalProfile_Collection;

class VerticalProfileWidget_Select : public QWidget {
    Q_OBJECT
public:
    // Puts the row's controls into row `row` of the box.
    VerticalProfileWidget_Select(std::shared_ptr<Program_Merge> merge, GridLayoutGroupBox* box, int row);

    int m_row = 0;
    std::shared_ptr<Program_Merge> m_merge;
    std::string m_modelPath;
    std::string m_profileFolder;
    std::shared_ptr<VerticalProfile_Collection> m_collection;
    QComboBox* m_typeCombo = nullptr;
    ComboStringList* m_modelCombo = nullptr;
    ComboStringList* m_profileCombo = nullptr;
    ColorPicker* m_colour = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QCheckBox* m_on = nullptr;

signals:
    void modified();

public slots:
    void setStatus();
    void handleCommon();
    void reloadModels();
    void handleProfile();
    void handleModel();
    void reloadProfiles();
    void handleModelType(int);
};

} // namespace Velmora
