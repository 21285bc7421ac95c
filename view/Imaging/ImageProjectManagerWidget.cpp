/*
 * Builds and drives the window of one image project: tabs of volume tables beside a map of the bin
 * grid. Volume names come from the shared Project_Image; each reload turns them into a fresh Table
 * by reading every volume's store, and the open and clone actions take their volume from the row
 * clicked there. The map follows a chain: the stack list fills the stack combo, the chosen stack's
 * grid file fills the attribute combo, and the plot is then rebuilt from both. One cross-hair
 * object outlives these rebuilds and is moved by mouse messages. Panels must exist before the
 * first reload, because reloads write straight into their widgets. Cloning is the slow step here,
 * so it runs on a worker and reports back through shared state.
 */
#include "Imaging/ImageProjectManagerWidget.h"

#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/ImageGatherViewerWidget.h"
#include "Imaging/ImageStackManagerWidget.h"
#include "Imaging/ImageVelocityViewerWidget.h"
#include "Imaging/ImageVolumeNames.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Messenger.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/PlainMessage.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"

#include <QBoxLayout>
#include <QFont>
#include <QInputDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace Velmora {

namespace {

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

// Pads the label on the left to 12 characters, so "Name" gets 8 spaces before it and the values
// line up in the list's fixed-width font. A label longer than 12 is kept whole.
QString infoLine(const QString& label, const std::string& value)
{
    return label.rightJustified(12) + "      " + Utf8::toQt(value);
}

// One column of a volume table: its name and the store key it shows ("" for the folder name).
struct VolumeColumn {
    const char* name;
    const char* key;
};

// Rebuilds a volume table from the folders that hold a non-empty store; a volume whose store is
// damaged is left out and named in `damaged`.
std::shared_ptr<Table> volumeTable(const std::vector<std::string>& names,
                                   const std::function<std::string(const std::string&)>& pathOf,
                                   const std::vector<VolumeColumn>& columns, int64_t& nameColumn,
                                   std::vector<std::string>& damaged)
{
    auto table = Table::instance("Volumes");
    std::vector<int64_t> indexes;
    // Columns are created before any row, and indexes stays parallel to columns, so indexes[c] is
    // the table column of columns[c].
    for (const auto& c : columns)
        indexes.push_back(table->column_index(c.name, DataType::Text));
    // The caller must pass at least one column and put the one with the empty key first, because
    // selectedName later reads the volume name from this index.
    nameColumn = indexes[0];
    for (const std::string& name : names) {
        const std::string store = pathOf(name) + "/store.bin";
        // A folder without a store, or with an empty one, is passed over silently: it gets neither
        // a row nor a place in damaged.
        if (!fs().file_exists(store) || fs().file_length(store) == 0)
            continue;
        bool broken = false;
        auto values = fs().dataStore_readChecked(store, broken);
        if (!values || !values->m_readOk) {
            damaged.push_back(name);
            continue;
        }
        // The row is added only once the store has been read, so a skipped volume leaves no blank
        // row behind.
        const int64_t row = table->row_add();
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string key = columns[c].key;
            // An empty key yields the folder name; any other key is looked up in the store and
            // gives an empty cell when absent. For a velocity volume the "Top" column thus shows
            // the text stored under "Sample0".
            const std::string text = key.empty() ? name : (values ? values->value_get(key, "") : std::string());
            table->putString(static_cast<size_t>(row), static_cast<size_t>(indexes[c]), text);
        }
    }
    return table;
}

// One message for the volumes of a kind that a reload left out.
void warnDamaged(QWidget* parent, const char* kind, const std::vector<std::string>& damaged)
{
    // Every reload calls this, so an empty list must return without a message box.
    if (damaged.empty())
        return;
    std::string text = std::string("These ") + kind + " volumes have a damaged store and are not listed:";
    for (const std::string& name : damaged)
        text += "\n" + name;
    QMessageBox::warning(parent, "Damaged volumes", Utf8::toQt(text));
}

} // namespace

