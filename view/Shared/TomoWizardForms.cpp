/*
 * Builds the pages of the tomography wizards and carries their values from the stored settings to
 * the job that is started. The page functions create the controls and register many of them with a
 * ParameterManager under a key. execBound then fills the registered controls from the settings,
 * runs the wizard and saves them back if it is accepted. After that the put overloads copy the
 * controls into a job DataStore, and launch passes that job on. The same key strings appear in the
 * page functions and in the put overloads, so a key has to be changed in both places.
 */
#include "Shared/TomoWizardForms.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ParameterManager.h"
#include "Shared/ParameterConnector.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWizard>

namespace Velmora {

GridLayoutWidget* TomoWizardForms::form() { return new GridLayoutWidget(3, 3); }

// The key serves twice, as the object name of the edit and as its name in the ParameterManager.
// The edit is created empty; the default goes to the manager, not into the edit here.
QLineEdit* TomoWizardForms::boundEdit(GridLayoutWidget* page, ParameterManager& pm, const QString& label, int row,
                                      const std::string& key, const std::string& def)
{
    QLineEdit* edit = page->addLabelLineEdit(label, "", row, nullptr, nullptr);
    edit->setObjectName(Utf8::toQt(key));
    pm.add(edit, key, def);
    return edit;
}

QCheckBox* TomoWizardForms::boundBox(GridLayoutWidget* page, ParameterManager& pm, const QString& label, int row,
                                     const std::string& key, bool def)
{
    QCheckBox* box = page->addCheckBox(label, row, 1, nullptr, nullptr);
    box->setObjectName(Utf8::toQt(key));
    pm.add(box, key, def);
    return box;
}

// Not registered with a ParameterManager, so execBound neither loads nor saves this text. It suits
// values the caller provides anew for each wizard, such as the model name and the thread limit.
QLineEdit* TomoWizardForms::plain(GridLayoutWidget* page, const QString& label, int row, const QString& text)
{
    return page->addLabelLineEdit(label, text, row, nullptr, nullptr);
}

// The document is returned still open, so a caller can add to it; withHelp closes it with
// html_end.
Tools_HTML TomoWizardForms::help(const std::string& header, const std::vector<std::string>& paragraphs)
{
    Tools_HTML html;
    html.html_header(header);
    for (const std::string& p : paragraphs)
        html.html_paragraph(p);
    return html;
}

// Takes the help by non-const reference and closes it, so the caller needs a named Tools_HTML and
// should add nothing afterwards. The content has stretch 0 and the browser 10, which gives spare
// height to the help text.
QWidget* TomoWizardForms::withHelp(QWidget* content, int spacing, Tools_HTML& html)
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    box->addWidget(content, 0);
    if (spacing > 0)
        box->addSpacing(spacing);
    auto* browser = new QTextBrowser;
    browser->setReadOnly(true);
    browser->setHtml(Utf8::toQt(html.html_end()));
    box->addWidget(browser, 10);
    return box;
}

// Stores the text as typed, converted to UTF-8. Numbers are neither parsed nor checked here, so
// "10000" stays a string and an empty edit gives an empty value.
void TomoWizardForms::put(DataStore& store, const std::string& key, const QString& text)
{
    store.value_put(key, Utf8::toStd(text));
}

// Text must be passed to put as a QString. A string literal would choose this overload, because
// pointer to bool is a standard conversion and wins over the constructor of QString, so "200"
// would be stored as true. Pointers to widgets other than line edits and check boxes would also
// end up here.
void TomoWizardForms::put(DataStore& store, const std::string& key, bool value) { store.value_putBool(key, value); }

// Reads the control at the moment of the call, so it belongs after the wizard has been accepted
// and before its pages are deleted.
void TomoWizardForms::put(DataStore& store, const std::string& key, QLineEdit* edit) { put(store, key, edit->text()); }

void TomoWizardForms::put(DataStore& store, const std::string& key, QCheckBox* box) { put(store, key, box->isChecked()); }

// Expects the controls made by optionsPage, since every pointer is used without a test. The model
// name goes into the job here although it is not part of the saved settings.
void TomoWizardForms::put(DataStore& store, const Options& options)
{
    put(store, "leName", options.name);
    put(store, "leMinOff", options.minimumOffset);
    put(store, "leMaxOff", options.maximumOffset);
    put(store, "leDecimation", options.decimation);
    put(store, "lePickShift", options.pickShift);
    put(store, "leIterations", options.iterations);
}

