#pragma once

// The velocity the survey-sized models of the window export tests hold, and what segyio reads of
// a volume exported from them: 1500 at the top (elevation 1000), 0.5 more for every unit deeper,
// sampled downward from 1000 every 20.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace QuandorTest {

inline double surveyVelocity(double z) { return 1500.0 + 0.5 * (1000.0 - z); }

struct SurveyVolumeRead {
    int traces = 0;
    int samples = 0;
    // The largest difference of any sample from surveyVelocity at its elevation.
    double worst = -1;
};

inline SurveyVolumeRead readSurveyVolume(const std::string& segy)
{
    const char* script = "import sys, numpy, segyio\n"
                         "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                         "    z = 1000.0 - 20.0 * numpy.arange(len(f.samples))\n"
                         "    want = 1500.0 + 0.5 * (1000.0 - z)\n"
                         "    worst = 0.0\n"
                         "    for t in range(f.tracecount):\n"
                         "        worst = max(worst, float(numpy.max(numpy.abs(f.trace[t] - want))))\n"
                         "    print(f.tracecount, len(f.samples), repr(worst))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, segy}, &status);
    EXPECT_EQ(status, 0) << out;
    SurveyVolumeRead read;
    std::istringstream(out) >> read.traces >> read.samples >> read.worst;
    return read;
}

} // namespace QuandorTest
