/*
 * Works on refraction delay-time models at three levels: the layer stack of a table row, the
 * traces of one gather, and edits of the whole model. Row work binds a table's columns once, then
 * moves each row through shared arrays, changes it there and writes it back. Gather work fills
 * pooled records from the usable traces and refines a delay or a position in passes whose weights
 * favour small residuals. The branch count set by model_prep() governs the row methods, so it must
 * be current before a table is bound.
 */
#include "DelayTime/DelayTimeMath.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DT_Strings.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/delaytimemath";
// Negative, so a test for an index of at least 0 tells a bound column from an unbound one.
constexpr int32_t kUnbound = -9999;
constexpr double kNoStatic = -9999;
} // namespace

DelayTimeMath::DelayTimeMath()
{
    // All per-layer arrays share one index: slot 0 is the surface layer and slot b belongs to
    // branch b. The records in m_branches are created in the same order, so their position equals
    // their branch number.
    m_velocityColumns = Array_I32_1D::instance(Slots);
    m_delayTimeColumns = Array_I32_1D::instance(Slots);
    m_elevationColumns = Array_I32_1D::instance(Slots);
    std::fill_n(m_velocityColumns->data(), Slots, kUnbound);
    std::fill_n(m_delayTimeColumns->data(), Slots, kUnbound);
    std::fill_n(m_elevationColumns->data(), Slots, kUnbound);
    for (int32_t b = 0; b < Slots; ++b) {
        auto branch = std::make_shared<DelayTimeBranch>();
        branch->m_branchNumber = b;
        m_branches.push_back(branch);
    }
    allocateArrays(Slots);
}

DelayTimeMath::~DelayTimeMath() = default;

void DelayTimeMath::allocateArrays(int n)
{
    // A smaller request is raised to Slots, because the row loops index up to Slots - 1 without
    // looking at the array length.
    const auto size = static_cast<uint64_t>(std::max(n, static_cast<int>(Slots)));
    m_delayTimes = Array_Double_1D::instance(size);
    m_velocities = Array_Double_1D::instance(size);
    m_elevations = Array_Double_1D::instance(size);
    m_delayTimes->clear(0);
    m_velocities->clear(0);
    m_elevations->clear(0);
}

// ---- layer stack of one row ------------------------------------------------------------------------

void DelayTimeMath::prepGeomTable(std::shared_ptr<Table> table)
{
    // Stays false until all needed columns are bound. A missing column ends the binding halfway
    // with some indices filled, and the row methods refuse to work while the flag is false.
    m_tableValid = false;
    std::fill_n(m_velocityColumns->data(), Slots, kUnbound);
    std::fill_n(m_delayTimeColumns->data(), Slots, kUnbound);
    std::fill_n(m_elevationColumns->data(), Slots, kUnbound);
    m_depthColumn = m_datumIntermediateColumn = m_datumFinalColumn = kUnbound;
    m_table = std::move(table);
    if (!m_table)
        return;
    auto& names = DT_Strings::singleton();
    if (!m_table->column_exists(names.name(DT_Key::Velocity, 0)))
        return;
    // Depth is optional: without the column the index stays unbound and tableToArrays() takes a
    // source depth of 0.
    if (m_table->column_exists("Depth"))
        m_depthColumn = static_cast<int32_t>(m_table->column_index("Depth", DataType::Float64));
    m_datumIntermediateColumn = static_cast<int32_t>(m_table->column_index("Datum_Intermediate", DataType::Float64));
    m_datumFinalColumn = static_cast<int32_t>(m_table->column_index("Datum_Final", DataType::Float64));
    int32_t* vc = m_velocityColumns->data();
    int32_t* dc = m_delayTimeColumns->data();
    int32_t* ec = m_elevationColumns->data();
    vc[0] = static_cast<int32_t>(m_table->column_index(names.name(DT_Key::Velocity, 0), DataType::Float64));
    ec[0] = static_cast<int32_t>(m_table->column_index("Elevation", DataType::Float64));
    // Limits the branch count to what the fixed arrays can hold. The row methods repeat the same
    // clamp, so m_maxBranch must not grow between binding a table and using its rows.
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int32_t i = 1; i <= n; ++i) {
        const std::string v = names.name(DT_Key::Velocity, i);
        // Existence is tested before the index is requested, so a layer without its velocity or
        // delay column makes the table invalid.
        if (!m_table->column_exists(v))
            return;
        const std::string d = names.name(DT_Key::DelayTime, i);
        if (!m_table->column_exists(d))
            return;
        vc[i] = static_cast<int32_t>(m_table->column_index(v, DataType::Float64));
        dc[i] = static_cast<int32_t>(m_table->column_index(d, DataType::Float64));
        ec[i] = static_cast<int32_t>(m_table->column_index(names.name(DT_Key::Elevation, i), DataType::Float64));
    }
    m_tableValid = true;
}

// Loads one row into the shared arrays, replacing the previous row. On false the arrays keep what
// they held, so a caller that ignores the result must already know that the table is bound and the
// row in range. Delay slot 0 has no column and is not loaded.
bool DelayTimeMath::tableToArrays(int row)
{
    if (!m_tableValid || !m_table || row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return false;
    const auto r = static_cast<size_t>(row);
    auto get = [&](int32_t column) { return m_table->getDouble(r, static_cast<size_t>(column)); };
    // A negative depth counts as 0 and one of 2500 as 2000.
    m_sourceDepth = m_depthColumn >= 0 ? std::clamp(get(m_depthColumn), 0.0, 2000.0) : 0.0;
    m_datumIntermediate = get(m_datumIntermediateColumn);
    m_datumFinal = get(m_datumFinalColumn);
    const int32_t* vc = m_velocityColumns->data();
    const int32_t* dc = m_delayTimeColumns->data();
    const int32_t* ec = m_elevationColumns->data();
    double* v = m_velocities->data();
    double* d = m_delayTimes->data();
    double* z = m_elevations->data();
    v[0] = get(vc[0]);
    z[0] = get(ec[0]);
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int32_t i = 1; i <= n; ++i) {
        v[i] = get(vc[i]);
        d[i] = get(dc[i]);
        z[i] = get(ec[i]);
    }
    return true;
}

