#pragma once

// The pick quality-control window of the VNS workbench: the first breaks of one shot or station
// gather against the times the model predicts, in an offset window, with an optional pick shift
// and linear moveout, beside the prediction error against offset and azimuth and the ray's
// deepest point. Predictions are made again only when the offsets or the prediction options
// change; the pick version, the shift and the moveout only replot.

#include <QSplitter>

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
class SliderParameter_Double;
class TomoVNS;

class VNSPickQCWidget : public QSplitter {
    Q_OBJECT
public:
    VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);

    // The gather of the object the user chose (what the shot/station map hands over), then its
    // reload.
    void setCurrentObject(std::shared_ptr<Gather> gather);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<TomoVNS> m_model;
    QLineEdit* m_minOffset = nullptr;
    QLineEdit* m_maxOffset = nullptr;
    QCheckBox* m_shotResidual = nullptr;
    QCheckBox* m_stationResidual = nullptr;
    QCheckBox* m_gaussSeidel = nullptr;
    QCheckBox* m_hti = nullptr;
    std::shared_ptr<Gather> m_currentGather;
    std::shared_ptr<Gather> m_rawGather;
    std::shared_ptr<Gather> m_filteredGather;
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
    // The calls made so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reload_current_object();
    void filterGather();
    void reloadPlot();
    void handleLmoWidget(QWidget*);

private:
    std::vector<Painter_CompositeWidget*> plots() const;
};

} // namespace Velmora
