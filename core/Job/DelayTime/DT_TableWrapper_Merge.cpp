/*
 * Keeps one table's values and sums in volumes indexed [attribute or slot][branch][row] and turns
 * the sums of a sweep into new delay times, velocities and geometry errors. A pass loads the
 * columns with copyFromTableToData, derives corrections from depths and branch 1 velocities, lets
 * the sweep add to the sums, runs the matching update and writes back with copyFromDataToTable.
 * The updates read the sums without resetting them, so clearSums has to run before the next sweep
 * collects. Branches count from 1 in the updates and bulk copies.
 */
#include "Job/DelayTime/DT_TableWrapper_Merge.h"

#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {
const char* const kSource = "Job/DelayTime/dt_tablewrapper_merge";

// Branch 2 of "DelayTime_" gives "DelayTime_2". The longest base here has 10 characters and an
// int32_t needs at most 11, so the 64-byte buffer never cuts a name short.
std::string columnName(const char* base, int32_t branch)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%d", base, branch);
    return text;
}

// Maps an attribute to the prefix of its table column. A null result means that the attribute has
// no column, and both value copies rely on it to stop before building a name.
const char* valueBase(int32_t attribute)
{
    switch (attribute) {
    case DT_Key::DelayTime:
        return "DelayTime_";
    case DT_Key::Velocity:
        return "Velocity_";
    case DT_Key::Error:
        return "Error_";
    default:
        return nullptr;
    }
}
} // namespace

// A null table is reported and replaced by an empty one, because the other methods use m_table
// without testing it. A negative branch count becomes 0. Each raw pointer is stored beside the
// shared pointer of its array, since the raw one keeps nothing alive.
DT_TableWrapper_Merge::DT_TableWrapper_Merge(const std::shared_ptr<Table>& table, int32_t branchCount)
    : m_table(table), m_branchCount(std::max(branchCount, 0))
{
    if (!m_table) {
        Errors::handle("null table", __LINE__, kSource);
        m_table = Table::instance("empty");
    }
    m_rowCount = static_cast<int32_t>(m_table->row_count());
    const uint64_t rows = static_cast<uint64_t>(m_rowCount);

    m_eastingArray = m_table->array_float64_get("Easting");
    m_northingArray = m_table->array_float64_get("Northing");
    m_easting = m_eastingArray->m_data;
    m_northing = m_northingArray->m_data;
    m_eastingCorr = Array_Float_1D::instance(rows);
    m_northingCorr = Array_Float_1D::instance(rows);
    m_eastingCorr->clear(0.0f);
    m_northingCorr->clear(0.0f);
    m_depthArray = m_table->array_float32_get("Depth");
    m_waterDepthArray = m_table->array_float32_get("WaterDepth");
    m_upholeArray = m_table->array_float32_get("Uphole");
    m_depth = m_depthArray->m_data;
    m_waterDepth = m_waterDepthArray->m_data;
    m_uphole = m_upholeArray->m_data;
    m_waterBottomCorr = Array_Float_1D::instance(rows);
    m_upholeCorr = Array_Float_1D::instance(rows);
    m_waterBottomCorr->clear(0.0f);
    m_upholeCorr->clear(0.0f);
    m_killedArray = m_table->array_int32_get("Killed");
    m_killed = m_killedArray->m_data;

    // The extra layer lets branch numbers index directly: with 3 branches the layers run from 0 to
    // 3 and branch 3 is layer 3.
    m_values = std::make_shared<Array_Float_3D>(ValueCount, m_branchCount + 1, m_rowCount);
    // The values' constructor has already reported a table without rows.
    m_sums = std::make_shared<Array_Double_3D>();
    m_sums->alloc(SumCount, m_branchCount + 1, m_rowCount);
    m_values->clear(0.0f);
    m_sums->clear(0.0);
    m_valueData = m_values->m_data;
    m_sumData = m_sums->m_data;
}

DT_TableWrapper_Merge::~DT_TableWrapper_Merge() = default;

std::shared_ptr<DT_TableWrapper_Merge> DT_TableWrapper_Merge::instance(const std::shared_ptr<Table>& table,
                                                                       int32_t branchCount)
{
    return std::make_shared<DT_TableWrapper_Merge>(table, branchCount);
}

// Takes the smaller of the table's current row count and the count the arrays were sized with.
// With arrays for 100 rows, a table grown to 120 gives 100 and one cut to 80 gives 80.
int64_t DT_TableWrapper_Merge::updateRows() const
{
    return std::min<int64_t>(static_cast<int64_t>(m_table->row_count()), m_rowCount);
}

