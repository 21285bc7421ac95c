#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Array_I32_2D;

// The one serialisation medium: a growable, zero-filled byte array with one cursor for reads
// and writes. Multi-byte values are little-endian, or byte-reversed when m_swap is set
// (big-endian data such as SEG-Y). Reads past the end grow the array and yield zeros.
class Buffer {
public:
    explicit Buffer(uint64_t size);
    Buffer(const unsigned char* bytes, uint64_t length);
    explicit Buffer(const std::vector<unsigned char>& bytes);
    virtual ~Buffer();

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    static std::shared_ptr<Buffer> instance(uint64_t size);

    uint64_t length() const { return m_arrayLength; }

    // Length management
    void setMinimumLength(uint64_t n);
    void setMinimumLength_expand(uint64_t n);
    void clear();
    void clear(unsigned char value);

    // Raw copies: the only routines that apply m_swap.
    void copyFromBuffer(const void* source, uint64_t position, uint64_t count);
    void copyToBuffer(void* destination, uint64_t position, uint64_t count);

    // Fixed-width values
    void putUnsignedChar(unsigned char v);
    void putUnsignedChar(uint64_t position, unsigned char v);
    unsigned char getUnsignedChar();
    unsigned char getUnsignedChar(uint64_t position);

    void putInt16(int16_t v);
    int16_t getInt16();
    int16_t getInt16(uint64_t position);

    void putUnsignedInt16(uint16_t v);
    uint16_t getUnsignedInt16();
    uint16_t getUnsignedInt16(int32_t position);

    void putInt32(int32_t v);
    int32_t getInt32();
    int32_t getInt32(uint64_t position);

    void putInt64(int64_t v);
    int64_t getInt64();
    int64_t getInt64(uint64_t position);

    // Inline where the value lies inside the array, so loops over many values cost no call each;
    // growth goes out of line.
    void putFloatIEEE(float v)
    {
        if (m_position <= m_arrayLength && m_arrayLength - m_position >= 4) [[likely]] {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            if (m_swap)
                bits = __builtin_bswap32(bits);
            std::memcpy(m_array + m_position, &bits, 4);
            m_position += 4;
            return;
        }
        putFloatIEEE_grow(v);
    }
    float getFloatIEEE()
    {
        if (m_position <= m_arrayLength && m_arrayLength - m_position >= 4) [[likely]] {
            uint32_t bits;
            std::memcpy(&bits, m_array + m_position, 4);
            if (m_swap)
                bits = __builtin_bswap32(bits);
            m_position += 4;
            float v;
            std::memcpy(&v, &bits, 4);
            return v;
        }
        return getFloatIEEE_grow();
    }
    float getFloatIEEE(uint64_t position);

    void putDouble(double v);
    double getDouble();
    double getDouble(uint64_t position);

    void putFloatIBM(float v);
    void putFloatIBM(uint64_t position, float v);
    float getFloatIBM();
    float getFloatIBM(uint64_t position);
    // The float an IBM single-precision word stands for (the word as a number, sign bit highest).
    static float floatFromIBM(uint32_t word);
    // n IBM words from bytes into out, each stored most significant byte first when bigEndian,
    // else least significant first; bit for bit what getFloatIBM gives word by word.
    static void decodeFloatIBM(const unsigned char* bytes, float* out, int64_t n, bool bigEndian);
    // n IEEE words from bytes into out, in the same byte orders; bit for bit what getFloatIEEE gives.
    static void decodeFloatIEEE(const unsigned char* bytes, float* out, int64_t n, bool bigEndian);

    void putBytes(const void* source, uint64_t n);
    void getBytes(void* destination, uint64_t n);
    void getBytes(uint64_t position, void* destination, uint64_t n);

