#pragma once

// The background colouring of a gather plot: none, alternating bands by the primary sort header,
// or bands by refraction branch. The owning window copies the choice into its renderable.

#include "Shared/GridLayoutGroupBox.h"

#include <memory>

class QRadioButton;

namespace Velmora {

class ColorPicker;
class DataStore;
class Gather;
class PR_Wiggles;

class GatherBackgroundWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    GatherBackgroundWidget();

    void prepPR(std::shared_ptr<PR_Wiggles> pr);
    void setGather(std::shared_ptr<Gather> gather);
    void saveOptionsToStore(std::shared_ptr<DataStore> store);
    void readOptionsFromStore(std::shared_ptr<DataStore> store);

    QRadioButton* m_none = nullptr;
    QRadioButton* m_alternate = nullptr;
    QRadioButton* m_branch = nullptr;
    ColorPicker* m_colorPicker = nullptr;
    bool m_updating = false;

signals:
    void changed();

public slots:
    void handleGeneric();
};

} // namespace Velmora
