#include "shell/frm_main.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "engine/die_value_list.h"
#include "engine/settings.h"
#include "engine/settings_file.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "script/state.h"
#include "shell/die_value_combo.h"
#include "shell/program_icon.h"
#include "shell/odds_window.h"
#include "shell/qt_host.h"
#include "shell/qt_text.h"
#include "shell/script_files.h"

namespace zorvane {
namespace {

const QString kCurrentScript = ToQString(kCurrentScriptName);
const QColor kCaptionGrey(192, 192, 192);
const QColor kModifiedGrey(224, 224, 224);
const QColor kSplitGrey(128, 128, 128);

// "MS Sans Serif" is kept as the stored name; where the face is missing, the sans-serif hint
// lets the font matcher pick a similar one at the stored size.
QFont ControlFont(const QString& family, double points, bool bold, bool italic) {
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont FontFromRecord(const FontRecord& record) {
  return ControlFont(ToQString(record.name), record.size, On(record.bold), On(record.italic));
}

QLabel* MakeLabel(QWidget* parent, const QString& text, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  // Results such as "<calc error>" would otherwise be taken for markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  return label;
}

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

frmMain::frmMain(QtHost& host, SettingsFolder settingsDirectory,
                 std::unique_ptr<ShellPrompts> prompts)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint),
      host_(host),
      settingsDirectory_(std::move(settingsDirectory)),
      prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>(this)) {
  setWindowTitle(ToQString(kProgramTitle));
  setWindowIcon(ProgramIcon());
  setFont(ControlFont(QStringLiteral("MS Sans Serif"), 8.25, false, false));
  setMouseTracking(true);
  CreateControls();
  layout_ = DesignLayout();
  host_.SetMainWindow(this);
  host_.SetDisplay([this](const Text& result, const Text& log) {
    SetResultCaption(result);
    SetResultsText(log);
    lblResult->repaint();
    txtEachResult->repaint();
  });
  // Key preview: the window sees every key press before the control that has the focus.
  qApp->installEventFilter(this);
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
  // The controls outlive this object's own part of the destruction: signals they send while
  // QWidget takes them down must not reach frmMain's handlers.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  host_.SetDisplay(nullptr);
  host_.SetMainWindow(nullptr);
}

void frmMain::ShowOdds() {
  if (!oddsWindow_) oddsWindow_ = new OddsWindow(this);
  oddsWindow_->ShowOdds(ToText(comboDieValue->currentText()), ToText(txtScript->toPlainText()),
                        resultCaption_);
}

void frmMain::CreateControls() {
  // Created in tab order.
  comboDieValue = new QComboBox(this);
  comboDieValue->setEditable(true);
  comboDieValue->setInsertPolicy(QComboBox::NoInsert);
  comboDieValue->setCompleter(nullptr);  // a die value is typed as it stands
  comboDieValue->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(comboDieValue->lineEdit(), &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    QMenu* menu = comboDieValue->lineEdit()->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(tr("&Odds...\tF3"), this, &frmMain::ShowOdds);
    menu->exec(comboDieValue->lineEdit()->mapToGlobal(at));
    delete menu;
  });
  btnRoll = new QPushButton(QStringLiteral("&Roll"), this);
  btnRoll->setDefault(true);
  btnExit = new QPushButton(QStringLiteral("E&xit"), this);
  chkResults = new QCheckBox(QStringLiteral("&See All"), this);
  btnPrefs = new QPushButton(QStringLiteral("&Prefs..."), this);
  btnPrefs->setEnabled(false);
  txtEachResult = new QPlainTextEdit(this);
  txtEachResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtEachResult->setReadOnly(true);
  btnLoadScript = new QPushButton(QStringLiteral("&Load"), this);
  btnSaveScript = new QPushButton(QStringLiteral("Sa&ve"), this);
  txtScript = new QPlainTextEdit(this);
  txtScript->setLineWrapMode(QPlainTextEdit::NoWrap);
  btnNewScript = new QPushButton(QStringLiteral("&New"), this);
  // 495 by 255 twips leaves no room for the style's button margins.
  btnNewScript->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));

  lblResultCaption = MakeLabel(this, QStringLiteral("Result"), Qt::AlignCenter);
  SetBackground(lblResultCaption, kCaptionGrey);
  lblResult = MakeLabel(this, QStringLiteral("1"), Qt::AlignCenter);
  lblResult->setFont(ControlFont(QStringLiteral("MS Sans Serif"), 12, true, false));
  resultCaption_.assign(1, u'1');
  lblDieValueCaption = MakeLabel(this, QStringLiteral("Die Value / Script"), Qt::AlignCenter);
  SetBackground(lblDieValueCaption, kCaptionGrey);
  lblScript = MakeLabel(this, QStringLiteral("Script"), Qt::AlignCenter);
  SetBackground(lblScript, palette().color(QPalette::Window));
  Image1 = new QLabel(this);
  Image1->setPixmap(ProgramIcon().pixmap(32, 32));
  Image1->setCursor(Qt::PointingHandCursor);
  Label1 = MakeLabel(this, tr("Zorvane, the dice roller. F1 tells more."),
                     Qt::AlignLeft | Qt::AlignTop);
  Label1->setWordWrap(true);
  Label1->setCursor(Qt::PointingHandCursor);
  lneSplit = new QFrame(this);
  lneSplit->setFrameShape(QFrame::NoFrame);
  SetBackground(lneSplit, kSplitGrey);

  for (QWidget* hidden : std::initializer_list<QWidget*>{
           txtEachResult, txtScript, lblScript, btnNewScript, btnLoadScript, btnSaveScript,
           lneSplit}) {
    hidden->hide();
  }

  connect(btnRoll, &QPushButton::clicked, this, &frmMain::Roll);
  connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
  connect(chkResults, &QCheckBox::clicked, this, [this](bool checked) {
    if (!startingUp_) SetSeeAll(checked);
  });
  connect(btnPrefs, &QPushButton::clicked, this, [this] {
    if (!preferencesDialog_) return;
    preferencesDialog_(this);
    ApplyFonts();
  });
  connect(comboDieValue, &QComboBox::activated, this, &frmMain::DieValuePicked);
  connect(txtScript, &QPlainTextEdit::textChanged, this, [this] { SetScriptModified(true); });
  connect(btnNewScript, &QPushButton::clicked, this, &frmMain::NewScript);
  connect(btnLoadScript, &QPushButton::clicked, this, &frmMain::LoadScript);
  connect(btnSaveScript, &QPushButton::clicked, this, &frmMain::SaveScriptAs);
}

