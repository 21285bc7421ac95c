#pragma once

// The content of the dialog that creates a new delay-time model for the open merge: the model's
// node grid proposed as the rotated rectangle around the live shots and stations (angle and node
// spacing typed, or the angle taken from a line dragged on the map), and the model folder created
// with a model on that grid.

#include "Shared/CleanName.h"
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

class NewDTModelWidget : public QSplitter {
    Q_OBJECT
public:
    explicit NewDTModelWidget(std::shared_ptr<Program_Merge> merge);
    ~NewDTModelWidget() override;

    // Creates the model folder and the model; false when the name is too short, the folder exists
    // or cannot be made.
    bool createNewModel();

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
    QLineEdit* m_waterVelocity = nullptr;
    QLineEdit* m_inlineCount = nullptr;
    QLineEdit* m_crosslineCount = nullptr;

public slots:
    void reloadPlot();
    void handleLineDrag(UIH*);
    void buildTempModel();
};

} // namespace Velmora
