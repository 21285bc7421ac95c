#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace Velmora {

class Array_Float_1D;

// The cepstrum analysis panel of one trace. This holds the least its hosts rely on: a copy of
// the trace to analyse and its sample interval, shown as a line of text until the panel's
// analysis joins.
class CepstrumWidget : public QWidget {
    Q_OBJECT
public:
    explicit CepstrumWidget(QWidget* parent);

    // Keeps a copy of the samples (none for a null array) and the interval in milliseconds.
    void insert_array(const std::shared_ptr<Array_Float_1D>& samples, float sampleInterval);

    std::vector<float> m_samples;
    float m_sampleInterval = 0.0f;

private:
    QLabel* m_label = nullptr;
};

} // namespace Velmora