void frmMain::SetPreferencesDialog(std::function<void(QWidget*)> open) {
  preferencesDialog_ = std::move(open);
  btnPrefs->setEnabled(static_cast<bool>(preferencesDialog_));
}

// ---- Start-up and closing --------------------------------------------------------------------

void frmMain::StartUp() {
  startingUp_ = true;
  CurrentState().Reset();
  Settings& settings = CurrentSettings();

  const std::string dataError = ReadDataFile(settingsDirectory_);
  const LoadResult loaded = LoadSettings(settingsDirectory_, isMinimized());
  layout_ = DesignLayout(settings.Splitter);
  if (loaded.placementRead) {
    ApplyPlacement();
  } else {
    // No stored placement: the form the See All setting asks for, where the desktop puts it.
    resize(ClientSizeFor(On(settings.SeeAll) ? layout::kSeeAllSize : layout::kCompactSize));
  }
  txtEachResult->setReadOnly(true);
  chkResults->setChecked(On(settings.SeeAll));
  CurrentDieValueList().FillAtStartup(settings);
  RefillDieValueBox(*comboDieValue, CurrentDieValueList());
  ApplyFonts();
  UpdateSizeLimits();

  if (settings.WindowState == 1) {
    showMinimized();
  } else {
    show();
  }
  QCoreApplication::processEvents();
  // Only a shown window knows its frame: place it again so that the stored outer size holds.
  if (!isMinimized()) {
    if (loaded.placementRead) {
      ApplyPlacement();
    } else {
      resize(ClientSizeFor(On(settings.SeeAll) ? layout::kSeeAllSize : layout::kCompactSize));
    }
  }
  RunResize();
  if (!dataError.empty()) ShowMessage(FromUtf8(dataError));
  if (!loaded.error.empty()) ShowMessage(FromUtf8(loaded.error));
  startingUp_ = false;

  if (CurrentDieValueList().Empty() || comboDieValue->count() == 0) {
    comboDieValue->setEditText(QStringLiteral("3d6"));
  } else {
    comboDieValue->setCurrentIndex(0);
    DieValuePicked();
  }
  Roll();
}

