#ifndef DESCRIPTIONFILE_H
#define DESCRIPTIONFILE_H

#include <QString>

// Reads the structure description in the file at path, its bytes taken as UTF-8, into
// *text. Returns why it cannot, or an empty string. A description longer than 16 MiB (or an
// endless one such as /dev/zero) is refused once that much has been read.
QString read_description_file(const QString &path, QString *text);

#endif