// Writes the arrays back through the same column indices that tableToArrays() read. Source depth
// and the two datums are input only and are not written.
bool DelayTimeMath::arraysToTable(int row)
{
    if (!m_tableValid || !m_table || row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return false;
    const auto r = static_cast<size_t>(row);
    auto put = [&](int32_t column, double value) { m_table->putDouble(r, static_cast<size_t>(column), value); };
    const int32_t* vc = m_velocityColumns->data();
    const int32_t* dc = m_delayTimeColumns->data();
    const int32_t* ec = m_elevationColumns->data();
    const double* v = m_velocities->data();
    const double* d = m_delayTimes->data();
    const double* z = m_elevations->data();
    put(vc[0], v[0]);
    put(ec[0], z[0]);
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int32_t i = 1; i <= n; ++i) {
        put(vc[i], v[i]);
        put(dc[i], d[i]);
        put(ec[i], z[i]);
    }
    return true;
}

// Makes the velocities of each row rise by at least `step`, with the first refractor as the
// anchor: layer 0 is lowered to fit below it and deeper layers are raised. With step 10,
// velocities 2500, 2000, 1990 become 1990, 2000, 2010.
bool DelayTimeMath::confirmIncreasingV(float step)
{
    if (!m_tableValid)
        return false;
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int row = 0; static_cast<uint64_t>(row) < m_table->row_count(); ++row) {
        tableToArrays(row);
        double* v = m_velocities->data();
        v[0] = std::min(v[0], v[1] - step);
        // Must go from shallow to deep, since each limit uses the value already corrected one
        // layer above.
        for (int32_t k = 2; k <= n; ++k)
            v[k] = std::max(v[k], v[k - 1] + step);
        arraysToTable(row);
    }
    return m_tableValid;
}

// Raises delays so that they grow with depth, starting from at least 1 for the first branch. With
// step 1, delays 20, 18, 25 for branches 1 to 3 become 20, 21, 25.
bool DelayTimeMath::confirmIncreasingDT(float step)
{
    if (!m_tableValid)
        return false;
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int row = 0; static_cast<uint64_t>(row) < m_table->row_count(); ++row) {
        tableToArrays(row);
        double* d = m_delayTimes->data();
        d[0] = std::max(d[0], 1.0);
        d[1] = std::max(d[1], 1.0);
        for (int32_t k = 2; k <= n; ++k)
            d[k] = std::max(d[k], d[k - 1] + step);
        arraysToTable(row);
    }
    return m_tableValid;
}

// Pushes refractors down until each lies at least `step` below the one above; the surface
// elevation is left alone. With step 2, elevations 100, 99, 80 become 100, 98, 80.
bool DelayTimeMath::confirmDecreasingZ(float step)
{
    if (!m_tableValid)
        return false;
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (int row = 0; static_cast<uint64_t>(row) < m_table->row_count(); ++row) {
        tableToArrays(row);
        double* z = m_elevations->data();
        for (int32_t k = 1; k <= n; ++k)
            z[k] = std::min(z[k], z[k - 1] - step);
        arraysToTable(row);
    }
    return m_tableValid;
}

// Works on the table last bound by prepGeomTable(). The three steps return the same validity flag,
// so the last result stands for all of them.
bool DelayTimeMath::confirmAll()
{
    confirmIncreasingV(10);
    confirmIncreasingDT(1);
    return confirmDecreasingZ(2);
}

// ---- statics and model preparation ------------------------------------------------------------------

double DelayTimeMath::computeIntStatic(double start, double datum)
{
    // Gives the shift in milliseconds from `start` to `datum` through the current row's layers:
    // down to the deepest refractor at the layer velocities, then on to the datum at v[n]. With n
    // 1, elevations 100 and 80, velocities 1000 and 2000, start 100 and datum 50, the parts are 20
    // and 15, and the result is -35. The velocities are divisors, so the caller checks them first.
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    const double* z = m_elevations->data();
    const double* v = m_velocities->data();
    // A start at or below the deepest refractor crosses no upper layer, so a single term is
    // enough. With z[n] 80, start 70, datum 50 and velocity 2000 the result is -10.
    if (z[n] >= start)
        return 1000 * (datum - start) / v[n];
    double sum = 0;
    double e = start;
    for (int32_t i = 0; i < n; ++i) {
        // Layers wholly above the current elevation are skipped, and the one containing `start`
        // counts only from there down. From 90 to a refractor at 80 at velocity 1000 adds 10 and
        // not the time of the full layer.
        if (e > z[i + 1]) {
            sum += 1000 * (e - z[i + 1]) / v[i];
            e = z[i + 1];
        }
    }
    return -(sum + 1000 * (z[n] - datum) / v[n]);
}

void DelayTimeMath::computeElevationStatics(double datum, double velocity)
{
    if (!m_table)
        return;
    // The negated comparison rejects NaN as well as zero and negative velocities.
    if (!(velocity > 0)) {
        Errors::handle("elevation statics need a velocity above 0", __LINE__, kFile);
        return;
    }
    if (!m_tableValid) {
        Errors::handle("elevation statics: the table could not be bound", __LINE__, kFile);
        return;
    }
    const auto column = static_cast<size_t>(m_table->column_index("Statics_Elevation", DataType::Float64));
    for (int row = 0; static_cast<uint64_t>(row) < m_table->row_count(); ++row) {
        tableToArrays(row);
        // Measures from the source, not the surface: elevation 120 with depth 20 gives 100, and a
        // datum of 50 at velocity 2000 then gives -25.
        m_table->putDouble(static_cast<size_t>(row), column,
                           1000 * (datum - (m_elevations->get(0) - m_sourceDepth)) / velocity);
    }
}

void DelayTimeMath::statics_PrepareFlatIntDatum(std::shared_ptr<Model_DT> model, double elevation)
{
    // statics_compute() reads this column row by row as the intermediate datum, so it must be
    // filled before that call.
    if (model)
        model->geom_columnInit("Datum_Intermediate", elevation);
}

void DelayTimeMath::statics_PrepareFlatFinalDatum(std::shared_ptr<Model_DT> model, double elevation)
{
    // Read by statics_compute() in the same way; its difference from the intermediate datum is
    // what the replacement velocity is applied to.
    if (model)
        model->geom_columnInit("Datum_Final", elevation);
}

