/*
 * Maps words of a SEG-Y trace header to named gather header columns and converts each word on the
 * way. Entries come from a CSV file or from add; prepHeaderConnectors must then bind them to a
 * gather, since it finds the slots and scalar entries that populateHeaderData uses for each trace.
 * The time-zero methods work straight from the entries and a header, without that binding. Word
 * positions are 0-based in memory and 1-based in CSV files. Binding and populating both write to
 * the entries, so one map serves one gather at a time.
 */
#include "Seismic/SegyDictionary.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/segydictionary";

// A field holding a leading integer that fits int32; text without one is not a number.
bool parseInt32(const std::string& text, int32_t& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // Overflow is reported through errno, which a successful conversion does not clear, so a
    // leftover ERANGE would refuse a good number.
    errno = 0;
    const long long v = Tools_Strings::strtoll_C(start, &end);
    // Text after the digits is accepted: "73abc" gives 73, while an empty field is refused. The
    // int32 limits are needed because long long holds far larger values.
    if (end == start || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool parseDouble(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double v = Tools_Strings::strtod_C(start, &end);
    // value is written only on success, so the caller's variable keeps its content when the field
    // has no number.
    if (end == start)
        return false;
    value = v;
    return true;
}

// Serves both directions: generateCSV writes these words and the line constructor compares against
// them, so a changed word would no longer match files already saved. Any code other than 0, 1 or 2
// gives "ccwrad".
const char* azimuthWord(int32_t convention)
{
    switch (convention) {
    case 0:
        return "cwdeg";
    case 1:
        return "cwrad";
    case 2:
        return "ccwdeg";
    default:
        return "ccwrad";
    }
}

// The word of `bytes` bytes at `position`, assembled in the buffer's byte order (big-endian when
// the buffer swaps). Bytes beyond the trace header or the buffer read as zeros.
uint32_t readWord(const Buffer& header, int32_t position, int32_t bytes)
{
    unsigned char b[4] = {0, 0, 0, 0};
    const uint64_t limit = std::min<uint64_t>(header.length(), SegyDictionaryEntry::TraceHeaderBytes);
    for (int32_t k = 0; k < bytes; ++k) {
        // A negative position becomes a huge unsigned number and fails the limit test, so nothing
        // before the array is read.
        const uint64_t p = uint64_t(position) + uint64_t(k);
        if (p < limit)
            b[k] = header.m_array[p];
    }
    uint32_t v = 0;
    // Bytes 01 02 give 0x0102 = 258 when the buffer swaps and 0x0201 = 513 when it does not. A
    // two-byte word ends up in the low half of v.
    if (header.m_swap) {
        for (int32_t k = 0; k < bytes; ++k)
            v = (v << 8) | b[k];
    } else {
        for (int32_t k = bytes - 1; k >= 0; --k)
            v = (v << 8) | b[k];
    }
    return v;
}

int32_t readInt32(const Buffer& header, int32_t position)
{
    return static_cast<int32_t>(readWord(header, position, 4));
}

int32_t readInt16(const Buffer& header, int32_t position)
{
    // Narrowing to 16 bits first makes the top bit the sign: big-endian FF F6 reads as -10, where
    // a direct cast of the 32-bit word would give 65526.
    return static_cast<int16_t>(static_cast<uint16_t>(readWord(header, position, 2)));
}

float readIEEE(const Buffer& header, int32_t position)
{
    const uint32_t bits = readWord(header, position, 4);
    float v;
    // The bits are copied, not converted as a number; memcpy does this without breaking the
    // aliasing rules.
    std::memcpy(&v, &bits, 4);
    return v;
}

// IBM words follow the file's byte order like every other word.
float readIBM(const Buffer& header, int32_t position)
{
    return Buffer::floatFromIBM(readWord(header, position, 4));
}

// Nearest integer, halves away from zero, held inside the int32 range.
int32_t roundToInt32(double v)
{
    // NaN fails both limit tests below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    // Each sign has its own form so that halves move away from zero: 2.5 gives floor(3.0) = 3, and
    // -2.5 gives -floor(3.0) = -3.
    const double r = v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
    // The limits are tested while the value is still a double, since casting a value outside int32
    // is undefined.
    if (r >= double(INT32_MAX))
        return INT32_MAX;
    if (r <= double(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace

// ---- SegyTraceHeaderOperations ----------------------------------------------------------------

SegyTraceHeaderOperations::SegyTraceHeaderOperations()
{
    // These names are also the conversion words of CSV files: generateCSV writes them through
    // description, and a line read back is looked up through operation. m_codes is filled from
    // m_names so that the two directions cannot disagree.
    m_names = {{None, "None"},           {Coordinate, "Coordinate"}, {Elevation, "Elevation"},
               {Time, "Time"},           {Remainder, "Remainder"},   {Divide, "Divide"}};
    for (const auto& [code, name] : m_names)
        m_codes[name] = code;
}

SegyTraceHeaderOperations& SegyTraceHeaderOperations::singleton()
{
    // Built on first use; C++ runs this construction once even when several threads arrive
    // together.
    static SegyTraceHeaderOperations operations;
    return operations;
}

std::string SegyTraceHeaderOperations::description(int32_t code) const
{
    const auto it = m_names.find(code);
    // The constructor puts None into the map, so the at call finds it.
    return it != m_names.end() ? it->second : m_names.at(None);
}

int32_t SegyTraceHeaderOperations::operation(const std::string& name) const
{
    const auto it = m_codes.find(name);
    // An unknown name becomes None without a message, and the word is then taken unconverted.
    return it != m_codes.end() ? it->second : int32_t(None);
}

std::vector<std::string> SegyTraceHeaderOperations::list() const
{
    std::vector<std::string> names;
    for (const auto& [code, name] : m_names)
        names.push_back(name);
    return names;
}

// ---- SegyDictionaryEntry ----------------------------------------------------------------------

SegyDictionaryEntry::SegyDictionaryEntry() = default;

// Reads one CSV line. m_parsed stays false for a comment, a short line or a bad one, and readCSV
// keeps only entries where it is true. The checks run on local values first, so a refused line
// leaves the other members as they were initialised.
SegyDictionaryEntry::SegyDictionaryEntry(const std::string& line)
{
    m_parsed = false;
    // Ten fields need nine separators, so a line of nine characters or fewer cannot hold a usable
    // entry. It is skipped without an error message, like a comment.
    if (line.size() <= 9 || line[0] == '#')
        return;

    std::vector<std::string> fields;
    Tools_Strings::splitCSV(line, fields);
    int32_t byte1 = 0;
    int32_t scalar = 0;
    double defaultValue = 0.0;
    // A field that is not a number, or a word outside the header, spoils the whole line.
    if (fields.size() != 10 || !parseInt32(fields[2], byte1) || !parseInt32(fields[6], scalar) ||
        !parseDouble(fields[8], defaultValue) || byte1 < 1 || byte1 > TraceHeaderBytes) {
        Errors::handle("Bad tokens: " + line, __LINE__, kSource);
        return;
    }

    m_tableName = fields[0];
    m_columnName = fields[1];
    // The file counts bytes from 1 and memory from 0: 73 in the file is 72 here, and generateCSV
    // adds the 1 back.
    m_byte = byte1 - 1;
    m_headerType = DataTypeTools::value(fields[3]);
    m_databaseType = DataTypeTools::value(fields[4]);
    m_conversion = SegyTraceHeaderOperations::singleton().operation(fields[5]);
    m_scalar = scalar;
    // Any word other than yes counts as no.
    m_valid = Tools_Strings::compareIgnoreCase(fields[7], "yes");
    m_defaultValue = defaultValue;
    const std::string& azimuth = fields[9];
    // A word that matches none of the four leaves the convention at its initial value.
    for (int32_t code = 0; code < 4; ++code)
        if (azimuth == azimuthWord(code))
            m_azimuthConvention = code;
    m_parsed = true;
}

SegyDictionaryEntry::~SegyDictionaryEntry() = default;

// Writes the ten fields in the order in which the line constructor reads them, so the two must
// change together.
std::string SegyDictionaryEntry::generateCSV() const
{
    const std::string sep = ", ";
    return m_tableName + sep + m_columnName + sep + std::to_string(m_byte + 1) + sep +
           DataTypeTools::description(m_headerType) + sep + DataTypeTools::description(m_databaseType) + sep +
           SegyTraceHeaderOperations::singleton().description(m_conversion) + sep + std::to_string(m_scalar) +
           sep + (m_valid ? "yes" : "no") + sep + Tools_Strings::toStr(m_defaultValue, 6) + sep +
           azimuthWord(m_azimuthConvention);
}

int32_t SegyDictionaryEntry::wordBytes(int32_t headerType)
{
    // The type codes themselves are returned as widths, so this relies on their numeric values
    // being byte counts. Every type but Int16 takes the width of a FloatIEEE word.
    return headerType == DataType::Int16 ? DataType::Int16 : DataType::FloatIEEE;
}

bool SegyDictionaryEntry::fitsInHeader() const
{
    // Tests the word's end as well as its start: a four-byte word must begin at least four bytes
    // before the header ends.
    return m_byte >= 0 && m_byte + wordBytes(m_headerType) <= TraceHeaderBytes;
}

// ---- SegyDictionary ---------------------------------------------------------------------------

SegyDictionary::SegyDictionary() = default;

std::shared_ptr<SegyDictionary> SegyDictionary::instance()
{
    return std::make_shared<SegyDictionary>();
}

// Adds an entry, or overwrites the first one with the same table and column, ignoring case. byte
// is 0-based and is not checked here. An overwritten entry keeps its slot, validity, default value
// and azimuth convention; the stored object is returned, so the caller can set those directly.
std::shared_ptr<SegyDictionaryEntry> SegyDictionary::add(const std::string& table, const std::string& column,
                                                         int32_t byte, int32_t headerType, int32_t databaseType,
                                                         int32_t scalar, int32_t conversion)
{
    std::shared_ptr<SegyDictionaryEntry> entry;
    for (const auto& e : m_entries) {
        if (Tools_Strings::compareIgnoreCase(e->m_tableName, table) &&
            Tools_Strings::compareIgnoreCase(e->m_columnName, column)) {
            entry = e;
            break;
        }
    }
    if (!entry) {
        entry = std::make_shared<SegyDictionaryEntry>();
        m_entries.push_back(entry);
    }
    entry->m_tableName = table;
    entry->m_columnName = column;
    entry->m_byte = byte;
    entry->m_headerType = headerType;
    entry->m_databaseType = databaseType;
    entry->m_scalar = scalar;
    entry->m_conversion = conversion;
    return entry;
}

bool SegyDictionary::exists(const std::string& table, const std::string& column) const
{
    for (const auto& e : m_entries)
        if (Tools_Strings::compareIgnoreCase(e->m_tableName, table) &&
            Tools_Strings::compareIgnoreCase(e->m_columnName, column))
            return true;
    return false;
}

// Compares with exact case, unlike exists and add, so a pair that exists finds can still be
// Missing here. The result is the first match's position and goes stale when an earlier entry is
// removed.
int32_t SegyDictionary::indexInHeader(const std::string& table, const std::string& column) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->m_tableName == table && m_entries[i]->m_columnName == column)
            return static_cast<int32_t>(i);
    return SegyDictionaryEntry::Missing;
}

std::shared_ptr<SegyDictionaryEntry> SegyDictionary::get(unsigned index)
{
    if (index >= m_entries.size()) {
        Errors::handle("bad index", __LINE__, kSource);
        // The caller gets a detached blank entry and not null; changes made to it do not reach the
        // map.
        return std::make_shared<SegyDictionaryEntry>();
    }
    return m_entries[index];
}

void SegyDictionary::removeAt(unsigned index)
{
    // An index past the end is ignored. Entries behind the removed one move down by one.
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + index);
}

void SegyDictionary::clear()
{
    m_entries.clear();
}

bool SegyDictionary::hasPreStackEntries() const
{
    return missingPreStackEntries().empty();
}

// Checks point number, easting and northing for both shot and station, six pairs in all, and
// returns each absent one as table, space, column. An empty result is what hasPreStackEntries
// takes as success.
std::vector<std::string> SegyDictionary::missingPreStackEntries() const
{
    std::vector<std::string> missing;
    for (const std::string* table : {&WG::Shot, &WG::Station})
        for (const std::string* column : {&WG::PointNumber, &WG::Easting, &WG::Northing})
            if (!exists(*table, *column))
                missing.push_back(*table + " " + *column);
    return missing;
}

// Only the presence of the four columns counts, not whether their words fit in the header.
bool SegyDictionary::hasPostStackEntries() const
{
    return exists(WG::Trace, WG::Inline) && exists(WG::Trace, WG::Crossline) && exists(WG::Trace, WG::CdpX) &&
           exists(WG::Trace, WG::CdpY);
}

// Goes through add, so on a filled map it replaces these pairs and leaves other entries alone.
// Slots still have to be bound afterwards with prepHeaderConnectors.
void SegyDictionary::addPrestack()
{
    using Op = SegyTraceHeaderOperations;
    // Bytes are 0-based here; the comments give the standard's 1-based words.
    add(WG::Scalar, WG::ElevationScalar, 68, DataType::Int16, DataType::Int16, 0, Op::None);      // 69-70
    add(WG::Scalar, WG::CoordinateScalar, 70, DataType::Int16, DataType::Int16, 0, Op::None);     // 71-72
    add(WG::Shot, WG::LineNumber, 180, DataType::Int32, DataType::Int32, 1000, Op::Divide);       // 181-184
    add(WG::Shot, WG::PointNumber, 180, DataType::Int32, DataType::Int32, 1000, Op::Remainder);   // 181-184
    add(WG::Shot, WG::PointIndex, 8, DataType::Int32, DataType::Int32, 0, Op::None);              // 9-12
    // Integer words go to a Float64 column because the scalar can make them fractional: 1234567
    // with a coordinate scalar of -100 becomes 12345.67.
    add(WG::Shot, WG::Easting, 72, DataType::Int32, DataType::Float64, 0, Op::Coordinate);        // 73-76
    add(WG::Shot, WG::Northing, 76, DataType::Int32, DataType::Float64, 0, Op::Coordinate);       // 77-80
    add(WG::Shot, WG::Elevation, 44, DataType::Int32, DataType::Float64, 0, Op::Elevation);       // 45-48
    add(WG::Station, WG::LineNumber, 184, DataType::Int32, DataType::Int32, 1000, Op::Divide);    // 185-188
    add(WG::Station, WG::PointNumber, 184, DataType::Int32, DataType::Int32, 1000, Op::Remainder); // 185-188
    add(WG::Station, WG::Easting, 80, DataType::Int32, DataType::Float64, 0, Op::Coordinate);     // 81-84
    add(WG::Station, WG::Northing, 84, DataType::Int32, DataType::Float64, 0, Op::Coordinate);    // 85-88
    add(WG::Station, WG::Elevation, 40, DataType::Int32, DataType::Float64, 0, Op::Elevation);    // 41-44
}

const std::vector<std::string>& SegyDictionary::commentLines()
{
    static const std::vector<std::string> lines = {
        "# Hash means comment!",
        "# Column 1: Table name, should be one of (Trace, Shot, Receiver)",
        "# Column 2: Column name, capitalize the first letter",
        "# Column 3: Byte offset, 1-based",
        "# Column 4: Header type, one of (ibm, ieee, int16, int32)",
        "# Column 5: Database type, one of (float, int32)",
        "# Column 6: Conversion method, one of (none, rem, div, elev, coord, time)",
        "# Column 7: Conversion scalar, used IFF method is rem or div",
        "# Column 8: Is value in header valid? One of (yes, no)",
        "# Column 9: Default value, used IFF not valid",
        "# Column 10: Azimuth definition, used IFF (Trace,Azimuth). One of (cwdeg,ccwrad,cwrad,ccwdeg)",
        "# Example on next line....",
        "# Shot, Easting, 73, int32, float, coord, 1, yes, 0, cwdeg   ",
        "# Hash means comment!",
    };
    return lines;
}

void SegyDictionary::readCSV(const std::string& path)
{
    m_fileName = path;
    // Cleared before the read, so an unreadable file leaves an empty map and not the previous one.
    m_entries.clear();
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false))
        return;
    for (const auto& line : lines) {
        auto entry = std::make_shared<SegyDictionaryEntry>(line);
        // Comments and bad lines drop out here, so the map can be shorter than the file. Repeated
        // pairs are all kept, since this path does not go through add.
        if (entry->m_parsed)
            m_entries.push_back(entry);
    }
}

