// How the stand-in picking service picks: the Akaike onset of each row, checked against the same
// criterion computed independently with numpy, and carried into its prediction replies.
#include "SorvaneStandIn.h"

#include "Shared/Base/numpy.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Rows of noise with an arrival at a drawn sample (and one without energy, one too short), each
// with the onset numpy finds: the energy rise where the amplitude first reaches half the largest,
// the AIC least over the samples from the start to n // 20 past it, both stretches 2 samples long
// at least.
const char* const kScript = R"(
import numpy as np
rng = np.random.default_rng(7)
def onset(x):
    x = x.astype(np.float64)
    n = len(x)
    if n < 5: return 0
    largest = np.abs(x).max()
    if not largest > 0: return 0
    rise = int(np.argmax(np.abs(x) >= 0.5 * largest))
    x = x[:min(n, max(rise + n // 20, 5))]
    n = len(x)
    k = np.arange(2, n - 1)
    s1, s2 = np.cumsum(x), np.cumsum(x * x)
    v1 = s2[k - 1] / k - (s1[k - 1] / k) ** 2
    v2 = (s2[-1] - s2[k - 1]) / (n - k) - ((s1[-1] - s1[k - 1]) / (n - k)) ** 2
    a = k * np.log(np.maximum(v1, 1e-30)) + (n - k - 1) * np.log(np.maximum(v2, 1e-30))
    return int(k[np.argmin(a)])
rows = []
for n, at, noise in [(400, 120, 0.05), (400, 300, 0.2), (2048, 900, 0.01), (200, 60, 0.1), (120, 40, 0.2)]:
    t = np.arange(n) - at
    x = noise * rng.standard_normal(n) + np.where(t >= 0, np.exp(-np.maximum(t, 0) / 40.0) * np.sin(2 * np.pi * t / 25.0), 0)
    rows.append(x.astype(np.float32))
rows.append(np.zeros(100, np.float32))
rows.append(np.array([1, 2, 0, 5], np.float32))
for x in rows:
    print(onset(x), len(x), ' '.join(repr(float(v)) for v in x))
)";

struct Row {
    int onset = -1;
    std::vector<float> samples;
};

std::vector<Row> referenceRows()
{
    int status = -1;
    std::istringstream out(QuandorTest::runProgram({"/usr/bin/python3", "-c", kScript}, &status));
    EXPECT_EQ(status, 0);
    std::vector<Row> rows;
    for (std::string line; std::getline(out, line);) {
        std::istringstream fields(line);
        Row row;
        size_t n = 0;
        fields >> row.onset >> n;
        row.samples.resize(n);
        for (float& v : row.samples)
            fields >> v;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(SorvaneStandInPick, AkaikeOnsetIsNumpysAndRepliesCarryIt)
{
    const std::vector<Row> rows = referenceRows();
    ASSERT_EQ(rows.size(), 7u);
    // The drawn arrivals (120, 300, 900, 60, 40) are found within five samples by the criterion.
    const int arrivals[] = {120, 300, 900, 60, 40};
    for (size_t r = 0; r < rows.size(); ++r) {
        const float onset = SorvaneStandIn::akaikeOnset(rows[r].samples.data(), rows[r].samples.size());
        EXPECT_EQ(onset, float(rows[r].onset)) << "row " << r;
        if (r < 5) {
            EXPECT_NEAR(onset, arrivals[r], 5) << "row " << r;
        }
    }

    // A predict archive of the first row twice: the reply predicts its onset for both counters.
    SorvaneStandIn::Options options;
    options.method = SorvaneStandIn::PickMethod::AkaikeOnset;
    const std::vector<float>& x = rows[0].samples;
    std::vector<float> matrix(x);
    matrix.insert(matrix.end(), x.begin(), x.end());
    std::vector<int64_t> counters = {4, 9};
    std::vector<char> request;
    numpy::add_to_npz(request, "trace", matrix.data(), {2, x.size()});
    numpy::add_to_npz(request, "counter", counters.data(), {2});
    const numpy::npz_t reply = numpy::npz_load(
        SorvaneStandIn::predictionReply(request, SorvaneStandIn::WorkerMode::Normal, options));
    const numpy::NpyArray& predictions = reply.at("predictions");
    ASSERT_EQ(predictions.num_vals, 2u);
    EXPECT_EQ(predictions.data<float>()[0], float(rows[0].onset));
    EXPECT_EQ(predictions.data<float>()[1], float(rows[0].onset));
    EXPECT_EQ(std::vector<int64_t>(reply.at("counters").data<int64_t>(), reply.at("counters").data<int64_t>() + 2),
              counters);
}
