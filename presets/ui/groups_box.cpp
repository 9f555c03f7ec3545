#include "presets/ui/groups_box.h"

#include <algorithm>
#include <utility>

#include "kit/ui_text.h"
#include "kit/widget_place.h"
#include "protocol/reply.h"
#include "texts/texts.h"

namespace k7310 {

GroupNameValidator::GroupNameValidator(QLineEdit* edit, std::string codePage)
    : QValidator(edit), edit_(edit), codePage_(std::move(codePage)), before_(edit->text()) {
  // After every change the edit took (a refused one leaves the text as it was).
  connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
}

QValidator::State GroupNameValidator::validate(QString& input, int&) const {
  // What the change added: the part of the new text between what it kept at the front and at the back, never
  // starting or ending inside a surrogate pair.
  const qsizetype most = std::min(input.size(), before_.size());
  qsizetype front = 0;
  while (front < most && input[front] == before_[front]) ++front;
  if (front > 0 && input[front - 1].isHighSurrogate()) --front;
  qsizetype back = 0;
  while (back < most - front && input[input.size() - 1 - back] == before_[before_.size() - 1 - back]) ++back;
  if (back > 0 && input[input.size() - back].isLowSurrogate()) --back;
  const QStringView added = QStringView(input).mid(front, input.size() - front - back);
  const NameRefusal refusal = CheckNameInput(added, input, codePage_);
  if (refusal == NameRefusal::None) return Acceptable;
  if (Refused) Refused(refusal);
  return Invalid;
}

void GroupNameValidator::Show(const QString& name) {
  before_ = name;
  edit_->setText(name);
}

GroupsBox::GroupsBox(QWidget* parent) : QGroupBox(parent) {
  const UiTexts& t = Texts();
  setObjectName(QStringLiteral("RzGroupBox4"));
  setGeometry(322, 6, 274, 85);

  RzLabel7 = PlaceLabel(this, "RzLabel7", 6, 13, t.RzLabel7);
  RzComboBox10 = Place<QComboBox>(this, "RzComboBox10", 46, 9, 154, 21);
  RzButton9 = PlaceButton(this, "RzButton9", 206, 8, 60, 24, t.RzButton9);
  // The save row: its four controls on one top.
  const int row = 41 + t.Traits.SaveRowDrop;
  RzLabel75 = PlaceLabel(this, "RzLabel75", 6, row, t.RzLabel75);
  RzComboBox11 = Place<QComboBox>(this, "RzComboBox11", 46, row, 62, 21);
  RzEdit1 = Place<QLineEdit>(this, "RzEdit1", 112, row, 88, 21);
  // The limit is the rule's, in bytes; this one, in characters, only bounds what a paste brings before the rule
  // sees it: no name of the unit's 20 bytes has more than 20 characters, and a paste cut to it is over 19 bytes.
  RzEdit1->setMaxLength(kGroupNameSize);
  NameRule = new GroupNameValidator(RzEdit1, t.GroupNameCodePage);
  RzEdit1->setValidator(NameRule);
  RzButton10 = PlaceButton(this, "RzButton10", 206, row, 60, 24, t.RzButton10);
  for (const std::string& prefix : t.GroupPrefixes) {
    RzComboBox10->addItem(Ui(prefix));
    RzComboBox11->addItem(Ui(prefix));
  }
  RzComboBox10->setCurrentIndex(0);
  RzComboBox11->setCurrentIndex(0);
  // Wide enough for the longest text the settings reply puts there. Where the edition hides it, it is still filled.
  RzLabel14 = PlaceLabel(this, "RzLabel14", t.Traits.LastGroupX, t.Traits.LastGroupY, t.RzLabel14, 225, 0);
  if (!t.Traits.ShowsLastGroup) RzLabel14->hide();
  SpeedButton2 = PlaceCloseButton(this, "SpeedButton2", 256, 66);
  SpeedButton2->hide();
}

}  // namespace k7310
