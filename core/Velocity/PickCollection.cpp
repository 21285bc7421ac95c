/*
 * Keeps velocity picks by position and list name, stores them as a checked binary record and turns
 * them into functions of time. Collection, location and list records nest, and reading passes one
 * buffer down these levels, each moving its cursor on; a failed check ends the levels above too.
 * PickList interpolates in time, PickCollection::function blends lists of one name by distance,
 * and Pick_Interpolator keeps those blends per cell. The first two return member arrays that their
 * next call overwrites, so a caller must copy what it wants to keep.
 */
#include "Velocity/PickCollection.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

constexpr const char* kSource = "Velocity/velocitypicks";
// A stored pick is two 8-byte doubles, time and value; readCount also uses this size to judge a
// pick count.
constexpr uint64_t kPickBytes = 16;

// The magic and version at the cursor; a cut, bad-magic or bad-version record is reported once.
bool readHeader(Buffer& b, int32_t magic, int32_t version, int32_t line)
{
    const RecordHead head = record_head(b, magic, version);
    // Anything that fails other than the magic, a cut record included, is reported as a bad
    // version.
    if (head != RecordHead::Fits)
        Errors::handle(head == RecordHead::BadMagic ? "Bad magic" : "Bad version", line, kSource);
    return head == RecordHead::Fits;
}

// A string field at the cursor, checked before it is read.
bool readString(Buffer& b, std::string& text, int32_t line)
{
    int64_t length = 0;
    // The writers never store a negative length, which would read as an empty text.
    if (record_stringField(b, b.m_position, length) != RecordField::Fits || length < 0) {
        Errors::handle("Bad string", line, kSource);
        return false;
    }
    text = b.getStdString();
    return true;
}

// A count at the cursor that the bytes left can hold; the writers never store a negative one.
bool readCount(Buffer& b, int32_t& count, uint64_t minBytes, int32_t line)
{
    // Refusing the count here stops a damaged one before the loops that trust it: 3 picks of 16
    // bytes need 48 bytes left.
    if (record_count(b, count, minBytes) && count >= 0)
        return true;
    Errors::handle("Bad count", line, kSource);
    return false;
}

} // namespace

// ---- Pick ---------------------------------------------------------------------------------------

Pick::Pick(std::shared_ptr<Buffer> buffer)
{
    // A short buffer leaves the cursor where it was and the members at their initial values.
    if (!buffer || record_bytesLeft(*buffer) < kPickBytes)
        return;
    m_time = buffer->getDouble();
    m_value = buffer->getDouble();
}

void Pick::serialize(std::shared_ptr<Buffer> buffer)
{
    buffer->putDouble(m_time);
    buffer->putDouble(m_value);
}

// ---- PickList -----------------------------------------------------------------------------------

PickList::PickList(const std::string& name, float t0, float dt, int n) : m_name(name), m_t0(t0), m_dt(dt), m_n(n) {}

// A failed read leaves the list without picks. The result is not kept, so a caller that has to
// tell failure from an empty list calls deserialize itself.
PickList::PickList(std::shared_ptr<Buffer> buffer, float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n)
{
    deserialize(buffer);
}

// The order of the fields is the file format, and deserialize reads them in the same order. The
// time axis is not stored: it comes from whoever constructs the list.
void PickList::serialize(std::shared_ptr<Buffer> buffer)
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putInt32(static_cast<int32_t>(m_picks.size()));
    for (auto& p : m_picks)
        p->serialize(buffer);
}

bool PickList::deserialize(std::shared_ptr<Buffer> buffer)
{
    m_picks.clear();
    if (!buffer)
        return false;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, __LINE__))
        return false;
    int32_t count = 0;
    // The stored name replaces the one given to the constructor.
    if (!readString(b, m_name, __LINE__) || !readCount(b, count, kPickBytes, __LINE__))
        return false;
    for (int32_t k = 0; k < count; ++k)
        m_picks.push_back(std::make_shared<Pick>(buffer));
    // The file order is not relied on, while pickFunction needs ascending times.
    pick_sort();
    return true;
}

