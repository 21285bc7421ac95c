/*
 * Keeps uphole surveys: a list of locations, each with four parallel sample lists for depth,
 * measured time, corrected time and input velocity. Locations come from a saved record, from
 * single additions or from text importers, which gather them in a separate list and hand them to
 * the survey after reading. Each location turns its samples into velocity or time at a depth, and
 * the survey blends or grids those values over x and y. Times are in milliseconds, hence the
 * factors 1000 and 0.001, and the depth functions expect samples ordered from shallow to deep.
 */
#include "Uphole/UpholeSurvey.h"

#include "Shared/Base/date_time.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace Velmora {

namespace {

const char* const kFile = "Uphole/upholesurvey";

// The smallest location record: magic, version and a store with four empty sections.
constexpr uint64_t kMinLocationBytes = 8 + 24;

// These names are the keys of the sample lists inside saved records, so changing one breaks the
// match with records already written.
const char* const kDepth = "m_depth";
const char* const kTimeMeasured = "m_time_measured";
const char* const kTimeCorrected = "m_time_corrected";
const char* const kInputVint = "m_input_vint";

// A quotient whose divisor is 0 or not finite means "no data": 0 instead of an infinity or NaN.
double quotient(double a, double b)
{
    if (b == 0.0 || !std::isfinite(b))
        return 0.0;
    // A finite divisor can still overflow, as in 1e300 / 1e-300, and a NaN numerator stays NaN;
    // both end as 0 here.
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

// A whole field read as a number; false when it does not start with one.
bool number(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    value = Tools_Strings::strtod_C(start, &end);
    // The end pointer stays at the start when nothing could be converted. Text after a leading
    // number is ignored, so "12.5m" counts as 12.5.
    return end != start;
}

std::string fmt(double v)
{
    return Tools_Strings::toStr(v, 6);
}

// The lines of a file to import; false, with a report, where it cannot be read.
bool importLines(const std::string& path, bool keepEmpty, std::vector<std::string>& lines)
{
    if (QuandorFileSystem::singleton().ascii_read(path, lines, keepEmpty))
        return true;
    Errors::handle("bad file", __LINE__, kFile);
    return false;
}

// Cell i of one of a location's columns, which all hold count rows; 0 and a report out of range.
double checkedAt(const std::vector<double>& column, int i, int count)
{
    if (i < 0 || i >= count) {
        Errors::handle("bad index", __LINE__, kFile);
        return 0;
    }
    return column[static_cast<size_t>(i)];
}

// What an importer of two-number blocks does with them: each block opens with a location's x and
// y (a location it names "Uphole_<n>") and goes on with one row per line.
struct BlockHooks {
    // The line and blockEnd hooks may be left unset, as readBlocks tests them before calling. It
    // calls open and row without a test, so an importer must set both.
    std::function<void(const std::string& line)> line;
    std::function<void()> blockEnd;
    std::function<std::shared_ptr<UpholeSurvey_Location>(double x, double y, const std::string& name)> open;
    std::function<void(UpholeSurvey_Location& location, double a, double b)> row;
};

// Walks the blocks of a file's lines; a line of two characters or fewer closes a block, and lines
// whose first two fields are not numbers are passed over, each noted, and reported once.
void readBlocks(const std::vector<std::string>& lines, const std::string& path, const BlockHooks& hooks,
                UpholeSurvey_ImportResult& result)
{
    // Null means that the next line with two numbers opens a location; otherwise such a line is a
    // sample row of the location held here.
    std::shared_ptr<UpholeSurvey_Location> open;
    // The counter lives for one file, so names start again at "Uphole_1" with each import and can
    // repeat in a survey that is appended to.
    int counter = 1;
    int32_t lineNumber = 0;
    for (const auto& line : lines) {
        ++lineNumber;
        if (hooks.line)
            hooks.line(line);
        // The raw length decides, before the line is split: "1," closes the block, while "1,2" is
        // long enough to be a row.
        if (line.size() <= 2) {
            open = nullptr;
            if (hooks.blockEnd)
                hooks.blockEnd();
            continue;
        }
        std::vector<std::string> tokens;
        Tools_Strings::splitCSV(line, tokens);
        // A line with a single field, such as a title, neither closes the block nor enters the
        // result's list of skipped lines.
        if (tokens.size() < 2)
            continue;
        double a = 0;
        double b = 0;
        if (!number(tokens[0], a) || !number(tokens[1], b)) {
            result.linesSkipped.push_back({path, lineNumber, "the first two fields are not numbers"});
            continue;
        }
        if (!open) {
            char name[32];
            std::snprintf(name, sizeof name, "Uphole_%d", counter++);
            open = hooks.open(a, b, name);
        } else {
            hooks.row(*open, a, b);
        }
    }
    if (!result.linesSkipped.empty())
        Errors::handle("lines without numbers skipped: " + path, __LINE__, kFile);
}

// The non-empty lines of a file with their 1-based numbers in the file; false when it cannot be read.
bool numberedLines(const std::string& path, std::vector<std::pair<int32_t, std::string>>& lines)
{
    std::vector<std::string> all;
    // Empty lines are read too, so that i + 1 is the line's true number in the file, and are
    // dropped afterwards. The lines "a", "", "b" give (1, "a") and (3, "b").
    if (!QuandorFileSystem::singleton().ascii_read(path, all, true))
        return false;
    for (size_t i = 0; i < all.size(); ++i)
        if (!all[i].empty())
            lines.emplace_back(static_cast<int32_t>(i + 1), all[i]);
    return true;
}

} // namespace

// ---- UpholeSurvey_Location ----------------------------------------------------------------------

UpholeSurvey_Location::UpholeSurvey_Location(double x, double y, double offset, const std::string& name,
                                             const std::string& type)
    : m_x(x), m_y(y), m_offset(offset), m_name(name), m_store(DataStore::instance())
{
    // Any type text other than the depth-velocity one makes a depth-time location, and the store
    // records the type that was chosen, not the text passed in.
    if (type == Uphole_Strings::UpholeType_DepthVint) {
        m_isDepthVint = true;
        m_store->value_put(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthVint);
    } else {
        m_isDepthTime = true;
        m_store->value_put(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthTime);
    }
    m_store->value_putDouble(WG::Easting, x);
    m_store->value_putDouble(WG::Northing, y);
    m_store->value_putDouble(WG::Offset, offset);
    m_store->value_put(WG::Name, name);
    // A depth-time location starts with a surface sample at time 0, which a first sample near the
    // surface later replaces. A depth-velocity location starts empty, because its surface sample
    // needs the velocity of the first layer.
    if (m_isDepthTime)
        add_depth_time(0, 0, 0);
}

UpholeSurvey_Location::UpholeSurvey_Location(const std::shared_ptr<Buffer>& buffer)
    : m_store(DataStore::instance())
{
    // A constructor cannot return a failure, so each failed check below reports and leaves a
    // location with an empty store and no samples. The survey's reader decides whether to keep
    // such a location.
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return;
    }
    if (version != Version) {
        Errors::handle("Bad version", __LINE__, kFile);
        return;
    }
    // The store reader ends the process on a foreign record: look before reading.
    if (!DataStore::record_isStore(buffer)) {
        Errors::handle("Bad store", __LINE__, kFile);
        // Tells the survey's reader that the store was not read, so the position of the next
        // record is unknown.
        m_storeBad = true;
        return;
    }
    m_store = DataStore::instance(buffer, true);