bool SegyDictionary::saveCSV(const std::string& path)
{
    m_fileName = path;
    // These lines begin with '#', so readCSV passes over them when the saved file is read back.
    std::vector<std::string> lines = commentLines();
    for (const auto& e : m_entries)
        lines.push_back(e->generateCSV());
    return QuandorFileSystem::singleton().ascii_save(path, lines);
}

// Binds the map to one gather by finding each entry's header slot and remembering the scalar
// entries. Call it after the entries change and before populateHeaderData. The scalars are reset
// first, so with a null gather or a map without scalar entries each factor is 1.
void SegyDictionary::prepHeaderConnectors(const std::shared_ptr<Gather>& gather)
{
    m_coordinateScalar.reset();
    m_elevationScalar.reset();
    m_timeScalar.reset();
    if (!gather || !gather->m_dictionary)
        return;
    GatherDictionary& dictionary = *gather->m_dictionary;
    for (const auto& e : m_entries) {
        // The database type is part of the lookup, and populateHeaderData later picks its put call
        // by that same type.
        e->m_headerSlot = dictionary.index(e->m_tableName, e->m_columnName, e->m_databaseType);
        if (e->m_tableName != WG::Scalar)
            continue;
        if (e->m_columnName == WG::CoordinateScalar)
            m_coordinateScalar = e;
        else if (e->m_columnName == WG::ElevationScalar)
            m_elevationScalar = e;
        else if (e->m_columnName == WG::TimeScalar)
            m_timeScalar = e;
    }
}