// Layer 0 counts as valid, so the upper test is branch > m_branchCount. The error is reported here
// and the caller only has to return.
bool DT_TableWrapper_Merge::validValue(int32_t attribute, int32_t branch) const
{
    if (attribute < 0 || attribute >= ValueCount || branch < 0 || branch > m_branchCount) {
        Errors::handle("bad attribute or branch", __LINE__, kSource);
        return false;
    }
    return true;
}

// ---- corrections -------------------------------------------------------------------------------
// The water tests compare in single precision, as the views hold the depths: a "WaterDepth" of
// 0.1 is then no water, as it is for the per-table wrapper.

void DT_TableWrapper_Merge::waterBottomCorr_vertical(double vw)
{
    // Written as a negation so that NaN is refused as well. The corrections from an earlier call
    // then stay in place.
    if (!(vw > 0)) {
        Errors::handle("water velocity <= 0", __LINE__, kSource);
        return;
    }
    float* out = m_waterBottomCorr->m_data;
    for (int32_t r = 0; r < m_rowCount; ++r) {
        out[r] = 0;
        // The height h is the water column below the row's own depth, and the factor 1000 turns
        // seconds into milliseconds. With 30 of water, depth 0 and vw 1500 the correction is -1000
        // * 30 / 1500 = -20. Rows with no water under them keep the 0 just written, which also
        // wipes an older correction.
        const double h = static_cast<double>(m_waterDepth[r]) - m_depth[r];
        if (m_waterDepth[r] > 0.1f && h > 0)
            out[r] = static_cast<float>(-1000.0 * h / vw);
    }
}

void DT_TableWrapper_Merge::waterBottomCorr_raypath(double vw)
{
    if (!(vw > 0)) {
        Errors::handle("water velocity <= 0", __LINE__, kSource);
        return;
    }
    float* out = m_waterBottomCorr->m_data;
    for (int32_t r = 0; r < m_rowCount; ++r)
        out[r] = 0;
    // Without branches there is no velocity layer 1 to read. The loop above has already zeroed the
    // output, so the result is no correction at all.
    if (m_branchCount < 1)
        return;
    for (int32_t r = 0; r < m_rowCount; ++r) {
        // Needs the branch 1 velocities loaded first. The lower limit of 1.2 * vw keeps v above
        // vw, so the root below stays real even where the velocity is the -9999 marker. With vw
        // 1500, v 2500 and h 30 the root is 2000 and the correction is -(1000 * 30 * 2000) / (2500
        // * 1500) = -16, smaller than the vertical -20.
        const double v = std::max(1.2 * vw, static_cast<double>(m_valueData[DT_Key::Velocity][1][r]));
        const double h = static_cast<double>(m_waterDepth[r]) - m_depth[r];
        if (m_waterDepth[r] > 0.1f && h > 0)
            out[r] = static_cast<float>(-(1000.0 * h * std::sqrt(v * v - vw * vw)) / (v * vw));
    }
}

void DT_TableWrapper_Merge::upholeCorr_uphole()
{
    // The recorded uphole value is used unchanged on rows with less than 0.5 of water; deeper
    // water gets 0, so old corrections do not survive there.
    float* out = m_upholeCorr->m_data;
    for (int32_t r = 0; r < m_rowCount; ++r)
        out[r] = m_waterDepth[r] < 0.5f ? m_uphole[r] : 0.0f;
}

void DT_TableWrapper_Merge::upholeCorr_raypath()
{
    float* out = m_upholeCorr->m_data;
    for (int32_t r = 0; r < m_rowCount; ++r) {
        out[r] = 0;
        if (m_branchCount < 1)
            continue;
        const double v1 = m_valueData[DT_Key::Velocity][1][r];
        const double depth = m_depth[r];
        // The limit of 200 on v1 keeps zero and the -9999 marker out of the division. The layer
        // above is taken at half of v1: depth 10 and v1 2000 give v0 1000, a root of about 1732
        // and a correction of 1000 * 10 * 1732 / 2000000, about 8.66. Its sign is positive,
        // opposite to the water correction.
        if (m_waterDepth[r] < 0.5f && depth > 1 && v1 > 200) {
            const double v0 = 0.5 * v1;
            out[r] = static_cast<float>(1000.0 * depth * std::sqrt(v1 * v1 - v0 * v0) / (v1 * v0));
        }
    }
}

// ---- values ------------------------------------------------------------------------------------