void frmMain::ApplyPlacement() {
  const WindowPlacement& p = CurrentSettings().Placement;
  move(TwipsToPxX(p.left), TwipsToPxY(p.top));
  resize(ClientSizeFor({p.width, p.height}));
}

void frmMain::StorePlacement() {
  Settings& settings = CurrentSettings();
  settings.WindowState = isMinimized() ? 1 : 0;
  settings.Splitter = layout_.splitter;
  if (isMinimized()) return;
  const QRect outer = frameGeometry();
  const double tx = TwipsPerPixelX();
  const double ty = TwipsPerPixelY();
  settings.Placement = {static_cast<int>(std::lround(outer.x() * tx)),
                        static_cast<int>(std::lround(outer.y() * ty)),
                        static_cast<int>(std::lround(outer.width() * tx)),
                        static_cast<int>(std::lround(outer.height() * ty))};
}

void frmMain::closeEvent(QCloseEvent* event) {
  StorePlacement();
  const std::string error = SaveSettings(settingsDirectory_, isMinimized());
  if (!error.empty()) ShowMessage(FromUtf8(error));
  // A script still running inside this close must stop; the program ends after it.
  RunFlags().breakFlag = true;
  event->accept();
  QCoreApplication::quit();
}

// ---- The roll ---------------------------------------------------------------------------------

void frmMain::Roll() {
  if (RunFlags().scriptRunning) return;
  RollDieValue(*this);
}

void frmMain::RollFromDieValueBox() {
  // One roll; the whole text stays selected as after any roll, ready to be typed over.
  Roll();
}

const Text& frmMain::DieValueText() {
  dieValueText_ = ToText(comboDieValue->currentText());
  return dieValueText_;
}

void frmMain::SetDieValueText(const Text& text) { comboDieValue->setEditText(ToQString(text)); }

void frmMain::SelectAllDieValue() { comboDieValue->lineEdit()->selectAll(); }

void frmMain::SetResultCaption(const Text& caption) {
  resultCaption_ = caption;
  lblResult->setText(ToQString(caption));
}

void frmMain::SetResultsText(const Text& text) { txtEachResult->setPlainText(ToDisplayText(text)); }

void frmMain::SetClipboardText(const Text& text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
}

void frmMain::SetBusyPointer(bool busy) { host_.SetBusyPointer(busy); }

void frmMain::AddDieValue(const Text& dieValue) {
  if (!CurrentDieValueList().AddDieValue(dieValue, CurrentSettings())) return;
  RefillDieValueBox(*comboDieValue, CurrentDieValueList());
  comboDieValue->setEditText(ToQString(dieValue));
}

Text frmMain::ScriptEditorText() { return ToText(txtScript->toPlainText()); }

void frmMain::ShowMessage(const Text& text) { host_.ShowMessage(text, kProgramTitle); }

// ---- Keyboard and mouse -----------------------------------------------------------------------

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::FocusIn) {
    return false;
  }
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  if (type == QEvent::KeyPress) return HandleKeyPress(watched, static_cast<QKeyEvent*>(event));
  if (type == QEvent::FocusIn) {
    if (watched == txtScript) EditorFocused();
    return false;
  }
  if (watched == txtScript->viewport()) {
    EditorClicked();
  } else if (watched == Image1 || watched == Label1) {
    ShowAbout();
    return true;
  }
  return false;
}

