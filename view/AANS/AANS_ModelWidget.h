#pragma once

// The AANS workbench: one AANS tomography model of the open merge as a title, the model's
// analysis window and a tab of sub-windows (map, profile, pick quality control, geometry tools)
// that share the one model object. The map shows a 2-D grid, a depth slice, a level, the
// difference of two levels of a 3-D array, or the geometry tables, with the merge's analysis
// locations, the shared profile line and the selection polygon on top; the right column shows the
// vertical velocity profile under the cursor and the map's colour histogram. A change reported by
// the analysis window refreshes the combos and the profile window; the map waits for its next
// reload. The model is read on a worker, into an object of its own, and handed to the merge and
// the window on the interface thread: until opened() the window shows its title and a greyed bar,
// and may be closed. A model the merge holds, whose folder is as it was read, is taken as it is.
// "Reload all data" reads the model again the same way, the window greyed meanwhile, and every
// window of the model takes what it read. A work saved from another window of the model redraws
// this one whole (combos, history, profile, map), whether it left the object this window holds or
// gave another. While an import or a reload of the model runs, from this window or another, the
// window's controls are greyed and its row says what it waits for. A model that cannot be opened
// leaves a window with its title and one line saying so, and every slot idle.

#include "Shared/ModelWork.h"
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
    // True until the model's reading has ended (opened, or found unopenable).
    bool opening() const { return m_opening; }
    // True while "Reload all data" reads the model again.
    bool reading() const { return m_reading; }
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

signals:
    // The model's reading ended: the window is built, or says the model could not be opened.
    void opened();
    // A reading of "Reload all data" ended: the window shows the model read, or the one before
    // when it could not be read.
    void reloaded();
    // The analysis row made a model: the lists of models are to be read again.
    void reloadModelList();

public slots:
    void clear_polygon();
    void handleDataModified();
    void handleProfileModified();
    void handleDatabaseModified();
    // Another window of the model read it again, or a work changed the object this window holds:
    // this one shows that object from now on, its combos, history, profile and map drawn again.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& model) override;
    // "Reload all data": the model read again on a worker, then shown in every part of the window
    // and in every other window of the model. Also once the model was found saved by another
    // window or job since it was read (an edit or an import refused for it).
    void reloadAllModelData() override;
    // The combos filled again from the model the window holds.
    void reloadCombos() override;
    void handleUIH_LineDrag(UIH* sender) override;
    void handleUIH_Polygon(UIH* sender) override;

private:
    // What the opening's worker made beside the model.
    struct Opening;
    // On the interface thread once the worker ended (a null model: it could not be opened).
    void finishOpening(const Opening& opening);
    void finishReading(std::shared_ptr<AANS_Model> model, const std::string& why);
    // The window and its sub-windows show this model from now on.
    void installModel(const std::shared_ptr<AANS_Model>& model);
    QWidget* createLeftWidget(int64_t memory, double coverageArea);

    bool m_opening = true;
    bool m_reading = false;
    // While this window announces what it read: it has drawn that itself.
    bool m_announcing = false;
    // The greyed bar shown while the model is read.
    QWidget* m_openPanel = nullptr;

    std::shared_ptr<Model_Base> baseModel() const override;
    TomoPickQCWidget* pickWindow() const override;
    TomoAnalysisWidget* analysisRow() const override;
    void enableVolumeControls() override;
    void reloadControls() override;
    std::shared_ptr<Array_Float_2D> volumeValues(std::string& captureName) override;
    std::string mapCaptureFolder() override;
    void addMapOverlays() override;
};

} // namespace Velmora
