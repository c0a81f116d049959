#include "kestrixwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationDomain("brindlemoor.org");
    QApplication::setOrganizationName("Brindlemoor");
    QApplication::setApplicationName("Kestrix");

    KestrixWindow window;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2)
        window.open_file(arguments.at(1));
    window.show();
    return application.exec();
}
