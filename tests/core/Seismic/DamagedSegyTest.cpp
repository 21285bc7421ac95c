// A damaged SEG-Y file: a small file is truncated and has single bytes overwritten; each damaged
// copy is opened and read in a child process under an address-space limit and a time bound, what
// was read is written as a new file, and that file read and written again must give it byte for
// byte.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The traces of a SEG-Y file read through the default map; null when the reader refused it.
std::shared_ptr<Gather> readAll(const std::filesystem::path& path)
{
    Segy segy;
    segy.setFileName(path.string());
    if (!segy.fileOkay())
        return nullptr;
    auto gather = Gather::instance();
    segy.sequentialEnsemble(gather, defaultMap(), true, true, 0, segy.traceCount(), false);
    return gather;
}

// The file the exporter writes for the gather; empty when it writes none.
Bytes exported(const std::shared_ptr<Gather>& gather, const std::filesystem::path& path)
{
    std::filesystem::remove(path);
    if (!gather || gather->traceCount() == 0)
        return {};
    auto first = gather->getTrace(0, false);
    SegyExporter exporter(defaultMap(), path.string(), static_cast<int32_t>(first->m_samples->m_length),
                          first->m_sampleInterval, {});
    exporter.appendEnsemble(gather);
    return std::filesystem::exists(path) ? fileBytes(path) : Bytes();
}

} // namespace

TEST(DamagedSegy, EveryDamagedCopy)
{
    SegyFixture f;
    f.header = [&f](int t, std::vector<unsigned char>& h) {
        f.put32(h, 8, 500 + t);
        f.put32(h, 12, 20 + t);
    };
    const Bytes file = f.bytes();
    {
        // The intact file is read and written whole, so that the sweep compares real files.
        TempDir dir;
        writeFileBytes(dir / "in.sgy", file);
        const Bytes once = exported(readAll(dir / "in.sgy"), dir / "once.sgy");
        ASSERT_EQ(once.size(), file.size());
    }
    sweepScratch();
    const SweepCheck check = [](const Bytes& input, int64_t) {
        const auto base = sweepScratch() / ("child" + std::to_string(getpid()));
        std::filesystem::create_directories(base);
        writeFileBytes(base / "in.sgy", input);
        const Bytes once = exported(readAll(base / "in.sgy"), base / "once.sgy");
        if (once.empty())
            return std::string();
        const Bytes twice = exported(readAll(base / "once.sgy"), base / "twice.sgy");
        if (twice != once)
            return "the file written from what was read differs when read and written again ("
                   + std::to_string(once.size()) + " and " + std::to_string(twice.size()) + " bytes)";
        return std::string();
    };
    sweepKind({"SEG-Y file", file, check}, {});
}

// A copy cut inside a trace keeps its whole traces and says once where the file ends.
TEST(DamagedSegy, FileCutInsideATrace)
{
    TempDir dir;
    SegyFixture f;
    f.traces = 5;
    f.samplesWord = 400; // 240 + 1600 bytes a trace
    Bytes bytes = f.bytes();
    writeFileBytes(dir / "whole.sgy", bytes);
    bytes.resize(static_cast<size_t>(3600 + 4 * 1840 + 1440));
    writeFileBytes(dir / "cut.sgy", bytes);

    Segy whole;
    const auto wholeOut = capture([&] { whole.setFileName((dir / "whole.sgy").string()); });
    EXPECT_EQ(wholeOut.reports, 0);
    EXPECT_EQ(whole.cutTraceBytes(), 0);
    EXPECT_EQ(whole.cutTraceText(), "");
    EXPECT_EQ(whole.cutTraceReport(), "");

    Segy cut;
    const auto out = capture([&] { cut.setFileName((dir / "cut.sgy").string()); });
    ASSERT_TRUE(cut.fileOkay());
    EXPECT_EQ(cut.traceCount(), 4);
    EXPECT_EQ(cut.cutTraceBytes(), 1440);
    EXPECT_EQ(cut.cutTraceText(), "file ends inside trace 5: 1440 of 1840 bytes");
    // The words every import says it with: what was read and what was not.
    EXPECT_EQ(cut.cutTraceReport(), (dir / "cut.sgy").string()
                                        + " is cut short: file ends inside trace 5: 1440 of 1840 bytes; the 4 whole"
                                          " traces before it are read, the 1440 bytes of trace 5 are not");
    EXPECT_EQ(out.reports, 1) << out.out;
    EXPECT_EQ(out.count("file ends inside trace 5: 1440 of 1840 bytes"), 1) << out.out;

    // The whole traces read as in the intact file.
    const auto a = readAll(dir / "whole.sgy");
    const auto b = readAll(dir / "cut.sgy");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->traceCount(), 4);
    for (int t = 0; t < 4; ++t)
        for (uint64_t k = 0; k < 400; ++k)
            ASSERT_EQ(b->getTrace(t, false)->m_samples->m_data[k], a->getTrace(t, false)->m_samples->m_data[k]);
}
