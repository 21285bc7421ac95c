// Moveout times and semblance against an independent NumPy evaluation of the same formulas
// (Debian's NumPy through /usr/bin/python3), as the acceptance checks use it.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Velocity/Moveout.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/Semblance.h"

#include "FileContents.h"
#include "TestSupport.h"
#include "ThreadOverride.h"
#include "VelocityFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Compares moveout times and semblance with values that a Python script computes and prints as
// text. The parser reads numbers until the first token that is not one, so stray output shortens
// the list and the size checks catch it. The semblance test also passes data the other way: the
// moved-out rows go through a text file, so both sides work on the same input.
std::vector<double> numbers(const std::string& text)
{
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

} // namespace

TEST(NumpyReference, MoveoutTimesOfBothForms)
{
    // The script prints 2000 numbers, the hyperbolic times first and the anelliptic ones after
    // them. numpy.where evaluates both branches, so numpy.maximum keeps the root away from
    // negative values, and repr prints enough digits to restore each double exactly.
    const std::string script = "import numpy\n"
                               "t = numpy.arange(1000, dtype=numpy.float64)\n"
                               "x, v, e = 1000.0, 2000.0, 0.1\n"
                               "h = 1000*numpy.sqrt(t*t*1e-6 + x*x/(v*v))\n"
                               "t02 = t*t*1e-6\n"
                               "u = t02 + (x*x - 2*e*x**4/((1+2*e)*x*x + t02*v*v + 1e-20))/(v*v)\n"
                               "a = numpy.where(u > 0, 1000*numpy.sqrt(numpy.maximum(u, 0)), 0)\n"
                               "print(' '.join(repr(float(z)) for z in numpy.concatenate((h, a))))\n";
    // Starting at -1 makes the check below fail if no exit status is stored.
    int status = -1;
    const auto ref = numbers(runProgram({"/usr/bin/python3", "-c", script}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ref.size(), 2000u);
    Moveout m(0, 1, 1000);
    m.compute_velocity(true, 1000, 2000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(m.m_inputTimes->m_data[i], ref[static_cast<size_t>(i)], 1e-3) << i;
    auto eta = Array_Float_1D::instance(1000);
    eta->clear(0.1f);
    m.compute_velocity_eta(true, 1000, 2000, eta);
    // The anelliptic times start at index 1000 of the printed list.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(m.m_inputTimes->m_data[i], ref[static_cast<size_t>(1000 + i)], 1e-3) << i;
}

TEST(NumpyReference, SemblanceOfTheMovedOutRows)
{
    ThreadOverride threads(4);
    TempDir dir;
    auto moveout = std::make_shared<Moveout_Array>(0, 4, 400);
    // 2000 is the velocity the synthetic hyperbola was built with, so the events line up and the
    // semblance has a clear peak to compare.
    moveout->gather_ConstantVelocity(hyperbolaGather(), 25, 2000);
    Semblance semblance(0, 4, 400);
    auto out = semblance.compute(moveout, 11);

    const std::string rows = (dir / "rows.txt").string();
    {
        // The inner block closes the stream, and so flushes the file, before Python opens it.
        std::ofstream f(rows);
        // Nine significant digits are enough to restore a float exactly from text.
        f.precision(9);
        for (int r = 0; r < moveout->m_outputCount; ++r) {
            f << moveout->m_outputMute->get(r);
            for (int j = 0; j < 400; ++j)
                f << " " << moveout->m_outputTraces->m_data[r][j];
            f << "\n";
        }
    }
    // Column 0 of the file is the mute index and the rest are samples; samples before the mute
    // count neither in the sums nor in the fold. With h = 5 the window runs from j - 6 to j + 6,
    // cut at the ends of the trace, and a fold below 10 at j gives 0.
    const std::string script = "import numpy,sys\n"
                               "d = numpy.loadtxt(sys.argv[1], ndmin=2)\n"
                               "mute = d[:,0].astype(int); a = d[:,1:]; n = a.shape[1]; h = 11//2\n"
                               "live = numpy.arange(n)[None,:] >= mute[:,None]\n"
                               "a = numpy.where(live, a, 0)\n"
                               "s = a.sum(0); s2 = (a*a).sum(0); fold = live.sum(0)\n"
                               "out = []\n"
                               "for j in range(n):\n"
                               "    lo = max(j-h-1, 0); hi = min(j+h+1, n-1)\n"
                               "    k = numpy.arange(lo, hi+1); k = k[fold[k] > 0.5]\n"
                               "    num = (s[k]**2).sum(); den = s2[k].sum()\n"
                               "    out.append(num/den if fold[j] >= 10 and den > 1e-10 else 0.0)\n"
                               "print(' '.join(repr(float(z)) for z in out))\n";
    int status = -1;
    const auto ref = numbers(runProgram({"/usr/bin/python3", "-c", script, rows}, &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ref.size(), 400u);
    int nonZero = 0;
    for (int j = 0; j < 400; ++j) {
        const double r = ref[static_cast<size_t>(j)];
        // Identical traces give a semblance equal to their number, so values can be well above 1;
        // the tolerance is relative there and absolute below 1.
        ASSERT_NEAR(out->m_data[j], r, 1e-3 * std::max(1.0, std::fabs(r))) << j;
        nonZero += r > 0 ? 1 : 0;
    }
    // Guards against a pass in which both sides are zero nearly everywhere.
    EXPECT_GT(nonZero, 20);
}
