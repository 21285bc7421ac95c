/*
 * Keeps float values by attribute, branch and row for one table, and turns weighted sums into new
 * delay times, velocities and gradients. A pass clears the sums, collects them through addGrad()
 * or the add methods that merge other wrappers' or processes' sums, and then calls an update
 * method, which divides them. The values live in arrays sized at construction; they reach the
 * table only through copyFromDataToTable(), while updateGeomErr() writes its results there
 * directly. Real branches count from 1.
 */
#include "Job/DelayTime/DTJ_Wrapper.h"

#include "Shared/Base/DT_Strings.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
// The place name given with every error report here.
const char* const kSource = "Job/DelayTime/dtj_wrapper";

// The attributes of the sums a pass collects, in the order they are cleared and added.
const int32_t kSumAttributes[] = {DT_Key::Count, DT_Key::SumW, DT_Key::SumDT, DT_Key::SumV,
                                   DT_Key::SumErr, DT_Key::SumXV, DT_Key::SumXX, DT_Key::SumX,
                                   DT_Key::Geom1, DT_Key::Geom2, DT_Key::GeomN};
} // namespace

// A negative branch count becomes 0. A null table is reported and replaced by an empty one, so
// that the other methods can use m_table without testing it.
DTJ_Wrapper::DTJ_Wrapper(const std::shared_ptr<Table>& table, int32_t branchCount)
    : m_table(table), m_branchCount(std::max(branchCount, 0))
{
    if (!m_table) {
        Errors::handle("null table", __LINE__, kSource);
        m_table = Table::instance("empty");
    }
    m_killedColumn = static_cast<int32_t>(m_table->column_index("Killed", DataType::Int32));
    // Fixed here for the wrapper's lifetime, because it sizes every array; updateRows() covers a
    // table whose length changes later.
    m_rowCount = static_cast<int32_t>(m_table->row_count());

    // One more branch than asked, so that branch numbers index directly: three branches use 1 to
    // 3, and index 0 is extra.
    m_values = std::make_shared<Array_Float_3D>(AttributeCount, m_branchCount + 1, m_rowCount);
    const uint64_t rows = static_cast<uint64_t>(m_rowCount);
    m_killed = Array_Bool_1D::instance(rows);
    m_depth = Array_Double_1D::instance(rows);
    m_waterDepth = Array_Double_1D::instance(rows);
    m_uphole = Array_Double_1D::instance(rows);
    m_waterBottomCorr = Array_Double_1D::instance(rows);
    m_upholeCorr = Array_Double_1D::instance(rows);
    // These raw pointers are shortcuts into the arrays held by the members above; replacing one of
    // those arrays would leave its pointer dangling.
    m_data = m_values->m_data;
    m_killedData = m_killed->m_data;
    m_depthData = m_depth->m_data;
    m_waterDepthData = m_waterDepth->m_data;
    m_upholeData = m_uphole->m_data;
    m_waterBottomCorrData = m_waterBottomCorr->m_data;
    m_upholeCorrData = m_upholeCorr->m_data;

    for (int32_t r = 0; r < m_rowCount; ++r)
        m_killedData[r] = m_table->getInt32(r, m_killedColumn) != 0;

    // Depths past 5000 are bad values, not deep holes; negatives mean none.
    auto readClamped = [&](const char* name, double* out) {
        // A missing column is no error: the array stays as it was created.
        if (!m_table->column_exists(name))
            return;
        const size_t c = static_cast<size_t>(m_table->column_index(name, DataType::Float64));
        for (int32_t r = 0; r < m_rowCount; ++r) {
            const double v = m_table->getDouble(r, c);
            // So -3 becomes 0, 12.5 stays and 9999 becomes 5000. NaN fails the comparison and also
            // becomes 0.
            out[r] = v > 0 ? std::min(v, 5000.0) : 0.0;
        }
    };
    readClamped("WaterDepth", m_waterDepthData);
    readClamped("Uphole", m_upholeData);
    readClamped("Depth", m_depthData);
    // Until one of the upholeCorr methods runs, the correction is the clamped "Uphole" value
    // itself.
    std::copy_n(m_upholeData, m_rowCount, m_upholeCorrData);

    clearSums();
}

