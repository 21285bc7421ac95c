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
class SimpleTableWidget;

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

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::string m_prestackDatabasePath;

    SegyDictionaryEditorWidget* m_editor = nullptr;
    SegyScanRawHeaderWidget* m_scanWidget = nullptr;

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
    // Export actions: their bodies come with the export tools.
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

private:
    QWidget* buildHeaderDisplay();
};

} // namespace Velmora
