#pragma once

// The image project of the imaging window tests: project "p" on a grid of 3 × 4 bins in the
// test's own data root, stack "s1" and velocity "v1" imported from files made with segyio, and
// gather set "g1" written by the gather-import job run in this process (no datagram): 48 traces a
// bin over angles 0–40° and four azimuths, holding one flat Ricker event at depth 200 that the
// traces beyond 15° carry shifted by known whole samples.

#include "../../core/Imaging/ImagingFixtures.h"

#include "Capture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/ColorScaleManager.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/Buffer.h"
#include "Job/Image/Image_Gather_Import_Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ImagingViewTest {

using namespace QuandorTest;

// The fixture grid: inlines 1-3, crosslines 1-4, bins of 25 m, origin (1000, 2000).
inline ImagingTest::GridSpec fixtureGrid()
{
    ImagingTest::GridSpec g;
    g.i0 = 1;
    g.ni = 3;
    g.c0 = 1;
    g.nc = 4;
    g.binI = 25;
    g.binC = 25;
    return g;
}

// The angles (degrees) and azimuths of one gather: 12 × 4 = 48 traces, angle-major. The tracker
// spreads shifts beyond its stack range from at least 8 rated neighbours within 29°: on four
// azimuth lines the wide angles need this many of their own line that close.
inline std::vector<int> gatherAngles()
{
    return {0, 4, 8, 12, 15, 18, 21, 24, 27, 30, 34, 40};
}
inline std::vector<int> gatherAzimuths()
{
    return {0, 90, 180, 270};
}

// The known shift (samples) of a trace: none up to 15°, beyond it a residual moveout growing
// with the angle from 1 to 4 samples, down at azimuths 0 and 90 and up at 180 and 270.
inline int knownShift(int angle, int azimuth)
{
    const int level = angle <= 15 ? 0 : angle <= 21 ? 1 : angle <= 27 ? 2 : angle <= 34 ? 3 : 4;
    return azimuth < 180 ? level : -level;
}

constexpr int GatherSamples = 100;
constexpr int EventSample = 50;
constexpr double GatherInterval = 4;

// Writes the gathers of every bin with segyio: inline at byte 189, crossline 193, angle 41,
// azimuth 45; a Ricker wavelet (0.06 cycles a sample) at the event sample plus the known shift.
inline void writeGatherSegy(const std::string& path, const ImagingTest::GridSpec& g)
{
    std::ostringstream rows;
    for (int i = 0; i < g.ni; ++i)
        for (int c = 0; c < g.nc; ++c)
            for (int a : gatherAngles())
                for (int z : gatherAzimuths())
                    rows << g.i0 + i << ' ' << g.c0 + c << ' ' << a << ' ' << z << ' '
                         << EventSample + knownShift(a, z) << '\n';
    const std::string rowsPath = path + ".rows";
    std::ofstream(rowsPath) << rows.str();
    const char* script =
        "import sys, numpy, segyio\n"
        "path, ns, rowspath = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
        "rows = [list(map(int, l.split())) for l in open(rowspath) if l.strip()]\n"
        "s = segyio.spec()\n"
        "s.format = 5\n"
        "s.samples = list(range(ns))\n"
        "s.tracecount = len(rows)\n"
        "k = numpy.arange(ns)\n"
        "F = segyio.TraceField\n"
        "with segyio.create(path, s) as f:\n"
        "    f.bin.update({segyio.BinField.Samples: ns, segyio.BinField.Interval: 4000, segyio.BinField.Format: 5})\n"
        "    for t, (il, xl, ang, az, at) in enumerate(rows):\n"
        "        f.header[t] = {F.INLINE_3D: il, F.CROSSLINE_3D: xl, F.ReceiverGroupElevation: ang,\n"
        "                       F.SourceSurfaceElevation: az, F.TRACE_SAMPLE_COUNT: ns,\n"
        "                       F.TRACE_SAMPLE_INTERVAL: 4000}\n"
        "        a = numpy.pi * 0.06 * (k - at)\n"
        "        f.trace[t] = (100.0 * (1 - 2 * a * a) * numpy.exp(-a * a)).astype(numpy.float32)\n";
    int status = -1;
    const std::string out = runProgram(
        {"/usr/bin/python3", "-c", script, path, std::to_string(GatherSamples), rowsPath}, &status);
    ASSERT_EQ(status, 0) << out;
}

