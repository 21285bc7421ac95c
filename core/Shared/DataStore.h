#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Bounds;
class Branch;
class Buffer;
class Polygon;

// The hierarchical key-value store: text values, string lists, child stores and buffers of
// serialised objects, each in its own ordered map. Numbers and flags are kept as text, and the
// typed getters record their default under a missing key, so a store that has been read from
// also documents the options it was asked for.
class DataStore {
public:
    DataStore();
    DataStore(const std::shared_ptr<Buffer>& buffer, bool report);
    ~DataStore();

    static std::shared_ptr<DataStore> instance();
    static std::shared_ptr<DataStore> instance(const std::shared_ptr<Buffer>& buffer, bool report);
    std::shared_ptr<DataStore> clone() const;

    // Whether the bytes from the buffer's cursor on hold one complete store record: magic and
    // version, every marker, and every count and length within the bytes left. Nothing is
    // allocated and nothing reported, so a file that may be damaged can be tested before the
    // reader, which ends the process on a foreign record, sees it.
    static bool record_isStore(const std::shared_ptr<Buffer>& buffer);

    // Values
    void value_put(const std::string& key, const std::string& text);
    void value_putInt32(const std::string& key, int32_t v);
    void value_putInt64(const std::string& key, int64_t v);
    void value_putDouble(const std::string& key, double v);
    void value_putBool(const std::string& key, bool b);
    std::string value_get(const std::string& key, const std::string& defaultValue);
    std::string value_get(const std::string& key);
    int32_t value_getInt32(const std::string& key, int32_t defaultValue);
    int64_t value_getInt64(const std::string& key, int64_t defaultValue);
    double value_getDouble(const std::string& key, double defaultValue);
    bool value_getBool(const std::string& key, bool defaultValue);
    int32_t value_getInt32_Range(const std::string& key, int32_t defaultValue, int32_t min, int32_t max);
    double value_getDouble_Range(const std::string& key, double defaultValue, double min, double max);
    bool value_exists(const std::string& key) const;
    std::vector<std::string> value_keys() const;
    void value_dumpValues() const;

    // String lists
    void list_put(const std::string& key, const std::vector<std::string>& list);
    std::vector<std::string> list_get(const std::string& key);
    bool list_exists(const std::string& key) const;
    std::vector<std::string> list_keys() const;

    // Child stores (shared, not copied)
    void tree_put(const std::string& key, const std::shared_ptr<DataStore>& store);
    std::shared_ptr<DataStore> tree_get(const std::string& key);
    bool tree_exists(const std::string& key) const;
    std::vector<std::string> tree_keys() const;
    void tree_remove(const std::string& key);

    // Buffers (shared, not copied)
    void buffer_put(const std::string& key, const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Buffer> buffer_get(const std::string& key);
    bool buffer_exists(const std::string& key) const;
    std::vector<std::string> buffer_keys() const;
    void buffer_remove(const std::string& key);
    // The array's own record under the key; a null array stores nothing.
    void buffer_DARR1_put(const std::string& key, const std::shared_ptr<Array_Double_1D>& array);
    // The branch definition's record under the key; a null branch stores nothing. The get gives a
    // default Branch (and stores nothing) when the key has none.
    void buffer_Branch_put(const std::string& key, const std::shared_ptr<Branch>& branch);
    std::shared_ptr<Branch> buffer_Branch_get(const std::string& key);
    // The same for a range and a polygon: a null object stores nothing; a key without a buffer
    // gives a new empty object and stores nothing.
    void buffer_Bounds_put(const std::string& key, const std::shared_ptr<Bounds>& bounds);
    std::shared_ptr<Bounds> buffer_Bounds_get(const std::string& key);
    void buffer_Polygon_put(const std::string& key, const std::shared_ptr<Polygon>& polygon);
    std::shared_ptr<Polygon> buffer_Polygon_get(const std::string& key);

    // Record and listings
    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    void printContents(const std::string& prefix, bool framed) const;
    void printContents(const std::string& prefix, bool framed, std::vector<std::string>& lines) const;

    static constexpr int32_t Magic = 30922109;
    static constexpr int32_t Version = 1000;

    // Whether this store came from a complete record.
    bool m_readOk = false;

private:
    bool read(Buffer& buffer, bool report, int depth);

    std::map<std::string, std::shared_ptr<DataStore>> m_trees;
    std::map<std::string, std::shared_ptr<Buffer>> m_buffers;
    std::map<std::string, std::string> m_values;
    std::map<std::string, std::vector<std::string>> m_lists;
};

} // namespace Velmora
