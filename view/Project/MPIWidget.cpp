/*
 * Shows the job status files of one folder as a table and rebuilds it whenever the folder or a
 * watched file changes. Both watcher signals and both buttons lead to refresh(), which empties the
 * table, lets loadFile() add a row per readable file and renews the file watches. m_keys and
 * m_columns are filled together in the constructor, and the same index in both describes one
 * column.
 */
#include "Project/MPIWidget.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QListView>
#include <QSplitter>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// Compares the last three characters, case and all, and asks for no dot: "jobcsv" passes,
// "job.CSV" does not.
bool endsWithCsv(const std::string& name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "csv") == 0;
}

} // namespace

MPIWidget::MPIWidget() : BoxLayoutWidget(nullptr)
{
    setBoxLayout(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload table", 0, this, SLOT(refresh()));
    row->addPushButton("Clear all status files", 0, this, SLOT(clearAll()));
    row->addStretch(10);
    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 10);
    m_display = new SimpleTableWidget;
    m_list = new QListView;
    splitter->addWidget(m_display);
    splitter->addWidget(m_list);
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 2);

    // The folder, the table columns and the watcher must all be set up before the refresh() at the
    // end of the constructor, which uses each of them.
    m_folder = QuandorAppData::singleton().path_QuandorSubPath("Jobs");
    m_table = Table::instance("jobs", 0);
    const std::vector<std::pair<std::string, std::string>> columns = {
        {"Name", Job_Strings::JobName},          {"PID", Job_Strings::PID},
        {"Type", Job_Strings::Type},             {"Status", Job_Strings::Status},
        {"Process", Job_Strings::Current},       {"Result", Job_Strings::Result},
        {"Start date", Job_Strings::StartDate},  {"End date", Job_Strings::EndDate},
        {"Run time", Job_Strings::ElapsedTime}, {"Percent", Job_Strings::Percent}};
    for (const auto& [header, key] : columns) {
        m_columns.push_back(m_table->column_index(header, DataType::Text));
        m_keys.push_back(key);
    }

    m_watcher = new QFileSystemWatcher(QStringList{Utf8::toQt(m_folder)}, this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &MPIWidget::handlePathChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &MPIWidget::handleFileChanged);
    refresh();
    Tools_Qt::fontResize(this, -1, true);
}

MPIWidget::~MPIWidget() = default;

void MPIWidget::handlePathChanged(const QString&)
{
    refresh();
}

void MPIWidget::handleFileChanged(const QString&)
{
    refresh();
}

std::vector<std::string> MPIWidget::statusFiles()
{
    std::vector<std::string> names;
    for (const std::string& name : QuandorFileSystem::singleton().files_standard(m_folder, "csv"))
        if (endsWithCsv(name))
            names.push_back(name);
    return names;
}

void MPIWidget::clearAll()
{
    // No confirmation: only the status files of "Jobs" go.
    for (const std::string& name : statusFiles()) {
        // The names come from the same listing that refresh() shows, so other files in the folder
        // stay.
        std::cout << "MPIWidget::clearAll() " << name << std::endl;
        QuandorFileSystem::singleton().file_delete(m_folder + "/" + name);
    }
    // Empties the view at once instead of waiting for the watcher to report the deletions.
    refresh();
}

void MPIWidget::refresh()
{
    // files() leaves out directories, so the watch on the folder itself stays. The file watches
    // are built anew because Qt drops the watch of a file that was removed or renamed. The
    // emptiness test avoids the warning Qt prints for an empty list.
    const QStringList watched = m_watcher->files();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    m_table->rows_clear();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (const std::string& name : statusFiles()) {
        const std::string path = m_folder + "/" + name;
        // A file may vanish between the listing and this point, or may have been created but not
        // yet written; neither gets a row.
        if (!fs.file_exists(path) || fs.file_length(path) == 0)
            continue;
        if (loadFile(path))
            m_watcher->addPath(Utf8::toQt(path));
    }
    m_display->setTable(m_table, true, true);
}

bool MPIWidget::loadFile(const std::string& path)
{
    std::vector<std::string> lines;
    // Returns before row_add(), so a failed read leaves no blank row behind.
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false) || lines.empty())
        return false;
    std::map<std::string, std::string> values;
    for (const std::string& line : lines) {
        std::vector<std::string> pieces;
        Tools_Strings::splitCSV(line, pieces);
        // Exactly a key and a value; a later line of the same key wins.
        if (pieces.size() == 2)
            values[pieces[0]] = pieces[1];
    }
    // From here the file has its row, even if no line was a key and a value; the cells are then
    // empty.
    const auto row = static_cast<unsigned long>(m_table->row_add());
    for (size_t c = 0; c < m_keys.size(); ++c)
        update(values, row, static_cast<unsigned long>(m_columns[c]), m_keys[c], "");
    return true;
}

void MPIWidget::update(std::map<std::string, std::string>& values, unsigned long row, unsigned long column,
                       const std::string& key, const std::string& fallback)
{
    // Uses find() rather than the index operator, which would insert the missing key and hide the
    // fallback.
    const auto found = values.find(key);
    m_table->putString(row, column, found != values.end() ? found->second : fallback);
}

} // namespace Velmora
