#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_I32_1D;
class SWI_Inversion_Pick_Data;
class SWI_PickList;
class Table;
class swi_forward_computation;

// Inverts the picked dispersion curves of one shot for N layers over a half-space: prep turns
// the picks into resampled curves and sets up the scans, compute evaluates a trial model through
// the Rayleigh-wave solver and returns its misfit, and run drives the fixed schedule of update
// moves, keeping a change only when the misfit falls. Vp always follows Vs through Poisson;
// densities never change. An object without a completed prep does nothing (run, compute and
// model_table give nothing or 0). One thread at a time.
class SWI_Inversion {
public:
    SWI_Inversion();
    ~SWI_Inversion();

    SWI_Inversion(const SWI_Inversion&) = delete;
    SWI_Inversion& operator=(const SWI_Inversion&) = delete;

    // A new inversion with this one's settings and test seams, and none of its picks, model,
    // curves or messages: a run on another thread starts from it while this one is still read.
    std::shared_ptr<SWI_Inversion> settingsCopy() const;

    // ---- model, pick data and misfit ---------------------------------------------------------
    void prep(int32_t n, double poisson, double frequencyStep);
    double compute(const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                   const std::shared_ptr<Array_Double_1D>& vp, int32_t tag);
    double compute_error();
    static double compute_vp(double vs, double poisson);
    void prepare_pick_data();
    void prepare_pick_data_list(const std::shared_ptr<SWI_PickList>& list);
    void clip_velocity_prep();
    std::shared_ptr<Table> model_table(double conversion);
    void print_mode(const std::string& prefix);

    // ---- moves and schedule ------------------------------------------------------------------
    double update_velocity_bulk(double step);
    double update_velocity_vertical(double fraction, int32_t K);
    double compute_velocity_gradient();
    double update_velocity_gradient(double step);
    double compute_h_gradient();
    double update_h_gradient(double step);
    double update_grid_h(int32_t K, double ratio);
    double update_grid_velocity(int32_t K, double ratio);
    double update_grid_bulk(int32_t K, double ratioH, double ratioV);
    double update_h_random(int32_t count, double amplitude);
    double update_velocity_random(int32_t count, double amplitude);
    double update_h_and_velocity_random(int32_t count, double amplitude);
    void run();

    // ---- members -----------------------------------------------------------------------------
    bool Verbose = true;
    std::vector<std::string> Messages;
    char TextBuffer[200] = {};
    std::shared_ptr<SWI_PickList> PickList;
    std::vector<std::shared_ptr<SWI_Inversion_Pick_Data>> PickData;
    int32_t PickCount = 0;
    double MaxFreq = 0;
    double MinFreq = 0;
    double AverageVelocity = 0;
    double MinVelocity = 0;
    double MaxVelocity = 0;
    std::shared_ptr<swi_forward_computation> Forward;
    int32_t Iterations = 5;
    int32_t Iteration = 1;
    int32_t MaxMode = 0;
    double VelocityStep = 5.0;
    double EdgeWeight = 0.0;
    double EdgeRange = 1.0;
    double Poisson = 0.25;
    double FrequencyStep = 0.25;
    double MaxThickness = 300.0;
    double MinThickness = 20.0;
    bool AllowThicknessUpdate = true;
    int32_t N = 0;
    std::shared_ptr<Array_Double_1D> H;
    std::shared_ptr<Array_Double_1D> Vp;
    std::shared_ptr<Array_Double_1D> Vs;
    std::shared_ptr<Array_Double_1D> Rho;
    std::shared_ptr<Array_Double_1D> TrialH;
    std::shared_ptr<Array_Double_1D> TrialVp;
    std::shared_ptr<Array_Double_1D> TrialVs;
    std::shared_ptr<Array_Double_1D> Gradient;
    double ClipLowFactor = 0.6;
    double ClipHighFactor = 1.3;
    double ClipLow = 0.8;
    double ClipHigh = 1.1;
    bool ClipInterior = true;
    int32_t WavelengthCount = 100;
    std::shared_ptr<Array_Double_1D> Wavelengths;
    std::shared_ptr<Array_Double_2D> CurveWavelength;
    std::shared_ptr<Array_Double_2D> CurveVelocity;
    std::shared_ptr<Array_Double_2D> CurveFrequency;
    std::shared_ptr<Array_Bool_2D> CurveFound;
    std::shared_ptr<Array_I32_1D> RootCount;
    int32_t Modes = 5;
    int32_t VelocityScanCount = 200;
    std::shared_ptr<Array_Double_1D> VelocityScan;
    double AverageError = 0.0;
    double MaximumError = 0.0;
    int32_t ComparedCount = 0;
    double Penalty = 0.0;
    std::map<int32_t, double> Mode_MinFreq;
    std::map<int32_t, double> Mode_MaxFreq;
    std::map<int32_t, double> ModeError_Count;
    std::map<int32_t, double> ModeError_Max;
    // True once prep has allocated the model and the scans.
    bool Prepared = false;

    // ---- test seams --------------------------------------------------------------------------
    // Every compute call counts here.
    int64_t ComputeCount = 0;
    // When set, compute returns this misfit of the trial instead of running the solver.
    std::function<double(const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                         const std::shared_ptr<Array_Double_1D>& vp)>
        Evaluator;
    // When set, the random moves seed from it instead of std::random_device.
    std::function<uint32_t()> SeedProvider;

private:
    // The solver's curves of a model already solved in this run. The moves come back to models
    // they solved before (the current model at the start of each move, the grid's centre and its
    // best trial), and the curves depend on nothing but the model and the scans of prep, so a
    // model seen again takes its curves from here; the misfit is then formed as for a new one.
    struct SolvedModel {
        std::vector<uint64_t> key;
        std::vector<int32_t> roots;
        std::vector<uint8_t> found;
        std::vector<double> velocity;
        std::vector<double> wavelength;
    };
    // Most recent first; a few dozen cover the moves' returns.
    static constexpr size_t SolvedCapacity = 32;
    std::vector<SolvedModel> m_solved;
    // What the curves depend on besides the model: the mode count and both scans.
    std::vector<uint64_t> m_solvedScans;
    void solveModel(const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                    const std::shared_ptr<Array_Double_1D>& vp);
    double evaluateModel(int32_t tag);
    // Vs (and Vp from it) of the trial or the model from a value per index 0 .. N.
    void setTrialVelocities(const std::function<double(int32_t)>& value);
    void setModelVelocities(const std::function<double(int32_t)>& value);
    double clampH(double x) const;
    double clampV(double x) const;
    std::mt19937 generator();
    std::string errorItems() const;
    static std::string fixed(double value);
    void message(const std::string& line);
    // The gradient of the misfit over the velocities (velocity) or the thicknesses, normalised.
    double computeGradient(bool velocity);
    double lineSearch(bool velocity, double step);
    double grid(int32_t K, double ratioH, double ratioV, bool scaleH, bool scaleV, const char* name);
    double randomMove(int32_t count, double amplitude, bool velocities, bool thicknesses, const char* name);
};

} // namespace Velmora