// Removes at most one pick, the nearest one strictly closer than the tolerance; on a tie the
// earlier one goes. With picks at 100, 104 and 110, time 103 and tolerance 5, the pick at 104 is
// removed. A NaN time never compares as closer, so such a pick stays.
bool PickList::pick_delete(double time, double tolerance)
{
    int best = -1;
    double bestDistance = tolerance;
    for (size_t k = 0; k < m_picks.size(); ++k) {
        const double d = std::fabs(time - m_picks[k]->m_time);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(k);
        }
    }
    if (best < 0)
        return false;
    m_picks.erase(m_picks.begin() + best);
    return true;
}

// Ends because each round removes one pick; a tolerance of 0 or less removes nothing.
void PickList::pick_delete_withinrange(double time, double tolerance)
{
    while (pick_delete(time, tolerance)) {
    }
}

void PickList::pick_add(double time, double value, double tolerance)
{
    // The floor of 0.001 makes a new pick replace one at the same time even when the caller passes
    // tolerance 0.
    pick_delete_withinrange(time, std::max(tolerance, 0.001));
    m_picks.push_back(std::make_shared<Pick>(time, value));
    pick_sort();
}

// A valid index gives the list's own pick, so a caller who changes its time must call pick_sort
// afterwards. A bad index gives a detached pick, and changes to that one do not reach the list.
std::shared_ptr<Pick> PickList::pick_get(int index)
{
    if (index < 0 || index >= static_cast<int>(m_picks.size())) {
        Errors::handle("Bad index", __LINE__, kSource);
        return std::make_shared<Pick>(0, 0);
    }
    return m_picks[static_cast<size_t>(index)];
}

// The sort is stable because order matters among picks of one time: pickFunction takes the value
// of the last of them.
void PickList::pick_sort()
{
    if (m_picks.size() < 2)
        return;
    // NaN times go last so that the order stays strict weak.
    std::stable_sort(m_picks.begin(), m_picks.end(), [](const auto& a, const auto& b) {
        if (std::isnan(a->m_time))
            return false;
        if (std::isnan(b->m_time))
            return true;
        return a->m_time < b->m_time;
    });
}

// One shift for all picks keeps their order, so no new sort is needed.
void PickList::shiftAllTimes(float shift)
{
    for (auto& p : m_picks)
        p->m_time += shift;
}

// Linear between picks and constant outside them; the picks must be sorted. Picks (100, 1500) and
// (200, 1700) give 1500 at time 50, 1600 at 150 and 1700 at 300. emptyValue is used only when
// there are no picks.
std::shared_ptr<Array_Float_1D> PickList::pickFunction(float emptyValue)
{
    const int n = std::max(m_n, 1);
    if (!m_function)
        m_function = Array_Float_1D::instance(static_cast<uint64_t>(n));
    float* f = m_function->m_data;
    const size_t count = m_picks.size();
    if (count == 0) {
        m_function->clear(emptyValue);
        return m_function;
    }
    std::vector<float> pt(count);
    std::vector<float> pv(count);
    for (size_t k = 0; k < count; ++k) {
        // Times are compared in float, like the axis. Two picks that differ slightly as doubles
        // can become equal here, and the step case below then applies.
        pt[k] = static_cast<float>(m_picks[k]->m_time);
        pv[k] = static_cast<float>(m_picks[k]->m_value);
    }
    for (int i = 0; i < n; ++i) {
        const float t = m_t0 + static_cast<float>(i) * m_dt;
        // The first value stands for times before the first pick and for a list of one pick.
        float v = pv[0];
        if (t >= pt[count - 1]) {
            v = pv[count - 1];
        } else if (count > 1) {
            for (size_t k = 1; k < count; ++k) {
                // Both ends are included, so a time exactly on a pick is found in the interval
                // that ends there. With (100, 1500), (200, 1600), (200, 1800) and (300, 2000),
                // time 200 stops at k = 1, walks on to the third pick and gives 1800; time 250
                // gives 1900.
                if (pt[k - 1] <= t && t <= pt[k]) {
                    // Picks of one time (a file can hold them) are a step: from that time on the
                    // value of the last of them.
                    size_t last = k;
                    while (t == pt[last] && last + 1 < count && pt[last + 1] == pt[last])
                        ++last;
                    const float span = pt[k] - pt[k - 1];
                    // A span of 0 with last equal to k occurs when the list begins with two picks
                    // of one time; the division must be avoided there as well.
                    if (last != k || !(span > 0))
                        v = pv[last];
                    else
                        v = pv[k - 1] + (pv[k] - pv[k - 1]) * (t - pt[k - 1]) / span;
                    break;
                }
            }
        }
        f[i] = v;
    }
    m_function->m_rangeStale = true;
    return m_function;
}