// The gather import's map: inline, crossline, angle and azimuth, less the entry named by `missing`.
inline std::string writeGatherMap(const std::string& path, const std::string& missing = "")
{
    auto map = Velmora::SegyDictionary::instance();
    const struct {
        const char* column;
        int byte;
    } words[] = {{"Inline", 188}, {"Crossline", 192}, {"Angle", 40}, {"Azimuth", 44}};
    for (const auto& w : words)
        if (missing != w.column)
            map->add("Trace", w.column, w.byte, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->saveCSV(path);
    return path;
}

// The nine keys the "Import gathers" dialog sends.
inline std::shared_ptr<Velmora::DataStore> gatherImportOptions(const std::string& root, const std::string& project,
                                                               const std::string& name, const std::string& segy,
                                                               const std::string& map)
{
    auto options = Velmora::DataStore::instance();
    options->value_put("ClassName", "Image_Gather_Import_Segy");
    options->value_put("Image_Name", project);
    options->value_put("Name", name);
    options->value_put("QuandorPath", root);
    options->value_put("VolumeType", "Depth");
    options->value_put("Sample0", "0");
    options->value_put("SampleInterval", "4");
    options->value_put("DictionaryFileName", map);
    options->value_put("SegyFileName", segy);
    return options;
}

// The stack file: every bin once (50 samples), the bin (1, 2) with trace code 2 and the bin
// (3, 4) dead (no amplitude range), so that those two are not kept.
inline std::vector<ImagingTest::TraceSpec> stackTraces(const ImagingTest::GridSpec& g)
{
    auto traces = ImagingTest::fullGrid(g);
    for (auto& t : traces) {
        if (t.inlineNumber == 1 && t.crossline == 2)
            t.code = 2;
        if (t.inlineNumber == 3 && t.crossline == 4)
            t.dead = true;
    }
    return traces;
}

// Velocities 2000 + 10·k m/s in every bin.
inline std::vector<ImagingTest::TraceSpec> velocityTraces(const ImagingTest::GridSpec& g)
{
    auto traces = ImagingTest::fullGrid(g);
    for (auto& t : traces)
        t.velocity = 2000;
    return traces;
}

struct Fixture {
    TempDir dir;
    std::string root;
    ImagingTest::GridSpec grid = fixtureGrid();
    std::shared_ptr<Velmora::Project_Image> project;
    std::string stackMap;
    std::string stackSegy;
    std::string velocitySegy;
    std::string gatherMap;
    std::string gatherSegy;

    // withVolumes false leaves the project without stacks, velocities and gathers.
    explicit Fixture(bool withVolumes = true, bool withGathers = true)
    {
        Velmora::ColorScaleManager::singleton().generate_defaults();
        root = (dir / "Root").string();
        std::filesystem::create_directories(root);
        Velmora::QuandorAppData::singleton().quandorPathList_set({root});
        capture([&] { project = ImagingTest::makeProject(root, "p", grid, "Meters"); });
        stackMap = ImagingTest::writeMap((dir / "stack_map.csv").string());
        stackSegy = (dir / "stack.sgy").string();
        ImagingTest::writeSegy(stackSegy, 50, stackTraces(grid));
        velocitySegy = (dir / "velocity.sgy").string();
        ImagingTest::writeSegy(velocitySegy, 50, velocityTraces(grid));
        gatherMap = writeGatherMap((dir / "gather_map.csv").string());
        gatherSegy = (dir / "gathers.sgy").string();
        if (withGathers)
            writeGatherSegy(gatherSegy, grid);
        if (!withVolumes)
            return;
        capture([&] {
            project->stack_import_segy(stackSegy, stackMap, "Depth", "s1", 0, 4);
            project->velocity_import_segy(velocitySegy, stackMap, "Depth", "v1", 0, 4, 1);
        });
        if (withGathers)
            importGathers("g1");
    }

    // The gather-import job run here as a helper: prepared with the dialog's keys, then run.
    void importGathers(const std::string& name)
    {
        capture([&] {
            Velmora::Image_Gather_Import_Segy job(true);
            job.prep_thread(gatherImportOptions(root, "p", name, gatherSegy, gatherMap));
            job.run();
        });
    }

    // A project object of its own over the same folder, as the manager builds it.
    std::shared_ptr<Velmora::Project_Image> open() const
    {
        std::shared_ptr<Velmora::Project_Image> p;
        capture([&] { p = Velmora::Project_Image::instance(root, "p"); });
        return p;
    }
};

// ---- widgets ------------------------------------------------------------------------------------

template <class W> W* findByText(QWidget* parent, const QString& text)
{
    for (W* w : parent->findChildren<W*>())
        if (w->text() == text)
            return w;
    ADD_FAILURE() << "no widget " << text.toStdString();
    return nullptr;
}

inline QPushButton* button(QWidget* parent, const QString& text)
{
    return findByText<QPushButton>(parent, text);
}

// The rectangle of a child in the coordinates of the grabbed top widget.
inline QRect inside(QWidget* top, QWidget* child)
{
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

// Pixels that are clearly coloured (neither white, grey nor black) in the rectangle.
inline int colouredPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

inline int pixelsOf(const QImage& image, const QRect& r, const QColor& colour)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

// The execution data the last job request saved; null when there is none.
inline std::shared_ptr<Velmora::DataStore> lastJobRequest()
{
    bool damaged = false;
    const std::string path = Velmora::QuandorAppData::singleton().m_quandorPath + "/execution.data";
    if (!std::filesystem::exists(path))
        return nullptr;
    return Velmora::QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
}

} // namespace ImagingViewTest

namespace ImagingViewTest {

// Writes the stack's preliminary peak picks as the horizon picker does: per bin (indexes from the
// grid's first lines) the picks' sample positions and depths.
inline void writePrelimPicks(const std::string& stackFolder,
                             const std::map<std::pair<int, int>, std::vector<std::pair<float, float>>>& bins)
{
    auto buffer = Velmora::Buffer::instance(1000);
    buffer->putInt32(static_cast<int32_t>(bins.size()));
    for (const auto& [bin, picks] : bins) {
        Velmora::Image_Trace_Picks record(bin.first, bin.second);
        for (const auto& [position, depth] : picks) {
            auto pick = std::make_shared<Velmora::Image_Pick>();
            pick->m_peakPosition = position;
            pick->m_time = depth;
            pick->m_sampleIndex = static_cast<int32_t>(position);
            record.m_picks.push_back(pick);
        }
        record.serialize(buffer);
    }
    ASSERT_TRUE(Velmora::QuandorFileSystem::singleton().buffer_save_replace(stackFolder + "/picks_prelim_peak",
                                                                           buffer, true));
}

} // namespace ImagingViewTest

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

namespace ImagingViewTest {

// The control in column 1 of the grid row whose label reads `label`.
template <class W = QLineEdit> W* rowControl(QWidget* form, const QString& label)
{
    for (QLabel* l : form->findChildren<QLabel*>()) {
        if (l->text() != label || !l->parentWidget())
            continue;
        auto* grid = qobject_cast<QGridLayout*>(l->parentWidget()->layout());
        if (!grid)
            continue;
        const int index = grid->indexOf(l);
        if (index < 0)
            continue;
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &row, &col, &rs, &cs);
        if (QLayoutItem* item = grid->itemAtPosition(row, 1))
            if (auto* w = qobject_cast<W*>(item->widget()))
                return w;
    }
    ADD_FAILURE() << "no row " << label.toStdString();
    return nullptr;
}

inline void setRow(QWidget* form, const QString& label, const QString& text)
{
    if (QLineEdit* e = rowControl<QLineEdit>(form, label))
        e->setText(text);
}

// A user's click on a cell of a table.
inline void clickRow(QTableWidget* table, int row)
{
    QTableWidgetItem* item = table->item(row, 0);
    ASSERT_TRUE(item);
    const QRect r = table->visualItemRect(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

inline QStringList listLines(QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

} // namespace ImagingViewTest