// Writes a static for each row of the shot and station tables into `column`. It does not set the
// branch count itself but uses m_maxBranch as it stands. Binding replaces the table held by this
// object, so the last table bound here remains the current one afterwards.
void DelayTimeMath::statics_compute(std::shared_ptr<Model_DT> model, const std::string& column,
                                    double replacementVelocity)
{
    if (!model)
        return;
    if (!(replacementVelocity > 0)) {
        Errors::handle("statics need a replacement velocity above 0", __LINE__, kFile);
        return;
    }
    // Shared by both tables, so many bad rows produce one report per call, while each such row
    // still gets its marker.
    bool badVelocityReported = false;
    const int32_t n = std::clamp(m_maxBranch, 0, Slots - 1);
    for (const auto& table : {model->m_shotTable, model->m_stationTable}) {
        if (!table || table->row_count() == 0)
            continue;
        prepGeomTable(table);
        // A table that cannot be bound would be computed from another row's values.
        if (!m_tableValid) {
            Errors::handle("statics: table " + table->name() + " lacks its layer columns", __LINE__, kFile);
            continue;
        }
        const auto out = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (int row = 0; static_cast<uint64_t>(row) < table->row_count(); ++row) {
            tableToArrays(row);
            bool usable = true;
            // computeIntStatic() divides by these velocities, so one that is zero, negative or NaN
            // in layers 0 to n rules out the row.
            for (int32_t i = 0; i <= n; ++i)
                usable = usable && m_velocities->get(i) > 0;
            if (!usable) {
                if (!badVelocityReported)
                    Errors::handle("statics: a layer velocity is not above 0", __LINE__, kFile);
                badVelocityReported = true;
                // The marker overwrites an older static, which could otherwise be taken for a
                // fresh result.
                table->putDouble(static_cast<size_t>(row), out, kNoStatic);
                continue;
            }
            // Two shifts are added: through the layers to the intermediate datum, then to the
            // final datum at the replacement velocity. With -35 for the first, datums 50 and 100
            // and a replacement velocity of 2500, the second is 20 and the total -15.
            const double s = computeIntStatic(m_elevations->get(0) - m_sourceDepth, m_datumIntermediate) +
                             1000 * (m_datumFinal - m_datumIntermediate) / replacementVelocity;
            table->putDouble(static_cast<size_t>(row), out, s);
        }
    }
}

// The common entry step of the model edits: it takes the branch count from the model, which the
// row methods depend on, and has out-of-range velocities and delays interpolated. A null model
// returns false, so callers need no null test of their own. On a failure partway, branches handled
// earlier may already be changed.
bool DelayTimeMath::model_prep(std::shared_ptr<Model_DT> model)
{
    if (!model)
        return false;
    m_maxBranch = model->m_branch->maxValidBranch();
    if (m_maxBranch < 1) {
        std::cout << "DelayTimeMath::model_prep error MaxBranch " << m_maxBranch << std::endl;
        return false;
    }
    auto& names = DT_Strings::singleton();
    for (int32_t i = 1; i <= m_maxBranch; ++i) {
        // The accepted ranges are 100 to 25000 for velocities and 1 to 2000 for delays.
        if (!model->geomEdit_InterpolateInvalid(names.name(DT_Key::Velocity, i), 100.0f, 25000.0f) ||
            !model->geomEdit_InterpolateInvalid(names.name(DT_Key::DelayTime, i), 1.0f, 2000.0f)) {
            std::cout << "DelayTimeMath::model_prep error interp " << i << std::endl;
            return false;
        }
    }
    return true;
}

// Compares the thickness of the first layer in each row with the one its delay implies and returns
// the largest difference. Delay 20 with velocities 1000 and 2000 implies about 23.1, so a layer 25
// thick has an error of about 1.9. A table that cannot be bound also returns 0, so 0 alone does
// not prove a fit. The call leaves this table bound.
double DelayTimeMath::model_maxerror(std::shared_ptr<Table> table)
{
    prepGeomTable(std::move(table));
    double result = 0;
    if (!m_tableValid)
        return 0;
    for (int row = 0; static_cast<uint64_t>(row) < m_table->row_count(); ++row) {
        tableToArrays(row);
        const double v0 = m_velocities->get(0);
        const double v1 = m_velocities->get(1);
        const double error = std::fabs(m_elevations->get(0) - m_elevations->get(1) -
                                       0.001 * m_delayTimes->get(1) * v0 * v1 / std::sqrt(v1 * v1 - v0 * v0));
        // A NaN error (V1 below V0) does not raise the maximum.
        if (error > result)
            result = error;
    }
    return result;
}

void DelayTimeMath::model_maxerror(std::shared_ptr<Model_DT>) {}

// ---- per-gather solution -----------------------------------------------------------------------------

void DelayTimeMath::resetBranches()
{
    // The tiny starting weight keeps later divisions by the weight sum finite for a branch without
    // traces.
    for (auto& b : m_branches) {
        b->m_delayTime = 0;
        b->m_sum = 0;
        b->m_count = 0;
        b->m_misfitSum = 0;
        b->m_weightSum = 1e-20;
    }
}

// Takes the gather's own position from its first trace, for the overloads that are given none. A
// missing coordinate column reads as 0. On false x and y are untouched, but the branch results
// have been cleared, so delays of an earlier gather do not linger.
bool DelayTimeMath::ownPosition(const std::shared_ptr<Gather>& gather, const std::string& pickName, double& x,
                                double& y)
{
    resetBranches();
    if (!gather || gather->m_dictionary->index_if_exists("Trace", pickName) < 0 || gather->traceCount() == 0)
        return false;
    const std::string own = Tools_Gather::plane(gather);
    if (own != "Shot" && own != "Station")
        return false;
    const int32_t sx = gather->m_dictionary->index_if_exists(own, "Easting");
    const int32_t sy = gather->m_dictionary->index_if_exists(own, "Northing");
    auto first = gather->getTrace(0, false);
    x = sx >= 0 ? first->getHeader_Double(sx) : 0;
    y = sy >= 0 ? first->getHeader_Double(sy) : 0;
    return true;
}

void DelayTimeMath::computeDelayTime_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                                std::string pickName, double x, double y)
{
    // The null grid makes solve() derive refractor times from offset and velocity.
    solve(gather, nullptr, false, branch, pickName, x, y);
}

void DelayTimeMath::computeDelayTime_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                                std::string pickName)
{
    double x = 0, y = 0;
    if (ownPosition(gather, pickName, x, y))
        solve(gather, nullptr, false, branch, pickName, x, y);
}

void DelayTimeMath::computeDelayTime_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                             bool anisotropy, std::shared_ptr<Branch> branch, std::string pickName,
                                             double x, double y)
{
    // Without this test a null grid would turn the request into an ungridded solution, because
    // solve() chooses its method by the pointer.
    if (!grid)
        return;
    solve(gather, grid, anisotropy, branch, pickName, x, y);
}

