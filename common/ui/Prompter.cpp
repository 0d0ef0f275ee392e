#include "common/ui/Prompter.h"

#include <QStringList>

namespace kilvar {

QString qtFileFilter(const QString& pipeSeparated)
{
    const QStringList parts = pipeSeparated.split(QLatin1Char('|'));
    QStringList filters;
    // A trailing "|" ends the list; it adds no choice.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

}  // namespace kilvar
