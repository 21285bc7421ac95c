#pragma once

#include <map>
#include <memory>
#include <string>

namespace Velmora {

// What a worker's copy of a model (a draft) changed in one of its maps of shared objects, put into
// the model it was made from: `now` is the draft's map, `made` the map as the draft was made.
// The entries the draft replaced or added go in; those it left as it found them are not touched,
// so that another change installed meanwhile stays. An entry the draft removed goes only where the
// model still holds what the draft was made with. Returns whether the entry named `watched` went in.
template <class Item>
bool draft_installMap(std::map<std::string, std::shared_ptr<Item>>& mine,
                      const std::map<std::string, std::shared_ptr<Item>>& now,
                      const std::map<std::string, std::shared_ptr<Item>>& made, const std::string& watched = std::string())
{
    bool watchedIn = false;
    for (const auto& [name, item] : now) {
        const auto found = made.find(name);
        if (item && (found == made.end() || found->second != item)) {
            mine[name] = item;
            watchedIn = watchedIn || (!watched.empty() && name == watched);
        }
    }
    for (const auto& [name, item] : made) {
        const auto held = mine.find(name);
        if (!now.count(name) && held != mine.end() && held->second == item)
            mine.erase(held);
    }
    return watchedIn;
}

} // namespace Velmora
