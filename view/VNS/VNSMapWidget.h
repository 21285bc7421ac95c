#pragma once

// The VNS workbench: one VNS tomography model of the open merge as a title, the model's analysis
// window and a tab of sub-windows (map, pick quality control, geometry tools, profile) that share
// the one model object. The map shows a 2-D grid, a plane of a 3-D array or the geometry tables,
// with the shared profile line and selection polygon on top; the right column shows the vertical
// velocity profile under the cursor and the map's colour histogram. A model that another window
// read and whose files have not changed since is taken as it is; otherwise the model is read on a
// worker into an object of the worker's own, handed over (to the merge's cache and this window)
// on the interface thread when the read ends: until opened() the window shows its title and a
// greyed bar, and may be closed. "Reload all data" reads the model again the same way and puts
// what it read into the window's model object on the interface thread. No object a window draws
// from is changed off the interface thread. While a work or a reading of this program has the
// model (ModelWork), from this window or another, the window's controls are greyed and its row
// says what it waits for; a work's result, and every reading of the model, is the object every
// window of the model draws from afterwards, each other window drawn again with it. A model that cannot be opened leaves a window with
// its title and one line saying so, and every slot idle.

#include "Shared/ModelWork.h"
#include "Shared/TomoMapWidget.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace Velmora {

class ComboStringList;
class Program_Merge;
class TomoVNS;
class VNS_ModelRead;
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
    // True while "Reload all data" reads the model again on a worker.
    bool reading() const { return m_readsRunning > 0; }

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
    void reloadAllModelData() override;
    void vertProfile(double x, double y) override;
    void handleTabs(int);
    void clearPolygon();
    void clearProfile();
    void reloadCombos() override;
    void handleUIH_LineDrag(UIH* sender) override;
    void handleUIH_Polygon(UIH* sender) override;
    // Another window's work or reading gave the model another object, or changed the one this
    // window holds: this one shows it from now on, its combos, history, profile and map drawn again.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read) override;

private:
    // The window and its sub-windows show this model object from now on.
    void installModel(const std::shared_ptr<TomoVNS>& model);
    // What a read on a worker hands over.
    struct Read;
    // The "Model description" of the History tab, worked out once from the model as opened.
    struct Description {
        double nodeSpacing = 0;
        int32_t nodesInline = 0;
        int32_t nodesCrossline = 0;
        int32_t nodesVertical = 0;
        int64_t memoryMB = 0;
        double coverageArea = 0;
    };
    // Walks the model's volumes and coverage: on the worker that read the model, or on the
    // interface thread for a model other windows draw from.
    static Description describe(TomoVNS& model);
    QWidget* createLeftWidget(const Description& description);
    // In the turn of the event loop after construction: the model taken as it is, or read.
    void beginOpening();
    // The model read on a worker, once and under its folder's lock (opening: with what the
    // first opening adds), handed over to handOver on the interface thread.
    void startRead(const std::shared_ptr<VNS_ModelRead>& plan, bool opening, std::function<void()> then);
    void handOver(Read& read, bool opening, std::exception_ptr failure, const std::function<void()>& then);
    // On the interface thread once the model is there (null: it could not be opened).
    void finishOpening(std::shared_ptr<TomoVNS> model, const Description& description);
    // Reads the model again on a worker; the combos list what the model holds at once and again
    // once the read is in, then `then` runs.
    void reloadModel(std::function<void()> then);
    void fillCombos();

    bool m_opening = true;
    // The reads of "Reload all data" started so far (only the last one's result is taken) and
    // those not ended yet.
    int m_readsStarted = 0;
    int m_readsRunning = 0;
    // While this window announces what it read: it has drawn that itself.
    bool m_announcing = false;
    // The greyed bar shown while the model is read.
    QWidget* m_openPanel = nullptr;

    std::shared_ptr<Model_Base> baseModel() const override;
    TomoPickQCWidget* pickWindow() const override;
    TomoAnalysisWidget* analysisRow() const override;
    void enableVolumeControls() override;
    void reloadControls() override;
    // With "Show HTI vectors": the fast directions of the depth level chosen for volumes.
    void addMapOverlays() override;
    // Plane k of a volume into an array of the window's own: what another window of the model
    // draws stays as it is.
    std::shared_ptr<Array_Float_2D> volumeValues(std::string& captureName) override;
    std::string mapCaptureFolder() override;
    void segmentEdited(double x1, double y1, double x2, double y2) override;
};

} // namespace Velmora
