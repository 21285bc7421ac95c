/*
 * Each public copy method only plans: it lists output names and jobs, where a job is a run of
 * traces bound for one file. The shared write() then carries out the plan with POSIX calls, and
 * copyTraces moves the bytes. The constructor copies the layout and the leading bytes from the
 * reader, and nothing is written unless that succeeded. Failures pass through fail(), which
 * records the message and gives the false that ends the copy.
 */
#include "Segy/SegyFileCopy.h"

#include "Seismic/Segy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace Velmora {

namespace {

// Copies move whole traces in reads of about this size.
constexpr int64_t kCopyBytes = int64_t(4) << 20;

// Reads exactly count bytes or fails. A read may return fewer bytes than asked, so it loops; an
// interrupted call is repeated, and reaching the end of the file early counts as failure. pread
// leaves the descriptor's own position alone.
bool readAt(int fd, unsigned char* bytes, size_t count, int64_t position)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, bytes, count, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
        position += n;
    }
    return true;
}

// Continues from the descriptor's current position, which is why the leading bytes and then each
// job's traces follow one another in the output.
bool writeAll(int fd, const unsigned char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

SegyFileCopy::SegyFileCopy(Segy& segy) : m_segy(segy)
{
    // Held while the fields are copied, so name, layout and trace count belong to the same open
    // file.
    std::lock_guard<std::recursive_mutex> lock(segy.m_mutex);
    if (!segy.m_opened || segy.m_fileName.empty() || segy.m_bytesPerTrace <= 0 || segy.m_firstTraceByte < 0)
        return;
    m_input = segy.m_fileName;
    m_firstTraceByte = segy.m_firstTraceByte;
    m_bytesPerTrace = segy.m_bytesPerTrace;
    m_traceCount = segy.m_traceCount;
    m_head.resize(static_cast<size_t>(m_firstTraceByte));
    const int fd = ::open(m_input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Stays false on every earlier return, so write() refuses to run without the complete leading
    // bytes.
    m_ready = readAt(fd, m_head.data(), m_head.size(), 0);
    ::close(fd);
}

// Always returns false, so a caller can report and leave in one statement.
bool SegyFileCopy::fail(const std::string& message)
{
    m_error = message;
    std::cout << "SegyFileCopy " << message << std::endl;
    return false;
}

bool SegyFileCopy::piece(const std::string& output, int64_t traces)
{
    // A negative request becomes 0 and gives a file with the leading bytes only; a request past
    // the end gives all the traces.
    const int64_t n = std::clamp<int64_t>(traces, 0, m_traceCount);
    return write({output}, {{0, 0, n}});
}

bool SegyFileCopy::chunks(int n)
{
    if (n <= 0)
        return fail("no chunks");
    std::vector<std::string> files;
    for (int i = 1; i <= n; ++i)
        files.push_back(m_input + "_" + std::to_string(i));
    std::vector<Job> jobs;
    int64_t block = 0;
    // With n = 3 and 250 traces, traces 0-99 go to "_2", 100-199 to "_3" and the last 50 to "_1".
    for (int64_t first = 0; first < m_traceCount; first += BlockTraces, ++block)
        jobs.push_back({static_cast<int>((block + 1) % n), first, std::min(BlockTraces, m_traceCount - first)});
    return write(files, jobs);
}

bool SegyFileCopy::ensembles(const std::vector<int64_t>& starts, const std::vector<int64_t>& counts,
                             const std::vector<std::string>& files)
{
    if (files.empty() || starts.size() != counts.size())
        return fail("no output files");
    std::vector<Job> jobs;
    for (size_t k = 0; k < starts.size(); ++k) {
        // Each ensemble is read at its own start; one that does not lie inside the file is named
        // once and never copies other traces in its place.
        if (starts[k] < 0 || counts[k] < 0 || starts[k] + counts[k] > m_traceCount) {
            std::cout << "SegyFileCopy::ensembles bad offset " << starts[k] << std::endl;
            continue;
        }
        // The file follows from k, not from the number of accepted jobs, so a skipped ensemble
        // does not move the later ones to other files.
        jobs.push_back({static_cast<int>(k % files.size()), starts[k], counts[k]});
    }
    return write(files, jobs);
}

bool SegyFileCopy::runs(const std::vector<int64_t>& starts)
{
    std::vector<std::string> files;
    std::vector<Job> jobs;
    for (size_t j = 0; j < starts.size(); ++j) {
        // With starts 0 and 300 in a file of 1000 traces, "_1" gets traces 0-299 and "_2" gets
        // 300-999. If the next start is lower than this one, the count becomes 0 and the file
        // holds the leading bytes only.
        const int64_t end = j + 1 < starts.size() ? starts[j + 1] : m_traceCount;
        files.push_back(m_input + "_" + std::to_string(j + 1));
        jobs.push_back({static_cast<int>(j), starts[j], std::max<int64_t>(0, end - starts[j])});
    }
    return write(files, jobs);
}

bool SegyFileCopy::write(const std::vector<std::string>& files, const std::vector<Job>& jobs)
{
    m_error.clear();
    m_written.clear();
    if (!m_ready)
        return fail("no SEG-Y file is open");
    // All names are checked before any file is opened, since opening with O_TRUNC would empty the
    // input.
    for (const auto& name : files)
        if (m_segy.outputIsInput(name))
            return fail("The output " + name + " is the input file");

    const int input = ::open(m_input.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return fail("Cannot open " + m_input);
    bool ok = true;
    // 300 outputs take two passes, files 0-255 and then 256-299. Each pass goes through the whole
    // job list and skips jobs for files outside its group, which keeps the job order within each
    // file.
    for (size_t group = 0; group < files.size() && ok; group += MaxOpenFiles) {
        const size_t end = std::min(files.size(), group + MaxOpenFiles);
        std::vector<int> open(end - group, -1);
        for (size_t i = group; i < end && ok; ++i) {
            const int fd = ::open(files[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            open[i - group] = fd;
            if (fd < 0)
                ok = fail("Cannot create " + files[i]);
            else if (!writeAll(fd, m_head.data(), m_head.size()))
                ok = fail("Cannot write " + files[i]);
        }
        for (const Job& job : jobs) {
            if (!ok)
                break;
            if (job.file < static_cast<int>(group) || job.file >= static_cast<int>(end))
                continue;
            ok = copyTraces(input, open[static_cast<size_t>(job.file) - group], job.first, job.count, files[job.file]);
        }
        for (size_t i = group; i < end; ++i) {
            const int fd = open[i - group];
            if (fd < 0)
                continue;
            // A write error may show up only at close, so a file counts as written only after
            // that. The test of ok keeps the first failure's message.
            if (::close(fd) != 0 && ok)
                ok = fail("Cannot write " + files[i]);
            // The unfinished files of a failed group go; the finished groups stay.
            if (ok)
                m_written.push_back(files[i]);
            else
                ::unlink(files[i].c_str());
        }
    }
    ::close(input);
    return ok;
}

bool SegyFileCopy::copyTraces(int input, int output, int64_t first, int64_t count, const std::string& outputName)
{
    // Whole traces per read: at 4240 bytes a trace, 4194304 / 4240 gives 989. The minimum of 1
    // lets a trace larger than the read size still be copied.
    const int64_t perRead = std::max<int64_t>(1, kCopyBytes / m_bytesPerTrace);
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(perRead, count - done);
        const auto bytes = static_cast<size_t>(n * m_bytesPerTrace);
        // The buffer only grows and is kept between jobs, so many small jobs do not each allocate.
        if (m_buffer.size() < bytes)
            m_buffer.resize(bytes);
        if (!readAt(input, m_buffer.data(), bytes, m_firstTraceByte + (first + done) * m_bytesPerTrace))
            return fail("Cannot read " + m_input);
        if (!writeAll(output, m_buffer.data(), bytes))
            return fail("Cannot write " + outputName);
        done += n;
    }
    return true;
}

} // namespace Velmora
