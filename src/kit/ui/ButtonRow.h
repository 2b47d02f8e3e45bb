#pragma once

#include "kit/ui/Twips.h"

#include <QPushButton>
#include <QString>
#include <cstddef>

// One push button of a window's row: its object name, caption, the member that keeps
// it and the handler its click runs.
template<typename Window>
struct RowButton
{
    const char *name;
    const char *caption;
    QPushButton *Window::*member;
    void (Window::*handler)();
};

// Makes a row of equal buttons, left to right from `left`, `pitch` apart (all in
// 1/1440 inch), each kept in its member and connected to its handler.
template<typename Window, std::size_t Count>
void MakeButtonRow(Window *window, const RowButton<Window> (&buttons)[Count], int left, int top, int width,
                   int height, int pitch)
{
    for (const RowButton<Window> &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.caption), window);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(TwipsToPixels(left, window), TwipsToPixels(top, window), TwipsToPixels(width, window),
                            TwipsToPixels(height, window));
        QObject::connect(button, &QPushButton::clicked, window, b.handler);
        window->*(b.member) = button;
        left += pitch;
    }
}
