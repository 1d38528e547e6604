// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The accessible names a screen reader reads for a window's controls.
#pragma once

#include <QAccessible>
#include <QComboBox>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zorvane::testing {

inline QString AccessibleText(QWidget* widget, QAccessible::Text which = QAccessible::Name) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(which) : QString();
}

// Each control of `window` that takes the focus, by its accessible name (the parts of a combo
// box count as the box). A control without a name, or one whose name another shares, is listed
// in `faults`.
inline QMap<QString, QWidget*> ControlsByName(QWidget* window, QStringList& faults) {
  QMap<QString, QWidget*> named;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->focusPolicy() == Qt::NoFocus || control->window() != window) continue;
    if (qobject_cast<QComboBox*>(control->parentWidget())) continue;
    const QString name = AccessibleText(control);
    const QString what = control->objectName().isEmpty()
                             ? QString::fromLatin1(control->metaObject()->className())
                             : control->objectName();
    if (name.isEmpty()) {
      faults.append(what + QStringLiteral(" has no name"));
    } else if (named.contains(name)) {
      faults.append(what + QStringLiteral(" shares the name '") + name + u'\'');
    } else {
      named.insert(name, control);
    }
  }
  return named;
}

}  // namespace zorvane::testing
