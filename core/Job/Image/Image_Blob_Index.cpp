/*
 * Walks the axis once in the constructor, placing each blob from the end of the one before it and
 * appending its bounds through add(), so the four vectors stay parallel and m_blobCount is their
 * length.
 */
#include "Job/Image/Image_Blob_Index.h"

#include "Imaging/ImagingPrint.h"

namespace Velmora {

Image_Blob_Index::Image_Blob_Index(int32_t N, int32_t b, int32_t c)
    : Num(N)
    , m_blobLength(c)
    , m_overlap(b)
{
    const int32_t last = N - 1;
    if (last <= 0)
        return;
    if (c <= 2 * b) {
        add(0, last, 0, last);
        return;
    }
    int32_t d = 0;
    while (true) {
        // The last blob absorbs a remainder of up to 49 indices.
        const int32_t e = (last - (d + c - 1) > 49) ? d + c - 1 : last;
        const int32_t start = d <= 0 ? 0 : d + b;
        const int32_t end = e < last ? e - b : last;
        add(d, e, start, end);
        if (e >= last)
            return;
        // Stepping back by 2b makes the next analysis range start at e − b + 1, one past this
        // one's end: N = 500, b = 1, c = 200 gives 0–198, 199–396 and 397–499.
        d = e + 1 - 2 * b;
        if (d >= last)
            return;
    }
}

void Image_Blob_Index::add(int32_t first, int32_t last, int32_t analysisFirst, int32_t analysisLast)
{
    blob_min.push_back(first);
    blob_max.push_back(last);
    min_analysis_index.push_back(analysisFirst);
    max_analysis_index.push_back(analysisLast);
    ++m_blobCount;
    imaging_print("Image_Blob_Index ", " blob_min ", first, " blob_max ", last, " Num ", Num, " min_analysis_index ",
                  analysisFirst, " max_analysis_index ", analysisLast);
}

} // namespace Velmora
