#pragma once

// Chooses a data root of the user's list and one of its gravity projects; the project list
// follows the root.

#include "Shared/GridLayoutWidget.h"

namespace Velmora {

class ComboStringList;

class GravityWidget_SelectProject : public GridLayoutWidget {
    Q_OBJECT
public:
    GravityWidget_SelectProject();

    ComboStringList* m_roots = nullptr;
    ComboStringList* m_projects = nullptr;

public slots:
    void handle_path();
};

} // namespace Velmora
