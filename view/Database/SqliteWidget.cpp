#include "Database/SqliteWidget.h"

#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Database/SqliteTableColumnSelector.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/RefractionProject_ColumnWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WorkerRun.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteSupport.h"
#include "Sqlite/SqliteWrapper.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <iostream>
#include <regex>

namespace Velmora {

namespace {

const char* const kSamples[] = {"UPDATE SHOT SET DEPTH = 20 WHERE UPHOLE > 2", "UPDATE SHOT SET UPHOLE = 100"};

const char* const kProtected[] = {"LineNumber", "PointNumber", "PointIndex", "Easting", "Northing",
                                  "Elevation",  "WaterDepth",  "Depth",      "Uphole",  "Fold",
                                  "Killed",     "ShotID",      "StationID"};

QString html(const std::string& text)
{
    return Utf8::toQt(text).toHtmlEscaped();
}

QToolButton* toolButton(const char* icon, const char* tip)
{
    auto* button = new QToolButton;
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    return button;
}

QHBoxLayout* row(QVBoxLayout* parent, int margin)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(margin);
    parent->addLayout(layout);
    return layout;
}

} // namespace

SqliteWidget::SqliteWidget(const std::string& path, const std::string& table, bool importControls)
    : QSplitter(Qt::Vertical), m_importControls(importControls), m_fileNameGeomDB(path), m_initialTable(table)
{
    build();
}

SqliteWidget::SqliteWidget(std::shared_ptr<SqliteWrapper> connection, const std::string& table)
    : QSplitter(Qt::Vertical), m_connection(std::move(connection)), m_initialTable(table)
{
    build();
}

SqliteWidget::~SqliteWidget() = default;

void SqliteWidget::build()
{
    addWidget(createTop());
    addWidget(createBottom());
    reloadColNames();
    setStretchFactor(0, 10);
    setStretchFactor(1, 10);
    reloadCommands();
}

std::string SqliteWidget::composedName(const std::string& name)
{
    static const std::regex plain("[A-Za-z_][A-Za-z0-9_]*");
    return std::regex_match(name, plain) ? name : sqlite_quote(name);
}

std::string SqliteWidget::currentTable() const
{
    return Utf8::toStd(m_tablesCombo->currentText());
}

// ---- database access ---------------------------------------------------------------------------

std::vector<std::string> SqliteWidget::tableNames()
{
    std::vector<std::string> names;
    WorkerRun::run(this, [&] {
        names = m_connection ? m_connection->tables() : SqliteShared::singleton().tables(m_fileNameGeomDB);
    });
    return names;
}

std::vector<std::string> SqliteWidget::columnNames(const std::string& table)
{
    std::vector<std::string> names;
    if (table.empty())
        return names;
    WorkerRun::run(this, [&] {
        names = m_connection ? m_connection->columns(table) : SqliteShared::singleton().columns(m_fileNameGeomDB, table);
    });
    return names;
}

bool SqliteWidget::run(const std::string& sql, std::string& message)
{
    bool ok = false;
    WorkerRun::run(this, [&] {
        ok = m_connection ? m_connection->runUpdate(sql, message)
                          : SqliteShared::singleton().runUpdate(m_fileNameGeomDB, sql, message);
    });
    return ok;
}

std::shared_ptr<Table> SqliteWidget::query(const std::string& name, const std::string& sql, std::string& message)
{
    std::shared_ptr<Table> table;
    WorkerRun::run(this, [&] {
        table = m_connection ? m_connection->extractData(name, sql, message)
                             : SqliteShared::singleton().extractData(m_fileNameGeomDB, name, sql, message);
    });
    return table;
}

// ---- layout --------------------------------------------------------------------------------------