void DelayTimeMath::computeDelayTime_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                             bool anisotropy, std::shared_ptr<Branch> branch, std::string pickName)
{
    double x = 0, y = 0;
    if (grid && ownPosition(gather, pickName, x, y))
        solve(gather, grid, anisotropy, branch, pickName, x, y);
}

// Finds the gather's own delay per branch. The first loop turns each usable trace into a record
// holding the time still to be explained; ten reweighted averaging passes follow, and the result
// goes into the gather's headers. The given position is written to the headers too, so the call
// changes the gather even when no trace proves usable. Results also remain in m_branches until the
// next reset.
void DelayTimeMath::solve(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid,
                          bool anisotropy, const std::shared_ptr<Branch>& branch, const std::string& pickName,
                          double x, double y)
{
    resetBranches();
    if (!gather || !branch)
        return;
    auto& d = *gather->m_dictionary;
    const int32_t pickSlot = d.index_if_exists("Trace", pickName);
    if (pickSlot < 0)
        return;
    const int count = gather->traceCount();
    // The pool only grows and is indexed by m_usedCount, so it needs a record for each trace. The
    // list m_used points into these records, which makes it valid only until they are refilled.
    while (m_entries.size() < static_cast<size_t>(count) + 1)
        m_entries.push_back(std::make_shared<GeomComputeEntry>());
    const std::string own = Tools_Gather::plane(gather);
    if (own.size() < 2)
        return;
    const bool ownIsShot = own == "Shot";
    // The position goes in before branches are assigned and traces are visited, so both steps work
    // on a gather that already carries it.
    gather->setHeaderDouble(own, "Easting", x);
    gather->setHeaderDouble(own, "Northing", y);
    branch->setBranch(gather);

    m_usedCount = 0;
    m_used.clear();
    int32_t maxB = 0;
    Gather_Iterator it(gather);
    while (it.next()) {
        const int32_t b = it.m_branch;
        const double pick = it.m_trace->getHeader_Double(pickSlot);
        // The branch must fit both this object's slots and the iterator's arrays. The pick is
        // tested before corrections are added, and NaN fails the test too.
        if (b < 1 || b >= Slots || b >= Gather_Iterator::BranchSlots || !(pick > 10))
            continue;
        const auto k = static_cast<size_t>(b);
        // The mean of both ends' velocities for this branch. It gives the refractor time when
        // there is no grid: offset 500 at 2000 is 250.
        const double velocity = (it.m_shotVelocity[k] + it.m_stationVelocity[k]) / 2;
        double refractorTime = 0;
        if (grid) {
            const float t = anisotropy
                                ? grid->time_anisotropy(b, it.m_shotX, it.m_shotY, it.m_stationX, it.m_stationY)
                                : grid->time_no_anisotropy(b, it.m_shotX, it.m_shotY, it.m_stationX, it.m_stationY);
            // A path through a node without a velocity has no time: the trace is not used.
            if (t == DelayTime_Grid::NoTime)
                continue;
            refractorTime = t;
        } else {
            if (!(velocity > 0))
                continue;
            refractorTime = 1000 * it.m_offset / velocity;
        }
        // The counter advances only once all tests have passed, so the used records stay
        // contiguous from index 0.
        GeomComputeEntry& e = *m_entries[static_cast<size_t>(m_usedCount++)];
        e.m_branchNumber = b;
        e.m_velocity = velocity;
        e.m_otherDelayTime = ownIsShot ? it.m_stationDelayTime[k] : it.m_shotDelayTime[k];
        e.m_x = it.m_shotX;
        e.m_y = it.m_shotY;
        e.m_time = pick + it.m_shotUpholeCorrection + it.m_shotWaterBottomCorrection + it.m_stationUpholeCorrection +
                   it.m_stationWaterBottomCorrection;
        e.m_trace = it.m_trace;
        e.m_refractorTime = refractorTime;
        e.m_dx = it.m_stationX - it.m_shotX;
        e.m_dy = it.m_stationY - it.m_shotY;
        e.m_offset = it.m_offset;
        e.m_azimuth = std::atan2(e.m_dy, e.m_dx);
        // Sums the far ends' delays for the starting value computed after the loop.
        m_branches[k]->m_sum += e.m_otherDelayTime;
        m_branches[k]->m_count += 1;
        maxB = std::max(maxB, b);
        m_used.push_back(&e);
    }
    if (maxB == 0)
        return;
    // Residuals need a delay to be measured against, so the mean far-end delay serves as the first
    // guess for the own one.
    for (auto& a : m_branches)
        if (a->m_count > 0.5)
            a->m_delayTime = a->m_sum / a->m_count;
    // W is the residual that gets half weight, and it falls from 1000 to about 10 in the tenth
    // pass. A residual of 50 weighs 0.95 at first and about 0.17 at the end, so bad picks fade out
    // gradually.
    double W = 1000;
    for (int pass = 0; pass < 10; ++pass, W *= 0.6) {
        for (auto& a : m_branches) {
            a->m_count = a->m_sum = a->m_misfitSum = 0;
            a->m_weightSum = 1e-20;
        }
        for (const GeomComputeEntry* e : m_used) {
            DelayTimeBranch& a = *m_branches[static_cast<size_t>(e->m_branchNumber)];
            // Measured against the delay of the previous pass, which stays fixed while the new
            // sums build up.
            const double r = std::fabs(e->m_time - (a.m_delayTime + e->m_otherDelayTime + e->m_refractorTime));
            const double w = W / (W + r);
            a.m_count += 1;
            a.m_weightSum += w;
            a.m_misfitSum += r * w;
            // Each trace offers its own estimate of the delay: time 300, refractor time 250 and
            // far delay 20 give 30.
            a.m_sum += (e->m_time - e->m_refractorTime - e->m_otherDelayTime) * w;
        }
        for (auto& a : m_branches)
            if (a->m_count > 0.5) {
                a->m_delayTime = a->m_sum / a->m_weightSum;
                a->m_misfit = a->m_misfitSum / a->m_weightSum;
            }
    }
    auto& names = DT_Strings::singleton();
    // Zeroing comes first so that a branch up to maxB without traces shows 0 and not a value from
    // an earlier solution. Columns above maxB are not touched.
    for (int32_t n = 1; n <= maxB; ++n) {
        gather->setHeaderDouble(own, names.name(DT_Key::DelayTime, n), 0);
        gather->setHeaderDouble(own, names.name(DT_Key::Error, n), 0);
    }
    for (const auto& a : m_branches)
        if (a->m_count > 0.5 && a->m_branchNumber >= 1 && a->m_branchNumber <= maxB) {
            gather->setHeaderDouble(own, names.name(DT_Key::DelayTime, a->m_branchNumber), a->m_delayTime);
            gather->setHeaderDouble(own, names.name(DT_Key::Error, a->m_branchNumber), a->m_misfit);
        }
}

