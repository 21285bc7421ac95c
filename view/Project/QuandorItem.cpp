/*
 * Turns a path, a name, a text and two numbers into a read-only tree cell. Only the icon number
 * picks the picture; the node type is merely stored for later use.
 */
#include "Project/QuandorItem.h"

#include "Shared/Utf8.h"

#include <QIcon>

namespace Velmora {

namespace {

// Gives nullptr for numbers without a picture: a cell with icon number 10 shows its text alone.
const char* iconFile(int iconType)
{
    switch (iconType) {
    case 0: return ":Images/Flow block.png";
    case 2: return ":Images/Lego brick.png";
    case 4: return ":Images/24x24_blkwht_volume.png";
    case 6: return ":Images/Bricks.png";
    case 8: return ":Images/20.png";
    case 12: return ":Images/24x24_blkwht_semblance_horizon.png";
    case 14:
    case 16: return ":Images/24x24_blkwht_volume.png";
    default: return nullptr;
    }
}

} // namespace

QuandorItem::QuandorItem(const std::string& path, const std::string& name, const std::string& text, int type,
                         int iconType)
    : QStandardItem(Utf8::toQt(text)), m_type(type), m_iconType(iconType), m_path(path), m_name(name),
      m_text(text)
{
    if (const char* file = iconFile(iconType))
        setIcon(QIcon(file));
    setEditable(false);
}

QuandorItem::~QuandorItem() = default;

} // namespace Velmora
