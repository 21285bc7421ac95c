#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class StreamItem;

// A registry of item prototypes, at most one per type name, looked up by type name, title or
// category. Lookups hand out clones, so callers never share a prototype. No lock: registration
// and lookups must not overlap from different threads.
class StreamItemList {
public:
    StreamItemList();
    ~StreamItemList();

    static StreamItemList& singleton();

    // An empty pointer or a second item of a registered type name is ignored.
    void addStreamItem(std::shared_ptr<StreamItem> item);
    bool exists(const std::string& typeName) const;
    std::shared_ptr<StreamItem> get_name(const std::string& typeName) const;
    std::shared_ptr<StreamItem> get_desc(const std::string& title) const;
    // Type names of the category, in registration order.
    std::vector<std::string> itemList(const std::string& category) const;
    // Every category once, in the order of first appearance.
    std::vector<std::string> categoryList() const;

    std::vector<std::shared_ptr<StreamItem>> m_items;
};

} // namespace Velmora