    // A missing type counts as depth-time. The type is then written back to the store, so the next
    // save carries it.
    const std::string type = m_store->value_get(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthTime);
    if (type == Uphole_Strings::UpholeType_DepthVint) {
        m_isDepthVint = true;
    } else {
        m_isDepthTime = true;
        m_store->value_put(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthTime);
    }
    m_x = m_store->value_getDouble(WG::Easting, 0.0);
    m_y = m_store->value_getDouble(WG::Northing, 0.0);
    m_offset = m_store->value_getDouble(WG::Offset, 0.0);
    m_name = m_store->value_get(WG::Name, "");

    // The surface sample was saved with the others, so none is added here, unlike in the
    // constructor for new locations.
    m_depth = m_store->buffer_vector_double_get(kDepth);
    m_time_measured = m_store->buffer_vector_double_get(kTimeMeasured);
    m_time_corrected = m_store->buffer_vector_double_get(kTimeCorrected);
    m_input_vint = m_store->buffer_vector_double_get(kInputVint);

    // Every sample operation indexes the four lists together: keep only whole samples.
    const size_t n = std::min({m_depth.size(), m_time_measured.size(), m_time_corrected.size(),
                               m_input_vint.size()});
    if (m_depth.size() != n || m_time_measured.size() != n || m_time_corrected.size() != n
        || m_input_vint.size() != n) {
        Errors::handle("Bad sample count", __LINE__, kFile);
        // The count n is the smallest of the four sizes, so resizing only cuts: lists of 5, 5, 4
        // and 5 values all end with 4, and the last sample is lost.
        m_depth.resize(n);
        m_time_measured.resize(n);
        m_time_corrected.resize(n);
        m_input_vint.resize(n);
    }
}

UpholeSurvey_Location::~UpholeSurvey_Location() = default;

// Writes what the buffer constructor reads, in the same order. The sample lists live in the
// members and are copied into the store only here. Position, offset and name are not copied, so
// code that changes m_x, m_y, m_offset or m_name must change the store as well or the change is
// not saved.
void UpholeSurvey_Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    m_store->buffer_vector_double_put(kDepth, m_depth);
    m_store->buffer_vector_double_put(kTimeMeasured, m_time_measured);
    m_store->buffer_vector_double_put(kTimeCorrected, m_time_corrected);
    m_store->buffer_vector_double_put(kInputVint, m_input_vint);
    m_store->serialize(buffer);
}

// ---- UpholeSurvey -------------------------------------------------------------------------------

UpholeSurvey::UpholeSurvey(const std::string& projectPath, const std::string& name)
    : m_name(name), m_projectPath(projectPath), m_description(DataStore::instance())
{
    m_folder = DPM::uphole_path(projectPath, name);
    if (m_folder.empty())
        return; // a bad name or no project: reported there, no file is touched
    m_dataFile = m_folder + "/data";
    m_descriptionFile = m_folder + "/" + WG::DescriptionFile;

    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // A new survey gets a description file first, with the time and a count of 0, so that the
    // checked read further down has a file to read.
    if (!fs.file_exists(m_descriptionFile)) {
        auto store = DataStore::instance();
        store->value_put(WG::Time, date_time());
        store->value_put(WG::Count, "0");
        fs.dataStore_save(m_descriptionFile, store);
    }
    // Reading the record also sets m_name, so the name stored in it replaces the one passed to the
    // constructor.
    if (fs.file_exists(m_dataFile))
        unserialize(fs.buffer_read_file(m_dataFile));
    // The description file holds the newer count: it supersedes the copy in the record. A
    // damaged one is kept aside for the user and made anew, so the survey still opens.
    bool damaged = false;
    auto description = fs.dataStore_readChecked(m_descriptionFile, damaged);
    if (damaged || !description) {
        const std::string aside = QuandorFileSystem::file_keepAside(m_descriptionFile);
        Errors::handle("not a readable store: " + m_descriptionFile + " (moved to " + aside + ")", __LINE__, kFile);
        description = DataStore::instance();
        description->value_put(WG::Time, date_time());
        // The count comes from the locations just read, which is why the data file has to be read
        // before the description is rebuilt.
        description->value_putInt32(WG::Count, static_cast<int32_t>(m_locations.size()));
        fs.dataStore_save(m_descriptionFile, description);
    }
    m_description = description;
    Errors::printLine("UpholeSurvey::UpholeSurvey exit ");
}