void DT_TableWrapper_Merge::clearDT()
{
    // Starts from 1 rather than 0, which lies above the 0.1 floor of updateDT. Layer 0 is filled
    // too, unlike in the updates.
    for (int32_t b = 0; b <= m_branchCount; ++b)
        std::fill_n(m_valueData[DT_Key::DelayTime][b], m_rowCount, 1.0f);
}

void DT_TableWrapper_Merge::shift(int32_t attribute, int32_t branch, double delta)
{
    if (!validValue(attribute, branch))
        return;
    delayTimeJob_shiftValues(m_valueData[attribute][branch], m_rowCount, attribute, delta);
}

double DT_TableWrapper_Merge::average(int32_t attribute, int32_t branch)
{
    if (!validValue(attribute, branch))
        return 0;
    return delayTimeJob_meanAboveOne(m_valueData[attribute][branch], m_rowCount, [](int64_t) { return true; });
}

double DT_TableWrapper_Merge::average_useMinOff(int32_t attribute, int32_t branch, double limit)
{
    // A table without this column cannot be filtered, so every row is offered to the mean; average
    // makes its own index check.
    if (!m_table->column_exists("MinOffset"))
        return average(attribute, branch);
    if (!validValue(attribute, branch))
        return 0;
    // The column is looked up once, before the row loop. Rows take part only when their offset is
    // strictly below the limit.
    const size_t c = static_cast<size_t>(m_table->column_index("MinOffset", DataType::Float64));
    return delayTimeJob_meanAboveOne(m_valueData[attribute][branch], m_rowCount,
                                     [&](int64_t r) { return m_table->getDouble(static_cast<size_t>(r), c) < limit; });
}

// ---- updates -----------------------------------------------------------------------------------

void DT_TableWrapper_Merge::updateDT(int32_t minFold, double damping)
{
    const int64_t rows = updateRows();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int64_t r = 0; r < rows; ++r) {
            const double count = m_sumData[DT_Sum::Count][b][r];
            const double sumW = m_sumData[DT_Sum::SumW][b][r];
            // The fold test decides whether a row is trusted with a value, and the weight test
            // protects the division by sumW.
            if (count >= minFold && sumW > 1e-4) {
                const double dt = m_valueData[DT_Key::DelayTime][b][r];
                // Moves the value part of the way to the weighted mean. With dt 20, a mean of 30
                // and damping 0.5 the result is 25; damping 1 would take the mean itself.
                float updated = static_cast<float>(dt + damping * (m_sumData[DT_Sum::SumDT][b][r] / sumW - dt));
                if (updated < 0.1f)
                    updated = 0.1f;
                m_valueData[DT_Key::DelayTime][b][r] = updated;
                // A minFold of 0 or less can let a row with zero count through, hence the second
                // test before dividing.
                m_valueData[DT_Key::Error][b][r] = static_cast<float>(count > 0 ? m_sumData[DT_Sum::SumErr][b][r] / count : 0.0);
            } else {
                // A row short of data loses its earlier value. Its count is zeroed as well, so the
                // table later shows fold 0 beside the marker.
                m_valueData[DT_Key::DelayTime][b][r] = -9999.0f;
                m_valueData[DT_Key::Error][b][r] = 0;
                m_sumData[DT_Sum::Count][b][r] = 0;
            }
        }
}

void DT_TableWrapper_Merge::updateV(int32_t minFold)
{
    const int64_t rows = updateRows();
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        double sumAbs = 0, sumChange = 0, updatedRows = 0;
        for (int64_t r = 0; r < rows; ++r) {
            const double count = m_sumData[DT_Sum::Count][b][r];
            const double sumW = m_sumData[DT_Sum::SumW][b][r];
            if (count >= minFold && sumW > 0.001) {
                const double v = m_valueData[DT_Key::Velocity][b][r];
                // The step is fixed at 0.4 of the distance to the weighted mean: v 2000 and a mean
                // of 2500 give h 200 and a new velocity of 2200. The printed figures use h before
                // the floor of 500 is applied.
                const double h = 0.4 * (m_sumData[DT_Sum::SumV][b][r] / sumW - v);
                float updated = static_cast<float>(v + h);
                if (updated < 500.0f)
                    updated = 500.0f;
                m_valueData[DT_Key::Velocity][b][r] = updated;
                m_valueData[DT_Key::Error][b][r] = static_cast<float>(count > 0 ? m_sumData[DT_Sum::SumErr][b][r] / count : 0.0);
                sumAbs += std::fabs(h);
                sumChange += h;
                updatedRows += 1;
            } else {
                m_valueData[DT_Key::Velocity][b][r] = -9999.0f;
                m_valueData[DT_Key::Error][b][r] = 0;
                m_sumData[DT_Sum::Count][b][r] = 0;
            }
        }
        // The small term in the divisor avoids 0 / 0 when no row of the branch was updated; both
        // figures then print as 0.
        std::cout << "DT_TableWrapper_Merge::updateV " << "  " << m_table->name() << " b " << b << " abs "
                  << sumAbs / (1e-4 + updatedRows) << " avg " << sumChange / (1e-4 + updatedRows) << std::endl;
    }
}

