#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class Model_ColumnWidget;

// The editor of applying statics from a column of a refraction model's shot and station tables.
class StreamItem_UI_ApplyStatics : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_ApplyStatics(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    Model_ColumnWidget* m_modelColumn = nullptr;
};

} // namespace Velmora