// ---- PickLocation -------------------------------------------------------------------------------

PickLocation::PickLocation(double x, double y, float t0, float dt, int n) : m_x(x), m_y(y), m_t0(t0), m_dt(dt), m_n(n)
{
}

PickLocation::PickLocation(std::shared_ptr<Buffer> buffer, float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n)
{
    // A constructor cannot return the result, so it is kept in m_readOk, which
    // PickCollection::deserialize tests.
    m_readOk = deserialize(buffer);
}

void PickLocation::serialize(std::shared_ptr<Buffer> buffer)
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putInt32(static_cast<int32_t>(m_lists.size()));
    // The map key is written ahead of each list although the list record holds a name of its own;
    // on reading, the key decides where the list is filed.
    for (auto& entry : m_lists) {
        buffer->putStdString(entry.first);
        entry.second->serialize(buffer);
    }
}

bool PickLocation::deserialize(std::shared_ptr<Buffer> buffer)
{
    m_lists.clear();
    if (!buffer)
        return false;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, __LINE__))
        return false;
    // The two doubles of the position take 16 bytes.
    if (record_bytesLeft(b) < 16) {
        Errors::handle("Bad location", __LINE__, kSource);
        return false;
    }
    m_x = b.getDouble();
    m_y = b.getDouble();
    int32_t count = 0;
    // A list entry is at least its name field and a list header.
    if (!readCount(b, count, 8 + 8 + 8 + 4, __LINE__))
        return false;
    // On a failure the lists already read stay in m_lists, so a caller must go by the result, not
    // by the contents.
    for (int32_t k = 0; k < count; ++k) {
        std::string name;
        if (!readString(b, name, __LINE__))
            return false;
        auto list = std::make_shared<PickList>(name, m_t0, m_dt, m_n);
        if (!list->deserialize(buffer))
            return false;
        // Lists are kept by name, so a location never writes one name twice.
        if (!m_lists.emplace(name, list).second) {
            Errors::handle("Repeated list " + name, __LINE__, kSource);
            return false;
        }
    }
    return true;
}

// Creates the list when the name is new, so a mere lookup changes what is saved and makes the
// location count as not empty. list_exists asks without creating.
std::shared_ptr<PickList> PickLocation::list_get(const std::string& name)
{
    auto it = m_lists.find(name);
    if (it != m_lists.end())
        return it->second;
    auto list = std::make_shared<PickList>(name, m_t0, m_dt, m_n);
    m_lists[name] = list;
    return list;
}

bool PickLocation::list_exists(const std::string& name)
{
    return m_lists.find(name) != m_lists.end();
}

// An unknown name is ignored, and a list that someone still holds lives on outside the location.
void PickLocation::list_remove(const std::string& name)
{
    m_lists.erase(name);
}

void PickLocation::shiftAllTimes(float shift)
{
    for (auto& entry : m_lists)
        entry.second->shiftAllTimes(shift);
}

void PickLocation::print(const std::string& text)
{
    std::cout << "PickLocation::print " << text << "\n";
    for (auto& entry : m_lists) {
        std::cout << entry.first << "\n";
        const auto& picks = entry.second->m_picks;
        for (size_t k = 0; k < picks.size(); ++k)
            std::cout << "  k  " << k << "  t  " << picks[k]->m_time << "  v  " << picks[k]->m_value << "\n";
    }
    std::cout.flush();
}

// ---- PickCollection -----------------------------------------------------------------------------

PickCollection::PickCollection(float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n) {}

