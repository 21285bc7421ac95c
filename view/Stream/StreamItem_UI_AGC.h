#pragma once

#include "Stream/StreamItem_UI.h"

class QLineEdit;

namespace Velmora {

// The editor of automatic gain control: the window, passed on as typed.
class StreamItem_UI_AGC : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_AGC(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    QLineEdit* m_leWindow = nullptr;
};

} // namespace Velmora
