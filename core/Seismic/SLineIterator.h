#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class MoveoutTrendData;
class Segy;
class SegyDictionary;
class ShotParser;

// Hands out the shot lines of a SEG-Y file indexed by a ShotParser, one at a time, and copies a
// SEG-Y file with one header word set per trace. Failures are thrown as C strings.
class SLineIterator {
public:
    SLineIterator();
    ~SLineIterator();

    // Opens the file and its map and reads the parse file ("ShotParser" and "MoveoutTrend"
    // buffers; a missing one gives an empty index or trend).
    SLineIterator(const std::string& segyPath, const std::string& dictionaryPath, const std::string& parseFilePath,
                  bool windowed);

    SLineIterator(const SLineIterator&) = delete;
    SLineIterator& operator=(const SLineIterator&) = delete;

    // Shot number and receiver line of shot line k; throws "k out of range".
    void mapSLineIndex(int k, unsigned long* shot, long* line);
    // 0 for k outside 0 … m_totalLines − 1.
    int getNumTraces(int k);
    // Shot line k sorted by station point: samplesPerTrace normalised samples per trace into
    // traceData, one value per trace into the others (null optional arrays are skipped).
    void get(int k, float* traceData, long* counters, float* offsets, float* picks, float* moveouts);
    // ShotParser::gatherToNpz of shot line k.
    std::string getNpz(int k);

    // Copies the file byte for byte (every byte before trace 0 and every trace as read), writing
    // the value of `values` as an IEEE float in the file's byte order at the 0-based byteOffset
    // (0 … 236) of each trace whose IndexInFile is a key. An output naming the input, an offset
    // outside 0 … 236 or a block size below 1 is refused with a report before anything is created.
    static void exportSegy(const std::string& segyPath, const std::string& dictionaryPath, const std::string& outputPath,
                           const std::string& column, int byteOffset, int blockSize, bool verbose,
                           std::map<long, float> values);

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    std::shared_ptr<ShotParser> m_shotParser;
    std::shared_ptr<MoveoutTrendData> m_moveoutTrend;
    std::vector<uint64_t> m_prefixSum;
    int64_t m_totalLines = 0;
    bool m_windowed = false;
    int32_t samplesPerTrace = 0;

private:
    // The traces of shot line k, headers and samples read through the map.
    std::shared_ptr<Gather> lineGather(int k);
};

} // namespace Velmora
