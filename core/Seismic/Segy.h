#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class Gather;
class GeometryExtraction;
class Polygon;
class SegyDictionary;
class Table;
class Trace;

// One binary-header value of the header listing, read at construction in the buffer's byte
// order: the 16-bit word sign-extended, or the 32-bit word.
class SegyHeaderValue {
public:
    SegyHeaderValue(const std::string& description, uint32_t byte, int32_t length, const std::shared_ptr<Buffer>& header);
    virtual ~SegyHeaderValue();

    std::string m_description;
    uint32_t m_byte = 0;  // 0-based offset in the binary header
    int32_t m_length = 2; // 4 or 2
    int32_t m_value = 0;
};

// The SEG-Y reader. Opens a file, settles its byte order and trace layout, and reads runs of
// traces into gathers through a header-word map. Its state is public: windows and jobs read the
// layout and listings directly. Every reading operation holds the recursive mutex for its whole
// run, so one reader serves one read at a time; the operations call each other while holding it.
class Segy {
public:
    Segy();
    ~Segy();
    Segy(const Segy&) = delete;
    Segy& operator=(const Segy&) = delete;

    static std::shared_ptr<Segy> instance();

    // ---- opening --------------------------------------------------------------------------------
    bool fileOkay();
    int64_t traceCount();
    void setFileName(const std::string& path);
    // Parses the binary header in the current byte order; true when the format code is 1..9 (or a
    // code of revision 2 in a file marked as such). Settles the trace layout; a revision-2 layout
    // word that cannot hold leaves its message in m_layoutError.
    bool checkHeader();
    // Bytes of a last trace that the file ends inside of (a cut copy), 0 when it ends on a whole
    // trace; the text says which trace and how much of it is there, empty when nothing is cut.
    int64_t cutTraceBytes() const { return m_cutTraceBytes; }
    std::string cutTraceText() const;
    // What every reader that imports the file tells its user of a cut copy: the file, the trace it
    // ends inside, the whole traces before it that are read and the part of that trace that is
    // not; empty when nothing is cut.
    std::string cutTraceReport() const;
    void addHeader(const std::string& description, int byte, int length);
    void clearall();
    // Forgets the file and keeps the message as the error text; reported when asked.
    void error(const std::string& message, bool report);
    std::vector<std::string> ebcdicStringList();

    // ---- reading traces -------------------------------------------------------------------------
    // Replaces the gather's traces by up to count consecutive traces from trace first; returns
    // the gather's trace count, 0 on refusal. The last argument has no effect.
    int sequentialEnsemble(const std::shared_ptr<Gather>& gather, const std::shared_ptr<SegyDictionary>& map,
                           bool readSamples, bool mapHeaders, int64_t first, int64_t count, bool flag);
    // A copy of the 240 header bytes of one trace, in the file's byte order; null when the trace
    // cannot be read.
    std::shared_ptr<Buffer> traceHeader(int64_t index);
    // Re-reads samples and mapped headers of the gather's traces by their ("Trace", "IndexInFile").
    void populateEnsemble(const std::shared_ptr<Gather>& gather, const std::shared_ptr<SegyDictionary>& map);
    // Re-reads the samples of the traces whose ("Trace", "FileID") equals fileID.
    void populateEnsemble(const std::shared_ptr<Gather>& gather, int fileID);
    // Decodes the current trace-data buffer into the trace, its time zero from the current trace
    // header's delay word. The flag has no effect.
    void populateTraceData(const std::shared_ptr<Trace>& trace, bool flag);
    // Reads whole traces (headers and samples, bytes as in the file) into the caller's buffer.
    int fillBuffer(const std::shared_ptr<Buffer>& buffer, int first, int count);

    // ---- listings -------------------------------------------------------------------------------
    // A set stop flag ends the scan before the next trace; the tables then hold no ranges.
    void rangetable_create(int64_t count, const std::atomic<bool>* stop = nullptr);
    std::shared_ptr<Table> rawTraceHeaders(int first, int count, int kind);

    // ---- background read and listeners ----------------------------------------------------------
    // Reads m_threadCount traces from m_threadFirst through m_threadDictionary into a new m_threadGather.
    void thread_read();
    void broadcast();

    // ---- sort-information scan -------------------------------------------------------------------
    void generate_sort_information_prep(bool flag, std::shared_ptr<SegyDictionary> dictionary, bool extractGeometry);
    void generate_sort_information();
    // byteA and byteB are 0-based positions of two int32 words in the trace header.
    void generate_sort_two_headers(int byteA, int byteB);

    // ---- NumPy export ---------------------------------------------------------------------------
    // Archives "<base>_<n>.npz" beside the input; "<base>.csv" names the first archive's header
    // columns, and a later archive whose columns differ (the shot pass after the station pass)
    // gets "<base>_<n>.csv".
    void export_numpz(std::shared_ptr<SegyDictionary> dictionary);

