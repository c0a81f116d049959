#ifndef DESCRIPTIONLIMIT_H
#define DESCRIPTIONLIMIT_H

#include <QtGlobal>

// The most bytes a description read from a file may hold: far beyond any a person writes,
// and an endless source such as /dev/zero is refused once it passes them.
constexpr qint64 description_limit = qint64(16) << 20;

#endif
