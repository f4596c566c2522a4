/*
 * Copies the action's enabled state once, then again at each changed signal, and passes clicks on
 * through trigger(); a connection ends when either of its two objects is destroyed.
 */
#include "ActionLink.h"

#include <QAbstractButton>
#include <QAction>

void LinkToAction(QAbstractButton* button, QAction* action) {
  // The changed signal reports later changes alone, so the present state is copied first.
  button->setEnabled(action->isEnabled());
  QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

void LinkToAction(QAction* menuItem, QAction* action) {
  menuItem->setEnabled(action->isEnabled());
  QObject::connect(action, &QAction::changed, menuItem,
                   [menuItem, action] { menuItem->setEnabled(action->isEnabled()); });
  QObject::connect(menuItem, &QAction::triggered, action, [action] { action->trigger(); });
}
