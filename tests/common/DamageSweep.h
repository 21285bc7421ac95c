#pragma once

// The damaged-record sweep: a valid record made by the system's own writer is truncated and has
// single bytes overwritten, and every damaged copy is read in a child process under an
// address-space limit and a time bound. A child runs the cases one after another; a case that
// ends it (a crash, a hang, a designed fatal end of a reader) is judged by the parent, which goes
// on in a fresh child from the next case. Header-only, like Capture.h: the test main does not
// link the data library.

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

// The fatal ends the record readers give by design: a wrong magic of a bool grid, a map or a store,
// and an array's base block of an unknown version.
inline const std::vector<std::string> kDesignedFatal = {"bad magic", "Bad magic", "Unrecognized version"};

// What writing the object gives: its record as its serialize writes it.
template <class T> Bytes writtenBy(T& object)
{
    auto buffer = Velmora::Buffer::instance(16);
    object.serialize(buffer);
    return written(buffer);
}

// One damage done to a record: cut to `position` bytes, or the byte at `position` set to
// 0x00, to 0xFF, or with every bit inverted.
struct Damage {
    enum Kind { Truncate, Zero, Ones, Invert } kind = Truncate;
    uint64_t position = 0;

    Bytes applyTo(const Bytes& record) const
    {
        if (kind == Truncate)
            return Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(position));
        Bytes copy = record;
        if (position < copy.size()) {
            const unsigned char b = copy[position];
            copy[position] = kind == Zero ? 0x00 : kind == Ones ? 0xFF : static_cast<unsigned char>(~b);
        }
        return copy;
    }

    std::string describe() const
    {
        static const char* const names[] = {"truncated to", "0x00 at", "0xFF at", "inverted at"};
        return std::string(names[kind]) + " byte " + std::to_string(position);
    }
};

// The damages of the sweep: every position of a record up to 512 bytes; of a longer one the
// first 256, the last 64 and 512 others drawn with a fixed seed. A byte that already holds the
// value is not set to it again.
inline std::vector<Damage> damagesOf(const Bytes& record, uint32_t seed = 29)
{
    const uint64_t n = record.size();
    std::vector<uint64_t> positions;
    if (n <= 512) {
        for (uint64_t p = 0; p < n; ++p)
            positions.push_back(p);
    } else {
        for (uint64_t p = 0; p < 256; ++p)
            positions.push_back(p);
        std::vector<uint64_t> middle;
        for (uint64_t p = 256; p < n - 64; ++p)
            middle.push_back(p);
        std::mt19937 random(seed);
        std::shuffle(middle.begin(), middle.end(), random);
        middle.resize(std::min<size_t>(middle.size(), 512));
        std::sort(middle.begin(), middle.end());
        positions.insert(positions.end(), middle.begin(), middle.end());
        for (uint64_t p = n - 64; p < n; ++p)
            positions.push_back(p);
    }
    std::vector<Damage> damages;
    for (uint64_t p : positions) {
        damages.push_back({Damage::Truncate, p});
        if (record[p] != 0x00)
            damages.push_back({Damage::Zero, p});
        if (record[p] != 0xFF)
            damages.push_back({Damage::Ones, p});
        damages.push_back({Damage::Invert, p});
    }
    return damages;
}

// Inside a sweep child: what the running case printed so far (its reports among it), and how
// many reports it made.
inline Captured sweepCaseOutput(int64_t reportsBefore)
{
    std::fflush(stdout);
    std::cout.flush();
    Captured c;
    c.reports = Velmora::Errors::singleton().count() - reportsBefore;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(1, chunk, sizeof chunk, at);
        if (n <= 0)
            break;
        c.out.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    return c;
}

// Reads one input and says what is wrong with the result: empty when nothing is. reportsBefore
// is the report count at the start of the case (for sweepCaseOutput).
using SweepCheck = std::function<std::string(const Bytes& input, int64_t reportsBefore)>;

struct SweepResult {
    size_t cases = 0;
    size_t fatalEnds = 0;             // designed fatal ends (status 1 after an allowed report)
    std::vector<std::string> faults; // one line per faulty case
};

