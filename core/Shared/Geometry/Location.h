#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;

// A named survey point with named scalar attributes and named 1-D arrays.
class Location {
public:
    Location();
    explicit Location(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Location> clone();

    // The list record as the list file holds it: header, the records, then zeros up to the
    // buffer's allocation (null entries are reported and skipped).
    static std::shared_ptr<Buffer> list_toBuffer(const std::vector<std::shared_ptr<Location>>& list);
    // Replaces the list's contents with the locations of a list record read at the cursor.
    static void list_fromBuffer(const std::shared_ptr<Buffer>& buffer,
                                std::vector<std::shared_ptr<Location>>& list);

    // The list file: the list record written whole through the file layer.
    static void save(const std::string& path, const std::vector<std::shared_ptr<Location>>& list);
    // Replaces the list's contents with the locations of the list file; a missing or empty file
    // gives an empty list.
    static void read(const std::string& path, std::vector<std::shared_ptr<Location>>& list);

    static constexpr int32_t Magic = 1099822;
    static constexpr int32_t Version = 1000;
    static constexpr int32_t ListMagic = 287538;
    static constexpr int32_t ListVersion = 1000;

    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
    std::string m_name;
    bool m_attributesLoaded = false;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays;
    std::map<std::string, float> m_attributes;

private:
    // Reads one record; on a damaged record leaves the location empty and returns the message
    // to report (empty when the record was good), so that a list reports only once.
    std::string readRecord(const std::shared_ptr<Buffer>& buffer);
    void makeEmpty();
};

} // namespace Velmora
