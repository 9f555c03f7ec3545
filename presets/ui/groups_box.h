// The group box of the top bar: load a stored group of the device, store the active set under a number and name.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QValidator>

#include <functional>
#include <string>

#include "presets/backend/group_name_text.h"

namespace k7310 {

// What the name edit takes: every change that adds text (a key, a paste, a drop, an input method's text) keeps the
// name rule of the code page (presets/backend/group_name_text.h); a change that breaks it is undone whole, and
// Refused says why. Only what a change adds is judged, so a name shown from the unit (Show) may hold anything.
class GroupNameValidator : public QValidator {
 public:
  GroupNameValidator(QLineEdit* edit, std::string codePage);
  State validate(QString& input, int& pos) const override;
  // The edit shows the name as it stands, whatever it holds.
  void Show(const QString& name);
  std::function<void(NameRefusal)> Refused;

 private:
  QLineEdit* edit_;
  std::string codePage_;
  QString before_;  // the edit's text before the change being judged
};

class GroupsBox : public QGroupBox {
 public:
  explicit GroupsBox(QWidget* parent);

  QLabel* RzLabel7;         // "Load： "
  QComboBox* RzComboBox10;  // group to load, "Usr0:" .. "Pre7:" (names appended later)
  QPushButton* RzButton9;   // "Load"
  QLabel* RzLabel75;        // "Save:"
  QComboBox* RzComboBox11;  // group number to store under
  QLineEdit* RzEdit1;       // group name: what the user adds at most 19 bytes in the edition's code page
  QPushButton* RzButton10;  // "Save"
  QLabel* RzLabel14;        // last group recalled on the device
  QToolButton* SpeedButton2;  // hidden corner close button
  GroupNameValidator* NameRule;  // RzEdit1's
};

}  // namespace k7310
