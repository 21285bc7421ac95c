#include "Shared/CepstrumWidget.h"

#include "Shared/Arrays/Array_Float_1D.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Velmora {

CepstrumWidget::CepstrumWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel("No trace");
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
}

void CepstrumWidget::insert_array(const std::shared_ptr<Array_Float_1D>& samples, float sampleInterval)
{
    m_samples.clear();
    if (samples)
        m_samples.assign(samples->m_data, samples->m_data + samples->length());
    m_sampleInterval = sampleInterval;
    m_label->setText(QString("Trace of %1 samples at %2 ms").arg(m_samples.size()).arg(static_cast<double>(sampleInterval)));
}

} // namespace Velmora
