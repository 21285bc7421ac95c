#pragma once

// Gathers and a small host for the velocity picker's panels: a gather of hyperbolic events at
// t0 400 ms, 2000 and t0 800 ms, 2600 (Ricker peaks, offsets as asked), the shot gather of the
// picker's merges, a velocity analysis in the test's own folder, and a two-column plot row shown
// offscreen.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Graphics/Painter_VerticalWidgets_Column.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelocityManager.h"

#include "Capture.h"
#include "RefractionFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// The two events every velocity fixture holds.
struct Event {
    double t0;       // ms
    double velocity; // length unit per s
};
inline const std::vector<Event>& velocityEvents()
{
    static const std::vector<Event> events = {{400, 2000}, {800, 2600}};
    return events;
}

// Ricker samples (30 Hz) of the events at one offset on t0 + k·dt.
inline std::vector<float> hyperbolicSamples(double offset, double t0, double dt, int n)
{
    std::vector<float> s(static_cast<size_t>(n), 0.0f);
    for (const auto& e : velocityEvents()) {
        const double t = 1000 * std::sqrt(e.t0 * e.t0 / 1e6 + offset * offset / (e.velocity * e.velocity));
        for (int k = 0; k < n; ++k) {
            const double a = M_PI * 30 * (t0 + k * dt - t) / 1000.0;
            s[static_cast<size_t>(k)] += float((1 - 2 * a * a) * std::exp(-a * a));
        }
    }
    return s;
}

// One trace per offset, with ("Trace", "Offset") set, on t0 + k·dt.
inline std::shared_ptr<Velmora::Gather> hyperbolicGather(const std::vector<double>& offsets, float t0, float dt, int n)
{
    auto g = Velmora::Gather::instance(nullptr, nullptr, t0, dt, n);
    const int32_t slot = g->m_dictionary->index("Trace", "Offset", Velmora::DataType::Float64);
    for (double x : offsets) {
        auto t = g->appendTrace();
        t->putHeader_Double(slot, x);
        auto samples = hyperbolicSamples(x, t0, dt, n);
        t->insertArray(static_cast<unsigned long>(n), samples.data(), true);
        t->m_sampleInterval = dt;
    }
    return g;
}

inline std::vector<double> offsetsFrom(double first, double step, int count)
{
    std::vector<double> o;
    for (int i = 0; i < count; ++i)
        o.push_back(first + step * i);
    return o;
}

// Peak sample of a trace within ±window samples of a time.
inline double peakTime(Velmora::Trace& trace, double t0, double dt, double near, int window)
{
    const auto& s = *trace.m_samples;
    const int n = int(s.length());
    const int centre = std::clamp(int(std::lround((near - t0) / dt)), 0, n - 1);
    int best = centre;
    for (int k = std::max(0, centre - window); k <= centre + window && k < n; ++k)
        if (s.m_data[k] > s.m_data[best])
            best = k;
    return t0 + best * dt;
}

// One shot at (0, 0), stations 1 … 48 at x = 50 … 2400: offsets 50 to 2400, 2 ms, 700 samples,
// for a merge of RefractionFixture.
inline std::shared_ptr<Velmora::Gather> velocityShot()
{
    auto g = Velmora::Gather::instance(nullptr, nullptr, 0, 2, 700);
    for (int i = 0; i < 48; ++i)
        RefractionFixture::addTrace(*g, 0, 0, 0, i, 50.0 * (i + 1), hyperbolicSamples(50.0 * (i + 1), 0, 2, 700), 2);
    return g;
}

// A velocity analysis on its default axis (0 ms, 4 ms, 1000 samples) in the test's folder and a
// plot row of two columns, shown.
struct PanelHost {
    TempDir dir;
    std::shared_ptr<Velmora::VelocityManager> analysis;
    std::unique_ptr<Velmora::Painter_VerticalWidgets> plot;

    PanelHost()
    {
        Velmora::ColorScaleManager::singleton().generate_defaults();
        std::filesystem::create_directories(dir / "va");
        analysis = std::make_shared<Velmora::VelocityManager>("va", (dir / "va").string());
        plot = std::make_unique<Velmora::Painter_VerticalWidgets>(2);
        plot->m_rangeMin = plot->m_viewMin = 0;
        plot->m_rangeMax = plot->m_viewMax = 3996;
        plot->m_rangeSet = true;
        plot->resize(700, 600);
        plot->show();
    }

    std::shared_ptr<Velmora::DataStore> columnStore(int i)
    {
        return analysis->m_options->tree_get("Panel_" + std::to_string(i));
    }

    Velmora::Painter_Widget* painter(int i) { return plot->colWidget(i)->m_painter; }

    // The pixel of a world position in column i.
    QPoint pixel(int i, double x, double y)
    {
        const auto& v = *plot->colWidget(i)->m_viewport;
        return QPoint(int(v.m_ScaleX * x + v.m_OffsetX), int(v.m_ScaleY * y + v.m_OffsetY));
    }
};

} // namespace QuandorTest
