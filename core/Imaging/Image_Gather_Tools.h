#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Gather;
class LinearFit;
class Picker;
class Trace;

// One trace of a common-image gather in the residual-moveout workspace: its angle and azimuth
// (degrees) and polar position, the trace itself, and what the last analysis found for it.
class IGT_Trace {
public:
    IGT_Trace(const std::shared_ptr<Trace>& trace, double angle, double azimuth, int32_t index);

    // Distance of the polar positions (degrees of angle); 100000 to a null trace.
    double distance(const std::shared_ptr<IGT_Trace>& other) const;
    // The values of one analysis run back at their starting state.
    void clearRun();

    double m_angle = 0;
    double m_azimuth = 0;
    double m_x = 0;
    double m_y = 0;
    std::shared_ptr<Trace> m_trace;
    int32_t m_index = 0;
    float m_minimum = 0;
    float m_maximum = 0;
    float m_meanAbsolute = 0;
    double m_time0 = 0;
    double m_sampleInterval = 0;
    double m_pickDepth = -9999;
    double m_shift = 0;
    double m_correlation = 0;
    bool m_usable = false;
    double m_shiftIndex = 0;
    double m_valueAtShift = 0;
    bool m_rejected = false;
    double m_parabola = 0;
    double m_inversionWeight = 1.0;
    double m_residual = 0;
    double m_fitWeight = 0;
    bool m_usabilityComputed = false;
    double m_usability = 0;
};

// One point of a polar map: angle, azimuth and a value.
class IGT_Entry {
public:
    IGT_Entry(double x, double y, double value) : m_x(x), m_y(y), m_value(value) {}
    double m_x = 0;
    double m_y = 0;
    double m_value = 0;
};

// A named list of map points.
class IGT_Entry_List {
public:
    explicit IGT_Entry_List(const std::string& name) : m_name(name) {}
    void add(double x, double y, double value);

    std::string m_name;
    std::vector<std::shared_ptr<IGT_Entry>> m_entries;
};

// Residual-moveout analysis of one common-image gather (traces by reflection angle and azimuth,
// samples in depth): per-trace best shifts against a pilot stacked over an angle range, spread to
// the rest of the gather through neighbours, a parabola in the squared angle through the picks,
// and usability and inversion weights. Results go to the gather's "CIG_Pick_*" headers, to named
// entry lists and, over many depths, to named shift arrays. Not for concurrent use.
class Image_Gather_Tools {
public:
    Image_Gather_Tools();
    ~Image_Gather_Tools();

    Image_Gather_Tools(const Image_Gather_Tools&) = delete;
    Image_Gather_Tools& operator=(const Image_Gather_Tools&) = delete;

    bool gather_prep(const std::shared_ptr<Gather>& gather);
    double correlation(const std::shared_ptr<Array_Float_1D>& a, int ia, const std::shared_ptr<Array_Float_1D>& b,
                       int ib, int window);
    // Scans the lags; false results (no peak) and one report for arrays of unequal length.
    double compute_cross_correlation_array(const std::shared_ptr<Array_Float_1D>& array1, int index1,
                                           const std::shared_ptr<Array_Float_1D>& array2, int index2);
    // The scan results from the filled correlation entries 0 .. 2L: maximum, threshold and the
    // refined peak nearest zero lag.
    void scan_peaks();
    size_t populate_nearby_list(const std::shared_ptr<IGT_Trace>& trace, double radius);
    int populate_nearby_list_min_size(const std::shared_ptr<IGT_Trace>& trace, int minimum);
    bool compute_nearby_statistics();
    bool compute_nearby_cross_correlations(const std::shared_ptr<IGT_Trace>& trace, int index);
    void compute_nearby_shifts(const std::shared_ptr<IGT_Trace>& trace, int index);
    bool compute_best_shifts(bool verbose, double minAngle, double maxAngle, int index, int window, int maxLag,
                             int pickMode, double reserved);
    void compute_parabolic_fit(double reserved);
    void compute_statistics(double radius, int minimum, double reserved);
    bool compute_shift_arrays(std::vector<int>& indices, double minAngle, double maxAngle, int window, int maxLag,
                              int pickMode, double reserved);
    std::shared_ptr<Array_Float_2D> shift_array(const std::string& name);
    std::shared_ptr<IGT_Entry_List> entry_list(const std::string& name);
    void extract_slice_z(double depth);
    void corr_simple(int index, int window);
    void entry_list_clear_all();
    void print_list_info(const std::string& name, std::vector<std::shared_ptr<IGT_Entry>>& entries);

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Gather> m_gather;
    bool m_prepared = false;
    int32_t m_slotAngle = -1;
    int32_t m_slotAzimuth = -1;
    int32_t m_samplesPerTrace = 0;
    std::shared_ptr<Array_Float_1D> m_stack;
    std::shared_ptr<Array_Float_1D> m_pilot;
    int32_t m_peakCount = 0;
    double m_minAngle = 0;
    double m_maxAngle = 0;
    float m_meanAbsolute = 0;
    std::vector<std::shared_ptr<IGT_Trace>> m_nearby;
    double m_nearbyShift = 0;
    double m_nearbyCorrelation = 0;
    std::shared_ptr<Array_Float_1D> m_nearbyStack;
    int32_t m_maxLag = 51;
    int32_t m_window = 101;
    std::shared_ptr<Array_Double_1D> m_corr;
    bool m_aboveThreshold = false;
    double m_maxCorr = 0;
    int32_t m_maxIndex = 0;
    bool m_peakFound = false;
    double m_bestShift = -1000;
    double m_bestCorr = 0;
    bool m_verbose = false;
    std::shared_ptr<Picker> m_picker;
    std::shared_ptr<LinearFit> m_fit;
    std::map<std::string, std::shared_ptr<IGT_Entry_List>> m_lists;
    std::vector<std::shared_ptr<IGT_Trace>> m_traces;
    int32_t m_usableCount = 0;
    int32_t m_rows = 0;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_shiftArrays;
    std::shared_ptr<Array_Bool_1D> m_rowValid;
    std::shared_ptr<Array_I32_1D> m_rowIndex;

    static constexpr double NoPick = -9999;

private:
    // Position in samples of the pick at index + shift, snapped to the nearest peak with pick
    // mode 1; false when that search finds none (the trace then has no pick).
    bool place_pick(const std::shared_ptr<IGT_Trace>& trace, int index, int pickMode);
};

} // namespace Velmora
