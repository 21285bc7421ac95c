// The editing, import, export and blending actions of the VNS analysis window that this build
// does not offer yet: each says so on standard output and changes nothing.

#include "VNS/VNSAnalysisWidget.h"

#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
void notYet(const char* slot) { Errors::printLine(std::string("VNSAnalysisWidget::") + slot + " not available"); }
} // namespace

void VNSAnalysisWidget::menu_Anisotropy_ImportDelayTime() { notYet("menu_Anisotropy_ImportDelayTime"); }
void VNSAnalysisWidget::menu_Import_VNS() { notYet("menu_Import_VNS"); }
void VNSAnalysisWidget::menu_Import_GravityVolume() { notYet("menu_Import_GravityVolume"); }
void VNSAnalysisWidget::menu_Import_DelayTime() { notYet("menu_Import_DelayTime"); }
void VNSAnalysisWidget::menu_Import_SWI() { notYet("menu_Import_SWI"); }
void VNSAnalysisWidget::menu_Import_Uphole() { notYet("menu_Import_Uphole"); }

} // namespace Velmora
