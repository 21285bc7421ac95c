#pragma once

#include <vector>

class QCheckBox;
class QObject;

namespace Velmora {

class BoxLayoutWidget;
class DataStore;

// The residual and solver switches of the two tomography moveout editors. All four are read, so
// a store whose form was shown holds every key the operator reads; the first `shown` get a check
// box (clicks to the receiver's handleEditor()).
std::vector<QCheckBox*> addTomoSwitches(BoxLayoutWidget* form, DataStore& store, int shown, QObject* receiver);
// Writes the shown switches, in their order.
void putTomoSwitches(DataStore& store, const std::vector<QCheckBox*>& boxes);

} // namespace Velmora