// Both bounds are written even when the box is clear, so whoever reads the job has to look at
// chkExcludeOffset before using them.
void TomoWizardForms::put(DataStore& store, const Exclusion& exclusion)
{
    put(store, "chkExcludeOffset", exclusion.exclude);
    put(store, "leExcludeMinOff", exclusion.minimum);
    put(store, "leExcludeMaxOff", exclusion.maximum);
}

// Horizontal and vertical smoothing have separate switches, and the radii and the strength are
// written whatever the switches say.
void TomoWizardForms::put(DataStore& store, const Smoothing& smoothing)
{
    put(store, "chkSmooth", smoothing.horizontal);
    put(store, "leSmoothRad", smoothing.radius);
    put(store, "chkSmoothV", smoothing.vertical);
    put(store, "leSmoothVRad", smoothing.verticalRadius);
    put(store, "leSmoothVStrength", smoothing.verticalStrength);
}

// Each limit is written beside its own switch, whether that switch is on or off, and the three
// criteria can be combined freely.
void TomoWizardForms::put(DataStore& store, const Interpolation& interpolation)
{
    put(store, "chkInterpLowFold", interpolation.lowFold);
    put(store, "leInterpLowFold", interpolation.lowFoldValue);
    put(store, "chkInterpRayMin", interpolation.rayMin);
    put(store, "leInterpRayMin", interpolation.rayMinValue);
    put(store, "chkInterpRayMax", interpolation.rayMax);
    put(store, "leInterpRayMax", interpolation.rayMaxValue);
}

// Selects the user picks if the list has them, in any mix of upper and lower case; the entry's own
// spelling is what gets passed to tryToSelect. Without a match the selection stays as it was. The
// combo is enabled in both cases.
void TomoWizardForms::preferUserPicks(ComboStringList* picks)
{
    for (int i = 0; i < picks->count(); ++i)
        if (picks->itemText(i).compare("Pick_User", Qt::CaseInsensitive) == 0)
            picks->tryToSelect(picks->itemText(i));
    picks->setEnabled(true);
}

TomoWizardForms::Options TomoWizardForms::optionsPage(ParameterManager& pm, const std::string& modelName)
{
    Options o;
    o.page = form();
    // A plain edit, so a name saved from an earlier run cannot replace the suggestion: model
    // "Line7" gives "Line7_update". Since plain sets no object name, it is set separately.
    o.name = plain(o.page, "New model name", 0, Utf8::toQt(modelName + "_update"));
    o.name->setObjectName("leName");
    o.minimumOffset = boundEdit(o.page, pm, "Minimum offset", 1, "leMinOff", "200");
    o.maximumOffset = boundEdit(o.page, pm, "Maximum offset", 2, "leMaxOff", "10000");
    o.decimation = boundEdit(o.page, pm, "Pick decimation", 3, "leDecimation", "2");
    o.pickShift = boundEdit(o.page, pm, "Pick shift (ms)", 4, "lePickShift", "0");
    o.iterations = boundEdit(o.page, pm, "Number of iterations", 5, "leIterations", "15");
    return o;
}

TomoWizardForms::Exclusion TomoWizardForms::exclusionPage(ParameterManager& pm)
{
    Exclusion e;
    GridLayoutWidget* grid = form();
    // Off by default, so the range of 4000 to 7000 is only a suggestion until the user ticks the
    // box.
    e.exclude = boundBox(grid, pm, "Exclude picks inside offset range", 0, "chkExcludeOffset", false);
    e.minimum = boundEdit(grid, pm, "Exclusion minimum offset", 1, "leExcludeMinOff", "4000");
    e.maximum = boundEdit(grid, pm, "Exclusion maximum offset", 2, "leExcludeMaxOff", "7000");
    Tools_HTML html = help("", {"This rarely used option allows the inversion to ignore picks inside a given offset range",
                                "It could be used, for example, to skip offset regions where shingling is particularly bad"});
    e.page = withHelp(grid, 20, html);
    return e;
}

