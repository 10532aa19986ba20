// SPDX-License-Identifier: MIT
// The keys that open a window's popup menu from the keyboard: the Menu key and Shift+F10.
#pragma once

#include <QEvent>
#include <QKeyEvent>

namespace KeyboardMenu {

inline bool opensMenu(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

// Qt follows a Menu key press with a context-menu event of its own; the key has opened the menu
// already, so that event is taken and dropped.
inline bool isKeyboardContextMenu(const QEvent *event)
{
    return event->type() == QEvent::ContextMenu &&
           static_cast<const QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
}

} // namespace KeyboardMenu
