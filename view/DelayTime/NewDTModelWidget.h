#pragma once

// The content of the dialog that creates a new delay-time model for the open merge: the model's
// node grid proposed as the rotated rectangle around the live shots and stations (angle and node
// spacing typed, or the angle taken from a line dragged on the map), and the model folder created
// with a model on that grid.

#include "Shared/CleanName.h"
#include "Shared/NewModelGridWidget.h"

namespace Velmora {

class NewDTModelWidget : public NewModelGridWidget {
    Q_OBJECT
public:
    explicit NewDTModelWidget(std::shared_ptr<Program_Merge> merge);
    ~NewDTModelWidget() override;

    // Creates the model folder and the model; false when the name is too short, the folder exists
    // or cannot be made.
    bool createNewModel() override;

    QLineEdit* m_waterVelocity = nullptr;
    QLineEdit* m_inlineCount = nullptr;
    QLineEdit* m_crosslineCount = nullptr;

public slots:
    void reloadPlot() override;
};

} // namespace Velmora