DTJ_Wrapper::~DTJ_Wrapper() = default;

std::shared_ptr<DTJ_Wrapper> DTJ_Wrapper::instance(const std::shared_ptr<Table>& table, int32_t branchCount)
{
    return std::make_shared<DTJ_Wrapper>(table, branchCount);
}

// The number of rows present both in the arrays and in the table as it is now: with arrays for 100
// rows, a table cut to 80 gives 80 and one grown to 120 gives 100.
int64_t DTJ_Wrapper::updateRows() const
{
    return std::min<int64_t>(static_cast<int64_t>(m_table->row_count()), m_rowCount);
}

// ---- corrections -------------------------------------------------------------------------------

void DTJ_Wrapper::waterBottomCorr_vertical(double vw)
{
    // Written as a negation so that NaN is refused too. Earlier corrections stay untouched then.
    if (!(vw > 0)) {
        Errors::handle("water velocity <= 0", __LINE__, kSource);
        return;
    }
    // Rows that fail the test below must end at zero, not at the result of an earlier call.
    std::fill_n(m_waterBottomCorrData, m_rowCount, 0.0);
    for (int32_t r = 0; r < m_rowCount; ++r) {
        // The water left below the row's own depth. With 30 of it and vw = 1500 the correction is
        // -1000 * 30 / 1500 = -20; the factor 1000 turns seconds into milliseconds.
        const double h = m_waterDepthData[r] - m_depthData[r];
        if (m_waterDepthData[r] > 0.1 && h > 0)
            m_waterBottomCorrData[r] = -1000.0 * h / vw;
    }
}

void DTJ_Wrapper::waterBottomCorr_raypath(double vw)
{
    if (!(vw > 0)) {
        Errors::handle("water velocity <= 0", __LINE__, kSource);
        return;
    }
    std::fill_n(m_waterBottomCorrData, m_rowCount, 0.0);
    // The velocity used below is that of branch 1; without it the corrections stay zero.
    if (m_branchCount < 1)
        return;
    for (int32_t r = 0; r < m_rowCount; ++r) {
        // The floor of 1.2 * vw keeps the square root real and above zero. It also catches the
        // -9999 that updateV() leaves in rows without a result.
        const double v = std::max(1.2 * vw, static_cast<double>(m_data[DT_Key::Velocity][1][r]));
        const double h = m_waterDepthData[r] - m_depthData[r];
        // For h = 30, vw = 1500 and v = 2500 the root is 2000 and the correction -16, smaller than
        // the -20 of the vertical method. It tends to the vertical value as v grows.
        if (m_waterDepthData[r] > 0.1 && h > 0)
            m_waterBottomCorrData[r] = -(1000.0 * h * std::sqrt(v * v - vw * vw)) / (v * vw);
    }
}

void DTJ_Wrapper::upholeCorr_uphole()
{
    // Every row is rewritten, so of this method and upholeCorr_raypath() the last one called
    // decides.
    for (int32_t r = 0; r < m_rowCount; ++r)
        m_upholeCorrData[r] = m_waterDepthData[r] < 0.5 ? m_upholeData[r] : 0.0;
}

void DTJ_Wrapper::upholeCorr_raypath()
{
    for (int32_t r = 0; r < m_rowCount; ++r) {
        // Set first, so that a row skipped by either test below ends at zero.
        m_upholeCorrData[r] = 0;
        if (m_branchCount < 1)
            continue;
        const double v1 = m_data[DT_Key::Velocity][1][r];
        const double depth = m_depthData[r];
        // The velocity limit keeps out the -9999 marker and keeps the divisor away from zero.
        if (m_waterDepthData[r] < 0.5 && depth > 1 && v1 > 200) {
            // With v0 at half of v1 the formula comes down to 1000 * depth * sqrt(3) / v1: a depth
            // of 10 and v1 = 2000 give about 8.66.
            const double v0 = 0.5 * v1;
            m_upholeCorrData[r] = 1000.0 * depth * std::sqrt(v1 * v1 - v0 * v0) / (v1 * v0);
        }
    }
}