void DT_TableWrapper_Merge::updateGrad(double /*factor*/)
{
    // The step is fixed: callers' factors have never changed it.
    const double step = 0.75;
    const int64_t rows = updateRows();
    int64_t ok = 0, bad = 0;
    double largest = 0;
    struct Stats {
        // Starting at 1e-4 keeps the averages finite for a branch without accepted rows. Such a
        // branch prints 1 for both velocities, as 1e-4 / 1e-4, and 0 for the changes.
        double before = 1e-4, after = 1e-4, count = 1e-4, abs = 0, change = 0;
    };
    std::vector<Stats> stats(static_cast<size_t>(m_branchCount + 1));
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (int64_t r = 0; r < rows; ++r) {
            const double sumW = m_sumData[DT_Sum::SumW][b][r];
            const double sumX = m_sumData[DT_Sum::SumX][b][r];
            const double d = m_sumData[DT_Sum::SumXX][b][r] * sumW - sumX * sumX;
            // The determinant d vanishes when a row has no picks or all lie at one abscissa: a
            // single pick of weight 1 at 100 gives 10000 * 1 - 100 * 100 = 0, and no slope can be
            // fitted. The negated test also catches NaN. Unlike in updateV, a refused row keeps
            // its velocity.
            if (!(std::fabs(d) > 1e-5)) {
                ++bad;
                continue;
            }
            // This is the weighted least-squares slope of the summed values against the abscissa.
            // It acts as a change of slowness, since v / (1 - g * v) equals 1 / (1 / v - g).
            const double g = (sumW * m_sumData[DT_Sum::SumXV][b][r] - sumX * m_sumData[DT_Sum::SumV][b][r]) / d;
            const double v = m_valueData[DT_Key::Velocity][b][r];
            // g·V ≥ 1 would give an infinite or negative velocity: the row keeps its value.
            if (g * v >= 1.0) {
                ++bad;
                continue;
            }
            ++ok;
            // With v 2000 and g 0.0001, g * v is 0.2 and the full answer is 2500; three quarters
            // of the change gives 2375.
            const float updated = static_cast<float>(v + step * (v / (1.0 - g * v) - v));
            m_valueData[DT_Key::Velocity][b][r] = updated;
            largest = std::max(largest, std::fabs(g));
            Stats& s = stats[static_cast<size_t>(b)];
            s.before += v;
            s.after += updated;
            s.abs += std::fabs(updated - v);
            s.change += updated - v;
            s.count += 1;
        }
    std::cout << "DT_TableWrapper_Merge::updateGrad " << "  " << m_table->name() << " numok " << ok << " numbad "
              << bad << " max " << largest << std::endl;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const Stats& s = stats[static_cast<size_t>(b)];
        std::cout << "DT_TableWrapper_Merge::updateGrad " << "  " << m_table->name() << " b " << b << " currVel "
                  << s.before / s.count << " newVel " << s.after / s.count << " abs " << s.abs / s.count << " avg "
                  << s.change / s.count << std::endl;
    }
}

void DT_TableWrapper_Merge::updateGeomErr()
{
    const size_t cAz = static_cast<size_t>(m_table->column_index("GeometryError_Azimuth", DataType::Float64));
    const size_t cDist = static_cast<size_t>(m_table->column_index("GeometryError_Distance", DataType::Float64));
    const uint64_t tableRows = m_table->row_count();
    // Both columns are reset over the whole table first, so rows that collect no geometry sums end
    // at 0 instead of keeping an earlier result.
    for (uint64_t r = 0; r < tableRows; ++r) {
        m_table->putDouble(r, cAz, 0.0);
        m_table->putDouble(r, cDist, 0.0);
    }
    if (m_branchCount < 1)
        return;
    const int64_t rows = updateRows();
    for (int64_t r = 0; r < rows; ++r) {
        // Geometry sums are read from layer 1 alone, whatever the number of branches.
        const double n = m_sumData[DT_Sum::GeomN][1][r];
        if (!(n > 1e-10))
            continue;
        const double x = m_sumData[DT_Sum::GeomX][1][r] / n;
        const double y = m_sumData[DT_Sum::GeomY][1][r] / n;
        // The angle is in radians from the x axis towards y. A mean offset of x 3 and y 4 gives
        // about 0.927 and a distance of 1.5 * 5 = 7.5.
        m_table->putDouble(static_cast<size_t>(r), cAz, std::atan2(y, x));
        m_table->putDouble(static_cast<size_t>(r), cDist, 1.5 * std::sqrt(x * x + y * y));
    }
}

