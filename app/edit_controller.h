// The Edit menu: Undo and Redo of the backend's edit history, named by the step in the edition's words, and the
// history list ("History..."), where a row is a point to go back (or forward) to. The menu follows the working
// controls (disabled while a long action runs); its items are enabled while there is a step to undo or redo.
#pragma once

#include <QObject>
#include <QString>

#include "backend/device_api.h"
#include "backend/history.h"

class QDialog;
class QListWidget;

namespace k7310 {

class DeviceBackend;
class TForm1;

// The edition's words for a step's name.
HistoryWords WindowHistoryWords();

class EditController : public QObject {
  Q_OBJECT

 public:
  EditController(TForm1& form, DeviceBackend& backend, QObject* parent = nullptr);

  void UndoItemClick();
  void RedoItemClick();
  void HistoryItemClick();
  // Undoes or redoes until `done` steps are done (a row of the history list: 0 is before the first step). A group
  // step goes as an upload and the jump stops there (the list shows where it stands).
  void JumpTo(int done);
  // The step's name in the window's words.
  QString Label(const HistoryStep& step) const;

  QDialog* HistoryDialog() const { return dialog_; }
  QListWidget* HistoryStepList() const { return list_; }

 private:
  void Refresh();
  void FillList();
  // Undo or redo; a group step runs as a long action, with the working controls off until it ends.
  VerbResult Go(bool undo);

  TForm1& form_;
  DeviceBackend& backend_;
  HistoryWords words_;
  QDialog* dialog_ = nullptr;
  QListWidget* list_ = nullptr;
  bool waiting_ = false;  // a group step's upload runs
};

}  // namespace k7310
