#pragma once

#include <QObject>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Velmora {

class DataStore;
class GridLayoutGroupBox;
class GridLayoutWidget;

// An offset-range filter as three grid rows: the method (0 none, 1 inside, 2 outside) and the
// two offsets, enabled only with a method. prepTree writes the offsets as the texts typed; the
// readers fall back to their defaults.
class OffsetRangeWidget_Grid : public QObject {
    Q_OBJECT
public:
    OffsetRangeWidget_Grid(GridLayoutWidget* grid, int row);
    OffsetRangeWidget_Grid(GridLayoutGroupBox* grid, int row);

    void prepTree(std::shared_ptr<DataStore> store);

    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QComboBox* m_method = nullptr;
    int m_nextRow = 0;
    bool m_mute = false;

signals:
    void changed();

public slots:
    void handleCombo(int index);
    void handleEdit();

private:
    template <class Grid> void build(Grid* grid, int row);
};

} // namespace Velmora
