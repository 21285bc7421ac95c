#pragma once

// The branch editor of a delay-time model: a map on which locations are picked or created, the
// picks of the gather recorded nearest to the current location against offset (optionally reduced
// by a linear moveout), digit keys choosing the branch and a dragged line setting its offset range,
// velocity and delay time, and three maps of branch attributes. It edits its own copy of the
// model's branch definition; the caller installs it on OK.

#include <QSplitter>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class AxisLockWidgetXY;
class Branch;
class BranchLocation;
class BranchWidget_Map;
class ColorLabel;
class ComboStringList;
class Gather;
class KeyClickUIH;
class LineDragUIH;
class Model_DT;
class GatherDisplayWidget;
class PR_Branch;
class PR_BranchLocation;
class PR_HeaderCrossplot;
class PR_Wiggles;
class Painter_CompositeWidget;
class PickDisplayWidget;
class Program_Merge;
class RefractionMapWidget;
class SliderParameter_Double;
class StreamEditorWidget;
class UIH;

class BranchWidget : public QSplitter {
    Q_OBJECT
public:
    BranchWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);
    ~BranchWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    // The working copy the caller reads after OK.
    std::shared_ptr<Branch> m_branch;
    std::shared_ptr<BranchLocation> m_location;
    int m_branchNumber = 1;
    bool m_seismic = false;
    bool m_loading = true;
    bool m_fillingCombos = false;
    std::shared_ptr<Gather> m_rawGather;
    std::shared_ptr<Gather> m_processedGather;
    std::shared_ptr<Gather> m_displayGather;
    std::shared_ptr<Gather> m_trackedGather;
    bool m_lmoApplied = false;
    double m_lmoVelocity = 8000;
    std::shared_ptr<PR_Branch> m_branchPR;
    std::shared_ptr<PR_BranchLocation> m_locationPR;
    std::shared_ptr<PR_HeaderCrossplot> m_trackedPR;
    std::shared_ptr<PR_Wiggles> m_wiggles;
    std::shared_ptr<KeyClickUIH> m_plotKeyUIH;
    std::shared_ptr<LineDragUIH> m_plotLineUIH;
    std::shared_ptr<KeyClickUIH> m_mapKeyUIH;

    RefractionMapWidget* m_map = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    AxisLockWidgetXY* m_axisLock = nullptr;
    QLineEdit* m_separation = nullptr;
    QLineEdit* m_scalar = nullptr;
    ComboStringList* m_method = nullptr;
    ComboStringList* m_pickCombo = nullptr;
    QCheckBox* m_trackMouse = nullptr;
    PickDisplayWidget* m_pickDisplay = nullptr;
    // With seismic only.
    GatherDisplayWidget* m_display = nullptr;
    StreamEditorWidget* m_stream = nullptr;
    QCheckBox* m_applyLmo = nullptr;
    SliderParameter_Double* m_lmo = nullptr;
    ColorLabel* m_status = nullptr;
    BranchWidget_Map* m_maps[3] = {nullptr, nullptr, nullptr};

public slots:
    void clearAll();
    void handle_just_painted(Painter_CompositeWidget*);
    void handleInterpolationScalar();
    void handleInterpolationMethod(int);
    void updateInterpolationOptions();
    void handlePlotKey(UIH*);
    void handleMapKey(UIH*);
    void handlePlotLine(UIH*);
    void reloadPlot();
    void handleStream();
    void handleLmoWidget(QWidget*);
    void handleMapClicked();
    void handleMapLeftClick(double x, double y);
    void handleMapMouseMove(double x, double y);

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget();
    QWidget* createRightWidget();
    void pointTracked(const std::string& pick);
};

} // namespace Velmora