    // Strings: int32 marker 837449, int32 length, the characters.
    void putStdString(uint64_t position, const std::string& text);
    void putStdString(const std::string& text);
    std::string getStdString(uint64_t position);
    std::string getStdString();
    void putStdString_JustChar(uint64_t position, const std::string& text);
    void putStdString_JustChar(const std::string& text);
    static uint64_t sizeof_string(const std::string& text) { return 8 + text.size(); }
    // The length the array grows to when a put needs n bytes (the value puts and raw copies;
    // a string grows it to exactly its end).
    static uint64_t expandedLength(uint64_t length, uint64_t n);
    static uint64_t sizeof_stringjustchar(const std::string& text) { return text.size(); }

    // Nested buffers: int32 marker 20097655, int64 payload length, the payload.
    int64_t putBuffer(uint64_t position, const std::shared_ptr<Buffer>& other);
    void putBuffer(const std::shared_ptr<Buffer>& other);
    std::shared_ptr<Buffer> getBuffer(uint64_t position);
    std::shared_ptr<Buffer> getBuffer();

    // Whole-buffer operations (never byte-reversed)
    void appendRawBuffer(const std::shared_ptr<Buffer>& other);
    void appendArray(const unsigned char* bytes, uint64_t n);
    void putArray(const unsigned char* bytes, uint64_t n);
    void copyToBuffer(uint64_t position, uint64_t count, const std::shared_ptr<Buffer>& target,
                      uint64_t targetPosition);
    std::shared_ptr<Buffer> clone();
    void vector_copy_to_vector(std::vector<unsigned char>& vector);
    void vector_copy_from_vector(const std::vector<unsigned char>& vector);

    // Text conversion of every allocated byte
    void convertFromAsciiToEbcdic();
    void convertFromEbcdicToAscii();

    // Map records: whole maps written and read at another buffer's cursor. The array-map readers
    // return false after a damaged entry (its key or array record reported), keeping the entries
    // read before it.
    static void putMap_F_2(const std::map<std::string, std::shared_ptr<Array_Float_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    static bool getMap_F_2(std::map<std::string, std::shared_ptr<Array_Float_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    static void putMap_B_2(const std::map<std::string, std::shared_ptr<Array_Bool_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    static bool getMap_B_2(std::map<std::string, std::shared_ptr<Array_Bool_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    static void putMap_I_2(const std::map<std::string, std::shared_ptr<Array_I32_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    static bool getMap_I_2(std::map<std::string, std::shared_ptr<Array_I32_2D>>& map,
                           const std::shared_ptr<Buffer>& buffer);
    // The integer maps: a get answers false (after one report) for a record it rejects, and the
    // map then gains nothing.
    static void put_hash_i64_i64(const std::map<int64_t, int64_t>& map, const std::shared_ptr<Buffer>& buffer);
    static bool get_hash_i64_i64(std::map<int64_t, int64_t>& map, const std::shared_ptr<Buffer>& buffer);
    // The same record's pairs appended in their stored order, without a map to fill: the map
    // made from them is the one that keeps the last pair of a repeated key.
    static bool get_hash_i64_i64(std::vector<std::pair<int64_t, int64_t>>& pairs, const std::shared_ptr<Buffer>& buffer);
    static void put_hash_i32_i32(const std::map<int32_t, int32_t>& map, const std::shared_ptr<Buffer>& buffer);
    static bool get_hash_i32_i32(std::map<int32_t, int32_t>& map, const std::shared_ptr<Buffer>& buffer);

    static const unsigned char ASCII_From_EBCDIC[256];
    static const unsigned char EBCDIC_From_ASCII[256];

    static constexpr int32_t StringMagic = 837449;
    static constexpr int32_t BufferMagic = 20097655;

    std::recursive_mutex m_mutex; // only clone takes it
    unsigned char* m_array = nullptr;
    uint64_t m_arrayLength = 0;
    uint64_t m_position = 0;
    const double m_twoPowMinus24 = 5.9604644775390625e-08;
    const double m_ln16 = 2.772588722239781;
    bool m_swap = false;

private:
    // The float reads and writes that must first grow the array.
    void putFloatIEEE_grow(float v);
    float getFloatIEEE_grow();
};

} // namespace Velmora
