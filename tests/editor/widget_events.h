/*
 * Build synthetic mouse and key events and deliver them with QCoreApplication::sendEvent. Delivery
 * is synchronous, so the widget's reaction is complete when the helper returns. Positions are
 * widget-local, and the global position comes from mapToGlobal. Click is a Press followed by a
 * Release at the same point.
 */
#pragma once
// Mouse and key events sent straight to a widget, as the window system would
// deliver them.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace albumora::test {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // button is the one that changed; buttons is the set held after the event.
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
  QCoreApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // A press holds just the pressed button; a release holds none.
  SendMouse(w, QEvent::MouseButtonPress, pos, b, b, m);
}
inline void Move(QWidget* w, QPoint pos, Qt::MouseButtons held, Qt::KeyboardModifiers m = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held, m);
}
inline void Release(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton, m);
}
inline void Click(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  Press(w, pos, b, m);
  Release(w, pos, b, m);
}

// Typing: one key press and release per character.
inline void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    // Letter key codes equal upper-case character codes, so the character is upper-cased for the
    // key. The event's text keeps the character as typed.
    const int key = c.toUpper().unicode();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &up);
  }
}
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // Sends the key code only, with no text.
  QKeyEvent down(QEvent::KeyPress, key, m);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, m);
  QCoreApplication::sendEvent(w, &up);
}

}  // namespace albumora::test
