// The status bar's word for a click whose long action cannot start now. While one long action holds the backend's
// runner (a connect's handshake, a one-group save awaiting its block, an ID assignment, a transfer), the runner
// refuses every other, and nothing is queued. A long-action control asks here before it asks its user anything or
// changes the window, and a refused start says so in one status-bar line instead of ending without a word. The line
// goes when the running action ends.
#pragma once

#include <QObject>
#include <QString>

#include "backend/device_api.h"

class QStatusBar;

namespace k7310 {

class OperationRunner;

class BusyLine : public QObject {
 public:
  BusyLine(const OperationRunner& runner, QStatusBar* bar, QObject* parent = nullptr);

  // True, with the line shown, while a long action holds the runner.
  bool Refuses();
  // The answer of a long action's Begin: true when it started (Queued); a Busy answer shows the line.
  bool Started(VerbResult result);
  // The line as it shows.
  QString Text() const;

 private:
  void Show();

  const OperationRunner& runner_;
  QStatusBar* bar_;
};

}  // namespace k7310
