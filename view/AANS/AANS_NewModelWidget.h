#pragma once

// The content of the dialog that creates a new AANS model for the open merge: the proposed node
// grid as a rotated red outline around the live shots and stations (angle and horizontal spacing
// typed or the angle set by a dragged line, 2.5 spacings of margin), a fixed vertical node grid
// from half a spacing above the highest surface point down to the model depth below the lowest,
// and a velocity field linear in the node index.

#include "Shared/NewModelGridWidget.h"

namespace Velmora {

class Bounds;

class AANS_NewModelWidget : public NewModelGridWidget {
    Q_OBJECT
public:
    explicit AANS_NewModelWidget(std::shared_ptr<Program_Merge> merge);
    ~AANS_NewModelWidget() override;

    // Creates the model folder and model; true when a model was created.
    bool createNewModel() override;
    // The vertical node count for the merge's elevations, a model depth and a vertical spacing.
    int nodeCountZ(double depth, double spacing) const;

    // The project window's creation: the modal dialog, the name check ("Model name not valid")
    // and the creation. The cleaned name of a created model, else empty (no tab to open).
    static std::string run(std::shared_ptr<Program_Merge> merge);

    // The live shots' and stations' elevation range, taken once.
    std::shared_ptr<Bounds> m_elevations;

    QLineEdit* m_verticalSpacing = nullptr;
    QLineEdit* m_depth = nullptr;
    QLineEdit* m_nodeCountZ = nullptr;
    QLineEdit* m_velocitySurface = nullptr;
    QLineEdit* m_velocityDepth = nullptr;
    QLineEdit* m_waterVelocity = nullptr;
    QLineEdit* m_inlineCount = nullptr;
    QLineEdit* m_crosslineCount = nullptr;
    QLineEdit* m_minimumElevation = nullptr;
    QLineEdit* m_maximumElevation = nullptr;

public slots:
    void reloadPlot() override;
};

} // namespace Velmora