// ---- values ------------------------------------------------------------------------------------

void DTJ_Wrapper::clearDT()
{
    // The starting value is 1, not 0, and it goes to every row, killed or not, and to branch 0 as
    // well.
    for (int32_t b = 0; b <= m_branchCount; ++b)
        std::fill_n(m_data[DT_Key::DelayTime][b], m_rowCount, 1.0f);
}

void DTJ_Wrapper::shift(int32_t attribute, int32_t branch, double delta)
{
    // Branch 0 is allowed because the arrays have it; the upper bound is m_branchCount itself, not
    // one less.
    if (attribute < 0 || attribute >= AttributeCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad attribute or branch", __LINE__, kSource);
        return;
    }
    delayTimeJob_shiftValues(m_data[attribute][branch], m_rowCount, attribute, delta);
}

double DTJ_Wrapper::average(int32_t attribute, int32_t branch)
{
    if (attribute < 0 || attribute >= AttributeCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad attribute or branch", __LINE__, kSource);
        return 0;
    }
    // The condition accepts every row, so killed rows are not left out here.
    return delayTimeJob_meanAboveOne(m_data[attribute][branch], m_rowCount, [](int64_t) { return true; });
}

double DTJ_Wrapper::average_useMinOff(int32_t attribute, int32_t branch, double limit)
{
    // Without the column there is nothing to select by, so all rows are offered as in average().
    if (!m_table->column_exists("MinOffset"))
        return average(attribute, branch);
    if (attribute < 0 || attribute >= AttributeCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad attribute or branch", __LINE__, kSource);
        return 0;
    }
    const size_t c = static_cast<size_t>(m_table->column_index("MinOffset", DataType::Float64));
    // Only rows whose "MinOffset" lies strictly below the limit are offered to the mean.
    return delayTimeJob_meanAboveOne(m_data[attribute][branch], m_rowCount,
                                     [&](int64_t r) { return m_table->getDouble(static_cast<size_t>(r), c) < limit; });
}

void DTJ_Wrapper::force_increase(int32_t attribute, double percent)
{
    if (attribute < 0 || attribute >= AttributeCount)
        return;
    const double f = 1.0 + 0.01 * percent;
    // Runs from branch 1 upwards so that a raised value carries on to the next branch: at 10
    // percent, 1000, 900 and 1150 become 1000, 1100 and 1210. Values are only raised. A -9999
    // above gives -10998.9 here and so leaves the value under it alone.
    for (int32_t b = 1; b < m_branchCount; ++b) {
        const float* upper = m_data[attribute][b];
        float* lower = m_data[attribute][b + 1];
        for (int32_t r = 0; r < m_rowCount; ++r)
            lower[r] = std::max(lower[r], static_cast<float>(upper[r] * f));
    }
}

// ---- updates -----------------------------------------------------------------------------------