// ---- geometry-error search ---------------------------------------------------------------------------

void DelayTimeMath::computeGeometryError_NotGridded(std::shared_ptr<Gather> gather, std::shared_ptr<Branch> branch,
                                                    std::string plane, std::string pickName)
{
    geomSearch(gather, nullptr, false, branch, plane, pickName, false);
}

// The final flag, not the pointer, selects the gridded search, so a null grid ends with a message
// instead of falling back to table velocities.
void DelayTimeMath::computeGeometryError_Gridded(std::shared_ptr<Gather> gather, std::shared_ptr<DelayTime_Grid> grid,
                                                 bool anisotropy, std::shared_ptr<Branch> branch, std::string plane,
                                                 std::string pickName)
{
    geomSearch(gather, grid, anisotropy, branch, plane, pickName, true);
}

// Fills the first records of `pool` with the traces usable at the trial position (x, y) and
// returns how many there are; maxB receives the highest branch among them, or 0. The pool must
// already hold a record per trace. Branch, offset and direction are worked out from the trial
// position, so the selection can differ from pass to pass.
int32_t DelayTimeMath::geomSelect(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid,
                                  bool anisotropy, const std::shared_ptr<Branch>& branch, const std::string& plane,
                                  int32_t pickSlot, bool gridded, double x, double y,
                                  std::vector<std::shared_ptr<GeomComputeEntry>>& pool, int32_t& maxB)
{
    maxB = 0;
    if (!branch)
        return 0;
    auto& d = *gather->m_dictionary;
    auto& names = DT_Strings::singleton();
    const std::string far = plane == "Shot" ? "Station" : "Shot";
    const int32_t fx = d.index_if_exists(far, "Easting");
    const int32_t fy = d.index_if_exists(far, "Northing");
    // Slots of -1 read as 0. The corrections are looked up only for the gridded search; the other
    // one uses the pick as it is.
    int32_t corrections[4] = {-1, -1, -1, -1};
    if (gridded) {
        corrections[0] = d.index_if_exists("Shot", "Correction_Uphole");
        corrections[1] = d.index_if_exists("Shot", "Correction_WaterBottom");
        corrections[2] = d.index_if_exists("Station", "Correction_Uphole");
        corrections[3] = d.index_if_exists("Station", "Correction_WaterBottom");
    }
    // Branch numbers beyond those that have column names cannot carry delays or velocities.
    const int32_t branchLimit = std::min<int32_t>(Slots, DT_Strings::BranchCount);
    std::vector<int32_t> farDelay(Slots, -1), ownVelocity(Slots, -1);
    for (int32_t b = 1; b < branchLimit; ++b) {
        farDelay[static_cast<size_t>(b)] = d.index_if_exists(far, names.name(DT_Key::DelayTime, b));
        ownVelocity[static_cast<size_t>(b)] = d.index_if_exists(plane, names.name(DT_Key::Velocity, b));
    }
    // A missing column reads as 0. For a delay that means no contribution; for a velocity it makes
    // the trace fail the test further down.
    auto read = [](const std::shared_ptr<Trace>& t, int32_t slot) { return slot >= 0 ? t->getHeader_Double(slot) : 0.0; };

    int32_t used = 0;
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace)
            continue;
        const double xf = read(trace, fx);
        const double yf = read(trace, fy);
        const double dx = x - xf;
        const double dy = y - yf;
        const double offset = std::sqrt(dx * dx + dy * dy);
        const int32_t b = branch->getBranch((x + xf) / 2, (y + yf) / 2, offset);
        if (b < 1 || b >= branchLimit)
            continue;
        double time = trace->getHeader_Double(pickSlot);
        if (gridded)
            for (int32_t slot : corrections)
                time += read(trace, slot);
        // Here the limit applies after the corrections, unlike in solve(), so they can decide
        // whether a trace is used.
        if (!(time >= 10))
            continue;
        // A path without a usable velocity or time would turn every misfit into NaN: it is not used.
        double velocity = 0;
        if (gridded) {
            const double t = anisotropy ? grid->time_anisotropy(b, x, y, xf, yf) : grid->time_no_anisotropy(b, x, y, xf, yf);
            if (t == DelayTime_Grid::NoTime || !(t > 0))
                continue;
            // Expresses the grid time as an average velocity along the path, so both searches
            // share the same misfit formula. Offset 1000 with time 400 gives 2500, and dividing
            // the offset by it returns 400.
            velocity = 1000 * offset / t;
        } else {
            velocity = read(trace, ownVelocity[static_cast<size_t>(b)]);
        }
        if (!(velocity > 0) || !std::isfinite(velocity))
            continue;
        GeomComputeEntry& e = *pool[static_cast<size_t>(used++)];
        e.m_branchNumber = b;
        e.m_time = time;
        e.m_x = xf;
        e.m_y = yf;
        e.m_dx = dx;
        e.m_dy = dy;
        e.m_offset = offset;
        // Points from the far end to the trial position; the search relies on this sign to push
        // the position outward for a positive misfit.
        e.m_azimuth = std::atan2(dy, dx);
        e.m_trace = trace;
        e.m_otherDelayTime = read(trace, farDelay[static_cast<size_t>(b)]);
        e.m_velocity = velocity;
        e.m_refractorTime = 0;
        maxB = std::max(maxB, b);
    }
    return used;
}