ImageProjectManagerWidget::ImageProjectManagerWidget(const std::string& dataPath, const std::string& imageName)
    : QSplitter(Qt::Horizontal, nullptr), m_project(Project_Image::instance(dataPath, imageName))
{
    // The cross-hair is a second view of the project's grid with cells and grid lines switched
    // off, leaving only the selection. It is created before the first reload because
    // reload_map_plot adds it to the map.
    m_cursor = PR_Grid3D::instance(m_project->m_grid);
    m_cursor->m_drawCells = false;
    m_cursor->m_drawGridLines = false;
    m_cursor->m_drawSelection = true;
    addWidget(createLeft());
    addWidget(createMiddle());
    // A refused project has no folder: the window stays, its lists empty, its files kept as they are.
    if (!m_project->m_refusal.empty())
        QMessageBox::warning(this, "Cannot open image project", Utf8::toQt(m_project->m_refusal));
    // This one also fills the map's combos and draws the map, so it needs the widgets of both
    // panels, not just its own table.
    stack_reload();
    velocity_reload();
    gather_reload();
}

ImageProjectManagerWidget::~ImageProjectManagerWidget() = default;

// ---- panels -------------------------------------------------------------------------------------

QWidget* ImageProjectManagerWidget::createLeft()
{
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_info = new QListWidget();
    m_info->setFont(QFont("Courier", 10));
    // Values missing from the project's info are shown as "?".
    DataStore& info = *m_project->m_info;
    m_info->addItem(infoLine("Name", m_project->m_name));
    if (!m_project->m_refusal.empty())
        m_info->addItem(Utf8::toQt("Not opened: " + m_project->m_refusal));
    m_info->addItem(infoLine("Date", info.value_get("DateCreated", "?")));
    m_info->addItem(infoLine("Units", info.value_get("Units", "?")));
    m_info->addItem(" ");
    m_info->addItem("Grid description:");
    m_info->addItems(Utf8::toQt(m_project->m_grid->description()));
    left->addWidget(m_info, 0);
    left->addSpacing(20);

    auto* tabs = new QTabWidget();
    // Builds one tab: a row of buttons above a table. The table pointer is taken by reference so
    // that the new widget lands in the member passed in. Buttons carry their slot as SLOT() text,
    // which Qt resolves at run time, so renaming a slot without changing its text here still
    // compiles but leaves the button dead.
    const auto tab = [&](const QString& title, const std::vector<std::pair<QString, const char*>>& buttons,
                         SimpleTableWidget*& table) {
        auto* page = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
        BoxLayoutWidget* row = page->addHorizontalBoxLayoutWidget(0, 3, 3);
        for (const auto& b : buttons)
            row->addPushButton(b.first, 0, this, b.second);
        row->addStretch(10);
        table = new SimpleTableWidget();
        page->addWidget(table, 10);
        tabs->addTab(page, title);
    };
    tab("Stacks",
        {{"Reload stacks", SLOT(stack_reload())}, {"Open selected", SLOT(stack_open())},
         {"New stack", SLOT(stack_new_segy())}},
        m_stackTableWidget);
    tab("Velocity",
        {{"Reload table", SLOT(velocity_reload())}, {"Open viewer", SLOT(velocity_open())},
         {"Import", SLOT(velocity_new_segy())}, {"Clone selected", SLOT(velocity_clone())}},
        m_velocityTableWidget);
    tab("Seismic",
        {{"Reload table", SLOT(gather_reload())}, {"Open viewer", SLOT(gather_open())},
         {"Import SEG-Y", SLOT(gather_new_segy())}},
        m_gatherTableWidget);
    left->addWidget(tabs, 10);
    m_progress = new QProgressBar();
    m_progress->setTextVisible(true);
    m_progress->setVisible(false);
    left->addWidget(m_progress, 0);
    return left;
}

QWidget* ImageProjectManagerWidget::createMiddle()
{
    auto* middle = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = middle->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Stack", 0, Qt::AlignCenter);
    m_comboStack = row->addComboStringList(2, this, SLOT(handle_map_stack_combo()));
    row->addPushButton("Reload stacks", 0, this, SLOT(reload_map_stack_combo()));
    row->addLabel("   Attribute", 0, Qt::AlignCenter);
    m_comboAttribute = row->addComboStringList(2, this, SLOT(handle_map_attribute_combo()));
    // Shares the stack combo's handler, since the attributes come from the stack's grid file:
    // reloading them means reading that file again.
    row->addPushButton("Reload attributes", 0, this, SLOT(handle_map_stack_combo()));
    m_map = new Painter_CompositeWidget(nullptr, true, false, 1000);
    m_map->setColorVisible(true);
    middle->addWidget(m_map, 10);
    return middle;
}

