#include "commandline.h"
#include "kestrixwindow.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setOrganizationDomain("brindlemoor.org");
    QApplication::setOrganizationName("Brindlemoor");
    QApplication::setApplicationName("Kestrix");

    // QApplication has taken its own options out of argv. The rest stay bytes, since a file
    // name need not be valid in any encoding.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << argv[i];
    const CommandLine command_line(arguments);
    if (const QByteArray answer = command_line.answer(); !answer.isEmpty()) {
        std::fputs(answer.constData(), stdout);
        return 0;
    }

    KestrixWindow window;
    command_line.open_path(&window);
    window.show();
    return application.exec();
}
