// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "dialogs/frm_prefs.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "desktop_text/qt_text.h"
#include "dialogs/frm_define.h"
#include "engine/definitions.h"
#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "settings/die_value_list.h"
#include "settings/state.h"

namespace zorvane {
namespace {

// The scroll bar's range and steps; Load raises the maximum to a larger stored KeepNum.
constexpr int kKeepNumMaximum = 50;
constexpr int kKeepNumSmallStep = 1;
constexpr int kKeepNumLargeStep = 5;

// The captions of lblFont(0) to lblFont(2), drawn in fonts 1 to 3.
constexpr std::array<const char*, 3> kFontCaptions{
    QT_TRANSLATE_NOOP("zorvane::frmPrefs", "Long Results Font"),
    QT_TRANSLATE_NOOP("zorvane::frmPrefs", "Script Editor Font"),
    QT_TRANSLATE_NOOP("zorvane::frmPrefs", "Output Font")};

QPushButton* MakeButton(QWidget* parent, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  // Okay is not the default button: Enter presses the button that has the focus, and no
  // button elsewhere.
  button->setAutoDefault(false);
  return button;
}

// A ticked box is stored as -1 and a clear one as 0; Load reads the stored values back through
// On().
int Flag(const QCheckBox* box) { return box->isChecked() ? -1 : 0; }

// The Always Add items of the box's text, one a line: a blank line between two items is an
// empty item; what follows the last line end counts only when it is not blank.
std::vector<Text> AlwaysAddItemsOf(const QString& boxText) {
  QString crlf = boxText;
  // CRLF is first reduced to LF so that the next step cannot double the CR: "a\r\nb" would
  // otherwise become "a\r\r\nb" and yield an extra item.
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(u'\n', QStringLiteral("\r\n"));
  Text text = Trim(ToText(crlf));
  std::vector<Text> items;
  while (true) {
    const std::size_t cr = text.find(u'\r');
    if (cr == Text::npos) {
      if (Text last = Trim(text); !last.empty()) items.push_back(std::move(last));
      return items;
    }
    // One item is cut off per pass. For "3d6\r\nd8" the CR is at 3, so "3d6" is stored and the
    // text goes on at 5 with "d8", which has no CR and ends the loop as the last item.
    items.push_back(Trim(TextView(text).substr(0, cr)));
    // The start is clamped because a text ending in a lone CR would put cr + 2 past the end, where
    // substr throws: "d6\r" has size 3 but cr + 2 is 4.
    text = Trim(TextView(text).substr(std::min(text.size(), cr + 2)));
  }
}

}  // namespace

frmPrefs::frmPrefs(QWidget* owner, SaveSettingsFn saveSettings)
    : FixedDialog(owner, tr("Preferences"), 7095, 5340), saveSettings_(std::move(saveSettings)) {
  // exec() returns only when the die type dialog has closed, which lets Add and Edit build that
  // dialog on the stack. A replacement must likewise be finished with the dialog when it returns.
  runDefine = [](frmDefine& define) { define.exec(); };

  // Created in tab order.
  Frame1 = new QGroupBox(tr("Defined Die Types"), this);
  PlaceTwips(Frame1, 120, 120, 3375, 3495);
  lstDefines = new QListWidget(Frame1);
  // Child positions count from the parent's corner, here that of Frame1, not from the dialog's.
  PlaceTwips(lstDefines, 120, 360, 3135, 2370);
  btnAdd = MakeButton(Frame1, tr("&Add"));
  PlaceTwips(btnAdd, 120, 2880, 975, 495);
  btnEdit = MakeButton(Frame1, tr("&Edit"));
  PlaceTwips(btnEdit, 1200, 2880, 975, 495);
  btnRemove = MakeButton(Frame1, tr("&Remove"));
  PlaceTwips(btnRemove, 2280, 2880, 975, 495);

  Frame2 = new QGroupBox(tr("Die Value Combo Box drop down list"), this);
  PlaceTwips(Frame2, 3600, 120, 3375, 3495);
  chkAddDice = new QCheckBox(tr("Auto-add Die Value entries"), Frame2);
  PlaceTwips(chkAddDice, 120, 360, 3135, 255);
  chkNewFirst = new QCheckBox(tr("List new entries first"), Frame2);
  PlaceTwips(chkNewFirst, 120, 720, 3135, 255);
  hscKeepNum = new QScrollBar(Qt::Horizontal, Frame2);
  hscKeepNum->setRange(0, kKeepNumMaximum);
  hscKeepNum->setSingleStep(kKeepNumSmallStep);
  hscKeepNum->setPageStep(kKeepNumLargeStep);
  hscKeepNum->setFocusPolicy(Qt::StrongFocus);
  PlaceTwips(hscKeepNum, 120, 1320, 3135, 255);
  txtAlways = new QPlainTextEdit(Frame2);
  txtAlways->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtAlways->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtAlways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtAlways->setTabChangesFocus(true);
  PlaceTwips(txtAlways, 120, 1920, 3135, 1215);
  chkKeepAlways = new QCheckBox(tr("Keep Always Add items in list"), Frame2);
  PlaceTwips(chkKeepAlways, 120, 3120, 3135, 255);

  for (std::size_t i = 0; i < 3; ++i) {
    // The three font rows are 480 twips apart, at 3720, 4200 and 4680; with a height of 375 the
    // last one ends at 5055, inside the dialog's 5340.
    const double top = 3720 + 480.0 * static_cast<double>(i);
    btnFont[i] = MakeButton(this, tr("&Font"));
    PlaceTwips(btnFont[i], 120, top, 975, 375);
    lblFont[i] = MakeLabel(this, tr(kFontCaptions[i]), Qt::AlignLeft | Qt::AlignVCenter);
    // One line in the font it shows: a caption too wide for it ends in an ellipsis instead of
    // wrapping onto a second line that the label's height cuts off.
    lblFont[i]->setWordWrap(false);
    PlaceTwips(lblFont[i], 1200, top, 2295, 375);
    btnFont[i]->setAccessibleName(tr(kFontCaptions[i]));
    // The index is captured by value, since the loop variable is gone by the time a button is
    // clicked.
    connect(btnFont[i], &QPushButton::clicked, this, [this, i] { ChangeFont(i); });
  }
  chkFloat = new QCheckBox(tr("Stay on &Top"), this);
  PlaceTwips(chkFloat, 3720, 3720, 1455, 255);
  chkLongResults = new QCheckBox(tr("&Long Results"), this);
  PlaceTwips(chkLongResults, 5520, 3720, 1455, 255);
  txtDieType = new QLineEdit(QStringLiteral("6"), this);
  txtDieType->setAlignment(Qt::AlignHCenter);
  PlaceTwips(txtDieType, 5880, 4080, 1095, 285);
  btnOkay = MakeButton(this, tr("&Okay"));
  PlaceTwips(btnOkay, 3960, 4560, 1095, 615);
  btnCancel = MakeButton(this, tr("&Cancel"));
  PlaceTwips(btnCancel, 5520, 4560, 1095, 615);
  SetCancelButton(btnCancel);

  Label2 = MakeLabel(Frame2, tr("keep last"));
  PlaceTwips(Label2, 120, 1080, 855, 255);
  // The "10" here and the "6" in txtDieType are only starting texts; Load replaces both before the
  // constructor ends.
  txtKeepNum = MakeLabel(Frame2, QStringLiteral("10"), Qt::AlignHCenter | Qt::AlignTop);
  PlaceTwips(txtKeepNum, 960, 1080, 375, 255);
  Label3 = MakeLabel(Frame2, tr("entries in list"));
  PlaceTwips(Label3, 1320, 1080, 1935, 255);
  Label1 = MakeLabel(Frame2, tr("Always Add on startup:"));
  PlaceTwips(Label1, 120, 1680, 3135, 255);
  Label4 = MakeLabel(this, tr("Current default die type:"));
  PlaceTwips(Label4, 3720, 4080, 2175, 255);

  lstDefines->setAccessibleName(Frame1->title());
  txtAlways->setAccessibleName(tr("Always Add on startup"));
  hscKeepNum->setAccessibleName(tr("Entries kept in the list"));
  txtDieType->setAccessibleName(tr("Current default die type"));

  connect(hscKeepNum, &QScrollBar::valueChanged, this,
          [this](int value) { txtKeepNum->setText(QString::number(value)); });
  connect(btnAdd, &QPushButton::clicked, this, &frmPrefs::Add);
  connect(btnEdit, &QPushButton::clicked, this, &frmPrefs::Edit);
  connect(lstDefines, &QListWidget::itemDoubleClicked, this, &frmPrefs::Edit);
  connect(btnRemove, &QPushButton::clicked, this, &frmPrefs::Remove);
  connect(btnOkay, &QPushButton::clicked, this, &frmPrefs::Okay);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  PlaceAtOwnerCorner(this, owner);
  // Comes last because it fills the controls created above.
  Load();
}

void frmPrefs::Load() {
  const Settings& settings = CurrentSettings();
  chkFloat->setChecked(On(settings.OnTop));
  chkAddDice->setChecked(On(settings.AddDice));
  chkNewFirst->setChecked(On(settings.NewFirst));
  chkKeepAlways->setChecked(On(settings.KeepAlways));
  chkLongResults->setChecked(On(settings.LongResults));
  // The maximum has to grow before the value is set, because a scroll bar clamps to its range: a
  // stored 80 would show as 50, and Okay would then store 50.
  if (settings.KeepNum > hscKeepNum->maximum()) hscKeepNum->setMaximum(settings.KeepNum);
  hscKeepNum->setValue(settings.KeepNum);
  // Set directly as well, because valueChanged fires only on a change: with a stored KeepNum of 0
  // the scroll bar is already at 0 and the label would keep its starting "10".
  txtKeepNum->setText(QString::number(settings.KeepNum));
  txtDieType->setText(ToQString(settings.DieType));

  const DieTables& tables = CurrentDieTables();
  // Ranges and number lists share one sorted list. From here on its row texts are the working copy
  // of the die types: Add, Edit and Remove change only them, and Okay parses them back into the
  // tables.
  for (const Define& range : tables.ranges)
    InsertSorted(lstDefines, ToQString(DefinitionText(range)), Qt::CaseInsensitive);
  for (const DefSeq& list : tables.lists)
    InsertSorted(lstDefines, ToQString(DefinitionText(list)), Qt::CaseInsensitive);

  QStringList always;
  for (const Text& item : settings.AlwaysAddItems) always.append(ToQString(item));
  txtAlways->setPlainText(always.join(u'\n'));

  for (std::size_t i = 0; i < 3; ++i) ShowFont(i, FontFromRecord(settings.Fonts[i]));
}

// The label's font is also where the dialog keeps the choice: ChangeFont offers it as the starting
// font and Okay reads it back. The tool tip carries the whole caption in case the label shows it
// shortened.
void frmPrefs::ShowFont(std::size_t i, const QFont& font) {
  const QString caption = tr(kFontCaptions[i]);
  lblFont[i]->setFont(font);
  lblFont[i]->setText(
      QFontMetrics(font).elidedText(caption, Qt::ElideRight, lblFont[i]->contentsRect().width()));
  lblFont[i]->setToolTip(caption);
}

void frmPrefs::Add() {
  frmDefine define(this, lstDefines, -1);
  runDefine(define);
}

// Takes the selected row's text apart to fill the die type dialog. "d66=1 to 66" splits at the
// first "=" into the name "d66" and the rest "1 to 66"; "to" is found at 2 there, giving low "1"
// and high "66". A rest without "to" goes into the number list box whole.
void frmPrefs::Edit() {
  const int row = lstDefines->currentRow();
  // The current row is -1 in an empty list, and a current row may still be unselected; either way
  // there is nothing to edit.
  if (row < 0 || !lstDefines->item(row)->isSelected()) return;
  const Text entry = ToText(lstDefines->item(row)->text());
  const std::size_t equals = entry.find(u'=');
  if (equals == Text::npos) return;
  frmDefine define(this, lstDefines, row);
  define.txtDieName->setText(ToQString(Trim(TextView(entry).substr(0, equals))));
  const Text rest = Trim(TextView(entry).substr(equals + 1));
  if (const std::size_t to = rest.find(u"to"); to != Text::npos) {
    define.txtLow->setText(ToQString(Trim(TextView(rest).substr(0, to))));
    define.txtHigh->setText(ToQString(Trim(TextView(rest).substr(to + 2))));
    define.optRange->setChecked(true);
  } else {
    define.txtList->setPlainText(ToQString(rest));
    define.optList->setChecked(true);
  }
  // Goes by the stored setting, not by chkFloat, whose state counts only after Okay.
  if (On(CurrentSettings().OnTop)) define.raise();
  runDefine(define);
}

void frmPrefs::Remove() {
  const int row = lstDefines->currentRow();
  if (row < 0 || !lstDefines->item(row)->isSelected()) return;
  // takeItem only detaches the item and hands its ownership to the caller, so it has to be deleted
  // here.
  delete lstDefines->takeItem(row);
}

void frmPrefs::ChangeFont(std::size_t i) {
  // The chosen font passes through a font record and back, so the label shows it in the form a
  // record can hold. A cancelled choice leaves the label as it was.
  if (const std::optional<QFont> chosen = ChooseFont(lblFont[i]->font(), this))
    ShowFont(i, FontFromRecord(RecordFromFont(*chosen)));
}

void frmPrefs::Okay() {
  Settings& settings = CurrentSettings();
  settings.OnTop = Flag(chkFloat);
  settings.AddDice = Flag(chkAddDice);
  settings.NewFirst = Flag(chkNewFirst);
  settings.KeepAlways = Flag(chkKeepAlways);
  settings.LongResults = Flag(chkLongResults);
  settings.KeepNum = hscKeepNum->value();
  settings.DieType = ToText(txtDieType->text());

  // Emptied before the rows are parsed; otherwise die types removed or renamed in the list would
  // stay in the tables.
  CurrentDieTables() = DieTables{};
  for (int row = 0; row < lstDefines->count(); ++row) {
    // The rows hold only the definition, so the keyword is put in front: "d66=1 to 66" is parsed
    // as "define d66=1 to 66".
    Text line = u"define " + ToText(lstDefines->item(row)->text());
    try {
      ParseDefineLine(line);
    } catch (const RunTimeError&) {
      // A limit beyond 32 bits: the row adds nothing, as any row the parser cannot use.
    }
  }
  // Replaces the stored items as a whole, so an emptied box leaves none.
  settings.AlwaysAddItems = AlwaysAddItemsOf(txtAlways->toPlainText());

  // A failed save is shown once; what the user chose stays in force and is written again at
  // the next save.
  if (saveSettings_) {
    if (const std::string error = saveSettings_(); !error.empty()) ShowMessage(FromUtf8(error));
  }
  // Has to follow the assignment of AlwaysAddItems, so that the list is pinned with the items just
  // entered and not the previous ones.
  dieValueListChanged_ = CurrentDieValueList().PinAlwaysAddItems(settings);
  for (std::size_t i = 0; i < 3; ++i) settings.Fonts[i] = RecordFromFont(lblFont[i]->font());
  // Ends a running exec(), so the result behind DieValueListChanged() must be set by now.
  accept();
}

}  // namespace zorvane