QWidget* SqliteWidget::createTop()
{
    auto* top = new QSplitter(Qt::Horizontal);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(3, 3, 3, 3);
    leftLayout->setSpacing(3);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(3, 3, 3, 3);
    rightLayout->setSpacing(3);

    if (m_importControls) {
        auto* buttons = row(leftLayout, 0);
        auto* ascii = new QPushButton("ASCII import");
        auto* asciiMenu = new QMenu(ascii);
        asciiMenu->addAction("Import space delimited", this, &SqliteWidget::importSpace);
        asciiMenu->addAction("Import CSV delimited", this, &SqliteWidget::importCSV);
        ascii->setMenu(asciiMenu);
        buttons->addWidget(ascii);
        buttons->addSpacing(10);
        auto* reload = new QPushButton("Reload tables");
        connect(reload, &QPushButton::clicked, this, &SqliteWidget::reloadTables);
        buttons->addWidget(reload);
    }
    auto* tablesBox = new QGroupBox("Select active table");
    auto* tablesLayout = new QVBoxLayout(tablesBox);
    tablesLayout->setContentsMargins(3, 3, 3, 3);
    m_tablesCombo = new ComboStringList;
    tablesLayout->addWidget(m_tablesCombo, 10);
    leftLayout->addWidget(tablesBox);
    connect(m_tablesCombo, &ComboStringList::currentChanged, this, &SqliteWidget::handleTableSelected);

    auto* reloadColumns = new QPushButton("Reload column names");
    connect(reloadColumns, &QPushButton::clicked, this, &SqliteWidget::reloadColNames);
    leftLayout->addWidget(reloadColumns);
    m_columnsList = new QListWidget;
    m_columnsList->setSelectionMode(QAbstractItemView::MultiSelection);
    connect(m_columnsList, &QListWidget::itemSelectionChanged, this, &SqliteWidget::colSelected);
    leftLayout->addWidget(m_columnsList, 10);
    auto* dropColumns = new QPushButton("Drop selected columns");
    connect(dropColumns, &QPushButton::clicked, this, &SqliteWidget::dropSelectedColumns);
    leftLayout->addWidget(dropColumns);
    if (!m_connection) {
        auto* dropTable = new QPushButton("Drop selected table");
        connect(dropTable, &QPushButton::clicked, this, &SqliteWidget::dropCurrentTable);
        leftLayout->addWidget(dropTable);
    }

    auto* queryRow = row(rightLayout, 2);
    auto* queryLabel = new QLabel("SQL command");
    queryLabel->setAlignment(Qt::AlignCenter);
    queryRow->addWidget(queryLabel);
    m_queryLine = new QLineEdit;
    connect(m_queryLine, &QLineEdit::returnPressed, this, &SqliteWidget::loadSQL);
    queryRow->addWidget(m_queryLine, 10);
    auto* runButton = toolButton(":Images/94.png", "Run SQL");
    connect(runButton, &QToolButton::clicked, this, &SqliteWidget::loadSQL);
    queryRow->addWidget(runButton);
    auto* csvButton = toolButton(":Images/cvs.png", "Save to CSV");
    connect(csvButton, &QToolButton::clicked, this, &SqliteWidget::saveCSV);
    queryRow->addWidget(csvButton);

    auto* filterRow = row(rightLayout, 2);
    auto filter = [&](const char* label, const char* text, int stretch) {
        auto* l = new QLabel(label);
        l->setAlignment(Qt::AlignCenter);
        filterRow->addWidget(l);
        auto* edit = new QLineEdit(text);
        connect(edit, &QLineEdit::textChanged, this, &SqliteWidget::handleTextEdited);
        filterRow->addWidget(edit, stretch);
        return edit;
    };
    m_orderLine = filter("ORDER BY:", "LineNumber,PointNumber", 10);
    m_whereLine = filter("   WHERE:", "Easting > 1 AND Northing > 10", 10);
    m_limitLine = filter("   Limit:", "", 4);
    m_queryError = new QLabel;
    m_queryError->setWordWrap(true);
    m_queryError->setTextFormat(Qt::RichText);
    m_queryError->hide();
    rightLayout->addWidget(m_queryError);
    m_resultView = new SimpleTableWidget;
    m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightLayout->addWidget(m_resultView, 10);

    // The filter defaults give way to the import database's and the trace table's own.
    const QSignalBlocker blockOrder(m_orderLine), blockWhere(m_whereLine), blockLimit(m_limitLine);
    if (m_importControls) {
        m_orderLine->clear();
        m_whereLine->clear();
        m_limitLine->clear();
    }
    if (m_initialTable == "Trace") {
        m_whereLine->clear();
        m_orderLine->clear();
        m_limitLine->setText("10000");
    }

    auto names = tableNames();
    m_tablesCombo->insertList(names);
    for (const auto& name : names) {
        m_hasShot = m_hasShot || name == "Shot";
        m_hasStation = m_hasStation || name == "Station";
    }
    m_hasShotAndStation = m_hasShot && m_hasStation;
    if (!m_initialTable.empty())
        m_tablesCombo->tryToSelect(Utf8::toQt(m_initialTable));

    Tools_Qt::fontResize(left, -1, true);
    Tools_Qt::fontResize(right, -1, true);
    top->addWidget(left);
    top->addWidget(right);
    top->setStretchFactor(0, 0);
    top->setStretchFactor(1, 10);
    return top;
}

