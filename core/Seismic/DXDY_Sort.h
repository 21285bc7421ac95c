#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Velmora {

class Buffer;
class DataStore;
class DeltaX_DeltaY_Sort_Manager;
class DeltaX_DeltaY_Sort_Map;
class Gather;

// A finished offset-vector sort folder: one data file per x index holding one contiguous block
// per bin, a lookup of every block's place and length, the fold map and a description. Any bin
// is read back as a gather with a single positioned read. Used by one thread at a time.
class DXDY_Sort {
public:
    // With create, replaces the folder by an empty one for build(); without, opens it.
    DXDY_Sort(const std::string& folder, bool create);
    ~DXDY_Sort();

    // Writes the sort folder from a fed staging store; false when nothing could be built.
    bool build(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& staging);

    std::shared_ptr<Gather> gather(int32_t ix, int32_t iy);

    // The data file of one x index in a sort folder.
    static std::string dataPath(const std::string& folder, int32_t ix);
    // Whether a name is one a sort folder holds.
    static bool isSortFileName(const std::string& name);

    static constexpr int32_t LookupMagic = 7272334;
    static constexpr int32_t LookupVersion = 1000;

    std::string m_folder;
    std::string m_descriptionPath;
    std::string m_foldMapPath;
    std::string m_lookupPath;
    std::shared_ptr<DataStore> m_description;
    int32_t m_binSize = -9999;
    int32_t m_maxOffset = 100;
    int32_t m_samplesPerTrace = 100;
    float m_sampleInterval = 100;
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> m_foldMap;
    std::map<std::pair<int32_t, int32_t>, int64_t> m_blockLength;
    std::map<std::pair<int32_t, int32_t>, int64_t> m_blockOffset;
    std::map<int32_t, std::string> m_dataFiles;
    std::shared_ptr<Buffer> m_lookup;
    // The folder was made (create) or opened; false after a refused create.
    bool m_ready = false;

private:
    void open();
    bool prepareFolder();
};

} // namespace Velmora