// The grid is the page itself, without a help text. The empty labels in rows 2 and 6 only make
// space, the latter when trailingBlank is set.
TomoWizardForms::Smoothing TomoWizardForms::smoothingPage(ParameterManager& pm, bool trailingBlank)
{
    Smoothing s;
    s.page = form();
    s.horizontal = boundBox(s.page, pm, "Smooth horizontally after each iteration", 0, "chkSmooth", true);
    s.radius = boundEdit(s.page, pm, "Horizontal smoothing radius (nodes)", 1, "leSmoothRad", "1");
    s.page->addLabel("", 2, 0, Qt::AlignLeft);
    s.vertical = boundBox(s.page, pm, "Smooth vertically after each iteration", 3, "chkSmoothV", false);
    s.verticalRadius = boundEdit(s.page, pm, "Vertical smoothing radius (nodes)", 4, "leSmoothVRad", "1");
    // The default of 0.1 lies below the 0.2 that the label calls weak, and vertical smoothing is
    // off to begin with.
    s.verticalStrength = boundEdit(s.page, pm, "Vertical smoothing strength (e.g. 0.2 weak, 2.0 strong)", 5,
                                   "leSmoothVStrength", "0.1");
    if (trailingBlank)
        s.page->addLabel("", 6, 0, Qt::AlignLeft);
    return s;
}

// Takes no ParameterManager, so the choice is not remembered between wizards. There is no put
// overload for Blend here either; the caller reads the box itself.
TomoWizardForms::Blend TomoWizardForms::blendPage(bool hasBlendFunction)
{
    Blend b;
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    b.use = box->addCheckBox("Apply constraining blending function", 0, nullptr, nullptr);
    b.use->setObjectName(Utf8::toQt(WG::UseBlendFunction));
    // Without a predefined function the user cannot tick the box.
    b.use->setEnabled(hasBlendFunction);
    box->addSpacing(10);
    Tools_HTML html;
    html.html_header("Constraining tomographic inversions");
    html.html_paragraph("Tomographic inversions may be constrained using a spatially varying blending function."
                        " This function must be predefined");
    // In step 2, B(X) is the weight of the input: with INPUT 2000, B 0.25 and TOMO_OUTPUT 3000 the
    // result is 500 + 2250 = 2750. B = 1 keeps the input velocity and B = 0 keeps the inversion
    // result.
    html.html_list({"INPUT(X) is the user-defined constraining velocity function",
                    "B(X) is the user-defined blending function  (between 0 and 1)",
                    "Set TOMO_INPUT(X) = INPUT(X)",
                    "Inversion loop step 1: TOMO_OUTPUT(X) = Single-loop inversion of TOMO_INPUT(X)",
                    "Inversion loop step 2: OUTPUT(X) = INPUT(X) * B(X) + (1 - B(X)) * TOMO_OUTPUT(X)",
                    "Inversion loop step 3: Set TOMO_INPUT(X) = OUTPUT(X)",
                    "Inversion loop step 4: Go back to step 1 until all loops done",
                    "Inversion loop step 5: Final result = OUTPUT(X)"});
    auto* browser = new QTextBrowser;
    browser->setHtml(Utf8::toQt(html.html_end()));
    box->addWidget(browser, 10);
    b.page = box;
    return b;
}

TomoWizardForms::Weighting TomoWizardForms::weightingPage(bool velocityChoice)
{
    Weighting w;
    GridLayoutWidget* grid = form();
    w.depthSquared =
        grid->addRadioButton("Weight using (NodeDepth * NodeDepth) - varies along path", 0, 1, nullptr, nullptr);
    w.depth = grid->addRadioButton("Weight using NodeDepth - varies along path", 1, 1, nullptr, nullptr);
    w.offset = grid->addRadioButton("Weight using trace offset", 2, 1, nullptr, nullptr);
    // velocitySquared is assigned only in this case, so code that reads the weighting must not
    // rely on it when velocityChoice is false.
    if (velocityChoice)
        w.velocitySquared =
            grid->addRadioButton("Weight using 1 / (NodeVelocity * NodeVelocity)", 3, 1, nullptr, nullptr);
    // Gives the page a choice from the start. The buttons are not bound to saved settings, so each
    // newly built page begins with this one.
    w.depthSquared->setChecked(true);
    Tools_HTML html = help(
        "Raypath weighting method",
        {"The raypath update method determines how the traveltime errors are distributed through the model.",
         std::string("NodeDepth is the depth to the node under consideration. NodeDepth varies along the raypath - ") +
             "it is close to zero near the shot/station, larger near the trace midpoint",
         std::string("The (NodeDepth*NodeDepth) option is a newer approach that seems to provide better near ") +
             " surface resolution, and may handle velocity inversions better",
         "The trace offset method is the standard legacy approach and is provided for backwards compatibility"});
    w.page = withHelp(grid, 0, html);
    return w;
}

