#pragma once

#include <QString>

// One field of RFC 4180 text: as it is, or quoted (inner quotes doubled) when it
// holds a comma, a quote or a line break.
QString CsvField(const QString &text);
