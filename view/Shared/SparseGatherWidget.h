#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class DataStore;

// The options for building sparse CMP gathers during a SEG-Y import; prepTree writes them as the
// keys the sparse gather builder reads back (texts as typed).
class SparseGatherWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    SparseGatherWidget();

    void prepTree(std::shared_ptr<DataStore> store);

    QCheckBox* m_generate = nullptr;
    std::vector<QLineEdit*> m_edits; // in the order of the rows
};

} // namespace Velmora
