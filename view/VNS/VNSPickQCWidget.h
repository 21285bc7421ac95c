#pragma once

// The pick quality-control window of the VNS workbench: the first breaks of the shot or station
// chosen on its map (or announced by another window of the merge) against the times the model
// predicts, in an offset window, with an optional pick shift and linear moveout, beside the
// prediction error against offset and azimuth and the ray's deepest point. Predictions are made
// again only when the gather, the offsets or the prediction options change; the pick version,
// the shift and the moveout only replot. Chain: map click -> reload (model tables) -> filter
// (offsets and prediction) -> plot.

#include <QSplitter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;
class Gather;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class SliderParameter_Double;
class TomoVNS;

class VNSPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);
    ~VNSPickQCWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_model;
    RefractionMapWidget* m_map = nullptr;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QCheckBox* m_shotResidual = nullptr;
    QCheckBox* m_stationResidual = nullptr;
    QCheckBox* m_gaussSeidel = nullptr;
    QCheckBox* m_hti = nullptr;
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

    // How often the window predicted times (tests follow replot and predict by it).
    int m_predictions = 0;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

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
