#pragma once

// The delay-time workbench: one delay-time model of the open merge as a title, the model's
// command bar and a tab of sub-windows that share the one model object. It reloads them in a
// fixed order when the model changes (the bar's signals, the stack window's signal, a finished
// job of this merge and model), clones the model into a new one (on a worker, the window greyed
// with the clone's line) and captures itself. A model that cannot be opened leaves a window with
// its title and one line saying so, and every slot idle; so does a model found deleted by another
// window or job when the window reads it again.

#include "Shared/BoxLayoutWidget.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QProgressBar;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class DTPickQCWidget;
class DataStore;
class DelayTimeAnalysisWidgets;
class DelayTimeMapWidget;
class DelayTimeMultiProfileWidget;
class DelayTimeProfileWidget;
class GeometryWidget_Difference;
class ModelOpenNotice;
class Model_DT;
class Program_Merge;
class ScreenCapper;
class ShotReceiverStackWidget;

class DelayTimeWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    DelayTimeWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    ~DelayTimeWidget() override;

    // The window's capture of itself, made on the first call.
    std::shared_ptr<ScreenCapper> screenCapper();
    std::shared_ptr<Model_DT> model() const { return m_dt; }

    std::shared_ptr<Program_Merge> m_merge;
    std::string m_modelName;
    std::shared_ptr<Model_DT> m_dt;
    ColorLabel* m_title = nullptr;
    QTimer m_timer;
    DelayTimeAnalysisWidgets* m_analysisWidget = nullptr;
    // Says who holds the model's folder while a reading again waits for another run, and reads again.
    ModelOpenNotice* m_readNotice = nullptr;
    DelayTimeMapWidget* m_mapWidget = nullptr;
    DTPickQCWidget* m_pickQCWidget = nullptr;
    ShotReceiverStackWidget* m_stackWidget = nullptr;
    QTabWidget* m_tabs = nullptr;
    DelayTimeProfileWidget* m_profileWidget = nullptr;
    DelayTimeMultiProfileWidget* m_multiProfileWidget = nullptr;
    GeometryWidget_Difference* m_differenceWidget = nullptr;
    std::vector<DelayTimeProfileWidget*> m_profiles;
    // The window's one line once its model was found deleted (null until then).
    ColorLabel* m_deleted = nullptr;
    // A clone's progress while it runs, then its end.
    QProgressBar* m_cloneLine = nullptr;

signals:
    void cloned();
    void new_model_created(std::string name);

public slots:
    void show_suggestions();
    void handleTimer();
    void clone();
    void handleFileSystemWatcher(QString path);
    void ipc_handle_message(std::shared_ptr<DataStore> ds);
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void ipc_shotMoved(int64_t id);
    void ipc_stationMoved(int64_t id);
    void handlePickerWidgetMod(int index);
    void handleStackUpdates();
    void handleTab(int);
    void handleShotSelected(qlonglong id);
    void handleStationSelected(qlonglong id);
    void handleShotMoved(int64_t id);
    void handleStationMoved(int64_t id);
    void handleGeometryReset();
    void handleUDPWrapper(std::shared_ptr<DataStore> ds);
    void handleDatabaseModified();
    void reloadAllModelData();
    void handleBranchChanged();
    void handleInterAppMessage(std::shared_ptr<DataStore> tree);
    void iam_delayTimeModified(std::string project, std::string model);
    void handleDTFinished(QString project, QString model);

private:
    void reloadMap(bool withHistory);
    // The model's folder is gone: the window drops the model and its parts and says so.
    void showDeleted();
    void printStep(const char* mark);
    void showCloneLine(const QString& text, int64_t done, int64_t total);
    // Bytes a clone's worker copied of its total, read by the window's line.
    struct CloneCounts {
        std::atomic<int64_t> done{0};
        std::atomic<int64_t> total{0};
    };

    std::shared_ptr<ScreenCapper> m_screenCapper;
};

} // namespace Velmora
