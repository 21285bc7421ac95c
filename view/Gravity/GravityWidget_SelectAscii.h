#pragma once

// Chooses a gravity project of the current data root and one of its imported files, and
// announces each change of the chosen file with selectionChanged() (never while being built).

#include "Shared/GridLayoutGroupBox.h"

#include <string>

namespace Velmora {

class ComboStringList;

class GravityWidget_SelectAscii : public GridLayoutGroupBox {
    Q_OBJECT
public:
    GravityWidget_SelectAscii();

    std::string project() const;
    std::string asciiName() const;

    bool m_updating = true;
    ComboStringList* m_projects = nullptr;
    ComboStringList* m_files = nullptr;

signals:
    void selectionChanged();

public slots:
    void reload();
    void handleProject();
    void handleAscii();

private:
    std::string m_projectsFolder;
};

} // namespace Velmora
