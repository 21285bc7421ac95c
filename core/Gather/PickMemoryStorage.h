#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace Velmora {

class Gather;

// User picks kept in memory, keyed by (station ID, shot ID), to be written back into gathers
// later. Grows with each appendPicks and is never cleared. No lock.
class PickMemoryStorage {
public:
    PickMemoryStorage();

    // Stores the "Pick_User" value of every trace, replacing earlier values of the same key.
    void appendPicks(std::shared_ptr<Gather> gather);
    // Writes stored picks into the traces whose key is stored; returns the gather's trace count,
    // or 0 when the gather lacks the ID or pick headers.
    int updateGather(std::shared_ptr<Gather> gather);

    std::map<std::pair<int64_t, int64_t>, double> m_picks;
};

} // namespace Velmora
