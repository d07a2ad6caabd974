#pragma once

#include <QElapsedTimer>
#include <QString>

// How long an operation took, as the serial log states it: "hh:mm:ss".
inline QString elapsedText(const QElapsedTimer &clock)
{
    const qint64 seconds = clock.elapsed() / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
