/*
 * The button connects its own click to a slot that starts the editor through Tools_Qt, passing a
 * store in which it sets no values itself.
 */
#include "Shared/PushButtonSegyDictionary.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tools_Qt.h"

namespace Velmora {

PushButtonSegyDictionary::PushButtonSegyDictionary() : QPushButton("Open SEG-Y dictionary editor")
{
    connect(this, SIGNAL(clicked()), this, SLOT(handleClick()));
}

void PushButtonSegyDictionary::handleClick()
{
    Tools_Qt::execute_GUI(WG::LCSegyMapEditor, DataStore::instance(), "");
}

} // namespace Velmora
