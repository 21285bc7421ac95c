#pragma once

#include "Stream/StreamItem_UI.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Velmora {

class ComboStringList;

// The editor of averaging several pick versions into one column.
class StreamItem_UI_PickAverage : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PickAverage(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSelection();

private:
    // Selects the stored input versions, adding those the list lacks.
    void selectStoredVersions();

public:
    ComboStringList* m_comboPick = nullptr;
    QLineEdit* m_leMaxStdDev = nullptr;
    QListWidget* m_listWidget = nullptr;
    QPushButton* m_applyButton = nullptr;
    // Set once the user changes the selection; until then the stored list stays as it is.
    bool m_selectionChanged = false;
};

} // namespace Velmora
