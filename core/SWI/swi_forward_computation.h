#pragma once

#include <Eigen/Dense>

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Complex_2D;
class Array_Double_1D;
class Array_Double_2D;
class Array_I32_1D;

// Rayleigh-wave dispersion of n elastic layers over a half-space by the dynamic stiffness
// matrix: the determinant of the assembled global matrix is scanned over trial phase velocities
// at each wavenumber, and sign changes of its real part mark the modes. The arrays hold
// thickness (n), and Vp, Vs, density (n + 1, the half-space last). Results depend on nothing but
// the arguments; the object keeps work matrices so that repeated determinants allocate nothing,
// so one object serves one thread.
class swi_forward_computation {
public:
    swi_forward_computation() = default;

    void compute_stiffness_matrix_layer(const std::shared_ptr<Array_Complex_2D>& K, double thickness, double vp,
                                        double vs, double density, double velocity, double wavenumber);
    void compute_stiffness_matrix_halfspace(const std::shared_ptr<Array_Complex_2D>& K, double vp, double vs,
                                            double density, double velocity, double wavenumber);
    std::complex<double> stiffness_matrix_determinant(double velocity, double wavenumber,
                                                      const std::shared_ptr<Array_Double_1D>& thickness,
                                                      const std::shared_ptr<Array_Double_1D>& vp,
                                                      const std::shared_ptr<Array_Double_1D>& vs,
                                                      const std::shared_ptr<Array_Double_1D>& density, int n);

    // Up to `modes` roots per wavelength: mode m is the (m + 1)-th sign change from the lowest
    // scan velocity; a mode not found keeps the largest scan velocity and a false flag.
    void compute_dispersion_curves(int modes, const std::shared_ptr<Array_I32_1D>& rootCount,
                                   const std::shared_ptr<Array_Bool_2D>& curveFound,
                                   const std::shared_ptr<Array_Double_2D>& curveVelocity,
                                   const std::shared_ptr<Array_Double_2D>& curveWavelength,
                                   const std::shared_ptr<Array_Double_1D>& velocityScan,
                                   const std::shared_ptr<Array_Double_1D>& wavelengths,
                                   const std::shared_ptr<Array_Double_1D>& thickness,
                                   const std::shared_ptr<Array_Double_1D>& vp, const std::shared_ptr<Array_Double_1D>& vs,
                                   const std::shared_ptr<Array_Double_1D>& density, int n);
    // The fundamental mode only, refined by sub-stepping below the bracket.
    void compute_dispersion_curves(const std::shared_ptr<Array_Bool_1D>& curveFound,
                                   const std::shared_ptr<Array_Double_1D>& curveVelocity,
                                   const std::shared_ptr<Array_Double_1D>& curveWavelength,
                                   const std::shared_ptr<Array_Double_1D>& velocityScan,
                                   const std::shared_ptr<Array_Double_1D>& wavelengths,
                                   const std::shared_ptr<Array_Double_1D>& thickness,
                                   const std::shared_ptr<Array_Double_1D>& vp, const std::shared_ptr<Array_Double_1D>& vs,
                                   const std::shared_ptr<Array_Double_1D>& density, int n);

    // Diagnostic output only; no result depends on them. With m_option2 (the detail switch) set,
    // the modes scan appends one line per determinant evaluation to m_details, which it empties
    // first; the caller decides where the lines go.
    bool m_option1 = false;
    bool m_option2 = false;
    std::vector<std::string> m_details;

    // Threads for the modes scan, the calling one among them; wavelengths are shared out, so the
    // results do not depend on it. With m_option2 set the scan runs on the calling thread alone.
    int m_threads = 1;

    // The wavenumber of a wavelength: this constant, not 2·pi to more digits.
    static constexpr double TwoPi = 6.28318;

    using Matrix4 = Eigen::Matrix<std::complex<double>, 4, 4>;
    using Matrix2 = Eigen::Matrix<std::complex<double>, 2, 2>;
    // The layer matrix; with scaled set, cosh and sinh are taken divided by e^(k·h·(Re r + Re s)),
    // which cancels between P's numerator and denominator and keeps deep layers finite.
    static void layerMatrix(Matrix4& K, double thickness, double vp, double vs, double density, double velocity,
                            double wavenumber, bool scaled);
    static void halfspaceMatrix(Matrix2& K, double vp, double vs, double density, double velocity, double wavenumber);

    // What a layer's or the half-space's matrix needs of the phase velocity alone, so that a scan
    // computes it once per velocity for all wavenumbers.
    struct Terms {
        std::complex<double> r, s, rs, rsSum, onePlusS2, oneMinusS2, D;
        double mu = 0, rhoC2 = 0, rho = 0, b = 0;
    };

private:
    static Terms termsOf(double vp, double vs, double density, double velocity);
    // What one thread needs to evaluate determinants, kept so that repeated determinants allocate
    // nothing, and the scratch of one wavelength's scan.
    struct Workspace {
        std::vector<std::complex<double>> band;
        std::vector<int> extent;
        Eigen::MatrixXcd global;
        Eigen::PartialPivLU<Eigen::MatrixXcd> lu;
        std::vector<int32_t> bracket;
        std::vector<int32_t> below;
        std::vector<double> real;
    };

    // The velocity moved off the layers' own velocities (where r or s vanishes).
    static double movedVelocity(double velocity, const double* vp, const double* vs, int n);
    // Appends the terms of the layers and the half-space at one velocity to m_terms.
    void fillTerms(double velocity, const double* vp, const double* vs, const double* density, int n);
    // From the terms of the layers and the half-space at one velocity (n + 1 of them): unscaled,
    // then scaled when that is not finite.
    static std::complex<double> evaluate(Workspace& w, const Terms* terms, double wavenumber, const double* thickness,
                                         int n);
    static std::complex<double> determinant(Workspace& w, const Terms* terms, double wavenumber,
                                            const double* thickness, int n, bool scaled);
    static std::complex<double> bandDeterminant(Workspace& w, const Terms* terms, double wavenumber,
                                                const double* thickness, int n, bool scaled);
    static std::complex<double> denseDeterminant(Workspace& w, const Terms* terms, double wavenumber,
                                                 const double* thickness, int n, bool scaled);
    static void assemble(Workspace& w, const Terms* terms, double wavenumber, const double* thickness, int n,
                         bool scaled);
    bool modelFits(const std::shared_ptr<Array_Double_1D>& thickness, const std::shared_ptr<Array_Double_1D>& vp,
                   const std::shared_ptr<Array_Double_1D>& vs, const std::shared_ptr<Array_Double_1D>& density, int n);

    // The global matrix is banded: entry (i, j) lies in block row i / 2 and block column j / 2,
    // nonzero only for neighbouring blocks, so |i - j| <= 3; row exchanges widen the upper band to
    // 6. Row i keeps columns i - 3 .. i + 6 at band[i * BandWidth + j - i + 3].
    static constexpr int BandWidth = 10;
    std::vector<Terms> m_terms;
    Workspace m_work;
};

} // namespace Velmora
