// The SEG-Y window's byte-copy exports on a 250,000-trace × 1000-sample file (about 1.06 GB),
// each driven through its slot with its dialog answered, beside a plain copy of the same number
// of bytes in 4 MiB blocks in the same run: "Export small portion" of 100,000 traces, 4 equal
// segments, 4 shot-ordered chunks (500 traces per shot) and the two-header split (one file per
// shot). One untimed pass first, so that every copy reads from the page cache. Figures: MB/s of
// bytes written, the ratio to the block copy (target at least 0.8) and the resident peak of each
// export (target below 300 MiB).

#include "Segy/SegyWidget.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kTraces = 250000;
constexpr int kSamples = 1000;
constexpr int64_t kTraceBytes = 240 + 4 * kSamples;

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = QuandorBench::folder().file("exports.sgy");
        QuandorBench::writeSegyBenchFile(p, kTraces, kSamples, 500, 0);
        QuandorBench::warmFile(p);
        return p;
    }();
    return path;
}

SegyWidget& window()
{
    static SegyWidget* w = [] {
        auto* widget = new SegyWidget(false, false);
        widget->m_segy->setFileName(inputFile());
        widget->m_dictionary->addPrestack();
        return widget;
    }();
    return *w;
}

void clickOk(QWidget* dialog)
{
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->text().remove('&') == "OK") {
            button->click();
            return;
        }
}

QuandorBench::ModalAnswers::Step fill(QStringList texts)
{
    return [texts](QWidget* dialog) {
        const auto edits = dialog->findChildren<QLineEdit*>();
        for (int i = 0; i < texts.size() && i < edits.size(); ++i)
            edits[i]->setText(texts[i]);
        clickOk(dialog);
    };
}

QuandorBench::ModalAnswers::Step chunks(int n)
{
    return [n](QWidget* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            input->setIntValue(n);
            input->accept();
        }
    };
}

// The plain side: the same number of bytes copied from the input in 4 MiB blocks.
void blockCopy(int64_t bytes, const std::string& out)
{
    std::ifstream in(inputFile(), std::ios::binary);
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    std::vector<char> block(size_t(4) << 20);
    for (int64_t done = 0; done < bytes;) {
        const auto n = static_cast<std::streamsize>(std::min<int64_t>(static_cast<int64_t>(block.size()), bytes - done));
        in.read(block.data(), n);
        o.write(block.data(), n);
        done += n;
    }
}

void removeOutputs()
{
    const fs::path folder = fs::path(inputFile()).parent_path();
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path() != inputFile())
            fs::remove(e.path());
}

// Runs the export and the block copy of the same bytes side by side, best of three each.
void sideBySide(benchmark::State& state, int64_t bytes, const std::function<void()>& exportRun)
{
    const std::string plain = QuandorBench::folder().file("plain.bin");
    double exportSeconds = 0, plainSeconds = 0, peak = 0;
    for (auto _ : state) {
        exportSeconds = QuandorBench::bestOfThree(state, [&] {
            removeOutputs();
            QuandorBench::resetResidentPeak();
            const double s = QuandorBench::secondsOf(exportRun);
            peak = std::max(peak, QuandorBench::statusMegabytes("VmHWM"));
            return s;
        });
        double best = 1e300;
        for (int r = 0; r < 3; ++r)
            best = std::min(best, QuandorBench::secondsOf([&] { blockCopy(bytes, plain); }));
        plainSeconds = best;
    }
    removeOutputs();
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["MB/s"] = mb / exportSeconds;
    state.counters["block_MB/s"] = mb / plainSeconds;
    state.counters["ratio"] = plainSeconds / exportSeconds;
    state.counters["peak_MiB"] = peak;
    state.counters["load1"] = QuandorBench::load1();
}

void BM_SmallPortion(benchmark::State& state)
{
    const int64_t bytes = 3600 + 100000 * kTraceBytes;
    const std::string out = QuandorBench::folder().file("piece.sgy");
    sideBySide(state, bytes, [&] {
        QuandorBench::ModalAnswers answers({fill({QString::fromStdString(out), "100000"})});
        window().exportPiece();
    });
}

void BM_EqualSegments(benchmark::State& state)
{
    sideBySide(state, 4 * 3600 + kTraces * kTraceBytes, [&] {
        QuandorBench::ModalAnswers answers({chunks(4)});
        window().exportChunks();
    });
}

void BM_ShotChunks(benchmark::State& state)
{
    sideBySide(state, 4 * 3600 + kTraces * kTraceBytes, [&] {
        QuandorBench::ModalAnswers answers({chunks(4)});
        window().exportShotChunks();
    });
}

void BM_TwoHeaders(benchmark::State& state)
{
    sideBySide(state, 500 * 3600 + kTraces * kTraceBytes, [&] {
        QuandorBench::ModalAnswers answers({fill({})});
        window().export_two_header();
    });
}

void warm(benchmark::State& state)
{
    for (auto _ : state)
        QuandorBench::warmFile(inputFile());
}

} // namespace

BENCHMARK(warm)->Iterations(1);
BENCHMARK(BM_SmallPortion)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualSegments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShotChunks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHeaders)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
