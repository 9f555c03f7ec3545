// Message boxes, Yes/No questions and file dialogs, reached through one interface so that tests script the answers.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace k7310 {

// The answer to unsaved changes that would be lost.
enum class UnsavedAnswer { Save, Discard, Cancel };
// What a comparison shows before a file goes to a unit: the differences, Send and Cancel, and for the stored groups
// a choice to skip those that are identical.
struct CompareChoice {
  QString title;
  QString intro;      // what the lines are ("Sending this file into the active group changes:")
  QStringList lines;  // one a difference
  QString summary;    // below the lines (which groups are identical), or empty
  QString sendText, cancelText;
  QString skipText;           // the skip choice's text; empty: no such choice
  bool skipIdentical = false;  // the choice as shown; the user's answer on return
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A plain message box with an OK button.
  virtual void Message(const QString& text) = 0;
  // A Yes/No question with the question icon and "No" preselected; true for Yes.
  virtual bool Question(const QString& title, const QString& text) = 0;
  // The same with the warning icon, for a question whose Yes replaces something.
  virtual bool Warning(const QString& title, const QString& text) = 0;
  // Save and open dialogs; an empty result means the user cancelled.
  virtual QString SaveFileName(const QString& proposedName, const QString& filter) = 0;
  virtual QString OpenFileName(const QString& filter) = 0;
  // Save / Discard / Cancel, with the warning icon; Cancel when the box is closed.
  virtual UnsavedAnswer Unsaved(const QString& title, const QString& text) = 0;
  // One item of a list (the first preselected); -1 when the user cancelled.
  virtual int ChooseItem(const QString& title, const QString& label, const QStringList& items) = 0;
  // The comparison before a send: true for Send (with the skip choice in `choice`), false for Cancel.
  virtual bool Compare(CompareChoice& choice) = 0;
};

// The real dialogs, parented to the given window.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}
  void Message(const QString& text) override;
  bool Question(const QString& title, const QString& text) override;
  bool Warning(const QString& title, const QString& text) override;
  QString SaveFileName(const QString& proposedName, const QString& filter) override;
  QString OpenFileName(const QString& filter) override;
  UnsavedAnswer Unsaved(const QString& title, const QString& text) override;
  int ChooseItem(const QString& title, const QString& label, const QStringList& items) override;
  bool Compare(CompareChoice& choice) override;

 private:
  QWidget* parent_;
};

}  // namespace k7310
