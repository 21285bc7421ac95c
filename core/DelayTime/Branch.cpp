/*
 * Keeps a list of control locations and derives from them the offset range, velocity and delay
 * time of a branch at any position. The single-point interpolate is the core: the table fill, the
 * branch choice and the zero-mean shifts all call it and then read the result fields it leaves in
 * the object, so they must use them before the next call. Only locations marked as used take part
 * in it, and prepUseLocation sets those marks. The list is stored either as a binary record, which
 * clone also uses, or as a CSV file.
 */
#include "DelayTime/Branch.h"

#include "DelayTime/BranchLocation.h"
#include "Shared/Base/DT_Strings.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/delaytime_branch";
// Smallest possible location record: header, position and five empty arrays' headers.
constexpr uint64_t kMinLocationBytes = 8 + 16 + 5 * 8;

// Keeps the weighting distance within 100 to 100000. The negated test also catches NaN, which
// becomes 100.
double clampScalar(double s)
{
    if (!(s >= 100))
        return 100;
    return std::min(s, 100000.0);
}

// Positions keep every digit through a save: the shortest text that reads back the same double.
std::string shortest(double v)
{
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), v);
    return std::string(text, result.ptr);
}

// Reads the leading number of a field and ignores what follows it. Text without a number, infinity
// and NaN all give 0, so no such value reaches the locations.
double number(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v))
        return 0;
    return v;
}
} // namespace

Branch::Branch() = default;

// Reads the fields in the order serialize writes them. A null buffer, wrong magic, unknown version
// or bad count leaves the list empty and the other members at their defaults.
Branch::Branch(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // Taken before the first read, so that the check at the end compares with the length the
    // buffer had on entry.
    const uint64_t end = buffer->m_arrayLength;
    const int32_t magic = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("magic", __LINE__, kFile);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != 1000 && version != 1001) {
        Errors::handle("version - older version of Quandor reading data created by newer", __LINE__, kFile);
        return;
    }
    const int32_t count = buffer->getInt32();
    // The count is tested before the loop, at 64 bytes for the smallest location, so that a
    // damaged count is refused before a location is read.
    if (!record_fits(*buffer, count, kMinLocationBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        m_list.push_back(BranchLocation::instance(buffer));
    // Version 1000 ends after the locations; such records keep method 1 and scalar 1000.
    if (version == 1001) {
        m_method = buffer->getInt32() > 0 ? 1 : 0;
        m_scalar = clampScalar(buffer->getDouble());
    }
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kFile);
}

void Branch::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_list.size()));
    for (const auto& location : m_list)
        location->serialize(buffer);
    buffer->putInt32(m_method);
    buffer->putDouble(m_scalar);
}

// Copies through a serialize and read round trip, so the copy owns its own locations. It also
// passes the reader's limits: a scalar of 50 comes back as 100. The verbose flag and the last
// interpolation results are not carried over.
std::shared_ptr<Branch> Branch::clone() const
{
    auto buffer = std::make_shared<Buffer>(2000);
    serialize(buffer);
    // Reading has to start again at the front of what was just written.
    buffer->m_position = 0;
    auto copy = std::make_shared<Branch>(buffer);
    // The use marks are set separately, so that the copy interpolates from the same locations as
    // the original.
    for (size_t i = 0; i < m_list.size() && i < copy->m_list.size(); ++i)
        copy->m_list[i]->m_used = m_list[i]->m_used;
    return copy;
}

// ---- interpolation ------------------------------------------------------------------------------

