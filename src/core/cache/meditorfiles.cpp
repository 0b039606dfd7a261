#include "meditorfiles.h"

#include <QRegularExpression>

bool mIsEditorFile(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral(
            // Backups, and office suites' owner files.
            "^(?:.+~|~\\$.+"
            // Swap files: the first, the ones after it, and the probe for one.
            "|.+\\.sw[opx]|\\..+\\.sw[a-p]|\\..+\\.kate-swp"
            // Auto-saves and lock files.
            "|#.+#|\\.#.+|\\.~lock\\..+#"
            // A writability probe, and the temporary file of a save through GIO.
            "|4913|\\.goutputstream-.+)\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(name).hasMatch();
}
