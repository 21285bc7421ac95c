// The SQLite editor on a geometry table of 10^4, 10^5 and 2·10^5 rows ("Shot": ShotID key,
// LineNumber, PointNumber, Easting, Northing, Elevation), driven through its slots: the query of
// the whole table and its display (loadSQL), the crossplot redraw (Easting × Northing coloured
// by Elevation, rebuilt and painted), and a coordinate import (nearest value of 10^4 source
// points) whose write-back goes through one prepared UPDATE in one transaction, timed whole and
// as the write-back alone. Figures: seconds of each step and rows per second, for the lead to
// see that each stays O(rows); target for the write-back of 10^5 rows: under 2 s.
// Beside it the two scans that run once per trace: the geometry parser's scan of a prestack file
// (48 traces per shot) and the bin-grid fit of a post-stack file with one trace per bin, each on
// 2.4·10^4 and 9.6·10^4 traces. Figures: traces per second (equal at both sizes when linear).

#include "Database/SqliteWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Segy/SegyWidget_GeometryParser.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/ComboStringList.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"
#include "Sqlite/SqliteShared.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"

#include <QLineEdit>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// ---- the editor ------------------------------------------------------------------------------------

std::shared_ptr<Table> shotTable(int64_t rows)
{
    auto table = Table::instance("Shot");
    const auto id = static_cast<size_t>(table->column_index("ShotID", DataType::Int64));
    const auto line = static_cast<size_t>(table->column_index("LineNumber", DataType::Int32));
    const auto point = static_cast<size_t>(table->column_index("PointNumber", DataType::Int32));
    const auto east = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto north = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto elevation = static_cast<size_t>(table->column_index("Elevation", DataType::Float64));
    for (int64_t i = 0; i < rows; ++i) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putInt64(r, id, 1000 + i);
        table->putInt32(r, line, static_cast<int32_t>(i / 500));
        table->putInt32(r, point, static_cast<int32_t>(i % 500));
        table->putDouble(r, east, 500000.0 + 25.0 * double(i % 500));
        table->putDouble(r, north, 7000000.0 + 50.0 * double(i / 500));
        table->putDouble(r, elevation, 100.0 + 20.0 * std::sin(0.001 * double(i)));
    }
    return table;
}

std::string editorDatabase(int64_t rows)
{
    const std::string path = QuandorBench::folder().file("editor_" + std::to_string(rows) + ".db");
    std::filesystem::remove(path);
    SqliteShared::singleton().createTable(path, shotTable(rows), true);
    return path;
}

void BM_SqliteEditor(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const std::string path = editorDatabase(rows);
    auto source = std::make_shared<Interpolator2D>(100.0, 0.0);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            source->add(500000.0 + 125.0 * i, 7000000.0 + 50.0 * double(rows / 500) * j / 100.0, i + 0.01 * j, 1.0);

    SqliteWidget editor(path, "Shot", true);
    editor.resize(1400, 1000);
    editor.show();
    double querySeconds = 0, plotSeconds = 0, importSeconds = 0, writeSeconds = 0;
    for (auto _ : state) {
        editor.m_queryLine->setText("SELECT * FROM Shot");
        querySeconds = QuandorBench::secondsOf([&] { editor.loadSQL(); });
        editor.m_xCombo->tryToSelect("Easting");
        editor.m_yCombo->tryToSelect("Northing");
        editor.m_cCombo->tryToSelect("Elevation");
        plotSeconds = QuandorBench::secondsOf([&] {
            editor.loadPlot();
            editor.m_plot->grab();
        });
        importSeconds = QuandorBench::secondsOf([&] { editor.importGeomCoord(source, "Static2", {"Shot"}); });
        // The write-back alone, of a copy shaped as the import makes it: every row with the column.
        auto copy = shotTable(rows);
        const auto value = static_cast<size_t>(copy->column_index("Static2", DataType::Float64));
        for (int64_t r = 0; r < rows; ++r)
            copy->putDouble(static_cast<size_t>(r), value, 0.5 * double(r % 1000));
        writeSeconds = QuandorBench::secondsOf(
            [&] { SqliteShared::singleton().updateColumn(path, copy, "Shot", "Static2", "ShotID"); });
        state.SetIterationTime(querySeconds + plotSeconds + importSeconds);
    }
    state.counters["rows"] = double(rows);
    state.counters["query_display_s"] = querySeconds;
    state.counters["crossplot_s"] = plotSeconds;
    state.counters["import_s"] = importSeconds;
    state.counters["writeback_s"] = writeSeconds;
    state.counters["writeback_rows/s"] = double(rows) / writeSeconds;
    state.counters["query_rows/s"] = double(rows) / querySeconds;
    state.counters["load1"] = QuandorBench::load1();
}

// ---- the per-trace scans -----------------------------------------------------------------------

using QuandorBench::putBig;

