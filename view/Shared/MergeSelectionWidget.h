#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <string>

namespace Velmora {

class ComboStringList;

// A data root and a merge under it; the chosen merge's name and folder are kept for the owner.
class MergeSelectionWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit MergeSelectionWidget(const QString& title);

    ComboStringList* m_root = nullptr;
    ComboStringList* m_merges = nullptr;
    std::string m_mergeName;
    std::string m_mergePath;
    int m_nextRow = 2;

signals:
    void selectionChanged();

public slots:
    void reloadProjects();
    void handleProjectList();
};

} // namespace Velmora
