#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace Velmora {

class Map_Cascade_2;

// Ordered maps from a path of one, two or three int64 keys to an int64 value. A lookup that
// misses reports and gives -9999; callers that may store -9999 ask contains() first.
// Inner maps are made only by a put, so none is ever empty, and nothing is ever removed.

class Map_Cascade_1 {
public:
    Map_Cascade_1() = default;

    bool contains(int64_t key) const;
    int64_t get(int64_t key) const;
    int64_t count() const;

private:
    // Filled only through Map_Cascade_2::put.
    friend class Map_Cascade_2;
    // The stored value, or null: one lookup, no report.
    const int64_t* find(int64_t key) const;
    std::map<int64_t, int64_t> m_map;
};

class Map_Cascade_2 {
public:
    Map_Cascade_2() = default;

    void put(int64_t a, int64_t b, int64_t value);
    bool contains(int64_t a, int64_t b) const;
    int64_t get(int64_t a, int64_t b) const;
    int64_t count() const;

private:
    friend class Map_Cascade_3;
    // The stored value, or null: one lookup per level, no report.
    const int64_t* find(int64_t a, int64_t b) const;
    std::map<int64_t, std::shared_ptr<Map_Cascade_1>> m_map;
};

class Map_Cascade_3 {
public:
    Map_Cascade_3() = default;

    void put(int64_t a, int64_t b, int64_t c, int64_t value);
    bool contains(int64_t a, int64_t b, int64_t c) const;
    int64_t get(int64_t a, int64_t b, int64_t c) const;
    int64_t count() const;
    // The stored value, or null: contains and get in one lookup per level, no report.
    const int64_t* find(int64_t a, int64_t b, int64_t c) const;

private:
    std::map<int64_t, std::shared_ptr<Map_Cascade_2>> m_map;
};

} // namespace Velmora