// Searches for the position of the shot or station named by `plane` that best agrees with the
// picks. Starting from the recorded position, each pass selects traces, estimates an own delay per
// branch, and moves by the weighted mean misfit vector. The estimate and its distance and azimuth
// from the start are updated after each pass. The gather's coordinate headers are read but not
// rewritten.
void DelayTimeMath::geomSearch(const std::shared_ptr<Gather>& gather, const std::shared_ptr<DelayTime_Grid>& grid,
                               bool anisotropy, const std::shared_ptr<Branch>& branch, const std::string& plane,
                               const std::string& pickName, bool gridded)
{
    m_geomValid = false;
    m_geomMessage.clear();
    m_geomDistance = 0;
    m_geomAzimuth = 0;
    m_usedCount = 0;
    if (plane.size() < 2)
        return;
    if (gridded && !grid) {
        m_geomMessage = "Invalid velocity field";
        return;
    }
    if (!gather) {
        m_geomMessage = "Invalid gather";
        return;
    }
    const int32_t pickSlot = gather->m_dictionary->index_if_exists("Trace", pickName);
    if (pickSlot < 0) {
        m_geomMessage = "Pick version not present";
        return;
    }
    const int count = gather->traceCount();
    // Two pools are kept because the passes overwrite m_entries, while the records at the recorded
    // position must survive for display.
    while (m_entries.size() < static_cast<size_t>(count) + 1)
        m_entries.push_back(std::make_shared<GeomComputeEntry>());
    while (m_initialEntries.size() < static_cast<size_t>(count) + 1)
        m_initialEntries.push_back(std::make_shared<GeomComputeEntry>());
    double X = 0, Y = 0;
    if (count > 0) {
        auto first = gather->getTrace(0, false);
        const int32_t sx = gather->m_dictionary->index_if_exists(plane, "Easting");
        const int32_t sy = gather->m_dictionary->index_if_exists(plane, "Northing");
        X = sx >= 0 && first ? first->getHeader_Double(sx) : 0;
        Y = sy >= 0 && first ? first->getHeader_Double(sy) : 0;
    }
    // The original position stays fixed as the reference for the reported distance and azimuth.
    m_originalX = m_estimatedX = X;
    m_originalY = m_estimatedY = Y;

    int32_t maxB = 0;
    // Misfit of one record for own delay D: how much farther from the far end the pick puts the
    // trial position.
    auto misfit = [](const GeomComputeEntry& e, double D) {
        return (e.m_time - e.m_otherDelayTime - D) * 0.001 * e.m_velocity - e.m_offset;
    };
    // The two formulas are linked: the misfit equals 0.001 times the velocity times the residual
    // delay minus D. A trace whose residual delay equals D therefore exerts no pull.
    auto residualDelay = [](const GeomComputeEntry& e) {
        return e.m_time - 1000 * e.m_offset / e.m_velocity - e.m_otherDelayTime;
    };

    if (!gridded) {
        // The misfit vectors at the recorded position, kept for the caller's display.
        m_initialList.clear();
        m_initialCount = geomSelect(gather, grid, anisotropy, branch, plane, pickSlot, false, X, Y, m_initialEntries, maxB);
        for (int32_t b = 1; b <= maxB; ++b) {
            double sum = 0, n = 0;
            for (int32_t i = 0; i < m_initialCount; ++i) {
                const auto& e = *m_initialEntries[static_cast<size_t>(i)];
                if (e.m_branchNumber == b) {
                    sum += residualDelay(e);
                    n += 1;
                }
            }
            // The small term only guards against 0/0 when a branch below maxB has no record.
            const double D = sum / (1e-10 + n);
            for (int32_t i = 0; i < m_initialCount; ++i) {
                auto& e = *m_initialEntries[static_cast<size_t>(i)];
                if (e.m_branchNumber != b)
                    continue;
                const double dd = misfit(e, D);
                // From here on these records hold the misfit vector in m_dx and m_dy, no longer
                // the separation from the far end.
                e.m_dx = dd * std::cos(e.m_azimuth);
                e.m_dy = dd * std::sin(e.m_azimuth);
            }
        }
        for (int32_t i = 0; i < m_initialCount; ++i)
            m_initialList.push_back(m_initialEntries[static_cast<size_t>(i)]);
    }

    // The gridded search takes ten passes, the last four with delays from its own picks; the
    // ungridded one takes six, the last two that way.
    const int passes = gridded ? 10 : 6;
    const int firstLatePass = gridded ? 6 : 4;
    for (int k = 0; k < passes; ++k) {
        // The residual with half weight shrinks from 500 to 50 over ten passes, or to about 83
        // over six. A residual of 100 weighs 0.83 in the first pass and 0.33 in the tenth, before
        // squaring.
        const double U = 500.0 / (k + 1);
        // Cleared in each pass, so a branch that has lost its traces reports 0 and not the delay
        // of the pass before.
        for (int32_t key = 0; key <= 9; ++key)
            m_geomDelays[key] = 0;
        m_usedCount = geomSelect(gather, grid, anisotropy, branch, plane, pickSlot, gridded, X, Y, m_entries, maxB);
        // Drops the trace references across the whole pool, including records beyond the current
        // count, so the pool does not keep the gather's traces alive. The records for display keep
        // theirs.
        auto release = [this]() {
            for (auto& e : m_entries)
                e->m_trace.reset();
        };
        // With too few traces in the first pass the search fails with a message. In a later pass
        // it stops quietly, and the estimate of the last completed pass remains valid.
        if (m_usedCount < 5) {
            if (k == 0)
                m_geomMessage = "Not enough picks?";
            release();
            return;
        }
        const bool late = k >= firstLatePass;
        double Sx = 0, Sy = 0, Sw = 1e-10;
        for (int32_t b = 1; b <= maxB; ++b) {
            double sum = 0, n = 0;
            for (int32_t i = 0; i < m_usedCount; ++i) {
                const auto& e = *m_entries[static_cast<size_t>(i)];
                if (e.m_branchNumber != b)
                    continue;
                // Early passes assume that the own delay resembles the far ends' mean. Late ones
                // take it from the picks, which absorbs the misfit common to a branch, so this
                // waits until the position has been roughly corrected.
                sum += late ? residualDelay(e) : e.m_otherDelayTime;
                n += 1;
            }
            if (n < 0.5)
                continue;
            const double D = late ? sum / n : sum / (1e-10 + n);
            m_geomDelays[b] = D;
            for (int32_t i = 0; i < m_usedCount; ++i) {
                const auto& e = *m_entries[static_cast<size_t>(i)];
                if (e.m_branchNumber != b)
                    continue;
                const double dd = misfit(e, D);
                const double r = std::fabs(1000 * e.m_offset / e.m_velocity + D + e.m_otherDelayTime - e.m_time);
                const double w = U / (r + U);
                Sw += w * w;
                // The misfit acts along the line from the far end. Azimuth 0 with misfit 10 and
                // azimuth pi with misfit -10 both contribute +10, so with equal weights X moves by
                // 10.
                Sx += std::cos(e.m_azimuth) * dd * w * w;
                Sy += std::sin(e.m_azimuth) * dd * w * w;
            }
        }
        // Safe to do before the shift, since the sums no longer need the records.
        release();
        X += Sx / Sw;
        Y += Sy / Sw;
        m_estimatedX = X;
        m_estimatedY = Y;
        m_geomDistance = std::sqrt((X - m_originalX) * (X - m_originalX) + (Y - m_originalY) * (Y - m_originalY));
        // Radians, counted from the X axis towards the Y axis.
        m_geomAzimuth = std::atan2(Y - m_originalY, X - m_originalX);
        // Set at the end of each pass, so one completed pass is enough for a valid result.
        m_geomValid = true;
    }
}

