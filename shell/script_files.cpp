// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/script_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "desktop_text/qt_text.h"
#include "settings/definitions_file.h"

namespace zorvane {

// Saves scripts and settles the names they are stored and shown under; the Qt strings and the
// program's own text type are converted at this boundary.
bool WriteScriptFile(const QString& path, const ScriptLines& lines, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = file.errorString();
    return false;
  }
  QByteArray bytes;
  for (const Text& line : lines) {
    bytes += ToQString(line).toUtf8();
    bytes += "\r\n";
  }
  // commit() puts the new file in place of the old one, so it runs only once write() has taken the
  // full byte count.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

QString ScriptSaveName(const QString& chosen) {
  // Only the last path part is tested: "a.die/roll" still becomes "a.die/roll.die".
  if (QFileInfo(chosen).fileName().contains(QStringLiteral(".die"), Qt::CaseInsensitive))
    return chosen;
  return chosen + QStringLiteral(".die");
}

QString ScriptNameForDisplay(const QString& path) {
  QString name = ToQString(Trim(ToText(path)));
  const qsizetype slash = name.lastIndexOf(QDir::separator());
  // Both sides are cleaned first, so a doubled separator or a "." part does not hide a match.
  if (slash >= 0 && QDir::cleanPath(name.left(slash)) == QDir::cleanPath(QDir::currentPath())) {
    name = name.mid(slash + 1);
  }
  return name;
}

bool ScriptFileMissing(const QString& path) { return FileMissing(path.toStdString()); }

}  // namespace zorvane
