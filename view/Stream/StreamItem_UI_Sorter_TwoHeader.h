#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class HeaderSelectorWidget_Grid;

// The editor of sorting the traces of a gather by two headers.
class StreamItem_UI_Sorter_TwoHeader : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_Sorter_TwoHeader(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    // Hands the last run's header dictionary to the selectors.
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    HeaderSelectorWidget_Grid* m_headerSelector1 = nullptr;
    HeaderSelectorWidget_Grid* m_headerSelector2 = nullptr;

public slots:
    void handleHeaders();
};

} // namespace Velmora