// ---- synthetic picks ---------------------------------------------------------------------------------

int DelayTimeMath::computePickTimes(std::shared_ptr<Gather> gather, const std::string& pickName, double V0,
                                    double Z1, double V1, double azimuth, double percent)
{
    // Writes synthetic first-arrival times for one refractor at elevation Z1 and returns the
    // number of traces. Each pick is the earlier of the direct wave and the head wave, in
    // milliseconds. The gather is left sorted by offset.
    if (!gather)
        return 0;
    auto& d = *gather->m_dictionary;
    const int32_t az = d.index("Trace", "Azimuth", DataType::Float64);
    const int32_t off = d.index("Trace", "Offset", DataType::Float64);
    const int32_t pick = d.index("Trace", pickName, DataType::Float64);
    const int32_t er = d.index("Station", "Elevation", DataType::Float64);
    const int32_t es = d.index("Shot", "Elevation", DataType::Float64);
    gather->sort_double("Trace", "Offset", true);
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto t = gather->getTrace(i, false);
        const double A = t->getHeader_Double(az);
        const double X = t->getHeader_Double(off);
        // The refractor velocity varies by `percent` with direction: V1 2000 and 5 percent give
        // 2100 along the azimuth and 1900 across it. The parameter is in degrees and is converted,
        // while the trace azimuth is used as radians.
        const double va = V1 * (1 + 0.01 * percent * std::cos(2 * (A - azimuth * 3.14159 / 180)));
        // A layer is taken to be at least 1 thick, even where the surface lies at or below the
        // refractor.
        const double hs = std::max(t->getHeader_Double(es) - Z1, 1.0);
        const double hr = std::max(t->getHeader_Double(er) - Z1, 1.0);
        // V0 1000, va 2000, offset 1000 and both thicknesses 20 give 0.5 + 0.0346 seconds. The
        // direct wave needs 1 second, so the pick becomes about 534.6.
        const double head = X / va + (hs + hr) * std::sqrt(va * va - V0 * V0) / (V0 * va);
        const double direct = X / V0;
        // A NaN head-wave term drops out of the minimum.
        t->putHeader_Double(pick, 1000 * (head < direct ? head : direct));
    }
    return count;
}

void DelayTimeMath::computePickTimes(std::shared_ptr<Gather> gather, const std::string& pickName, double V0,
                                     double Z1, double V1, double Z2, double V2, double Z3, double V3)
{
    // The same calculation for three flat refractors without anisotropy: the earliest of the
    // direct wave and three head waves is stored. It too leaves the gather sorted by offset.
    if (!gather)
        return;
    auto& d = *gather->m_dictionary;
    d.index("Trace", "Azimuth", DataType::Float64);
    const int32_t off = d.index("Trace", "Offset", DataType::Float64);
    const int32_t pick = d.index("Trace", pickName, DataType::Float64);
    const int32_t er = d.index("Station", "Elevation", DataType::Float64);
    const int32_t es = d.index("Shot", "Elevation", DataType::Float64);
    gather->sort_double("Trace", "Offset", true);
    // The delay per unit of layer thickness for a wave refracted at velocity b after crossing a
    // layer of velocity a. For 1000 and 2000 it is about 0.000866, so 40 units of thickness cost
    // 0.0346 seconds. It is NaN when b is below a.
    auto k = [](double a, double b) { return std::sqrt(b * b - a * a) / (a * b); };
    // min(a, b) that keeps b when a is not a number, as a head wave of a slower layer is.
    auto earliest = [](double a, double b) { return a < b ? a : b; };
    // The refractors are flat, so these thicknesses hold for all traces; only the top layer varies
    // with the elevations of the two ends.
    const double H1 = Z1 - Z2;
    const double H2 = Z2 - Z3;
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto t = gather->getTrace(i, false);
        const double X = t->getHeader_Double(off);
        const double hs = std::max(t->getHeader_Double(es) - Z1, 1.0);
        const double hr = std::max(t->getHeader_Double(er) - Z1, 1.0);
        const double direct = X / V0;
        const double head1 = X / V1 + (hs + hr) * k(V0, V1);
        // The ray crosses the inner layers once going down and once coming up, hence the factor 2.
        // In the top layer the two crossings differ and are summed as hs + hr.
        const double head2 = X / V2 + (hs + hr) * k(V0, V2) + 2 * H1 * k(V1, V2);
        const double head3 = X / V3 + (hs + hr) * k(V0, V3) + 2 * H1 * k(V1, V3) + 2 * H2 * k(V2, V3);
        // The nesting keeps a head wave that may be NaN in the first argument, with the direct
        // time innermost as the fallback.
        t->putHeader_Double(pick, 1000 * earliest(head3, earliest(head2, earliest(head1, direct))));
    }
}

// ---- first-layer and weathering-velocity edits ------------------------------------------------------
// The first refractor's delay time fixes only the pair (weathering thickness, weathering velocity):
// each edit sets one of them and lets the model derive the other, then the deeper elevations.

namespace {

std::string firstRefractorElevation()
{
    return DT_Strings::singleton().name(DT_Key::Elevation, 1);
}

std::string weatheringVelocity()
{
    return DT_Strings::singleton().name(DT_Key::Velocity, 0);
}

// Weathering velocity first, then the elevations, so deeper refractors follow the new first layer.
void recompute(Model_DT& model)
{
    model.model_computeWeatheringVelocity();
    model.model_computeRefractorElevations();
}

// The common end of the edits: the first refractor smoothed, the model derived again from it and
// marked clean.
void smoothAndRecompute(Model_DT& model, double radius)
{
    model.geomEdit_Smooth(firstRefractorElevation(), radius);
    recompute(model);
    model.option_bool_set("ModelDirty", false);
}

// Printed by both weathering-velocity edits when the model cannot be prepared.
const char* const kV0PrepFailed = "DelayTimeMath::setV0_Shortcut (model_prep(dt) == false)";

} // namespace

