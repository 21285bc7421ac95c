#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class Map_Cascade_3;
class MoveoutTrendData;

// Index of a SEG-Y file by shot and, within a shot, by receiver line: every (shot, receiver
// line) pair, a shot line, numbered 0, 1, … in shot order and within a shot in the order its
// lines first appear, with the file indices of its traces. Filled block by block with addGather;
// a parser read from its record has no shot keys and can only be queried and written.
class ShotParser {
public:
    ShotParser();
    // Reads the record; a bad record gives one report and an empty parser.
    explicit ShotParser(const std::shared_ptr<Buffer>& buffer);
    ~ShotParser();

    ShotParser(const ShotParser&) = delete;
    ShotParser& operator=(const ShotParser&) = delete;

    // Registers the gather's traces by (Shot line, point, index) and Station/LineNumber.
    void addGather(const std::shared_ptr<Gather>& gather);
    int totalLines() const;
    // Per shot, the shot lines of all shots before it.
    std::vector<uint64_t> ShotLinePrefixSum() const;
    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    // One shot line as an NPZ archive in memory: "traceData" (T, S), "moveoutData" (T, 200),
    // "counters", "offsets", "moveouts", "picks". Changes the gather (resampled, sorted, windowed).
    static std::vector<char> gatherToNpz(std::shared_ptr<Gather> gather, std::shared_ptr<MoveoutTrendData> trend);

    static constexpr int32_t Magic = 42424242;
    static constexpr int32_t Version = 1;

    std::shared_ptr<Map_Cascade_3> m_shotKeys;
    int64_t m_shotTotal = 0;
    // Per shot: receiver line → Trace/IndexInFile of its traces in order of registration.
    std::vector<std::map<int64_t, std::vector<int64_t>>> ShotLineLookupMap;
    // Per shot: its receiver lines in order of first appearance.
    std::vector<std::vector<int64_t>> ShotLineID;

private:
    void read(const std::shared_ptr<Buffer>& buffer);
    void clear();
};

} // namespace Velmora
