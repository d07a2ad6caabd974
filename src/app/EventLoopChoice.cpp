/*
 * Sets QT_NO_GLIB unless already set, reporting whether qputenv succeeded.
 */
#include "app/EventLoopChoice.h"

#include <QByteArray>
#include <QtGlobal>

bool UseQtEventLoop()
{
    if (qEnvironmentVariableIsSet("QT_NO_GLIB"))
        return false;
    return qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}
