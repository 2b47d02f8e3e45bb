#pragma once

#include <QWidget>

// A window's control by object name; a missing control ends the test run at once,
// since every later step would only fail on a null pointer.
template<typename T>
T *Child(QWidget *window, const QString &name)
{
    T *child = window->findChild<T *>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}
