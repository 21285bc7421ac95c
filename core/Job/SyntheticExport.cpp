/*
 * Builds a synthetic 3D survey shot by shot and writes picks, shots and receivers to binary files,
 * with GLI text and SEG-Y on request. run reads the options, derives the layout and then loops
 * over chunks, shot lines, shot points, receiver lines and receiver points. Positions are set in
 * m_model before computeShot and compute, whose results feed the tables, the picks and add_trace.
 * The current line and point members are shared state: add_trace takes no arguments and reads what
 * the loops set last.
 */
#include "Job/SyntheticExport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

namespace Velmora {

namespace {

// The three arrays run in parallel, and add_trace addresses their entries by fixed number through
// m_slot. Reordering one means changing the others and the put calls there, whose Int32 or Double
// form has to match the slot type.
const char* const kSlots[11][2] = {{"Trace", "TraceCode"},      {"Shot", "Easting"},       {"Shot", "Northing"},
                                   {"Shot", "Elevation"},       {"Shot", "LineNumber"},    {"Shot", "PointNumber"},
                                   {"Station", "Easting"},      {"Station", "Northing"},   {"Station", "Elevation"},
                                   {"Station", "LineNumber"},   {"Station", "PointNumber"}};
const int32_t kSlotTypes[11] = {DataType::Int32,   DataType::Float64, DataType::Float64, DataType::Float64,
                                DataType::Int32,   DataType::Int32,   DataType::Float64, DataType::Float64,
                                DataType::Float64, DataType::Int32,   DataType::Int32};
// Positions in the SEG-Y trace header. The loop in prep_dict starts at 1, so it does not read
// entry 0; the trace code is added there on its own with the same position.
const int32_t kBytes[11] = {28, 72, 76, 44, 180, 184, 80, 84, 40, 200, 204};

// Appends to "pick.dat", or creates it when it is missing or empty.
void flushPicks(const std::string& path, const std::shared_ptr<Buffer>& buffer)
{
    // Only the first m_position bytes are appended, since the rest of the buffer is leftover
    // space. The position is then reset so that the same memory collects the next picks.
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(path) && fs.file_length(path) > 0)
        fs.buffer_append(path, buffer, buffer->m_position);
    else
        fs.buffer_save(path, buffer, true);
    buffer->m_position = 0;
}

int32_t evened(int32_t v)
{
    // Raises an odd value to the next even one: 5 becomes 6 and 6 stays. Even spacing and channel
    // counts keep the first receiver point of a spread even, so with steps of 2 neighbouring shots
    // meet the same points and share stations.
    return v % 2 ? v + 1 : v;
}

} // namespace

// The fixed seed gives the same noise sequence for each newly built object. The wavelet is made
// here because add_trace depends on it.
SyntheticExport::SyntheticExport(bool flag)
    : Job_Base(flag), m_random(1u)
{
    compute_wavelet();
}

SyntheticExport::~SyntheticExport() = default;

std::string SyntheticExport::processDescription()
{
    return "Synthetic export";
}

void SyntheticExport::compute_wavelet()
{
    m_wavelet = std::make_shared<Array_Float_1D>(20000);
    float low = 0, high = 0;
    for (int i = 0; i < 20000; ++i) {
        const double t = i * 0.001;
        // The second constant is twice the first, which gives the Ricker shape. Only times from
        // zero onwards are stored; the symmetric other half comes from the absolute lag in
        // add_trace.
        const float w = 20.0f * float(std::exp(-3197.7464239043998 * t * t) * (1 - 6395.4928478087995 * t * t));
        m_wavelet->m_data[i] = w;
        low = std::min(low, w);
        high = std::max(high, w);
        if (i < 100)
            std::cout << "SyntheticExport::compute_wavelet() " << " s " << i << " t " << t << " m_wavelet " << w << std::endl;
    }
    // The larger of crest and trough sets the noise scale. The crest is 20 at time zero and the
    // trough only about -8.9, so the result is 20.
    m_peak = std::max(std::fabs(low), std::fabs(high));
}

void SyntheticExport::prep_dict()
{
    m_dict = SegyDictionary::instance();
    // The trace code is stored as a 16-bit value, unlike the other entries, so it stays outside
    // the loop.
    m_dict->add("Trace", "TraceCode", 28, DataType::Int16, DataType::Int16, 1, 0);
    for (int k = 1; k < 11; ++k)
        m_dict->add(kSlots[k][0], kSlots[k][1], kBytes[k], DataType::Int32, DataType::Int32, 1, 0);
}

void SyntheticExport::computeShot()
{
    m_model.computeShot();
}

