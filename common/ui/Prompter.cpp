#include "common/ui/Prompter.h"

#include <QStringList>

namespace kilvar {

QString qtFileFilter(const QString& pipeSeparated)
{
    const QStringList parts = pipeSeparated.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        filters << parts[i];
    return filters.join(QStringLiteral(";;"));
}

}  // namespace kilvar
