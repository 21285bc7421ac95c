#pragma once

#include "Stream/StreamItem_UI_TextForm.h"

namespace Velmora {

// The editor of cutting each trace to a time window: start, sample interval and sample count.
class StreamItem_UI_TimeWindow : public StreamItem_UI_TextForm {
    Q_OBJECT
public:
    StreamItem_UI_TimeWindow(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    // Return in a field only tells the panel, which writes every form back.
    void reload();
};

} // namespace Velmora
