#pragma once

#include <QString>

#include <string>

class QObject;

namespace Velmora {

class DataStore;
class GridLayoutWidget;
class HeaderSelectorWidget_Grid;

// The header table-and-column rows the header editors share: a selector on two grid rows, owned
// by the grid, given the names stored under the two keys and reporting its changes to the
// receiver's handleHeaders().
HeaderSelectorWidget_Grid* addHeaderRows(GridLayoutWidget* grid, int row, const QString& tableLabel,
                                         const QString& columnLabel, DataStore& store, const std::string& tableKey,
                                         const std::string& columnKey, QObject* receiver);

// Stores the selector's table and column; before its first dictionary the stored names stay.
void putHeaderRows(DataStore& store, HeaderSelectorWidget_Grid* selector, const std::string& tableKey,
                   const std::string& columnKey);

} // namespace Velmora