// A survey made from a buffer gets no folder or file paths. On such a survey save does nothing and
// add writes no description file.
UpholeSurvey::UpholeSurvey(const std::shared_ptr<Buffer>& buffer) : m_description(DataStore::instance())
{
    unserialize(buffer);
}

UpholeSurvey::~UpholeSurvey() = default;

// Locations are added to the list without clearing it; both constructors call this while the list
// is still empty. The fields must be read in the order in which serialize writes them.
void UpholeSurvey::unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    // The description is replaced before the checks, so a record that fails them leaves an empty
    // one and no values from before.
    m_description = DataStore::instance();
    if (magic != Magic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return;
    }
    if (version != Version) {
        Errors::handle("bad version", __LINE__, kFile);
        return;
    }
    if (!DataStore::record_isStore(buffer)) {
        Errors::handle("Bad store", __LINE__, kFile);
        return;
    }
    m_description = DataStore::instance(buffer, true);
    if (!m_description->m_readOk)
        return; // reported by the store; what follows it cannot be found
    m_name = buffer->getStdString();

    // The name has a variable length, so the end is checked again after it; the count that follows
    // needs four bytes.
    if (record_readPast(*buffer, end) || record_bytesLeft(*buffer) < 4) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const int32_t count = buffer->getInt32();
    // A location takes at least 32 bytes, so a count of 1000 needs 32,000 bytes still to be read.
    // A count the record cannot hold is refused before any location is built.
    if (!record_fits(*buffer, count, kMinLocationBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Records carry no length: after a bad one the rest cannot be found, so reading stops
        // there with that record's one report.
        const bool header = record_bytesLeft(*buffer) >= 8
            && buffer->getInt32(buffer->m_position) == UpholeSurvey_Location::Magic
            && buffer->getInt32(buffer->m_position + 4) == UpholeSurvey_Location::Version;
        // The constructor is called even when the look ahead failed, because it makes the report
        // that says what is wrong with the record.
        auto location = std::make_shared<UpholeSurvey_Location>(buffer);
        // Locations read before a bad record stay in the survey, so the list can be shorter than
        // the stored count.
        if (!header || location->m_storeBad || !location->m_store->m_readOk)
            break;
        m_locations.push_back(location);
    }
}

// The order of the fields is the file format: unserialize reads them back one by one, with no
// lengths or tags between the parts.
void UpholeSurvey::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    m_description->serialize(buffer);
    buffer->putStdString(m_name);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
}

// ---- samples ------------------------------------------------------------------------------------

void UpholeSurvey_Location::add_depth_vint(double depth, double vint)
{
    // Every later time divides by it: a layer without a positive speed cannot be taken.
    if (!(vint > 0.0) || !std::isfinite(vint) || !std::isfinite(depth)) {
        // The negated comparison catches NaN as well, which a test for vint <= 0.0 would let
        // through.
        Errors::handle("Bad interval velocity", __LINE__, kFile);
        return;
    }
    Errors::ok(m_isDepthVint, "Incorrect uphole type", __LINE__, kFile);
    const size_t n = m_depth.size();
    // Appends to the four lists together, which keeps them equally long. There is one computed
    // time, so it serves as both the measured and the corrected one.
    auto append = [this](double d, double t, double v) {
        m_depth.push_back(d);
        m_time_measured.push_back(t);
        m_time_corrected.push_back(t);
        m_input_vint.push_back(v);
    };
    if (n > 0) {
        // The travel time through the new layer is added to the time at its top. With the last
        // sample at depth 10 and 10 ms, a depth of 30 at velocity 2000 gives 20 * 1000 / 2000 + 10
        // = 20 ms. The absolute value keeps time from falling if a depth is smaller than the one
        // before.
        const double t = std::fabs(depth - m_depth[n - 1]) * 1000.0 / vint + m_time_measured[n - 1];
        append(depth, t, vint);
    } else if (depth < 0.1) {
        // The first call is for the surface itself, so one sample is enough. Depths below 0.1,
        // negative ones included, are set to 0.
        append(0, 0, vint);
    } else {
        // The first layer needs two samples, one at its top and one at its base, both with its
        // velocity. A first call with depth 10 and velocity 1000 stores (0, 0 ms) and (10, 10 ms).
        append(0, 0, vint);
        const double t = 1000.0 * depth / vint;
        append(depth, t, vint);
    }
}

void UpholeSurvey_Location::add_depth_time(double depth, double timeMeasured, double timeCorrected)
{
    Errors::ok(m_isDepthTime, "Incorrect uphole type", __LINE__, kFile);
    // While the location has just one sample, a near-surface one overwrites it, so there are not
    // two samples at the top. The depth is set to 0 but the times are kept: (0.05, 2, 1.8) is
    // stored as depth 0 with times 2 and 1.8.
    if (m_depth.size() == 1 && depth < 0.1) {
        m_depth[0] = 0;
        m_time_measured[0] = timeMeasured;
        m_time_corrected[0] = timeCorrected;
        m_input_vint[0] = -9999;
        return;
    }
    m_depth.push_back(depth);
    m_time_measured.push_back(timeMeasured);
    m_time_corrected.push_back(timeCorrected);
    // Depth-time samples have no input velocity; the filler keeps the fourth list as long as the
    // others.
    m_input_vint.push_back(-9999);
}

double UpholeSurvey_Location::depth(int i)
{
    return checkedAt(m_depth, i, count());
}

double UpholeSurvey_Location::time_measured(int i)
{
    return checkedAt(m_time_measured, i, count());
}