void SyntheticExport::compute()
{
    m_model.compute();
}

void SyntheticExport::add_trace()
{
    float* s = m_trace->m_data;
    const float* w = m_wavelet->m_data;
    for (int32_t j = 0; j < m_samples; ++j) {
        const double u = m_random.generateDouble();
        // With u between 0 and 1 the factor 1 - 2u runs from 1 to -1, so noise 0.25 and a peak of
        // 20 give values within 5 either way.
        float v = float(m_peak * (1 - 2 * u) * m_noise);
        // The interval is in milliseconds and time in seconds: sample 100 at 4 ms lies at 0.4.
        const double time = double(m_interval) * 0.001 * j;
        for (int k = 0; k < 4; ++k) {
            // The lag is the distance in whole milliseconds, which is also the index into the
            // wavelet: an arrival at 0.4125 seen from 0.4 reads entry 12. Samples before and after
            // the arrival read the same half.
            const int64_t lag = int64_t(std::fabs(time - m_model.T[k]) * 1000);
            // Beyond 299 ms the exponential has all but vanished, so the cut loses nothing visible
            // and keeps the index inside the array.
            if (lag <= 299)
                v += w[lag];
        }
        s[j] = v;
    }
    auto trace = m_gather->appendTrace();
    trace->insertArray(static_cast<unsigned long>(m_samples), s, true);
    trace->m_sampleInterval = m_interval;
    trace->putHeader_Int32(m_slot[0], 1);
    // SEG-Y headers carry coordinates raised by 100000 and line and point numbers raised by 1000.
    // The binary tables and the GLI file get the plain values, so add these amounts when comparing
    // outputs.
    trace->putHeader_Double(m_slot[1], m_model.shotX + 100000);
    trace->putHeader_Double(m_slot[2], m_model.shotY + 100000);
    trace->putHeader_Double(m_slot[3], m_model.shotZ);
    trace->putHeader_Int32(m_slot[4], m_shotLine + 1000);
    trace->putHeader_Int32(m_slot[5], m_shotPoint + 1000);
    trace->putHeader_Double(m_slot[6], m_model.recX + 100000);
    trace->putHeader_Double(m_slot[7], m_model.recY + 100000);
    trace->putHeader_Double(m_slot[8], m_model.recZ);
    trace->putHeader_Int32(m_slot[9], m_recLine + 1000);
    trace->putHeader_Int32(m_slot[10], m_recPoint + 1000);
}

