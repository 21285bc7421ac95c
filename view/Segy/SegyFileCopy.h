#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

class Segy;

// Byte copies of an open SEG-Y file: every byte before trace 0 exactly as in the input, then
// whole traces (header and samples) in input order, nothing decoded or renumbered. Each copy
// takes what it needs from the reader once, under its lock, and then reads the file by position,
// so it may run on a worker thread. On failure the copy stops with a message naming the file:
// finished output files stay, the one being written is removed. Never more than MaxOpenFiles
// outputs are open at once.
class SegyFileCopy {
public:
    explicit SegyFileCopy(Segy& segy);

    // False when no file is open or its layout is unusable.
    bool ready() const { return m_ready; }

    // The first min(n, trace count) traces into one file.
    bool piece(const std::string& output, int64_t traces);
    // Blocks of BlockTraces traces in file order: block k goes to "<input>_((k + 1) mod n + 1)".
    bool chunks(int n);
    // Whole ensembles (start trace, trace count): ensemble k goes to files[k mod files.size()].
    bool ensembles(const std::vector<int64_t>& starts, const std::vector<int64_t>& counts,
                   const std::vector<std::string>& files);
    // One file "<input>_j" (j from 1) per run; a run reaches the next run's start, the last the end.
    bool runs(const std::vector<int64_t>& starts);

    // The message of the last failure, empty after success.
    std::string m_error;
    // Files written completely by the last call.
    std::vector<std::string> m_written;

    static constexpr int64_t BlockTraces = 100;
    static constexpr int MaxOpenFiles = 256;

private:
    struct Job {
        int file;      // index into the output names
        int64_t first; // trace
        int64_t count; // traces
    };
    // Writes the leading bytes into every named file, then appends each job's traces to its file,
    // in job order, opening at most MaxOpenFiles files at a time (one pass per group).
    bool write(const std::vector<std::string>& files, const std::vector<Job>& jobs);
    bool copyTraces(int input, int output, int64_t first, int64_t count, const std::string& outputName);
    bool fail(const std::string& message);

    bool m_ready = false;
    std::string m_input;
    int64_t m_firstTraceByte = 0;
    int64_t m_bytesPerTrace = 0;
    int64_t m_traceCount = 0;
    std::vector<unsigned char> m_head;
    std::vector<unsigned char> m_buffer;
    Segy& m_segy;
};

} // namespace Velmora
