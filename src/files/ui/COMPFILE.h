#pragma once

#include "files/ParameterComparison.h"
#include "kit/ui/ChildWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Compare drive with file": reads parameters 0..95 of the current axis and a
// parameter file, lists the parameters that differ (name, raw words, engineering
// values) and writes the ticked ones from the file into the drive, stored the way a
// recall stores them. Parameters 64..95 are only shown, on request.
class COMPFILE : public ChildWindow
{
    Q_OBJECT
public:
    explicit COMPFILE(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QString fileName() const { return m_fileName; }
    // Parameters listed now, top to bottom.
    QVector<int> listedParameters() const;
    // The row of a parameter, or null when it is not listed.
    QTreeWidgetItem *itemOf(int parameter) const;
    QVector<int> tickedParameters() const;

    void ButtonOpen_Click();
    void ButtonCompare_Click();
    void ButtonWrite_Click();
    void ButtonClose_Click();
    void CheckReadOnly_Click();

    QSize sizeHint() const override;

private:
    // Reads the file and the drive again and lists what differs.
    void compare();
    void fillList();
    void updateWriteButton();

    QString m_fileName;
    QString m_fileTitle;
    QVector<ParameterComparison::Difference> m_differences;
    bool m_compared = false;
    QLabel *m_file = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
    QCheckBox *m_readOnly = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_compare = nullptr;
    QPushButton *m_write = nullptr;
    QPushButton *m_close = nullptr;
};
