/*
 * Walks a path of keys one level at a time: each outer map looks up its own key and hands the
 * remaining keys to the inner map it finds. A gap at any level comes back from find as null, and
 * the two- and three-key get turn that null into a report and kMissing. Values enter through put,
 * which creates the levels it needs on the way down.
 */
#include "Shared/Base/Map_Cascade.h"

#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
const char* const kSource = "Shared/map_cascade";
constexpr int64_t kMissing = -9999;
}

bool Map_Cascade_1::contains(int64_t key) const
{
    return m_map.find(key) != m_map.end();
}

int64_t Map_Cascade_1::get(int64_t key) const
{
    const auto it = m_map.find(key);
    if (it == m_map.end()) {
        Errors::handle("Bad key", __LINE__, kSource);
        return kMissing;
    }
    return it->second;
}

const int64_t* Map_Cascade_1::find(int64_t key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

int64_t Map_Cascade_1::count() const
{
    return static_cast<int64_t>(m_map.size());
}

void Map_Cascade_2::put(int64_t a, int64_t b, int64_t value)
{
    // For a new key, operator[] stores a null pointer, so it must be filled before returning: the
    // lookups and count dereference inner maps unchecked.
    std::shared_ptr<Map_Cascade_1>& inner = m_map[a];
    if (!inner)
        inner = std::make_shared<Map_Cascade_1>();
    // A repeated path overwrites: put(1, 2, 5) then put(1, 2, 7) leaves count() at 1 and get(1, 2)
    // at 7.
    inner->m_map[b] = value;
}

bool Map_Cascade_2::contains(int64_t a, int64_t b) const
{
    const auto it = m_map.find(a);
    return it != m_map.end() && it->second->contains(b);
}

const int64_t* Map_Cascade_2::find(int64_t a, int64_t b) const
{
    const auto it = m_map.find(a);
    return it == m_map.end() ? nullptr : it->second->find(b);
}

int64_t Map_Cascade_2::get(int64_t a, int64_t b) const
{
    const int64_t* value = find(a, b);
    // The miss is judged by the pointer, so a stored -9999 is returned without a report.
    if (!value) {
        Errors::handle("bad key", __LINE__, kSource);
        return kMissing;
    }
    return *value;
}

int64_t Map_Cascade_2::count() const
{
    int64_t total = 0;
    for (const auto& entry : m_map)
        total += entry.second->count();
    return total;
}

void Map_Cascade_3::put(int64_t a, int64_t b, int64_t c, int64_t value)
{
    std::shared_ptr<Map_Cascade_2>& inner = m_map[a];
    if (!inner)
        inner = std::make_shared<Map_Cascade_2>();
    inner->put(b, c, value);
}

bool Map_Cascade_3::contains(int64_t a, int64_t b, int64_t c) const
{
    const auto it = m_map.find(a);
    return it != m_map.end() && it->second->contains(b, c);
}

const int64_t* Map_Cascade_3::find(int64_t a, int64_t b, int64_t c) const
{
    const auto it = m_map.find(a);
    return it == m_map.end() ? nullptr : it->second->find(b, c);
}

int64_t Map_Cascade_3::get(int64_t a, int64_t b, int64_t c) const
{
    const int64_t* value = find(a, b, c);
    if (!value) {
        Errors::handle("bad key", __LINE__, kSource);
        return kMissing;
    }
    return *value;
}

int64_t Map_Cascade_3::count() const
{
    // Counts stored values, not first keys: paths (1,1,1), (1,1,2) and (2,1,1) give 3.
    int64_t total = 0;
    for (const auto& entry : m_map)
        total += entry.second->count();
    return total;
}

} // namespace Velmora
