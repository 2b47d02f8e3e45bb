#pragma once

#include "kit/ui/ChildWindow.h"

#include <QPixmap>

class QLabel;
class QPushButton;

// Copies a window's picture (its frame with caption and border) into the
// clipboard, replacing what it held, and returns it.
QPixmap CopyScreenToClipboard(QWidget *window);

// "The picture is now in the clipboard": shows the clipboard's picture, saves it
// as a BMP file and prints it on the shared printer.
class Viewer : public ChildWindow
{
    Q_OBJECT
public:
    // innerTwips: the inner size of the window the picture was taken of.
    Viewer(Shell &shell, const WindowRow &windowRow, const QPixmap &fallback, QSize innerTwips,
           QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }

    void ButtonSaveBmp_Click();
    void ButtonPrint_Click();
    void ButtonExit_Click();

    // Opens a viewer beside the source window: in the multi-document area that
    // holds it, framed as its row says, or as a window of its own.
    static Viewer *Open(Shell &shell, const WindowRow &windowRow, QWidget *source, const QPixmap &fallback,
                        QSize innerTwips);

protected:
    QSize designSizeTwips() const override;
    bool event(QEvent *event) override;

private:
    // The frame's caption and borders take what they take in each style: the window
    // grows once, when first shown, until the buttons stand whole inside it.
    void fitButtons();

    QSize m_innerTwips;
    bool m_fitted = false;
    QPixmap m_picture;
    QLabel *m_pictureLabel = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_exit = nullptr;
};
