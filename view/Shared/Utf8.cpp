#include "Shared/Utf8.h"

namespace Velmora {

QString Utf8::toQt(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

std::string Utf8::toStd(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QStringList Utf8::toQt(const std::vector<std::string>& list)
{
    QStringList out;
    out.reserve(static_cast<int>(list.size()));
    for (const std::string& item : list)
        out << toQt(item);
    return out;
}

std::vector<std::string> Utf8::toStd(const QStringList& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list)
        out.push_back(toStd(item));
    return out;
}

} // namespace Velmora
