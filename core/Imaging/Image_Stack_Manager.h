#pragma once

#include "Imaging/Image_ObjectManager_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Velmora {

class Gather;
class Image_Trace_Picks;

// The manager of one post-stack volume: inline and crossline sections as gathers (with the
// volume's 2-D maps as trace headers) and the preliminary peak picks of "/picks_prelim_peak".
// The pick map has its own lock: the tomography job reads it from several threads while
// picks_prelim_peak_get may insert.
class Image_Stack_Manager : public Image_ObjectManager_Base {
public:
    Image_Stack_Manager(const std::string& folder, const std::string& name);

    // Reloads the pick map from the file. A damaged record ends the reading there with one
    // report; the records before it stay (a picking job may be rewriting the file).
    void picks_prelim_reload();
    bool picks_prelim_peak_exists(int32_t inlineIndex, int32_t crosslineIndex);
    // The trace's picks; a trace without picks gets an empty record, kept in the map.
    std::shared_ptr<Image_Trace_Picks> picks_prelim_peak_get(int32_t inlineIndex, int32_t crosslineIndex);

    std::shared_ptr<Gather> gather_inline(int32_t inlineNumber, const std::string& name);
    std::shared_ptr<Gather> gather_crossline(int32_t crosslineNumber, const std::string& name);

    std::recursive_mutex m_pickMutex;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Image_Trace_Picks>> m_picks;

private:
    // The section along one line as a gather; alongInline: the traces run over the crosslines.
    std::shared_ptr<Gather> section(int32_t number, const std::string& name, bool alongInline);
};

} // namespace Velmora
