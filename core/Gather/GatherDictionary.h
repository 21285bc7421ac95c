#pragma once

#include "Gather/GatherDictionaryEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;

// Maps header names (table, column) to the header slots that every trace of a gather uses.
// Lookups ignore case; the listing operations compare names exactly. Entries are only ever
// appended, so a slot keeps its meaning for the life of the gather. No lock: a dictionary that
// several threads share must not grow while another thread searches it.
class GatherDictionary {
public:
    GatherDictionary();
    explicit GatherDictionary(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<GatherDictionary> instance(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<GatherDictionary> clone();

    // Slot of the pair, appended with the normalised type when absent.
    int32_t index(const std::string& table, const std::string& column, int32_t type);
    // Slot of the pair, or -9999; creates nothing.
    int32_t index_if_exists(const std::string& table, const std::string& column);
    bool exists(const std::string& table, const std::string& column);
    // Type code of the pair's slot, appended with the normalised type when absent.
    int32_t dataType(const std::string& table, const std::string& column, int32_t type);

    // Same names in the same order, case included.
    bool isTheSame(const std::shared_ptr<GatherDictionary>& other);
    void print(int32_t blankLines, const std::string& title);

    std::vector<std::string> tableList();
    std::vector<std::shared_ptr<GatherDictionaryEntry>> tableEntryList(const std::string& table);
    std::vector<std::string> columnList(const std::string& table);
    std::vector<std::string> pickList();
    std::vector<std::string> staticsList();

    // The stored type code for a requested one: 0..2 -> 1, 3 -> 3, anything else -> 6.
    static int32_t normalisedType(int32_t type);

    static constexpr int32_t Magic = 643728;
    static constexpr int32_t Missing = -9999;

    std::vector<std::shared_ptr<GatherDictionaryEntry>> m_list;

private:
    std::shared_ptr<GatherDictionaryEntry> find(const std::string& table, const std::string& column);
    std::shared_ptr<GatherDictionaryEntry> findOrCreate(const std::string& table, const std::string& column, int32_t type);
    std::vector<std::string> sortedColumns(const std::string& table, const std::string& prefix);
};

} // namespace Velmora
