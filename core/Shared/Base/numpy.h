#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Velmora {
namespace numpy {

// NumPy archives (.npz): a ZIP file of stored (uncompressed) NPY 1.0 members, little-endian,
// C order. ZIP64 records are written where a size, an offset or the member count outgrows the
// 32-bit (16-bit) fields, never wrapped values.
//
// npz_save adds one array called `name` (member "<name>.npy") to the archive at `path`. Mode
// "w" creates the archive anew, replacing any file there; mode "a" extends an archive written
// by this writer, or creates it when no file exists. Appending writes the new member where the
// old central directory stood, then the extended directory: earlier members are never read or
// rewritten. A file that cannot be written, a file given to "a" that is not an archive this
// writer can extend, or a bad mode gives false with one report.
bool npz_save(const std::string& path, const std::string& name, const int32_t* data,
              const std::vector<size_t>& shape, const std::string& mode);
bool npz_save(const std::string& path, const std::string& name, const int64_t* data,
              const std::vector<size_t>& shape, const std::string& mode);
bool npz_save(const std::string& path, const std::string& name, const float* data,
              const std::vector<size_t>& shape, const std::string& mode);
bool npz_save(const std::string& path, const std::string& name, const double* data,
              const std::vector<size_t>& shape, const std::string& mode);
// A one-element text array ("<U" dtype); the text is taken as UTF-8.
bool npz_save(const std::string& path, const std::string& name, const std::string& text,
              const std::string& mode);

// One float32 array as a plain NPY 1.0 file (little-endian, C order) at `path`. Mode "w" creates
// the file anew, replacing any file there; no other mode is taken. The product of the shape must
// be the number of values at `data`. A file that cannot be written or a bad mode gives false
// with one report and leaves no partial file.
bool npy_save(const std::string& path, const float* data, const std::vector<size_t>& shape, const std::string& mode);
// The same file for a (rows, width) array whose rows are handed out one at a time: row(r, count)
// gives the row's values and sets count (at most width; the rest of the row is written as 0).
// Rows are written as they come, without a copy of the whole array.
bool npy_save_rows(const std::string& path, size_t rows, size_t width,
                   const std::function<const float*(size_t row, size_t& count)>& row, const std::string& mode);

// ---- shared record code (also for the in-memory codec) --------------------------------------

// The NPY 1.0 header for a "descr" such as "<f4" and a shape: magic, version 1.0, the u16
// dictionary length and the dictionary, padded with spaces so that the header length is a
// multiple of 16 and ended by a line feed. A one-dimensional shape keeps its trailing comma.
std::vector<char> npy_header(const std::string& descr, const std::vector<size_t>& shape);

// ZIP CRC-32 of bytes, continued from crc (0 to start).
uint32_t crc32_update(uint32_t crc, const void* data, uint64_t length);

// One stored member as the ZIP records describe it.
struct ZipMember {
    std::string name;     // member name, e.g. "data_1000.npy"
    uint32_t crc = 0;
    uint64_t size = 0;    // bytes of the member (stored: compressed = uncompressed)
    uint64_t offset = 0;  // position of its local header in the archive
};

// ZIP64 forms are used when a field overflows, or for every record when zip64 is set.
std::vector<char> zip_local_header(const ZipMember& member, bool zip64);
std::vector<char> zip_central_record(const ZipMember& member, bool zip64);
// End records (the ZIP64 end record and locator first when needed) for a directory of
// `entries` records, `directorySize` bytes, starting at `directoryOffset`.
std::vector<char> zip_end_records(uint64_t entries, uint64_t directorySize, uint64_t directoryOffset, bool zip64);

// ---- in-memory archives -----------------------------------------------------------------------

// Appends the array `name` (member "<name>.npy", stored) to an NPZ archive held in memory; an
// empty vector starts a new archive. The vector stays a complete archive after each call and
// earlier members keep their bytes. A vector that does not end in an archive's end record, or
// whose directory lies outside it, is reported and left unchanged (false).
bool add_to_npz(std::vector<char>& npz, const std::string& name, const float* data, const std::vector<size_t>& shape);
bool add_to_npz(std::vector<char>& npz, const std::string& name, const int64_t* data,
                const std::vector<size_t>& shape);
// The same for elements of any NPY "descr" (such as "<i4"), elementBytes each; the typed forms
// above go through it.
bool add_to_npz_raw(std::vector<char>& npz, const std::string& name, const std::string& descr, const void* data,
                    size_t elementBytes, const std::vector<size_t>& shape);

// Type letter of an element type as NPY's "descr" names it: 'f' floating, 'i' signed, 'u'
// unsigned, 'b' bool, '?' anything else.
char map_type(const std::type_info& t);

// The NPY header for int64 ("<i8") or float32 ("<f4") elements of `shape` (at least one dimension).
template <typename T>
std::vector<char> create_npy_header(const std::vector<size_t>& shape);
template <>
std::vector<char> create_npy_header<int64_t>(const std::vector<size_t>& shape);
template <>
std::vector<char> create_npy_header<float>(const std::vector<size_t>& shape);

// Appends the characters of a text, without a terminator.
std::vector<char>& operator+=(std::vector<char>& lhs, const std::string& rhs);
std::vector<char>& operator+=(std::vector<char>& lhs, const char* rhs);

// ---- reading in-memory archives ------------------------------------------------------------------
// Every read failure throws std::runtime_error whose message begins "numpy: "; nothing is logged.
// Sizes and counts read from the bytes are checked against the bytes that are there before any
// allocation, so an archive from a peer cannot make the reader allocate beyond kMaxEntryBytes.

// One array read back: `data` holds exactly num_vals * word_size bytes in stored order. Copies
// share the bytes.
struct NpyArray {
    std::shared_ptr<std::vector<char>> data_holder;
    std::vector<size_t> shape;
    size_t word_size = 0;
    bool fortran_order = false;
    size_t num_vals = 1;

    NpyArray() : data_holder(std::make_shared<std::vector<char>>()) {}
    NpyArray(const std::vector<size_t>& shape_, size_t wordSize, bool fortranOrder);

    // The bytes reinterpreted as the element type the caller expects (the type is not checked).
    template <typename T>
    const T* data() const { return reinterpret_cast<const T*>(data_holder->data()); }
    template <typename T>
    T* data() { return reinterpret_cast<T*>(data_holder->data()); }
    size_t num_bytes() const { return data_holder->size(); }
};

// Arrays of an archive by entry name without its ".npy" ending.
using npz_t = std::map<std::string, NpyArray>;

// Largest entry the reader accepts (uncompressed); a deflated entry may also expand at most
// kMaxInflateRatio times, the most raw deflate can.
constexpr uint64_t kMaxEntryBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxInflateRatio = 1032;

// The end record in the last 22 bytes: entry count, directory size and offset. Archives of
// another disk, with a comment, unequal counts or ZIP64 markers are refused.
void parse_zip_footer(const std::vector<char>& archive, uint16_t& nrecs, size_t& global_header_size,
                      size_t& global_header_offset);

// Reads an NPY 1.0 header at the start of `entry`; returns the offset of the data (10 + dictionary length).
uint16_t parse_npy_header(const std::vector<char>& entry, size_t& word_size, std::vector<size_t>& shape,
                          bool& fortran_order);

// Every entry of an archive (stored or raw-deflated); a name that occurs twice keeps the later array.
npz_t npz_load(const std::vector<char>& archive);

// Test-only: write every record of later archives in ZIP64 form.
void force_zip64(bool on);
bool zip64_forced();

} // namespace numpy
} // namespace Velmora