double UpholeSurvey_Location::time_corrected(int i)
{
    return checkedAt(m_time_corrected, i, count());
}

double UpholeSurvey_Location::input_vint(int i)
{
    // An index out of range gives 0 without a report, unlike the depth and time getters.
    if (i < 0 || i >= count())
        return 0;
    return m_input_vint[static_cast<size_t>(i)];
}

// ---- depth functions ----------------------------------------------------------------------------

double UpholeSurvey_Location::v_int(int i)
{
    const int n = count();
    if (i < 0 || i >= n) {
        Errors::handle("bad index", __LINE__, kFile);
        return 0;
    }
    const auto& d = m_depth;
    const auto& t = m_time_corrected;
    const size_t k = static_cast<size_t>(i);
    // The velocity belongs to the layer between sample i - 1 and sample i. Depths that do not
    // increase, or a time step that is negative or close to 0, give -9999 in place of a velocity.
    if (i > 0) {
        if (d[k] <= d[k - 1])
            return -9999;
        const double dt = t[k] - t[k - 1];
        if (dt < 0.00001)
            return -9999;
        return 1000.0 * (d[k] - d[k - 1]) / dt;
    }
    // The first sample has no layer above it, so its own depth and time from the surface are used.
    // If its time is practically 0, the first layer's value stands in: samples (0, 0 ms) and (10,
    // 10 ms) give 1000 for index 0 as well as for index 1. The call goes one level deep, since
    // index 1 takes the branch above.
    if (t[0] > 0.001)
        return 1000.0 * d[0] / t[0];
    if (n > 1)
        return v_int(1);
    return -9999;
}

double UpholeSurvey_Location::velocityAtDepth(double z)
{
    const int n = count();
    if (n == 0) {
        Errors::handle("No data", __LINE__, kFile);
        return 0;
    }
    // Zero and negative depths are moved just below the surface, so they fall into the first
    // layer.
    z = std::max(z, 0.01);
    const auto& d = m_depth;
    const auto& t = m_time_corrected;
    if (m_isDepthVint) {
        if (n == 1)
            return m_input_vint[0];
        // Each input velocity belongs to the layer that ends at its sample, so the first sample
        // deeper than z holds the answer. With depths 0, 10, 30 and velocities 800, 800, 2000, z =
        // 5 gives 800 and z = 10 gives 2000. Below the last sample the last velocity goes on.
        for (int j = 0; j < n; ++j)
            if (d[static_cast<size_t>(j)] > z)
                return m_input_vint[static_cast<size_t>(j)];
        return m_input_vint[static_cast<size_t>(n - 1)];
    }
    // Above the first sample, or with just one, the mean velocity from the surface is used. A lone
    // surface sample with depth 0 and time 0 gives 0, meaning no data.
    if (n == 1 || d[0] >= z)
        return quotient(1000.0 * d[0], t[0]);
    // Both ends count as inside and the first match wins, so a depth on a boundary takes the layer
    // above it. With depths 0, 10, 30 and times 0, 10, 20, z = 10 gives 1000 and z = 15 gives
    // 2000.
    for (size_t j = 1; j < static_cast<size_t>(n); ++j)
        if (d[j - 1] <= z && z <= d[j])
            return quotient(1000.0 * std::fabs(d[j] - d[j - 1]), std::fabs(t[j] - t[j - 1]));
    // No pair of samples encloses z, as below the deepest one, so the last layer's velocity is
    // continued.
    const size_t j = static_cast<size_t>(n - 1);
    return quotient(1000.0 * std::fabs(d[j] - d[j - 1]), std::fabs(t[j] - t[j - 1]));
}

double UpholeSurvey_Location::timeAtDepth(double z)
{
    const int n = count();
    if (n == 0) {
        Errors::handle("No data", __LINE__, kFile);
        return 0;
    }
    if (z < 0.01)
        return 0;
    const auto& d = m_depth;
    const auto& t = m_time_corrected;
    // Above the first sample time grows in proportion to depth. With a first sample at depth 10
    // and 8 ms the velocity is 1250, so z = 5 gives 4 ms.
    if (n == 1 || d[0] >= z)
        return quotient(z * 1000.0, quotient(1000.0 * d[0], t[0]));
    // Linear interpolation within the layer: between (10, 10 ms) and (30, 20 ms), z = 15 gives 10
    // + 5 * 10 / 20 = 12.5 ms. Two samples at the same depth give the time of the upper one
    // instead of a division by 0.
    for (size_t j = 1; j < static_cast<size_t>(n); ++j)
        if (d[j - 1] <= z && z <= d[j])
            return t[j - 1] + quotient((z - d[j - 1]) * (t[j] - t[j - 1]), d[j] - d[j - 1]);
    // Below the last sample the slope of the last layer is extended: with the same two samples, z
    // = 40 gives 10 + 30 * 10 / 20 = 25 ms.
    const size_t j = static_cast<size_t>(n - 1);
    return t[j - 1] + quotient((z - d[j - 1]) * (t[j] - t[j - 1]), d[j] - d[j - 1]);
}

// Fits a straight line through the point (z, time at z) to the samples around it, by least squares
// weighted with closeness to z, and returns depth over time along that line. On samples of one
// constant velocity the result is that velocity for any width.
double UpholeSurvey_Location::method1_computeValue(double z, double w)
{
    const int n = count();
    // With two samples or fewer there is at most one layer, so there is nothing to smooth and the
    // layer velocity is returned.
    if (n <= 2)
        return velocityAtDepth(z);
    if (!(w > 0.0) || !std::isfinite(w)) {
        Errors::handle("Bad width", __LINE__, kFile);
        return velocityAtDepth(z);
    }
    const double t0 = timeAtDepth(z);
    double upper = 0;
    double lower = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // At a distance of w the weight is 1/e, about 0.37, and at 2w about 0.02. If w is tiny
        // compared with the distance to the samples, the weights underflow to 0 and the result is
        // 0, meaning no data.
        const double r = std::fabs(z - m_depth[i]) / w;
        const double g = std::exp(-r * r);
        const double dz = m_depth[i] - z;
        const double ds = (m_time_corrected[i] - t0) * 0.001;
        // A sample exactly at z adds nothing to either sum. Depth differences are squared in one
        // sum and multiplied by time differences in seconds in the other, so the quotient is a
        // velocity.
        upper += g * dz * dz;
        lower += g * dz * ds;
    }
    return quotient(upper, lower);
}

