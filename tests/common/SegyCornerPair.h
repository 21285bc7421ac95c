#pragma once

// Whether the corner file beside an exported SEG-Y volume ("<file>_gridcsv") belongs to it, as
// segyio reads the volume: the line starting with "#" names the volume's trace count, inline and
// crossline ranges, samples per trace, sample spacing and datum (the text header's first line of
// its own), and each of the four corner lines is a trace of the volume at that rounded position.
// numpy reads the corner lines as a user's script would, skipping the "#" line.

#include "TestSupport.h"

#include <string>

namespace QuandorTest {

// "" when the pair belongs together; otherwise what differs, "; "-separated.
inline std::string cornerPairDifference(const std::string& segy)
{
    static const char* const script = R"(
import re, sys, numpy, segyio
segy = sys.argv[1]
text = open(segy + '_gridcsv').read()
named = [l for l in text.split('\n') if l.startswith('#')]
if len(named) != 1:
    print('%d lines name a volume' % len(named))
    sys.exit(0)
m = re.fullmatch(r'# (\d+) traces, inlines (-?\d+) to (-?\d+), crosslines (-?\d+) to (-?\d+), '
                 r'(\d+) samples every (-?[0-9.]+) \(ft/m\) from (-?[0-9.]+) \(ft/m\)', named[0])
if not m:
    print('unread line: ' + named[0])
    sys.exit(0)
said = [int(v) for v in m.groups()[:6]] + [float(v) for v in m.groups()[6:]]
corners = numpy.loadtxt(segy + '_gridcsv', delimiter=',', ndmin=2)
with segyio.open(segy, ignore_geometry=True) as f:
    il = [h[segyio.TraceField.INLINE_3D] for h in f.header]
    xl = [h[segyio.TraceField.CROSSLINE_3D] for h in f.header]
    header = open(segy, 'rb').read(3200).decode('cp037')
    datum = float(re.findall(r'-?[0-9.]+', header[160:240])[0])
    held = [f.tracecount, min(il), max(il), min(xl), max(xl), len(f.samples),
            f.bin[segyio.BinField.Interval] / 1000.0, datum]
    names = ['traces', 'first inline', 'last inline', 'first crossline', 'last crossline', 'samples',
             'spacing', 'datum']
    out = ['%s %s, the volume %s' % (n, s, h) for n, s, h in zip(names, said, held) if abs(s - h) > 1e-6]
    if corners.shape != (4, 4):
        out.append('corner lines %s' % (corners.shape,))
    else:
        at = {(a, b): t for t, (a, b) in enumerate(zip(il, xl))}
        for c in corners:
            t = at.get((int(c[0]), int(c[1])))
            if t is None:
                out.append('corner %d,%d is no trace' % (c[0], c[1]))
                continue
            h = f.header[t]
            if (h[segyio.TraceField.CDP_X], h[segyio.TraceField.CDP_Y]) != (int(c[2] + 0.5), int(c[3] + 0.5)):
                out.append('corner %d,%d elsewhere' % (c[0], c[1]))
print('; '.join(out))
)";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, segy}, &status);
    if (status != 0)
        return "segyio could not read the pair (status " + std::to_string(status) + "): " + out;
    return out.empty() || out.back() != '\n' ? out : out.substr(0, out.size() - 1);
}

// The volume's trace count and samples per trace as segyio reads them, "<traces> <samples>"; what
// went wrong otherwise.
inline std::string segyioTracesAndSamples(const std::string& segy)
{
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c",
                                        "import sys, segyio\n"
                                        "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                                        "    print(f.tracecount, len(f.samples), end='')\n",
                                        segy},
                                       &status);
    return status == 0 ? out : "segyio could not read the volume (status " + std::to_string(status) + "): " + out;
}

} // namespace QuandorTest
