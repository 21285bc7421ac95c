#pragma once

#include <QSplitter>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class Gather;
class MouseClickUIH;
class MoveoutTrendData;
class PR_MoveoutTrendLocations;
class PR_Wiggles;
class Painter_CompositeWidget;
class Segy;
class SegyDictionary;
class ShotParser;
class SliderParameter_Double;
class Table;
class UIH;

// "Define moveout trend": the geometry parser's offset-time trend, edited location by location.
// A map click chooses or creates the current location and loads the nearest shot, shown
// flattened by the location's curve against offset and azimuth; clicks on the offset display and
// an offset/velocity pair add points to the curve. Edits the parser's trend in place.
class ParserTrendWidget : public QSplitter {
    Q_OBJECT
public:
    ParserTrendWidget(std::shared_ptr<MoveoutTrendData> trend, std::shared_ptr<Segy> segy,
                      std::shared_ptr<SegyDictionary> map, std::shared_ptr<ShotParser> shots,
                      std::shared_ptr<Table> shotTable);
    ~ParserTrendWidget() override;

    std::shared_ptr<Gather> loadGather(size_t shotIndex);

    std::shared_ptr<MoveoutTrendData> m_trend;
    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::shared_ptr<ShotParser> m_shotParser;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Gather> m_offsetGather;
    std::shared_ptr<Gather> m_azimuthGather;
    std::shared_ptr<Gather> m_flatOffset;
    std::shared_ptr<Gather> m_flatAzimuth;
    std::shared_ptr<Gather> m_flatAzimuthLimited;
    std::shared_ptr<PR_Wiggles> m_offsetWiggles;
    std::shared_ptr<PR_Wiggles> m_azimuthWiggles;
    std::shared_ptr<PR_MoveoutTrendLocations> m_locations;
    std::shared_ptr<MouseClickUIH> m_mapClick;
    std::shared_ptr<MouseClickUIH> m_trendClick;

    QLineEdit* m_spacingEdit = nullptr;
    QLineEdit* m_separationEdit = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
    QLineEdit* m_velocityEdit = nullptr;
    QCheckBox* m_applyBox = nullptr;
    SliderParameter_Double* m_azimuth = nullptr;
    SliderParameter_Double* m_magnitude = nullptr;
    QLineEdit* m_minOffsetEdit = nullptr;
    QLineEdit* m_maxOffsetEdit = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    Painter_CompositeWidget* m_offsetPlot = nullptr;
    Painter_CompositeWidget* m_azimuthPlot = nullptr;

public slots:
    void eventEater();
    void applyMoveout();
    void applyFilter();
    void handleSlider(QWidget* sender);
    void reloadTrendPlot();
    void reloadBasemap();
    void handleAddSet();
    void handleMapClick(UIH* sender);
    void handleTrendClick(UIH* sender);
    void handleClearTrend();

private:
    // Removes the current location's points near the offset and adds (offset, time).
    void addPoint(double offset, double time);
};

} // namespace Velmora
