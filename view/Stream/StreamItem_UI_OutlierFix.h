#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;

// The editor of repairing or killing picks that stray from the moveout trend.
class StreamItem_UI_OutlierFix : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_OutlierFix(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    // Only tells the panel, which writes every form back.
    void handleHeaders();

public:
    ComboStringList* m_comboEvent = nullptr;
    ComboStringList* m_comboPick = nullptr;
    QLineEdit* m_leOutlierDT = nullptr;
    QLineEdit* m_leOutlierLoops = nullptr;
    QCheckBox* m_chkKillOutliers = nullptr;
    QLineEdit* m_leOutlierKillDT = nullptr;
};

} // namespace Velmora