// Blends two candidate surfaces for the first refractor: 0 percent gives the surface shifted by
// the depth, 100 percent the one from a constant weathering velocity. If A is 80 and B 60 at a
// node, 25 percent gives 75.
void DelayTimeMath::setZ1_Hybrid(std::shared_ptr<Model_DT> model, double velocity, double depth, double percent,
                                 double radius)
{
    if (!model_prep(model))
        return;
    const std::string z1 = firstRefractorElevation();
    // A: the surface at the given depth, smoothed.
    model->geomEdit_Copy("Elevation", z1);
    model->geomEdit_Shift(z1, -depth);
    model->geomEdit_Smooth(z1, radius);
    model->grid_CreateFromTables(z1, -99999, 99999);
    const auto a = model->grid_get(z1);
    // B: the elevation a constant weathering velocity gives, smoothed. Creating the grid again
    // replaces the named grid, so A stays as it was.
    model->geom_columnInit(weatheringVelocity(), velocity);
    // From here on the table column holds the second surface, and the first one survives only in
    // the grid `a`, which is why it was gridded earlier.
    model->model_computeRefractorElevations();
    model->geomEdit_Smooth(z1, radius);
    model->grid_CreateFromTables(z1, -99999, 99999);
    const auto b = model->grid_get(z1);
    const auto f = static_cast<float>(percent * 0.01);
    // Nothing needs blending if both names refer to the same grid. The smaller dimensions are used
    // so that neither array is read past its end.
    if (a != b) {
        const int32_t n1 = std::min(a->m_length1, b->m_length1);
        const int32_t n2 = std::min(a->m_length2, b->m_length2);
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j)
                b->put(i, j, (1 - f) * a->get(i, j) + f * b->get(i, j));
    }
    // The blend was written into `b`, the grid fetched under this name, so copying by name carries
    // it to both tables.
    model->grid_CopyToTable(z1, 0, model->m_shotTable, true);
    model->grid_CopyToTable(z1, 0, model->m_stationTable, true);
    // Derives the weathering velocity again from the blended surface, replacing the constant that
    // served to build B.
    recompute(*model);
}

// Applies the factor to the range of the first refractor's elevations and derives the rest of the
// model from the result. Without that column nothing is compressed, though the preparation step
// may already have changed velocities and delays.
void DelayTimeMath::setZ1_Compress(std::shared_ptr<Model_DT> model, double factor)
{
    if (!model_prep(model))
        return;
    const std::string z1 = firstRefractorElevation();
    if (!model->geom_columnExists(z1))
        return;
    model->geomEdit_CompressRange(z1, factor);
    recompute(*model);
}

// The amount is passed on with its sign. The depth-based edits negate their depth for the same
// call, so a positive amount raises the refractor and a negative one lowers it.
void DelayTimeMath::setZ1_Shift(std::shared_ptr<Model_DT> model, double amount)
{
    if (!model_prep(model))
        return;
    const std::string z1 = firstRefractorElevation();
    if (!model->geom_columnExists(z1))
        return;
    model->geomEdit_Shift(z1, amount);
    recompute(*model);
}

void DelayTimeMath::setZ1_ConstElevation(std::shared_ptr<Model_DT> model, double elevation, double minFraction,
                                         double maxFraction)
{
    if (!model_prep(model))
        return;
    m_weatheringMinFraction = minFraction;
    m_weatheringMaxFraction = maxFraction;
    const std::string z1 = firstRefractorElevation();
    model->geomEdit_SetToConstant(z1, elevation);
    // The first recomputation brings velocity and elevations into line with the constant. The
    // smoothing after it, with a fixed radius of 300, works on those derived elevations, and the
    // model is then derived once more.
    recompute(*model);
    smoothAndRecompute(*model, 300);
}

// Starts from a copy of the surface lowered by `depth`, so elevation 100 with depth 15 gives a
// refractor at 85. Unlike the hybrid edit, it recomputes before smoothing.
void DelayTimeMath::setZ1_SurfaceElevation(std::shared_ptr<Model_DT> model, double depth, double radius,
                                           double minFraction, double maxFraction)
{
    if (!model_prep(model))
        return;
    m_weatheringMinFraction = minFraction;
    m_weatheringMaxFraction = maxFraction;
    const std::string z1 = firstRefractorElevation();
    model->geomEdit_Copy("Elevation", z1);
    model->geomEdit_Shift(z1, -depth);
    recompute(*model);
    smoothAndRecompute(*model, radius);
}

// Sets the weathering velocity of each row to a percentage of that row's first refractor velocity:
// 40 percent of 2000 is 800. This is a starting value, because the closing step derives the
// velocity again from the smoothed refractor.
void DelayTimeMath::setV0_Percent(std::shared_ptr<Model_DT> model, double percent, double radius)
{
    if (!model_prep(model)) {
        std::cout << kV0PrepFailed << std::endl;
        return;
    }
    const std::string v0 = weatheringVelocity();
    const std::string v1 = DT_Strings::singleton().name(DT_Key::Velocity, 1);
    for (const auto& table : {model->m_shotTable, model->m_stationTable}) {
        const auto c0 = static_cast<size_t>(table->column_index(v0, DataType::Float64));
        const auto c1 = static_cast<size_t>(table->column_index(v1, DataType::Float64));
        for (size_t row = 0; row < table->row_count(); ++row)
            table->putDouble(row, c0, table->getDouble(row, c1) * 0.01 * percent);
    }
    // The elevations must follow the new velocity before smoothing; otherwise the smoothing would
    // act on the old surface and the edit would be lost.
    model->model_computeRefractorElevations();
    smoothAndRecompute(*model, radius);
}

// Like the percentage edit, but starting from one constant velocity for all rows. That constant
// shapes the refractor, and the final velocity is then derived from the smoothed surface, so it
// can vary from row to row.
void DelayTimeMath::setV0_Shortcut(std::shared_ptr<Model_DT> model, double velocity, double radius)
{
    if (!model_prep(model)) {
        std::cout << kV0PrepFailed << std::endl;
        return;
    }
    model->geom_columnInit(weatheringVelocity(), velocity);
    model->model_computeRefractorElevations();
    smoothAndRecompute(*model, radius);
}

} // namespace Velmora
