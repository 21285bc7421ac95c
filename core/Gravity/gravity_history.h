#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;

// The folder pieces both gravity model generations share: the history form ("History.txt", one
// line per entry, framed title blocks under a rule of 73 '='), the layer labels, record files
// replaced in place, and the head and keys of the grid and volume list records.

// Appends " " when blankLineFirst, then the date line when withDate, then the text.
void gravity_historyAdd(std::vector<std::string>& history, const std::string& text, bool withDate, bool blankLineFirst);
// " ", the rule, the title, the date line, the rule, " ".
void gravity_historyBlock(std::vector<std::string>& history, const std::string& title);
// The non-empty lines of the file; none when it is missing.
std::vector<std::string> gravity_historyRead(const std::string& path);

// "Layer <layer>, <kind> range <low> to <high>", the bounds truncated toward zero.
std::string gravity_layerLabel(const char* kind, int layer, double low, double high);

// Writes the buffer (to its cursor) over the file through a temporary one: another process may
// be reading the old file. A failure is reported with the source.
void gravity_recordSave(const std::string& path, const std::shared_ptr<Buffer>& buffer, const char* source);
// Magic, version and count of a list record; false (after a report) when they are not right.
bool gravity_readListHead(Buffer& buffer, int magic, int version, int& count, const char* source);
// A key string at the cursor, or false (after a report) when it is cut off or damaged.
bool gravity_readKey(Buffer& buffer, std::string& key, const char* source);

} // namespace Velmora