    // ---- subsets -----------------------------------------------------------------------------------
    // Copies the traces whose int32 word at the 0-based byteOffset (0..236) lies in
    // [minimum, maximum] to a new file, byte for byte after every byte before trace 0. An output
    // naming the input is refused; without an open file nothing happens.
    void createFilteredSubset(const std::string& path, int byteOffset, int minimum, int maximum);
    // Copies the traces whose shot and station (mapped through the dictionary) both lie inside
    // the polygon. Nothing is created without a polygon of 3 vertices or a pre-stack map.
    void createSubsetUsingPolygon(std::shared_ptr<SegyDictionary> dictionary, const std::string& path,
                                  std::shared_ptr<Polygon> polygon);
    // Whether the path names the open input file (the same file through any link).
    bool outputIsInput(const std::string& path) const;

    // ---- trace block resampler ------------------------------------------------------------------
    // Reads m_blockCount traces from m_blockStart, resamples each to m_resampleCount samples at
    // m_resampleInterval, and sets the range and (m_scaleToInt16) the int16 codes of the samples.
    void hdf5_read();

    // ---- layout constants -----------------------------------------------------------------------
    static constexpr int64_t TextHeaderBytes = 3200;
    static constexpr int64_t BinaryHeaderBytes = 400;
    static constexpr int64_t FileHeaderBytes = 3600;
    static constexpr int32_t TraceHeaderBytes = 240;
    // Block reads larger than this are made in slices, so that a run of long traces never asks
    // for gigabytes at once.
    static constexpr int64_t MaxBlockBytes = int64_t(256) << 20;
    static constexpr int64_t SortBlockTraces = 20000;
    // The sort scan reads its blocks of SortBlockTraces in pieces of at most this many bytes.
    static constexpr int64_t SortBlockBytes = int64_t(1) << 20;
    static constexpr int64_t TwoHeaderBlockTraces = 100000;
    // The two-header scan reads at most this many bytes of traces at a time: each trace read
    // also holds a sample array, so a count alone would let long traces take gigabytes.
    static constexpr int64_t TwoHeaderBlockBytes = int64_t(16) << 20;
    // The header range scan reads traces up to this length whole, RangeScanBlockBytes of them
    // per read, and longer ones header by header: past about this length a separate read of the
    // header costs less than reading the trace.
    static constexpr int64_t RangeScanWholeTraceBytes = 8192;
    static constexpr int64_t RangeScanBlockBytes = int64_t(1) << 20;
    // Revision-2 binary-header words (offsets in the 400-byte header).
    static constexpr uint64_t ExtendedSamplesOffset = 68;   // uint32, overrides the 16-bit count
    static constexpr uint64_t ExtendedIntervalOffset = 72;  // IEEE double, overrides the 16-bit interval
    static constexpr uint64_t ByteOrderOffset = 96;         // 0x01020304 as the writer stored it
    static constexpr uint64_t RevisionOffset = 300;         // major revision byte
    static constexpr uint64_t ExtendedHeaderCountOffset = 304;
    static constexpr uint64_t TraceExtensionsOffset = 306;  // int32: extra 240-byte headers per trace
    static constexpr uint64_t FirstTraceOffset = 320;       // uint64: file byte of trace 0, 0 = not given
    static constexpr uint64_t TrailerCountOffset = 328;     // int32: 3200-byte records after the traces

    // ---- state ----------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;

    std::vector<std::shared_ptr<SegyHeaderValue>> m_headerValues;
    std::shared_ptr<Table> m_headerTable; // "Header": Description, Byte, Value

    bool m_swap = true; // true: big-endian
    bool m_opened = false;
    std::string m_errorText;
    std::string m_fileName;
    int64_t m_fileSize = 0;
    // Header bytes of every trace record: the standard header and its extensions. Only the first
    // 240 bytes are decoded.
    int64_t m_traceHeaderLength = TraceHeaderBytes;

    std::shared_ptr<Buffer> m_textRaw;      // textual header as read (EBCDIC)
    std::shared_ptr<Buffer> m_textAscii;    // textual header converted to ASCII
    std::shared_ptr<Buffer> m_binaryHeader; // 400 bytes
    std::shared_ptr<Buffer> m_traceHeader;  // header of the current trace
    std::shared_ptr<Buffer> m_traceData;    // samples of the current trace
    std::shared_ptr<Buffer> m_blockBuffer;  // runs of whole traces
    std::shared_ptr<Array_Float_1D> m_sampleArray;