// Called for every widget the key press travels through; a key acted on here is consumed so
// that it is acted on once.
bool frmMain::HandleKeyPress(QObject* watched, QKeyEvent* key) {
  const Qt::KeyboardModifiers mods =
      key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                          Qt::MetaModifier);
  switch (key->key()) {
    case Qt::Key_Escape:
      RunFlags().breakFlag = true;
      return false;
    case Qt::Key_F1:
      ShowAbout();
      return true;
    case Qt::Key_F3:
      ShowOdds();
      return true;
    case Qt::Key_Home:
      if (mods != Qt::AltModifier) return false;
      move(screen()->geometry().topLeft());
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      QWidget* focus = QApplication::focusWidget();
      if (focus == txtScript || focus == txtEachResult || watched == txtScript ||
          watched == txtEachResult) {
        return false;
      }
      if (auto* button = qobject_cast<QPushButton*>(focus); button && button->window() == this) {
        button->click();
        return true;
      }
      if (focus == comboDieValue->lineEdit() || focus == comboDieValue) {
        RollFromDieValueBox();
      } else {
        btnRoll->click();
      }
      return true;
    }
    default:
      return false;
  }
}

void frmMain::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) return;
  if (OverSplitter(layout_.splitter, event->position().x() * TwipsPerPixelX())) {
    setCursor(Qt::SizeHorCursor);
  } else {
    unsetCursor();
  }
}

void frmMain::mousePressEvent(QMouseEvent* event) {
  draggingSplitter_ =
      On(CurrentSettings().SeeAll) &&
      OverSplitter(layout_.splitter, event->position().x() * TwipsPerPixelX());
}

void frmMain::mouseReleaseEvent(QMouseEvent* event) {
  unsetCursor();
  if (!On(CurrentSettings().SeeAll)) return;
  const double clientWidth = width() * TwipsPerPixelX();
  if (draggingSplitter_) {
    layout_.splitter = DraggedSplitter(event->position().x() * TwipsPerPixelX(), clientWidth);
  }
  draggingSplitter_ = false;
  ArrangePanes(layout_, clientWidth, height() * TwipsPerPixelY());
  ApplyLayout();
}

void frmMain::ShowAbout() {
  if (aboutBox_) {
    aboutBox_(this);
    return;
  }
  QMessageBox::about(this, tr("About Zorvane"),
                     tr("Zorvane %1\nA dice roller for tabletop role-playing games.")
                         .arg(QStringLiteral(ZORVANE_VERSION)));
}

// ---- Script pane ------------------------------------------------------------------------------

void frmMain::SetScriptModified(bool modified) {
  scriptModified_ = modified;
  SetBackground(lblScript, modified ? kModifiedGrey : palette().color(QPalette::Window));
}

void frmMain::SetScriptCaption() {
  lblScript->setText(scriptFileName_.isEmpty() ? QStringLiteral("Script")
                                               : QStringLiteral("Script -- ") + scriptFileName_);
}

void frmMain::ClearScript() {
  txtScript->clear();
  scriptFileName_.clear();
  SetScriptCaption();
  SetScriptModified(false);
}

bool frmMain::OfferToSaveModified(const QString& question) {
  if (!scriptModified_) return true;
  switch (prompts_->AskYesNoCancel(question)) {
    case ShellPrompts::Answer::Cancel:
      return false;
    case ShellPrompts::Answer::Yes:
      SaveScriptAs();  // a cancelled or failed save still lets the action go on
      break;
    case ShellPrompts::Answer::No:
      break;
  }
  return true;
}

void frmMain::NewScript() {
  if (!OfferToSaveModified(tr("Do you want to save the current script before clearing it?")))
    return;
  ClearScript();
  txtScript->setFocus();
  EditorFocused();
}

