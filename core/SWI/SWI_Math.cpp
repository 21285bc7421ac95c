#include "SWI/SWI_Math.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "SWI/SWI_PhaseShift.h"
#include "SWI/SWI_Snap.h"
#include "SWI/SWI_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_analysis";
// This system's 2·pi for the phase-shift sums.
constexpr double TwoPi = 6.2831852;
// 0.001 rounded to single precision and widened: the frequency step follows it.
constexpr double MilliSeconds = 0.0010000000474974513;

int32_t clampIndex(int64_t i, int32_t count)
{
    return static_cast<int32_t>(std::clamp<int64_t>(i, 0, std::max(count - 1, 0)));
}

// Makes image a rows-by-columns grid whose cells the caller writes in full. The grid held is
// kept when it differs from a new one in nothing the caller leaves unwritten: no one else holds
// it (a window keeps the image it was given unchanged), it has the sizes, and its own fields are
// a new grid's.
void reuseOrMake(std::shared_ptr<Array_Float_2D>& image, int32_t rows, int32_t columns)
{
    if (image && image.use_count() == 1 && image->m_length1 == rows && image->m_length2 == columns
        && image->m_name.empty() && image->m_tag == 1 && image->m_note.empty() && image->m_labels.empty()
        && image->m_indexErrors == 0) {
        image->m_rangeStale = true;
        return;
    }
    image = Array_Float_2D::instance(rows, columns);
}
} // namespace

struct SWI_Math::Work {
    Tools_Gather::ShiftScratch shift;
    SWI_PhaseShift velocityRow;
    SWI_PhaseShift wavenumberRow;
    std::vector<double> w;
    std::vector<float> cells;
};

SWI_Math::SWI_Math() : m_work(std::make_unique<Work>()) {}

SWI_Math::~SWI_Math() = default;

int32_t SWI_Math::prepareLoad(const std::shared_ptr<Gather>& gather)
{
    m_traceCount = 0;
    m_sampleInterval = 4.0;
    if (!gather)
        return -1;
    Tools_Gather::shiftTraces(gather, m_work->shift);
    const int n = gather->traceCount();
    while (m_pool.size() <= static_cast<size_t>(n))
        m_pool.push_back(std::make_shared<SWI_Trace>());
    if (n == 0)
        return -1;
    return gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
}

void SWI_Math::load(const std::shared_ptr<Gather>& gather, int index, int32_t offsetSlot)
{
    auto trace = gather->getTrace(index, false);
    m_pool[static_cast<size_t>(m_traceCount)]->insert(trace->m_samples, trace->getHeader_Double(offsetSlot));
    if (m_traceCount == 0)
        m_sampleInterval = trace->m_sampleInterval;
    ++m_traceCount;
}

void SWI_Math::insert_gather(const std::shared_ptr<Gather>& gather)
{
    const int32_t offsetSlot = prepareLoad(gather);
    if (offsetSlot < 0)
        return;
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i)
        load(gather, i, offsetSlot);
}

bool SWI_Math::insert_receiver_line_gather(const std::shared_ptr<Gather>& gather, bool before, bool after)
{
    const int32_t offsetSlot = prepareLoad(gather);
    if (offsetSlot < 0)
        return false;
    gather->sort_int64("Station", "PointNumber", true);
    const int n = gather->traceCount();
    int source = 0;
    double nearest = 1e30;
    for (int i = 0; i < n; ++i) {
        const double offset = gather->getTrace(i, false)->getHeader_Double(offsetSlot);
        if (offset < nearest) {
            nearest = offset;
            source = i;
        }
    }
    for (int i = 0; i < n; ++i)
        if ((i <= source && before) || (i >= source && after))
            load(gather, i, offsetSlot);
    return m_traceCount > 4;
}

void SWI_Math::loadRow(int32_t j, bool normalise, SWI_PhaseShift& velocityRow, SWI_PhaseShift& wavenumberRow) const
{
    velocityRow.clear();
    wavenumberRow.clear();
    for (int32_t n = 0; n < m_traceCount; ++n) {
        const SWI_Trace& t = *m_pool[static_cast<size_t>(n)];
        // A trace shorter than the first has a shorter spectrum; it adds nothing past its end.
        if (!t.m_real || j >= t.powerOfTwo())
            continue;
        const double ur = t.m_real[j];
        const double ui = t.m_imag[j];
        const double power = ur * ur + ui * ui;
        if (!(power > 0))
            continue;
        const double g = 1.0 / std::sqrt(power);
        velocityRow.add(t.m_offset, ur, ui, normalise ? g : 1.0);
        wavenumberRow.add(t.m_offset, ur, ui, g);
    }
}