void DT_TableWrapper_Merge::clearSums(int32_t slot)
{
    if (slot < 0 || slot >= SumCount) {
        Errors::handle("bad slot", __LINE__, kSource);
        return;
    }
    // Layer 0 is skipped because no update reads it.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        std::fill_n(m_sumData[slot][b], m_rowCount, 0.0);
}

void DT_TableWrapper_Merge::clearSums()
{
    for (int32_t s = 0; s < SumCount; ++s)
        clearSums(s);
}

// ---- table copies ------------------------------------------------------------------------------

void DT_TableWrapper_Merge::copyFromTableToData_Value(int32_t attribute, int32_t branch)
{
    const char* base = valueBase(attribute);
    if (!base || branch < 0 || branch > m_branchCount)
        return;
    const size_t c = static_cast<size_t>(m_table->column_index(columnName(base, branch), DataType::FloatIEEE));
    float* values = m_valueData[attribute][branch];
    for (int32_t r = 0; r < m_rowCount; ++r)
        values[r] = m_table->getFloat(r, c);
}

void DT_TableWrapper_Merge::copyFromTableToData_Sum(int32_t slot, int32_t branch)
{
    // Count is the only sum with a table column; the others last only in memory and are ignored
    // here without a message.
    if (slot != DT_Sum::Count || branch < 0 || branch > m_branchCount)
        return;
    const size_t c = static_cast<size_t>(m_table->column_index(columnName("Count_", branch), DataType::FloatIEEE));
    double* sums = m_sumData[slot][branch];
    for (int32_t r = 0; r < m_rowCount; ++r)
        sums[r] = m_table->getFloat(r, c);
}

void DT_TableWrapper_Merge::copyFromTableToData()
{
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        copyFromTableToData_Value(DT_Key::DelayTime, b);
        copyFromTableToData_Value(DT_Key::Velocity, b);
        copyFromTableToData_Value(DT_Key::Error, b);
        copyFromTableToData_Sum(DT_Sum::Count, b);
    }
}

void DT_TableWrapper_Merge::copyFromDataToTable_Value(int32_t attribute, int32_t branch)
{
    const char* base = valueBase(attribute);
    if (!base) {
        // An attribute without a column is announced when writing, whereas the load passes over it
        // silently.
        std::cout << "DT_TableWrapper_Merge::copyFromDataToTable_Value BAD NAME " << attribute << std::endl;
        return;
    }
    if (branch < 0 || branch > m_branchCount)
        return;
    const size_t c = static_cast<size_t>(m_table->column_index(columnName(base, branch), DataType::FloatIEEE));
    const float* values = m_valueData[attribute][branch];
    for (int32_t r = 0; r < m_rowCount; ++r)
        m_table->putFloat(r, c, values[r]);
}

void DT_TableWrapper_Merge::copyFromDataToTable_Sum(int32_t slot, int32_t branch)
{
    if (slot != DT_Sum::Count || branch < 0 || branch > m_branchCount)
        return;
    const size_t c = static_cast<size_t>(m_table->column_index(columnName("Count_", branch), DataType::FloatIEEE));
    const double* sums = m_sumData[slot][branch];
    // The narrowing to float keeps whole counts exact up to 16777216.
    for (int32_t r = 0; r < m_rowCount; ++r)
        m_table->putFloat(r, c, static_cast<float>(sums[r]));
}

void DT_TableWrapper_Merge::copyFromDataToTable()
{
    // Run this after the updates, so that values, errors and the counts zeroed for refused rows
    // reach the table together.
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        copyFromDataToTable_Value(DT_Key::DelayTime, b);
        copyFromDataToTable_Value(DT_Key::Error, b);
        copyFromDataToTable_Value(DT_Key::Velocity, b);
        copyFromDataToTable_Sum(DT_Sum::Count, b);
    }
}

} // namespace Velmora
