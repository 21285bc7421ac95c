#pragma once

// The uphole manager's content: choose a data root and an uphole survey, create surveys, fill
// them from files, clear them, look at one location (its samples as a table, time against depth
// and interval velocity against depth, with the smoothed method-1 velocity), compute method 1 for
// every location, and map a survey attribute on demand. Only the uphole survey's own calls read
// and write files; nothing of the window's settings is kept.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class MouseClickUIH;
class Painter_CompositeWidget;
class UIH;
class UpholeSurvey;
struct UpholeSurvey_ImportResult;

class UpholeManagerWidget : public QSplitter {
    Q_OBJECT
public:
    // Both texts are accepted and not used: the window needs nothing from its opener.
    UpholeManagerWidget(const std::string& unused1, const std::string& unused2);
    ~UpholeManagerWidget() override;

    // The open survey; empty while none is open.
    std::shared_ptr<UpholeSurvey> m_upholeSurvey;

    ComboStringList* m_pathCombo = nullptr;
    ComboStringList* m_upholeCombo = nullptr;
    std::shared_ptr<MouseClickUIH> m_mapClick;
    bool m_building = false;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_importV1Button = nullptr;
    QPushButton* m_importQuorveButton = nullptr;
    QPushButton* m_importVKQButton = nullptr;
    Painter_CompositeWidget* m_basemap = nullptr;
    Painter_CompositeWidget* m_mapPlot = nullptr;
    Painter_CompositeWidget* m_plotTD = nullptr;
    Painter_CompositeWidget* m_plotVINT = nullptr;
    ColorLabel* m_nameLabel = nullptr;
    ColorLabel* m_infoLabel = nullptr;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_smoothingEdit = nullptr;
    QLineEdit* m_countEdit = nullptr;
    QPushButton* m_computeButton = nullptr;
    ComboStringList* m_attributeCombo = nullptr;
    QLineEdit* m_binEdit = nullptr;
    QLineEdit* m_depthEdit = nullptr;
    QLineEdit* m_depthScalarEdit = nullptr;
    QLineEdit* m_radiusEdit = nullptr;
    QTabWidget* m_rightTabs = nullptr;

public slots:
    void handleMapOptions();
    void handleComputeMethod1();
    void computeMethod1();
    void handleComputeAllMethod1();
    void reloadSelectedChanged();
    void reloadSelectedTable();
    void reloadSelectedPlot_TD();
    void reloadSelectedPlot_VINT();
    void handleMapClick(UIH* sender);
    void clearUpholes();
    void addUpholesV1();
    void addUpholesQuorve();
    void addUpholesVKQ();
    void reloadBasemap();
    void newUpholeSurvey();
    void reloadUpholeList();
    void reloadQuandorPathList();
    void handleQuandorPathCombo();
    void handleUpholeCombo();

private:
    QWidget* createLeftWidget();
    QWidget* createMiddleWidget();
    QWidget* createMapWidget();
    void enableImports();
    // One information box when an import of these files skipped anything or read nothing.
    void reportImport(const UpholeSurvey_ImportResult& result, const std::vector<std::string>& files);
};

} // namespace Velmora