void UpholeSurvey_Location::method1_computeArray(double w, int count)
{
    // The step divides the depth range by count − 1.
    if (count < 2) {
        Errors::handle("Bad sample count", __LINE__, kFile);
        return;
    }
    m_compRange = w;
    m_compCount = count;
    std::shared_ptr<DataStore> child;
    if (m_store->tree_exists(Uphole_Strings::CompMethod1))
        child = m_store->tree_get(Uphole_Strings::CompMethod1);
    if (!child) {
        child = DataStore::instance();
        m_store->tree_put(Uphole_Strings::CompMethod1, child);
    }
    // An earlier result must not outlive a computation that gives none.
    *child = DataStore();
    // The parameter hides the member function of the same name, hence this->. Here n is the number
    // of samples and count the number of output points.
    const int n = this->count();
    if (n < 3)
        return;
    // The output runs evenly from the surface to the last sample, both included: a last depth of
    // 30 and a count of 4 give depths 0, 10, 20 and 30.
    const double step = m_depth[static_cast<size_t>(n - 1)] / (count - 1);
    m_compDepth = Array_Double_1D::instance(static_cast<uint64_t>(count));
    m_compTime = Array_Double_1D::instance(static_cast<uint64_t>(count));
    m_compVel = Array_Double_1D::instance(static_cast<uint64_t>(count));
    for (int k = 0; k < count; ++k) {
        const double z = k * step;
        m_compDepth->put(k, z);
        m_compTime->put(k, timeAtDepth(z));
        m_compVel->put(k, method1_computeValue(z, w));
    }
    child->value_putInt32(Uphole_Strings::CompMethod1_Num, count);
    child->value_putDouble(Uphole_Strings::CompMethod1_Range, w);
    child->buffer_DARR1_put(Uphole_Strings::CompMethod1_Depth, m_compDepth);
    child->buffer_DARR1_put(Uphole_Strings::CompMethod1_Time, m_compTime);
    child->buffer_DARR1_put(Uphole_Strings::CompMethod1_Vel, m_compVel);
}

// ---- survey folder and locations ----------------------------------------------------------------

void UpholeSurvey::save()
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (m_folder.empty() || !fs.path_exists(m_folder))
        return;
    auto buffer = Buffer::instance(2000);
    serialize(buffer);
    fs.buffer_save(m_dataFile, buffer, false);
    // The record was serialized before this line, so the description inside it can hold an older
    // count than the description file.
    m_description->value_putInt32(WG::Count, static_cast<int32_t>(m_locations.size()));
    fs.dataStore_save(m_descriptionFile, m_description);
}

// Updates the description file at once but not the data file; the location itself is written by
// the next save. The new location also becomes the selected one.
std::shared_ptr<UpholeSurvey_Location> UpholeSurvey::add(double x, double y, double offset, const std::string& name,
                                                         const std::string& type)
{
    auto location = std::make_shared<UpholeSurvey_Location>(x, y, offset, name, type);
    m_locations.push_back(location);
    m_description->value_putInt32(WG::Count, static_cast<int32_t>(m_locations.size()));
    if (!m_descriptionFile.empty())
        QuandorFileSystem::singleton().dataStore_save(m_descriptionFile, m_description);
    m_selected = location;
    return location;
}

// An index out of range is reported and answered with the nearest end of the list. Null comes back
// just for an empty survey, so callers must test for it.
std::shared_ptr<UpholeSurvey_Location> UpholeSurvey::get(int index)
{
    if (m_locations.empty()) {
        Errors::handle("No loc", __LINE__, kFile);
        return nullptr;
    }
    if (index < 0) {
        Errors::handle("Bad index", __LINE__, kFile);
        return m_locations.front();
    }
    if (index >= static_cast<int>(m_locations.size())) {
        Errors::handle("Bad index", __LINE__, kFile);
        return m_locations.back();
    }
    return m_locations[static_cast<size_t>(index)];
}

// An index out of range clears the selection without a report.
void UpholeSurvey::selectLocation(int index)
{
    m_selected = nullptr;
    if (index >= 0 && index < static_cast<int>(m_locations.size()))
        m_selected = m_locations[static_cast<size_t>(index)];
}

void UpholeSurvey::selectLocation(double x, double y)
{
    m_selected = nullptr;
    double best = 1e40;
    for (const auto& location : m_locations) {
        const double dx = location->m_x - x;
        const double dy = location->m_y - y;
        const double d2 = dx * dx + dy * dy;
        // Squared distances order the locations as distances would, without a root. The strict
        // comparison keeps the earlier of two equally near locations; with no locations the
        // selection stays null.
        if (d2 < best) {
            best = d2;
            m_selected = location;
        }
    }
}

void UpholeSurvey::rangeXY(const std::shared_ptr<Bounds>& xRange, const std::shared_ptr<Bounds>& yRange)
{
    if (!xRange || !yRange)
        return;
    for (const auto& location : m_locations) {
        xRange->expand(location->m_x);
        yRange->expand(location->m_y);
    }
}

