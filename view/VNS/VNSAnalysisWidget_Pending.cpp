// The editing, import, export and blending actions of the VNS analysis window that this build
// does not offer yet: each says so on standard output and changes nothing.

#include "VNS/VNSAnalysisWidget.h"

#include "Shared/Base/Errors.h"

namespace Velmora {

namespace {
void notYet(const char* slot) { Errors::printLine(std::string("VNSAnalysisWidget::") + slot + " not available"); }
} // namespace

void VNSAnalysisWidget::menu_Import_SWI() { notYet("menu_Import_SWI"); }

} // namespace Velmora
