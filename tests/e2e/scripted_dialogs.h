// A Dialogs double for window tests: the test queues the dialogs it expects, in order, with the answers to give.
// A dialog that was not expected, or that differs from the expected one, fails the test; Verify() fails the test
// when expected dialogs never came.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <functional>
#include <vector>

#include "kit/dialogs.h"
#include "tests/qt_print.h"

namespace k7310::test {

class ScriptedDialogs : public Dialogs {
 public:
  enum class Kind { kMessage, kQuestion, kWarning, kSave, kOpen, kUnsaved, kChoose, kCompare };

  struct Expected {
    Kind kind = Kind::kMessage;
    QString text;    // message or question text; proposed name for kSave; empty for kOpen
    QString title;   // question title
    QString filter;  // file dialogs
    bool yes = false;     // question answer
    QString fileName;     // file dialog answer; empty = cancel
    std::function<void()> during;  // runs while the dialog is open (what the program left running behind it)
    UnsavedAnswer unsaved = UnsavedAnswer::Cancel;  // kUnsaved
    int item = -1;                                  // kChoose: the item chosen, -1 cancel
    QStringList items;                              // kChoose: the items offered (checked when not empty)
    bool skip = false;                              // kCompare: the skip answer
  };

  // An expectation: the fields a kind uses, the rest left empty.
  static Expected E(Kind kind, const QString& text, const QString& title = {}, const QString& filter = {},
                    bool yes = false, const QString& fileName = {}, std::function<void()> during = {}) {
    Expected e;
    e.kind = kind;
    e.text = text;
    e.title = title;
    e.filter = filter;
    e.yes = yes;
    e.fileName = fileName;
    e.during = std::move(during);
    return e;
  }

  void ExpectMessage(const QString& text) { queue_.push_back(E(Kind::kMessage, text, {}, {}, false, {}, {})); }
  void ExpectQuestion(const QString& title, const QString& text, bool yes) {
    queue_.push_back(E(Kind::kQuestion, text, title, {}, yes, {}, {}));
  }
  void ExpectWarning(const QString& title, const QString& text, bool yes) {
    queue_.push_back(E(Kind::kWarning, text, title, {}, yes, {}, {}));
  }
  void ExpectSave(const QString& proposed, const QString& filter, const QString& answer) {
    queue_.push_back(E(Kind::kSave, proposed, {}, filter, false, answer, {}));
  }
  void ExpectOpen(const QString& filter, const QString& answer, std::function<void()> during = {}) {
    queue_.push_back(E(Kind::kOpen, {}, {}, filter, false, answer, std::move(during)));
  }

  void ExpectUnsaved(const QString& text, UnsavedAnswer answer) {
    Expected e = E(Kind::kUnsaved, text);
    e.unsaved = answer;
    queue_.push_back(e);
  }
  void ExpectChoice(const QString& label, int item, QStringList items = {}) {
    Expected e = E(Kind::kChoose, label);
    e.item = item;
    e.items = std::move(items);
    queue_.push_back(e);
  }

  // A comparison before a send: answered Send (with the skip choice) or Cancel. The lines shown are kept
  // (CompareShown()); `intro` empty takes any.
  void ExpectCompare(bool send, bool skipIdentical = false, const QString& intro = {}) {
    Expected e = E(Kind::kCompare, intro, {}, {}, send);
    e.skip = skipIdentical;
    queue_.push_back(std::move(e));
  }
  const CompareChoice& CompareShown() const { return compared_; }

  // Every dialog shown, in order, as "kind: text".
  const std::vector<QString>& Shown() const { return shown_; }
  bool Pending() const { return !queue_.empty(); }
  void Verify() {
    for (const Expected& e : queue_) ADD_FAILURE() << "expected dialog never shown: " << e.text.toStdString();
    queue_.clear();
  }

  void Message(const QString& text) override {
    shown_.push_back(QStringLiteral("message: ") + text);
    if (const Expected* e = Take(Kind::kMessage, text)) {
      EXPECT_EQ(e->text.toStdString(), text.toStdString());
    }
  }
  bool Question(const QString& title, const QString& text) override {
    shown_.push_back(QStringLiteral("question: ") + text);
    const Expected* e = Take(Kind::kQuestion, text);
    if (!e) return false;
    EXPECT_EQ(e->title.toStdString(), title.toStdString());
    EXPECT_EQ(e->text.toStdString(), text.toStdString());
    return e->yes;
  }
  bool Warning(const QString& title, const QString& text) override {
    shown_.push_back(QStringLiteral("warning: ") + text);
    const Expected* e = Take(Kind::kWarning, text);
    if (!e) return false;
    EXPECT_EQ(e->title.toStdString(), title.toStdString());
    EXPECT_EQ(e->text.toStdString(), text.toStdString());
    return e->yes;
  }
  QString SaveFileName(const QString& proposedName, const QString& filter) override {
    shown_.push_back(QStringLiteral("save: ") + proposedName);
    const Expected* e = Take(Kind::kSave, proposedName);
    if (!e) return {};
    EXPECT_EQ(e->text.toStdString(), proposedName.toStdString());
    EXPECT_EQ(e->filter.toStdString(), filter.toStdString());
    return e->fileName;
  }
  QString OpenFileName(const QString& filter) override {
    shown_.push_back(QStringLiteral("open: ") + filter);
    const Expected* e = Take(Kind::kOpen, filter);
    if (!e) return {};
    EXPECT_EQ(e->filter.toStdString(), filter.toStdString());
    if (e->during) e->during();
    return e->fileName;
  }
  UnsavedAnswer Unsaved(const QString&, const QString& text) override {
    shown_.push_back(QStringLiteral("unsaved: ") + text);
    const Expected* e = Take(Kind::kUnsaved, text);
    if (!e) return UnsavedAnswer::Cancel;
    EXPECT_EQ(e->text.toStdString(), text.toStdString());
    return e->unsaved;
  }
  int ChooseItem(const QString&, const QString& label, const QStringList& items) override {
    shown_.push_back(QStringLiteral("choose: ") + label);
    const Expected* e = Take(Kind::kChoose, label);
    if (!e) return -1;
    EXPECT_EQ(e->text.toStdString(), label.toStdString());
    if (!e->items.isEmpty()) {
      EXPECT_EQ(e->items.join(u'|').toStdString(), items.join(u'|').toStdString());
    }
    return e->item;
  }

  bool Compare(CompareChoice& choice) override {
    shown_.push_back(QStringLiteral("compare: ") + choice.intro);
    compared_ = choice;
    const Expected* e = Take(Kind::kCompare, choice.intro + QLatin1Char('\n') + choice.lines.join(QLatin1Char('\n')));
    if (!e) return false;
    if (!e->text.isEmpty()) {
      EXPECT_EQ(e->text.toStdString(), choice.intro.toStdString());
    }
    choice.skipIdentical = e->skip;
    return e->yes;
  }

 private:
  // Pops the next expectation; fails and returns null when none is queued or it is of another kind.
  const Expected* Take(Kind kind, const QString& what) {
    if (queue_.empty()) {
      ADD_FAILURE() << "unexpected dialog: " << what.toStdString();
      return nullptr;
    }
    current_ = queue_.front();
    queue_.pop_front();
    if (current_.kind != kind) {
      ADD_FAILURE() << "dialog of another kind than expected: " << what.toStdString() << " (expected "
                    << current_.text.toStdString() << ")";
      return nullptr;
    }
    return &current_;
  }

  std::deque<Expected> queue_;
  Expected current_{};
  std::vector<QString> shown_;
  CompareChoice compared_;
};

}  // namespace k7310::test