double UpholeSurvey::maxDepth()
{
    double deepest = 0;
    bool any = false;
    for (const auto& location : m_locations) {
        const int n = location->count();
        if (n == 0)
            continue;
        // The last sample is taken as the deepest, which holds as long as samples were added from
        // shallow to deep. Locations without samples do not count.
        const double d = location->m_depth[static_cast<size_t>(n - 1)];
        if (!any || d > deepest)
            deepest = d;
        any = true;
    }
    return any ? deepest : 0;
}

// ---- importers ----------------------------------------------------------------------------------

void UpholeSurvey::takeLocations(std::vector<std::shared_ptr<UpholeSurvey_Location>>& read, bool append)
{
    // An import that found nothing leaves the old locations and the selection alone, even when it
    // was meant to replace them.
    if (read.empty())
        return;
    if (!append)
        m_locations.clear();
    m_locations.insert(m_locations.end(), read.begin(), read.end());
    m_selected = read.back();
}

// Serves both two-column formats: the flag picks the location type and what a row's second number
// means. Locations collect in a local list that the hooks reach by reference, which holds because
// readBlocks calls them before this method returns.
UpholeSurvey_ImportResult UpholeSurvey::ascii_read_v1(const std::string& path, bool append, bool vint)
{
    UpholeSurvey_ImportResult result;
    std::vector<std::string> lines;
    if (!importLines(path, true, lines)) {
        result.filesSkipped.push_back({path, 0, "the file cannot be read"});
        return result;
    }
    std::vector<std::shared_ptr<UpholeSurvey_Location>> read;
    const std::string type = vint ? Uphole_Strings::UpholeType_DepthVint : Uphole_Strings::UpholeType_DepthTime;
    BlockHooks hooks;
    hooks.open = [&read, &type, vint](double x, double y, const std::string& name) {
        if (vint)
            Errors::printLine("UpholeSurvey::ascii_read_v1_depth_vint new loc");
        auto location = std::make_shared<UpholeSurvey_Location>(x, y, 0, name, type);
        read.push_back(location);
        Errors::printLine(std::string(vint ? "UpholeSurvey::ascii_read_v1_depth_vint " : "UpholeSurvey::ascii_read_f1 ")
                          + " x " + fmt(x) + " y " + fmt(y));
        return location;
    };
    if (vint) {
        hooks.line = [](const std::string& line) {
            Errors::printLine("UpholeSurvey::ascii_read_v1_depth_vint line = " + line);
        };
        hooks.blockEnd = [] { Errors::printLine("UpholeSurvey::ascii_read_v1_depth_vint end line"); };
        hooks.row = [](UpholeSurvey_Location& location, double depth, double v) {
            location.add_depth_vint(depth, v);
            Errors::printLine("UpholeSurvey::ascii_read_v1_depth_vint  d " + fmt(depth) + " vt " + fmt(v));
        };
    } else {
        // The format has one time per row, so it is stored as both the measured and the corrected
        // time.
        hooks.row = [](UpholeSurvey_Location& location, double depth, double time) {
            location.add_depth_time(depth, time, time);
        };
    }
    // For a depth-time file with the lines "100,200", "10,8" and "20,14", this makes one location
    // at (100, 200) with samples (0, 0), (10, 8) and (20, 14), the first of them from the
    // constructor.
    readBlocks(lines, path, hooks, result);
    result.locationsRead = static_cast<int32_t>(read.size());
    takeLocations(read, append);
    save();
    return result;
}

UpholeSurvey_ImportResult UpholeSurvey::ascii_read_v1_depth_vint(const std::string& path, bool append)
{
    return ascii_read_v1(path, append, true);
}

UpholeSurvey_ImportResult UpholeSurvey::ascii_read_v1_depth_time(const std::string& path, bool append)
{
    return ascii_read_v1(path, append, false);
}

// Reads one location from each file. A file with any fault is left out as a whole, with its reason
// in the result, and the loop goes on with the next path.
UpholeSurvey_ImportResult UpholeSurvey::ascii_read_vkq(std::vector<std::string>& paths, bool append)
{
    UpholeSurvey_ImportResult result;
    std::vector<std::shared_ptr<UpholeSurvey_Location>> read;
    for (const auto& path : paths) {
        std::vector<std::pair<int32_t, std::string>> lines;
        if (!numberedLines(path, lines)) {
            result.filesSkipped.push_back({path, 0, "the file cannot be read"});
            continue;
        }
        // The samples start at the thirteenth non-empty line; the twelve before it hold the name,
        // the position and the sample count.
        if (lines.size() < 13) {
            result.filesSkipped.push_back({path, 0, "fewer than 13 non-empty lines"});
            continue;
        }
        // Lines count from 1 as the format numbers them, empty lines left out.
        std::vector<std::string> position;
        // The ninth line holds the position as two fields. The first character of each is dropped
        // before the number is read, so "E500" gives 500, and a field of one character fails.
        Tools_Strings::splitSpace(lines[8].second, position);
        std::vector<std::string> countLine;
        Tools_Strings::splitChar(lines[10].second, countLine, ':');
        double x = 0;
        double y = 0;
        const bool coordinates = position.size() >= 2 && position[0].size() > 1 && position[1].size() > 1
            && number(position[0].substr(1, 100), x) && number(position[1].substr(1, 100), y);
        // The count must be a whole number that the file's lines can hold.
        long long m = -1;
        if (countLine.size() >= 2) {
            const char* start = countLine[1].c_str();
            char* end = nullptr;
            m = Tools_Strings::strtoll_C(start, &end);
            if (end == start)
                m = -1;
        }
        // Twelve lines come before the samples, so 20 non-empty lines can hold at most 8. This
        // bound also keeps the line index in the sample loop inside the list.
        if (!coordinates || m < 0 || m > static_cast<long long>(lines.size()) - 12) {
            if (!coordinates)
                result.filesSkipped.push_back({path, lines[8].first, "no easting and northing"});
            else if (m < 0)
                result.filesSkipped.push_back({path, lines[10].first, "no sample count"});
            else
                result.filesSkipped.push_back({path, lines[10].first, "the sample count exceeds the lines present"});
            Errors::handle("bad VKQ header: " + path, __LINE__, kFile);
            continue;
        }
        std::vector<std::pair<double, double>> samples;
        // Holds the file line number of the first bad sample line and ends the loop once set.
        // Lines count from 1, so 0 can stand for none.
        int32_t bad = 0;
        for (long long k = 0; k < m && bad == 0; ++k) {
            const auto& line = lines[static_cast<size_t>(12 + k)];
            std::vector<std::string> tokens;
            Tools_Strings::splitSpace(line.second, tokens);
            double d = 0;
            double t = 0;
            if (tokens.size() >= 2 && number(tokens[0], d) && number(tokens[1], t))
                samples.emplace_back(d, t);
            else
                bad = line.first;
        }
        if (bad != 0) {
            result.filesSkipped.push_back({path, bad, "a sample line is not a depth and a time"});
            Errors::handle("bad VKQ sample line: " + path, __LINE__, kFile);
            continue;
        }
        const std::string& name = lines[3].second;
        Errors::printLine("UpholeSurvey::ascii_read_vkq  x " + fmt(x) + " y " + fmt(y) + " num "
                          + std::to_string(m));
        // The location is made after the sample lines have passed, so a half-read file leaves
        // nothing in the list.
        auto location = std::make_shared<UpholeSurvey_Location>(x, y, 0, name, Uphole_Strings::UpholeType_DepthTime);
        // Samples are added from the last line to the first: a file that lists depths 30, 20, 10
        // is stored as 0, 10, 20, 30, the order that the depth functions search in.
        for (auto it = samples.rbegin(); it != samples.rend(); ++it)
            location->add_depth_time(it->first, it->second, it->second);
        read.push_back(location);
    }
    result.locationsRead = static_cast<int32_t>(read.size());
    // With no usable file, neither the survey nor its saved files are touched.
    if (read.empty())
        return result;
    takeLocations(read, append);
    save();
    return result;
}