namespace detail {

struct SweepMessage {
    int32_t kind; // 0 started, 1 done, 2 stopping (a fresh child goes on from index)
    int32_t index;
    int32_t faultLength;
};

inline void writeAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

inline bool readAll(int fd, void* data, size_t n)
{
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The last report message in a child's output, "" when it made none.
inline std::string lastMessage(const std::string& out)
{
    const std::string tag = " MESSAGE: ";
    const size_t at = out.rfind(tag);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + tag.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

[[noreturn]] inline void runChild(int pipeFd, size_t first, const std::vector<Bytes>& inputs, const SweepCheck& check,
                                  unsigned timeoutSeconds, uint64_t limitMiB)
{
    limitAddressSpace(limitMiB);
    const int64_t start = Velmora::Errors::singleton().count();
    for (size_t k = first; k < inputs.size(); ++k) {
        // The reporter ends a process at its 101st report: leave room for the next case.
        if (Velmora::Errors::singleton().count() - start > 20) {
            SweepMessage stop{2, static_cast<int32_t>(k), 0};
            writeAll(pipeFd, &stop, sizeof stop);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        std::fflush(stdout);
        std::cout.flush();
        if (ftruncate(1, 0) != 0) {
            // The output is only read back for fatal ends; a failed reset leaves more of it.
        }
        SweepMessage started{0, static_cast<int32_t>(k), 0};
        writeAll(pipeFd, &started, sizeof started);
        std::string fault;
        alarm(timeoutSeconds);
        try {
            fault = check(inputs[k], Velmora::Errors::singleton().count());
        } catch (const std::bad_alloc&) {
            fault = "allocation beyond the limit";
        } catch (const std::exception& e) {
            fault = std::string("exception: ") + e.what();
        } catch (...) {
            fault = "unknown exception";
        }
        alarm(0);
        SweepMessage done{1, static_cast<int32_t>(k), static_cast<int32_t>(fault.size())};
        writeAll(pipeFd, &done, sizeof done);
        writeAll(pipeFd, fault.data(), fault.size());
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace detail

// Runs check on every input, in child processes limited to limitMiB of address space beyond
// their size at the start and to timeoutSeconds per input. A child that ends with status 1
// right after a report whose message is one of fatalMessages ended by design; any other end of
// a child, a check that finds something wrong, and an allocation beyond the limit are faults,
// named with names[k].
inline SweepResult runSweep(const std::vector<Bytes>& inputs, const std::vector<std::string>& names,
                            const SweepCheck& check, const std::vector<std::string>& fatalMessages,
                            unsigned timeoutSeconds = 10, uint64_t limitMiB = 256)
{
    timeoutSeconds *= kSanitizerSlowdown;
    SweepResult result;
    result.cases = inputs.size();
    TempDir dir;
    const std::string outPath = (dir / "child.out").string();
    size_t next = 0;
    while (next < inputs.size()) {
        int fds[2];
        if (pipe(fds) != 0) {
            result.faults.push_back("cannot make a pipe");
            return result;
        }
        std::fflush(nullptr);
        std::cout.flush();
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            result.faults.push_back("cannot fork");
            return result;
        }
        if (pid == 0) {
            close(fds[0]);
            const int out = open(outPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 0600);
            if (out >= 0) {
                dup2(out, 1);
                close(out);
            }
            detail::runChild(fds[1], next, inputs, check, timeoutSeconds, limitMiB);
        }
        close(fds[1]);
        int64_t running = -1;
        size_t resume = inputs.size();
        detail::SweepMessage m{};
        while (detail::readAll(fds[0], &m, sizeof m)) {
            if (m.kind == 0) {
                running = m.index;
            } else if (m.kind == 1) {
                std::string fault(static_cast<size_t>(m.faultLength), '\0');
                if (m.faultLength > 0 && !detail::readAll(fds[0], fault.data(), fault.size()))
                    break;
                if (!fault.empty())
                    result.faults.push_back(names[static_cast<size_t>(m.index)] + ": " + fault);
                running = -1;
            } else {
                resume = static_cast<size_t>(m.index);
            }
        }
        close(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (running < 0) {
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                result.faults.push_back("a sweep child ended between cases");
            next = resume;
            continue;
        }
        const std::string name = names[static_cast<size_t>(running)];
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
            std::string out;
            if (FILE* f = std::fopen(outPath.c_str(), "rb")) {
                char chunk[65536];
                size_t n = 0;
                while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                    out.append(chunk, n);
                std::fclose(f);
            }
            const std::string message = detail::lastMessage(out);
            const bool tooMany = out.find("Too many serious errors") != std::string::npos;
            if (!tooMany && std::find(fatalMessages.begin(), fatalMessages.end(), message) != fatalMessages.end())
                ++result.fatalEnds;
            else
                result.faults.push_back(name + ": the process ended (status 1) after \"" + message + "\""
                                        + (tooMany ? " and too many reports" : ""));
        } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            result.faults.push_back(name + ": no end within " + std::to_string(timeoutSeconds) + " s");
        } else if (WIFSIGNALED(status)) {
            result.faults.push_back(name + ": crashed with signal " + std::to_string(WTERMSIG(status)));
        } else {
            result.faults.push_back(name + ": the process ended with status "
                                    + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
        }
        next = static_cast<size_t>(running) + 1;
    }
    return result;
}

// The sweep of one record: its damaged copies (damagesOf) through runSweep.
inline SweepResult sweepRecord(const Bytes& record, const SweepCheck& check,
                               const std::vector<std::string>& fatalMessages)
{
    std::vector<Bytes> inputs;
    std::vector<std::string> names;
    for (const Damage& d : damagesOf(record)) {
        inputs.push_back(d.applyTo(record));
        names.push_back(d.describe());
    }
    return runSweep(inputs, names, check, fatalMessages);
}

// The faults of a sweep as one text for a test's failure message (the first 20 of them).
inline std::string faultList(const SweepResult& r)
{
    std::string text = std::to_string(r.faults.size()) + " of " + std::to_string(r.cases) + " cases:\n";
    for (size_t i = 0; i < r.faults.size() && i < 20; ++i)
        text += "  " + r.faults[i] + "\n";
    return text;
}

// One record kind of a family: a valid record made by the system's own writer and the check of
// a damaged copy.
struct RecordKind {
    std::string name;
    Bytes record;
    SweepCheck check;
};

// A row of a family's sweep table (a parameter of a value-parameterised test, so that every
// kind runs as its own test): the kind is made when its test runs.
struct SweepRow {
    std::string name;
    std::function<RecordKind()> make;
};

inline std::ostream& operator<<(std::ostream& out, const SweepRow& row)
{
    return out << row.name;
}

inline std::string sweepRowName(const testing::TestParamInfo<SweepRow>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The intact record and every damaged copy of a kind through its check.
inline void sweepKind(const RecordKind& kind, const std::vector<std::string>& designedFatal)
{
    ASSERT_FALSE(kind.record.empty()) << kind.name;
    const SweepResult intact = runSweep({kind.record}, {"intact"}, kind.check, {});
    EXPECT_TRUE(intact.faults.empty()) << kind.name << ": " << faultList(intact);
    const SweepResult r = sweepRecord(kind.record, kind.check, designedFatal);
    EXPECT_TRUE(r.faults.empty()) << kind.name << ": " << faultList(r);
}

// A fixture: exact bytes of one damage, checked once in a sweep child (bounded time and memory).
inline void checkFixture(const std::string& name, const Bytes& bytes, const SweepCheck& check)
{
    const SweepResult r = runSweep({bytes}, {name}, check, {});
    EXPECT_TRUE(r.faults.empty()) << faultList(r);
}

// A folder for the files of sweep children, in memory where the system offers it (/dev/shm):
// cases that replace files by rename would otherwise pay a disk flush each. Made on first use by
// the test process, before any child, and removed by it at its end; each child works in its own
// subfolder.
class SweepScratch {
public:
    SweepScratch() : m_owner(getpid())
    {
        char pattern[] = "/dev/shm/quandor-sweep-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            m_path = made;
        else
            m_path = m_fallback.path();
    }
    ~SweepScratch()
    {
        std::error_code ec;
        if (getpid() == m_owner && m_path != m_fallback.path())
            std::filesystem::remove_all(m_path, ec);
    }
    SweepScratch(const SweepScratch&) = delete;
    SweepScratch& operator=(const SweepScratch&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    TempDir m_fallback;
    pid_t m_owner;
    std::filesystem::path m_path;
};

inline const std::filesystem::path& sweepScratch()
{
    static SweepScratch scratch;
    return scratch.path();
}

// once is what writing a read record gave; it must survive a second read and write unchanged:
// empty when it does, else the fault.
inline std::string stableFrom(const Bytes& once, const std::function<Bytes(const Bytes&)>& readWrite)
{
    const Bytes twice = readWrite(once);
    if (once != twice)
        return "the record written after reading differs when read and written again ("
               + std::to_string(once.size()) + " and " + std::to_string(twice.size()) + " bytes)";
    return {};
}

// read(bytes) reads a record and returns what writing the result gives. The result must survive
// a second read and write unchanged: empty when it does, else the fault.
inline std::string rewriteStable(const Bytes& input, const std::function<Bytes(const Bytes&)>& readWrite)
{
    return stableFrom(readWrite(input), readWrite);
}

// The check of a kind read and written by readWrite: the record written after reading is stable,
// and a copy cut short of the record is reported, not read as whole. An empty input reaches a
// reader as a buffer of zeros (bufferOf): a record of another kind to readers that take those
// silently, so it is not counted as cut.
// With settle, the record written after the first read may still grow once: kinds that carry a
// store, whose getters record their defaults under missing keys, document them on that read; the
// record must then stay as it is.
inline SweepCheck cutReportedCheck(const Bytes& record, const std::function<Bytes(const Bytes&)>& readWrite,
                                   bool settle = false)
{
    return [record, readWrite, settle](const Bytes& input, int64_t before) {
        const Bytes once = readWrite(input);
        const bool cut = !input.empty() && input.size() < record.size()
                         && std::equal(input.begin(), input.end(), record.begin());
        if (cut && Velmora::Errors::singleton().count() == before)
            return "a record cut to " + std::to_string(input.size()) + " of " + std::to_string(record.size())
                   + " bytes read without a report";
        // Without settle this is rewriteStable(input), the input not read a second time.
        return settle ? rewriteStable(once, readWrite) : stableFrom(once, readWrite);
    };
}

// What reading one copy of a record gave: the record written from the object read, whether the
// reader's own flag said the copy was damaged (false for kinds without one), and a fault found
// while using the object ("" when none).
struct ReadBack {
    Bytes written;
    bool flagged = false;
    std::string fault;
};

// Where a kind's record lies: alone in a file, which it must fill (files written from a whole
// buffer are padded with zeros after it), or inside a longer record, where bytes after it belong
// to whatever follows.
enum class RecordPlace { Embedded, File };

// Whether the two hold the same bytes, in the same order or another.
inline bool sameBytesInAnyOrder(const Bytes& a, size_t aLength, const Bytes& b)
{
    if (aLength != b.size() || aLength > a.size())
        return false;
    int64_t counts[256] = {};
    for (size_t i = 0; i < aLength; ++i)
        ++counts[a[i]];
    for (unsigned char c : b)
        if (--counts[c] < 0)
            return false;
    return true;
}

// The check of a kind whose every changed or cut copy either reads as damaged (a report, or the
// reader's flag, which must then come with a report) or reads as exactly what it holds. The
// formats carry no checksum, so a changed value reads as the value stored: what was read must
// then write the copy's own bytes, in its order or another (readers order traces by offset,
// picks by time and named entries by name), or the intact record (a byte the format ignores or
// spells two ways, such as a bool). An embedded record may also read as a whole shorter record
// of the copy's first bytes. Anything else is damage the reader took for a whole record. An
// empty copy stands for a missing file, which readers take silently.
inline SweepCheck damagedOrExactCheck(const Bytes& record, const std::function<ReadBack(const Bytes&)>& read,
                                      RecordPlace place = RecordPlace::Embedded)
{
    return [record, read, place](const Bytes& input, int64_t before) {
        const ReadBack r = read(input);
        if (!r.fault.empty())
            return r.fault;
        const bool reported = Velmora::Errors::singleton().count() > before;
        if (r.flagged && !reported)
            return std::string("flagged as damaged without a report");
        if (reported || r.flagged || input.empty() || r.written == record
            || sameBytesInAnyOrder(input, input.size(), r.written))
            return std::string();
        if (place == RecordPlace::Embedded && r.written.size() < input.size()
            && sameBytesInAnyOrder(input, r.written.size(), r.written))
            return std::string();
        size_t at = 0;
        while (at < r.written.size() && at < input.size() && r.written[at] == input[at])
            ++at;
        return "read as whole, but what was read writes " + std::to_string(r.written.size()) + " bytes unlike the "
               + std::to_string(input.size()) + " read, from byte " + std::to_string(at);
    };
}

// The kind of a record checked by damagedOrExactCheck, its record as the reader leaves it once
// read: readers that order traces by offset, or give short arrays their smallest length, write
// that record from then on.
inline RecordKind settledKind(const std::string& name, const Bytes& written,
                              const std::function<ReadBack(const Bytes&)>& read,
                              RecordPlace place = RecordPlace::Embedded)
{
    const Bytes record = read(written).written;
    return {name, record, damagedOrExactCheck(record, read, place)};
}

// What reading a folder with one damaged file gives: a fault ("" when none), and whether the
// reader itself said the file was refused (a null, invalid or empty result), which counts as
// telling the user as much as a report does.
struct FolderRead {
    std::string fault;
    bool refused = false;
};

// The check of one file of a folder kind: each case starts from a fresh copy of the good folder
// in the child's scratch folder (readers may write lookups or caches beside what they read),
// the damaged copy in place of `file`. read(folder) reads it as the system would. A copy cut
// inside the file's first recordLength bytes (0: the whole file; a file padded after its record
// gives the record's length) must be reported or refused. An empty file is no cut: the file
// layer takes it for a missing one.
inline SweepCheck folderFileCheck(const std::filesystem::path& good, const std::string& file,
                                  const std::function<FolderRead(const std::filesystem::path& folder)>& read,
                                  uint64_t recordLength = 0)
{
    sweepScratch();
    const Bytes whole = readBytes((good / file).string());
    const Bytes record(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                        recordLength > 0 ? std::min<uint64_t>(recordLength, whole.size())
                                                                         : whole.size()));
    return [good, file, read, record](const Bytes& input, int64_t before) {
        const auto folder = sweepScratch() / ("folder" + std::to_string(getpid())) / good.filename();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder.parent_path(), ec);
        std::filesystem::copy(good, folder, std::filesystem::copy_options::recursive, ec);
        if (ec)
            return "cannot copy the good folder: " + ec.message();
        writeBytes((folder / file).string(), input);
        const FolderRead r = read(folder);
        if (!r.fault.empty())
            return r.fault;
        const bool cut = !input.empty() && input.size() < record.size()
                         && std::equal(input.begin(), input.end(), record.begin());
        if (cut && !r.refused && Velmora::Errors::singleton().count() == before)
            return file + " cut to " + std::to_string(input.size()) + " of " + std::to_string(record.size())
                   + " bytes read without a report";
        return std::string();
    };
}

// The kind of one file of a good folder.
inline RecordKind folderFileKind(const std::filesystem::path& good, const std::string& file,
                                 const std::function<FolderRead(const std::filesystem::path& folder)>& read,
                                 uint64_t recordLength = 0)
{
    return {file, readBytes((good / file).string()), folderFileCheck(good, file, read, recordLength)};
}

// A buffer holding the bytes, its cursor at 0; an empty input gives an empty-looking buffer
// (the smallest a Buffer holds, all zeros).
inline std::shared_ptr<Velmora::Buffer> bufferOf(const Bytes& bytes)
{
    if (bytes.empty())
        return Velmora::Buffer::instance(0);
    return std::make_shared<Velmora::Buffer>(bytes.data(), static_cast<uint64_t>(bytes.size()));
}

// The length of the store record in a store file (such files are padded after it).
inline uint64_t storeLength(const std::filesystem::path& file)
{
    const Bytes bytes = readBytes(file.string());
    auto out = Velmora::Buffer::instance(16);
    Velmora::DataStore::instance(bufferOf(bytes), true)->serialize(out);
    return written(out).size();
}

} // namespace QuandorTest
