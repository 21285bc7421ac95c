#pragma once

// One column of the velocity picker's plot row: the window hands it the current analysis
// location and the offset-binned gather, the panel draws its analysis into its column, takes the
// mouse and keys there, and reports changes through analysisSignal(column, axis name, signal
// name of VelocityAnalysisSignals). The base draws nothing; a panel ignores the mouse and keys
// until it has a location and a gather of more than 3 traces.

#include <QColor>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

class QCheckBox;
class QToolButton;

namespace Velmora {

class Array_Float_1D;
class DataStore;
class Gather;
class GatherDisplayWidget;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class Moveout_Array;
class PR_LineCollection;
class Painter_VerticalWidgets;
class PickLocation;
class Semblance;
class SemblanceHotKeyWidget;
class UIH;
class VelocityManager;

class VelPick_Analysis_Base : public QObject {
    Q_OBJECT
public:
    VelPick_Analysis_Base(Painter_VerticalWidgets* plot, int column, std::shared_ptr<VelocityManager> analysis,
                          QToolButton* optionsButton, QCheckBox* mouseCheckBox,
                          std::shared_ptr<DataStore> columnStore, float timeZero, float sampleInterval,
                          int sampleCount);
    ~VelPick_Analysis_Base() override;

    void setPickLocation(std::shared_ptr<PickLocation> location);
    void setBinnedGather(std::shared_ptr<Gather> gather);
    void setAnalysisMethod(const std::string& method);
    // Held within 5 to 200; reruns the panel.
    void setStretchPercent(float percent);
    bool locationDataOK();
    // A curve (velocities along x, times along y) drawn 3 pixels wide under the name, replacing
    // an earlier one; a null array stores an empty entry.
    void overlay_add(const std::string& name, QColor colour, std::shared_ptr<Array_Float_1D> times,
                     std::shared_ptr<Array_Float_1D> velocities, bool performAnalysis);

    // ---- axis and state ---------------------------------------------------------------------
    float m_timeZero = 0;
    float m_sampleInterval = 4;
    int m_sampleCount = 1000;
    float m_stretchPercent = 25;
    std::shared_ptr<DataStore> m_options;
    std::shared_ptr<DataStore> m_columnStore;
    std::string m_analysisMethod = "Eta";
    std::string m_horzAxis;
    std::shared_ptr<VelocityManager> m_analysis;
    QCheckBox* m_mouseCheckBox = nullptr;
    std::shared_ptr<Moveout_Array> m_moveout;
    std::shared_ptr<Semblance> m_semblance;
    QPointer<Painter_VerticalWidgets> m_plot;
    int m_column = 0;
    std::shared_ptr<PickLocation> m_location;
    std::shared_ptr<Gather> m_binnedGather;

    // ---- interaction and overlays -------------------------------------------------------------
    std::shared_ptr<MouseMoveUIH> m_moveUIH;
    std::shared_ptr<MouseClickUIH> m_clickUIH;
    std::shared_ptr<KeyClickUIH> m_keyUIH;
    std::map<std::string, std::shared_ptr<PR_LineCollection>> m_overlays;
    GatherDisplayWidget* m_gatherDisplay = nullptr;
    SemblanceHotKeyWidget* m_hotKeys = nullptr;

signals:
    void analysisSignal(int panelIndex, std::string horzAxis, std::string signal);

public slots:
    void handleOptionButton();
    void handleKeyClick(UIH* sender);
    void handleMouseClick(UIH* sender);
    void handleMouseMove(UIH* sender);

    virtual void handleGatherDisplayWidget() {}
    virtual void openOptionsDialog() {}
    virtual void handleMouseMove(double, double) {}
    virtual void handleLeftClick(double, double) {}
    virtual void handleRightClick(double, double) {}
    virtual void handleMiddleClick(double, double) {}
    virtual void handleKeyClick(double, double) {}
    virtual void performAnalysis() {}

protected:
    // The kind's axis name and its options child of the column store.
    void setHorzAxis(const std::string& name);
    // Empties the column and repaints it, so a panel without data shows nothing.
    void clearColumn();
    int m_lastKey = 0;
};

} // namespace Velmora