// Walks blocks made of a label line, a line with x, y and offset, and rows of depth, measured and
// corrected time. The lines "LINE7", "100,200,3" and "10,9,8.5" give a location LINE7 at (100,
// 200) with offset 3 and a sample at depth 10 after the surface one.
UpholeSurvey_ImportResult UpholeSurvey::ascii_read_quorve(const std::string& path, bool append)
{
    UpholeSurvey_ImportResult result;
    std::vector<std::pair<int32_t, std::string>> lines;
    if (!numberedLines(path, lines)) {
        Errors::handle("bad file", __LINE__, kFile);
        result.filesSkipped.push_back({path, 0, "the file cannot be read"});
        return result;
    }
    static const std::vector<char> kept{',', '.'};
    // Numbers keep their signs: a coordinate west or south of the origin is negative.
    static const std::vector<char> keptNumbers{',', '.', '-', '+'};
    std::vector<std::shared_ptr<UpholeSurvey_Location>> read;
    std::shared_ptr<UpholeSurvey_Location> open;
    bool coordinatesPending = false;
    for (const auto& [lineNumber, line] : lines) {
        const std::string cleaned = Tools_Strings::removeCrap(line, kept);
        // The length is taken after cleaning, so a row of bare separators such as ",,," also ends
        // the block.
        if (cleaned.size() <= 4) {
            open = nullptr;
            coordinatesPending = false;
            continue;
        }
        std::vector<std::string> tokens;
        Tools_Strings::splitCSV(cleaned, tokens);
        if (!open) {
            // Outside a block only a line with a single field opens a location, and that field
            // becomes its name. Other lines are passed over until one comes.
            if (tokens.size() == 1) {
                open = std::make_shared<UpholeSurvey_Location>(0, 0, 0, tokens[0], Uphole_Strings::UpholeType_DepthTime);
                read.push_back(open);
                coordinatesPending = true;
            }
            continue;
        }
        if (tokens.size() < 3)
            continue;
        std::vector<std::string> values;
        // The cleaned text decides the structure of the block, while the numbers are taken from
        // the raw line again, cleaned in a way that keeps their signs.
        Tools_Strings::splitCSV(Tools_Strings::removeCrap(line, keptNumbers), values);
        double v[3] = {0, 0, 0};
        bool good = values.size() >= 3;
        for (size_t k = 0; k < 3 && good; ++k)
            good = number(values[k], v[k]);
        if (!good) {
            result.linesSkipped.push_back({path, lineNumber, "the first three fields are not numbers"});
            continue;
        }
        if (coordinatesPending) {
            open->m_x = v[0];
            open->m_y = v[1];
            open->m_offset = v[2];
            // The location was built with zeros, and its serialize writes the store and not these
            // members, so the values must go into both.
            open->m_store->value_putDouble(WG::Easting, v[0]);
            open->m_store->value_putDouble(WG::Northing, v[1]);
            open->m_store->value_putDouble(WG::Offset, v[2]);
            Errors::printLine("UpholeSurvey::ascii_read_quorve add coords,  label " + open->m_name + " x " + fmt(v[0])
                              + " y " + fmt(v[1]) + " off " + fmt(v[2]));
            coordinatesPending = false;
        } else {
            open->add_depth_time(v[0], v[1], v[2]);
        }
    }
    if (!result.linesSkipped.empty())
        Errors::handle("lines without numbers skipped: " + path, __LINE__, kFile);
    result.locationsRead = static_cast<int32_t>(read.size());
    if (read.empty())
        return result;
    takeLocations(read, append);
    save();
    return result;
}

// ---- survey-wide values and grids ---------------------------------------------------------------

