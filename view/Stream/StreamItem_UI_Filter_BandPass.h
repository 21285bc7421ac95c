#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

namespace Velmora {

// The editor of the band-pass filter: four corner frequencies as typed (not checked to rise).
class StreamItem_UI_Filter_BandPass : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_Filter_BandPass(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    StreamItemTextRows m_texts{{
        {"Corner1", "Corner #1", "3"},
        {"Corner2", "Corner #2", "6"},
        {"Corner3", "Corner #3", "30"},
        {"Corner4", "Corner #4", "40"},
    }};
};

} // namespace Velmora
