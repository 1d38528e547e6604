#include "shell/script_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "settings/definitions_file.h"
#include "shell/qt_text.h"

namespace zorvane {

bool ReadScriptFile(const QString& path, QStringList& lines, QString& error) {
  lines.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return false;
  }
  const QString text = QString::fromUtf8(file.readAll());
  if (file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return false;
  }
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  return true;
}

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
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    error = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

QString ScriptSaveName(const QString& chosen) {
  if (QFileInfo(chosen).fileName().contains(QStringLiteral(".die"), Qt::CaseInsensitive))
    return chosen;
  return chosen + QStringLiteral(".die");
}

QString ScriptNameForDisplay(const QString& path) {
  QString name = ToQString(Trim(ToText(path)));
  const qsizetype slash = name.lastIndexOf(QDir::separator());
  if (slash >= 0 && QDir::cleanPath(name.left(slash)) == QDir::cleanPath(QDir::currentPath())) {
    name = name.mid(slash + 1);
  }
  return name;
}

bool ScriptFileMissing(const QString& path) { return FileMissing(path.toStdString()); }

}  // namespace zorvane
