#pragma once

#include "Shared/Base/Buffer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

// The folder pieces both gravity model generations share: the history form ("History.txt", one
// line per entry, framed title blocks under a rule of 73 '='), the layer labels, and the head and
// keys of the grid and volume list records (their saves: GravityModelFolder).

// Appends " " when blankLineFirst, then the date line when withDate, then the text.
void gravity_historyAdd(std::vector<std::string>& history, const std::string& text, bool withDate, bool blankLineFirst);
// " ", the rule, the title, the date line, the rule, " ".
void gravity_historyBlock(std::vector<std::string>& history, const std::string& title);
// The non-empty lines of the file; none when it is missing.
std::vector<std::string> gravity_historyRead(const std::string& path);

// The ranges of the cell centres and their depths below the surface in one layer, and its two
// labels "Layer <n>, Z range <low> to <high>" and "Layer <n>, Depth range <low> to <high>" (the
// bounds truncated toward zero; a layer without cells keeps its ±1e20 starts).
struct GravityLayerRange {
    double zmin = 1e20, zmax = -1e20, dmin = 1e20, dmax = -1e20;
    void add(double centre, double depth);
    void label(int layer, std::vector<std::string>& zLabels, std::vector<std::string>& depthLabels) const;
};

// Magic and version of a record at the cursor; false (after "bad magic" or "bad version") when
// they are not right.
bool gravity_readHead(Buffer& buffer, int magic, int version, const char* source);
// A string at the cursor, or false (after a report of what) when it is cut off or damaged.
bool gravity_readString(Buffer& buffer, std::string& text, const char* what, const char* source);
// Whether the next record at the cursor starts with this magic (not moving the cursor): the
// array readers end the process on some damaged records, so their markers are checked first.
bool gravity_nextIs(Buffer& buffer, int magic);

// A list record: magic, version, count, then per entry in key order the key and the item's
// record.
template <class Item>
void gravity_listWrite(const std::shared_ptr<Buffer>& buffer, int magic, int version,
                       const std::map<std::string, std::shared_ptr<Item>>& items);
// The keys of a map in its order.
template <class Map>
std::vector<std::string> gravity_keys(const Map& items);
// Reads a list record into items (emptied first). read gives the item at the cursor and ok
// whether it read whole; a damaged item ends the list, kept in it when keepDamaged.
template <class Item, class Read, class Ok>
void gravity_listRead(const std::shared_ptr<Buffer>& buffer, int magic, int version,
                      std::map<std::string, std::shared_ptr<Item>>& items, bool keepDamaged, Read read, Ok ok,
                      const char* source);
// Magic, version and count of a list record; false (after a report) when they are not right.
bool gravity_readListHead(Buffer& buffer, int magic, int version, int& count, const char* source);

template <class Item>
void gravity_listWrite(const std::shared_ptr<Buffer>& buffer, int magic, int version,
                       const std::map<std::string, std::shared_ptr<Item>>& items)
{
    buffer->putInt32(magic);
    buffer->putInt32(version);
    buffer->putInt32(static_cast<int32_t>(items.size()));
    for (const auto& [key, item] : items) {
        buffer->putStdString(key);
        item->serialize(buffer);
    }
}

template <class Map>
std::vector<std::string> gravity_keys(const Map& items)
{
    std::vector<std::string> keys;
    for (const auto& entry : items)
        keys.push_back(entry.first);
    return keys;
}

template <class Item, class Read, class Ok>
void gravity_listRead(const std::shared_ptr<Buffer>& buffer, int magic, int version,
                      std::map<std::string, std::shared_ptr<Item>>& items, bool keepDamaged, Read read, Ok ok,
                      const char* source)
{
    items.clear();
    if (!buffer)
        return;
    buffer->m_position = 0;
    int count = 0;
    if (!gravity_readListHead(*buffer, magic, version, count, source))
        return;
    for (int k = 0; k < count; ++k) {
        std::string key;
        if (!gravity_readString(*buffer, key, "bad key", source))
            return;
        std::shared_ptr<Item> item = read(buffer);
        // What follows a damaged item cannot be found.
        if (!ok(*item)) {
            if (keepDamaged)
                items[key] = item;
            return;
        }
        items[key] = item;
    }
}

} // namespace Velmora
