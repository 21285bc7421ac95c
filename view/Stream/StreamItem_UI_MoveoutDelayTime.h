/*
 * Declares the delay-time moveout editor, whose controls are created on demand and whose settings
 * live in a parameter store.
 */
#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemModelChoice.h"

class QCheckBox;

namespace Velmora {

class ComboStringList;
// The editor of moveout by a delay-time solution of the merge, with its terms and corrections.
class StreamItem_UI_MoveoutDelayTime : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutDelayTime(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void reload();

public:
    StreamItemModelChoice m_model;
    // This and the other control pointers stay null until editorWidget has run, so test
    // m_editorWidget before using them.
    QCheckBox* m_chkRemoveTraces = nullptr;
    QCheckBox* m_chkApplyVel = nullptr;
    QCheckBox* m_chkApplyShotDT = nullptr;
    QCheckBox* m_chkApplyStationDT = nullptr;
    QCheckBox* m_chkApplyAnis = nullptr;
    // Both combos are saved by row index, so their row order is part of the stored data.
    ComboStringList* m_cmbUphole = nullptr;
    ComboStringList* m_cmbWater = nullptr;
};

} // namespace Velmora
