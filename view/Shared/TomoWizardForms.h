#pragma once

// The pieces of the tomography update wizards that the VNS and AANS windows share: form rows
// bound to the merge's stored wizard settings ("TOMO_JOB"; a control's object name is its key),
// a form above a read-only help page, and the pages both wizards show with the same controls,
// keys, defaults and help texts. Each page builder returns the controls the caller reads after
// the wizard is accepted.

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;
class QWizard;

namespace Velmora {

class ComboStringList;
class DataStore;
class GridLayoutWidget;
class ParameterManager;
class Tools_HTML;

class TomoWizardForms {
public:
    static GridLayoutWidget* form();
    // A labelled edit bound to a stored key, its object name the key.
    static QLineEdit* boundEdit(GridLayoutWidget* page, ParameterManager& pm, const QString& label, int row,
                                const std::string& key, const std::string& def);
    // A check box in column 1 bound to a stored key.
    static QCheckBox* boundBox(GridLayoutWidget* page, ParameterManager& pm, const QString& label, int row,
                               const std::string& key, bool def);
    // A labelled edit that is not stored.
    static QLineEdit* plain(GridLayoutWidget* page, const QString& label, int row, const QString& text);
    // A help text: a header, then one paragraph per entry.
    static Tools_HTML help(const std::string& header, const std::vector<std::string>& paragraphs);
    // The form above a read-only browser of the help (an optional spacing between them).
    static QWidget* withHelp(QWidget* content, int spacing, Tools_HTML& html);

    // A control's value into the job store under the key.
    static void put(DataStore& store, const std::string& key, const QString& text);
    static void put(DataStore& store, const std::string& key, bool value);
    static void put(DataStore& store, const std::string& key, QLineEdit* edit);
    static void put(DataStore& store, const std::string& key, QCheckBox* box);
    // Selects "Pick_User" (any case) where the list has it, and enables the list.
    static void preferUserPicks(ComboStringList* picks);

    struct Options {
        GridLayoutWidget* page = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* minimumOffset = nullptr;
        QLineEdit* maximumOffset = nullptr;
        QLineEdit* decimation = nullptr;
        QLineEdit* pickShift = nullptr;
        QLineEdit* iterations = nullptr;
    };
    // Rows 0 to 5 of the first page: the new model's name ("<model>_update", object name
    // "leName"), the offset range, decimation, pick shift and iterations; the caller may add rows.
    static Options optionsPage(ParameterManager& pm, const std::string& modelName);

    struct Exclusion {
        QWidget* page = nullptr;
        QCheckBox* exclude = nullptr;
        QLineEdit* minimum = nullptr;
        QLineEdit* maximum = nullptr;
    };
    // "Exclude picks inside offset range" with its two offsets and help.
    static Exclusion exclusionPage(ParameterManager& pm);

    struct Smoothing {
        GridLayoutWidget* page = nullptr;
        QCheckBox* horizontal = nullptr;
        QLineEdit* radius = nullptr;
        QCheckBox* vertical = nullptr;
        QLineEdit* verticalRadius = nullptr;
        QLineEdit* verticalStrength = nullptr;
    };
    // The smoothing after each iteration; trailingBlank adds the empty label of row 6.
    static Smoothing smoothingPage(ParameterManager& pm, bool trailingBlank);

    struct Blend {
        QWidget* page = nullptr;
        QCheckBox* use = nullptr;
    };
    // "Apply constraining blending function", enabled when the model has the function.
    static Blend blendPage(bool hasBlendFunction);

    struct Weighting {
        QWidget* page = nullptr;
        QRadioButton* depthSquared = nullptr;
        QRadioButton* depth = nullptr;
        QRadioButton* offset = nullptr;
        QRadioButton* velocitySquared = nullptr; // only with the fourth choice
    };
    // The three ray-path weightings (the first selected), optionally the velocity weighting.
    static Weighting weightingPage(bool velocityChoice);

    struct Interpolation {
        QWidget* page = nullptr;
        QCheckBox* rayMin = nullptr;
        QLineEdit* rayMinValue = nullptr;
        QCheckBox* rayMax = nullptr;
        QLineEdit* rayMaxValue = nullptr;
        QCheckBox* lowFold = nullptr;
        QLineEdit* lowFoldValue = nullptr;
    };
    // The interpolation after each iteration; blankBeforeMap ends the first piece of the second
    // help paragraph in a blank (the AANS text).
    static Interpolation interpolationPage(ParameterManager& pm, bool blankBeforeMap);

    // A page's values into the job store under the keys its controls are bound to.
    static void put(DataStore& store, const Options& options);
    static void put(DataStore& store, const Exclusion& exclusion);
    static void put(DataStore& store, const Smoothing& smoothing);
    static void put(DataStore& store, const Interpolation& interpolation);

    struct Method {
        GridLayoutWidget* page = nullptr;
        QLineEdit* maxThreads = nullptr;
        QRadioButton* single = nullptr;
        QRadioButton* mpi = nullptr;
    };
    // "Computation method": the thread limit ("leMaxThreads") and this machine (selected) or the
    // cluster choice with its text.
    static Method methodPage(const QString& maxThreads, const QString& mpiText);

    // Shows the wizard with the bound controls read from the stored settings; when accepted, the
    // controls are stored back (the caller saves the merge) and true is returned.
    static bool execBound(QWizard& wizard, ParameterManager& pm, const std::shared_ptr<DataStore>& settings);

    // The chosen run of the update job: the job class on this machine, or a cluster run of that
    // tomography kind ("ProcessMPI_<kind>") prepared under the cluster job's name.
    static void launch(const Method& method, const std::shared_ptr<DataStore>& job, const std::string& className,
                       const std::string& kind, const std::string& clusterName);
};

} // namespace Velmora
