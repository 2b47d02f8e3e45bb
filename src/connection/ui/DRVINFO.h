#pragma once

#include "kit/ui/ChildWindow.h"

class DriveHousingPicture;

// "Drive Informations": identity of the connected drive with a picture of its
// housing. Closes as soon as it loses the focus.
class DRVINFO : public ChildWindow
{
    Q_OBJECT
public:
    explicit DRVINFO(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

public slots:
    void ButtonOK_Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    std::optional<int> defaultLeftTwips() const override;
    std::optional<int> defaultTopTwips() const override;
    void Form_Deactivate() override;

private:
    void Form_Load();

    DriveHousingPicture *m_pictures[5] = {};
};
