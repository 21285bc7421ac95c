#pragma once

#include "Stream/StreamItem_UI.h"

class QLineEdit;

namespace Velmora {

class HeaderSelectorWidget_Grid;

// The editor of keeping the traces whose value of one header lies in a range (texts as typed).
class StreamItem_UI_TraceSelector_Header : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_TraceSelector_Header(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    // Hands the last run's header dictionary to the selectors.
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    HeaderSelectorWidget_Grid* m_headerSelector = nullptr;
    QLineEdit* m_leMinimum = nullptr;
    QLineEdit* m_leMaximum = nullptr;

public slots:
    void handleHeaders();
};

} // namespace Velmora