void SyntheticExport::run()
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    status_SetJob("Synthetic 3D");
    std::string parent, name, folder;
    if (!SyntheticModel::prepareOutput(*this, "SyntheticExport", "Synthetic", parent, name, folder))
        return;

    const bool chkGLI = m_options->value_getBool("chkGLI", false);
    const bool chkSegy = m_options->value_getBool("chkSegy", false);
    m_options->value_getBool("chkHDF5", false); // no output of its own
    m_interval = float(m_options->value_getDouble_Range("leDigi", 4, 2, 8));
    // The trace length is fixed at 3200 ms, so the count follows from the interval: 800 samples at
    // 4 ms, 1600 at 2 ms. The 0.5 rounds to nearest.
    m_samples = int32_t(3200.0 / m_interval + 0.5);
    m_trace = std::make_shared<Array_Float_1D>(uint64_t(m_samples));
    m_gather = Gather::instance();
    // The slots are looked up only for SEG-Y, as add_trace runs only in that case.
    if (chkSegy) {
        for (int k = 0; k < 11; ++k)
            m_slot[k] = m_gather->m_dictionary->index(kSlots[k][0], kSlots[k][1], kSlotTypes[k]);
        prep_dict();
    }

    const int32_t chunks = m_options->value_getInt32_Range("leChunks", 1, 1, 100);
    m_noise = m_options->value_getDouble_Range("leNoise", 0.25, 0, 5);
    const int32_t C = evened(m_options->value_getInt32_Range("leActiveChannelsPerLine", 120, 40, 500));
    const int32_t A = evened(m_options->value_getInt32_Range("leActiveLines", 6, 4, 48));
    const int32_t S = evened(m_options->value_getInt32_Range("leLineSpacing", 12, 4, 50));
    std::cout << "SyntheticExport::run() activeChannelsPerLine = " << C << std::endl;
    std::cout << "SyntheticExport::run() activeLines = " << A << std::endl;
    std::cout << "SyntheticExport::run() lineSpacing = " << S << std::endl;
    const double width = m_options->value_getDouble_Range("leWidth", 5000, 2000, 200000);
    const double height = m_options->value_getDouble_Range("leHeight", 5000, 2000, 200000);
    // Points are 25 apart, so S is a line spacing in points and Sm the same spacing as a distance:
    // 12 points make 300.
    const int32_t Sm = 25 * S;
    // Shot lines per chunk, rounded up or more: a width of 5000 at 300 gives 16, so one chunk gets
    // 17 lines and three chunks get 6 each, 18 in all. The survey can thus come out wider than
    // asked.
    const int32_t P = std::max(2, int32_t(width / Sm)) / chunks + 1;
    const int32_t NS = chunks * P;
    const double W = double(NS - 1) * Sm;
    // At least as many receiver lines as are active. A height of 5000 at 300 gives 16 lines, and
    // the 15 gaps between them make 180 points in Y.
    const int32_t NR = std::max(int32_t(height / Sm), A);
    // The 0.01 keeps a quotient that lands just under a whole number from being cut to the one
    // below.
    const int32_t numBinY = int32_t(double(NR - 1) * Sm / 25 + 0.01);
    const int32_t numBinX = int32_t(W / 25 + 0.01);
    std::cout << "SyntheticExport::run() numBinY = " << numBinY << std::endl;
    std::cout << "SyntheticExport::run() numBinX = " << numBinX << std::endl;
    std::cout << "SyntheticExport::run() numRecLines = " << NR << std::endl;
    std::cout << "SyntheticExport::run() numShotLines = " << NS << std::endl;
    m_model.surfaceElev = m_options->value_getDouble_Range("leSurfaceElev", 1500, 0, 10000);
    m_model.sineAmp = m_options->value_getDouble_Range("leSurfaceSineAmp", 50, 0, 500);
    m_model.sineLength = m_options->value_getDouble_Range("leSurfaceSineLength", 1500, 100, 10000);
    const double azimuth = m_options->value_getDouble_Range("leSurfaceSineAzimuth", 0, -400, 400);
    const double change = m_options->value_getDouble_Range("leSurfaceElevChange", 0, 0, 200);
    // The elevation change is spread over the full distance between the first and last shot line:
    // 96 over 4800 gives a slope of 0.02.
    m_model.slope = W > 0 ? change / W : 0;
    std::cout << "SyntheticExport::run() SurfaceElev = " << m_model.surfaceElev << std::endl;
    std::cout << "SyntheticExport::run() SurfaceSineAmp = " << m_model.sineAmp << std::endl;
    std::cout << "SyntheticExport::run() SurfaceSineLength = " << m_model.sineLength << std::endl;
    std::cout << "SyntheticExport::run() SurfaceSineAzimuth = " << azimuth << std::endl;
    std::cout << "SyntheticExport::run() SurfaceElevationChange = " << change << std::endl;
    m_model.readLayers(m_options);

    // The GLI file opens before anything old is deleted, so that a refusal touches nothing.
    FILE* gli = nullptr;
    if (chkGLI) {
        const std::string gliName = parent + "/" + name + ".gli";
        gli = std::fopen(gliName.c_str(), "w");
        if (!gli) {
            status_Fail("The GLI file cannot be opened for writing: " + gliName);
            return;
        }
        std::cout << "SyntheticExport::run() gliFileName " << gliName << std::endl;
    }
    const std::string shotFile = folder + "/shot.dat", recFile = folder + "/rec.dat", pickFile = folder + "/pick.dat";
    // The old pick file has to go because flushPicks appends to an existing one, which would leave
    // the picks of an earlier run in front of the new ones.
    for (const std::string& old : {shotFile, recFile, pickFile})
        if (fs.file_exists(old))
            fs.file_delete(old);

    auto picks = Buffer::instance(1000000);
    ExportBinary_TC shotTC("Shot"), recTC("Station");
    ElapsedTimer timer;
    // Keyed by receiver line and point, so a station recorded by many shots keeps one ID and
    // enters the receiver table once.
    std::map<std::pair<int32_t, int32_t>, int32_t> stationIDs;
    int32_t shotID = 1000, nextStation = 1000;
    // The index is raised before its first use, so it starts at -1. It is not reset between
    // chunks, and line numbers therefore continue from one SEG-Y file to the next.
    m_shotLineIndex = -1;
    int64_t total = 0;
    for (int32_t c = 1; c <= chunks; ++c) {
        if (chkSegy) {
            char path[4096];
            std::snprintf(path, sizeof path, "%s/seismic_%d_of_%d.sgy", folder.c_str(), c, chunks);
            m_segyFile = path;
            m_writer = SegyExporter::instance(m_dict, m_segyFile, m_samples, m_interval, {});
            if (!m_writer->ready()) {
                // This early return has to close the GLI file itself, since the normal close comes
                // after the loops.
                if (gli)
                    std::fclose(gli);
                status_Fail("The SEG-Y file cannot be written: " + m_segyFile);
                return;
            }
        }
        for (int32_t p = 0; p < P; ++p) {
            ++m_shotLineIndex;
            const int32_t L = m_shotLineIndex;
            const double percent = double(L) * 100.0 / NS;
            status_Percent(percent);
            std::cout << "SyntheticExport::run() ShotLineIndex = " << L << " of " << NS << " seconds "
                      << timer.time_sec() << " totalTraces " << total << " percent " << percent << std::endl;
            m_shotLine = L * S;
            // The spread reaches C points to either side of the shot line, clipped to the survey.
            // With C = 40 and a shot line at 120 it runs from 80 to 158 in steps of 2, which is 40
            // receivers.
            const int32_t p0 = std::max(0, m_shotLine - C);
            const int32_t p1 = std::min(numBinX - 1, m_shotLine + C - 2);
            m_model.shotX = m_shotLine * 25 + 12.5;
            for (int32_t j = 0; j < numBinY; j += 2) {
                m_shotPoint = j;
                m_model.shotY = j * 25 + 12.5;
                // Shot elevation has to be known before the GLI line, the shot table and the
                // receiver loops use it.
                computeShot();
                if (gli)
                    std::fprintf(gli, "shot %d %f %f %f 0 0\n", shotID, m_model.shotX, m_model.shotY, m_model.shotZ);
                shotTC.add(shotID, m_shotLine, j, 1, m_model.shotX, m_model.shotY, m_model.shotZ);
                const int32_t c0 = j / S;
                for (int32_t k = std::max(0, c0 - A / 2); k <= std::min(NR - 1, c0 + A / 2); ++k) {
                    m_recLineIndex = k;
                    m_recLine = k * S;
                    m_model.recY = m_recLine * 25 - 12.5;
                    for (int32_t l = p0; l <= p1; l += 2) {
                        m_recPoint = l;
                        m_model.recX = l * 25 - 12.5;
                        // compute runs for every shot and receiver pair, before the station
                        // lookup, as the receiver elevation and the first break are read right
                        // after it.
                        compute();
                        auto found = stationIDs.find({m_recLine, l});
                        int32_t station;
                        if (found == stationIDs.end()) {
                            station = nextStation++;
                            stationIDs.emplace(std::make_pair(m_recLine, l), station);
                            recTC.add(station, m_recLine, l, 1, m_model.recX, m_model.recY, m_model.recZ);
                        } else {
                            station = found->second;
                        }
                        // A pick is 12 bytes: shot ID, station ID and the first break in
                        // milliseconds as a float.
                        picks->putInt32(shotID);
                        picks->putInt32(station);
                        picks->putFloatIEEE(float(m_model.firstBreakMs));
                        // Flushing in the loop bounds the memory used: at 12 bytes a pick the
                        // limit is passed after about 8.3 million picks.
                        if (picks->m_position > 100000000)
                            flushPicks(pickFile, picks);
                        if (chkSegy)
                            add_trace();
                        if (gli)
                            std::fprintf(gli, "trace %d %f %f %f %f\n", station, m_model.recX, m_model.recY, m_model.recZ,
                                         m_model.firstBreakMs);
                        ++total;
                    }
                }
                ++shotID;
                if (chkSegy) {
                    // Each shot is written as one ensemble, and the gather is emptied afterwards
                    // so that the next shot does not repeat its traces.
                    m_writer->appendEnsemble(m_gather);
                    m_gather->clearTraces();
                }
            }
        }
    }
    // Buffered text may reach the disk only on closing, so a full disk can show up first here. The
    // job is marked failed, but the remaining files are still written.
    if (gli && std::fclose(gli) != 0)
        status_Fail("The GLI file could not be written completely");
    m_writer.reset();
    std::cout << "SyntheticExport::run() totalTraces " << total << std::endl;
    std::cout << "SyntheticExport::run() shotTC count  " << shotTC.m_table->row_count() << std::endl;
    std::cout << "SyntheticExport::run() recTC count  " << recTC.m_table->row_count() << std::endl;
    // Writes the picks left since the last flush. Right after a flush the position is 0 and
    // nothing is written.
    if (picks->m_position > 2)
        flushPicks(pickFile, picks);
    // Both tables grow during the loops, so they can be saved only now that the last shot and
    // station are in.
    fs.buffer_save(shotFile, shotTC.serialize1(), true);
    fs.buffer_save(recFile, recTC.serialize1(), true);
    std::cout << "SyntheticExport::run() totalTraces " << total << std::endl;
}

} // namespace Velmora
