// The model-update runs of the AANS analysis window: the update wizard (as a job on this machine
// or as a prepared cluster run) and the synthetic picks. Each hands its options to the job runner
// and does not wait for the job. The wizard's bound fields live in the merge's "TOMO_JOB" store,
// which the VNS window's wizard shares.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ParameterConnector.h"
#include "Shared/ParameterManager.h"
#include "Shared/TomoWizardForms.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QWizard>

namespace Velmora {

namespace {
using F = TomoWizardForms;
} // namespace

void AANS_AnalysisWidget::menu_Analysis_Default()
{
    QWizard wizard;
    wizard.setWindowTitle("AANS model update");
    std::shared_ptr<DataStore> settings = m_merge->m_description->tree_get("TOMO_JOB");
    ParameterManager pm;

    // 1: options
    F::Options first = F::optionsPage(pm, m_model->m_name);
    GridLayoutWidget* options = first.page;
    QLineEdit* directOffset =
        F::boundEdit(options, pm, "Direct arrival max offset", 6, "le_shallow_max_offset", "2000");
    QCheckBox* fast =
        options->addCheckBox("Fast propagation (not used if velocity inversions allowed)", 7, 1, nullptr, nullptr);
    std::vector<std::string> versions = m_merge->trace_pickVersions();
    ComboStringList* pick = options->addLabelComboStringList("Pick version", 8, versions, nullptr, nullptr);
    pick->setObjectName(Utf8::toQt(WG::Pick_Name));
    F::preferUserPicks(pick);
    addPage(wizard, options, "Options", 10);

    // 2: offset range exclusion
    F::Exclusion exclusion = F::exclusionPage(pm);
    addPage(wizard, exclusion.page, "Offset range exclusion", 0);

    // 3: velocity constraints
    GridLayoutWidget* constraints = F::form();
    QCheckBox* forceIncrease =
        F::boundBox(constraints, pm, "Force velocity to increase with depth", 0, "chkForceIncrease", true);
    QLineEdit* increaseFactor =
        F::boundEdit(constraints, pm, "Layer to layer increase ratio", 1, "leIncreaseFactor", "1.00");
    constraints->addLabel(" ", 2, 0, Qt::AlignLeft);
    QLineEdit* minVel = F::boundEdit(constraints, pm, "Minimum allowed velocity", 3, "leMinVel", "800");
    QLineEdit* maxVel = F::boundEdit(constraints, pm, "Maximum allowed velocity", 4, "leMaxVel", "20000");
    addPage(wizard, constraints, "Velocity constraints", 10);

    // 4: smoothing
    F::Smoothing smoothing = F::smoothingPage(pm, false);
    addPage(wizard, smoothing.page, "Velocity smoothing", 10);

    // 5: blending function
    F::Blend blend = F::blendPage(m_model->threeD_Exists(WG::BlendFunction));
    addPage(wizard, blend.page, "Inversion constraint", 0);

    // 6: depth weighting
    F::Weighting weighting = F::weightingPage(true);
    addPage(wizard, weighting.page, "Depth weighting scheme", 10);

    // 7: interpolation
    F::Interpolation interp = F::interpolationPage(pm, true);
    addPage(wizard, interp.page, "Velocity interpolation options", 10);

    // 8: computation method
    F::Method method = F::methodPage("64", "Distributed via MPI - CPU, max threads");
    addPage(wizard, method.page, "Computation method", 10);

    if (!F::execBound(wizard, pm, settings))
        return;
    m_merge->dataStore_Save();

    auto job = DataStore::instance();
    DataStore& o = *job;
    F::put(o, "JustComputeError", false);
    F::put(o, "TestHTI", false);
    F::put(o, "leMaxThreads", method.maxThreads);
    F::put(o, first);
    F::put(o, exclusion);
    F::put(o, WG::Pick_Name, pick->currentText());
    F::put(o, "chkEdgeStabilization", false);
    F::put(o, "radWeightDepth", weighting.depth->isChecked());
    F::put(o, "radWeightDepthSq", weighting.depthSquared->isChecked());
    F::put(o, "radWeightVelSq", weighting.velocitySquared->isChecked());
    F::put(o, "le_shallow_max_offset", directOffset);
    F::put(o, smoothing);
    // Fast propagation needs velocities that only increase with depth.
    F::put(o, "chkFastSweep", fast->isChecked() && forceIncrease->isChecked());
    F::put(o, WG::UseBlendFunction, blend.use);
    F::put(o, WG::ForceIncrease, forceIncrease);
    F::put(o, "leIncreaseFactor", increaseFactor);
    F::put(o, "leMinVel", minVel);
    F::put(o, "leMaxVel", maxVel);
    F::put(o, interp);
    o.value_put(WG::Merge_Name, m_merge->name());
    o.value_put(WG::QuandorPath, m_merge->projectPath());
    o.value_put(WG::ModelName_AANS, m_model->m_name);

    F::launch(method, job, "AANS_Job_CPU", "AANS", m_merge->name() + "_AANS_" + m_model->m_name);
}

void AANS_AnalysisWidget::menu_Analysis_SynPicks()
{
    // The entry's text warns that the picks are overwritten: no question is asked.
    auto job = jobStore();
    job->value_put("ClassName", "AANS_Job_SyntheticPick");
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