// The result is dropped here, and a failed read can leave the locations before the damage in
// place. A caller that has to know calls deserialize itself.
PickCollection::PickCollection(std::shared_ptr<Buffer> buffer, float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n)
{
    deserialize(buffer);
}

void PickCollection::serialize(std::shared_ptr<Buffer> buffer)
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (auto& location : m_locations)
        location->serialize(buffer);
}

bool PickCollection::deserialize(std::shared_ptr<Buffer> buffer)
{
    m_locations.clear();
    // Unlike in a list or a location, no buffer counts as success here: the collection is simply
    // empty.
    if (!buffer)
        return true;
    Buffer& b = *buffer;
    if (!readHeader(b, Magic, Version, __LINE__))
        return false;
    int32_t count = 0;
    // A location takes at least 28 bytes: magic and version 8, position 16 and list count 4.
    if (!readCount(b, count, 8 + 16 + 4, __LINE__))
        return false;
    for (int32_t k = 0; k < count; ++k) {
        auto location = std::make_shared<PickLocation>(buffer, m_t0, m_dt, m_n);
        if (!location->m_readOk)
            return false;
        m_locations.push_back(location);
    }
    return true;
}

bool PickCollection::read(const std::string& path)
{
    m_locations.clear();
    auto& fs = QuandorFileSystem::singleton();
    // A path without a file, or with an empty one, is a collection without picks and not a
    // failure.
    if (!fs.file_exists(path) || fs.file_length(path) == 0)
        return true;
    auto buffer = fs.buffer_read_file(path);
    if (!buffer || buffer->length() == 0)
        return true;
    // The record readers start at the cursor, so it has to stand at the beginning of the record.
    buffer->m_position = 0;
    if (!deserialize(buffer))
        return false;
    // The file is padded with zeros after its record: other bytes there were left unread by a
    // damaged count.
    if (!record_onlyPaddingLeft(*buffer)) {
        Errors::handle("Bad count", __LINE__, kSource);
        return false;
    }
    return true;
}

void PickCollection::save(const std::string& path)
{
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    // Jobs read the file while the picker window rewrites it: a whole new file is renamed in.
    QuandorFileSystem::singleton().buffer_save_replace(path, buffer, false);
}

// A bad index gives a new location that is not part of the collection, so picks added to it are
// never saved.
std::shared_ptr<PickLocation> PickCollection::location_get(int index)
{
    if (index < 0 || index >= static_cast<int>(m_locations.size())) {
        Errors::handle("bad index", __LINE__, kSource);
        return std::make_shared<PickLocation>(0, 0, m_t0, m_dt, m_n);
    }
    return m_locations[static_cast<size_t>(index)];
}

// Returns the nearest location within the radius and otherwise adds a new one at this position, so
// the call can change the collection.
std::shared_ptr<PickLocation> PickCollection::location_get(double x, double y, double radius)
{
    std::shared_ptr<PickLocation> found;
    for (auto& location : m_locations) {
        // The 1e-10 makes the distance of an exact match 1e-5, so the radius has to be larger than
        // that for a location to be found.
        const double d = std::sqrt((x - location->m_x) * (x - location->m_x) +
                                   (y - location->m_y) * (y - location->m_y) + 1e-10);
        // The radius doubles as the best distance so far: it shrinks with each hit, and the last
        // hit is the nearest.
        if (d < radius) {
            radius = d;
            found = location;
        }
    }
    if (found)
        return found;
    auto location = std::make_shared<PickLocation>(x, y, m_t0, m_dt, m_n);
    m_locations.push_back(location);
    return location;
}

// There is no radius: the nearest location goes however far away it is, and only an empty
// collection stays unchanged.
void PickCollection::location_delete(double x, double y)
{
    int best = -1;
    double bestDistance = 0;
    for (size_t k = 0; k < m_locations.size(); ++k) {
        const auto& l = m_locations[k];
        const double d = std::sqrt((x - l->m_x) * (x - l->m_x) + (y - l->m_y) * (y - l->m_y) + 1e-10);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(k);
            bestDistance = d;
        }
    }
    if (best >= 0)
        m_locations.erase(m_locations.begin() + best);
}

