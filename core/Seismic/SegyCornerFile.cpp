/*
 * Turns a grid's four corners and the sizes of its volume into text, once as comma-separated lines
 * for a companion file and once as lines for the volume's text header. write saves exactly the
 * bytes that text returns, and the numbers all go through one printf-style helper. Nothing is
 * cached, so each call reflects the current member values.
 */
#include "Seismic/SegyCornerFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace Velmora {

namespace {

// printf into a string of whatever length the values take (a far coordinate is long in "%f").
template <class... Values>
std::string formatted(const char* pattern, Values... values)
{
    // The first pass only measures. The extra byte holds the terminator that snprintf writes and
    // is dropped again, so a failed measurement yields an empty string.
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    std::string out(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, values...);
    out.pop_back();
    return out;
}

} // namespace

std::string SegyCornerFile::text() const
{
    std::string out;
    int32_t inlineLow = corners[0].inlineNumber, inlineHigh = inlineLow;
    int32_t crosslineLow = corners[0].crossline, crosslineHigh = crosslineLow;
    for (const Corner& c : corners) {
        out += formatted("%d,%d,%f,%f\n", c.inlineNumber, c.crossline, c.x, c.y);
        inlineLow = std::min(inlineLow, c.inlineNumber);
        inlineHigh = std::max(inlineHigh, c.inlineNumber);
        crosslineLow = std::min(crosslineLow, c.crossline);
        crosslineHigh = std::max(crosslineHigh, c.crossline);
    }
    return out + formatted("# %lld traces, inlines %d to %d, crosslines %d to %d, %d samples every %f (ft/m) from %f (ft/m)\n",
                           static_cast<long long>(traces), inlineLow, inlineHigh, crosslineLow, crosslineHigh,
                           samples, spacing, top);
}

std::vector<std::string> SegyCornerFile::textHeaderLines(const std::string& firstLine) const
{
    std::vector<std::string> lines{firstLine, formatted("Output sample spacing %f (ft/m)", spacing),
                                   formatted("Output sample count %d", samples), std::string()};
    for (const Corner& c : corners)
        lines.push_back(formatted("%10d%10d%15f%15f", c.inlineNumber, c.crossline, c.x, c.y));
    return lines;
}

bool SegyCornerFile::write(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::string bytes = text();
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    // errno is kept before fclose, which may overwrite it; the flush above has already brought out
    // most failed writes.
    int error = written ? 0 : errno;
    if (std::fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    // A short write can leave errno at zero, and the caller is promised a reason, so EIO stands
    // in.
    if (!written)
        errno = error != 0 ? error : EIO;
    return written;
}

} // namespace Velmora