void DTJ_Wrapper::updateDT(int32_t minFold, double damping)
{
    // Each delay time moves by the fraction damping towards the weighted mean SumDT / SumW. From
    // 20, with SumDT = 120, SumW = 4 and damping 0.5, the mean is 30 and the result 25.
    const int64_t rows = updateRows();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int64_t r = 0; r < rows; ++r) {
            const float count = m_data[DT_Key::Count][b][r];
            const float sumW = m_data[DT_Key::SumW][b][r];
            // Enough picks alone do not do: their weights may sum to almost nothing, and sumW is
            // the divisor below.
            if (count >= minFold && sumW > 1e-4f) {
                const double dt = m_data[DT_Key::DelayTime][b][r];
                float updated = static_cast<float>(dt + damping * (m_data[DT_Key::SumDT][b][r] / sumW - dt));
                // Keeps an accepted delay time positive, and so distinct from the -9999 marker.
                if (updated < 0.1f)
                    updated = 0.1f;
                m_data[DT_Key::DelayTime][b][r] = updated;
                // The mean error divides by the count, not by the weight, as addGrad() sums errors
                // unweighted. The test for zero matters when minFold is 0 or less.
                m_data[DT_Key::Error][b][r] = count > 0 ? m_data[DT_Key::SumErr][b][r] / count : 0.0f;
            } else {
                // -9999 marks a row without a result. Its count is zeroed too, so that it does not
                // seem supported by the few picks it had.
                m_data[DT_Key::DelayTime][b][r] = -9999.0f;
                m_data[DT_Key::Error][b][r] = 0;
                m_data[DT_Key::Count][b][r] = 0;
            }
        }
}

void DTJ_Wrapper::updateV(int32_t minFold)
{
    // Works like updateDT() but with a fixed damping of 0.4 and a higher weight limit: from 2000
    // with a mean of 2500 the velocity becomes 2200.
    const int64_t rows = updateRows();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int64_t r = 0; r < rows; ++r) {
            const float count = m_data[DT_Key::Count][b][r];
            const float sumW = m_data[DT_Key::SumW][b][r];
            if (count >= minFold && sumW > 0.001f) {
                const double v = m_data[DT_Key::Velocity][b][r];
                float updated = static_cast<float>(v + 0.4 * (m_data[DT_Key::SumV][b][r] / sumW - v));
                // No accepted velocity falls below 500, which keeps later divisions by it sound.
                if (updated < 500.0f)
                    updated = 500.0f;
                m_data[DT_Key::Velocity][b][r] = updated;
                m_data[DT_Key::Error][b][r] = count > 0 ? m_data[DT_Key::SumErr][b][r] / count : 0.0f;
            } else {
                m_data[DT_Key::Velocity][b][r] = -9999.0f;
                m_data[DT_Key::Error][b][r] = 0;
                m_data[DT_Key::Count][b][r] = 0;
            }
        }
}

// Adds one observation to the sums from which updateGrad() fits a straight line of value against
// abscissa.
void DTJ_Wrapper::addGrad(int64_t row, int32_t branch, double value, double error, double weight, double abscissa)
{
    if (row < 0 || row >= m_rowCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad row or branch", __LINE__, kSource);
        return;
    }
    // Counts calls whatever their weight, so it serves as the fold and as the divisor of the mean
    // error.
    m_data[DT_Key::Count][branch][row] += 1.0f;
    m_data[DT_Key::SumW][branch][row] += static_cast<float>(weight);
    m_data[DT_Key::SumV][branch][row] += static_cast<float>(weight * value);
    m_data[DT_Key::SumX][branch][row] += static_cast<float>(weight * abscissa);
    m_data[DT_Key::SumXX][branch][row] += static_cast<float>(weight * abscissa * abscissa);
    m_data[DT_Key::SumXV][branch][row] += static_cast<float>(weight * abscissa * value);
    m_data[DT_Key::SumErr][branch][row] += static_cast<float>(error);
}