QWidget* SqliteWidget::createBottom()
{
    auto* tabs = new QTabWidget;
    auto* editing = new QWidget;
    auto* layout = new QHBoxLayout(editing);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    if (!m_importControls) {
        auto* add = new QPushButton("Add column");
        connect(add, &QPushButton::clicked, this, &SqliteWidget::edit_addColumn);
        left->addWidget(add);
        auto* coordinates = new QPushButton("Coordinate-based import");
        auto* coordinateMenu = new QMenu(coordinates);
        coordinateMenu->addAction("Select data from ASCII import database", this,
                                  &SqliteWidget::coord_AsciiImport_Database);
        coordinateMenu->addAction("Select data from model (Delay time, VNS, AANS)", this,
                                  &SqliteWidget::coord_AsciiImport_Tomo);
        coordinates->setMenu(coordinateMenu);
        left->addWidget(coordinates);
        auto* linePoint = new QPushButton("LineNumber/PointNumber import");
        auto* linePointMenu = new QMenu(linePoint);
        linePointMenu->addAction("Select table from ASCII import database", this,
                                 &SqliteWidget::linepoint_AsciiImport_Database);
        linePoint->setMenu(linePointMenu);
        left->addWidget(linePoint);
        auto* label = new QLabel("List of modified columns");
        label->setAlignment(Qt::AlignCenter);
        left->addWidget(label);
        m_modifiedList = new QListWidget;
        left->addWidget(m_modifiedList, 10);
    }

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 10);
    auto* note = new QLabel("NOTE - Use extreme caution - the program will let you run any valid SQLite command!");
    note->setStyleSheet("color: red");
    right->addWidget(note);
    auto* statementRow = new QHBoxLayout;
    right->addLayout(statementRow);
    m_statementLine = new QLineEdit;
    statementRow->addWidget(m_statementLine, 10);
    auto* executeButton = toolButton(":Images/94.png", "Execute SQL");
    connect(executeButton, &QToolButton::clicked, this, &SqliteWidget::execute);
    statementRow->addWidget(executeButton);
    auto* historyRow = new QHBoxLayout;
    right->addLayout(historyRow);
    m_saveAllBox = new QCheckBox("Save all executed commands");
    historyRow->addWidget(m_saveAllBox);
    for (auto [text, slot] : {std::pair<const char*, void (SqliteWidget::*)()>{"Save current command", &SqliteWidget::saveCommand},
                              {"Reload commands", &SqliteWidget::reloadCommands},
                              {"Clear prior commands", &SqliteWidget::clearCommands}}) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, slot);
        historyRow->addWidget(button);
    }
    auto* historyLabel = new QLabel(
        "This is a list of sample SQL commands that have been run in the past.  They are saved in file " +
        html(QuandorAppData::singleton().sql_fileName()));
    historyLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    historyLabel->setWordWrap(true);
    right->addWidget(historyLabel);
    m_historyList = new QListWidget;
    connect(m_historyList, &QListWidget::currentRowChanged, this, &SqliteWidget::commandListClicked);
    right->addWidget(m_historyList, 10);

    tabs->addTab(editing, "Table editing options");
    tabs->addTab(createCrossplot(), "Crossplots");
    return tabs;
}

// ---- tables, columns and the composed query ------------------------------------------------------

void SqliteWidget::reloadTables()
{
    auto names = tableNames();
    m_tablesCombo->insertList(names);
}

void SqliteWidget::handleTableSelected()
{
    reloadColNames();
    colSelected();
}

void SqliteWidget::handleTextEdited(QString)
{
    colSelected();
}

void SqliteWidget::reloadColNames()
{
    const QSignalBlocker block(m_columnsList);
    m_columnsList->clear();
    m_columnNames = columnNames(currentTable());
    m_columnsList->addItems(Utf8::toQt(m_columnNames));
    if (m_xCombo) {
        for (auto* combo : m_plotCombos)
            combo->insertList(m_columnNames);
        loadPlot();
    }
    colSelected();
}

void SqliteWidget::colSelected()
{
    std::string sql = "SELECT ";
    const auto selected = m_columnsList->selectedItems();
    if (selected.isEmpty()) {
        sql += "*";
    } else {
        for (int i = 0; i < selected.size(); ++i)
            sql += (i ? ", " : "") + composedName(Utf8::toStd(selected[i]->text()));
    }
    sql += " FROM " + composedName(currentTable());
    if (!m_whereLine->text().isEmpty())
        sql += " WHERE " + Utf8::toStd(m_whereLine->text());
    if (!m_orderLine->text().isEmpty())
        sql += " ORDER BY " + Utf8::toStd(m_orderLine->text());
    if (!m_limitLine->text().isEmpty())
        sql += " LIMIT " + Utf8::toStd(m_limitLine->text());
    m_queryLine->setText(Utf8::toQt(sql));
}

void SqliteWidget::loadSQL()
{
    std::string message;
    m_result = query(currentTable(), Utf8::toStd(m_queryLine->text()), message);
    m_resultView->setTable(m_result, true, true);
    if (message.empty()) {
        m_queryError->clear();
        m_queryError->hide();
    } else {
        m_queryError->setText("<font color=red>" + html(message) + "</font>");
        m_queryError->show();
    }
    loadPlot();
}

