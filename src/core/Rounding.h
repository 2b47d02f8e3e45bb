#pragma once

#include <QtGlobal>

// Nearest integer, halves to the even neighbour; NaN gives 0, values beyond the
// 64-bit range the nearest limit.
qint64 RoundHalfEven(double x);