    int32_t m_samplesPerTrace = 0;
    int32_t m_formatCode = 0;
    int32_t m_units = 0;
    float m_sampleInterval = 0.0f; // milliseconds
    int32_t m_bytesPerSample = 4;
    int64_t m_dataBytesPerTrace = 0;
    int64_t m_bytesPerTrace = TraceHeaderBytes;
    int64_t m_traceCount = 0;
    // Extended textual headers after the binary header, and the file byte of trace 0.
    int32_t m_extendedHeaders = 0;
    int64_t m_firstTraceByte = FileHeaderBytes;
    // Revision 2 or later: its layout words are honoured. Marked by the major revision byte or by
    // the byte-order word.
    bool m_revision2 = false;
    int32_t m_traceHeaderExtensions = 0;
    int32_t m_trailerRecords = 0;
    // Extended textual records found up to and including the end stanza when their count is -1
    // (revision 2); -1 when there is no such stanza.
    int32_t m_variableTextRecords = -1;
    std::string m_layoutError;
    int64_t m_cutTraceBytes = 0;

    std::vector<std::function<void()>> m_listeners;

    std::shared_ptr<Table> m_rangeInt16;
    std::shared_ptr<Table> m_rangeInt32;
    std::shared_ptr<Table> m_rangeFloatIBM;
    std::shared_ptr<Table> m_rangeFloatIEEE;

    // Sort-information scan.
    std::shared_ptr<SegyDictionary> m_sortDictionary;
    bool m_extractGeometry = false;
    std::shared_ptr<GeometryExtraction> m_shotGeometry;
    std::shared_ptr<GeometryExtraction> m_stationGeometry;
    std::vector<int64_t> m_shotStart;
    std::vector<int64_t> m_shotTraceCount;
    std::vector<int64_t> m_stationStart;
    std::vector<int64_t> m_stationTraceCount;
    bool m_shotSorted = false;
    bool m_stationSorted = false;
    std::vector<int64_t> m_twoHeaderStart;

    // Background ensemble read.
    std::shared_ptr<Gather> m_threadGather;
    int64_t m_threadFirst = 0;
    int64_t m_threadCount = 0;
    std::shared_ptr<SegyDictionary> m_threadDictionary;
    bool m_normalizeBlock = false;

    // Trace block resampler: inputs, then outputs.
    int64_t m_blockStart = 0;
    int64_t m_blockCount = 0;
    int64_t m_resampleCount = 0;
    float m_resampleInterval = 0.0f;
    bool m_scaleToInt16 = false;
    std::shared_ptr<SegyDictionary> m_blockDictionary;
    std::shared_ptr<Gather> m_blockGather;
    std::vector<float> m_blockSamples;
    std::vector<int16_t> m_blockInt16;
    float m_blockMinimum = 0.0f;
    float m_blockMaximum = 0.0f;

    // Traces per NumPy archive before the export rolls over to the next one. Only tests lower it.
    int64_t m_numpzTraceLimit = 500000;

private:
    // Reads n whole traces from trace first into the block buffer (in slices of at most
    // MaxBlockBytes) and hands each slice to the visitor with its first trace; false when a read failed.
    bool readBlocks(int64_t first, int64_t n,
                    const std::function<void(int64_t sliceFirst, int64_t sliceCount)>& visitor);
    // Reads the header and data of each trace of the gather that accept lets through (all when
    // accept is empty) into the work buffers, found by its index in the file (header slot
    // indexSlot), and hands it to use; a trace whose index or read fails is skipped. Reports
    // and returns false when the file does not open.
    bool readGatherTraces(const std::shared_ptr<Gather>& gather, int32_t indexSlot,
                          const std::function<bool(Trace&)>& accept,
                          const std::function<void(const std::shared_ptr<Trace>&)>& use);
    // Decodes one trace's data bytes (in the file's byte order) into n = samples-per-trace floats.
    void decodeSamples(const unsigned char* bytes, float* out);
    // Decodes one trace's data bytes into the trace and sets its time axis: the interval of the
    // file, and the time zero of the header in m_traceHeader through the map (none: the delay word).
    void decodeTrace(Trace& trace, const unsigned char* bytes, const SegyDictionary* map);
    // The IBM float at a position of a buffer in the file's byte order.
    float ibmAt(const std::shared_ptr<Buffer>& buffer, uint64_t position);
    // Revision 2: counts the extended textual records up to the one that opens with the end stanza.
    int32_t countVariableTextRecords(std::FILE* file);
    // Revision 2: the byte order given by the byte-order word; 1 big-endian, 0 little, -1 none.
    int byteOrderFromWord() const;
    // Revision 2: the layout error that checkHeader cannot see (the first trace's extension count),
    // or the one it left; empty when the layout holds.
    std::string revision2LayoutError(std::FILE* file);
    // Takes the 16-bit reading of the extension count when the 32-bit one leaves no whole trace
    // and the 16-bit one divides the data exactly; otherwise sets the layout error.
    void settleExtensionCount(int64_t dataBytes);
    // The subset frame: copies every byte before trace 0, then hands each block of traces to keep,
    // which marks the traces of a slice to be copied. label names the caller in the printed lines.
    void writeSubset(const std::string& path, const char* label,
                     const std::function<void(const unsigned char* bytes, int64_t sliceFirst, int64_t sliceCount,
                                              std::vector<char>& kept)>& keep);

};

} // namespace Velmora
