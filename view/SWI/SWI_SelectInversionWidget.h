#pragma once

// Chooses one surface-wave project of a merge and one inversion result of that project, and holds
// both, opened, for its owner; every new choice is announced by changed(). The chooser writes
// nothing. Owners append their own rows from m_nextRow on.

#include "Shared/GridLayoutWidget.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class ComboStringList;
class Program_Merge;
class SWI_Inversion_Results_Collection;
class SWI_Model;

class SWI_SelectInversionWidget : public GridLayoutWidget {
    Q_OBJECT
public:
    explicit SWI_SelectInversionWidget(std::shared_ptr<Program_Merge> merge);

    std::shared_ptr<Program_Merge> m_merge;
    bool m_busy = false;
    ComboStringList* m_models = nullptr;
    ComboStringList* m_results = nullptr;
    std::shared_ptr<SWI_Model> m_model;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_irc;
    int32_t m_nextRow = 0;

signals:
    void changed();

public slots:
    void reload_model();
    void handle_model();
    void handle_irc();
};

} // namespace Velmora
