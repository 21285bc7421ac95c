#pragma once

// The working window of one density model of a gravity project: two maps of the chosen grid,
// comparison or volume slice, three cross plots around the last map click, the grid profiles
// and the history; its analysis tab imports density points, runs the forward computation and
// starts the inversion test as a job. The window opens its model once and never reads it again;
// the grids it draws are copies, so smoothing never changes a stored grid. A project or model
// that cannot be opened gives an empty window that says so.
// The opening reads the whole model, which grows with it, on a worker: the window shows its
// header and a greyed line "Opening model <name>" meanwhile, every other window of the model
// waits with it and a work asked for meanwhile starts once it has ended (ModelWork's reading);
// opened() is sent once the window holds its model or says it cannot. A model that took a work
// in another window while this one opened is the object this one takes.
// The imports and the forward computation grow with the model and run on workers through the
// model work (ModelWork): the window greyed with a line naming the work and its progress, every
// other window of the model greyed with what it waits for, the rest of the program answering;
// the model takes the result, saved as one set, on the interface thread, and every window of
// the model in the program shares that object from then on, each other window redrawing its
// combos and maps with it (the object it held before included). The window may be closed meanwhile.
// The line then says how the work ended; a work that failed says why in a box. A work's save is
// made only over the save the model was read from: when another window, program or job saved the
// model meanwhile, the box says so and the window reads the model again (on a worker, greyed
// with its line, every window of the model taking the object read).

#include "Shared/BoxLayoutWidget.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QSplitter;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class GravityGridProfileWidgets;
class GravityModel;
class GravityModel_Grid;
class GravityProject;
class Interpolator3D;
class MouseClickUIH;
class MouseMoveUIH;
class Painter_CompositeWidget;
class UIH;

class GravityModelWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    GravityModelWidget(std::shared_ptr<GravityProject> project, const std::string& modelName);

    QWidget* createLeft();
    QSplitter* createRight();

    // One point of an ASCII density file: plain layout (x, y, z, value in fields 1, 2, 4, 5) or
    // the new format (fields 1, 2, 5, 7). False for a line with too few fields or a value not
    // above 0.2; a field that is not a number reads as 0.
    static bool parsePointLine(const std::string& line, bool newFormat, double& x, double& y, double& z, double& v);
    // Adds the points a file gives to the interpolator; the count taken.
    static int readPoints(const std::string& path, bool newFormat, Interpolator3D& points);

    // Whether a work of this program (an import or a forward computation, from any window) has
    // the model now.
    bool working() const;
    // Whether the model is still being read.
    bool opening() const { return m_opening; }
    // The line under the header: the work running and its progress, what the window waits for,
    // or how the window's last work ended; hidden before any.
    QProgressBar* m_workLine = nullptr;

    std::shared_ptr<GravityProject> m_project;
    std::shared_ptr<GravityModel> m_model;
    ColorLabel* m_header = nullptr;
    QTabWidget* m_tabs = nullptr;
    QSplitter* m_mapView = nullptr;
    Painter_CompositeWidget* m_plotRight = nullptr;
    Painter_CompositeWidget* m_plotLeft = nullptr;
    ComboStringList* m_comboGrid1 = nullptr;
    ComboStringList* m_comboGrid2 = nullptr;
    QLineEdit* m_smooth1 = nullptr;
    QLineEdit* m_smooth2 = nullptr;
    ComboStringList* m_comboWindow = nullptr;
    QRadioButton* m_showGrid1 = nullptr;
    QRadioButton* m_showGrid2 = nullptr;
    QRadioButton* m_difference = nullptr;
    QRadioButton* m_differenceNormalized = nullptr;
    QRadioButton* m_crossCorr = nullptr;
    QRadioButton* m_linear = nullptr;
    QRadioButton* m_volumeLayer = nullptr;
    ColorLabel* m_statDifference = nullptr;
    ColorLabel* m_statDifferenceNormalized = nullptr;
    ColorLabel* m_statCrossCorr = nullptr;
    ColorLabel* m_statLinear = nullptr;
    ComboStringList* m_comboVolume = nullptr;
    ComboStringList* m_comboLayer = nullptr;
    GravityGridProfileWidgets* m_profiles = nullptr;
    QLineEdit* m_editSuffix = nullptr;
    QLineEdit* m_editRadius = nullptr;
    ComboStringList* m_comboDensity = nullptr;
    QListWidget* m_history = nullptr;
    std::vector<ComboStringList*> m_gridCombos;
    std::shared_ptr<MouseClickUIH> m_click;
    std::shared_ptr<MouseMoveUIH> m_move;
    double m_mapClickX = 0;
    double m_mapClickY = 0;
    bool m_firstLoad = true;
    std::vector<QCheckBox*> m_crossMap;
    std::vector<ComboStringList*> m_crossX;
    std::vector<ComboStringList*> m_crossY;
    std::vector<Painter_CompositeWidget*> m_crossPlots;
    // The title of the last map drawn.
    QString m_title;

