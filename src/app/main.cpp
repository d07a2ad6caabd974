/*
 * Starts the Qt application with one label showing AppTitle() until the event loop ends.
 */
#include "app/Messages.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel placeholder(AppTitle());
    placeholder.show();
    return app.exec();
}