bool Branch::interpolate(int32_t branch, double x, double y)
{
    // A branch number out of range returns with only m_valid cleared; the other result fields
    // still hold the previous call's values, so callers must check the return value.
    m_valid = false;
    if (branch < 1 || branch > MaxBranch) {
        if (m_verbose)
            std::cout << "Branch::interpolate " << " bad branch " << branch << std::endl;
        return false;
    }
    m_x = x;
    m_y = y;
    if (m_verbose)
        std::cout << "Branch::interpolate " << "  branch " << branch << "   m_list.size() " << m_list.size()
                  << std::endl;
    // The tiny start value keeps the divisions below defined when no location contributes; the
    // results are then 0 and m_valid stays false.
    double sumW = 1e-30;
    double sumMin = 0, sumMax = 0, sumV = 0, sumD = 0;
    for (const auto& location : m_list) {
        if (!location->m_used || !location->defines(branch))
            continue;
        m_valid = true;
        const double d = location->distance(x, y);
        // The ratio is 1 at the location itself and falls with distance. With a scalar of 1000 and
        // a distance of 1000 it is 0.5, which gives a weight of 0.25 for method 0 and 0.0625 for
        // method 1.
        const double r = m_scalar / (d + m_scalar);
        double w = r * r;
        if (m_method == 1)
            w *= w;
        // The floor keeps very distant locations far above the 1e-30 start value, so a lone
        // location returns its own values at any distance.
        w = std::max(w, 1e-12);
        sumW += w;
        sumMin += w * location->m_minOffsets->get(static_cast<uint64_t>(branch));
        sumMax += w * location->m_maxOffsets->get(static_cast<uint64_t>(branch));
        sumV += w * location->m_velocities->get(static_cast<uint64_t>(branch));
        sumD += w * location->m_delayTimes->get(static_cast<uint64_t>(branch));
    }
    m_minOffset = sumMin / sumW;
    m_maxOffset = sumMax / sumW;
    m_velocity = sumV / sumW;
    m_delayTime = sumD / sumW;
    return m_valid;
}