void frmMain::LoadScript() {
  if (!OfferToSaveModified(
          tr("Do you want to save the current script before loading a new one?")))
    return;
  const std::optional<QString> chosen = prompts_->OpenFileName(tr("Load Script"), scriptFileName_);
  if (!chosen) return;
  QDir::setCurrent(QFileInfo(*chosen).absolutePath());
  const QString previousName = scriptFileName_;
  scriptFileName_ = ScriptNameForDisplay(*chosen);
  if (!LoadScriptFile()) {
    scriptFileName_ = previousName;
    return;
  }
  SetScriptModified(false);
  AddDieValue(ToText(scriptFileName_));
  const int entry = FindDieValueEntry(*comboDieValue, ToText(scriptFileName_));
  if (entry < 0) return;
  comboDieValue->setCurrentIndex(entry);
  // A file loaded through "All Files" has no ".die" in its name; picking it would empty the
  // editor again.
  if (scriptFileName_.contains(QStringLiteral(".die"), Qt::CaseInsensitive)) DieValuePicked();
}

bool frmMain::SaveScriptAs() {
  const std::optional<QString> chosen =
      prompts_->SaveFileName(tr("Save Script As"), scriptFileName_);
  if (!chosen) return false;
  const QString name = ScriptSaveName(*chosen);
  QDir::setCurrent(QFileInfo(name).absolutePath());
  if (!ScriptFileMissing(name)) {
    const QString question = name + u'\n' + tr("This script already exists. Overwrite it?");
    if (prompts_->AskYesNoCancel(question) != ShellPrompts::Answer::Yes) return false;
  }
  if (!SaveScriptFile(name)) return false;
  SetScriptModified(false);
  AddDieValue(ToText(scriptFileName_));
  return true;
}

bool frmMain::LoadScriptFile() {
  QStringList lines;
  QString error;
  if (!ReadScriptFile(scriptFileName_, lines, error)) {
    prompts_->ShowError(tr("The script %1 could not be read: %2").arg(scriptFileName_, error));
    return false;
  }
  txtScript->setPlainText(lines.join(u'\n'));
  SetScriptCaption();
  return true;
}

bool frmMain::SaveScriptFile(const QString& name) {
  const ScriptLines lines = SplitScriptText(ScriptEditorText());
  QString error;
  if (!WriteScriptFile(name, lines, error)) {
    prompts_->ShowError(
        tr("The script could not be saved as %1: %2\nThe script in the editor is kept.")
            .arg(name, error));
    return false;
  }
  QStringList written;
  for (const Text& line : lines) written.append(ToQString(line));
  txtScript->setPlainText(written.join(u'\n'));
  scriptFileName_ = ScriptNameForDisplay(name);
  SetScriptCaption();
  return true;
}

void frmMain::DieValuePicked() {
  const QString value = ToQString(Trim(ToText(comboDieValue->currentText())));
  if (value.contains(QStringLiteral(".die"), Qt::CaseInsensitive)) {
    if (ScriptFileMissing(value)) return;
    const QString previousName = scriptFileName_;
    scriptFileName_ = value;
    if (!LoadScriptFile()) {
      scriptFileName_ = previousName;
      return;
    }
    SetScriptModified(false);
  } else {
    ClearScript();
  }
}

void frmMain::EditorClicked() {
  if (scriptFileName_.isEmpty()) {
    comboDieValue->setEditText(kCurrentScript);
    return;
  }
  if (FindDieValueEntry(*comboDieValue, ToText(scriptFileName_)) >= 0) {
    comboDieValue->setEditText(scriptFileName_);
  }
}

void frmMain::EditorFocused() {
  if (scriptFileName_.isEmpty() && comboDieValue->currentText() != kCurrentScript) {
    comboDieValue->setEditText(kCurrentScript);
  }
}

// ---- Layout -----------------------------------------------------------------------------------

void frmMain::ApplyFonts() {
  const Settings& settings = CurrentSettings();
  txtEachResult->setFont(FontFromRecord(settings.Fonts[0]));
  txtScript->setFont(FontFromRecord(settings.Fonts[1]));
}

double frmMain::TwipsPerPixelX() const { return 1440.0 / screen()->logicalDotsPerInchX(); }
double frmMain::TwipsPerPixelY() const { return 1440.0 / screen()->logicalDotsPerInchY(); }

