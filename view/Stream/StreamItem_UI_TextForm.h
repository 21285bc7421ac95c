#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

#include <vector>

namespace Velmora {

// An item editor whose form is only its text rows: written back as typed, nothing to update
// after a run.
class StreamItem_UI_TextForm : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_TextForm(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters,
                           std::vector<StreamItemTextRows::Row> rows);

    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;

    StreamItemTextRows m_texts;
};

} // namespace Velmora
