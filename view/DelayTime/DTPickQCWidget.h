#pragma once

// The pick quality-control window of the delay-time workbench: for the shot or station chosen on
// its map (or announced by another window of the merge) it plots the uphole-corrected picks (red)
// and the model's predicted times (blue) against offset, the error against offset and azimuth,
// draws the gather's spider on the map, and hands the gather to the geometry window. Chain: map
// click -> reload (tables and uphole correction) -> filter (branches and prediction) -> plot.

#include <QSplitter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class DelayTimeGeometryWidget;
class Gather;
class Model_DT;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;

class DTPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    DTPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);
    ~DTPickQCWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    RefractionMapWidget* m_map = nullptr;
    // The map's own gather of the selected shot or station.
    std::shared_ptr<Gather> m_currentObject;
    // Clone of it with uphole-corrected picks.
    std::shared_ptr<Gather> m_rawGather;
    // Clone of the raw gather with traces of a branch only, carrying the predictions: what is drawn.
    std::shared_ptr<Gather> m_filteredGather;
    Painter_CompositeWidget* m_gatherPlot = nullptr;
    Painter_CompositeWidget* m_errorOffsetPlot = nullptr;
    Painter_CompositeWidget* m_errorAzimuthPlot = nullptr;
    ComboStringList* m_pickCombo = nullptr;
    QCheckBox* m_anisotropy = nullptr;
    DelayTimeGeometryWidget* m_geometry = nullptr;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

signals:
    // A pick version chosen here or in the geometry correction could not be saved (the model
    // holds another save than its folder): the model is to be read again.
    void readAgain();

public slots:
    void reload_current_object();
    // The model's pick version shown here and in the geometry correction; the plots reload when
    // it changed.
    void followPickVersion();
    // The user chose a version in this window's combo or the geometry correction's.
    void handlePickVersion();
    void handleGeometryPickVersion();
    void ipc_selectShot(std::string merge, int64_t id);
    void ipc_selectStation(std::string merge, int64_t id);
    void ipc_selectLocation(std::string merge, double x, double y);
    void handleBroadcastSelect();
    void handleBroadcastSelectLocation();
    void handleJustPainted(Painter_CompositeWidget* sender);
    void filterGather();
    void reloadPlot();
    void handleMapClicked();

private:
    QWidget* createLeftWidget();
    QWidget* createCentreWidget();
    QWidget* createRightWidget();
    std::string pickName() const;
};

} // namespace Velmora
