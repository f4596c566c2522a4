/*
 * Supplies Qt with accessibility adapters for the slider and the switch lamp, made by a factory
 * when Qt asks for an object's interface. The adapters keep no copy of a control's value: they
 * read it from the live control, and a value set from outside goes through the slider's
 * SetPosition. The factory must be installed before Qt can find them; after that AnnounceValue
 * reports changes. The focus mark helpers at the end stand apart from this.
 */
#include "ControlAccessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>

#include "MyHSlide.h"
#include "PictureTray.h"

namespace {

class AccessibleSlide : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleSlide(TMySlideBase* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result is a void pointer that Qt takes for the requested interface, so the cast must
    // pick that base first; a plain `this` would point at the wrong part of the object.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    if (Slider()->AccessibleValue) return Slider()->AccessibleValue();
    return QString::number(Slider()->Position());
  }

  QVariant currentValue() const override { return Slider()->Position(); }
  void setCurrentValue(const QVariant& value) override { Slider()->SetPosition(value.toInt()); }
  QVariant maximumValue() const override { return Slider()->Max(); }
  QVariant minimumValue() const override { return Slider()->Min(); }
  QVariant minimumStepSize() const override { return Slider()->LineStep(); }

 private:
  // The cast holds because Factory makes this adapter only for an object it has found to be a
  // TMySlideBase.
  TMySlideBase* Slider() const { return static_cast<TMySlideBase*>(widget()); }
};

class AccessibleSwitch : public QAccessibleWidget {
 public:
  explicit AccessibleSwitch(TBlendBMP* lamp) : QAccessibleWidget(lamp, QAccessible::CheckBox) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    // Called without a test because Factory makes this adapter only for a lamp whose SwitchedOn is
    // set.
    return Lamp()->SwitchedOn() ? QCoreApplication::translate("TBlendBMP", "on")
                                : QCoreApplication::translate("TBlendBMP", "off");
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Lamp()->SwitchedOn();
    return state;
  }

 private:
  TBlendBMP* Lamp() const { return static_cast<TBlendBMP*>(widget()); }
};

// The controls are no Q_OBJECTs, so Qt asks by the nearest class it knows;
// they are told apart by their own type.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* slider = dynamic_cast<TMySlideBase*>(object)) return new AccessibleSlide(slider);
  if (auto* lamp = dynamic_cast<TBlendBMP*>(object); lamp && lamp->SwitchedOn) return new AccessibleSwitch(lamp);
  // Null tells Qt that this factory has no adapter, so it goes on looking elsewhere; a lamp
  // without SwitchedOn ends here too.
  return nullptr;
}

}  // namespace

void InstallControlAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

void AnnounceValue(QWidget* control) {
  if (!QAccessible::isActive()) return;
  if (auto* slider = dynamic_cast<TMySlideBase*>(control)) {
    QAccessibleValueChangeEvent event(control, slider->Position());
    QAccessible::updateAccessibility(&event);
    return;
  }
  QAccessible::State changed;
  // In this event a set flag means that the state changed, not that it is now on; the new value
  // comes from AccessibleSwitch::state().
  changed.checked = true;
  QAccessibleStateChangeEvent event(control, changed);
  QAccessible::updateAccessibility(&event);
}

void DrawFocusMark(QPainter& painter, const QRect& area) {
  painter.save();
  painter.setPen(QPen(QColor(0xFF, 0xB8, 0x4A), 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past the rectangle's width and height: for a 30 by 100
  // area, 29 by 99 keeps it inside.
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.restore();
}

bool ShowsFocusMark(int reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}
