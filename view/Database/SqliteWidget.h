#pragma once

#include <QSplitter>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace Velmora {

class ComboStringList;
class Interpolator2D;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Table;
class Painter_CompositeWidget;
class SimpleTableWidget;
class UIH;
class SqliteWrapper;
class Table;

// The editor of one SQLite database: its tables and the chosen table's columns, a SELECT composed
// from the chosen columns and three filter fields, free SQL statements with a per-user history,
// added columns, dropped tables and columns, and the shown result as CSV. In file mode every call
// goes through the process-wide SQLite layer with the file's path; in connection mode through
// the caller's open connection, where the changed columns of "Shot" and "Station" are recorded
// for the caller to copy back. The layer's connections cannot attach other databases, so free
// SQL reaches only this one. A failing statement or query shows SQLite's message here and is
// reported nowhere else.
class SqliteWidget : public QSplitter {
    Q_OBJECT
public:
    // File mode.
    SqliteWidget(const std::string& path, const std::string& table, bool importControls);
    // Connection mode; import controls off.
    SqliteWidget(std::shared_ptr<SqliteWrapper> connection, const std::string& table);
    ~SqliteWidget() override;

    // Records a changed column of "Shot" or "Station" (connection mode only).
    void addEditedColumn(const std::string& table, const std::string& column);
    // Writes the interpolator's nearest value at each row's ("Easting", "Northing") into the
    // column of each listed table that has both; then reloads and runs the query again.
    void importGeomCoord(std::shared_ptr<Interpolator2D> interpolator, const std::string& column,
                         std::vector<std::string> tables);
    // The tables the model import updates: "Shot" and "Station" by their boxes (when the database
    // has both), then the selected table unless it was one of those.
    std::vector<std::string> modelImportTables(bool shotBox, bool stationBox) const;
    // The selected table (the tables combo's text).
    std::string currentTable() const;
    // The composed name of a column or table: plain names as they are, others quoted.
    static std::string composedName(const std::string& name);

    bool m_importControls = false;
    std::string m_fileNameGeomDB;
    std::shared_ptr<SqliteWrapper> m_connection;
    std::string m_initialTable;
    bool m_hasShot = false;
    bool m_hasStation = false;
    bool m_hasShotAndStation = false;
    std::vector<std::pair<std::string, std::string>> m_modifiedColumns;
    QListWidget* m_modifiedList = nullptr;
    std::vector<std::string> m_columnNames;
    std::shared_ptr<Table> m_result;

    ComboStringList* m_tablesCombo = nullptr;
    QListWidget* m_columnsList = nullptr;
    SimpleTableWidget* m_resultView = nullptr;
    QLineEdit* m_queryLine = nullptr;
    QLabel* m_queryError = nullptr;
    QLineEdit* m_orderLine = nullptr;
    QLineEdit* m_whereLine = nullptr;
    QLineEdit* m_limitLine = nullptr;
    QLineEdit* m_statementLine = nullptr;
    QListWidget* m_historyList = nullptr;
    QCheckBox* m_saveAllBox = nullptr;

    // Crossplot of the current result: X, Y and colour columns of the selected table.
    ComboStringList* m_xCombo = nullptr;
    ComboStringList* m_yCombo = nullptr;
    ComboStringList* m_cCombo = nullptr;
    std::vector<ComboStringList*> m_plotCombos;
    QLineEdit* m_dotLine = nullptr;
    QCheckBox* m_trackMoveBox = nullptr;
    QCheckBox* m_trackClickBox = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<MouseMoveUIH> m_mouseMove;
    std::shared_ptr<MouseClickUIH> m_mouseClick;
    std::shared_ptr<PR_Table> m_plotTable;

signals:
    void databaseModified();

public slots:
    void dropSelectedColumns();
    void dropCurrentTable();
    void handleMouseMove(UIH* sender);
    void handleMouseClick(UIH* sender);
    void loadPlot();
    void handleTextEdited(QString text);
    void handleTableSelected();
    void colSelected();
    void reloadColNames();
    void loadSQL();
    void saveCSV();
    void commandListClicked(int row);
    void execute();
    void saveCommand();
    void reloadCommands();
    void clearCommands();
    void edit_interpBad();
    void edit_addColumn();
    void linepoint_AsciiImport_Database();
    void coord_AsciiImport_Database();
    void coord_AsciiImport_Project();
    void coord_AsciiImport_Tomo();
    void reloadTables();
    void importCSV();
    void importSpace();

private:
    void build();
    QWidget* createTop();
    QWidget* createBottom();
    QWidget* createCrossplot();
    void selectNearest(int px, int py);
    std::vector<std::string> tableNames();
    std::vector<std::string> columnNames(const std::string& table);
    // Runs a statement in the window's worker; false with SQLite's message on failure.
    bool run(const std::string& sql, std::string& message);
    std::shared_ptr<Table> query(const std::string& name, const std::string& sql, std::string& message);
    // Why a typed name cannot become a column or table; empty when it can. present lists the
    // names it must not equal (ignoring case).
    std::string nameProblem(const std::string& name, const std::vector<std::string>& present) const;
    void importText(bool csv);
    // The import dialog of the ASCII-import database: target column and source columns.
    bool importFromAsciiDatabase(const QString& title, const std::vector<std::string>& labels, std::string& column,
                                 std::string& source, std::vector<std::string>& sourceColumns);
    std::shared_ptr<Table> readWhole(const std::string& table);
    // Adds the column (REAL, default -999) when missing and writes it from the copy by the
    // table's key column "<table>ID".
    void writeBack(const std::string& table, const std::shared_ptr<Table>& copy, const std::string& column);
};

} // namespace Velmora
