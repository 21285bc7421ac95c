#pragma once

// The window that trains a new neural first-break picking model on the picks of up to 40
// merges. Start saves the options in the per-user defaults ("SorvaneTraining"), hands a copy to
// the data library's training job and runs it on one extra thread of this process; a timer polls
// the job every 2 seconds for its state, progress, running training error and test error.
// Closing or destroying the window during a run stops the job and joins its thread first.

#include "Shared/Base/ElapsedTimer.h"

#include <QSplitter>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DataStore;
class PR_Points;
class Painter_CompositeWidget;
class SorvaneModelWidget;
class SorvaneTraining;

class SorvaneTrainingWidget : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kRows = 40;

    SorvaneTrainingWidget();
    ~SorvaneTrainingWidget() override;

    std::shared_ptr<DataStore> m_options;
    SorvaneModelWidget* m_modelWidget = nullptr;
    QLineEdit* m_leEpochCount = nullptr;
    QLineEdit* m_leThreadCount = nullptr;
    QLineEdit* m_leNewModelName = nullptr;

    std::vector<ComboStringList*> m_cmbMerge;
    std::vector<QLabel*> m_labelShotCount;
    std::vector<QLineEdit*> m_lePercent;
    std::vector<QLineEdit*> m_leTrain;
    std::vector<QLineEdit*> m_leTest;
    std::vector<ComboStringList*> m_cmbPick;
    std::vector<ComboStringList*> m_cmbMoveoutMethod;
    std::vector<ComboStringList*> m_cmbMoveoutModel;

    std::vector<std::string> m_catalogueText;
    std::vector<std::string> m_catalogueName;
    std::vector<std::string> m_catalogueRoot;

    std::unique_ptr<SorvaneTraining> m_job;
    std::thread m_thread;
    ElapsedTimer m_stopwatch;

    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<PR_Points> m_curve;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    ColorLabel* m_status = nullptr;
    QProgressBar* m_epochBar = nullptr;
    QProgressBar* m_shotBar = nullptr;
    QLabel* m_testError = nullptr;
    QTimer m_timer;
    bool m_building = true;

public slots:
    void handleMoveout(int row);
    void setVisible();
    void handleTimer();
    void handleMergeName();
    void saveOptions();
    void handleMoveoutMethod();
    void startTraining();
    void stopTraining();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Stops a running training and joins its thread; nothing when no thread is held.
    void endTraining();
    QWidget* createLeft();
    QWidget* createRight();
    QWidget* createMergeGrid();
    int rowOfSender(const std::vector<ComboStringList*>& column) const;
};

} // namespace Velmora
