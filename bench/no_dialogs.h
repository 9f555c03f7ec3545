// The dialogs of a benchmark's window: none is expected while it measures; one that comes anyway is reported on
// stderr and answered No / Cancel.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

#include "kit/dialogs.h"

namespace k7310::bench {

class NoDialogs : public Dialogs {
 public:
  void Message(const QString& text) override { Unexpected(text); }
  bool Question(const QString&, const QString& text) override { return Unexpected(text), false; }
  bool Warning(const QString&, const QString& text) override { return Unexpected(text), false; }
  QString SaveFileName(const QString& name, const QString&) override { return Unexpected(name), QString(); }
  QString OpenFileName(const QString&) override { return Unexpected(QStringLiteral("open dialog")), QString(); }
  UnsavedAnswer Unsaved(const QString&, const QString& text) override {
    return Unexpected(text), UnsavedAnswer::Cancel;
  }
  int ChooseItem(const QString&, const QString& label, const QStringList&) override { return Unexpected(label), -1; }
  bool Compare(CompareChoice& choice) override { return Unexpected(choice.intro), false; }

 private:
  static void Unexpected(const QString& what) { std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(what)); }
};

}  // namespace k7310::bench