// ---- tables -------------------------------------------------------------------------------------

void ImageProjectManagerWidget::stack_reload()
{
    // The combo takes every name in the project's stack list, while the table below drops those
    // without a readable store, so the combo can offer a stack that the table does not show.
    reload_map_stack_combo();
    std::vector<std::string> damaged;
    m_stackTable = volumeTable(
        m_project->stack_list(), [this](const std::string& n) { return m_project->stack_path(n); },
        {{"Name", ""}, {"Date created", "DateCreated"}, {"Area", "Area"}, {"Type", "Units"}}, m_stackName, damaged);
    m_stackTableWidget->setTable(m_stackTable, true, true);
    warnDamaged(this, "stack", damaged);
}

void ImageProjectManagerWidget::velocity_reload()
{
    // Also run at the end of every clone, successful or not, so the table reflects the folders as
    // they then are.
    std::vector<std::string> damaged;
    m_velocityTable = volumeTable(
        m_project->velocity_list(), [this](const std::string& n) { return m_project->velocity_path(n); },
        {{"Name", ""},
         {"Date created", "DateCreated"},
         {"Area", "Area"},
         {"Type", "Units"},
         {"Top", "Sample0"},
         {"Interval", "SampleInterval"}},
        m_velocityName, damaged);
    m_velocityTableWidget->setTable(m_velocityTable, true, true);
    warnDamaged(this, "velocity", damaged);
}

void ImageProjectManagerWidget::gather_reload()
{
    std::vector<std::string> damaged;
    m_gatherTable = volumeTable(
        m_project->gather_list(), [this](const std::string& n) { return m_project->gather_path(n); },
        {{"Name", ""}, {"Date created", "DateCreated"}, {"Bin count", "BinCount"}, {"Source", "Image_DataSource"}},
        m_gatherName, damaged);
    m_gatherTableWidget->setTable(m_gatherTable, true, true);
    warnDamaged(this, "gather", damaged);
}

std::string ImageProjectManagerWidget::selectedName(SimpleTableWidget* widget, const std::shared_ptr<Table>& table,
                                                    int64_t column)
{
    // Guards against no table, no click and an index past the end: with three rows, 0 to 2 pass
    // and 3 gives an empty name. Callers treat the empty name as nothing selected.
    const int row = widget->m_clickedRow;
    if (!table || column < 0 || row < 0 || static_cast<uint64_t>(row) >= table->row_count())
        return {};
    return table->getString(static_cast<size_t>(row), static_cast<size_t>(column));
}

// ---- viewers ------------------------------------------------------------------------------------

void ImageProjectManagerWidget::showViewer(QWidget* viewer, const QString& title)
{
    // Each call opens another window. The window takes ownership of the viewer and is itself a
    // child of this widget, so both are gone at the latest when this widget is destroyed.
    auto* window = new QMainWindow(this);
    window->setCentralWidget(viewer);
    window->setWindowTitle(title);
    window->show();
    window->raise();
    window->resize(1300, 900);
}

void ImageProjectManagerWidget::stack_open()
{
    const std::string name = selectedName(m_stackTableWidget, m_stackTable, m_stackName);
    if (name.empty())
        return;
    showViewer(new ImageStackManagerWidget(m_project, name),
               "Image project: " + Utf8::toQt(m_project->m_name));
}

void ImageProjectManagerWidget::velocity_open()
{
    // Needs no selected row, unlike stack_open: the viewer is given the whole project. gather_open
    // works the same way.
    showViewer(new ImageVelocityViewerWidget(m_project),
               "Image project: " + Utf8::toQt(m_project->m_name) + " Velocity viewer");
}

