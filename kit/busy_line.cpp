#include "kit/busy_line.h"

#include <QStatusBar>

#include "kit/ui_text.h"
#include "backend/operation.h"
#include "texts/texts.h"

namespace k7310 {

BusyLine::BusyLine(const OperationRunner& runner, QStatusBar* bar, QObject* parent)
    : QObject(parent), runner_(runner), bar_(bar) {
  // The line covers the status panel only as long as it is true; a message of another kind stays.
  connect(&runner_, &OperationRunner::OperationEnded, this, [this] {
    if (bar_->currentMessage() == Text()) bar_->clearMessage();
  });
}

QString BusyLine::Text() const { return Ui(Texts().LinkBusy); }

bool BusyLine::Refuses() {
  if (!runner_.Busy()) return false;
  Show();
  return true;
}

bool BusyLine::Started(VerbResult result) {
  if (result == VerbResult::Busy) Show();
  return result == VerbResult::Queued;
}

void BusyLine::Show() { bar_->showMessage(Text()); }

}  // namespace k7310
