#pragma once

#include "Shared/Base/numpy.h"

#include <QSplitter>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextBrowser;

namespace Velmora {

class ColorLabel;
class Gather;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class MouseClickUIH;
class MoveoutTrendData;
class Painter_CompositeWidget;
class PickDisplayWidget;
class Segy;
class SegyDictionary;
class ShotParser;
class SliderParameter_Double;
class StreamEditorWidget;
class Table;
class UIH;

// The geometry parser of a prestack SEG-Y file: indexes its traces by shot and receiver line,
// builds the shot table, maps the shots, loads, processes and shows a clicked shot with its pick
// sets, and keeps all of it, with the moveout trend, in one parse file (".sorvane"). A tab of the
// SEG-Y window in parser mode, or stand-alone with its own reader and map. Pick sets are keyed by
// the trace's position in the file, so they hold across shots. Outside text is escaped in the
// status documents.
class SegyWidget_GeometryParser : public QSplitter {
    Q_OBJECT
public:
    SegyWidget_GeometryParser();
    SegyWidget_GeometryParser(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map);
    ~SegyWidget_GeometryParser() override;

    // Every trace of shot k by receiver line, read from the file, resampled to 4 ms and each
    // trace normalised to zero mean and unit standard deviation; empty for an unknown shot.
    static std::shared_ptr<Gather> shotGather(Segy& segy, const std::shared_ptr<SegyDictionary>& map,
                                              ShotParser* shots, size_t k);

    void buildWidget();
    QWidget* createPickWidget();
    bool checkSegyFiles();
    bool checkParse();
    bool checkMoveoutTrend();
    bool checkStatus();
    std::shared_ptr<Gather> loadGather(size_t shotIndex);
    void badServerConnection(int code);

    // The status document helpers.
    void html_header(const QString& text);
    void html_paragraph(const QString& text);
    void html_list(const QStringList& items);
    void html_end();

    using PickSet = std::map<int64_t, std::pair<float, float>>;

    std::string m_parseFileName;
    bool m_standAlone = false;
    bool m_parseFileMissing = false;
    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::shared_ptr<MoveoutTrendData> m_trend;
    std::shared_ptr<ShotParser> m_shotParser;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Gather> m_rawGather;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<MouseClickUIH> m_mapClick;
    std::map<std::string, PickSet> m_pickSets;
    QString m_status;

    ColorLabel* m_parseFileLabel = nullptr;
    ColorLabel* m_segyLabel = nullptr;
    ColorLabel* m_dictionaryLabel = nullptr;
    QRadioButton* m_entireFile = nullptr;
    QRadioButton* m_traceCountOption = nullptr;
    QLineEdit* m_traceCountEdit = nullptr;
    QProgressBar* m_progress = nullptr;
    ColorLabel* m_shotCountLabel = nullptr;
    QTextBrowser* m_statusBrowser = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    GatherPlot_HeaderWidget* m_plotHeader = nullptr;
    std::vector<GatherText_HeaderWidget*> m_textHeaders;
    GatherDisplayWidget* m_displayWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    PickDisplayWidget* m_importedPicks = nullptr;
    PickDisplayWidget* m_sorvanePicks = nullptr;
    QCheckBox* m_phaseShift = nullptr;
    QCheckBox* m_usingMetric = nullptr;
    SliderParameter_Double* m_staLta = nullptr;
    QTextBrowser* m_picksBrowser = nullptr;
    QPushButton* m_sendButton = nullptr;

signals:
    void parsersChanged();
    void filesChanged();

public slots:
    void openTrendDialog();
    void handleSingleShot();
    void openSegySelectDialog();
    void handleNewSegyFile();
    void addModels(std::vector<std::string> models);
    void sendGather();
    void recievePicks(numpy::npz_t npz);
    void picksFinished();
    void updatePicks();
    void handleLeftClick(UIH* sender);
    void reloadMapPlot();
    void parseOptions();
    bool parse();
    void saveParse();
    void loadParse();
    // False when there was no file, or a file that is not a parse file (its document shown).
    bool loadParseFile();
    void saveParseFile();
    void processGather();
    void clear();
    void handleDisplay();
    void loadPlot();

private:
    void startStatus(const char* colour);
    void showStatus(QTextBrowser* browser);
    void showFileNames();
};

} // namespace Velmora
