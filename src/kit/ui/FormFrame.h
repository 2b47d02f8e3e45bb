#pragma once

#include <QtGlobal>
#include <qnamespace.h>

class QEvent;
class QString;
class QWidget;

// Inside the multi-document area the frame around the form carries the form's
// fixed border and the frame flags it is given (SubWindowFlags of its frame). A
// minimised frame may shrink to its title bar.
void FitFrame(QWidget *form, QEvent *event, Qt::WindowFlags frameFlags);

// Inside the multi-document area the frame around the form is what closes.
void CloseForm(QWidget *form);

// The ",code,left,top,width,height" record (1/1440 inch) the layout list keeps of a
// closing window's frame; a maximised frame is restored first, so the record holds
// its normal place. negativeWidth marks the width as the scope's analysis pane does.
QString LayoutRecordText(int code, QWidget *outer, bool negativeWidth = false);