void SWI_Math::compute_dispersion(double minVelocity, double maxVelocity, double minWavelength, double maxWavelength,
                                  int velocityCount, double maxFrequency, bool window, bool normalise,
                                  double minFrequency)
{
    m_ready = false;
    if (m_traceCount < 3)
        return;
    // Both steps divide by velocityCount - 1 and the sums by the velocities and wavelengths.
    if (velocityCount < 2 || !(minVelocity > 0) || !(maxVelocity > 0) || !(minWavelength > 0)
        || !(maxWavelength > 0) || !(m_sampleInterval > 0)) {
        Errors::handle("bad dispersion grid", __LINE__, Source);
        return;
    }
    const int32_t N = m_pool[0]->powerOfTwo();
    m_minVelocity = minVelocity;
    m_maxVelocity = maxVelocity;
    m_velocityCount = velocityCount;
    m_velocityStep = (maxVelocity - minVelocity) / (velocityCount - 1);
    m_frequencyStep = 1.0 / (MilliSeconds * m_sampleInterval * N);
    const double df = m_frequencyStep;
    // The band's rows on the spectrum's grid: from the first at or above the minimum (a hair of
    // rounding allowed, so that 5 Hz on a 1 Hz grid is row 5) to the last below the maximum.
    const auto end = static_cast<int32_t>(std::min<double>(N, std::trunc(maxFrequency / df)));
    const auto first = static_cast<int32_t>(
        std::clamp<double>(std::ceil(std::max(0.0, minFrequency) / df - 1e-6), 0, std::max(end - 1, 0)));
    m_frequencyCount = std::max(end - first, 1);
    m_minFrequency = first * df;
    m_maxFrequency = m_minFrequency + (m_frequencyCount + 1) * df;
    const int32_t nf = m_frequencyCount;

    if (window) {
        for (int32_t n = 0; n < m_traceCount; ++n) {
            SWI_Trace& t = *m_pool[static_cast<size_t>(n)];
            t.window(static_cast<int>(1000.0 * t.m_offset / maxVelocity / m_sampleInterval),
                     static_cast<int>(1000.0 * t.m_offset / minVelocity / m_sampleInterval));
        }
    }

    // Every cell of the velocity image is written below.
    reuseOrMake(m_velocityImage, nf, velocityCount);
    m_firstWavenumber = 1.0 / maxWavelength;
    m_lastWavenumber = 1.0 / minWavelength;
    m_wavenumberStep = (m_lastWavenumber - m_firstWavenumber) / (velocityCount - 1);
    m_wavenumberCount = velocityCount;
    reuseOrMake(m_wavenumberImage, nf, velocityCount);
    m_wavenumberImage->clear(0.0f);

    // Row by row: the traces of a frequency are gathered once and the row's cells summed side
    // by side, each cell over the traces in their order. Every value of w and cells is written
    // before it is read.
    SWI_PhaseShift& velocityRow = m_work->velocityRow;
    SWI_PhaseShift& wavenumberRow = m_work->wavenumberRow;
    std::vector<double>& w = m_work->w;
    std::vector<float>& cells = m_work->cells;
    w.resize(static_cast<size_t>(velocityCount));
    cells.resize(static_cast<size_t>(velocityCount));
    for (int32_t j = 0; j < nf; ++j) {
        // Row j holds spectrum index first + j.
        loadRow(first + j, normalise, velocityRow, wavenumberRow);
        const double f = (first + j) * df;
        for (int32_t i = 0; i < velocityCount; ++i) {
            const double v = minVelocity + i * m_velocityStep;
            w[static_cast<size_t>(i)] = f * TwoPi / v;
        }
        velocityRow.powers(w.data(), velocityCount, m_velocityImage->m_data[j]);

        // Cells whose phase velocity is not above 0.1 stay 0 (the zero-frequency row among them).
        bool any = false;
        for (int32_t i = 0; i < velocityCount; ++i) {
            const double kappa = m_firstWavenumber + i * m_wavenumberStep;
            const double velocity = f / kappa;
            const bool used = velocity > 0.1;
            w[static_cast<size_t>(i)] = used ? f * TwoPi / velocity : 0.0;
            any = any || used;
        }
        if (!any)
            continue;
        wavenumberRow.powers(w.data(), velocityCount, cells.data());
        float* row = m_wavenumberImage->m_data[j];
        for (int32_t i = 0; i < velocityCount; ++i) {
            const double kappa = m_firstWavenumber + i * m_wavenumberStep;
            if (f / kappa > 0.1)
                row[i] = cells[static_cast<size_t>(i)];
        }
    }
    m_velocityImage->m_rangeStale = true;
    m_wavenumberImage->m_rangeStale = true;
    reuseOrMake(m_wavenumberDisplay, nf, velocityCount);
    m_wavenumberDisplay->copy_from(m_wavenumberImage);
    m_ready = true;
}