// Turns a scalar word into a factor: positive multiplies, negative divides and zero means no
// scaling. So 10 gives 10, -100 gives 0.01 and 0 gives 1. A missing entry or header, a start
// outside the header or a type that is not an integer also gives 1.
double SegyDictionary::getScalar(const std::shared_ptr<SegyDictionaryEntry>& entry,
                                 const std::shared_ptr<Buffer>& header)
{
    if (!entry)
        return 1.0;
    if (!header) {
        Errors::handle("bad buff", __LINE__, kSource);
        return 1.0;
    }
    if (entry->m_byte < 0 || entry->m_byte >= SegyDictionaryEntry::TraceHeaderBytes)
        return 1.0;
    int32_t v = 0;
    if (entry->m_headerType == DataType::Int32)
        v = readInt32(*header, entry->m_byte);
    else if (entry->m_headerType == DataType::Int16)
        v = readInt16(*header, entry->m_byte);
    else
        return 1.0;
    if (v > 0)
        return double(v);
    // Converting to double before taking the magnitude keeps the lowest int32 from overflowing.
    if (v < 0)
        return 1.0 / std::fabs(double(v));
    return 1.0;
}

// Picks the entry that supplies the first sample's time. When the map has both columns, the
// earlier entry wins; one whose word runs past the header is passed over.
std::shared_ptr<SegyDictionaryEntry> SegyDictionary::timeZeroEntry() const
{
    for (const auto& e : m_entries)
        if (e->m_tableName == WG::Trace && (e->m_columnName == WG::Time0 || e->m_columnName == LagTimeAColumn)
            && e->fitsInHeader())
            return e;
    return nullptr;
}

