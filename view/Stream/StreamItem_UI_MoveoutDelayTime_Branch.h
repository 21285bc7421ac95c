#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemModelChoice.h"

namespace Velmora {

// The editor of moveout by the times of one branch of a delay-time solution of the merge.
class StreamItem_UI_MoveoutDelayTime_Branch : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutDelayTime_Branch(std::shared_ptr<StreamSharedData> sharedData,
                                          std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void reload();

public:
    StreamItemModelChoice m_model;
};

} // namespace Velmora
