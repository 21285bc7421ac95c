#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;

// Velocity picks: a collection of map locations, each holding named lists of (time ms, value)
// picks on the collection's analysis axis (t0 + i·dt, n samples), stored as one "picks" record.
// The axis is not stored: a reader gives everything the axis of the collection it reads into.
// Readers stop at the first bad record with one report and keep what they read before it.
// Function arrays are the owner's own, overwritten by the next call. No locks.

class Pick {
public:
    Pick(double time, double value) : m_time(time), m_value(value) {}
    explicit Pick(std::shared_ptr<Buffer> buffer);
    void serialize(std::shared_ptr<Buffer> buffer);

    double m_time = 0;
    double m_value = 0;
};

class PickList {
public:
    PickList(const std::string& name, float t0, float dt, int n);
    PickList(std::shared_ptr<Buffer> buffer, float t0, float dt, int n);

    void serialize(std::shared_ptr<Buffer> buffer);
    // Reads one list record at the cursor; false (reported) on a bad or cut record, the list then
    // holding no picks.
    bool deserialize(std::shared_ptr<Buffer> buffer);

    void pick_add(double time, double value, double tolerance);
    bool pick_delete(double time, double tolerance);
    void pick_delete_withinrange(double time, double tolerance);
    std::shared_ptr<Pick> pick_get(int index);
    void pick_sort();
    void shiftAllTimes(float shift);
    // First value before the first pick, linear between picks, the last value from the last
    // pick on; a zero-length segment (two picks of one time) is a step to the later value.
    std::shared_ptr<Array_Float_1D> pickFunction(float emptyValue);

    static constexpr int32_t Magic = 8384855;
    static constexpr int32_t Version = 1000;

    std::string m_name;
    std::vector<std::shared_ptr<Pick>> m_picks;
    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 0;
    std::shared_ptr<Array_Float_1D> m_function;
};

class PickLocation {
public:
    PickLocation(double x, double y, float t0, float dt, int n);
    PickLocation(std::shared_ptr<Buffer> buffer, float t0, float dt, int n);

    void serialize(std::shared_ptr<Buffer> buffer);
    // Reads one location record at the cursor; false (reported) on a bad or cut record, with the
    // lists read before the damage kept.
    bool deserialize(std::shared_ptr<Buffer> buffer);

    std::shared_ptr<PickList> list_get(const std::string& name);
    bool list_exists(const std::string& name);
    void list_remove(const std::string& name);
    void shiftAllTimes(float shift);
    void print(const std::string& text);

    static constexpr int32_t Magic = 1098462;
    static constexpr int32_t Version = 1000;

    double m_x = 0;
    double m_y = 0;
    std::map<std::string, std::shared_ptr<PickList>> m_lists;
    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 0;
    // Whether the record this location came from read whole.
    bool m_readOk = true;
};

class PickCollection {
public:
    PickCollection(float t0, float dt, int n);
    PickCollection(std::shared_ptr<Buffer> buffer, float t0, float dt, int n);

    // false (reported) when the record is bad; the locations before a bad one are kept.
    bool deserialize(std::shared_ptr<Buffer> buffer);
    void serialize(std::shared_ptr<Buffer> buffer);
    // false when the file holds a record that failed to read; a missing or empty file is fine.
    bool read(const std::string& path);
    void save(const std::string& path);

    std::shared_ptr<PickLocation> location_get(int index);
    std::shared_ptr<PickLocation> location_get(double x, double y, double radius);
    void location_delete(double x, double y);
    void location_deleteEmpty();
    void shiftAllTimes(float shift);
    std::shared_ptr<Array_Float_1D> function(const std::string& name, double x, double y);

    static constexpr int32_t Magic = 6565773;
    static constexpr int32_t Version = 1000;

    std::vector<std::shared_ptr<PickLocation>> m_locations;
    float m_t0 = 0;
    float m_dt = 0;
    int32_t m_n = 0;
    std::shared_ptr<Array_Float_1D> m_function;
};

// Interpolated functions of one list name by map position, computed once per square cell (at
// its centre) and cached for the life of the interpolator.
class Pick_Interpolator {
public:
    Pick_Interpolator(const std::string& name, double cellSize, std::shared_ptr<PickCollection> collection);

    std::shared_ptr<Array_Float_1D> array(double x, double y);
    // The cache key of a position.
    std::pair<int32_t, int32_t> cellKey(double x, double y) const;

    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Array_Float_1D>> m_cache;
    std::string m_name;
    std::shared_ptr<PickCollection> m_collection;
    double m_cellSize = 200;
};

} // namespace Velmora