int32_t SWI_Math::nearestRow(double frequency) const
{
    if (!(m_frequencyStep > 0))
        return 0;
    const double r = std::floor((frequency - m_minFrequency) / m_frequencyStep + 0.5);
    return clampIndex(static_cast<int64_t>(std::clamp(r, -1.0, 1e9)), m_frequencyCount);
}

double SWI_Math::make_pick_fv(double frequency, double velocity)
{
    if (!m_velocityImage || !(m_frequencyStep > 0) || !(m_velocityStep != 0))
        return Missing;
    const int32_t rows = m_velocityImage->m_length1;
    const int32_t cols = m_velocityImage->m_length2;
    m_pickFrequencyRow = std::min(nearestRow(frequency), std::max(rows - 1, 0));
    m_pickFrequency = rowFrequency(m_pickFrequencyRow);
    m_pickVelocityColumn = clampIndex(static_cast<int64_t>((velocity - m_minVelocity) / m_velocityStep + 0.5), cols);
    m_pickVelocity = m_minVelocity + m_pickVelocityColumn * m_velocityStep;
    if (m_velocityCount <= 2)
        return Missing;
    const float* row = m_velocityImage->m_data[m_pickFrequencyRow];
    const int32_t b = SWI_Snap::nearestMaximum(row, std::min(m_velocityCount, cols), m_pickVelocityColumn, 50);
    if (b < 0)
        return Missing;
    return m_minVelocity + (b + SWI_Snap::parabolaOffset(row, b)) * m_velocityStep;
}

double SWI_Math::make_pick_fk(double frequency, double wavenumber, const std::shared_ptr<Array_Float_2D>& image,
                              double columnShift)
{
    if (!image)
        return 0;
    if (!(m_frequencyStep > 0) || !(m_wavenumberStep != 0))
        return Missing;
    const int32_t rows = m_velocityImage ? m_velocityImage->m_length1 : image->m_length1;
    m_pickFrequencyRow = std::min(nearestRow(frequency), std::max(rows - 1, 0));
    m_pickFrequency = rowFrequency(m_pickFrequencyRow);
    const int32_t cols = m_wavenumberImage ? m_wavenumberImage->m_length2 : image->m_length2;
    m_pickWavenumberColumn =
        clampIndex(static_cast<int64_t>((wavenumber - m_firstWavenumber) / m_wavenumberStep + 0.5), cols);
    m_pickWavenumber = m_firstWavenumber + m_pickWavenumberColumn * m_wavenumberStep;
    if (m_wavenumberCount <= 2)
        return Missing;
    // An image of another grid than the wavenumber image's is searched within its own bounds.
    if (m_pickFrequencyRow >= image->m_length1)
        return Missing;
    const float* row = image->m_data[m_pickFrequencyRow];
    const auto centre = static_cast<int32_t>(m_pickWavenumberColumn + 0.5 + columnShift);
    const int32_t b = SWI_Snap::nearestMaximum(row, std::min(m_wavenumberCount, image->m_length2), centre, 53);
    if (b < 0)
        return Missing;
    const double kappa =
        m_firstWavenumber + (b + SWI_Snap::parabolaOffset(row, b) - columnShift) * m_wavenumberStep;
    return m_pickFrequency / kappa;
}

} // namespace Velmora