// Fills the delay time and velocity columns for branches 1 to maxB at each row's position. Rows
// get 0 when no used location defines the branch, because maxValidBranch ignores the use marks.
void Branch::interpolate(const std::shared_ptr<Table>& table)
{
    if (!table)
        return;
    const int32_t maxB = maxValidBranch();
    if (maxB == 0)
        return;
    auto& names = DT_Strings::singleton();
    for (int32_t n = 1; n <= maxB; ++n) {
        const auto cd = static_cast<size_t>(table->column_index(names.name(DT_Key::DelayTime, n), DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(names.name(DT_Key::Velocity, n), DataType::Float64));
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        for (size_t row = 0; row < table->row_count(); ++row) {
            interpolate(n, table->getDouble(row, ce), table->getDouble(row, cn));
            table->putDouble(row, cd, m_delayTime);
            table->putDouble(row, cv, m_velocity);
        }
    }
    // Removes columns of higher branches, so that none stay behind from a fill with more branches.
    // With maxB = 2, those of branches 3, 4 and 5 go.
    for (int32_t n = maxB + 1; n <= MaxFileBranch; ++n)
        for (const int32_t key : {0, 1, 5, 4})
            table->column_drop(names.name(key, n));
}

// Tries the branches upward and returns the first whose range holds the offset, both limits
// included, or 0 if none does. Where ranges overlap the lower branch wins: with 0 to 1000 and 900
// to 3000, offset 950 gives 1. On success the result fields belong to the returned branch.
int32_t Branch::getBranch(double x, double y, double offset)
{
    const int32_t maxB = maxValidBranch();
    for (int32_t n = 1; n <= maxB; ++n) {
        interpolate(n, x, y);
        if (m_valid && m_minOffset <= offset && offset <= m_maxOffset)
            return n;
    }
    return 0;
}

// Tells whether interpolate would succeed for this branch, as it honours the use marks;
// branchValid asks the same of all locations, used or not.
bool Branch::valid(int32_t branch) const
{
    if (branch < 1 || branch > MaxBranch)
        return false;
    for (const auto& location : m_list)
        if (location->m_used && location->defines(branch))
            return true;
    return false;
}

bool Branch::branchValid(int32_t branch) const
{
    if (branch < 1 || branch > MaxBranch)
        return false;
    for (const auto& location : m_list)
        if (location->defines(branch))
            return true;
    return false;
}

// Counts branches without a gap from 1, so locations defining only 1 and 3 give 1. The loop ends
// at MaxBranch at the latest, since branchValid refuses higher numbers.
int32_t Branch::maxValidBranch() const
{
    int32_t n = 0;
    while (branchValid(n + 1))
        ++n;
    return n;
}

// Takes the largest limit over all locations, used or not, and gives 0 if none defines the branch.
double Branch::maxOffset(int32_t branch) const
{
    double result = 0;
    if (branch < 0)
        return 0;
    for (const auto& location : m_list)
        if (location->defines(branch))
            result = std::max(result, static_cast<double>(location->m_maxOffsets->get(static_cast<uint64_t>(branch))));
    return result;
}

// ---- locations ----------------------------------------------------------------------------------

void Branch::prepUseLocation(bool used)
{
    for (auto& location : m_list)
        location->m_used = used;
}

// Marks a location as used when at least one shot or station lies closer than the radius. If
// either table is missing there is nothing to judge by, and all locations are used.
void Branch::prepUseLocation(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                             double radius)
{
    if (!shots || !stations) {
        prepUseLocation(true);
        return;
    }
    prepUseLocation(false);
    const double r2 = radius * radius;
    for (const auto& table : {shots, stations}) {
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        for (auto& location : m_list) {
            // Marks from the shots table stay in force, so the stations are searched only for
            // locations still unmarked.
            if (location->m_used)
                continue;
            for (size_t row = 0; row < table->row_count(); ++row) {
                const double dx = table->getDouble(row, ce) - location->X;
                const double dy = table->getDouble(row, cn) - location->Y;
                if (dx * dx + dy * dy < r2) {
                    location->m_used = true;
                    break;
                }
            }
        }
    }
    for (const auto& location : m_list)
        if (!location->m_used)
            std::cout << " Branch::prepUseLocation location not used" << " loc->X " << static_cast<int64_t>(location->X)
                      << " loc->Y " << static_cast<int64_t>(location->Y) << std::endl;
}

// Returns the nearest location closer than the radius, the earlier one on a tie. If there is none
// it adds a new one to the list, so a lookup can change the branch model.
std::shared_ptr<BranchLocation> Branch::getLocation(double x, double y, double radius)
{
    std::shared_ptr<BranchLocation> nearest;
    double best = 0;
    for (const auto& location : m_list) {
        const double d = location->distance(x, y);
        if (d < radius && (!nearest || d < best)) {
            nearest = location;
            best = d;
        }
    }
    if (nearest)
        return nearest;
    auto created = std::make_shared<BranchLocation>(x, y);
    // The new location starts with the values interpolated at its position. It joins the list only
    // after this loop, so that it cannot weigh in on its own start values.
    for (int32_t n = 1; n <= MaxBranch; ++n) {
        if (!interpolate(n, x, y))
            continue;
        created->m_enabled->put(n, true);
        created->m_minOffsets->put(static_cast<uint64_t>(n), static_cast<float>(m_minOffset));
        created->m_maxOffsets->put(static_cast<uint64_t>(n), static_cast<float>(m_maxOffset));
        created->m_velocities->put(static_cast<uint64_t>(n), static_cast<float>(m_velocity));
        created->m_delayTimes->put(static_cast<uint64_t>(n), static_cast<float>(m_delayTime));
    }
    m_list.push_back(created);
    return created;
}

std::shared_ptr<BranchLocation> Branch::get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_list.size()) {
        Errors::handle("Bad index", __LINE__, kFile);
        // The caller gets a location outside the list; changes made to it do not reach this
        // object.
        return std::make_shared<BranchLocation>(0.0, 0.0);
    }
    return m_list[static_cast<size_t>(index)];
}

// Removes the nearest location however far away it is, since there is no radius here.
void Branch::kill(double x, double y)
{
    if (m_list.empty())
        return;
    size_t nearest = 0;
    double best = m_list[0]->distance(x, y);
    for (size_t i = 1; i < m_list.size(); ++i) {
        const double d = m_list[i]->distance(x, y);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(nearest));
}

// Drops locations that define none of the branches 1 to MaxBranch. The m_used mark plays no part.
void Branch::clearUnused()
{
    std::erase_if(m_list, [](const std::shared_ptr<BranchLocation>& location) {
        for (int32_t n = 1; n <= MaxBranch; ++n)
            if (location->defines(n))
                return false;
        return true;
    });
}

