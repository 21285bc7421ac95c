#pragma once

#include "Shared/Base/DataTypeTools.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class Trace;

// The conversion codes of header words and their names. Built once on first use, read-only after.
class SegyTraceHeaderOperations {
public:
    enum Code : int32_t { None = 0, Coordinate = 1, Elevation = 2, Time = 3, Remainder = 4, Divide = 5 };

    static SegyTraceHeaderOperations& singleton();

    // Name of a code; an unknown code gives the name of None.
    std::string description(int32_t code) const;
    // Code of a name compared exactly, letter case included; an unknown name gives None.
    int32_t operation(const std::string& name) const;
    // The six names in code order.
    std::vector<std::string> list() const;

private:
    SegyTraceHeaderOperations();

    std::map<int32_t, std::string> m_names;
    std::map<std::string, int32_t> m_codes;
};

// One trace-header word of a SEG-Y file and the gather header slot it becomes.
class SegyDictionaryEntry {
public:
    // Valid, default 0.0, parsed, empty names.
    SegyDictionaryEntry();
    // One line of a map file; comment and short lines give an entry that is not parsed, and a
    // line that does not hold ten good fields is reported and not parsed either.
    explicit SegyDictionaryEntry(const std::string& line);
    virtual ~SegyDictionaryEntry();

    // The line of the map file for this entry (fields joined by ", ").
    std::string generateCSV() const;

    // Bytes the word takes in the trace header for a header type: 2 for Int16, else 4.
    static int32_t wordBytes(int32_t headerType);
    // Whether the whole word lies inside the 240-byte trace header.
    bool fitsInHeader() const;

    static constexpr int32_t TraceHeaderBytes = 240;
    static constexpr int32_t Missing = -9999;

    std::string m_tableName;
    std::string m_columnName;
    int32_t m_byte = 0;         // 0-based position in the trace header
    int32_t m_headerType = DataType::Int32;   // DataType code of the word in the file
    int32_t m_databaseType = DataType::Int32; // DataType code of the gather header slot
    int32_t m_conversion = 0;   // SegyTraceHeaderOperations code
    int32_t m_scalar = 0;       // divisor of Remainder and Divide
    bool m_valid = true;
    double m_defaultValue = 0.0;
    int32_t m_azimuthConvention = 0; // 0 cwdeg, 1 cwrad, 2 ccwdeg, 3 ccwrad
    int32_t m_headerSlot = Missing;  // slot in the dictionary of the gather last bound
    bool m_parsed = true;
};

// The editable map from SEG-Y trace-header words to gather header slots. No lock: one thread
// at a time reads or changes it (decoding writes slots and normalised scalars into the entries).
class SegyDictionary {
public:
    SegyDictionary();
    static std::shared_ptr<SegyDictionary> instance();

    // Overwrites every given field (names included) of the entry with the same names, compared
    // without regard to case, or appends a new entry. byte is 0-based.
    std::shared_ptr<SegyDictionaryEntry> add(const std::string& table, const std::string& column, int32_t byte,
                                             int32_t headerType, int32_t databaseType, int32_t scalar,
                                             int32_t conversion);
    bool exists(const std::string& table, const std::string& column) const;
    // Position of the first entry with exactly these names, -9999 when there is none.
    int32_t indexInHeader(const std::string& table, const std::string& column) const;
    // The entry itself; out of range: reported, and a new default entry that is not in the map.
    std::shared_ptr<SegyDictionaryEntry> get(unsigned index);
    void removeAt(unsigned index);
    void clear();
    size_t size() const { return m_entries.size(); }

    bool hasPreStackEntries() const;
    // The pre-stack entries the map lacks, as "Shot PointNumber", in the order of the list:
    // shot and station PointNumber, Easting and Northing.
    std::vector<std::string> missingPreStackEntries() const;
    bool hasPostStackEntries() const;
    void addPrestack();

    // Replaces the entries by those of a map file; a missing file gives an empty map.
    void readCSV(const std::string& path);
    // Writes the comment lines and one line per entry; false (reported) when the file could not
    // be written.
    bool saveCSV(const std::string& path);
    // The 14 comment lines that open every map file.
    static const std::vector<std::string>& commentLines();

    // Binds every entry to the gather's header slots (creating missing ones) and finds the
    // coordinate, elevation and time scalar entries.
    void prepHeaderConnectors(const std::shared_ptr<Gather>& gather);
    // Decodes every entry from the 240 header bytes (in the buffer's byte order) into the trace.
    void populateHeaderData(const std::shared_ptr<Trace>& trace, const std::shared_ptr<Buffer>& header,
                            bool verbose);
    // SEG-Y scalar factor of a scalar word: positive multiplies, negative divides, 0 is 1.
    double getScalar(const std::shared_ptr<SegyDictionaryEntry>& entry, const std::shared_ptr<Buffer>& header);

    // ---- time of the first sample ---------------------------------------------------------------
    // A trace's time zero (ms, negative for pre-trigger) comes from the delay recording time
    // (bytes 109-110), as segyio and Seismic Unix take it, unless the map names another word: a
    // ("Trace", "Time0") entry holds the first-sample time itself, a ("Trace", "LagTimeA") entry
    // the time break after the first sample, so the first sample lies at minus its value. The
    // first such entry of the map wins; a "Time" conversion applies the map's time scalar.
    static constexpr int32_t DelayTimeByte = 108; // 0-based
    static constexpr int32_t LagTimeAByte = 104;  // 0-based
    static constexpr const char* LagTimeAColumn = "LagTimeA";
    std::shared_ptr<SegyDictionaryEntry> timeZeroEntry() const;
    // The first-sample time of the trace whose 240 header bytes (in the buffer's byte order)
    // the pointer shows, with the map's entry (or none: the delay word).
    static double firstSampleTime(const SegyDictionary* map, const Buffer& header);
    // What the first-sample time is read from, for the header map editor.
    static std::string firstSampleSource(const SegyDictionary* map);
    // The header's lag time A (ms) where the map leaves time zero to the delay word, that word is
    // 0 and lag time A is not: the recording delay the map misses. 0 otherwise.
    static int32_t unreadLagTimeA(const SegyDictionary* map, const Buffer& header);
    // The ("Trace", "LagTimeA") entry at its standard place, so that time zero comes from it.
    void addLagTimeA();

    // ---- standard places ----------------------------------------------------------------------
    // The 0-based byte and the word type that the SEG-Y standard gives a column of a table
    // ("Trace" "LagTimeA": 104, Int16); names compared without regard to case. False for a column
    // without one place (line and point numbers lie where each survey puts them).
    static bool standardPlace(const std::string& table, const std::string& column, int32_t& byte,
                              int32_t& headerType);

    std::vector<std::shared_ptr<SegyDictionaryEntry>> m_entries;
    std::shared_ptr<SegyDictionaryEntry> m_coordinateScalar;
    std::shared_ptr<SegyDictionaryEntry> m_elevationScalar;
    std::shared_ptr<SegyDictionaryEntry> m_timeScalar;
    std::string m_fileName;
};

} // namespace Velmora
