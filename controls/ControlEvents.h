// The event handlers of the custom controls. Each event holds one handler;
// the sender is the control that raises it.
#pragma once

#include <Qt>

#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)>;
using TMouseMoveEvent =
    std::function<void(QObject* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y)>;
