/*
 * Joins the window name, a fixed note and the parameters, in the order of the vector, into one
 * string and returns it in a label owned by the parent, if one is given.
 */
#include "Shared/PlaceholderContent.h"

#include <QLabel>

namespace Velmora {

QLabel* placeholderContent(const QString& window, const std::vector<std::pair<QString, QString>>& parameters,
                           QWidget* parent)
{
    QString text = window + "\n(not available yet)";
    for (const auto& [name, value] : parameters)
        text += "\n" + name + ": " + value;
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName("placeholderContent");
    return label;
}

} // namespace Velmora