void SqliteWidget::saveCSV()
{
    if (!m_result)
        return;
    const QString name = Tools_Path::instance()->getSaveFileName(this, "CSV file", "csv");
    if (name.size() <= 3)
        return;
    // The writer keeps only the rows inside the grid when the result has "InsideGrid".
    if (!Table::exportCSV(m_result, Utf8::toStd(name)))
        QMessageBox::warning(this, "Save to CSV", "Cannot write " + name.toHtmlEscaped());
}

// ---- statements and history ----------------------------------------------------------------------

void SqliteWidget::execute()
{
    const std::string sql = Utf8::toStd(m_statementLine->text());
    if (sql.size() < 3)
        return;
    std::string message;
    if (!run(sql, message)) {
        QMessageBox::warning(this, "Execute SQL", "<font color=red>" + html(message) + "</font>");
        return;
    }
    emit databaseModified();
    std::vector<std::string> words;
    Tools_Strings::splitSpace(Tools_Strings::to_upper(sql), words);
    if (words.size() >= 4 && words[0] == "UPDATE" && words[2] == "SET") {
        if (words[1] == "SHOT")
            addEditedColumn("Shot", words[3]);
        else if (words[1] == "STATION")
            addEditedColumn("Station", words[3]);
    }
    if (m_saveAllBox->isChecked()) {
        QuandorAppData::singleton().sql_add(sql);
        reloadCommands();
    }
    loadSQL();
}

void SqliteWidget::saveCommand()
{
    const std::string sql = Utf8::toStd(m_statementLine->text());
    if (sql.size() < 3)
        return;
    QuandorAppData::singleton().sql_add(sql);
    reloadCommands();
}

void SqliteWidget::reloadCommands()
{
    auto lines = QuandorAppData::singleton().sql_get();
    if (lines.empty())
        lines.assign(std::begin(kSamples), std::end(kSamples));
    const QSignalBlocker block(m_historyList);
    m_historyList->clear();
    m_historyList->addItems(Utf8::toQt(lines));
}

void SqliteWidget::clearCommands()
{
    QuandorAppData::singleton().sql_clear();
    reloadCommands();
}

void SqliteWidget::commandListClicked(int)
{
    if (m_historyList->count() > 0 && m_historyList->currentItem())
        m_statementLine->setText(m_historyList->currentItem()->text());
}

void SqliteWidget::addEditedColumn(const std::string& table, const std::string& column)
{
    if (!m_connection)
        return;
    const std::string upper = Tools_Strings::to_upper(table);
    const std::string name = upper == "SHOT" ? "Shot" : (upper == "STATION" ? "Station" : "");
    if (name.empty())
        return;
    // The column may carry more text ("DEPTH=20"): the last listed column that is a prefix wins.
    const std::string given = Tools_Strings::to_upper(column);
    std::string found;
    for (const auto& c : columnNames(name))
        if (given.rfind(Tools_Strings::to_upper(c), 0) == 0)
            found = c;
    if (found.size() <= 1)
        return;
    const std::pair<std::string, std::string> pair(name, found);
    if (std::find(m_modifiedColumns.begin(), m_modifiedColumns.end(), pair) != m_modifiedColumns.end())
        return;
    m_modifiedColumns.push_back(pair);
    if (m_modifiedList) {
        m_modifiedList->clear();
        for (const auto& [t, c] : m_modifiedColumns)
            m_modifiedList->addItem(Utf8::toQt(t + " - " + c));
    }
}

// ---- table edits ---------------------------------------------------------------------------------

std::string SqliteWidget::nameProblem(const std::string& name, const std::vector<std::string>& present) const
{
    if (name.empty())
        return "The name is empty";
    if (name == "." || name == "..")
        return "The name \"" + name + "\" cannot be used";
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\')
            return "The name \"" + name + "\" holds a character that cannot be used (a control character, / or \\)";
    const std::string upper = Tools_Strings::to_upper(name);
    for (const auto& p : present)
        if (Tools_Strings::to_upper(p) == upper)
            return "The name \"" + name + "\" is already present";
    return {};
}

void SqliteWidget::edit_addColumn()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Add column", "Column name", QLineEdit::Normal, "", &ok);
    if (!ok || text.isEmpty())
        return;
    const std::string table = currentTable();
    const std::string name = Utf8::toStd(text);
    const std::string problem = nameProblem(name, columnNames(table));
    if (!problem.empty()) {
        QMessageBox::warning(this, "Add column", html(problem));
        return;
    }
    const std::string sql = "ALTER TABLE " + sqlite_quote(table) + " ADD COLUMN " + sqlite_quote(name) +
                            " DOUBLE DEFAULT -9999";
    std::cout << "SqliteWidget::edit_addColumn() sql " << sql << std::endl;
    std::string message;
    if (!run(sql, message)) {
        QMessageBox::warning(this, "Add column", "<font color=red>" + html(message) + "</font>");
        return;
    }
    reloadColNames();
    emit databaseModified();
    addEditedColumn(table, name);
}

