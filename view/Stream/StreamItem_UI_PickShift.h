#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class HeaderSelectorWidget_Grid;

// The editor of shifting traces by the pick times of one header column.
class StreamItem_UI_PickShift : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PickShift(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    // Hands the last run's header dictionary to the selector.
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    HeaderSelectorWidget_Grid* m_headerSelector = nullptr;

public slots:
    void handleHeaders();
};

} // namespace Velmora
