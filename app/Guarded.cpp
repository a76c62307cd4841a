/*
 * Shows a message box and returns only once the user has closed it.
 */
#include "app/Guarded.h"

#include <QCoreApplication>
#include <QMessageBox>

void ShowMessage(QWidget* Parent, const QString& Text) {
    QMessageBox Box(QMessageBox::NoIcon, QCoreApplication::applicationName(), Text, QMessageBox::Ok, Parent);
    Box.setObjectName("ShowMessage");
    Box.exec();
}
