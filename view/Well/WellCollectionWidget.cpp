/*
 * Builds the map, table editor and parser tabs around one WellLogCollection and the "sqlite.db" of
 * the same folder. A scan fills the collection's rows in memory, saves them to the database and
 * then has the LAS editor load them, so the editor gets its rows from the database and not from
 * the walk. The CSV load goes through the same collection and reports its outcome in the temp
 * table. The parser tab stands apart: it keeps its own parser and result widgets, and its handler
 * adds nothing to the collection.
 */
#include "Well/WellCollectionWidget.h"

#include "Database/SqliteWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/FileSelectorWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"
#include "WellLog/WellLogCollection.h"
#include "WellLog/WellLogParser.h"
#include "WellLog/WellLogSection.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

WellCollectionWidget::WellCollectionWidget(const std::string& folder)
    : QSplitter(Qt::Horizontal), m_folder(folder)
{
    m_collection = std::make_shared<WellLogCollection>(folder);

    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    left->addPushButton("Scan path for LAS files", 0, this, SLOT(scanPathForLAS()));
    left->addStretch(10);

    m_tabs = new QTabWidget();
    m_map = new Painter_CompositeWidget(nullptr, true, false, 1000);
    m_tabs->addTab(m_map, "Map");
    const std::string database = folder + "/sqlite.db";
    m_lasEditor = new SqliteWidget(database, "LasFiles", false);
    m_tabs->addTab(m_lasEditor, "LAS files");
    m_wellsEditor = new SqliteWidget(database, "Wells", false);
    m_tabs->addTab(m_wellsEditor, "Wells");
    m_tempTable = new SimpleTableWidget();
    m_tabs->addTab(m_tempTable, "Temp table (QC only)");
    m_tabs->addTab(createParserWidget(), "Test LAS file parser");
    // Every row in stored order.
    for (SqliteWidget* editor : {m_lasEditor, m_wellsEditor}) {
        editor->m_orderLine->setText("");
        editor->m_whereLine->setText("");
    }

    addWidget(left);
    addWidget(m_tabs);
    // Stretch factors apply only to widgets already in the splitter, so both addWidget calls come
    // first. With 0 against 10, extra width goes to the tabs.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
}

WellCollectionWidget::~WellCollectionWidget() = default;

QWidget* WellCollectionWidget::createParserWidget()
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_parserFile = new FileSelectorWidget("Select LAS file", true);
    box->addWidget(m_parserFile, 0);
    m_parserTabs = new QTabWidget();
    box->addWidget(m_parserTabs, 10);
    m_parser = std::make_shared<WellLogParser>();
    // Connected last because the handler dereferences both m_parserTabs and m_parser.
    connect(m_parserFile, &FileSelectorWidget::valueChanged, this, &WellCollectionWidget::handleParserFile);
    return box;
}

void WellCollectionWidget::scanPathForLAS()
{
    const QString path = Tools_Path::instance()->getPath("Select top level path");
    if (path.isEmpty())
        return;
    // Cleared here and not in addLASFromPath, which calls itself for each subfolder and would drop
    // rows already gathered. A cancelled path choice has returned by now, so the earlier rows
    // survive it.
    if (m_collection->LasFiles) {
        m_collection->LasFiles->rows_clear();
    }
    addLASFromPath(path);
    m_collection->las_saveSQL();
    m_lasEditor->loadSQL();
}

// Walks depth first. If the path holds a folder "b" with "x.las" and a link "c" back to the path,
// "b" is entered, "x.las" is added if it parses, and "c" is skipped.
void WellCollectionWidget::addLASFromPath(const QString& path)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(Utf8::toStd(path)))
        return;
    // Without QDir::Hidden, hidden entries are left out. QDir::System also lists broken links,
    // which the file_exists test below drops.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString full = path + "/" + entry.fileName();
        if (fs.path_exists(Utf8::toStd(full))) {
            // A folder reached through a link may be this folder or one above it.
            if (!entry.isSymLink())
                addLASFromPath(full);
            continue;
        }
        if (!fs.file_exists(Utf8::toStd(full)))
            continue;
        // A new parser for each file, since las_add receives the shared pointer itself. The file's
        // extension plays no part: Valid alone decides.
        auto parser = std::make_shared<WellLogParser>();
        parser->setFileName(Utf8::toStd(full));
        if (parser->Valid)
            m_collection->las_add(parser);
    }
}

void WellCollectionWidget::handleParserFile(QWidget*)
{
    // removeTab takes a page out without deleting it, so the old tables are deleted separately
    // through m_resultWidgets. The list is then cleared, or the next file would delete them twice.
    while (m_parserTabs->count() > 0)
        m_parserTabs->removeTab(0);
    for (QWidget* widget : m_resultWidgets)
        delete widget;
    m_resultWidgets.clear();

    m_parser->Verbose = true;
    m_parser->setFileName(Utf8::toStd(m_parserFile->m_edit->text()));
    auto* curves = new SimpleTableWidget();
    curves->setTable(m_parser->curves_table(), true, true);
    m_parserTabs->addTab(curves, "Curves");
    m_resultWidgets.push_back(curves);
    for (const auto& section : m_parser->Sections) {
        auto* table = new SimpleTableWidget();
        table->setTable(section->parameterTable("Params"), true, true);
        m_parserTabs->addTab(table, Utf8::toQt(section->Key));
        m_resultWidgets.push_back(table);
    }
}

void WellCollectionWidget::loadWellCSV()
{
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select well file", "");
    if (path.isEmpty())
        return;
    const bool loaded = m_collection->loadWellCSV(Utf8::toStd(path));
    // Runs after a failed load too; the "Error" table stands in when the collection holds no CSV
    // table.
    m_tempTable->setTable(m_collection->WellsCSV ? m_collection->WellsCSV : Table::instance("Error"), true, true);
    m_wellsEditor->reloadColNames();
    if (!loaded)
        QMessageBox::warning(this, "Select well file",
                             "No wells were loaded from " + path.toHtmlEscaped()
                                 + ": the file cannot be read, has no rows or no \"API\" column, or a column name "
                                   "the database refuses. The table \"Wells\" is unchanged.");
}

} // namespace Velmora
