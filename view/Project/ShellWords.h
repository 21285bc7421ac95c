#pragma once

#include <QString>
#include <QStringList>

namespace Velmora {

// Form values written into the /bin/sh scripts and job files: a value made only of plain
// characters stays byte for byte, any other is single-quoted so the shell takes it as one word
// and runs nothing in it. Values with control characters (line ends among them) are refused by
// the callers, since no quoting keeps a line end inside one script line.
class ShellWords {
public:
    static bool isPlain(const QString& word);
    static QString quote(const QString& word);
    // Words split at blanks, each quoted, joined by one blank.
    static QString quoteWords(const QString& text);
    static bool hasControl(const QString& text);
    // A host, partition or job name: not empty, letters, digits and the given punctuation only.
    static bool isName(const QString& text, const QString& punctuation);
};

} // namespace Velmora
