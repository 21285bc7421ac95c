// The synthetic pick file of the delay-time bar: its lines against an independent computation of
// the flat two-layer times, the limits of its fields and its refusals.

#include "DelayTimeWorkbench.h"
#include "RefractionFixture.h"
#include "WorkerLatch.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Shared/Tables/Table.h"
#include "Shared/WorkerRun.h"

#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

struct Bar : BarWorkbench {
    std::string file() const { return w.f.merge->path() + "/synthetic.gli"; }
    // Runs the entry with these texts in its five fields (a null text leaves the field as it is);
    // returns the fields as they were after OK. The file is written on a worker: its end, the
    // message naming the file or the refusal, is waited for (bounded).
    std::vector<QString> run(const std::vector<QString>& texts, const QString& refusal = QString())
    {
        std::vector<QString> after;
        ModalDriver driver;
        driver.expect("Synthetic GLI file", [&](QWidget* dialog) {
            auto edits = dialog->findChildren<QLineEdit*>();
            for (size_t i = 0; i < texts.size() && i < size_t(edits.size()); ++i)
                if (!texts[i].isNull())
                    edits[int(i)]->setText(texts[i]);
            ModalDriver::clickButton(dialog, "OK");
            for (auto* e : edits)
                after.push_back(e->text());
        });
        driver.press(refusal.isEmpty() ? QString::fromStdString("Wrote " + file()) : refusal, "OK");
        capture([&] {
            bar->menu_Analysis_SynGLI();
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2 && WorkerRun::running() == 0; }, 60000));
        });
        driver.finish();
        return after;
    }
};

struct Station {
    double x, y, z;
};

double flatTime(double offset, double shotZ, double stationZ, double V0, double V1, double Z1)
{
    const double hs = std::max(shotZ - Z1, 1.0), hr = std::max(stationZ - Z1, 1.0);
    return 1000 * std::min(offset / V0, offset / V1 + (hs + hr) * std::sqrt(V1 * V1 - V0 * V0) / (V0 * V1));
}

// The last trace of the first gather in the file against the flat model with these velocities.
void expectFirstGatherFarTrace(const std::string& file, double V0, double V1, double Z1)
{
    std::ifstream in(file);
    std::string kind;
    int id = 0;
    double sx = 0, sy = 0, sz = 0, a = 0, b = 0;
    in >> kind >> id >> sx >> sy >> sz >> a >> b;
    ASSERT_EQ(kind, "shot");
    double x = 0, y = 0, z = 0, t = 0, lx = 0, ly = 0, lz = 0, lt = 0;
    while (in >> kind && kind == "trace") {
        in >> id >> x >> y >> z >> t;
        lx = x, ly = y, lz = z, lt = t;
    }
    const double expected = flatTime(std::hypot(lx - sx, ly - sy), sz, lz, V0, V1, Z1);
    EXPECT_NEAR(lt, expected, 1e-5 * expected);
}

} // namespace

TEST(SyntheticGLI, LinesAndTimesOfTheFlatModel)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    auto shots = b.w.f.merge->geometry_Shot();
    const auto killed = shots->column_index("Killed", DataType::Int32);
    shots->putDouble(1, killed, 1);
    const auto sid = shots->column_index("ShotID", DataType::Int32);
    const int killedID = shots->getInt32(1, sid);

    const double V0 = 800, V1 = 2000, Z1 = 40;
    StallMeter meter;
    std::vector<QString> after;
    const qint64 stall = meter.measure([&] { after = b.run({"800", "2000", "40", "45", "0"}); });
    ASSERT_EQ(after.size(), 5u);
    EXPECT_LE(stall, 200) << "the dialog and the file on the interface thread";

    // Shot and station positions as the merge holds them.
    std::map<int, Station> shotAt, stationAt;
    auto stations = b.w.f.merge->geometry_Station();
    for (auto [table, map, id] : {std::tuple{shots, &shotAt, std::string("ShotID")},
                                  std::tuple{stations, &stationAt, std::string("StationID")}}) {
        const auto c = table->column_index(id, DataType::Int32);
        const auto e = table->column_index("Easting", DataType::Float64);
        const auto n = table->column_index("Northing", DataType::Float64);
        const auto z = table->column_index("Elevation", DataType::Float64);
        for (uint64_t r = 0; r < table->row_count(); ++r)
            (*map)[table->getInt32(r, c)] = {table->getDouble(r, e), table->getDouble(r, n), table->getDouble(r, z)};
    }

    std::ifstream in(b.file());
    ASSERT_TRUE(in.good());
    int shotLines = 0, traceLines = 0;
    int current = -1;
    double lastOffset = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        if (kind == "shot") {
            int id = 0;
            double x, y, z, a, c;
            words >> id >> x >> y >> z >> a >> c;
            EXPECT_NE(id, killedID);
            ASSERT_TRUE(shotAt.count(id));
            EXPECT_NEAR(x, shotAt[id].x, 1e-3 * std::max(1.0, std::fabs(x)));
            EXPECT_EQ(a, 0);
            current = id;
            lastOffset = -1;
            ++shotLines;
        } else {
            ASSERT_EQ(kind, "trace");
            int id = 0;
            double x, y, z, t;
            words >> id >> x >> y >> z >> t;
            ASSERT_TRUE(stationAt.count(id));
            const Station& s = shotAt[current];
            const double offset = std::hypot(x - s.x, y - s.y);
            EXPECT_GE(offset, lastOffset - 1e-3);
            lastOffset = offset;
            const double expected = flatTime(offset, s.z, stationAt[id].z, V0, V1, Z1);
            EXPECT_NEAR(t, expected, 1e-5 * expected + 1e-3) << line;
            ++traceLines;
        }
    }
    EXPECT_EQ(shotLines, int(shots->row_count()) - 1);
    EXPECT_GT(traceLines, shotLines * 10);
}

