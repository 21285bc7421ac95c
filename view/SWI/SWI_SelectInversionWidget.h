#pragma once

// Chooses one surface-wave project of a merge and one inversion result of that project, and holds
// both, opened, for its owner; every new choice is announced by changed(). An owner that reads
// them itself elsewhere (on a worker: they grow with the survey) asks for the names only, and the
// chooser opens nothing. The chooser writes nothing. Owners append their own rows from m_nextRow on.

#include "Shared/GridLayoutWidget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class ComboStringList;
class Program_Merge;
class SWI_Inversion_Results_Collection;
class SWI_Model;

class SWI_SelectInversionWidget : public GridLayoutWidget {
    Q_OBJECT
public:
    enum class Opening { Open, NamesOnly };
    explicit SWI_SelectInversionWidget(std::shared_ptr<Program_Merge> merge, Opening opening = Opening::Open);

    // The chosen project and result, and their folder and file; "" without a choice.
    std::string modelName() const;
    std::string modelPath() const;
    std::string resultName() const;
    std::string resultPath() const;

    std::shared_ptr<Program_Merge> m_merge;
    bool m_busy = false;
    ComboStringList* m_models = nullptr;
    ComboStringList* m_results = nullptr;
    std::shared_ptr<SWI_Model> m_model;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_irc;
    int32_t m_nextRow = 0;

private:
    bool m_open = true;

signals:
    void changed();

public slots:
    void reload_model();
    void handle_model();
    void handle_irc();
};

} // namespace Velmora
