#pragma once

// The AANS workbench: one AANS tomography model of the open merge as a title, the model's
// analysis window and a tab of sub-windows (map, profile, pick quality control, geometry tools)
// that share the one model object. The map shows a 2-D grid, a depth slice, a level, the
// difference of two levels of a 3-D array, or the geometry tables, with the merge's analysis
// locations, the shared profile line and the selection polygon on top; the right column shows the
// vertical velocity profile under the cursor and the map's colour histogram. A change reported by
// the analysis window refreshes the combos and the profile window; the map waits for its next
// reload. A model that cannot be opened leaves a window with its title and one line saying so.

#include "Shared/TomoMapWidget.h"

#include <cstdint>
#include <memory>
#include <string>

class QLineEdit;
class QRadioButton;

namespace Velmora {

class AANS_AnalysisWidget;
class AANS_Model;
class AANS_PickQCWidget;
class AANS_ProfileWidget;
class Array_Float_1D;
class ComboStringList;
class Program_Merge;

class AANS_ModelWidget : public TomoMapWidget {
    Q_OBJECT
public:
    AANS_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~AANS_ModelWidget() override;

    std::shared_ptr<AANS_Model> model() const { return m_model; }
    void vertProfile(double x, double y) override;

    static constexpr int ProfileSamples = 200;

    std::shared_ptr<AANS_Model> m_model;

    AANS_AnalysisWidget* m_analysisWidget = nullptr;
    AANS_ProfileWidget* m_profileWidget = nullptr;
    AANS_PickQCWidget* m_pickQCWidget = nullptr;

    // ---- volume display types -----------------------------------------------------------------
    QRadioButton* m_radDepth = nullptr;
    ComboStringList* m_comboDepthVolume = nullptr;
    QLineEdit* m_depth = nullptr;
    QRadioButton* m_radElevation = nullptr;
    ComboStringList* m_comboElevationVolume = nullptr;
    ComboStringList* m_comboElevation = nullptr;
    QRadioButton* m_radDifference = nullptr;
    ComboStringList* m_comboDifferenceVolume = nullptr;
    ComboStringList* m_comboFirst = nullptr;
    ComboStringList* m_comboSecond = nullptr;

    // The vertical profile's samples, made at the first profile and reused.
    std::shared_ptr<Array_Float_1D> m_profileElevations;
    std::shared_ptr<Array_Float_1D> m_profileValues;

public slots:
    void clear_polygon();
    void handleDataModified();
    void handleProfileModified();
    void handleDatabaseModified();
    void reloadAllModelData();
    void reloadCombos() override;
    void handleUIH_LineDrag(UIH* sender) override;
    void handleUIH_Polygon(UIH* sender) override;

private:
    QWidget* createLeftWidget();

    std::shared_ptr<Model_Base> baseModel() const override;
    TomoPickQCWidget* pickWindow() const override;
    void enableVolumeControls() override;
    void reloadControls() override;
    std::shared_ptr<Array_Float_2D> volumeValues(std::string& captureName) override;
    std::string mapCaptureFolder() override;
    void addMapOverlays() override;
};

} // namespace Velmora