// ---- gathers ------------------------------------------------------------------------------------

void Branch::setBranch(const std::shared_ptr<Gather>& gather)
{
    if (!gather)
        return;
    Tools_Gather::setHeader_Int(gather, "Trace", "Branch", 0);
    const int32_t slot = gather->m_dictionary->index("Trace", "Branch", DataType::Int64);
    Gather_Iterator it(gather);
    while (it.next()) {
        // Written before the killed test, so that killed traces hold 0 and not a branch from an
        // earlier run.
        it.m_trace->putHeader_Int64(slot, 0);
        if (it.m_killed)
            continue;
        const double dx = it.m_stationX - it.m_shotX;
        const double dy = it.m_stationY - it.m_shotY;
        // The branch is looked up at the midpoint with the offset computed from the coordinates: a
        // shot at (0, 0) and a station at (300, 400) give (150, 200) and 500.
        const int32_t b = getBranch((it.m_shotX + it.m_stationX) * 0.5, (it.m_shotY + it.m_stationY) * 0.5,
                                    std::sqrt(dx * dx + dy * dy));
        it.m_trace->putHeader_Int64(slot, b);
    }
}

// Picks out the traces of one branch. The source gather is changed as well, because setBranch
// rewrites its Branch header first.
std::shared_ptr<Gather> Branch::gather_clone(const std::shared_ptr<Gather>& gather, int32_t branch)
{
    if (!gather)
        return std::make_shared<Gather>();
    setBranch(gather);
    return gather->clone_filter_int64("Trace", "Branch", branch, branch, true);
}

bool Branch::zeromean_average(const std::shared_ptr<Gather>& gather, int32_t branch, double& average)
{
    // The average belongs to the branch below, so branch 1 has none. On each false return the
    // caller's average stays untouched.
    if (!gather || branch <= 1)
        return false;
    const int32_t maxB = maxValidBranch();
    if (maxB == 0 || branch - 1 > maxB)
        return false;
    double count = 1e-10;
    double sum = 0;
    Gather_Iterator it(gather);
    while (it.next()) {
        if (interpolate(branch - 1, it.m_shotX, it.m_shotY)) {
            sum += m_delayTime;
            count += 1;
        }
        if (interpolate(branch - 1, it.m_stationX, it.m_stationY)) {
            sum += m_delayTime;
            count += 1;
        }
    }
    // Each trace adds up to two ends, so two traces are too few and three with both ends defined
    // are enough.
    if (count < 5)
        return false;
    average = sum / count;
    return true;
}

// Moves each pick by the mean delay time of its two ends, measured against the gather average.
// With 20 and 30 at the ends, an average of 22 and a pick of 500, the shift is 3 and the new pick
// 497. The header is overwritten, so a second call shifts again.
void Branch::shift_picks_zeromean(const std::shared_ptr<Gather>& gather, int32_t branch, const std::string& pick)
{
    if (!gather)
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", pick, DataType::Float64);
    double average = 0;
    if (!zeromean_average(gather, branch, average))
        return;
    Gather_Iterator it(gather);
    while (it.next()) {
        // An end without a value counts as 0; the return value is tested because it tells whether
        // m_delayTime applies.
        const double sd = interpolate(branch - 1, it.m_shotX, it.m_shotY) ? m_delayTime : 0;
        const double rd = interpolate(branch - 1, it.m_stationX, it.m_stationY) ? m_delayTime : 0;
        const double shift = (sd + rd) * 0.5 - average;
        const double old = it.m_trace->getHeader_Double(slot);
        const double shifted = old - shift;
        it.m_trace->putHeader_Double(slot, shifted);
        if (it.m_index % 50 == 0)
            std::cout << "Branch::shift_picks_zeromean " << " n " << it.m_index << " shotdt " << sd << " stadt " << rd
                      << " avg " << average << " shift " << shift << " pick " << old << " pick1 " << shifted
                      << std::endl;
    }
}