void ImageProjectManagerWidget::gather_open()
{
    showViewer(new ImageGatherViewerWidget(m_project),
               "Image project: " + Utf8::toQt(m_project->m_name));
}

void ImageProjectManagerWidget::velocity_clone()
{
    const std::string source = selectedName(m_velocityTableWidget, m_velocityTable, m_velocityName);
    if (source.empty())
        return;
    // Cancelling the dialog returns an empty string, so cancelling and confirming an empty name
    // both end here without a message.
    const std::string target =
        Utf8::toStd(QInputDialog::getText(this, "Clone velocity", "New velocity name", QLineEdit::Normal, ""));
    if (target.empty())
        return;
    // The name is checked first, so the question about replacing is only put for a usable name.
    // Existing volumes are taken from the project rather than from the table, which leaves some
    // folders out.
    if (!ImageVolumeNames::valid(this, "Clone velocity", target) ||
        !ImageVolumeNames::replaceAllowed(this, "velocity", target, m_project->velocity_list()))
        return;
    const QString what = "velocity " + Utf8::toQt(source) + " as " + Utf8::toQt(target);
    const QString notCloned = "Velocity " + Utf8::toQt(source) + " was not cloned as " + Utf8::toQt(target) + ": ";
    // Marked before the window (and its viewers with it) is greyed, so that they say what they
    // wait for; a volume that an import of this program writes is not cloned from or over.
    std::string busy;
    // A null mark means the clone may not start, and busy then names the volume that the message
    // reports.
    auto mark = m_project->velocity_cloneMark(source, target, busy);
    if (!mark) {
        plainMessage(this, QMessageBox::Warning, "Clone velocity",
                     notCloned + "the " + Utf8::toQt(busy) +
                         " is being imported in this program. Clone it once the import has ended.");
        return;
    }
    // The copy grows with the volume: on a worker, the window greyed with a count of its files.
    auto run = std::make_shared<Project_Image::CloneRun>();
    // Both results are held by shared pointers because the lambdas below outlive this function.
    // The counters in run are read while the worker copies, hence their load() calls; made is a
    // plain bool, written by the work and read only in the final callback.
    auto made = std::make_shared<bool>(false);
    const QString starting = "Cloning " + what;
    const QString counting = starting + ": file %v of %m";
    // Counts are 64-bit but the bar takes int, so they are clamped: 3000000000 files would give a
    // maximum of 2147483647. The lower bound of 1 matters too, as Qt shows a range of 0 to 0 as a
    // busy indicator. Before the count is known the bar reads just "Cloning velocity A as B"; with
    // 7 of 12 files copied, Qt fills %v and %m to give "file 7 of 12".
    const auto show = [bar = m_progress, starting, counting](const Project_Image::CloneRun& r) {
        bar->setRange(0, static_cast<int>(std::clamp<int64_t>(r.fileCount.load(), 1, INT32_MAX)));
        bar->setValue(static_cast<int>(std::clamp<int64_t>(r.filesCopied.load(), 0, INT32_MAX)));
        bar->setFormat(r.fileCount.load() > 0 ? counting : starting);
    };
    // The work captures the project by value and not the window, so it can finish even if the
    // window is destroyed meanwhile. Only the last callback uses this. The work lambda is mutable
    // because it moves its copy of the mark into the clone.
    startVolumeWork(
        [run, show] { show(*run); }, mark,
        [project = m_project, source, target, run, made, mark]() mutable {
            // The clone runs under the window's mark; its copy goes with the clone's end.
            *made = project->velocity_clone(source, target, run.get(), std::move(mark));
        },
        [this, run, made, notCloned, source, target](const QString& thrown) {
            velocity_reload();
            // An exception's text takes precedence; otherwise the reason is the one the clone left
            // in run->failure.
            if (!thrown.isEmpty() || !*made) {
                plainMessage(this, QMessageBox::Warning, "Clone velocity",
                             notCloned + (!thrown.isEmpty() ? thrown : Utf8::toQt(run->failure)) +
                                 ". The project is as it was.");
                return;
            }
            plainMessage(this, QMessageBox::Information, "Clone velocity",
                         "Velocity " + Utf8::toQt(source) + " cloned as " + Utf8::toQt(target) + ".");
        });
}

