// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "desktop_text/qt_text.h"
#include "evaluate/host.h"

namespace zorvane {
namespace {

// Each question builds a message box or file dialog over the parent window, blocks until the
// person answers, and reduces the toolkit's reply to a bool, an Answer or an optional name. Both
// file dialogs share the filter and the starting path built here.
QString ScriptFilter() { return QtPrompts::tr("Script Files (*.die *.DIE);;All Files (*)"); }

// An empty name gives the bare directory, so nothing is preselected; "a.die" in /home/x gives
// /home/x/a.die. An absolute name passes through unchanged.
QString Preset(const QString& presetName) {
  return presetName.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(presetName);
}

}  // namespace

bool QtPrompts::AskYesDefaultNo(const QString& text) {
  QMessageBox box(QMessageBox::Warning, ToQString(kProgramTitle), text,
                  QMessageBox::Yes | QMessageBox::No, parent_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

ShellPrompts::Answer QtPrompts::AskYesNoCancel(const QString& text) {
  QMessageBox box(QMessageBox::Critical, ToQString(kProgramTitle), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
  // Esc and the close box then report Cancel, which the default branch below returns.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

void QtPrompts::ShowError(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(kProgramTitle), text, QMessageBox::Ok, parent_);
  box.exec();
}

std::optional<QString> QtPrompts::OpenFileName(const QString& title, const QString& presetName) {
  const QString name =
      QFileDialog::getOpenFileName(parent_, title, Preset(presetName), ScriptFilter());
  // Qt returns an empty string on cancel, so a name handed to the caller is never empty.
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> QtPrompts::SaveFileName(const QString& title, const QString& presetName) {
  const QString name =
      QFileDialog::getSaveFileName(parent_, title, Preset(presetName), ScriptFilter(), nullptr,
                                   QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

}  // namespace zorvane
