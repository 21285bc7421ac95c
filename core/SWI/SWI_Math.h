#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class Gather;
class SWI_PhaseShift;
class SWI_Trace;

// The dispersion-analysis workspace of one window: loads the traces of a shot gather, builds
// the phase-shift dispersion images over frequency and phase velocity and over frequency and
// wavenumber, and snaps clicked points to the nearest energy maximum. Rows are frequencies,
// columns velocities or wavenumbers. The trace pool only grows, and the work arrays and the
// images no one else holds are kept, so that loading and computing again at the same sizes
// allocate nothing. One thread at a time.
class SWI_Math {
public:
    SWI_Math();
    ~SWI_Math();

    SWI_Math(const SWI_Math&) = delete;
    SWI_Math& operator=(const SWI_Math&) = delete;

    // Applies the traces' time shifts to the caller's gather, then loads every trace.
    void insert_gather(const std::shared_ptr<Gather>& gather);
    // Loads one or both sides of the receiver nearest the source, in station order; true when
    // more than 4 traces were loaded.
    bool insert_receiver_line_gather(const std::shared_ptr<Gather>& gather, bool before, bool after);
    // Builds both images over the frequency band from minFrequency (the first grid frequency at
    // or above it) to below maxFrequency; fewer than 3 traces keep the previous images with the
    // ready flag false.
    void compute_dispersion(double minVelocity, double maxVelocity, double minWavelength, double maxWavelength,
                            int velocityCount, double maxFrequency, bool window, bool normalise,
                            double minFrequency = 0);
    // The frequency of image row i, and the row nearest a frequency (clamped to the rows).
    double rowFrequency(int32_t row) const { return m_minFrequency + row * m_frequencyStep; }
    int32_t nearestRow(double frequency) const;
    // The snapped phase velocity, or -9999 when no maximum lies within 50 columns.
    double make_pick_fv(double frequency, double velocity);
    // The phase velocity of the snapped wavenumber on the given image (the wavenumber image's
    // grid), -9999 when no maximum lies within 53 columns, 0 for a null image.
    double make_pick_fk(double frequency, double wavenumber, const std::shared_ptr<Array_Float_2D>& image,
                        double columnShift);

    // ---- loaded traces -----------------------------------------------------------------------
    int32_t m_traceCount = 0;
    std::vector<std::shared_ptr<SWI_Trace>> m_pool;
    double m_sampleInterval = 4.0;

    // ---- image grids -------------------------------------------------------------------------
    // Row i holds the frequency m_minFrequency + i · m_frequencyStep; m_minFrequency lies on the
    // spectrum's grid.
    bool m_ready = false;
    double m_frequencyStep = 0;
    int32_t m_frequencyCount = 0;
    double m_maxFrequency = 0;
    double m_minFrequency = 0;
    double m_minVelocity = 0;
    double m_maxVelocity = 0;
    double m_velocityStep = 0;
    int32_t m_velocityCount = 0;
    std::shared_ptr<Array_Float_2D> m_velocityImage;
    double m_firstWavenumber = 0;
    double m_lastWavenumber = 0;
    double m_wavenumberStep = 0;
    int32_t m_wavenumberCount = 0;
    std::shared_ptr<Array_Float_2D> m_wavenumberImage;
    // The copy the windows shear for display.
    std::shared_ptr<Array_Float_2D> m_wavenumberDisplay;

    // ---- pick cursor left by the last snapping call --------------------------------------------
    double m_pickWavenumber = 0;
    int32_t m_pickWavenumberColumn = 0;
    double m_pickFrequency = 0;
    int32_t m_pickFrequencyRow = 0;
    double m_pickVelocity = 0;
    int32_t m_pickVelocityColumn = 0;

    static constexpr double Missing = -9999.0;

private:
    // The arrays reused from one load and one image to the next.
    struct Work;
    std::unique_ptr<Work> m_work;

    // Steps 1 to 5 of both loaders: the pool grown and the offset slot found; -1 when there is
    // nothing to load.
    int32_t prepareLoad(const std::shared_ptr<Gather>& gather);
    void load(const std::shared_ptr<Gather>& gather, int index, int32_t offsetSlot);
    // The traces that add to spectrum index j, in trace order: weighted for the velocity image
    // (1 unless normalise) and for the wavenumber image (always normalised).
    void loadRow(int32_t j, bool normalise, SWI_PhaseShift& velocityRow, SWI_PhaseShift& wavenumberRow) const;
};

} // namespace Velmora
