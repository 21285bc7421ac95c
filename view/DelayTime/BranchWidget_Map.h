#pragma once

// A small map of one attribute of one branch of a branch definition (minimum or maximum offset,
// velocity or delay time), interpolated at every live shot and station of a delay-time model. The
// branch editor stacks three of them; each redraws only when its own controls ask.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

namespace Velmora {

class Branch;
class ComboStringList;
class Model_DT;
class Painter_CompositeWidget;
class Program_Merge;
class Table;

class BranchWidget_Map : public BoxLayoutWidget {
    Q_OBJECT
public:
    BranchWidget_Map();

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::shared_ptr<Branch> m_branch;
    bool m_loading = true;
    // "Value", "Easting" and "Northing" of the live shots and stations, made at the first redraw.
    std::shared_ptr<Table> m_points;
    ComboStringList* m_branchCombo = nullptr;
    ComboStringList* m_attributeCombo = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;

public slots:
    void reload_all();
};

} // namespace Velmora
