#pragma once

// The VNS workbench: one VNS tomography model of the open merge as a title, the model's analysis
// window and a tab of sub-windows (map, pick quality control, geometry tools, profile) that share
// the one model object. The map shows a 2-D grid, a plane of a 3-D array or the geometry tables,
// with the shared profile line and selection polygon on top; the right column shows the vertical
// velocity profile under the cursor and the map's colour histogram. The model is read on a worker:
// until opened() the window shows its title and a greyed bar, and may be closed. A model that
// cannot be opened leaves a window with its title and one line saying so, and every slot idle.

#include "Shared/TomoMapWidget.h"

#include <mutex>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Velmora {

class ComboStringList;
class Program_Merge;
class TomoVNS;
class VNSAnalysisWidget;
class VNSPickQCWidget;
class VNSProfileWidget;

class VNSMapWidget : public TomoMapWidget {
    Q_OBJECT
public:
    VNSMapWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~VNSMapWidget() override;

    std::shared_ptr<TomoVNS> model() const { return m_model; }
    // True until the model's reading has ended (opened, or found unopenable).
    bool opening() const { return m_opening; }

    std::shared_ptr<TomoVNS> m_model;

    VNSAnalysisWidget* m_analysisWidget = nullptr;
    VNSPickQCWidget* m_pickQCWidget = nullptr;
    VNSProfileWidget* m_profileWidget = nullptr;

    // ---- volume display type and HTI overlay ----------------------------------------------------
    QRadioButton* m_rad3D = nullptr;
    ComboStringList* m_combo3D = nullptr;
    ComboStringList* m_comboDepth = nullptr;
    QCheckBox* m_showHTI = nullptr;
    QLineEdit* m_vectorLength = nullptr;

signals:
    // The model's reading ended: the window is built, or says the model could not be opened.
    void opened();

public slots:
    void handleDataModified();
    void handleDatabaseModified();
    void reloadAllModelData();
    void vertProfile(double x, double y) override;
    void handleTabs(int);
    void clearPolygon();
    void clearProfile();
    void reloadCombos() override;
    void handleUIH_LineDrag(UIH* sender) override;
    void handleUIH_Polygon(UIH* sender) override;

private:
    QWidget* createLeftWidget();
    // On the interface thread once the worker read the model (null: it could not be opened).
    void finishOpening(std::shared_ptr<TomoVNS> model);
    // What "Reload all data" reads again; the worker's first read at opening is the same.
    static void readModelData(TomoVNS* model);
    // Held while a model is read for a window and while a window is built on it.
    static std::mutex& openingReads();
    void fillCombos();

    bool m_opening = true;
    // The greyed bar shown while the model is read.
    QWidget* m_openPanel = nullptr;

    std::shared_ptr<Model_Base> baseModel() const override;
    TomoPickQCWidget* pickWindow() const override;
    void enableVolumeControls() override;
    void reloadControls() override;
    // With "Show HTI vectors": the fast directions of the depth level chosen for volumes.
    void addMapOverlays() override;
    std::shared_ptr<Array_Float_2D> volumeValues(std::string& captureName) override;
    std::string mapCaptureFolder() override;
    void segmentEdited(double x1, double y1, double x2, double y2) override;
};

} // namespace Velmora