void DTJ_Wrapper::updateGrad(double damping)
{
    // There is no fold limit here, and a row that cannot be fitted keeps its velocity and gradient
    // instead of being marked -9999.
    const int64_t rows = updateRows();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int64_t r = 0; r < rows; ++r) {
            const double sumW = m_data[DT_Key::SumW][b][r];
            const double sumX = m_data[DT_Key::SumX][b][r];
            const double d = m_data[DT_Key::SumXX][b][r] * sumW - sumX * sumX;
            // The determinant vanishes with a single observation or when all abscissas are equal,
            // since no slope is defined then. The negated form skips NaN as well.
            if (!(std::fabs(d) > 1e-5))
                continue;
            // The weighted least-squares slope. Points (0, 10) and (1000, 10.1) of weight 1 give d
            // = 1000000 and g = (20200 - 20100) / 1000000 = 0.0001.
            const double g = (m_data[DT_Key::SumXV][b][r] * sumW - sumX * m_data[DT_Key::SumV][b][r]) / d;
            const double v = m_data[DT_Key::Velocity][b][r];
            // g·V ≥ 1 would give an infinite or negative velocity: the row keeps its value.
            if (g * v >= 1.0)
                continue;
            // The gradient is stored in full; damping applies only to the velocity.
            m_data[DT_Key::Gradient][b][r] = static_cast<float>(g);
            // v / (1 - g * v) subtracts the slope from the slowness 1 / v. With v = 2000 and g =
            // 0.0001 this is 2500, and damping 0.5 stores 2250; a negative slope lowers the
            // velocity.
            m_data[DT_Key::Velocity][b][r] = static_cast<float>(v + damping * (v / (1.0 - g * v) - v));
        }
}

void DTJ_Wrapper::updateGeomErr()
{
    const size_t cAz = static_cast<size_t>(m_table->column_index("GeometryError_Azimuth", DataType::Float64));
    const size_t cDist = static_cast<size_t>(m_table->column_index("GeometryError_Distance", DataType::Float64));
    const int64_t tableRows = static_cast<int64_t>(m_table->row_count());
    // All table rows are zeroed, including those beyond the arrays, so that no result of an
    // earlier pass survives in a row skipped below.
    for (int64_t r = 0; r < tableRows; ++r) {
        m_table->putDouble(static_cast<size_t>(r), cAz, 0.0);
        m_table->putDouble(static_cast<size_t>(r), cDist, 0.0);
    }
    if (m_branchCount < 1)
        return;
    const int64_t rows = updateRows();
    for (int64_t r = 0; r < rows; ++r) {
        // Only the sums of branch 1 are used. GeomN is the divisor, so rows with next to none keep
        // their zeros.
        const double n = m_data[DT_Key::GeomN][1][r];
        if (!(n > 1e-10))
            continue;
        const double x = m_data[DT_Key::Geom1][1][r] / n;
        const double y = m_data[DT_Key::Geom2][1][r] / n;
        // The direction of the mean vector in radians, between -pi and pi and counted from the x
        // component: means of 3 and 4 give about 0.927.
        m_table->putDouble(static_cast<size_t>(r), cAz, std::atan2(y, x));
        // The length of the mean vector times 1.5: means of 3 and 4 give 5 and thus 7.5.
        m_table->putDouble(static_cast<size_t>(r), cDist, 1.5 * std::sqrt(x * x + y * y));
    }
}

// ---- combining ---------------------------------------------------------------------------------

void DTJ_Wrapper::copyDataFromParent(int32_t attribute, const std::shared_ptr<DTJ_Wrapper>& parent)
{
    if (!parent || attribute < 0 || attribute >= AttributeCount) {
        Errors::handle("bad parent or attribute", __LINE__, kSource);
        return;
    }
    // Wrappers of different size share only their common branches and rows; whatever lies outside
    // keeps its values here.
    const int32_t branches = std::min(m_branchCount, parent->m_branchCount);
    const int32_t rows = std::min(m_rowCount, parent->m_rowCount);
    for (int32_t b = 1; b <= branches; ++b)
        std::copy_n(parent->m_data[attribute][b], rows, m_data[attribute][b]);
}

void DTJ_Wrapper::addDataToParent(int32_t attribute, const std::shared_ptr<DTJ_Wrapper>& parent)
{
    if (!parent || attribute < 0 || attribute >= AttributeCount) {
        Errors::handle("bad parent or attribute", __LINE__, kSource);
        return;
    }
    // Adds to what the parent already holds, so a second call counts the same sums twice. The
    // additions are not synchronised: threads that share a parent must take turns.
    const int32_t branches = std::min(m_branchCount, parent->m_branchCount);
    const int32_t rows = std::min(m_rowCount, parent->m_rowCount);
    for (int32_t b = 1; b <= branches; ++b) {
        const float* mine = m_data[attribute][b];
        float* theirs = parent->m_data[attribute][b];
        for (int32_t r = 0; r < rows; ++r)
            theirs[r] += mine[r];
    }
}