// Uses the mapped time-zero entry, or the delay word when the map is null or has no such entry. It
// looks up the time scalar itself, so it works on a map that prepHeaderConnectors has not bound.
double SegyDictionary::firstSampleTime(const SegyDictionary* map, const Buffer& header)
{
    const auto entry = map ? map->timeZeroEntry() : nullptr;
    if (!entry)
        return double(readInt16(header, DelayTimeByte));
    const SegyDictionaryEntry& d = *entry;
    double value = 0.0;
    switch (d.m_headerType) {
    case DataType::Int16:
        value = readInt16(header, d.m_byte);
        break;
    case DataType::FloatIEEE:
        value = readIEEE(header, d.m_byte);
        break;
    case DataType::FloatIBM:
        value = readIBM(header, d.m_byte);
        break;
    default:
        value = readInt32(header, d.m_byte);
        break;
    }
    // Time is the only conversion applied here. A word of 500 with a time scalar of -10 gives 50;
    // a scalar of 0 changes nothing.
    if (d.m_conversion == SegyTraceHeaderOperations::Time) {
        for (const auto& e : map->m_entries)
            if (e->m_tableName == WG::Scalar && e->m_columnName == WG::TimeScalar) {
                int32_t s = e->m_headerType == DataType::Int32 ? readInt32(header, e->m_byte)
                                                                : readInt16(header, e->m_byte);
                value *= s > 0 ? double(s) : s < 0 ? 1.0 / -double(s) : 1.0;
                break;
            }
    }
    // A floating-point word can hold NaN or infinity, which must not become the start of a time
    // axis.
    if (!std::isfinite(value))
        return 0.0;
    // Lag time A counts with the opposite sign: a lag of 100 puts the first sample at -100.
    return d.m_columnName == LagTimeAColumn ? -value : value;
}

