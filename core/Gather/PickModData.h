#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;

// The record of a pick edit: shot ID, station ID and new pick of every trace of a gather whose
// "PickModified" flag is set, in gather order. Built once, then only read; other windows and
// processes apply it to the gathers they show.
class PickModData {
public:
    PickModData();
    // Records the flagged traces of pick column ("Trace", pick); the name stays empty.
    PickModData(std::shared_ptr<Gather> gather, const std::string& pick);
    // Reads a record at the cursor; a bad record gives an empty one.
    explicit PickModData(std::shared_ptr<Buffer> buffer);

    void serialize(std::shared_ptr<Buffer> buffer);
    // A new buffer holding the record, its cursor after the record's end.
    std::shared_ptr<Buffer> buffer();

    // Writes the recorded picks, truncated to whole microseconds, into the traces whose
    // (shot ID, station ID) pair was recorded; returns the number of traces set.
    int update_gather(std::shared_ptr<Gather> gather, const std::string& pick);

    int32_t size() const { return static_cast<int32_t>(m_picks.size()); }

    static constexpr int32_t Magic = 829388;
    static constexpr int32_t Version = 1000;
    static constexpr int64_t Missing = -9999;
    // Bytes of one entry in the record: two int64 IDs and a float pick.
    static constexpr uint64_t EntryBytes = 20;

    std::string m_name;
    std::vector<int64_t> m_shotIDs;
    std::vector<int64_t> m_stationIDs;
    std::vector<double> m_picks;

private:
    void read(Buffer& buffer);
    void clear();
};

} // namespace Velmora
