#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class CubicArrayInterpolator1D;
class FileWrapper;
class Gather;
class Trace;
class TensorSeismic_Trace;

// The trace store of one dataset: a 1000-byte header, then fixed-length records in import order,
// so that record i lies at 1000 + i x R and a trace is found by its index ("Trace"/"Counter")
// alone. Samples are scaled 16-bit codes. A store is either being created (appends only) or open
// for reading, with one block of consecutive records cached.
class TensorSeismic {
public:
    // Creates a store, replacing any file at the path.
    TensorSeismic(const std::string& path, int32_t format, float sampleInterval, int32_t samplesPerTrace);
    // Opens a store; m_valid is false when its header was refused.
    explicit TensorSeismic(const std::string& path);
    ~TensorSeismic();

    TensorSeismic(const TensorSeismic&) = delete;
    TensorSeismic& operator=(const TensorSeismic&) = delete;

    // Writing
    void saveFileHeader();
    void finishAppendingEnsembles();
    void appendEnsemble(const std::shared_ptr<Gather>& gather);

    // Reading
    bool consective_read(int64_t first, int64_t count);
    bool readTrace(int64_t index, const std::shared_ptr<FileWrapper>& file, const std::shared_ptr<Trace>& trace);
    bool readTrace_consecutive(int64_t index, const std::shared_ptr<Trace>& trace);
    bool readTrace_populate(const std::shared_ptr<Trace>& trace);
    void addSeismic(const std::shared_ptr<Gather>& gather);
    std::shared_ptr<TensorSeismic_Trace> createTensorTrace();
    void populateTensorTraces(const std::vector<std::shared_ptr<TensorSeismic_Trace>>& traces);
    void test_input();

    bool creating() const { return m_interpolator != nullptr; }

    // Decodes a record whose magic has been checked: start time, scale and n codes from byte 100,
    // the samples straight into the trace's array (replaced by one of n samples if its length
    // differs). The record must hold 100 + 2n bytes.
    static bool decodeRecord(const unsigned char* record, int32_t samplesPerTrace, float sampleInterval,
                             const std::shared_ptr<Trace>& trace);

    static constexpr int32_t Magic = 42;
    static constexpr int32_t RecordMagic = 5638299;
    static constexpr int32_t FormatInt16 = 1001;
    static constexpr int32_t FormatFloat = 1000;
    static constexpr int64_t Missing = -999999;

    std::string m_fileName;
    std::recursive_mutex m_mutex;
    int32_t m_version = 1001;
    bool m_valid = false;
    int32_t m_format = FormatInt16;
    int32_t m_bytesPerSample = 2;
    int32_t m_samplesPerTrace = 0;
    float m_sampleInterval = 0;
    std::shared_ptr<Buffer> m_fileHeader;
    int32_t m_numFileHeaderBytes = 1000;
    std::shared_ptr<Array_Float_1D> m_samples;
    std::shared_ptr<Buffer> m_traceBuffer;
    int32_t m_numTraceHeaderBytes = 100;
    int64_t m_totalBytesPerTrace = 0;
    bool m_consecutive = false;
    std::shared_ptr<Buffer> m_consecutive_buffer;
    int64_t m_consecutive_capacity = 0;
    int64_t m_consective_startIndex = -1;
    int64_t m_consective_lastIndex = -1;
    int64_t m_consecutive_count = 0;
    int64_t m_lastReadMilli = 0;
    int64_t m_traceCount = 0;
    // Writing
    std::shared_ptr<Buffer> m_writeBuffer;
    std::shared_ptr<Array_Float_1D> m_resampled;
    std::shared_ptr<CubicArrayInterpolator1D> m_interpolator;
    std::shared_ptr<Buffer> m_gatherBuffer;

private:
    // Fills every output sample from the input with polarity sign applied.
    void resample(const float* input, int64_t m, float sign, float traceInterval);
    // Checks the record magic (reporting as readTrace_populate does) and decodes the record.
    bool populateFrom(const unsigned char* record, uint64_t length, const std::shared_ptr<Trace>& trace);
    // Whether a bad record magic is still to be reported: once per addSeismic.
    bool m_reportBadMagic = true;
};

} // namespace Velmora
