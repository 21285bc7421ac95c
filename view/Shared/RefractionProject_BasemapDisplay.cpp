/*
 * Reads the geometry tables of the chosen project on a worker and holds them for drawing. A new
 * root or project leads to handleProjectList, which numbers the read and starts it; the worker
 * hands both tables to takeTables, which keeps them only if no newer read was started. New tables
 * and changed display options are both told by selectionChanged(), after which prepPainter can add
 * the layers anew. Until a read returns, the tables held before it stay in use.
 */
#include "Shared/RefractionProject_BasemapDisplay.h"

#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"
#include "Sqlite/SqliteShared.h"

#include <QCheckBox>
#include <QCursor>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>

#include <vector>

namespace Velmora {

RefractionProject_BasemapDisplay::RefractionProject_BasemapDisplay()
    : GridLayoutGroupBox("Display refraction project geometry", 3, 3)
{
    m_comboPath = addLabelComboStringList("Quandor path", 0, this, SLOT(reloadProjects()));
    m_comboMerge = addLabelComboStringList("Project", 1, this, SLOT(handleProjectList()));
    addToolButton(QIcon(":Images/42a.png"), "Reload projects", 1, 2, this, SLOT(reloadProjects()));
    m_display = addCheckBox("Display geometry", 2, 1, this, SLOT(handleOptions()));
    m_display->setChecked(false);
    m_colorPicker = new ColorPicker(QColor(200, 200, 200, 255));
    connect(m_colorPicker, SIGNAL(colorChanged()), this, SLOT(handleOptions()));
    addLabelWidget("Select color", m_colorPicker, 3);
    m_pointSize = addLabelLineEdit("Point size", "3", 4, this, SLOT(handleOptions()));
    // The first free row, since the controls above take rows 0 to 4.
    m_row = 5;

    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_comboPath->insertList(roots);
    // Starts the first read already here, if the selected root has a project.
    reloadProjects();
}

RefractionProject_BasemapDisplay::~RefractionProject_BasemapDisplay()
{
    // takeTables will not run for a read that is still out, so the wait cursor is undone here.
    if (m_pendingRead != 0)
        unsetCursor();
}

void RefractionProject_BasemapDisplay::handleOptions()
{
    emit selectionChanged();
}

void RefractionProject_BasemapDisplay::reloadProjects()
{
    std::vector<std::string> merges;
    const std::string root = Utf8::toStd(m_comboPath->currentText());
    // With no root chosen, merge_list is not called and the combo gets an empty list.
    if (!root.empty())
        merges = DPM::merge_list(root);
    m_comboMerge->insertList(merges);
    handleProjectList();
}

void RefractionProject_BasemapDisplay::handleProjectList()
{
    if (m_comboMerge->count() == 0)
        return;
    m_mergeName = Utf8::toStd(m_comboMerge->currentText());
    m_mergePath = DPM::merge_path(Utf8::toStd(m_comboPath->currentText()), m_mergeName);
    // A second choice made during a read finds the cursor already set; the one unsetCursor() in
    // takeTables ends the wait for both.
    if (m_pendingRead == 0)
        setCursor(Qt::WaitCursor);
    // If two choices follow quickly, they get numbers 1 and 2 and m_lastRead is 2. Whichever read
    // returns first, takeTables drops 1 and keeps 2.
    const int read = ++m_lastRead;
    m_pendingRead = read;

    // The reads wait on a busy database under SqliteShared's lock, so they run on a worker; the
    // panel is not greyed, so that another choice can be made meanwhile (only the latest is kept).
    // The tables come back through the workers' handover, and a panel closed meanwhile drops them
    // there, on the interface thread.
    const std::string file = m_mergePath + "/geometry.db";
    // Becomes null when the panel is deleted. The worker only passes it along; it is tested in the
    // handed-over function, on the thread that owns the panel.
    QPointer<RefractionProject_BasemapDisplay> self(this);
    WorkerRun::start(
        nullptr,
        [file, read, self] {
            // The path was captured by value, because a later choice may change m_mergePath while
            // this runs.
            auto shot = SqliteShared::singleton().extractData(file, "Shot", "SELECT * FROM SHOT");
            auto station = SqliteShared::singleton().extractData(file, "Station", "SELECT * FROM STATION");
            // Without mutable the captured pointers would be const, and the std::move calls below
            // would copy them.
            WorkerRun::handOver([self, read, shot = std::move(shot), station = std::move(station)]() mutable {
                if (self)
                    self->takeTables(read, std::move(shot), std::move(station));
            });
        },
        nullptr);
}

void RefractionProject_BasemapDisplay::takeTables(int read, std::shared_ptr<Table> shot,
                                                  std::shared_ptr<Table> station)
{
    // An outdated result leaves the cursor alone too: the newest read is either still out or has
    // already reset it.
    if (read != m_lastRead)
        return;
    m_tableShot = std::move(shot);
    m_tableStation = std::move(station);
    // Cleared before the signal, so that an owner asking loading() in its handler gets false.
    m_pendingRead = 0;
    unsetCursor();
    emit selectionChanged();
}

void RefractionProject_BasemapDisplay::prepPainter(Painter_CompositeWidget* plot)
{
    if (!plot || !m_display->isChecked())
        return;
    for (const auto& table : {m_tableShot, m_tableStation}) {
        // Both tables are null until the first read has returned.
        if (!table)
            continue;
        auto layer = std::make_shared<PR_Table>(table);
        layer->m_colorByColumn = false;
        layer->m_markerSize = Tools_Qt::getIntLimits(m_pointSize, 3, 3, 15);
        layer->m_color = m_colorPicker->m_color;
        layer->m_xColumn = Utf8::toQt(WG::Easting);
        layer->m_yColumn = Utf8::toQt(WG::Northing);
        plot->m_painter->addRenderable_Base(layer, 0);
    }
}

} // namespace Velmora
