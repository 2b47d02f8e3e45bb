#pragma once

#include "kit/ui/ChildWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "Software Preferences": edits the user preferences; "&Close" applies them in
// memory at once, the settings file receives them at exit.
class PREFEREN : public ChildWindow
{
    Q_OBJECT
public:
    explicit PREFEREN(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

signals:
    // The background window must show or hide its logo and drive pictures now
    // (AppSettings LogoOnBackground / DriveOnBackground).
    void backgroundPicturesChanged();

public slots:
    void ButtonClose_Click();
    void ButtonCancel_Click();

protected:
    std::optional<int> defaultTopTwips() const override { return 0; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void TxtParameterFileExtension_Enter();

    QCheckBox *m_optSaveConfig = nullptr;
    QRadioButton *m_optOverlappedAutomatic = nullptr;
    QRadioButton *m_optOverlappedAlways = nullptr;
    QRadioButton *m_optOverlappedNever = nullptr;
    QCheckBox *m_optRecordLineLog = nullptr;
    QSpinBox *m_spinNetworkAllowance = nullptr;
    QComboBox *m_cboAdapterEcho = nullptr;
    QCheckBox *m_optLogoBackground = nullptr;
    QCheckBox *m_optDriveBackground = nullptr;
    QLineEdit *m_txtExtension = nullptr;
    QRadioButton *m_optWidthNormal = nullptr;
    QRadioButton *m_optWidthThick = nullptr;
    QRadioButton *m_optListLimited = nullptr;
    QRadioButton *m_optListFull = nullptr;
    QLineEdit *m_txtRows = nullptr;
    QRadioButton *m_optEditorLimited = nullptr;
    QRadioButton *m_optEditorFull = nullptr;
    QLineEdit *m_txtEngineer = nullptr;
    QLineEdit *m_txtCompany = nullptr;
};