int frmMain::TwipsToPxX(double twips) const {
  return static_cast<int>(std::lround(twips / TwipsPerPixelX()));
}
int frmMain::TwipsToPxY(double twips) const {
  return static_cast<int>(std::lround(twips / TwipsPerPixelY()));
}

QSize frmMain::FrameExtra() const {
  if (!isWindow() || !testAttribute(Qt::WA_WState_Created)) return {0, 0};
  const QSize extra = frameGeometry().size() - size();
  return {std::max(0, extra.width()), std::max(0, extra.height())};
}

QSize frmMain::ClientSizeFor(OuterSize outer) const {
  const QSize frame = FrameExtra();
  return {std::max(1, TwipsToPxX(outer.width) - frame.width()),
          std::max(1, TwipsToPxY(outer.height) - frame.height())};
}

void frmMain::UpdateSizeLimits() {
  const bool seeAll = On(CurrentSettings().SeeAll);
  const QSize least = ClientSizeFor(
      {seeAll ? layout::kMinWidthSeeAll : layout::kMinWidthCompact, layout::kMinHeight});
  setMinimumSize(least);
  setMaximumSize(QWIDGETSIZE_MAX,
                 seeAll ? QWIDGETSIZE_MAX
                        : ClientSizeFor({0, layout::kMaxHeightCompact}).height());
}

void frmMain::SetSeeAll(bool on) {
  CurrentSettings().SeeAll = on ? -1 : 0;
  // One step to the new size: a window of the old width with the new limits would pull the
  // splitter in for a moment, for good.
  resizing_ = true;
  UpdateSizeLimits();
  resize(ClientSizeFor(on ? layout::kSeeAllSize : layout::kCompactSize));
  resizing_ = false;
  RunResize();
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RunResize();
}

// The window manager tells the frame's size only after the window is shown, and the limits are
// outer sizes: lay out again once it is known.
void frmMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (FrameExtra() != layoutFrame_) RunResize();
}

void frmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) RunResize();
}

void frmMain::RunResize() {
  // The resize below runs this again from within; the values are in range by then.
  if (resizing_ || isMinimized()) return;
  resizing_ = true;
  const bool seeAll = On(CurrentSettings().SeeAll);
  const QSize frame = FrameExtra();
  layoutFrame_ = frame;
  const OuterSize target =
      ResizeLayout(layout_, seeAll, (width() + frame.width()) * TwipsPerPixelX(),
                   (height() + frame.height()) * TwipsPerPixelY());
  UpdateSizeLimits();
  const QSize client = ClientSizeFor(target);
  if (client != size()) resize(client);
  FinishResize(layout_, seeAll, target.width, client.width() * TwipsPerPixelX(),
               client.height() * TwipsPerPixelY());
  ApplyLayout();
  resizing_ = false;
}

void frmMain::ApplyLayout() {
  const std::array<QWidget*, kLayoutControlCount> widgets{
      lblResultCaption, lblResult, lblDieValueCaption, comboDieValue, btnRoll,
      btnExit,          chkResults, btnPrefs,          Image1,        Label1,
      txtEachResult,    lblScript, btnNewScript,       txtScript,     btnLoadScript,
      btnSaveScript,    lneSplit};
  for (int i = 0; i < kLayoutControlCount; ++i) {
    const TwipsRect& r = layout_.rects[static_cast<std::size_t>(i)];
    // Edges are rounded, not sizes, so that neighbours meet where the twips say.
    const int left = TwipsToPxX(r.left);
    const int top = TwipsToPxY(r.top);
    const int width = std::max(1, TwipsToPxX(r.left + r.width) - left);
    const int height = std::max(1, TwipsToPxY(r.top + r.height) - top);
    widgets[static_cast<std::size_t>(i)]->setGeometry(left, top, width, height);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{txtEachResult, txtScript, lblScript,
                                                    btnNewScript, btnLoadScript, btnSaveScript,
                                                    lneSplit}) {
    w->setVisible(layout_.scriptPaneVisible);
  }
}

}  // namespace zorvane