TEST(SyntheticGLI, FieldLimitsAndRefusals)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // Far traces travel on the refractor: their times show the velocity used.
    b.run({QString(), "20000", QString(), QString(), "0"});
    expectFirstGatherFarTrace(b.file(), 3000, 15000, -300);
    b.run({QString(), "fast", QString(), QString(), "0"});
    expectFirstGatherFarTrace(b.file(), 3000, 5000, -300);

    // The slow direction not faster than the top layer.
    fs::remove(b.file());
    b.run({"3000", "3000", QString(), QString(), "0"}, "Refractor velocity must exceed weathering velocity");
    b.run({"3000", "3050", QString(), QString(), "2"}, "Refractor velocity must exceed weathering velocity");
    EXPECT_FALSE(fs::exists(b.file()));

    // A file that cannot be written.
    fs::create_directories(b.file());
    b.run({}, "Cannot write file");
}

TEST(SyntheticGLI, StationSortedMergeWritesStationGathers)
{
    RefractionFixture f("LineS", "Station");
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto merge = f.merge();
    ASSERT_TRUE(merge);
    ASSERT_EQ(merge->m_orderPrimary, "Station");
    TempDir dir;
    const std::string file = (dir / "synthetic.gli").string();
    bool written = false;
    capture([&] { written = DelayTimeAnalysisWidgets::writeSyntheticGLI(*merge, file, 800, 2000, 40, 45, 0); });
    ASSERT_TRUE(written);

    auto ids = [](const std::shared_ptr<Table>& table, const std::string& column) {
        std::set<int> out;
        const auto c = table->column_index(column, DataType::Int32);
        for (uint64_t r = 0; r < table->row_count(); ++r)
            out.insert(table->getInt32(r, c));
        return out;
    };
    const std::set<int> stationIDs = ids(merge->geometry_Station(), "StationID");
    const std::set<int> shotIDs = ids(merge->geometry_Shot(), "ShotID");

    // Each gather line names a station, each of its traces a shot.
    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    std::set<int> gathers;
    int traces = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        int id = 0;
        words >> kind >> id;
        if (kind == "shot") {
            EXPECT_TRUE(stationIDs.count(id)) << line;
            gathers.insert(id);
        } else {
            ASSERT_EQ(kind, "trace");
            EXPECT_TRUE(shotIDs.count(id)) << line;
            ++traces;
        }
    }
    EXPECT_EQ(gathers, stationIDs);
    EXPECT_EQ(traces, int(stationIDs.size() * shotIDs.size()));
}

// The file is written on a worker from a copy of the merge's rows: the call returns with the
// worker held, the bar greyed and the interface thread answering, the earlier file as it was
// (a kill now would leave it); a shot killed now is still in the file, which was asked for
// before it. Once the worker goes on, the message names the file, which replaced the earlier one
// whole and left nothing beside it.
TEST(SyntheticGLI, TheFileIsWrittenOnAWorkerFromACopyAndReplacedWhole)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    writeText(b.file(), "the earlier file\n");
    auto shots = b.w.f.merge->geometry_Shot();
    const auto killed = shots->column_index("Killed", DataType::Int32);
    WorkerLatch latch;
    ModalDriver driver;
    driver.press("Synthetic GLI file", "OK");
    driver.press(QString::fromStdString("Wrote " + b.file()), "OK");
    capture([&] {
        b.bar->menu_Analysis_SynGLI();
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_FALSE(b.bar->isEnabled());
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
        EXPECT_EQ(readFile(b.file()), "the earlier file\n");
        shots->putDouble(0, killed, 1);
        latch.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2 && WorkerRun::running() == 0; }, 60000));
    });
    driver.finish();
    EXPECT_TRUE(b.bar->isEnabled());
    std::ifstream in(b.file());
    int shotLines = 0;
    for (std::string line; std::getline(in, line);)
        shotLines += line.rfind("shot ", 0) == 0;
    EXPECT_EQ(shotLines, int(shots->row_count()));
    for (const auto& name : folderEntries(b.w.f.merge->path()))
        EXPECT_NE(name.rfind(".synthetic.gli", 0), 0u) << name;
}
