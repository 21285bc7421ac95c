/*
 * Tests text against a short list of plain characters and wraps whatever falls outside it in
 * single quotes.
 */
#include "Project/ShellWords.h"

namespace Velmora {

bool ShellWords::isPlain(const QString& word)
{
    return word.isEmpty() || isName(word, QStringLiteral("_@%+=:,./-"));
}

QString ShellWords::quote(const QString& word)
{
    // An empty word counts as plain, yet it must become '' here, or the shell would see no word at
    // all.
    if (!word.isEmpty() && isPlain(word))
        return word;
    QString text = word;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    text.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return "'" + text + "'";
}

QString ShellWords::quoteWords(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        words << quote(word);
    return words.join(' ');
}

bool ShellWords::hasControl(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool ShellWords::isName(const QString& text, const QString& punctuation)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Plain ASCII ranges, so an accented letter is refused.
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && !punctuation.contains(c))
            return false;
    }
    return true;
}

} // namespace Velmora
