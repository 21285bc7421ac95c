#pragma once

// The "MASW inversion test" window: inverts the active shot's picks into a layered
// shear-velocity model in process (on a worker thread, the window disabled meanwhile, on an
// inversion of its own that is handed over when it ends; the plot draws the last one handed over
// until then), shows
// the model against an optional VNS profile at the shot, its layer table and the inversion's
// log, and publishes the predicted curves of modes 0 and 1 to the project for the dispersion
// windows (message 1). "Perform batch inversion" starts the same inversion of every shot as the
// job "SWI_InversionBatch" under a checked analysis name; the window never waits for it.

#include <QSplitter>

#include <exception>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Velmora {

class ColorLabel;
class ElapsedTimer;
class ModelOpenNotice;
class ComboStringList;
class PR_Points;
class Painter_CompositeWidget;
class Program_Merge;
class SWI_Inversion;
class SWI_Math;
class SWI_Model;
class SimpleTableWidget;

class SWI_InversionWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_InversionWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                        std::shared_ptr<SWI_Math> workspace);
    ~SWI_InversionWidget() override;

    // The predicted curve of one mode of the last solution (frequency, velocity in project units),
    // or as (frequency, wavenumber in cycles per project unit); empty without a solution.
    std::shared_ptr<PR_Points> get_pr_fv(int mode);
    std::shared_ptr<PR_Points> get_pr_fk(int mode);
    // Adds the VNS velocity profile at the active shot when asked for; true when it did.
    bool load_tomo_pr();
    // Whether a run started here has not been handed over yet.
    bool running() const { return m_running; }

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    std::shared_ptr<SWI_Inversion> m_inversion;
    bool m_initialising = false;
    bool m_solution = false;
    static constexpr int MaxLayers = 10;

    QComboBox* m_layerCount = nullptr;
    QComboBox* m_maxMode = nullptr;
    QLineEdit* m_totalThickness = nullptr;
    QCheckBox* m_allowThickness = nullptr;
    QLineEdit* m_minFrequency = nullptr;
    QLineEdit* m_maxFrequency = nullptr;
    QLineEdit* m_poisson = nullptr;
    QLineEdit* m_density = nullptr;
    QLineEdit* m_edgeWeight = nullptr;
    QLineEdit* m_edgeRange = nullptr;
    QLineEdit* m_velocityStep = nullptr;
    QPushButton* m_run = nullptr;
    ColorLabel* m_error = nullptr;
    QPushButton* m_batch = nullptr;
    SimpleTableWidget* m_table = nullptr;
    QListWidget* m_log = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    QCheckBox* m_showVNS = nullptr;
    ComboStringList* m_vnsModels = nullptr;
    // Why the chosen VNS model is not drawn yet: another run holds it (read again until it opens).
    ModelOpenNotice* m_vnsOpen = nullptr;
    QCheckBox* m_showAANS = nullptr;
    ComboStringList* m_aansModels = nullptr;

signals:
    void modified();

public slots:
    void inversion();
    void inversion_batch();
    void reload_tomo();
    void reload_velocity_plot();
    void handle_layer_count();
    void handle_allow_thickness();

private:
    bool feet() const;
    double conversion() const;
    void log(const QString& line);
    std::shared_ptr<PR_Points> predicted(int mode, bool wavenumber);
    // On the interface thread, once a run has ended: its inversion becomes the window's.
    void takeInversion(const std::shared_ptr<SWI_Inversion>& done, std::exception_ptr failure, ElapsedTimer& timer);

    bool m_running = false;
};

} // namespace Velmora
