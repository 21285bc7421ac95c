#pragma once

#include "Stream/StreamItem_UI.h"

class QPlainTextEdit;

namespace Velmora {

// The editor of the trace-table SQL command: the text is taken over when "Execute SQL command" is pressed.
class StreamItem_UI_TraceSQL : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_TraceSQL(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    QPlainTextEdit* m_text = nullptr;
};

} // namespace Velmora
