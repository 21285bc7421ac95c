#pragma once

// The pick quality-control window of the AANS workbench: the first breaks of the shot or station
// chosen on its map (or announced by another window of the merge) against the times the AANS
// model predicts along its profiles, and on request against two full 3-D first-arrival
// predictions of the same model (first-order stencil in green, second order in magenta), in an
// offset window with an optional pick shift and linear moveout; beside them the errors against
// offset and azimuth and the ray's deepest point. Predictions are made again only when the
// gather, the offsets or the prediction options change. Chain: map click -> reload (model
// tables) -> filter (offsets and predictions) -> plot.

#include <QSplitter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class AANS_3D;
class AANS_Model;
class ComboStringList;
class Gather;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class SliderParameter_Double;

class AANS_PickQCWidget : public QSplitter {
    Q_OBJECT
public:
    AANS_PickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model);
    ~AANS_PickQCWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<AANS_Model> m_model;
    // The full 3-D solver on the model, kept for the window's life.
    std::shared_ptr<AANS_3D> m_solver;
    RefractionMapWidget* m_map = nullptr;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QCheckBox* m_shotResidual = nullptr;
    QCheckBox* m_stationResidual = nullptr;
    QCheckBox* m_gaussSeidel = nullptr;
    QCheckBox* m_firstOrder = nullptr;
    QCheckBox* m_secondOrder = nullptr;
    // The map's own gather of the selected shot or station; left as the map made it.
    std::shared_ptr<Gather> m_currentGather;
    // Clone of it carrying the model's shot and station values.
    std::shared_ptr<Gather> m_rawGather;
    // Clone of the raw gather inside the offset window, with the predictions.
    std::shared_ptr<Gather> m_filteredGather;
    // Clone of the filtered gather with shift and moveout: what is drawn.
    std::shared_ptr<Gather> m_displayGather;
    ComboStringList* m_pickVersion = nullptr;
    QLineEdit* m_pickShift = nullptr;
    bool m_moveoutOn = false;
    double m_moveoutVelocity = 8000;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    Painter_CompositeWidget* m_errorOffsetPlot = nullptr;
    Painter_CompositeWidget* m_errorAzimuthPlot = nullptr;
    Painter_CompositeWidget* m_maxDepthPlot = nullptr;
    QCheckBox* m_moveout = nullptr;
    SliderParameter_Double* m_moveoutSlider = nullptr;

    // How often the window predicted times along profiles, and with each 3-D stencil (tests
    // follow replot and predict by them).
    int m_predictions = 0;
    int m_predictions3D_1 = 0;
    int m_predictions3D_2 = 0;

public slots:
    void reload_current_object();
    void ipc_selectShot(std::string merge, int64_t id);
    void ipc_selectStation(std::string merge, int64_t id);
    void ipc_selectLocation(std::string merge, double x, double y);
    void handleBroadcastSelect();
    void handleBroadcastSelectLocation();
    void handleJustPainted(Painter_CompositeWidget* sender);
    void filterGather();
    void reloadPlot();
    void handleLmoWidget(QWidget*);
    void handleMapClicked();

private:
    QWidget* createLeftWidget();
    QWidget* createRightWidget();
    std::vector<Painter_CompositeWidget*> plots() const;
    // The selections of other windows are followed only in the map's select mode and for this
    // merge's own gather order.
    bool follows(const std::string& merge, const char* order) const;
};

} // namespace Velmora
