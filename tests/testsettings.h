#ifndef TESTSETTINGS_H
#define TESTSETTINGS_H

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

// Points the settings store at a fresh folder, so no test sees or changes the user's own
// settings. Call it before anything reads a setting (initTestCase is early enough).
inline void isolate_settings()
{
    static QTemporaryDir dir;
    QCoreApplication::setOrganizationDomain("brindlemoor.org");
    QCoreApplication::setOrganizationName("Brindlemoor");
    QCoreApplication::setApplicationName("Kestrix");
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

// Removes every stored value, for tests that need an empty store again.
inline void clear_settings()
{
    QSettings().clear();
}

#endif
