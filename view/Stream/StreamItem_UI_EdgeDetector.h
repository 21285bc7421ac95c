#pragma once

#include "Stream/StreamItem_UI.h"

class QLineEdit;

namespace Velmora {

// The editor of the edge detector: window, gap and loop count, clamped on write-back.
class StreamItem_UI_EdgeDetector : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_EdgeDetector(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    QLineEdit* m_leWindow = nullptr;
    QLineEdit* m_leGap = nullptr;
    QLineEdit* m_leIter = nullptr;
};

} // namespace Velmora