// ---- map ----------------------------------------------------------------------------------------

void ImageProjectManagerWidget::reload_map_stack_combo()
{
    auto names = m_project->stack_list();
    m_comboStack->insertList(names);
    // Called directly, so the grid is read again and the map redrawn even when the same stack
    // stays current.
    handle_map_stack_combo();
}

void ImageProjectManagerWidget::handle_map_stack_combo()
{
    // Dropped first, so that a stack without a usable grid file falls back to the project's grid
    // instead of showing the previous stack's cells.
    m_stackGrid.reset();
    if (m_comboStack->count() == 0) {
        m_comboAttribute->clearList();
        reload_map_plot();
        return;
    }
    const std::string folder = m_project->stack_path(Utf8::toStd(m_comboStack->currentText()));
    const std::string gridFile = folder + "/grid.bin";
    // The folder is tested as well as the file, because an empty folder would turn the path into
    // "/grid.bin" at the root of the file system. A grid file of zero length counts as absent.
    if (!folder.empty() && fs().file_exists(gridFile) && fs().file_length(gridFile) > 0) {
        auto buffer = fs().buffer_read_file(gridFile);
        buffer->m_position = 0;
        m_stackGrid = std::make_shared<Grid3D>();
        m_stackGrid->deserialize(buffer);
        auto names = m_stackGrid->arrayFloat2D_list();
        m_comboAttribute->insertList(names);
    }
    reload_map_plot();
    // This handler runs on every stack change and reload; without Qt::UniqueConnection each run
    // would add another connection and each mouse message would be handled once more. With no
    // stacks the early return comes first, so nothing is connected until a stack is listed.
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, this, &ImageProjectManagerWidget::ipc_mouseMove_XY,
            Qt::UniqueConnection);
}

void ImageProjectManagerWidget::handle_map_attribute_combo()
{
    // The stack's grid stays in memory, so changing the attribute redraws without touching the
    // file.
    reload_map_plot();
}

void ImageProjectManagerWidget::reload_map_plot()
{
    // Both layers are emptied first, because the same cross-hair object is added to each of them
    // again at the end.
    m_map->m_painter->clearRenderables_Base();
    m_map->clearRenderables_Overlay();
    m_map->m_cursorTrack->m_drawVertical = true;
    m_map->m_cursorTrack->m_drawHorizontal = true;
    // Three outcomes: without a stack grid, the project's grid lines are drawn; with a grid and at
    // least one attribute, its cells are coloured by the chosen one; with a grid that has no
    // attributes, only the cross-hair is added.
    if (!m_stackGrid) {
        auto extent = PR_Grid3D::instance(m_project->m_grid);
        extent->m_drawGridLines = true;
        m_map->addRenderable_Base(extent, 1000);
    } else if (m_comboAttribute->count() > 0) {
        auto cells = PR_Grid3D::instance(m_stackGrid);
        cells->m_drawGridLines = false;
        cells->m_drawCells = true;
        cells->m_arrayName = Utf8::toStd(m_comboAttribute->currentText());
        cells->m_maskName = "Valid";
        // The mask is switched on only when the grid really holds a boolean array named "Valid",
        // as not every stack need have one.
        cells->m_useMask = m_stackGrid->m_arraysBool.count("Valid") > 0;
        m_map->addRenderable_Base(cells, 1000);
    }
    // The cross-hair is drawn over the cached image.
    m_map->addRenderable_Base(m_cursor, 1000);
    m_map->addRenderable_Overlay(m_cursor, 1000);
    m_map->m_trackMouse = true;
    m_map->m_sharedZoom = true;
    m_map->setScaleMethod(0);
    // Every rebuild ends unzoomed, so choosing another stack or attribute discards the current
    // zoom.
    m_map->unzoom();
}

void ImageProjectManagerWidget::ipc_mouseMove_XY(double x, double y)
{
    // Only stores the position in the shared cross-hair, which the map already holds; the plot is
    // not rebuilt for a mouse move.
    m_cursor->m_selectionX = x;
    m_cursor->m_selectionY = y;
}

} // namespace Velmora
