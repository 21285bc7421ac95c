#pragma once

// One well collection folder: a scan of a folder tree records every file that parses as a LAS
// log in the table "LasFiles" of the folder's "sqlite.db" (rewritten whole), both tables are shown
// in table editors, a CSV list of wells can replace "Wells", and the LAS parser can be tried on
// one file with everything it extracted shown in tabs.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QTabWidget;

namespace Velmora {

class FileSelectorWidget;
class Painter_CompositeWidget;
class SimpleTableWidget;
class SqliteWidget;
class WellLogCollection;
class WellLogParser;

class WellCollectionWidget : public QSplitter {
    Q_OBJECT
public:
    explicit WellCollectionWidget(const std::string& folder);
    ~WellCollectionWidget() override;

    // Records every LAS file below the path, folders and files in case-insensitive name order;
    // folders reached through a symbolic link are not entered, so a link loop ends.
    void addLASFromPath(const QString& path);
    QWidget* createParserWidget();

    std::string m_folder;
    std::shared_ptr<WellLogCollection> m_collection;
    std::shared_ptr<WellLogParser> m_parser;
    Painter_CompositeWidget* m_map = nullptr;
    SqliteWidget* m_wellsEditor = nullptr;
    SqliteWidget* m_lasEditor = nullptr;
    SimpleTableWidget* m_tempTable = nullptr;
    FileSelectorWidget* m_parserFile = nullptr;
    QTabWidget* m_parserTabs = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::vector<QWidget*> m_resultWidgets;

public slots:
    void handleParserFile(QWidget* sender);
    void loadWellCSV();
    void scanPathForLAS();
};

} // namespace Velmora