void Branch::shift_traces_zeromean(const std::shared_ptr<Gather>& gather, int32_t branch)
{
    double average = 0;
    // This also covers a null gather, for which no average is formed.
    if (!zeromean_average(gather, branch, average))
        return;
    Gather_Iterator it(gather);
    while (it.next()) {
        const double sd = interpolate(branch - 1, it.m_shotX, it.m_shotY) ? m_delayTime : 0;
        const double rd = interpolate(branch - 1, it.m_stationX, it.m_stationY) ? m_delayTime : 0;
        it.m_trace->shiftTime0(static_cast<float>(sd + rd - average));
    }
}

// ---- "Branch.csv" -------------------------------------------------------------------------------

bool Branch::exportCSV(const std::string& path) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        Errors::handle("cannot open " + path, __LINE__, kFile);
        return false;
    }
    // The classic locale writes a decimal point and no digit grouping; a comma inside a number
    // would split the field on import.
    out.imbue(std::locale::classic());
    out << (m_method == 0 ? "InverseSquare" : "InverseFourth") << "," << m_scalar << "\n";
    int32_t number = 1000;
    for (const auto& location : m_list) {
        // A location without branch 1 is left out and uses up no number. For the others the lines
        // stop at the first undefined branch or after MaxFileBranch.
        if (!location->defines(1))
            continue;
        for (int32_t n = 1; n <= MaxFileBranch && location->defines(n); ++n) {
            const auto i = static_cast<uint64_t>(n);
            out << number << ", " << shortest(location->X) << ", " << shortest(location->Y) << ", " << n << ", "
                << location->m_minOffsets->get(i) << ", " << location->m_maxOffsets->get(i) << ", "
                << location->m_velocities->get(i) << ", " << location->m_delayTimes->get(i) << "\n";
        }
        ++number;
    }
    // Flushing first brings out write errors still hidden in the stream's buffer, so that the test
    // below sees them.
    out.flush();
    if (!out) {
        Errors::handle("cannot write " + path, __LINE__, kFile);
        return false;
    }
    return true;
}

void Branch::importCSV(const std::string& path)
{
    std::vector<std::string> lines;
    QuandorFileSystem::singleton().ascii_read(path, lines, false);
    // With no lines read, the present locations and settings stay as they are; otherwise the list
    // is replaced.
    if (lines.empty())
        return;
    m_list.clear();
    std::shared_ptr<BranchLocation> current;
    int64_t currentNumber = 0;
    bool badBranch = false;
    for (const auto& line : lines) {
        std::vector<std::string> fields;
        Tools_Strings::splitCSV(line, fields);
        // The field count tells the lines apart: two for method and scalar, eight for one branch
        // of a location. Lines of other lengths are ignored.
        if (fields.size() == 2) {
            m_method = fields[0] == "InverseSquare" ? 0 : 1;
            m_scalar = clampScalar(number(fields[1]));
        } else if (fields.size() == 8) {
            const auto locationNumber = static_cast<int64_t>(number(fields[0]));
            const double branchValue = number(fields[3]);
            // A damaged branch number would write outside the value arrays: the line is skipped.
            if (!(branchValue >= 0 && branchValue < 10)) {
                badBranch = true;
                continue;
            }
            // Consecutive lines with the same number form one location, placed by the first of
            // them. A number that returns after a different one starts a new location. The null
            // test is needed for a first number of 0, which equals the start value of
            // currentNumber.
            if (!current || locationNumber != currentNumber) {
                current = std::make_shared<BranchLocation>(number(fields[1]), number(fields[2]));
                m_list.push_back(current);
                currentNumber = locationNumber;
            }
            const auto b = static_cast<int32_t>(branchValue);
            const auto i = static_cast<uint64_t>(b);
            current->m_enabled->put(b, true);
            current->m_minOffsets->put(i, static_cast<float>(number(fields[4])));
            current->m_maxOffsets->put(i, static_cast<float>(number(fields[5])));
            current->m_velocities->put(i, static_cast<float>(number(fields[6])));
            current->m_delayTimes->put(i, static_cast<float>(number(fields[7])));
        }
    }
    // Reported once after the loop, however many lines were skipped, so the good lines are still
    // loaded.
    if (badBranch)
        Errors::handle("branch number outside 0..9 in " + path, __LINE__, kFile);
}

} // namespace Velmora
