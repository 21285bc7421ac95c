#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class HeaderSelectorWidget_Grid;

// The editor of sorting the traces of a gather by one header.
class StreamItem_UI_Sorter_SingleHeader : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_Sorter_SingleHeader(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    // Hands the last run's header dictionary to the selectors.
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    HeaderSelectorWidget_Grid* m_headerSelector = nullptr;

public slots:
    void handleHeaders();
};

} // namespace Velmora
