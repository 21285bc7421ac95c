#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QByteArray;

namespace Velmora {

// Text crosses between the widgets and the data library here and nowhere else. Names and paths
// are bytes on disk, read and written as UTF-8 both ways, so that a folder named "Modèle" or
// "測線" shows, opens, saves and deletes as itself: toStd(toQt(b)) == b for every UTF-8 string b.
// Bytes that are not UTF-8 show as U+FFFD and do not come back.
class Utf8 {
public:
    static QString toQt(const std::string& bytes);
    static std::string toStd(const QString& text);

    // Lists, item by item, in order.
    static QStringList toQt(const std::vector<std::string>& list);
    static std::vector<std::string> toStd(const QStringList& list);

    // Raw bytes are no text: without this they would pass through QString's own conversion.
    static std::string toStd(const QByteArray&) = delete;
};

} // namespace Velmora
