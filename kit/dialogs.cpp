/*
 * Implements Dialogs with modal Qt boxes parented to the given window: each call blocks in exec()
 * until the user answers and turns the button pressed into the interface's return value. Compare
 * builds its own dialog: the intro, a read-only list of differences, an optional summary and skip
 * box, and Send and Cancel buttons.
 */
#include "kit/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace k7310 {

void QtDialogs::Message(const QString& text) {
  // Titled with the application name, without an icon.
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
  // Empty caption and no filter chosen in advance; an empty string comes back on cancel.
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
    // Any result besides Save and Discard, including closing the box, counts as Cancel.
    default: return UnsavedAnswer::Cancel;
  }
}

int QtDialogs::ChooseItem(const QString& title, const QString& label, const QStringList& items) {
  bool ok = false;
  const QString item = QInputDialog::getItem(parent_, title, label, items, 0, false, &ok);
  // The chosen text is mapped back with indexOf, so among equal item texts the first index is
  // returned.
  return ok ? static_cast<int>(items.indexOf(item)) : -1;
}

bool QtDialogs::Compare(CompareChoice& choice) {
  QDialog box(parent_);
  box.setWindowTitle(choice.title);
  // Every widget is parented to the stack dialog and goes with it when Compare returns.
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(choice.intro, &box));
  auto* lines = new QPlainTextEdit(choice.lines.join(QLatin1Char('\n')), &box);
  lines->setReadOnly(true);
  lines->setLineWrapMode(QPlainTextEdit::NoWrap);
  lines->setMinimumSize(560, 220);
  // With no lines the list is hidden and the dialog shrinks to the intro and buttons.
  lines->setVisible(!choice.lines.isEmpty());
  layout->addWidget(lines);
  if (!choice.summary.isEmpty()) layout->addWidget(new QLabel(choice.summary, &box));
  QCheckBox* skip = nullptr;
  if (!choice.skipText.isEmpty()) {
    skip = new QCheckBox(choice.skipText, &box);
    skip->setChecked(choice.skipIdentical);
    layout->addWidget(skip);
  }
  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* send = buttons->addButton(choice.sendText, QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(choice.cancelText, QDialogButtonBox::RejectRole);
  // Nothing goes to the unit by a stray Enter.
  cancel->setDefault(true);
  // Without this, Send would become the default while it has the focus.
  send->setAutoDefault(false);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  const bool sent = box.exec() == QDialog::Accepted;
  // The skip choice is written back even when the user cancels.
  if (skip) choice.skipIdentical = skip->isChecked();
  return sent;
}

}  // namespace k7310
