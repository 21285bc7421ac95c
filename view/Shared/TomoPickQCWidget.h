#pragma once

// What the pick quality-control windows of the VNS and AANS workbenches share: the first breaks
// of the shot or station chosen on the map (or announced by another window of the merge) against
// the times the model predicts, in an offset window, with an optional pick shift and linear
// moveout, beside the prediction error against offset and azimuth and the ray's deepest point.
// Predictions are made again only when the gather, the offsets or the prediction options change;
// the pick version, the shift and the moveout only replot. Chain: map click -> reload (model
// tables) -> filter (offsets and predictions) -> plot. Each window adds its own prediction
// options and predictions; it builds the columns itself (build()) once its own members exist.

#include <QColor>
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
class GridLayoutWidget;
class Model_Base;
class Painter_CompositeWidget;
class Program_Merge;
class RefractionMapWidget;
class SliderParameter_Double;

class TomoPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    ~TomoPickQCWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    RefractionMapWidget* m_map = nullptr;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QCheckBox* m_shotResidual = nullptr;
    QCheckBox* m_stationResidual = nullptr;
    QCheckBox* m_gaussSeidel = nullptr;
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

    // How often the window predicted times along the model (tests follow replot and predict by it).
    int m_predictions = 0;

public slots:
    virtual void reload_current_object();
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

protected:
    // The model is the window's own, seen through its base; maxOffset is the offset window's
    // default end.
    TomoPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_Base> model, const QString& maxOffset);
    // The columns and the merge's selection signals; the window calls it from its constructor.
    void build();
    // Another object of the same model from now on (one read again); the next reload uses it.
    void setModelBase(std::shared_ptr<Model_Base> model);

    // A predicted time series of the window beside "Predicted": its column, the difference
    // column, and the colour of both.
    struct Series {
        std::string predicted;
        std::string difference;
        QColor colour;
    };
    // The window's prediction options in the controls grid from the row given; the next free row.
    virtual int addPredictionOptions(GridLayoutWidget* grid, int row) = 0;
    // The model's predictions into the filtered gather: ("Trace", "Predicted") and ("Trace",
    // "MaxDepth") at least.
    virtual void predict(const std::shared_ptr<Gather>& filtered) = 0;
    // The pick column to show, given the combo's; false: nothing is drawn.
    virtual bool shownPick(Gather& display, std::string& pick) = 0;
    // The further predicted series drawn at this replot.
    virtual std::vector<Series> extraSeries() const { return {}; }

    // The map gets the model after its overlays are rebuilt instead of before.
    bool m_overlaysBeforeModel = false;

private:
    QWidget* createLeftWidget();
    QWidget* createRightWidget();
    std::vector<Painter_CompositeWidget*> plots() const;

    std::shared_ptr<Model_Base> m_modelBase;
    QString m_maxOffsetDefault;
};

} // namespace Velmora
