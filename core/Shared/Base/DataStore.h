#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Bounds;
class Branch;
class Buffer;
class Gather;
class Grid3D;
class Line;
class ModelGrid;
class MoveoutTrendData;
class Polygon;
class StreamItemSequence;
class StreamSharedData;
class Table;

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
    // version, every marker, every count and length within the bytes left, and no entry with an
    // empty key; true exactly when the reader would read the record whole (m_readOk). Nothing is
    // allocated and nothing reported, so a file that may be damaged can be tested before the
    // reader, which reports a foreign record and leaves the store empty and not m_readOk.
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

    // Whole objects under a key, one pair per kind. A put stores the object's own record (a null
    // object stores nothing and reports nothing); a get builds a new object from it and leaves
    // the stored buffer's cursor at the record's end, so the store writes that record unchanged.
    // A get on a key without a buffer stores nothing and gives the kind's default object (the
    // arrays: the one their reader gives for a rejected record). Each pair is defined beside the
    // type it names (DataStore_<Type>.cpp), so that the store needs nothing above it.
    // The get reads a copy of the record: one its reader rejects (reports) stays stored as it came,
    // so a save writes it back unchanged; the form with ok tells the caller (false: rejected).
    void buffer_Grid3D_put(const std::string& key, const std::shared_ptr<Grid3D>& grid);
    std::shared_ptr<Grid3D> buffer_Grid3D_get(const std::string& key);
    std::shared_ptr<Grid3D> buffer_Grid3D_get(const std::string& key, bool& ok);
    void buffer_ModelGrid_put(const std::string& key, const std::shared_ptr<ModelGrid>& grid);
    std::shared_ptr<ModelGrid> buffer_ModelGrid_get(const std::string& key);
    std::shared_ptr<ModelGrid> buffer_ModelGrid_get(const std::string& key, bool& ok);
    void buffer_Line_put(const std::string& key, const std::shared_ptr<Line>& line);
    std::shared_ptr<Line> buffer_Line_get(const std::string& key);
    std::shared_ptr<Line> buffer_Line_get(const std::string& key, bool& ok);
    void buffer_Bounds_put(const std::string& key, const std::shared_ptr<Bounds>& bounds);
    std::shared_ptr<Bounds> buffer_Bounds_get(const std::string& key);
    std::shared_ptr<Bounds> buffer_Bounds_get(const std::string& key, bool& ok);
    void buffer_Polygon_put(const std::string& key, const std::shared_ptr<Polygon>& polygon);
    std::shared_ptr<Polygon> buffer_Polygon_get(const std::string& key);
    std::shared_ptr<Polygon> buffer_Polygon_get(const std::string& key, bool& ok);
    void buffer_Table_put(const std::string& key, const std::shared_ptr<Table>& table);
    std::shared_ptr<Table> buffer_Table_get(const std::string& key);
    std::shared_ptr<Table> buffer_Table_get(const std::string& key, bool& ok);
    void buffer_Gather_put(const std::string& key, const std::shared_ptr<Gather>& gather);
    std::shared_ptr<Gather> buffer_Gather_get(const std::string& key);
    std::shared_ptr<Gather> buffer_Gather_get(const std::string& key, bool& ok);
    void buffer_Branch_put(const std::string& key, const std::shared_ptr<Branch>& branch);
    std::shared_ptr<Branch> buffer_Branch_get(const std::string& key);
    std::shared_ptr<Branch> buffer_Branch_get(const std::string& key, bool& ok);
    // The sequence's items share the given run data. A record that does not read whole stays
    // stored unchanged (as with the two lists below).
    void buffer_StreamItemSequence_put(const std::string& key, const std::shared_ptr<StreamItemSequence>& sequence);
    std::shared_ptr<StreamItemSequence> buffer_StreamItemSequence_get(const std::string& key,
                                                                      const std::shared_ptr<StreamSharedData>& shared);
    void buffer_MoveoutTrendData_put(const std::string& key, const std::shared_ptr<MoveoutTrendData>& trend);
    std::shared_ptr<MoveoutTrendData> buffer_MoveoutTrendData_get(const std::string& key);
    std::shared_ptr<MoveoutTrendData> buffer_MoveoutTrendData_get(const std::string& key, bool& ok);
    void buffer_IARR1_put(const std::string& key, const std::shared_ptr<Array_I32_1D>& array);
    std::shared_ptr<Array_I32_1D> buffer_IARR1_get(const std::string& key);
    std::shared_ptr<Array_I32_1D> buffer_IARR1_get(const std::string& key, bool& ok);
    void buffer_DARR1_put(const std::string& key, const std::shared_ptr<Array_Double_1D>& array);
    std::shared_ptr<Array_Double_1D> buffer_DARR1_get(const std::string& key);
    std::shared_ptr<Array_Double_1D> buffer_DARR1_get(const std::string& key, bool& ok);
    void buffer_FARR1_put(const std::string& key, const std::shared_ptr<Array_Float_1D>& array);
    std::shared_ptr<Array_Float_1D> buffer_FARR1_get(const std::string& key);
    std::shared_ptr<Array_Float_1D> buffer_FARR1_get(const std::string& key, bool& ok);
    void buffer_FARR2_put(const std::string& key, const std::shared_ptr<Array_Float_2D>& array);
    std::shared_ptr<Array_Float_2D> buffer_FARR2_get(const std::string& key);
    std::shared_ptr<Array_Float_2D> buffer_FARR2_get(const std::string& key, bool& ok);
    void buffer_DARR2_put(const std::string& key, const std::shared_ptr<Array_Double_2D>& array);
    std::shared_ptr<Array_Double_2D> buffer_DARR2_get(const std::string& key);
    std::shared_ptr<Array_Double_2D> buffer_DARR2_get(const std::string& key, bool& ok);
    void buffer_BARR2_put(const std::string& key, const std::shared_ptr<Array_Bool_2D>& array);
    std::shared_ptr<Array_Bool_2D> buffer_BARR2_get(const std::string& key);
    std::shared_ptr<Array_Bool_2D> buffer_BARR2_get(const std::string& key, bool& ok);

    // A list of doubles: int32 magic 398226, int32 count, the values. A missing key gives an
    // empty list; so does a damaged record, after one report, and the record stays stored unchanged.
    void buffer_vector_double_put(const std::string& key, const std::vector<double>& values);
    std::vector<double> buffer_vector_double_get(const std::string& key);
    // A list of string pairs: int32 count, then each pair's two strings. A missing key gives an
    // empty list; so does a record whose count or strings do not fit, after one report, and the
    // record stays stored unchanged.
    void buffer_ListPairStr_put(const std::string& key,
                                const std::vector<std::pair<std::string, std::string>>& pairs);
    std::vector<std::pair<std::string, std::string>> buffer_ListPairStr_get(const std::string& key);

    static constexpr int32_t VectorDoubleMagic = 398226;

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
    // The get of a record that can fail: read is given the stored buffer, rewound, and answers
    // whether the record read whole; one that did not leaves the cursor where the get found it,
    // so the store keeps writing that record unchanged. The key must hold a buffer.
    template <class Read>
    void buffer_readKeeping(const std::string& key, Read read);

    std::map<std::string, std::shared_ptr<DataStore>> m_trees;
    std::map<std::string, std::shared_ptr<Buffer>> m_buffers;
    std::map<std::string, std::string> m_values;
    std::map<std::string, std::vector<std::string>> m_lists;
};

} // namespace Velmora