void DTJ_Wrapper::addSums_MPI(const std::shared_ptr<Array_Double_3D>& sums, int32_t attribute)
{
    if (!sums || attribute < 0 || attribute >= AttributeCount) {
        Errors::handle("bad sums or attribute", __LINE__, kSource);
        return;
    }
    // inside() lets the given array be smaller than this one. The sum is formed in double and
    // rounded to float once. It goes on top of the present values, so these must be cleared first
    // if the totals already contain them.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int32_t r = 0; r < m_rowCount; ++r)
            if (sums->inside(attribute, b, r))
                m_data[attribute][b][r] = static_cast<float>(m_data[attribute][b][r] + sums->m_data[attribute][b][r]);
}

void DTJ_Wrapper::addSums_MPI(const std::shared_ptr<Array_Double_3D>& sums)
{
    // Uses the same list as clearSums(), so what is cleared before a pass is what is added after
    // it.
    for (int32_t a : kSumAttributes)
        addSums_MPI(sums, a);
}

// ---- table copies ------------------------------------------------------------------------------

void DTJ_Wrapper::copyFromTableToData(int32_t attribute, int32_t branch)
{
    if (attribute < 0 || attribute >= AttributeCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad attribute or branch", __LINE__, kSource);
        return;
    }
    // The column name depends on both attribute and branch, so each pair has a column of its own.
    const std::string name = DT_Strings::singleton().name(attribute, branch);
    const size_t c = static_cast<size_t>(m_table->column_index(name, DataType::Float64));
    float* values = m_data[attribute][branch];
    for (int32_t r = 0; r < m_rowCount; ++r)
        values[r] = static_cast<float>(m_table->getDouble(r, c));
}

void DTJ_Wrapper::copyFromTableToData()
{
    // Only these four attributes are loaded; the sums and the gradient are not.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int32_t a : {DT_Key::DelayTime, DT_Key::Velocity, DT_Key::Count, DT_Key::Error})
            copyFromTableToData(a, b);
}

void DTJ_Wrapper::copyFromDataToTable()
{
    const DT_Strings& strings = DT_Strings::singleton();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int32_t a : {DT_Key::DelayTime, DT_Key::Velocity, DT_Key::Error, DT_Key::Count}) {
            const size_t c = static_cast<size_t>(m_table->column_index(strings.name(a, b), DataType::Float64));
            const float* values = m_data[a][b];
            // Floats widen to double without loss, so loading the column again gives the same
            // values, the -9999 markers included.
            for (int32_t r = 0; r < m_rowCount; ++r)
                m_table->putDouble(r, c, static_cast<double>(values[r]));
        }
}

void DTJ_Wrapper::saveSqlite(const std::string& /*path*/)
{
    // No database is written: the values go into the table, which the model save writes.
    copyFromDataToTable();
}

void DTJ_Wrapper::clearSums(int32_t attribute)
{
    if (attribute < 0 || attribute >= AttributeCount) {
        Errors::handle("bad attribute", __LINE__, kSource);
        return;
    }
    const DT_Strings& strings = DT_Strings::singleton();
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const std::string name = strings.name(attribute, b);
        // A column the table does not have is passed over rather than added; the array is cleared
        // either way.
        if (m_table->column_exists(name))
            m_table->column_cleardouble(name, 0.0);
        std::fill_n(m_data[attribute][b], m_rowCount, 0.0f);
    }
}

void DTJ_Wrapper::clearSums()
{
    for (int32_t a : kSumAttributes)
        clearSums(a);
}

void DTJ_Wrapper::printRange(const std::string& /*label*/, int32_t /*attribute*/, int32_t /*branch*/)
{
}

} // namespace Velmora
