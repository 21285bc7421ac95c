#pragma once

// The content of the dialog that creates a new VNS model for the open merge: the proposed node
// grid as a rotated outline around the live shots and stations (angle and spacing typed or set by
// a dragged line), the vertical node layout ("Traditional VNS" or "Flat bottom VNS"), the initial
// velocity field by depth or by elevation, the node table (with the velocities the created model
// gets at its levels) and a node-count and memory estimate.

#include "Shared/NewModelGridWidget.h"

class QComboBox;
class QRadioButton;

namespace Velmora {

class Array_Float_1D;
class SimpleTableWidget;
class TomoVNS;

class NewVNSModelWidget : public NewModelGridWidget {
    Q_OBJECT
public:
    explicit NewVNSModelWidget(std::shared_ptr<Program_Merge> merge);

    // Creates the model folder and model by the chosen layout; true when a model was created.
    bool createNewModel() override;
    bool createNewModel_Standard();
    bool createNewModel_Flat();

    // The project window's creation: the modal dialog, the name check ("Model name not valid")
    // and the creation. The cleaned name of a created model, else empty (no tab to open).
    static std::string run(std::shared_ptr<Program_Merge> merge);

    SimpleTableWidget* m_nodeTable = nullptr;
    std::shared_ptr<Table> m_nodes;
    bool m_loading = true;
    std::shared_ptr<Array_Float_1D> m_depths;
    std::shared_ptr<Array_Float_1D> m_velocities;

    QComboBox* m_velMethod = nullptr;
    QLineEdit* m_velSurface = nullptr;
    QLineEdit* m_velDepth = nullptr;
    QLineEdit* m_velTop = nullptr;
    QLineEdit* m_elevTop = nullptr;
    QLineEdit* m_velBottom = nullptr;
    QLineEdit* m_elevBottom = nullptr;
    QLineEdit* m_water = nullptr;
    QRadioButton* m_traditional = nullptr;
    QLineEdit* m_initialSpacing = nullptr;
    QLineEdit* m_finalSpacing = nullptr;
    QLineEdit* m_modelDepth = nullptr;
    QRadioButton* m_flat = nullptr;
    QLineEdit* m_bottomElevation = nullptr;
    QLineEdit* m_ratio = nullptr;
    QLineEdit* m_nodeCount = nullptr;
    QLineEdit* m_countInline = nullptr;
    QLineEdit* m_countCrossline = nullptr;
    QLineEdit* m_countVertical = nullptr;
    QLineEdit* m_countTotal = nullptr;
    QLineEdit* m_memory = nullptr;

public slots:
    void handleVelmethod(int index);
    void computeNodeDepths();
    void reloadPlot() override;
    // A finished drag longer than 4 pixels on the screen sets the angle and reloads.
    void handleLineDrag(UIH* sender) override;

private:
    void setVelocities(TomoVNS& model);
    // The velocity fields as the creation reads them (defaults, limits, clamped text written back).
    void readDepthVelocities(float& vs, float& vb);
    void readElevationVelocities(double& vt, double& vm, double& et, double& em);
    std::shared_ptr<Array_Float_1D> levelVelocities();
};

} // namespace Velmora
