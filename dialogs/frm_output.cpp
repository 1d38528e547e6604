// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_output.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/dialog_base.h"
#include "engine/settings.h"
#include "engine/state.h"

namespace zorvane {

frmOutput::frmOutput(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Output Window"));
  setFont(DialogFont());
  // Created in tab order.
  txtWindow = new QPlainTextEdit(this);
  txtWindow->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtWindow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtWindow->setFont(FontFromRecord(CurrentSettings().Fonts[2]));
  txtWindow->setAccessibleName(QStringLiteral("Output"));
  picButtonBar = new QWidget(this);
  btnClear = new QPushButton(tr("&Clear"), picButtonBar);
  btnFont = new QPushButton(tr("&Font"), picButtonBar);
  resize(TwipsToPxX(this, 4095), TwipsToPxY(this, 3390));
  PlaceTwips(btnClear, 120, 0, 975, 375);
  PlaceTwips(btnFont, 1200, 0, 975, 375);
  LayOut();

  connect(btnClear, &QPushButton::clicked, txtWindow, &QPlainTextEdit::clear);
  connect(btnFont, &QPushButton::clicked, this, &frmOutput::ChangeFont);
}

void frmOutput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

// The button bar spans the top; the text box fills the rest, at zero height in a window
// lower than the bar. A minimised window is left as it is.
void frmOutput::LayOut() {
  if (isMinimized()) return;
  const int bar = TwipsToPxY(this, 375);
  picButtonBar->setGeometry(0, 0, width(), bar);
  txtWindow->setGeometry(0, bar, width(), std::max(0, height() - bar));
}

// Only this window changes; the next output window starts with font 3 again.
void frmOutput::ChangeFont() {
  if (const std::optional<QFont> chosen = ChooseFont(txtWindow->font(), this))
    txtWindow->setFont(FontFromRecord(RecordFromFont(*chosen)));
}

}  // namespace zorvane
