#pragma once

// Samples of a trace read back from a seismic dataset against the samples written into the file
// it was imported from. The dataset keeps each trace as 16-bit steps of its largest magnitude /
// 32000, truncated, so a sample may be off by one step (with float rounding) and by no more;
// `slack` adds what the writer's own arithmetic may differ by from the test's.

#include "Shared/Arrays/Array_Float_1D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

struct SampleComparison {
    int wrong = 0;      // samples off by more than a step (all of them when the lengths differ)
    int worst = -1;     // the sample furthest off
    double worstError = 0;
    std::string text;   // what is wrong, for a failure message; empty when nothing is

    bool ok() const { return wrong == 0; }
};

inline SampleComparison compareDatasetSamples(const std::shared_ptr<Velmora::Array_Float_1D>& got,
                                              const std::vector<double>& written, double slack = 0)
{
    SampleComparison c;
    if (!got || got->length() != written.size()) {
        c.wrong = static_cast<int>(written.size());
        c.text = "read " + std::to_string(got ? got->length() : 0) + " samples, written " +
                 std::to_string(written.size());
        return c;
    }
    double largest = 0;
    for (double w : written)
        largest = std::max(largest, std::fabs(w));
    const double allowed = largest / 32000.0 * 1.01 + slack; // the step, and the rounding of a float sample
    for (size_t k = 0; k < written.size(); ++k) {
        const double error = std::fabs(double(got->get(static_cast<uint64_t>(k))) - written[k]);
        if (error > allowed)
            ++c.wrong;
        if (error > c.worstError || c.worst < 0) {
            c.worstError = error;
            c.worst = static_cast<int>(k);
        }
    }
    if (c.wrong > 0) {
        std::ostringstream out;
        out << c.wrong << " samples off by more than " << allowed << "; sample " << c.worst << " is "
            << got->get(static_cast<uint64_t>(c.worst)) << ", written " << written[static_cast<size_t>(c.worst)];
        c.text = out.str();
    }
    return c;
}

} // namespace QuandorTest
