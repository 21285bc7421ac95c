#pragma once

#include "Stream/StreamItem_UI.h"

#include <vector>

class QLineEdit;

namespace Velmora {

// The editor of synthetic first arrivals: thirteen model and trace options, clamped when shown and
// stored as typed; Return only announces the change, the panel then takes every form over.
class Stream_UI_Synthetic : public StreamItem_UI {
    Q_OBJECT
public:
    Stream_UI_Synthetic(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleChange();

public:
    // In the order of the write-back: V0..V3, Z1..Z3, NS, Digi, Freq, the three noise options.
    std::vector<QLineEdit*> m_edits;
};

} // namespace Velmora
