// What a user does to the window, as events sent to its widgets: mouse presses and moves, focus, typing, Enter,
// picks from a list.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>

namespace k7310::test {

// A left-button press, move (with the button held) or release at a point of the widget.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void Focus(QLineEdit* e) {
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(e, &in);
}
inline void Leave(QLineEdit* e) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e, &out);
}
inline void PressEnter(QLineEdit* e) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(e, &press);
}
// Selects the whole text and types over it, key by key, through the edit's key filter.
inline void TypeOver(QLineEdit* e, const QString& text) {
  e->selectAll();
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(e, &press);
  }
}
// Click into the edit, type over its text, press Enter.
inline void TypeAndEnter(QLineEdit* e, const QString& text) {
  Focus(e);
  TypeOver(e, text);
  PressEnter(e);
}
// Click into the edit, type over its text, leave it.
inline void TypeAndLeave(QLineEdit* e, const QString& text) {
  Focus(e);
  TypeOver(e, text);
  Leave(e);
}
// The user's pick from a drop-down list.
inline void Choose(QComboBox* combo, int item) {
  combo->setCurrentIndex(item);
  emit combo->activated(item);
}

// The ways text comes into an edit besides typed keys, each over the whole text: the clipboard pasted with Ctrl+V,
// Shift+Insert or the edit's context menu; a drop; an input method's finished text.
enum class TextWay { CtrlV, ShiftInsert, ContextMenu, Drop, InputMethod };
inline const char* NameOf(TextWay way) {
  static const char* const names[] = {"Ctrl+V", "Shift+Insert", "context menu", "drop", "input method"};
  return names[static_cast<int>(way)];
}
inline void PutText(QLineEdit* e, const QString& text, TextWay way) {
  e->selectAll();
  switch (way) {
    case TextWay::CtrlV:
    case TextWay::ShiftInsert: {
      QGuiApplication::clipboard()->setText(text);
      const bool ctrlV = way == TextWay::CtrlV;
      QKeyEvent press(QEvent::KeyPress, ctrlV ? Qt::Key_V : Qt::Key_Insert,
                      ctrlV ? Qt::ControlModifier : Qt::ShiftModifier);
      QApplication::sendEvent(e, &press);
      break;
    }
    case TextWay::ContextMenu: {
      QGuiApplication::clipboard()->setText(text);
      const std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
      QAction* paste = nullptr;
      for (QAction* a : menu->actions())
        if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
      EXPECT_TRUE(paste && paste->isEnabled());
      if (paste) paste->trigger();
      break;
    }
    case TextWay::Drop: {
      QMimeData data;
      data.setText(text);
      // Dragged in from elsewhere: the edit takes a drop only after the drag has entered and moved over it.
      const QPoint at(e->width() - 4, 5);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(e, &enter);
      QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(e, &move);
      QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(e, &drop);
      break;
    }
    case TextWay::InputMethod: {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QApplication::sendEvent(e, &commit);
      break;
    }
  }
}

}  // namespace k7310::test
