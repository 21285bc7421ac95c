#pragma once

// The checks every imaging window makes before a typed name becomes a volume or array folder: a
// name that is not a single folder name is refused with the window's own box, and a name whose
// volume already exists is used only after the user agreed to replace it (the default is No).

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace Velmora::ImageVolumeNames {

// False, after a critical box with that title, for an empty name, one with '/', '\\', a control
// character, or "." or "..".
bool valid(QWidget* parent, const QString& title, const std::string& name);

// True when no volume of the list has the name, or when the user answered Yes to
// "Replace <kind> <name>?", asked in a box titled "Replace <kind>" with what the user must know
// first (a file cut short) under the question.
bool replaceAllowed(QWidget* parent, const QString& kind, const std::string& name,
                    const std::vector<std::string>& existing, const QString& beforeReplacing = QString());

} // namespace Velmora::ImageVolumeNames
