// Damaged records of the model kinds (moveout trends, model grids, 3-D grids, refractor branches,
// stored processing sequences) and of the geometry objects stores hold (bounds, lines, polygons). Each record, written by its own writer, is truncated and has
// single bytes overwritten; every damaged copy is read in a child process under an address-space
// limit and a time bound, then written, read and written again. A record cut short must not read
// as whole: its reader reports.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Refraction/MoveoutTrendData.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Grid3D.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_PickerCopy.h"
#include "Stream/Stream_PickerSetValue.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Pairs the record of a live object with a reader that constructs T from the bytes and writes it
// back. It suits types with a constructor taking just a buffer; Grid3D and StreamItemSequence are
// read differently and put their kind together themselves.
template <class T> RecordKind kindOf(const std::string& name, T& object)
{
    const Bytes record = writtenBy(object);
    return {name, record, cutReportedCheck(record, [](const Bytes& bytes) {
                T read(bufferOf(bytes));
                return writtenBy(read);
            })};
}

// Two entries, so a cut can also fall after a complete first entry, where what remains could pass
// for a shorter list.
RecordKind trendKind()
{
    MoveoutTrendData trend;
    trend.add(10, 20, 300);
    trend.add(-5, 7, 50);
    return kindOf("MoveoutTrendData", trend);
}

RecordKind modelGridKind()
{
    ModelGrid grid;
    grid.set(-100, -50, 25, 30, 7, 4);
    return kindOf("ModelGrid", grid);
}

RecordKind grid3DKind()
{
    // Bounds grow by expand, so two calls set each range: 0 to 100 in x and 10 to 60 in y.
    auto x = Bounds::instance();
    x->expand(0);
    x->expand(100);
    auto y = Bounds::instance();
    y->expand(10);
    y->expand(60);
    Grid3D grid;
    grid.create(25, x, y);
    const Bytes record = writtenBy(grid);
    return {"Grid3D", record, cutReportedCheck(record, [](const Bytes& bytes) {
                // The grid is made empty and then filled by deserialize, which is why kindOf's
                // constructor-based reader is not used here.
                Grid3D read;
                read.deserialize(bufferOf(bytes));
                return writtenBy(read);
            })};
}

RecordKind branchKind()
{
    Branch branch;
    auto location = std::make_shared<BranchLocation>(100, 0);
    // The same index is switched on and given a velocity, so the flag array and the value array in
    // the record both carry a set entry.
    location->m_enabled->put(1, true);
    location->m_velocities->put(1, 1500.0f);
    branch.m_list.push_back(location);
    return kindOf("Branch", branch);
}

// Two steps of different types, each with its own settings, so the reader has to tell the types
// apart as well as find where one step ends and the next begins.
RecordKind sequenceKind()
{
    auto shared = std::make_shared<StreamSharedData>();
    auto set = DataStore::instance();
    set->value_put("Pick_Name", "Pick_Back1");
    set->value_putDouble("Value", 42);
    auto copy = DataStore::instance();
    copy->value_put("Pick_From", "Pick_Back1");
    copy->value_put("Pick_To", "Pick_User");
    StreamItemSequence sequence;
    sequence.add(std::make_shared<Stream_PickerSetValue>(shared, set));
    sequence.add(std::make_shared<Stream_PickerCopy>(shared, copy));
    const Bytes record = writtenBy(sequence);
    return {"StreamItemSequence", record, cutReportedCheck(record, [](const Bytes& bytes) {
                // Reading a sequence needs shared data for its steps. Each copy gets a new one, so
                // nothing a damaged copy leaves there can reach the next read.
                StreamItemSequence read(std::make_shared<StreamSharedData>(), bufferOf(bytes));
                return writtenBy(read);
            })};
}

RecordKind boundsKind()
{
    Bounds bounds;
    bounds.expand(-3.5);
    bounds.expand(12);
    return kindOf("Bounds", bounds);
}

RecordKind lineKind()
{
    Line line(1.5, 2, 30, -4);
    return kindOf("Line", line);
}

// Three points give the record a repeated part that a cut can shorten by whole points.
RecordKind polygonKind()
{
    Polygon polygon;
    polygon.add(0, 0);
    polygon.add(10, 0);
    polygon.add(5, 8);
    return kindOf("Polygon", polygon);
}

} // namespace

// One parameterised body serves all the kinds; a new kind needs a maker function and a row in one
// of the lists below.
class DamagedModelRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedModelRecordSweep, EveryDamagedCopy)
{
    // The record is built here, when the test runs. The rows carry just the maker function, so no
    // model object is created while the tests are being registered.
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Models, DamagedModelRecordSweep,
                         testing::Values(SweepRow{"MoveoutTrendData", trendKind}, SweepRow{"ModelGrid", modelGridKind},
                                         SweepRow{"Grid3D", grid3DKind}, SweepRow{"Branch", branchKind},
                                         SweepRow{"StreamItemSequence", sequenceKind}),
                         sweepRowName);

// A second list under its own prefix lets the geometry kinds be selected by a test filter apart
// from the model kinds.
INSTANTIATE_TEST_SUITE_P(Geometry, DamagedModelRecordSweep,
                         testing::Values(SweepRow{"Bounds", boundsKind}, SweepRow{"Line", lineKind},
                                         SweepRow{"Polygon", polygonKind}),
                         sweepRowName);
