#pragma once

#include <QTabWidget>

#include <memory>
#include <vector>

class QLineEdit;

namespace Velmora {

class AxisLockWidget;
class CepstrumWidget;
class Gather;
class GatherDisplayWidget;
class GatherPlot_HeaderWidget;
class GatherText_HeaderWidget;
class Painter_CompositeWidget;
class Segy;
class SegyDictionary;
class SimpleTableWidget;
class StreamEditorWidget;

// The SEG-Y window's trace viewer: a run of consecutive traces of the open file, read through the
// shared header-word map, shown as wiggles after the "SegyViewer" processing stream, with the
// cepstrum of the first trace, the raw sample values and a NumPy export of the raw traces.
// Processing always works on a copy, so a stream change never re-reads the file. Reads nothing
// until asked and writes nothing back to the file.
class SegyWidget_GatherView : public QTabWidget {
    Q_OBJECT
public:
    SegyWidget_GatherView(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map);
    ~SegyWidget_GatherView() override;

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::shared_ptr<Gather> m_rawGather;     // as read; null until the first read
    std::shared_ptr<Gather> m_displayGather; // after the stream; null until processed

    Painter_CompositeWidget* m_plot = nullptr;
    GatherPlot_HeaderWidget* m_plotHeader = nullptr;
    std::vector<GatherText_HeaderWidget*> m_textHeaders;
    QLineEdit* m_firstTraceEdit = nullptr;
    QLineEdit* m_traceCountEdit = nullptr;
    AxisLockWidget* m_lockWidget = nullptr;
    StreamEditorWidget* m_streamEditor = nullptr;
    GatherDisplayWidget* m_displayWidget = nullptr;
    CepstrumWidget* m_cepstrum = nullptr;
    SimpleTableWidget* m_rawTable = nullptr;

public slots:
    void handleLockChanged();
    void clear();
    void handleStreamEditor();
    void handleDisplay();
    void reloadGather();
    void processGather();
    void loadPlot();
    void export_numpy();
};

} // namespace Velmora
