#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class SegyDictionary;

// Writes a SEG-Y file: an EBCDIC textual header listing the caller's lines and the header-word
// map, a big-endian binary header, then big-endian traces with IBM-float samples, the mapped
// header words placed where the map says. The constructor writes the file headers; every
// appendEnsemble opens the file, appends the gather's traces and closes it again, so the file
// is complete after each call. When the map has the coordinate (elevation) scalar word, each
// trace's coordinates (elevations) are written at the finest of 1/100, 1/10 and 1 that fits and
// the scalar word says which. Each trace's time zero goes into the delay recording time word
// (bytes 109-110), rounded to whole milliseconds. No lock: one thread uses an exporter at a time.
class SegyExporter {
public:
    SegyExporter(std::shared_ptr<SegyDictionary> map, const std::string& path, int32_t samples, float interval,
                 const std::vector<std::string>& lines);
    ~SegyExporter();

    SegyExporter(const SegyExporter&) = delete;
    SegyExporter& operator=(const SegyExporter&) = delete;

    static std::shared_ptr<SegyExporter> instance(std::shared_ptr<SegyDictionary> map, const std::string& path,
                                                  int32_t samples, float interval,
                                                  const std::vector<std::string>& lines);

    // Appends every trace of the gather; nothing unless ready and the first trace holds exactly
    // the file's samples per trace.
    void appendEnsemble(const std::shared_ptr<Gather>& gather);

    bool ready() const { return m_ready; }
    // The system's error number of the first write that failed (0 while none did): why a file
    // that a caller checks came out short.
    int failure() const { return m_failure; }

    // Whether the interval fits the unsigned 16-bit microsecond word; when not, reports "Bad
    // sample interval <ms> ms for <path>". The constructor applies it; callers that write files
    // beside the SEG-Y apply it first, so that a refused interval leaves no file at all.
    static bool sampleIntervalFits(float interval, const std::string& path);

    static constexpr int32_t TextHeaderBytes = 3200;
    static constexpr int32_t BinaryHeaderBytes = 400;
    static constexpr int32_t TraceHeaderBytes = 240;
    static constexpr int32_t MaxSamples = 65535;

    std::shared_ptr<SegyDictionary> m_map;
    std::string m_path;
    int32_t m_samplesPerTrace = 0;
    float m_sampleInterval = 0.0f; // milliseconds
    bool m_ready = false;
    // Running number of the next trace written; not stored in the file.
    int64_t m_traceCounter = 1;

private:
    void writeFileHeaders(const std::vector<std::string>& lines);
    // An append that cannot reach the file is reported once per exporter: a caller appending
    // thousands of gathers to a vanished file must not run into the report limit.
    void reportAppendFailure(const std::string& message, int line);

    bool m_appendFailureReported = false;
    int m_failure = 0;
    // A coordinate or elevation that fits its word at no scale is reported once per exporter.
    bool m_scaleFailureReported = false;
};

} // namespace Velmora
