#pragma once

// One surface-wave project of a merge opened and shown in a dispersion-curve picker window.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

namespace Velmora {

class Program_Merge;
class SWI_CurvePickerWidget;
class SWI_Model;

class SWI_ModelWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SWI_ModelWidget(std::shared_ptr<Program_Merge> merge, const std::string& name);
    ~SWI_ModelWidget() override;

    bool m_constructing = false;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    SWI_CurvePickerWidget* m_picker = nullptr;
};

} // namespace Velmora