// Describes the word that firstSampleTime reads, so both must keep choosing through timeZeroEntry.
std::string SegyDictionary::firstSampleSource(const SegyDictionary* map)
{
    const auto entry = map ? map->timeZeroEntry() : nullptr;
    if (!entry)
        return "delay recording time, bytes 109-110";
    // Bytes are shown 1-based with both ends included: m_byte 180 and a width of 4 give "bytes
    // 181-184".
    const int32_t first = entry->m_byte + 1;
    const std::string bytes =
        "bytes " + std::to_string(first) + "-" + std::to_string(first + SegyDictionaryEntry::wordBytes(entry->m_headerType) - 1);
    if (entry->m_columnName == LagTimeAColumn)
        return "minus lag time A, " + bytes;
    return "Time0, " + bytes;
}

// Returns the lag word only when no time-zero entry is mapped and the delay word is zero, which is
// when firstSampleTime gives 0 and leaves a lag in the header unused. In other cases the result is
// 0.
int32_t SegyDictionary::unreadLagTimeA(const SegyDictionary* map, const Buffer& header)
{
    if (map && map->timeZeroEntry())
        return 0;
    if (readInt16(header, DelayTimeByte) != 0)
        return 0;
    return readInt16(header, LagTimeAByte);
}

// Once this entry is in the map, timeZeroEntry has a match, so unreadLagTimeA returns 0.
// firstSampleTime then gives minus the lag, unless a usable Time0 entry stands earlier.
void SegyDictionary::addLagTimeA()
{
    add(WG::Trace, LagTimeAColumn, LagTimeAByte, DataType::Int16, DataType::Int32, 1, SegyTraceHeaderOperations::None);
}

