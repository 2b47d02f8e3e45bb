#pragma once

#include "app/Maker.h"

#include <QDialog>

class QLabel;
class QPushButton;

// "About <maker> Vantor User": logo, version and maker text. Closes on "&OK" and as
// soon as it loses the focus.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    AboutBox(const QString &appFolder, const MakerInfo &maker, QWidget *mainWindow);

    void ButtonOK_Click();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_imgLogo = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblFirmTitle = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_wasActive = false;
};
