#include "kit/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace k7310 {

void QtDialogs::Message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent_);
  box.exec();
}

namespace {

bool YesNo(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
  QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace

bool QtDialogs::Question(const QString& title, const QString& text) {
  return YesNo(QMessageBox::Question, title, text, parent_);
}

bool QtDialogs::Warning(const QString& title, const QString& text) {
  return YesNo(QMessageBox::Warning, title, text, parent_);
}

QString QtDialogs::SaveFileName(const QString& proposedName, const QString& filter) {
  return QFileDialog::getSaveFileName(parent_, QString(), proposedName, filter);
}

QString QtDialogs::OpenFileName(const QString& filter) {
  return QFileDialog::getOpenFileName(parent_, QString(), QString(), filter);
}

UnsavedAnswer QtDialogs::Unsaved(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                  parent_);
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save: return UnsavedAnswer::Save;
    case QMessageBox::Discard: return UnsavedAnswer::Discard;
    default: return UnsavedAnswer::Cancel;
  }
}

int QtDialogs::ChooseItem(const QString& title, const QString& label, const QStringList& items) {
  bool ok = false;
  const QString item = QInputDialog::getItem(parent_, title, label, items, 0, false, &ok);
  return ok ? static_cast<int>(items.indexOf(item)) : -1;
}

}  // namespace k7310