// Finds the standard position and type of a column, ignoring case. Without a match it returns
// false and leaves byte and headerType untouched.
bool SegyDictionary::standardPlace(const std::string& table, const std::string& column, int32_t& byte,
                                   int32_t& headerType)
{
    struct Place {
        // Held by reference, so the key string must outlive the static table.
        const std::string& table;
        const char* column;
        int32_t byte; // 0-based; the comments give the standard's 1-based words
        int32_t type;
    };
    // Shot PointNumber is at 16 here, while addPrestack takes it from the combined word at 180, so
    // the two give different maps.
    static const Place places[] = {
        {WG::Trace, "Offset", 36, DataType::Int32},            // 37-40
        {WG::Trace, "LagTimeA", LagTimeAByte, DataType::Int16}, // 105-106
        {WG::Trace, "Time0", DelayTimeByte, DataType::Int16},   // 109-110 delay recording time
        {WG::Trace, "Year", 156, DataType::Int16},              // 157-158
        {WG::Trace, "DayOfYear", 158, DataType::Int16},         // 159-160
        {WG::Trace, "Hour", 160, DataType::Int16},              // 161-162
        {WG::Trace, "Minute", 162, DataType::Int16},            // 163-164
        {WG::Trace, "Second", 164, DataType::Int16},            // 165-166
        {WG::Trace, "CdpX", 180, DataType::Int32},              // 181-184
        {WG::Trace, "CdpY", 184, DataType::Int32},              // 185-188
        {WG::Trace, "Inline", 188, DataType::Int32},            // 189-192
        {WG::Trace, "Crossline", 192, DataType::Int32},         // 193-196
        {WG::Scalar, "ElevationScalar", 68, DataType::Int16},   // 69-70
        {WG::Scalar, "CoordinateScalar", 70, DataType::Int16},  // 71-72
        {WG::Scalar, "TimeScalar", 214, DataType::Int16},       // 215-216
        {WG::Shot, "PointNumber", 16, DataType::Int32},         // 17-20 energy source point
        {WG::Shot, "Easting", 72, DataType::Int32},             // 73-76
        {WG::Shot, "Northing", 76, DataType::Int32},            // 77-80
        {WG::Shot, "Elevation", 44, DataType::Int32},           // 45-48 surface elevation at source
        {WG::Shot, "Depth", 48, DataType::Int32},               // 49-52 source depth below surface
        {WG::Shot, "Uphole", 94, DataType::Int16},              // 95-96 uphole time at source
        {WG::Station, "Easting", 80, DataType::Int32},          // 81-84
        {WG::Station, "Northing", 84, DataType::Int32},         // 85-88
        {WG::Station, "Elevation", 40, DataType::Int32},        // 41-44 receiver group elevation
        {WG::Station, "Uphole", 96, DataType::Int16},           // 97-98 uphole time at group
    };
    for (const Place& p : places)
        if (Tools_Strings::compareIgnoreCase(p.table, table) && Tools_Strings::compareIgnoreCase(p.column, column)) {
            byte = p.byte;
            headerType = p.type;
            return true;
        }
    return false;
}

