#pragma once

#include <QtGlobal>
#include <qnamespace.h>

class QEvent;
class QWidget;

// Inside the multi-document area the frame around the form carries the form's
// fixed border and title buttons. A minimised frame may shrink to its title bar.
void FitFrame(QWidget *form, QEvent *event, Qt::WindowFlags buttons);

// Inside the multi-document area the frame around the form is what closes.
void CloseForm(QWidget *form);
