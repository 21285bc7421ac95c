#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

// The editor of elevation statics to a datum: datum and replacement velocity as typed, and which
// tables take part.
class StreamItem_UI_ElevationStatics : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_ElevationStatics(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    QLineEdit* m_leDatum = nullptr;
    QLineEdit* m_leVelocity = nullptr;
    QCheckBox* m_chkZeroMean = nullptr;
    QCheckBox* m_chkShot = nullptr;
    QCheckBox* m_chkStation = nullptr;
};

} // namespace Velmora