// Takes each entry through three steps: read the word, convert it, store it in the trace's slot.
// prepHeaderConnectors must have bound the entries to the trace's gather first. A null trace or
// header does nothing, and verbose only adds printed lines.
void SegyDictionary::populateHeaderData(const std::shared_ptr<Trace>& trace, const std::shared_ptr<Buffer>& header,
                                        bool verbose)
{
    if (!trace || !header)
        return;
    using Op = SegyTraceHeaderOperations;
    // The factors are read anew from this header because each trace carries its own scalar words.
    const double c = getScalar(m_coordinateScalar, header);
    const double e = getScalar(m_elevationScalar, header);
    const double t = getScalar(m_timeScalar, header);
    const Buffer& h = *header;

    for (const auto& entry : m_entries) {
        SegyDictionaryEntry& d = *entry;
        // Zero would make the integer division and remainder below undefined. The 1 stays in the
        // entry, so a later generateCSV writes it too.
        if (d.m_scalar <= 0)
            d.m_scalar = 1;
        // A word that starts outside the header (possible through add) is never read.
        if (d.m_byte < 0 || d.m_byte >= SegyDictionaryEntry::TraceHeaderBytes)
            continue;

        // Stays zero for a header type that neither branch below handles, and that zero is still
        // stored.
        double value = 0.0;
        if (d.m_headerType == DataType::Int32 || d.m_headerType == DataType::Int16) {
            const int32_t i = d.m_headerType == DataType::Int32 ? readInt32(h, d.m_byte) : readInt16(h, d.m_byte);
            if (verbose)
                Errors::printLine("SegyDictionary::populateHeaderData " + d.m_tableName + " " + d.m_columnName + " " +
                                  std::to_string(d.m_byte) + " " + std::to_string(i));
            switch (d.m_conversion) {
            case Op::Remainder:
                // The remainder takes the word's sign: -12045 with 1000 gives -45, which fits the
                // truncated quotient -12.
                value = double(i % d.m_scalar);
                break;
            case Op::Divide:
                // A floating-point column keeps the fraction, so 1500 by 1000 gives 1.5, while an
                // integer column truncates toward zero and gets 1.
                if (d.m_databaseType == DataType::FloatIEEE || d.m_databaseType == DataType::Float64)
                    value = double(i) / double(d.m_scalar);
                else
                    value = double(i / d.m_scalar);
                break;
            case Op::Coordinate:
                value = i * c;
                break;
            case Op::Elevation:
                value = i * e;
                break;
            case Op::Time:
                value = i * t;
                break;
            default:
                value = double(i);
                break;
            }
        } else if (d.m_headerType == DataType::FloatIEEE || d.m_headerType == DataType::FloatIBM) {
            value = d.m_headerType == DataType::FloatIEEE ? readIEEE(h, d.m_byte) : readIBM(h, d.m_byte);
            // Remainder has no case for floating-point words, which then pass through unchanged.
            switch (d.m_conversion) {
            case Op::Coordinate:
                value *= c;
                break;
            case Op::Elevation:
                value *= e;
                break;
            case Op::Time:
                value *= t;
                break;
            case Op::Divide:
                value /= double(d.m_scalar);
                break;
            default:
                break;
            }
        }

        // An entry never bound to a gather has no slot to store into.
        if (d.m_headerSlot < 0)
            continue;
        if (d.m_databaseType == DataType::Float64 || d.m_databaseType == DataType::FloatIEEE) {
            trace->putHeader_Double(d.m_headerSlot, value);
            if (verbose)
                Errors::printLine("SegyDictionary::populateHeaderData tempDouble " + std::to_string(d.m_headerSlot) +
                                  " " + d.m_tableName + " " + d.m_columnName + " " + Tools_Strings::toStr(value, 6));
        } else if (d.m_databaseType == DataType::Int32) {
            // Scaling can leave a fraction or exceed the range: -12.5 is stored as -13 and 3e9 as
            // INT32_MAX.
            const int32_t stored = roundToInt32(value);
            trace->putHeader_Int32(d.m_headerSlot, stored);
            if (verbose && stored >= 0)
                Errors::printLine("SegyDictionary::populateHeaderData tempDouble " + std::to_string(d.m_headerSlot) +
                                  " " + d.m_tableName + " " + d.m_columnName + " " + std::to_string(stored));
        } else if (d.m_databaseType == DataType::Int64) {
            // Identifiers and file positions past 32 bits; a non-finite word stores 0.
            const bool fits = std::isfinite(value) && std::fabs(value) < 9.2e18;
            // The bound lies just under the int64 limit of about 9.223e18, so llround cannot
            // overflow. A value past it is stored as 0, not held at the limit as an Int32 column's
            // would be.
            trace->putHeader_Int64(d.m_headerSlot, fits ? static_cast<int64_t>(std::llround(value)) : 0);
        }
    }
}

} // namespace Velmora
