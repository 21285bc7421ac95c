#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace Velmora {

class ComboStringList;
class GatherDictionary;
class GridLayoutGroupBox;
class GridLayoutWidget;

// The choice of a trace-header table and column from a gather's header map, as grid rows. Names
// given before the first map are remembered and applied when it arrives; afterwards at once.
class HeaderSelectorWidget_Grid : public QObject {
    Q_OBJECT
public:
    HeaderSelectorWidget_Grid(GridLayoutWidget* grid, int row, const QString& tableLabel, const QString& columnLabel,
                              bool oneRow);
    HeaderSelectorWidget_Grid(GridLayoutGroupBox* grid, int row, const QString& tableLabel,
                              const QString& columnLabel, bool oneRow);

    void setHeaderMap(std::shared_ptr<GatherDictionary> map);
    void setTable(const QString& name);
    void setColumn(const QString& name);

    ComboStringList* m_table = nullptr;
    ComboStringList* m_column = nullptr;
    std::shared_ptr<GatherDictionary> m_map;
    bool m_mapLoaded = false;
    QString m_pendingTable;
    QString m_pendingColumn;

signals:
    void changed();

public slots:
    void reloadColumn();
    void handleTable();
    void handleColumn();

private:
    template <class Grid>
    void build(Grid* grid, int row, const QString& tableLabel, const QString& columnLabel, bool oneRow);
};

} // namespace Velmora
