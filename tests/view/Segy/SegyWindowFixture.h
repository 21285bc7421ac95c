#pragma once

// SEG-Y files for the SEG-Y window tests, written through the system's own writer: big-endian,
// IBM samples, trace-header words placed by a header-word map.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// One header value of every trace: where the map puts it and how it is computed from the trace's
// shot number and its number within the shot (both 0-based).
struct SegyFixtureWord {
    std::string table;
    std::string column;
    std::function<double(int shot, int trace)> value;
};

struct SegyFixtureSpec {
    int shots = 3;
    int tracesPerShot = 12;
    int samples = 50;
    float intervalMs = 2.0f;
};

// The 36-trace survey: source X/Y at 73/77, receiver X/Y at 81/85, shot and station line and
// point packed at 181 and 185, elevation 100 at 41 and 45, the trace's number in its shot at 25
// and recording time words at 157-165. The coordinates have fractions, so the writer stores them
// at 1/100 with -100 in the scalar words.
inline double fixtureSourceX(int shot) { return 500000.25 + 100.0 * shot; }
inline double fixtureSourceY(int shot) { return 6000000.5 + 10.0 * shot; }
inline double fixtureReceiverX(int trace) { return 500010.75 + 10.0 * trace; }
inline double fixtureReceiverY(int trace) { return 6000020.25 + 5.0 * trace; }

inline std::shared_ptr<Velmora::SegyDictionary> fixtureMap()
{
    using namespace Velmora;
    using Op = SegyTraceHeaderOperations;
    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->add(WG::Trace, "TraceInEnsemble", 24, DataType::Int32, DataType::Int32, 0, Op::None);
    const char* time[] = {"Year", "DayOfYear", "Hour", "Minute", "Second"};
    for (int i = 0; i < 5; ++i)
        map->add(WG::Trace, time[i], 156 + 2 * i, DataType::Int16, DataType::Int32, 0, Op::None);
    return map;
}

inline std::vector<SegyFixtureWord> fixtureWords()
{
    using namespace Velmora;
    return {
        {WG::Shot, WG::Easting, [](int s, int) { return fixtureSourceX(s); }},
        {WG::Shot, WG::Northing, [](int s, int) { return fixtureSourceY(s); }},
        {WG::Station, WG::Easting, [](int, int t) { return fixtureReceiverX(t); }},
        {WG::Station, WG::Northing, [](int, int t) { return fixtureReceiverY(t); }},
        {WG::Shot, WG::LineNumber, [](int, int) { return 1.0; }},
        {WG::Shot, WG::PointNumber, [](int s, int) { return 101.0 + s; }},
        {WG::Station, WG::LineNumber, [](int, int) { return 2.0; }},
        {WG::Station, WG::PointNumber, [](int, int t) { return 201.0 + t; }},
        {WG::Shot, WG::Elevation, [](int, int) { return 100.0; }},
        {WG::Station, WG::Elevation, [](int, int) { return 100.0; }},
        {WG::Trace, "TraceInEnsemble", [](int, int t) { return t + 1.0; }},
        {WG::Trace, "Year", [](int, int) { return 2026.0; }},
        {WG::Trace, "DayOfYear", [](int, int) { return 200.0; }},
        {WG::Trace, "Hour", [](int, int) { return 10.0; }},
        {WG::Trace, "Minute", [](int s, int) { return 5.0 + s; }},
        {WG::Trace, "Second", [](int, int t) { return 2.0 * t; }},
    };
}

// Writes the file shot by shot; returns whether the writer accepted it.
inline bool writeSegyFixture(const std::string& path, const SegyFixtureSpec& spec = {},
                             std::shared_ptr<Velmora::SegyDictionary> map = fixtureMap(),
                             const std::vector<SegyFixtureWord>& words = fixtureWords())
{
    using namespace Velmora;
    SegyExporter exporter(map, path, spec.samples, spec.intervalMs, {"Quandor test fixture"});
    if (!exporter.ready())
        return false;
    for (int s = 0; s < spec.shots; ++s) {
        auto gather = Gather::instance();
        gather->m_sampleCount = spec.samples;
        std::vector<int32_t> index;
        for (const auto& w : words)
            index.push_back(gather->m_dictionary->index(w.table, w.column, DataType::Float64));
        for (int t = 0; t < spec.tracesPerShot; ++t) {
            auto trace = gather->appendTrace();
            std::vector<float> samples(static_cast<size_t>(spec.samples));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>((i + t) % 7) - 3.0f;
            trace->insertArray(samples.size(), samples.data(), true);
            for (size_t w = 0; w < words.size(); ++w)
                trace->putHeader_Double(index[w], words[w].value(s, t));
        }
        exporter.appendEnsemble(gather);
    }
    return true;
}

// ---- pictures of the window ------------------------------------------------------------------

// Where a widget lies in a grab of one of its ancestors.
inline QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Whether any pixel of the rectangle (clipped to the picture) is of the kind asked for.
inline bool anyPixel(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& kind)
{
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (kind(image.pixelColor(x, y)))
                return true;
    return false;
}

inline bool isBlue(const QColor& c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }
inline bool isRed(const QColor& c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
inline bool isGreen(const QColor& c) { return c.green() > 120 && c.red() < 60 && c.blue() < 80; }

} // namespace QuandorTest
