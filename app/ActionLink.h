// Buttons and menu items that stand for a command of the window's command
// list: they run the command and are enabled exactly while it is. Their
// captions and hints stay their own.
#pragma once

class QAbstractButton;
class QAction;

void LinkToAction(QAbstractButton* button, QAction* action);
void LinkToAction(QAction* menuItem, QAction* action);
