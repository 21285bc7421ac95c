#pragma once

// What the new-model dialogs of the VNS, AANS and delay-time workbenches share: the live shots
// and stations of the merge, the proposed node grid as the rotated rectangle around them (angle
// and node spacing typed, or the angle taken from a line dragged on the map), and the map that
// draws the proposal. Each dialog adds its own options, its vertical layout and the creation.

#include <QSplitter>

#include <memory>
#include <string>

class QLineEdit;

namespace Velmora {

class GridExtents;
class LineDragUIH;
class PR_GridExtents;
class PR_Table;
class Painter_CompositeWidget;
class Program_Merge;
class Table;
class UIH;

class NewModelGridWidget : public QSplitter {
    Q_OBJECT
public:
    ~NewModelGridWidget() override;

    // Creates the model folder and the model; true when a model was created.
    virtual bool createNewModel() = 0;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_liveShots;
    std::shared_ptr<Table> m_liveStations;
    std::shared_ptr<GridExtents> m_extents;
    std::shared_ptr<PR_GridExtents> m_extentsPR;
    std::shared_ptr<PR_Table> m_shotsPR;
    std::shared_ptr<PR_Table> m_stationsPR;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<LineDragUIH> m_lineUIH;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_angle = nullptr;
    QLineEdit* m_spacing = nullptr;

public slots:
    virtual void reloadPlot() = 0;
    // A finished drag longer than 4 pixels sets the angle and reloads.
    virtual void handleLineDrag(UIH* sender);
    void buildTempModel();

protected:
    explicit NewModelGridWidget(std::shared_ptr<Program_Merge> merge);

    // The project window's creation with this content: the modal dialog, the name check ("Model
    // name not valid") and the creation under a wait cursor. The cleaned name of a created model,
    // else empty.
    static std::string runDialog(NewModelGridWidget* content, const QString& title, int minimumWidth);

    // The folder of the cleaned typed name under the merge's folder of that kind of model, made
    // here; empty when the name is too short or not valid, or the folder exists or cannot be made.
    std::string makeModelFolder(const std::string& kindFolder, std::string& name);
    // The merge's stored water velocity text, "1501" when it has none.
    std::string waterVelocityText() const;
    // The map beside the options (no colour bar, fixed scaling) with the line drag.
    void addPlot();
    // The proposal around the live shots and stations: angle in degrees, margin, node spacing.
    void fitExtents(double angle, double buffer, double spacing);
    // The outline and the points on the cleared map, then the drag again.
    void drawProposal();
};

} // namespace Velmora
