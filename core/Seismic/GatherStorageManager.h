#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class GSM_Entry;
class Gather;

// The gathers of one kind (shot or station) kept in a folder as an append-only data file and a
// lookup file: per gather a seismic record of 16-bit (or float) samples and one record per header
// column, so that one column can be added or rewritten without touching the samples. Every
// operation holds the store's recursive mutex.
class GatherStorageManager {
public:
    // mode 4 keeps 4-byte samples, anything else 2-byte. A name that cannot be part of a file
    // name is refused with a report: the store then holds and writes nothing.
    GatherStorageManager(const std::string& folder, const std::string& name, int32_t mode, bool headerOnly);
    // Saves the lookup when gathers were appended since the last save.
    ~GatherStorageManager();

    GatherStorageManager(const GatherStorageManager&) = delete;
    GatherStorageManager& operator=(const GatherStorageManager&) = delete;

    int64_t gather_id(const std::shared_ptr<Gather>& gather);
    void append_gather(const std::shared_ptr<Gather>& gather);
    std::shared_ptr<Gather> gather(int64_t id, bool withSamples);
    bool header_exists(const std::string& table, const std::string& column);
    void add_header_entry(const std::string& table, const std::string& column, int32_t type);
    void merge_header(const std::shared_ptr<Gather>& gather, const std::string& table, const std::string& column,
                      bool add);
    void read_lookup();
    void save_lookup();

    static constexpr int32_t LookupMagic = 4888091;
    static constexpr int32_t LookupVersion = 1000;
    static constexpr int32_t TraceMarker = 1029387;
    static constexpr int16_t HeaderMarker = 24842;
    static constexpr int64_t Missing = -9999;

    std::recursive_mutex m_mutex;
    bool m_valid = false;
    std::string m_folder;
    std::string m_name;
    std::string m_idColumn;
    bool m_shot = false;
    bool m_station = false;
    std::string m_otherTable;
    std::string m_otherIDColumn;
    bool m_headerOnly = false;
    int32_t m_bytesPerSample = 2;
    std::string m_dataPath;
    std::string m_lookupPath;
    std::vector<std::string> m_headerTables;
    std::vector<std::string> m_headerColumns;
    std::vector<int32_t> m_headerTypes;
    std::map<int64_t, std::shared_ptr<GSM_Entry>> m_entries;
    std::vector<std::shared_ptr<GSM_Entry>> m_entryOrder;
    int64_t m_dataSize = 0;
    int64_t m_totalTraces = 0;
    int64_t m_largestTraces = 0;
    std::vector<float> m_workFloat;
    std::vector<int64_t> m_workInt64;
    std::shared_ptr<Buffer> m_scratch;
    int64_t m_cachedID = -9999;
    std::map<int64_t, int32_t> m_keyPositions;
    bool m_unsaved = false;

private:
    // Reads a record of the data file into the scratch buffer; false (reported) when it does not
    // lie inside the file.
    bool readData(int64_t position, int64_t size);
    void appendScratch(uint64_t length);
    void growWorkArrays();
};

} // namespace Velmora