void SqliteWidget::dropCurrentTable()
{
    if (m_tablesCombo->count() < 1)
        return;
    const std::string table = currentTable();
    if (QMessageBox::question(this, "Action cannot be undone", "OK to drop table " + html(table) + "?",
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    const std::string sql = "DROP TABLE IF EXISTS " + sqlite_quote(table);
    std::cout << "SqliteWidget::dropCurrentTable() sql " << sql << "\n"
              << "SqliteWidget::dropCurrentTable() m_fileNameGeomDB " << m_fileNameGeomDB << std::endl;
    std::string message;
    if (!run(sql, message))
        QMessageBox::warning(this, "Drop selected table", "<font color=red>" + html(message) + "</font>");
    reloadTables();
    reloadColNames();
    colSelected();
    m_result = Table::instance("");
    m_resultView->setTable(m_result, true, true);
    loadPlot();
}

void SqliteWidget::dropSelectedColumns()
{
    std::vector<std::string> names;
    for (auto* item : m_columnsList->selectedItems()) {
        const std::string name = Utf8::toStd(item->text());
        if (std::find(std::begin(kProtected), std::end(kProtected), name) == std::end(kProtected))
            names.push_back(name);
    }
    if (names.empty())
        return;
    QString list;
    for (const auto& n : names)
        list += (list.isEmpty() ? "" : ", ") + html(n);
    if (QMessageBox::question(this, "Action cannot be undone", "OK to drop the columns " + list + "?",
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    const std::string table = currentTable();
    QString refused;
    for (const auto& name : names) {
        std::string message;
        if (!run("ALTER TABLE " + sqlite_quote(table) + " DROP COLUMN " + sqlite_quote(name), message))
            refused += "<p>" + html(name) + ": " + html(message) + "</p>";
    }
    if (!refused.isEmpty())
        QMessageBox::warning(this, "Drop selected columns", "SQLite refused to drop:" + refused);
    else
        emit databaseModified();
    reloadColNames();
}

void SqliteWidget::edit_interpBad() {}

// ---- imports -------------------------------------------------------------------------------------

namespace {

// The column's name as the table has it, found ignoring case; empty when absent.
std::string columnIgnoringCase(const Table& table, const std::string& name)
{
    const std::string upper = Tools_Strings::to_upper(name);
    for (const auto& c : table.column_names())
        if (Tools_Strings::to_upper(c) == upper)
            return c;
    return {};
}

// The target column: found ignoring case, or made as a double column of zeros.
size_t targetColumn(Table& table, const std::string& name)
{
    const std::string found = columnIgnoringCase(table, name);
    return static_cast<size_t>(table.column_index(found.empty() ? name : found, DataType::Float64));
}

} // namespace

void SqliteWidget::importCSV()
{
    importText(true);
}

void SqliteWidget::importSpace()
{
    importText(false);
}

void SqliteWidget::importText(bool csv)
{
    const QString title = csv ? "Create new table using CSV file" : "Create new table using space-delimited ASCII file";
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* nameEdit = grid->addLabelLineEdit("New table name", "", 0, nullptr, nullptr);
    FileSelectorWidget_Grid file(grid, 1, "ASCII file", true);
    QCheckBox* asText = csv ? grid->addCheckBox("Import as text", 2, 1, nullptr, nullptr) : nullptr;
    WidgetDialog dialog(nullptr, title, grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string name = Utf8::toStd(nameEdit->text());
    if (name.size() <= 1)
        return;
    const std::string problem = nameProblem(name, tableNames());
    if (!problem.empty()) {
        QMessageBox::warning(this, title, html(problem));
        return;
    }
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(Utf8::toStd(file.m_edit->text()), lines, false) || lines.empty())
        return;
    // Header names become columns and file names of copied-back columns: each must be usable
    // and differ from the others ignoring case.
    std::vector<std::string> header;
    if (csv)
        Tools_Strings::splitCSV_KeepEmpty(lines[0], header);
    else
        Tools_Strings::splitSpace(lines[0], header);
    std::vector<std::string> seen;
    for (const auto& field : header) {
        const std::string bad = nameProblem(field, seen);
        if (!bad.empty()) {
            QMessageBox::warning(this, title, "The header cannot be used: " + html(bad));
            return;
        }
        seen.push_back(field);
    }
    auto table = std::make_shared<Table>(name, lines, !csv, asText && asText->isChecked());
    WorkerRun::run(this, [&] {
        auto& sql = SqliteShared::singleton();
        if (!sql.hasTable(m_fileNameGeomDB, name))
            sql.createTable(m_fileNameGeomDB, table, true);
    });
    reloadTables();
    m_tablesCombo->tryToSelect(Utf8::toQt(name));
    reloadColNames();
    reloadCommands();
    colSelected();
}

bool SqliteWidget::importFromAsciiDatabase(const QString& title, const std::vector<std::string>& labels,
                                           std::string& column, std::string& source,
                                           std::vector<std::string>& sourceColumns)
{
    auto* grid = new GridLayoutWidget(3, 3);
    QLineEdit* columnEdit = grid->addLabelLineEdit("Modify (or create) this column", "", 0, nullptr, nullptr);
    std::vector<std::string> names = labels;
    auto* selector = new SqliteTableColumnSelector(grid, 1, names);
    selector->setFileName(QuandorAppData::singleton().asciiDatabase_fileName());
    WidgetDialog dialog(nullptr, title, grid, true);
    dialog.exec();
    if (!dialog.m_accepted)
        return false;
    column = Utf8::toStd(columnEdit->text());
    const std::string problem = nameProblem(column, {});
    if (!problem.empty()) {
        QMessageBox::warning(this, title, html(problem));
        return false;
    }
    source = selector->table();
    sourceColumns.clear();
    for (int i = 0; i < static_cast<int>(labels.size()); ++i)
        sourceColumns.push_back(selector->column(i));
    return true;
}

std::shared_ptr<Table> SqliteWidget::readWhole(const std::string& table)
{
    std::string message;
    return query(table, "SELECT * FROM " + sqlite_quote(table), message);
}

void SqliteWidget::writeBack(const std::string& table, const std::shared_ptr<Table>& copy, const std::string& column)
{
    const std::string key = table + "ID";
    WorkerRun::run(this, [&] {
        if (m_connection) {
            m_connection->confirmColumn_Float64(table, column, -999.0);
            m_connection->updateColumn(copy, table, column, key);
        } else {
            auto& sql = SqliteShared::singleton();
            sql.confirmColumn_Float64(m_fileNameGeomDB, table, column, -999.0);
            sql.updateColumn(m_fileNameGeomDB, copy, table, column, key);
        }
    });
}

void SqliteWidget::linepoint_AsciiImport_Database()
{
    std::string column, source;
    std::vector<std::string> chosen;
    if (!importFromAsciiDatabase("Import using LineNumber/PointNumber", {"LineNumber", "PointNumber", "Value"}, column,
                                 source, chosen))
        return;
    const std::string table = currentTable();
    auto target = readWhole(table);
    const std::string line = columnIgnoringCase(*target, "LineNumber");
    const std::string point = columnIgnoringCase(*target, "PointNumber");
    if (line.empty() || point.empty())
        return;
    const size_t out = targetColumn(*target, column);
    std::string message;
    auto from = SqliteShared::singleton().extractData(QuandorAppData::singleton().asciiDatabase_fileName(), source,
                                                      "SELECT * FROM " + sqlite_quote(source), message);
    if (!from->column_exists(chosen[0]) || !from->column_exists(chosen[1]))
        return;
    const auto sLine = static_cast<size_t>(from->column_indexIfValid(chosen[0], -1));
    const auto sPoint = static_cast<size_t>(from->column_indexIfValid(chosen[1], -1));
    const auto sValue = static_cast<size_t>(from->column_index(chosen[2], DataType::Float64));
    // A later row of one (line, point) replaces the earlier.
    std::map<std::pair<int32_t, int32_t>, double> values;
    for (uint64_t r = 0; r < from->row_count(); ++r)
        values[{from->getInt32(r, sLine), from->getInt32(r, sPoint)}] = from->getDouble(r, sValue);
    const auto tLine = static_cast<size_t>(target->column_indexIfValid(line, -1));
    const auto tPoint = static_cast<size_t>(target->column_indexIfValid(point, -1));
    for (uint64_t r = 0; r < target->row_count(); ++r) {
        target->putDouble(r, out, -9999.0);
        auto it = values.find({target->getInt32(r, tLine), target->getInt32(r, tPoint)});
        if (it != values.end())
            target->putDouble(r, out, it->second);
    }
    writeBack(table, target, target->column_name(out));
    reloadColNames();
    emit databaseModified();
}

void SqliteWidget::coord_AsciiImport_Database()
{
    std::string column, source;
    std::vector<std::string> chosen;
    if (!importFromAsciiDatabase("Import using Easting, Northing", {"Easting", "Northing", "Value"}, column, source,
                                 chosen))
        return;
    const std::string table = currentTable();
    auto target = readWhole(table);
    const std::string east = columnIgnoringCase(*target, "Easting");
    const std::string north = columnIgnoringCase(*target, "Northing");
    if (east.empty() || north.empty())
        return;
    const size_t out = targetColumn(*target, column);
    std::shared_ptr<Interpolator2D> interpolator;
    WorkerRun::run(this, [&] {
        interpolator = SqliteShared::singleton().prepareSpatialInterpolator(
            QuandorAppData::singleton().asciiDatabase_fileName(), chosen[0], chosen[1], chosen[2], {source}, false);
    });
    const auto tEast = static_cast<size_t>(target->column_indexIfValid(east, -1));
    const auto tNorth = static_cast<size_t>(target->column_indexIfValid(north, -1));
    for (uint64_t r = 0; r < target->row_count(); ++r) {
        if (r % 5000 == 0)
            std::cout << "SqliteWidget::coord_AsciiImport_Database() " << r << std::endl;
        target->putDouble(r, out,
                          interpolator ? interpolator->nearest(target->getDouble(r, tEast), target->getDouble(r, tNorth))
                                       : -9999.0);
    }
    const std::string name = target->column_name(out);
    writeBack(table, target, name);
    reloadColNames();
    addEditedColumn(table, name);
    emit databaseModified();
}

void SqliteWidget::coord_AsciiImport_Tomo()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* model = new ModelGeometry_ColumnWidget("Select column from model database", false);
    content->addWidget(model, 0);
    content->addSpacing(30);
    auto* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* columnEdit = grid->addLabelLineEdit("Modify (or create) this column", "", 0, nullptr, nullptr);
    QCheckBox* shotBox = nullptr;
    QCheckBox* stationBox = nullptr;
    if (m_hasShotAndStation) {
        shotBox = grid->addCheckBox("Update the shot table", 1, 1, nullptr, nullptr);
        stationBox = grid->addCheckBox("Update the station table", 2, 1, nullptr, nullptr);
        shotBox->setChecked(true);
        stationBox->setChecked(true);
    }
    WidgetDialog dialog(nullptr, "Import using a Model geometry database", content, true);
    dialog.exec();
    if (!dialog.m_accepted || !model->valid())
        return;
    const std::string column = Utf8::toStd(columnEdit->text());
    const std::string problem = nameProblem(column, {});
    if (!problem.empty()) {
        QMessageBox::warning(this, "Import using a Model geometry database", html(problem));
        return;
    }
    const auto tables = modelImportTables(shotBox && shotBox->isChecked(), stationBox && stationBox->isChecked());
    std::shared_ptr<Interpolator2D> interpolator;
    WorkerRun::run(this, [&] { interpolator = model->prepareSpatialInterpolator(); });
    importGeomCoord(interpolator, column, tables);
}

std::vector<std::string> SqliteWidget::modelImportTables(bool shotBox, bool stationBox) const
{
    std::vector<std::string> tables;
    std::string selected = currentTable();
    if (m_hasShotAndStation) {
        if (shotBox) {
            tables.push_back("Shot");
            if (selected == "Shot")
                selected.clear();
        }
        if (stationBox) {
            tables.push_back("Station");
            if (selected == "Station")
                selected.clear();
        }
    }
    if (selected.size() > 2)
        tables.push_back(selected);
    return tables;
}

void SqliteWidget::importGeomCoord(std::shared_ptr<Interpolator2D> interpolator, const std::string& column,
                                   std::vector<std::string> tables)
{
    for (const auto& table : tables) {
        auto target = readWhole(table);
        const std::string east = columnIgnoringCase(*target, "Easting");
        const std::string north = columnIgnoringCase(*target, "Northing");
        if (east.empty() || north.empty())
            continue;
        const size_t out = targetColumn(*target, column);
        std::cout << "SqliteWidget::importGeomCoord() sql SELECT * FROM " << sqlite_quote(table) << std::endl;
        const auto tEast = static_cast<size_t>(target->column_indexIfValid(east, -1));
        const auto tNorth = static_cast<size_t>(target->column_indexIfValid(north, -1));
        for (uint64_t r = 0; r < target->row_count(); ++r)
            target->putDouble(r, out,
                              interpolator ? interpolator->nearest(target->getDouble(r, tEast), target->getDouble(r, tNorth))
                                           : -9999.0);
        std::cout << "SqliteWidget::importGeomCoord() confirmColumn_Float64 " << table << std::endl;
        const std::string name = target->column_name(out);
        writeBack(table, target, name);
        addEditedColumn(table, name);
    }
    reloadColNames();
    emit databaseModified();
    loadSQL();
}

void SqliteWidget::coord_AsciiImport_Project()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(new RefractionProject_ColumnWidget, 0);
    auto* grid = content->addGridLayoutWidget(0, 3, 3);
    grid->addLabelLineEdit("Modify (or create) this column", "", 0, nullptr, nullptr);
    if (m_hasShotAndStation) {
        grid->addCheckBox("Update the shot table", 1, 1, nullptr, nullptr)->setChecked(true);
        grid->addCheckBox("Update the station table", 2, 1, nullptr, nullptr)->setChecked(true);
    }
    // The merge's column is chosen, but no import from a merge's geometry exists yet: nothing is written.
    WidgetDialog dialog(nullptr, "Import using a Merge geometry database", content, true);
    dialog.exec();
}

// ---- crossplot -----------------------------------------------------------------------------------

QWidget* SqliteWidget::createCrossplot()
{
    auto* tab = new QWidget;
    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    auto* controls = new QWidget;
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(3);
    auto* note = new QLabel("Plot uses above selection");
    note->setStyleSheet("color: red");
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    auto* grid = new GridLayoutWidget(0, 3);
    column->addWidget(grid);
    const char* labels[] = {"X", "Y", "C"};
    for (int i = 0; i < 3; ++i) {
        grid->addLabel(labels[i], i, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* combo = new ComboStringList;
        grid->gridLayout()->addWidget(combo, i, 1);
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { loadPlot(); });
        m_plotCombos.push_back(combo);
    }
    m_xCombo = m_plotCombos[0];
    m_yCombo = m_plotCombos[1];
    m_cCombo = m_plotCombos[2];
    m_dotLine = grid->addLabelLineEdit("Dot", "3", 3, nullptr, nullptr);
    grid->addPushButton("Reload", 4, 1, this, SLOT(loadPlot()));
    m_trackMoveBox = new QCheckBox("Track mouse movement");
    column->addWidget(m_trackMoveBox);
    m_trackClickBox = new QCheckBox("Track mouse left-clicks");
    m_trackClickBox->setChecked(true);
    column->addWidget(m_trackClickBox);
    column->addStretch(10);
    Tools_Qt::fontResize(controls, -1, true);
    layout->addWidget(controls, 1);

    m_plot = new Painter_CompositeWidget(nullptr, false, true, 0);
    m_plot->placeWidgets();
    layout->addWidget(m_plot, 10);
    m_mouseMove = std::make_shared<MouseMoveUIH>();
    m_mouseClick = MouseClickUIH::instance();
    connect(m_mouseMove.get(), &UIH::userEvent, this, &SqliteWidget::handleMouseMove);
    connect(m_mouseClick.get(), &UIH::userEvent, this, &SqliteWidget::handleMouseClick);
    return tab;
}

void SqliteWidget::loadPlot()
{
    if (!m_plot)
        return;
    m_plotTable.reset();
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    if (!m_result) {
        m_plot->unzoom();
        return;
    }
    m_plotTable = std::make_shared<PR_Table>(m_result);
    m_plotTable->m_xColumn = m_xCombo->currentText();
    m_plotTable->m_yColumn = m_yCombo->currentText();
    m_plotTable->m_colorColumn = m_cCombo->currentText();
    m_plotTable->m_markerSize = Tools_Qt::getIntLimits(m_dotLine, 3, 3, 23);
    m_plotTable->m_colorByColumn = true;
    m_plot->addRenderable_Base(m_plotTable, 0);
    const bool map = m_xCombo->currentText() == "Easting" && m_yCombo->currentText() == "Northing";
    m_plot->setScaleMethod(map ? 0 : 1);
    m_plot->m_hAxis->m_title = m_xCombo->currentText();
    m_plot->m_vAxis->m_title = m_yCombo->currentText();
    m_plot->m_colorWidget->m_title = m_cCombo->currentText();
    m_plot->unzoom();
    m_plot->addUIH(m_mouseMove);
    m_plot->addUIH(m_mouseClick);
}

void SqliteWidget::selectNearest(int px, int py)
{
    if (!m_result || !m_plotTable)
        return;
    const long row = m_plotTable->getNearest(px, py);
    if (row >= 0 && static_cast<uint64_t>(row) < m_result->row_count())
        m_resultView->selectRow(static_cast<int>(row));
}

void SqliteWidget::handleMouseMove(UIH*)
{
    if (m_trackMoveBox->isChecked())
        selectNearest(m_mouseMove->m_PixelX, m_mouseMove->m_PixelY);
}

void SqliteWidget::handleMouseClick(UIH*)
{
    if (m_trackClickBox->isChecked())
        selectNearest(m_mouseClick->m_PixelX, m_mouseClick->m_PixelY);
}

} // namespace Velmora
