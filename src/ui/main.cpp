#include "ui/main/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TQ_VERSION));
    Startup startup(QCoreApplication::arguments().mid(1));
    const int status = startup.run();
    if (status != Startup::Continue)
        return status;
    return app.exec();
}
