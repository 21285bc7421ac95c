#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

// The editor of polarity flipping, which has no option.
class StreamItem_UI_FlipPolarity : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_FlipPolarity(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;
};

} // namespace Velmora
