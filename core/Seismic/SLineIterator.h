#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Segy;
class SegyDictionary;
class ShotParser;

// Hands out the shot lines of a SEG-Y file indexed by a ShotParser, one at a time, and copies a
// SEG-Y file with one header word set per trace. Failures are thrown as C strings.
class SLineIterator {
public:
    SLineIterator();
    ~SLineIterator();

    SLineIterator(const SLineIterator&) = delete;
    SLineIterator& operator=(const SLineIterator&) = delete;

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
    std::vector<uint64_t> m_prefixSum;
    int64_t m_totalLines = 0;
    bool m_windowed = false;
    int32_t samplesPerTrace = 0;
};

} // namespace Velmora
