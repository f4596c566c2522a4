// What a screen reader learns of the picture controls, through Qt's
// accessibility interface (which Orca reads over AT-SPI): a slider is a
// slider with its name (the widget's accessible name), its value as the
// readout shows it and its numeric position; a lamp that has SwitchedOn is
// a switch that is on or off. Also the focus mark both
// draw.
#pragma once

class QPainter;
class QRect;
class QWidget;

// Registers the controls with Qt's accessibility; the controls call it
// themselves, and later calls do nothing.
void InstallControlAccessibility();

// Tells a listening screen reader that `control`'s value changed.
void AnnounceValue(QWidget* control);

// The mark of the keyboard focus, a dotted frame in the skin's amber just
// inside `area`.
void DrawFocusMark(QPainter& painter, const QRect& area);

// Whether focus that came by `reason` is shown with the mark: only focus
// the keyboard moved, so the window looks as ever to the mouse.
bool ShowsFocusMark(int reason);