double UpholeSurvey::velocityAtDepth(double x, double y, double z, double r)
{
    bool left = false;
    const double v = velocityAtDepth_quiet(x, y, z, r, left);
    // One report covers the whole call, however many locations were left out; the quiet form hands
    // this fact to its caller instead.
    if (left)
        Errors::handle("No data", __LINE__, kFile);
    return v;
}

double UpholeSurvey::velocityAtDepth_quiet(double x, double y, double z, double r, bool& left)
{
    left = false;
    if (m_locations.empty())
        return 0;
    double sum = 0;
    double weights = 0;
    for (const auto& location : m_locations) {
        // A location without a velocity would pull the mean towards 0 with its full weight.
        const double v = location->count() > 0 ? location->method1_computeValue(std::max(z, 0.01), 3.0) : 0.0;
        if (!(v > 0.0) || !std::isfinite(v)) {
            left = true;
            continue;
        }
        const double dx = location->m_x - x;
        const double dy = location->m_y - y;
        // The weight is 1 at the location, 0.5 at distance r and 0.2 at 2r. With r = 100, a
        // velocity of 1000 at distance 0 and one of 1600 at distance 100 blend to (1000 + 800) /
        // 1.5 = 1200.
        const double w = quotient(r * r, dx * dx + dy * dy + r * r);
        sum += w * v;
        weights += w;
    }
    // The tiny term turns 0 / 0 into 0 when no location counted, and vanishes beside ordinary
    // weights.
    return sum / (1e-30 + weights);
}

// Gives 1 at a location and falls off with the distance to the nearest one: about 0.37 at one
// decay length. It never drops below 0.001, which is also the answer for an empty survey or a bad
// decay length.
double UpholeSurvey::get_blend_decay(double x, double y, double decay)
{
    if (!(decay > 0.0) || !std::isfinite(decay)) {
        Errors::handle("Bad decay length", __LINE__, kFile);
        return 0.001;
    }
    double best = 0.001;
    for (const auto& location : m_locations) {
        const double d = std::hypot(location->m_x - x, location->m_y - y);
        best = std::max(best, std::exp(-d / decay));
    }
    return best;
}

// The grid's extent comes from the location positions alone, so locations without samples widen it
// too.
std::shared_ptr<Interpolator_SimpleGrid> UpholeSurvey::emptyGrid(double cellSize)
{
    auto xRange = Bounds::instance();
    auto yRange = Bounds::instance();
    rangeXY(xRange, yRange);
    return Interpolator_SimpleGrid::instance(cellSize, xRange, yRange);
}

std::shared_ptr<Interpolator_SimpleGrid> UpholeSurvey::grid_maxDepth(double cellSize)
{
    auto grid = emptyGrid(cellSize);
    // The grid is returned as it is when not valid, so callers have to look at m_valid themselves.
    if (!grid->m_valid)
        return grid;
    for (const auto& location : m_locations) {
        const int n = location->count();
        if (n > 0)
            grid->add(location->m_x, location->m_y, static_cast<float>(location->m_depth[static_cast<size_t>(n - 1)]),
                      1.0f);
    }
    grid->finish(20, false);
    return grid;
}

namespace {

// Fills the grid from the locations that give a value; the others are left out with one report.
void fillDirect(Interpolator_SimpleGrid& grid, const std::vector<std::shared_ptr<UpholeSurvey_Location>>& locations,
                double decay, const std::function<bool(UpholeSurvey_Location&, double&)>& valueOf)
{
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> values;
    bool left = false;
    for (const auto& location : locations) {
        double v = 0;
        if (!valueOf(*location, v)) {
            left = true;
            continue;
        }
        xs.push_back(location->m_x);
        ys.push_back(location->m_y);
        values.push_back(v);
    }
    if (left)
        Errors::handle("No data", __LINE__, kFile);
    // With no value to spread, the grid stays as emptyGrid made it.
    if (values.empty())
        return;
    const uint64_t n = values.size();
    auto ax = Array_Double_1D::instance(n);
    auto ay = Array_Double_1D::instance(n);
    auto av = Array_Double_1D::instance(n);
    for (uint64_t i = 0; i < n; ++i) {
        ax->put(static_cast<int32_t>(i), xs[i]);
        ay->put(static_cast<int32_t>(i), ys[i]);
        av->put(static_cast<int32_t>(i), values[i]);
    }
    grid.direct_exponential(ax, ay, av, decay);
}

} // namespace

std::shared_ptr<Interpolator_SimpleGrid> UpholeSurvey::grid_velocity(double cellSize, double z, double w, double decay)
{
    auto grid = emptyGrid(cellSize);
    if (m_locations.empty())
        return grid;
    fillDirect(*grid, m_locations, decay, [z, w](UpholeSurvey_Location& location, double& v) {
        // Asked first because computing on an empty location would make a report of its own for
        // each one; this way fillDirect makes a single report.
        if (location.count() == 0)
            return false;
        v = location.method1_computeValue(z, w);
        // Zero is the mark for no data from the computation, so it must not enter the grid as a
        // velocity.
        return v > 0.0 && std::isfinite(v);
    });
    return grid;
}

std::shared_ptr<Interpolator_SimpleGrid> UpholeSurvey::grid_time(double cellSize, double z, double decay)
{
    auto grid = emptyGrid(cellSize);
    if (m_locations.empty())
        return grid;
    fillDirect(*grid, m_locations, decay, [z](UpholeSurvey_Location& location, double& v) {
        // Only the surface sample (a new depth-time location) says nothing about times below.
        bool below = false;
        for (const double d : location.m_depth)
            below = below || d > 0;
        if (!below)
            return false;
        v = location.timeAtDepth(z);
        // Unlike a velocity, a time of 0 is a valid value: any z below 0.01 gives 0 at each
        // location that has a sample below the surface.
        return std::isfinite(v);
    });
    return grid;
}

} // namespace Velmora