// The names and the limits run crosswise: leInterpRayMin is the largest RayPath_MinOffset allowed,
// and leInterpRayMax the smallest RayPath_MaxOffset allowed. With the default of 2000, a
// RayPath_MinOffset of 2500 is over the limit and one of 1500 is within it.
TomoWizardForms::Interpolation TomoWizardForms::interpolationPage(ParameterManager& pm, bool blankBeforeMap)
{
    Interpolation p;
    GridLayoutWidget* grid = form();
    p.rayMin = boundBox(grid, pm, "Interpolate using RayPath_MinOffset", 0, "chkInterpRayMin", true);
    p.rayMinValue = boundEdit(grid, pm, "Maximum allowed RayPath_MinOffset", 1, "leInterpRayMin", "2000");
    grid->addLabel("", 2, 0, Qt::AlignLeft);
    p.rayMax = boundBox(grid, pm, "Interpolate using RayPath_MaxOffset", 3, "chkInterpRayMax", false);
    p.rayMaxValue = boundEdit(grid, pm, "Minimum allowed RayPath_MaxOffset", 4, "leInterpRayMax", "20000");
    grid->addLabel("", 5, 0, Qt::AlignLeft);
    p.lowFold = boundBox(grid, pm, "Interpolate low-fold areas", 6, "chkInterpLowFold", false);
    p.lowFoldValue = boundEdit(grid, pm, "Minimum allowed fold", 7, "leInterpLowFold", "10");
    grid->addLabel("", 8, 0, Qt::AlignLeft);
    // The text appended below already starts with a blank, so blankBeforeMap puts two blanks in
    // the string; HTML normally shows such a run as one.
    const std::string option = blankBeforeMap ? "RayPath_MinOffset and RayPath_MaxOffset may be viewed using the \"2D array\" option "
                                              : "RayPath_MinOffset and RayPath_MaxOffset may be viewed using the \"2D array\" option";
    Tools_HTML html = help("Interpolation method",
                           {std::string("Interpolating the velocity field may significantly increase final quality. ") +
                                "The interpolation is applied at the end of each iteration",
                            option + " in the Map display window"});
    p.page = withHelp(grid, 0, html);
    return p;
}

// The thread limit and the radio buttons are not bound to saved settings: the caller supplies the
// limit, and the single machine is preselected. launch later reads the two buttons.
TomoWizardForms::Method TomoWizardForms::methodPage(const QString& maxThreads, const QString& mpiText)
{
    Method m;
    m.page = form();
    m.maxThreads = plain(m.page, "Maximum threads per machine", 0, maxThreads);
    m.maxThreads->setObjectName("leMaxThreads");
    m.page->addLabel("", 1, 0, Qt::AlignLeft);
    m.single = m.page->addRadioButton("Run on single machine - CPU, max threads", 2, 0, nullptr, nullptr);
    m.mpi = m.page->addRadioButton(mpiText, 3, 0, nullptr, nullptr);
    m.single->setChecked(true);
    return m;
}

// All pages must be built before this call, because only controls already registered in pm are
// filled and saved. The return value tells the caller whether to go on and build the job; nothing
// is started here.
bool TomoWizardForms::execBound(QWizard& wizard, ParameterManager& pm, const std::shared_ptr<DataStore>& settings)
{
    for (const auto& item : pm.m_items)
        item->getFromStorage(settings);
    // Cancelling returns before the save, so the settings keep their earlier values.
    if (wizard.exec() != QDialog::Accepted)
        return false;
    for (const auto& item : pm.m_items)
        item->saveToStorage(settings);
    return true;
}

// The job should be complete before this call, since it is handed on at once; only the entries
// that depend on the run method are added here. clusterName matters only for the MPI choice.
void TomoWizardForms::launch(const Method& method, const std::shared_ptr<DataStore>& job, const std::string& className,
                             const std::string& kind, const std::string& clusterName)
{
    if (method.single->isChecked()) {
        job->value_put("ClassName", className);
        Tools_Qt::execute_SingleCPU(job);
    }
    if (method.mpi->isChecked()) {
        // The kind names both the tomography and the process: a kind of "VNS" gives
        // "ProcessMPI_VNS". ClassName is not set on this path.
        job->value_put("TomoType", kind);
        job->value_put(WG::ProcessMPI, "ProcessMPI_" + kind);
        Tools_Qt::prep_SLURM(job, clusterName);
    }
}

} // namespace Velmora