// A post-stack file with one trace per bin of a rotated grid: inline (bytes 189-192), crossline
// (193-196), CDP X and Y (197-204) × 100 with the scalar −100 (71-72); 50 samples of zero.
std::string postStackFile(int inlines, int crosslines)
{
    const std::string path = QuandorBench::folder().file("poststack_" + std::to_string(inlines) + "x" +
                                                         std::to_string(crosslines) + ".sgy");
    constexpr int kSamples = 50;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return path;
    std::vector<unsigned char> head(3600, 0x40);
    std::fill(head.begin() + 3200, head.end(), 0);
    putBig(&head[3200 + 16], 2000, 2);
    putBig(&head[3200 + 20], kSamples, 2);
    putBig(&head[3200 + 24], 1, 2);
    std::fwrite(head.data(), 1, head.size(), file);
    const double c = std::cos(0.3), s = std::sin(0.3);
    std::vector<unsigned char> trace(240 + 4 * kSamples);
    for (int il = 0; il < inlines; ++il)
        for (int xl = 0; xl < crosslines; ++xl) {
            std::fill(trace.begin(), trace.end(), 0);
            const double x = 5e5 + 25.0 * il * c - 12.5 * xl * s;
            const double y = 6e6 + 25.0 * il * s + 12.5 * xl * c;
            putBig(&trace[70], static_cast<uint32_t>(-100) & 0xFFFF, 2);
            putBig(&trace[114], kSamples, 2);
            putBig(&trace[116], 2000, 2);
            putBig(&trace[188], static_cast<uint32_t>(100 + il), 4);
            putBig(&trace[192], static_cast<uint32_t>(1000 + xl), 4);
            putBig(&trace[196], static_cast<uint32_t>(std::llround(x * 100.0)), 4);
            putBig(&trace[200], static_cast<uint32_t>(std::llround(y * 100.0)), 4);
            std::fwrite(trace.data(), 1, trace.size(), file);
        }
    std::fclose(file);
    QuandorBench::warmFile(path);
    return path;
}

void BM_GridFit(benchmark::State& state)
{
    using Op = SegyTraceHeaderOperations;
    const int inlines = static_cast<int>(state.range(0));
    const int crosslines = static_cast<int>(state.range(1));
    auto segy = std::make_shared<Segy>();
    segy->setFileName(postStackFile(inlines, crosslines));
    auto map = std::make_shared<SegyDictionary>();
    map->addPrestack();
    map->add(WG::Trace, WG::Inline, 188, DataType::Int32, DataType::Int32, 0, Op::None);
    map->add(WG::Trace, WG::Crossline, 192, DataType::Int32, DataType::Int32, 0, Op::None);
    map->add(WG::Trace, WG::CdpX, 196, DataType::Int32, DataType::Float64, 0, Op::Coordinate);
    map->add(WG::Trace, WG::CdpY, 200, DataType::Int32, DataType::Float64, 0, Op::Coordinate);
    double seconds = 0;
    bool valid = false;
    for (auto _ : state) {
        seconds = QuandorBench::secondsOf([&] { 
            auto grid = Grid3D::create_from_segy(segy, map);
            valid = grid && grid->m_valid;
         });
        state.SetIterationTime(seconds);
    }
    const double traces = double(inlines) * crosslines;
    state.counters["traces"] = traces;
    state.counters["traces/s"] = traces / seconds;
    state.counters["valid"] = valid ? 1 : 0;
    state.counters["load1"] = QuandorBench::load1();
}

// The parser reads its parse file's path from the settings; a foreign file there keeps the
// first-use dialogs away. The bench's own earlier value is put back afterwards.
void BM_ParserScan(benchmark::State& state)
{
    const int64_t traces = state.range(0);
    constexpr int kTracesPerShot = 48;
    const std::string input = QuandorBench::folder().file("parser_" + std::to_string(traces) + ".sgy");
    QuandorBench::writeSegyBenchFile(input, traces, 500, kTracesPerShot, 0);
    QuandorBench::warmFile(input);
    const std::string foreign = QuandorBench::folder().file("parser.sorvane");
    if (FILE* f = std::fopen(foreign.c_str(), "wb")) {
        std::fputs("not a store", f);
        std::fclose(f);
    }
    const QVariant before = QSettings().value("FileName");
    QSettings().setValue("FileName", QString::fromStdString(foreign));
    double seconds = 0;
    {
        SegyWidget_GeometryParser parser;
        parser.m_segy->setFileName(input);
        parser.m_dictionary->addPrestack();
        parser.m_traceCountEdit->setText(QString::number(traces));
        for (auto _ : state) {
            seconds = QuandorBench::secondsOf([&] { parser.parse(); });
            state.SetIterationTime(seconds);
        }
    }
    if (before.isValid())
        QSettings().setValue("FileName", before);
    else
        QSettings().remove("FileName");
    state.counters["traces"] = double(traces);
    state.counters["traces/s"] = double(traces) / seconds;
    state.counters["load1"] = QuandorBench::load1();
}

} // namespace

BENCHMARK(BM_SqliteEditor)->Arg(10000)->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GridFit)->Args({120, 200})->Args({240, 400})->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ParserScan)->Arg(24000)->Arg(96000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
