#pragma once

// The vertical profile window: the velocity-depth profiles that the merge's models stored, up to
// twelve rows of model and collection at once, beside an uphole survey location, a velocity
// curve from a LAS sonic log and a profile from a CSV file. The user picks the position on a map
// of the merge's shots and stations; the first row that finds a profile within 2000 moves the
// position onto it. Profiles and files are read, never written.

#include <QSplitter>

#include <limits>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace Velmora {

class ColorPicker;
class ComboStringList;
class FileSelectorWidget_Grid;
class KeyClickUIH;
class MouseClickUIH;
class PR_Points;
class Painter_CompositeWidget;
class Program_Merge;
class SimpleTableWidget;
class Table;
class UIH;
class UpholeSelectionWidget;
class UpholeSurvey;
class VerticalProfileWidget_Select;
class WellLogParser;

class VerticalProfileWidget : public QSplitter {
    Q_OBJECT
public:
    explicit VerticalProfileWidget(std::shared_ptr<Program_Merge> merge);
    ~VerticalProfileWidget() override;

    QWidget* createLeftWidget();
    QWidget* createLeftTopWidget();
    QWidget* createLeftBottomWidget();
    QWidget* createCenterWidget();
    QWidget* createRightWidget();
    // Selects the uphole location nearest to the point; false without a survey.
    bool uphole_tryToSelect(double x, double y);

    std::shared_ptr<Program_Merge> m_merge;
    Painter_CompositeWidget* m_profilePlot = nullptr;
    Painter_CompositeWidget* m_mapPlot = nullptr;
    std::vector<VerticalProfileWidget_Select*> m_selectors;
    // Unset (NaN) until the first click or P: rows switched on draw nothing before it.
    double m_selX = std::numeric_limits<double>::quiet_NaN();
    double m_selY = std::numeric_limits<double>::quiet_NaN();
    std::shared_ptr<PR_Points> m_profileMarkers;
    std::shared_ptr<MouseClickUIH> m_mapClickUIH;
    std::shared_ptr<KeyClickUIH> m_mapKeyUIH;
    FileSelectorWidget_Grid* m_csvFile = nullptr;
    QCheckBox* m_showCSV = nullptr;
    QLineEdit* m_csvEasting = nullptr;
    QLineEdit* m_csvNorthing = nullptr;
    SimpleTableWidget* m_csvTableWidget = nullptr;
    std::shared_ptr<Table> m_csvTable;
    UpholeSelectionWidget* m_upholeSelect = nullptr;
    QCheckBox* m_showUphole = nullptr;
    SimpleTableWidget* m_upholeTable = nullptr;
    std::shared_ptr<UpholeSurvey> m_uphole;
    std::shared_ptr<WellLogParser> m_lasParser;
    FileSelectorWidget_Grid* m_lasFile = nullptr;
    QLineEdit* m_wellEasting = nullptr;
    QLineEdit* m_wellNorthing = nullptr;
    SimpleTableWidget* m_wellInfo = nullptr;
    SimpleTableWidget* m_curveInfo = nullptr;
    ComboStringList* m_sonicCombo = nullptr;
    QCheckBox* m_computeVel = nullptr;
    QLineEdit* m_scalarEdit = nullptr;
    QLineEdit* m_smoothEdit = nullptr;
    QLineEdit* m_thicknessEdit = nullptr;
    ColorPicker* m_lineColour = nullptr;

public slots:
    void csv_load_file();
    void reloadUpholeDataTable();
    void handleLASChanged();
    void well_reloadInfo();
    void well_loadComputedCurve();
    void upholeChanged();
    void reloadMapPlot();
    void handleMapClickUIH(UIH* sender);
    void handleKeyClickUIH(UIH* sender);
    void reloadModels();
    void reloadAll();
    void handleProfile();
    void handleMapClick(double x, double y);
};

} // namespace Velmora