signals:
    // The opening has ended: the window holds its model, or says that it cannot be opened.
    void opened();

public slots:
    void reloadCombos();
    void reloadPlot();
    void reloadCrossPlots();
    void reloadHistory();
    void grid_delete_all_suffix();
    void handleUIH_MouseClick(UIH* sender);
    void handleUIH_MouseMove(UIH* sender);
    void forwardCompute();
    void testInversion();
    void import_ASCII();
    void import_MultiASCII();
    void import_ASCII_Template();
    void import_Model();

private slots:
    // A work on some model began or ended: this window greys and says so while one has its model.
    void handleModelWork(const QString& folder);

private:
    // The window's contents once the model is read (null: it could not be, refusal says why).
    void finishOpening(std::shared_ptr<GravityModel> model, const std::string& refusal);
    void importSingle(bool newFormat);
    // The files of an import read into a draft of the model, which is then filled and saved on a
    // worker (newFormat for the layout of fields). The history lists the files after the attribute
    // name with several files, before it with one.
    void importFiles(const std::vector<std::string>& paths, bool newFormat, const std::string& name, bool multi);
    // The attribute name of an import, or empty after a box for an empty or bad one.
    std::string checkedVolumeName(const QString& name, const QString& title);
    ComboStringList* volumeCombo(bool selectDensity);
    // A work on a draft of the model: `fill` on the worker (the progress shown with `format`,
    // "%v" and "%m" for the counts, `waiting` before any count), then `ended` with the line's
    // words on the interface thread while the window exists. A failure is said in a box titled
    // `title`. False when the work was refused (said).
    using Ended = std::function<QString()>;
    bool startWork(const QString& what, const QString& title, const QString& waiting, const QString& format,
                   std::function<bool(GravityModel& draft, const std::function<void(int64_t, int64_t)>& progress)> fill,
                   Ended ended);
    void showLine(const QString& text, int64_t done, int64_t total);
    // The model of the window from now on (the one every window of the folder shares).
    void takeModel(const std::shared_ptr<GravityModel>& model);
    // The model's folder read again into a new object, which every window of the model takes;
    // one that cannot be read leaves the window on the object it held, its line saying why.
    void readAgain();
    // The model of that folder read on a worker, every window of the model waiting meanwhile
    // (the busy mark names `what`); `read` gets the object, or null and why, while the window exists.
    void readOnWorker(const std::string& path, const std::string& name, const QString& what,
                      std::function<void(std::shared_ptr<GravityModel>, const std::string&)> read);

    // A work started here runs, or the model is being read again: its line is the window's own.
    bool m_ownWork = false;
    bool m_opening = true;
    // "Gravity project: <project>  Model: <model>".
    QString m_heading;
    // Holds the window's place below the line while the model is read.
    QWidget* m_openSpace = nullptr;
    // A model of the folder announced while this window was opening: the one it takes.
    std::shared_ptr<GravityModel> m_announced;
};

} // namespace Velmora
