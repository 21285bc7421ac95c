#pragma once

#include <QTabWidget>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace Velmora {

class ColorLabel;
class Segy;
class SegyDictionary;
class SegyDictionaryEditorWidget;
class SegyScanRawHeaderWidget;
class SegyWidget_GatherView;
class SegyWidget_GeometryParser;
class SegyWidget_GridAnalysis;
class SegyFileCopy;
class SimpleTableWidget;
class Sqlite_Prestack_Manager;

// The SEG-Y workbench: one reader and one header-word map, created here and handed to every tab,
// so that a file opened or a map edited in one tab is what every tab reads. The first tab shows
// the open file's textual, binary and raw trace headers.
class SegyWidget : public QTabWidget {
    Q_OBJECT
public:
    // The first argument chooses the parser tab set; the second is not used.
    SegyWidget(bool parserTabs, bool unused);
    ~SegyWidget() override;

    // The prestack database beside a SEG-Y file: its folder, its name without the last suffix,
    // ".db". Empty for an empty name.
    static std::string prestackDatabasePath(const std::string& segyPath);
    // The process's cache of open prestack database views.
    static Sqlite_Prestack_Manager& prestackManager();

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::string m_prestackDatabasePath;

    SegyDictionaryEditorWidget* m_editor = nullptr;
    SegyScanRawHeaderWidget* m_scanWidget = nullptr;
    // Viewer mode only; null in parser mode.
    SegyWidget_GatherView* m_gatherView = nullptr;
    SegyWidget_GridAnalysis* m_gridAnalysis = nullptr;
    // Parser mode only.
    SegyWidget_GeometryParser* m_parser = nullptr;

    ColorLabel* m_fileLabel = nullptr;
    QListWidget* m_ebcdicList = nullptr;
    SimpleTableWidget* m_fileHeaderTable = nullptr;
    QComboBox* m_rawTypeCombo = nullptr;
    QLineEdit* m_firstTraceEdit = nullptr;
    QLabel* m_traceCountLabel = nullptr;
    SimpleTableWidget* m_rawTable = nullptr;

public slots:
    void handleFilesChanged();
    void handleParserModified();
    // Export actions: byte copies, archives and the prestack database of the open file. Long
    // work runs on a worker thread; a missing file, a cancelled dialog or an unsorted file
    // writes nothing.
    void export_two_header();
    void exportUsingPolygon();
    void exportChunks();
    void exportShotChunks();
    void exportNumPZ();
    void exportPiece();
    void exportFiltered();
    void exportSQLITE();
    void test_sqlite();
    void create_synthetic_3D();
    void create_synthetic_2D();
    void rawTypeCombo(int index);
    void reloadAll();
    void open();

    // Why the open file cannot be read (not SEG-Y, too short, unreadable) or that it is cut short;
    // empty for a whole, readable file. chosen names the file asked for (empty: the reader's).
    QString fileState(const std::string& chosen);

private:
    // The file label says which file is open, or in red why it cannot be read as it is.
    void showFileState(const std::string& chosen);
    QWidget* buildHeaderDisplay();
    bool exportReady(const QString& title);
    void showCopyResult(const QString& title, SegyFileCopy& copy, bool ok);
    // The gathers, indexes, geometry, buffers and pick columns of the prestack database; the
    // number of ensembles written (capped reports that the cap was reached). Worker thread.
    int64_t writePrestackDatabase(const std::string& path, bool& capped);
};

} // namespace Velmora
