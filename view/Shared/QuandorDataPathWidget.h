#pragma once

#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

class ComboStringList;
class MultiPathSelectionWidget;

// Edits the list of data roots and chooses the main one. Nothing persistent changes until the
// owner calls accept_changes(), which stores the list, the settings key "Path" and the data root.
class QuandorDataPathWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    QuandorDataPathWidget();

    void accept_changes();

    MultiPathSelectionWidget* m_paths = nullptr;
    ComboStringList* m_main = nullptr;

signals:
    void changed();

public slots:
    void handle_path_widget();
};

} // namespace Velmora
