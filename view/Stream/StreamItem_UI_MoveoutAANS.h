#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemModelChoice.h"

#include <vector>

class QCheckBox;

namespace Velmora {

// The editor of moveout by the travel times of an AANS tomography model of the merge.
class StreamItem_UI_MoveoutAANS : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutAANS(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void reload();

public:
    StreamItemModelChoice m_model;
    std::vector<QCheckBox*> m_switches;
};

} // namespace Velmora
