#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;

namespace Velmora {

// The editor of the simple amplitude envelope: the Hilbert transform switch.
class StreamItem_UI_SimpleEnvelope : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_SimpleEnvelope(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    QCheckBox* m_chkUseHilbert = nullptr;
};

} // namespace Velmora