void PickCollection::location_deleteEmpty()
{
    // Runs from the back so that an erase does not shift the entries still to be tested. Only
    // locations without lists go; one whose lists hold no picks stays.
    for (size_t k = m_locations.size(); k-- > 0;)
        if (m_locations[k]->m_lists.empty())
            m_locations.erase(m_locations.begin() + static_cast<std::ptrdiff_t>(k));
}

void PickCollection::shiftAllTimes(float shift)
{
    for (auto& location : m_locations)
        location->shiftAllTimes(shift);
}

// A mean over the locations weighted by 1e6 / (d² + 100), where the 100 keeps the weight finite at
// distance 0. Values 2000 at distance 0 and 3000 at distance 100 weigh 10000 and about 99, which
// gives about 2010.
std::shared_ptr<Array_Float_1D> PickCollection::function(const std::string& name, double x, double y)
{
    const uint64_t n = static_cast<uint64_t>(std::max(m_n, 1));
    // A short request is raised to MinimumLength, so comparing with n alone would allocate a new
    // array on every call for a short axis.
    if (!m_function || m_function->length() != std::max<uint64_t>(n, Array_Float_1D::MinimumLength))
        m_function = Array_Float_1D::instance(n);
    m_function->clear(0);
    const uint64_t len = m_function->length();
    std::vector<double> sum(len, 0.0);
    // Keeps the division defined when no location has picks under this name: the result is then 0
    // throughout.
    double weightSum = 1e-40;
    for (auto& location : m_locations) {
        // Looked up with find because list_get would add an empty list to each location that lacks
        // the name. Lists without picks are passed over, since their weight would pull the mean
        // toward 0.
        auto it = location->m_lists.find(name);
        if (it == location->m_lists.end() || it->second->m_picks.empty())
            continue;
        const double d2 = (x - location->m_x) * (x - location->m_x) + (y - location->m_y) * (y - location->m_y);
        const float w = static_cast<float>(1e6 / (d2 + 100.0));
        auto f = it->second->pickFunction(0);
        const uint64_t m = std::min(len, f->length());
        for (uint64_t i = 0; i < m; ++i)
            sum[i] += static_cast<double>(w * f->m_data[i]);
        weightSum += w;
    }
    for (uint64_t i = 0; i < len; ++i)
        m_function->m_data[i] = static_cast<float>(sum[i] / weightSum);
    m_function->m_rangeStale = true;
    return m_function;
}

// ---- Pick_Interpolator --------------------------------------------------------------------------

Pick_Interpolator::Pick_Interpolator(const std::string& name, double cellSize,
                                     std::shared_ptr<PickCollection> collection)
    : m_name(name), m_collection(std::move(collection)), m_cellSize(std::max(cellSize, 200.0))
{
}

std::pair<int32_t, int32_t> Pick_Interpolator::cellKey(double x, double y) const
{
    // Truncation toward zero; positions beyond the int32 range share the outermost cells.
    auto column = [this](double v) {
        // The added half centres the positive cells on multiples of the cell size: with size 200,
        // position 299 gives 1 and 300 gives 2.
        const double c = std::trunc(v / m_cellSize + 0.5);
        // The negated test also catches NaN. Both limits are checked before the cast because
        // converting a double outside the int32 range is undefined.
        if (!(c > -2147483648.0))
            return INT32_MIN;
        return c >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(c);
    };
    return {column(x), column(y)};
}

// The function is evaluated at the cell's centre, not at (x, y), so the result does not depend on
// which position of a cell was asked for first: with size 200, x 250 uses 200. An entry stays as
// computed, so picks changed later show only in cells not yet asked for.
std::shared_ptr<Array_Float_1D> Pick_Interpolator::array(double x, double y)
{
    const auto key = cellKey(x, y);
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    std::shared_ptr<Array_Float_1D> copy;
    if (m_collection) {
        auto f = m_collection->function(m_name, key.first * m_cellSize, key.second * m_cellSize);
        // The collection returns its own member array, which the next call overwrites; without the
        // copy, cached cells would share one array.
        copy = f->clone();
    } else {
        copy = Array_Float_1D::instance(10);
    }
    m_cache[key] = copy;
    return copy;
}

} // namespace Velmora
