#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class DataStore;
class DeltaX_DeltaY_Sort_GatherIndexX;
class DeltaX_DeltaY_Sort_Map;
class Gather;

// The staging store of an offset-vector sort: gathers are split into one column file per x index
// of the offset bin, and the fold map counts the traces per bin. The first trace fixes the
// sample interval and count for the whole store; a sort folder is built from it afterwards.
class DeltaX_DeltaY_Sort_Manager {
public:
    // A new staging store in an existing folder.
    DeltaX_DeltaY_Sort_Manager(const std::string& name, const std::string& folder, int32_t binSize,
                               int32_t maxOffset, bool writable);
    // Opens a staging store (not writable): its "/map" and "/description" when present.
    DeltaX_DeltaY_Sort_Manager(const std::string& name, const std::string& folder);

    void append(const std::shared_ptr<Gather>& gather);
    void append(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& other);
    // Writes each column's pending traces when there are more than threshold of them.
    void flush(int32_t threshold);

    bool index_x_exists(int32_t ix);
    std::shared_ptr<DeltaX_DeltaY_Sort_GatherIndexX> index_x_gather(int32_t ix);
    void prepFileNames();

    std::recursive_mutex m_mutex; // for its users; its own operations do not take it
    bool m_writable = false;
    bool m_filesExist = false;
    bool m_folderExisted = false;
    int32_t m_binSize = 0;
    int32_t m_maxOffset = 0;
    bool m_firstAppend = true;
    std::string m_folder;
    std::string m_name;
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> m_map;
    std::string m_mapPath;
    std::string m_descriptionPath;
    std::shared_ptr<DataStore> m_description;
    int32_t m_minIndexX = 100000000;
    int32_t m_maxIndexX = -100000000;
    int32_t m_minIndexY = 100000000;
    int32_t m_maxIndexY = -100000000;
    int32_t m_samplesPerTrace = 0;
    float m_sampleInterval = 4.0f;
    int32_t m_bytesPerTrace = -9999;
    std::map<int32_t, std::shared_ptr<DeltaX_DeltaY_Sort_GatherIndexX>> m_columns;
    int64_t m_traceCount = 0;
};

} // namespace Velmora
