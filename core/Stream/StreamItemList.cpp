/*
 * Keeps prototypes of processing items in registration order and finds them by scanning the list.
 * addStreamItem keeps out empty pointers and repeated type names; a lookup by type name or title
 * returns a clone, or an empty pointer when nothing matches. The scans dereference entries
 * unchecked, so code that fills the public m_items directly must not put an empty pointer there.
 */
#include "Stream/StreamItemList.h"

#include "Stream/StreamItem.h"

#include <algorithm>
#include <utility>

namespace Velmora {

StreamItemList::StreamItemList() = default;

StreamItemList::~StreamItemList() = default;

StreamItemList& StreamItemList::singleton()
{
    // Built on the first call; C++ guards that construction against concurrent callers, but not
    // later use of the list.
    static StreamItemList list;
    return list;
}

void StreamItemList::addStreamItem(std::shared_ptr<StreamItem> item)
{
    if (!item || exists(item->m_typeName))
        return;
    m_items.push_back(std::move(item));
}

bool StreamItemList::exists(const std::string& typeName) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const std::shared_ptr<StreamItem>& item) { return item->m_typeName == typeName; });
}

std::shared_ptr<StreamItem> StreamItemList::get_name(const std::string& typeName) const
{
    for (const auto& item : m_items)
        if (item->m_typeName == typeName)
            return item->clone();
    return {};
}

std::shared_ptr<StreamItem> StreamItemList::get_desc(const std::string& title) const
{
    // Titles are not compared on adding, so of several items with the same title the one
    // registered first is cloned.
    for (const auto& item : m_items)
        if (item->m_title == title)
            return item->clone();
    return {};
}

std::vector<std::string> StreamItemList::itemList(const std::string& category) const
{
    std::vector<std::string> names;
    for (const auto& item : m_items)
        if (item->m_category == category)
            names.push_back(item->m_typeName);
    return names;
}

std::vector<std::string> StreamItemList::categoryList() const
{
    std::vector<std::string> categories;
    for (const auto& item : m_items)
        if (std::find(categories.begin(), categories.end(), item->m_category) == categories.end())
            categories.push_back(item->m_category);
    return categories;
}

} // namespace Velmora
