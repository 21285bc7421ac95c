#pragma once

// The frequency side panel of a gather display: for the drawn trace nearest to a point of the
// display (the mouse, or where the frequency hot key was pressed) it shows the amplitude spectrum
// of the trace or of a time window around the point, the energy ratios of ten successive sine
// fits, and, for a hot-key window, the samples, the best-fitting sine and their difference as a
// table and as curves. The owning window sets the gather and the point and calls recompute().

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <utility>
#include <vector>

class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace Velmora {

class Array_Float_1D;
class DominantFrequency_V2;
class FFT_1D;
class Gather;
class Painter_CompositeWidget;
class PR_FFT_1D;
class SimpleTableWidget;
class Table;
class Trace;

class FrequencyWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit FrequencyWidget(QWidget* parent);
    ~FrequencyWidget() override;

    void findNearest();
    void setTime();
    void fillTable();
    void fillSignalPlots();

    std::shared_ptr<FFT_1D> m_fft;
    std::shared_ptr<DominantFrequency_V2> m_estimator;
    std::shared_ptr<DominantFrequency_V2> m_iterated;
    std::shared_ptr<Array_Float_1D> m_window;

    // Set by the owning window.
    std::shared_ptr<Gather> m_gather;
    double m_x = 0;
    double m_y = 0;

    std::shared_ptr<Trace> m_trace;
    int m_nearestIndex = -9999;
    double m_traceTime = 0;
    double m_samplePosition = 0;

    // The last analysis: the window's first sample and length, and the energy-ratio points.
    int m_windowStart = 0;
    int m_windowLength = 0;
    std::vector<std::pair<double, double>> m_ratioPoints;
    std::shared_ptr<PR_FFT_1D> m_spectrum;
    std::shared_ptr<Table> m_signalTable;

    QRadioButton* m_trackMouse = nullptr;
    QRadioButton* m_useHotKey = nullptr;
    QRadioButton* m_entireTrace = nullptr;
    QRadioButton* m_useWindow = nullptr;
    QLineEdit* m_windowEdit = nullptr;
    QLineEdit* m_maxFrequencyEdit = nullptr;
    Painter_CompositeWidget* m_spectrumPlot = nullptr;
    QTabWidget* m_tabs = nullptr;
    Painter_CompositeWidget* m_ratioPlot = nullptr;
    SimpleTableWidget* m_table = nullptr;
    Painter_CompositeWidget* m_signalPlot = nullptr;

public slots:
    void recompute();

private:
    // Empties a plot's layers and gives it its grid lines, free scales with y up.
    static void preparePlot(Painter_CompositeWidget* plot, bool horizontalLines, bool verticalLines,
                            const QString& horizontalTitle, const QString& verticalTitle);
    bool signalsWanted() const;
    double maxFrequency();
};

} // namespace Velmora
