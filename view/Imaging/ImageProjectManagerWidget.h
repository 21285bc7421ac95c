#pragma once

// The top-level window of one image project: its stacks, velocity volumes and gather sets listed
// from the project's folders (a volume without a non-empty "/store.bin" is left out), its bin grid
// as a map coloured by a stack's grid attribute, the three image viewers opened in windows of
// their own (children of this one, sharing its project object), velocity clones and the SEG-Y
// imports. Stack and velocity imports read and write on a worker, the window greyed with a line
// counting the traces as they are read and then the volume's files as they are written, and
// end with a message of what was kept (and, for a file that ends inside a trace, where it ends)
// or why nothing was; the gather import is a job. A typed name that is not a single folder name
// is refused, and an existing volume is replaced only after the user agreed, told first of a file
// cut short. A clone copies on a worker too, the window greyed with a count of the files copied,
// and is refused while an import of this program writes its source or target.

#include <QSplitter>

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QListWidget;
class QProgressBar;

namespace Velmora {

class ComboStringList;
class Grid3D;
class PR_Grid3D;
class Painter_CompositeWidget;
class Project_Image;
class SimpleTableWidget;
class Table;

class ImageProjectManagerWidget : public QSplitter {
    Q_OBJECT
public:
    ImageProjectManagerWidget(const std::string& dataPath, const std::string& imageName);
    ~ImageProjectManagerWidget() override;

    QListWidget* m_info = nullptr;
    SimpleTableWidget* m_gatherTableWidget = nullptr;
    std::shared_ptr<Table> m_gatherTable;
    int64_t m_gatherName = -1;
    SimpleTableWidget* m_stackTableWidget = nullptr;
    std::shared_ptr<Table> m_stackTable;
    int64_t m_stackName = -1;
    SimpleTableWidget* m_velocityTableWidget = nullptr;
    std::shared_ptr<Table> m_velocityTable;
    int64_t m_velocityName = -1;
    Painter_CompositeWidget* m_map = nullptr;
    ComboStringList* m_comboStack = nullptr;
    ComboStringList* m_comboAttribute = nullptr;
    std::shared_ptr<Grid3D> m_stackGrid;
    std::shared_ptr<PR_Grid3D> m_cursor;
    std::shared_ptr<Project_Image> m_project;
    // Hidden but while a stack or velocity import works (the traces it has read, then the files it
    // has written) or a clone copies (its files copied).
    QProgressBar* m_progress = nullptr;

    // True from an accepted stack or velocity import or velocity clone until its message shows.
    bool importing() const { return m_importing; }

public slots:
    void gather_reload();
    void gather_open();
    void gather_new_segy();
    void stack_reload();
    void stack_open();
    void stack_new_segy();
    void velocity_reload();
    void velocity_open();
    void velocity_new_segy();
    void velocity_clone();
    void reload_map_plot();
    void reload_map_stack_combo();
    void handle_map_stack_combo();
    void handle_map_attribute_combo();
    void ipc_mouseMove_XY(double x, double y);

private:
    QWidget* createLeft();
    QWidget* createMiddle();
    // The volume named in the selected row of a table, or empty when no row is selected.
    std::string selectedName(SimpleTableWidget* widget, const std::shared_ptr<Table>& table, int64_t column);
    // A new main window, child of this one, around the viewer.
    void showViewer(QWidget* viewer, const QString& title);
    // What a stack or velocity import is given once its dialog was accepted and checked.
    struct ImportRequest {
        bool velocity = false;
        std::string segy;
        std::string map;
        std::string units;
        std::string name;
        double first = 0;
        double interval = 4;
        int decimation = 1;
        // The file's whole traces, as its check read it, and the trace that a cut file ends
        // inside where the user agreed to replace a volume with it (0: none).
        int64_t traces = 0;
        int64_t cutTraceAgreed = 0;
        void fill(std::string segyPath, std::string mapPath, std::string unitsText, std::string volumeName,
                  double firstSample, double sampleInterval)
        {
            segy = std::move(segyPath);
            map = std::move(mapPath);
            units = std::move(unitsText);
            name = std::move(volumeName);
            first = firstSample;
            interval = sampleInterval;
        }
    };
    // The import on a worker, then the table reloaded and what it made said (or why not).
    void startImport(const ImportRequest& request);
    // A work on the project's volumes on a worker, the window greyed with the bar that show fills
    // (looked at every 50 ms); at its end the mark is let go and, only if the window still
    // exists, the bar hidden and done handed what the work threw ("" when it threw nothing).
    void startVolumeWork(std::function<void()> show, std::shared_ptr<void> mark, std::function<void()> work,
                         std::function<void(const QString& thrown)> done);

    bool m_importing = false;
};

} // namespace Velmora
