// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "shell/frm_main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include "desktop_text/qt_text.h"
#include "dialogs/dialog_base.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "roll_log/roll_log.h"
#include "script/state.h"
#include "settings/die_value_list.h"
#include "settings/settings_file.h"
#include "shell/die_value_combo.h"
#include "shell/log_window.h"
#include "shell/odds_window.h"
#include "shell/program_icon.h"
#include "shell/qt_host.h"
#include "shell/results_view.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"
#include "shell/script_workbench.h"
#include "version.h"

namespace zorvane {
namespace {

const QString kCurrentScript = ToQString(kCurrentScriptName);
// The caption bands keep their grey and a dark text in any palette; the script caption takes
// the light grey band while the script is modified.
const QColor kCaptionGrey(192, 192, 192);
const QColor kModifiedGrey(224, 224, 224);
const QColor kSplitGrey(128, 128, 128);
// Expression texts hold 16-bit positions: at most 32,767 characters.
constexpr int kMaxDieValueLength = 32767;

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Back to the palette the window has, whatever the application's palette is now.
void MakePlainCaption(QLabel* label) {
  label->setPalette(QPalette());
  label->setAutoFillBackground(false);
}

// Qt names a combo box on Linux by its text, which leaves the die value box with no name of its
// own for a screen reader. A box given an accessible name is named by it (any other by its
// text, as before); its text is its value, and its children are the box's list and its line
// edit, as Qt has them. The name is read when asked for: the interface may be made before the
// box is named.
class NamedComboAccessible final : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !Box()->accessibleName().isEmpty())
      return Box()->accessibleName();
    if (t == QAccessible::Name) return Box()->currentText();
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return Box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
    if (index == 1 && Box()->lineEdit())
      return QAccessible::queryAccessibleInterface(Box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == Box()->view()) return 0;
    if (Box()->lineEdit() && child->object() == Box()->lineEdit()) return 1;
    return -1;
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedComboFactory(const QString& key, QObject* object) {
  if (key != QLatin1String("QComboBox")) return nullptr;
  auto* box = qobject_cast<QComboBox*>(object);
  return box ? new NamedComboAccessible(box) : nullptr;
}

}  // namespace

frmMain::frmMain(Host& host, SettingsFolder settingsDirectory,
                 std::unique_ptr<ShellPrompts> prompts)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      host_(host),
      settingsDirectory_(std::move(settingsDirectory)),
      prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>(this)),
      rollLogPath_(rolllog::DefaultLogPath()) {
  setWindowTitle(ToQString(kProgramTitle));
  setWindowIcon(ProgramIcon());
  setFont(DialogFont(8.25, false, false));
  setMouseTracking(true);
  static const bool factoryInstalled = (QAccessible::installFactory(NamedComboFactory), true);
  (void)factoryInstalled;
  CreateControls();
  layout_ = DesignLayout();
  // Key preview: the window sees every key press before the control that has the focus.
  qApp->installEventFilter(this);
  // The session manager may end the program without closing the window: the settings are
  // saved when it asks for the program's data, and when the event loop ends without a close.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
    if (!closed_) SaveSettingsNow();
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (closed_) return;
    quitFromOutside_ = true;
    SaveSettingsNow();
  });
}

frmMain::~frmMain() {
  qApp->removeEventFilter(this);
  // The controls outlive this object's own part of the destruction: signals they send while
  // QWidget takes them down must not reach frmMain's handlers.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void frmMain::Display(const Text& result, const Text& log) {
  SetResultCaption(result);
  SetResultsText(log);
  lblResult->repaint();
  txtEachResult->repaint();
}

void frmMain::ShowWaiting(bool waiting) {
  const QString waitingText = tr("Waiting...");
  if (waiting) {
    if (!RollUnderWay() || lblResult->text() == waitingText) return;
    shownBeforeWaiting_ = lblResult->text();
    lblResult->setText(waitingText);
  } else if (lblResult->text() == waitingText) {
    lblResult->setText(shownBeforeWaiting_);
  }
}

MainWindowService::MainWindowService(QtHost& host, frmMain& window) : host_(host) {
  host.SetMainWindow(&window);
  host.SetDisplay([&window](const Text& result, const Text& log) { window.Display(result, log); });
  host.SetWaiting([&window](bool waiting) { window.ShowWaiting(waiting); });
}

MainWindowService::~MainWindowService() {
  host_.SetWaiting(nullptr);
  host_.SetDisplay(nullptr);
  host_.SetMainWindow(nullptr);
}

void frmMain::ShowOdds() {
  if (!oddsWindow_) oddsWindow_ = new OddsWindow(this);
  // The last result is marked only on the odds of the die value that gave it.
  const Text dieValue = ToText(comboDieValue->currentText());
  oddsWindow_->ShowOdds(dieValue, ToText(txtScript->toPlainText()),
                        dieValue == resultDieValue_ ? resultCaption_ : Text());
}

void frmMain::ShowLog() {
  if (!logWindow_) {
    logWindow_ = new LogWindow(this, rollLogPath_);
    logWindow_->SetRollAgain([this](const QString& dieValue) {
      comboDieValue->setEditText(dieValue);
      Roll();
    });
  }
  logWindow_->Reload();
  logWindow_->show();
  logWindow_->raise();
  logWindow_->activateWindow();
}

// Called once the roll's result shows: appending never holds a roll up, and a log that cannot
// be written costs the roll nothing but one message in the program's run.
void frmMain::LogRoll() {
  rolllog::RollRecord record;
  record.time = QDateTime::currentSecsSinceEpoch();
  record.dieValue = ToUtf8(DieValueText());
  record.result = ToUtf8(resultCaption_);
  record.trace = ToUtf8(lastResults_);
  record.traceCut = lastResults_.size() > rolllog::LogLimits{}.maxTraceBytes;
  record.script = rolllog::RunsScript(record.dieValue);
  QMetaObject::invokeMethod(
      this,
      [this, record = std::move(record)] {
        // One log object for the run: it counts the file's lines once, not on every roll.
        if (!rollLog_ || rollLog_->path() != rollLogPath_)
          rollLog_ = std::make_unique<rolllog::RollLog>(rollLogPath_);
        const std::string error = rollLog_->Append(record);
        if (!error.empty() && !std::exchange(rollLogFailed_, true))
          ShowMessage(ToText(tr("The roll log cannot be kept; the rolls go on without it.\n%1")
                                 .arg(QString::fromUtf8(error))));
        if (error.empty() && logWindow_ && logWindow_->isVisible()) {
          // As the log holds it: LF line ends, a long trace cut.
          if (const std::optional<rolllog::RollRecord> stored = rolllog::DecodeRecord(
                  rolllog::EncodeRecord(record, rollLog_->limits().maxTraceBytes)))
            logWindow_->AddRoll(*stored);
        }
      },
      Qt::QueuedConnection);
}

namespace {

// One row per control, in tab order. `place` is the control's entry in the layout's design
// table (twips); `seeAllOnly` controls are hidden in the compact window.
struct ControlRow {
  using Member =
      std::variant<QLabel * frmMain::*, ResultLabel * frmMain::*, QComboBox * frmMain::*,
                   QPushButton * frmMain::*, QCheckBox * frmMain::*, QPlainTextEdit * frmMain::*,
                   ScriptEditor * frmMain::*, QFrame * frmMain::*>;
  const char* name;
  Member member;
  QString (*caption)();  // in the user's language; nullptr for none
  LayoutControl place;
  bool seeAllOnly;
};

const ControlRow kControls[] = {
    {"comboDieValue", &frmMain::comboDieValue, nullptr, kComboDieValue, false},
    {"btnRoll", &frmMain::btnRoll, [] { return frmMain::tr("&Roll"); }, kBtnRoll, false},
    {"btnExit", &frmMain::btnExit, [] { return frmMain::tr("E&xit"); }, kBtnExit, false},
    {"chkResults", &frmMain::chkResults, [] { return frmMain::tr("&See All"); }, kChkResults,
     false},
    {"btnPrefs", &frmMain::btnPrefs, [] { return frmMain::tr("&Prefs..."); }, kBtnPrefs, false},
    {"txtEachResult", &frmMain::txtEachResult, nullptr, kTxtEachResult, true},
    {"btnLoadScript", &frmMain::btnLoadScript, [] { return frmMain::tr("&Load"); }, kBtnLoadScript,
     true},
    {"btnSaveScript", &frmMain::btnSaveScript, [] { return frmMain::tr("Sa&ve"); }, kBtnSaveScript,
     true},
    {"txtScript", &frmMain::txtScript, nullptr, kTxtScript, true},
    {"btnNewScript", &frmMain::btnNewScript, [] { return frmMain::tr("&New"); }, kBtnNewScript,
     true},
    // Take no focus.
    {"lblResultCaption", &frmMain::lblResultCaption, [] { return frmMain::tr("Result"); },
     kLblResultCaption, false},
    {"lblResult", &frmMain::lblResult, [] { return QStringLiteral("1"); }, kLblResult, false},
    {"lblDieValueCaption", &frmMain::lblDieValueCaption,
     [] { return frmMain::tr("Die Value / Script"); }, kLblDieValueCaption, false},
    {"lblScript", &frmMain::lblScript, [] { return frmMain::tr("Script"); }, kLblScript, true},
    {"Image1", &frmMain::Image1, nullptr, kImage1, false},
    {"Label1", &frmMain::Label1, nullptr, kLabel1, false},
    {"lneSplit", &frmMain::lneSplit, nullptr, kLneSplit, true},
};

void SetCaption(QWidget* control, const QString& caption) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    // Results such as "<calc error>" would otherwise be taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setText(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(caption);
  }
}

}  // namespace

void frmMain::CreateControls() {
  for (const ControlRow& row : kControls) {
    QWidget* control = std::visit(
        [this](auto member) -> QWidget* {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
          return this->*member = new Control(this);
        },
        row.member);
    control->setObjectName(QString::fromUtf8(row.name));
    if (row.caption) SetCaption(control, row.caption());
    if (row.seeAllOnly) control->hide();
    controls_[row.place] = control;
  }

  comboDieValue->setEditable(true);
  comboDieValue->setInsertPolicy(QComboBox::NoInsert);
  comboDieValue->setCompleter(nullptr);  // a die value is typed as it stands
  // A die value is an expression text: below 32,767 characters. What a paste brings beyond
  // that is cut off, and the person is told once for each cut.
  comboDieValue->lineEdit()->setMaxLength(kMaxDieValueLength);
  connect(comboDieValue->lineEdit(), &QLineEdit::inputRejected, this, [this] {
    QLineEdit* box = comboDieValue->lineEdit();
    if (box->text().size() < box->maxLength() || box->text() == cutDieValue_) return;
    cutDieValue_ = box->text();
    ShowMessage(
        ToText(tr("The die value box holds at most 32,767 characters; the text was "
                  "cut to that length.")));
  });
  comboDieValue->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(comboDieValue->lineEdit(), &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    QMenu* menu = comboDieValue->lineEdit()->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(tr("&Odds...\tF3"), this, &frmMain::ShowOdds);
    menu->addAction(tr("Roll &Log...\tCtrl+L"), this, &frmMain::ShowLog);
    menu->exec(comboDieValue->lineEdit()->mapToGlobal(at));
    delete menu;
  });
  btnRoll->setDefault(true);
  btnPrefs->setEnabled(false);
  txtEachResult->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtEachResult->setReadOnly(true);
  // Read-only, yet reached by Tab: a caret and the keys select and copy the trace.
  txtEachResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The style draws no focus frame around a multi-line box; Tab has to show where it went.
  txtEachResult->setStyleSheet(QStringLiteral(
      "#txtEachResult { border: 1px solid palette(mid); padding: 1px; }"
      "#txtEachResult:focus { border: 2px solid palette(highlight); padding: 0px; }"));
  txtScript->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab goes on to New; Ctrl+Tab types a tab (HandleKeyPress).
  txtScript->setTabChangesFocus(true);
  txtScript->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(txtScript, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    QMenu* menu = txtScript->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(tr("Toggle &Breakpoint\tF9"), txtScript,
                    &ScriptEditor::ToggleBreakpointAtCursor);
    menu->addAction(tr("R&un Script\tF5"), this, [this] { RunScriptInWorkbench(false); });
    menu->addAction(tr("Step &Into Script\tF10"), this, [this] { RunScriptInWorkbench(true); });
    menu->addAction(tr("Script &Workbench..."), this, [this] {
      Workbench().show();
      Workbench().raise();
    });
    menu->exec(txtScript->mapToGlobal(at));
    delete menu;
  });
  // 495 by 255 twips leaves no room for the style's button margins.
  btnNewScript->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));

  MakeFixedBand(lblResultCaption, kCaptionGrey);
  MakeFixedBand(lblDieValueCaption, kCaptionGrey);
  lblResult->setFont(DialogFont(12, true, false));
  resultCaption_.assign(1, u'1');
  Image1->setPixmap(ProgramIcon().pixmap(32, 32));
  Image1->setCursor(Qt::PointingHandCursor);
  Label1->setText(tr("Zorvane, the dice roller. F1 tells more."));
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label1->setWordWrap(true);
  Label1->setCursor(Qt::PointingHandCursor);
  lneSplit->setFrameShape(QFrame::NoFrame);
  SetBackground(lneSplit, kSplitGrey);

  lblResultCaption->setBuddy(lblResult);
  lblDieValueCaption->setBuddy(comboDieValue);
  lblScript->setBuddy(txtScript);
  // Its accessible name is the result itself (ResultLabel); the description tells what it is.
  lblResult->setAccessibleDescription(tr("Result"));
  comboDieValue->setAccessibleName(tr("Die value or script"));
  // Its parts: the focus lands on the line edit, which a screen reader announces by name.
  comboDieValue->lineEdit()->setAccessibleName(comboDieValue->accessibleName());
  comboDieValue->view()->setAccessibleName(tr("Die value list"));
  Image1->setAccessibleName(tr("About Zorvane"));
  lneSplit->setAccessibleName(tr("Splitter"));
  txtEachResult->setAccessibleName(tr("Long results"));
  txtEachResult->setAccessibleDescription(tr("Every die and every step of the last roll"));
  txtScript->setAccessibleName(tr("Script editor"));

  // A press made during a roll refuses its click, which may come after the roll (Alt+R clicks
  // a moment after the press, the mouse on release).
  connect(btnRoll, &QPushButton::pressed, this, [this] { rollPressRefused_ = RollUnderWay(); });
  connect(btnRoll, &QPushButton::clicked, this, [this] {
    if (!std::exchange(rollPressRefused_, false)) Roll();
  });
  connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
  connect(chkResults, &QCheckBox::clicked, this, [this](bool checked) {
    if (!startingUp_) SetSeeAll(checked);
  });
  connect(btnPrefs, &QPushButton::clicked, this, [this] {
    if (!preferencesDialog_) return;
    preferencesDialog_(this);
    ApplyFonts();
  });
  // The box also sends activated when it loses the focus while its text matches an entry; only
  // a pick in the open list counts (see NotePopupPick).
  connect(comboDieValue, &QComboBox::activated, this, [this] {
    if (std::exchange(popupPick_, false)) DieValuePicked();
  });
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
  for (const std::string& folder : {settingsDirectory_.directory, settingsDirectory_.fallback})
    if (!folder.empty()) CurrentState().scriptWrites.settingsFolders.emplace_back(folder);

  const std::string dataError = ReadDataFile(settingsDirectory_);
  const LoadResult loaded = LoadSettings(settingsDirectory_, isMinimized());
  layout_ = DesignLayout(settings.Splitter);
  // A stored placement that no screen can hold (a screen since removed, a hand-edited file)
  // would open the window out of reach: the design size, centred, takes its place.
  const bool placed = loaded.placementRead && PlacementFits(settings.Placement);
  if (placed) {
    ApplyPlacement();
  } else {
    ApplyDesignSize();
    if (loaded.placementRead) {
      const QRect screenArea = screen()->availableGeometry();
      const QSize outer(
          TwipsToPxX(On(settings.SeeAll) ? layout::kSeeAllSize.width : layout::kCompactSize.width),
          TwipsToPxY(On(settings.SeeAll) ? layout::kSeeAllSize.height
                                         : layout::kCompactSize.height));
      move(screenArea.center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
  }
  txtEachResult->setReadOnly(true);
  chkResults->setChecked(On(settings.SeeAll));
  CurrentDieValueList().FillAtStartup(settings);
  RefillDieValueBox(*comboDieValue, CurrentDieValueList());
  ApplyFonts();
  UpdateSizeLimits();

  if (placed) {
    // What restoring a window that starts maximised gives back: the stored placement, in its
    // limits.
    MainLayout limits = layout_;
    const OuterSize size = ResizeLayout(limits, On(settings.SeeAll), settings.Placement.width,
                                        settings.Placement.height);
    normalPlacement_ =
        WindowPlacement{settings.Placement.left, settings.Placement.top, size.width, size.height};
  }
  if (settings.WindowState == 1) {
    showMinimized();
  } else if (settings.WindowState == 2) {
    showMaximized();
  } else {
    show();
  }
  QCoreApplication::processEvents();
  // Only a shown window knows its frame: place it again so that the stored outer size holds.
  if (!isMinimized() && !isMaximized()) {
    if (placed) {
      ApplyPlacement();
    } else {
      ApplyDesignSize();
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
    // A script that someone else put into the settings files is not run unasked: it could
    // come back at every start. No leaves it in the box, neither loaded nor rolled.
    const Text first = ToText(comboDieValue->currentText());
    if (StartScriptUnconfirmed(first)) {
      const QString question =
          tr("The script %1 is rolled at every start, but it was not added in Zorvane: it "
             "appeared in zorvane.def or zorvane.dat since Zorvane last ended.\n\nRun it now?")
              .arg(comboDieValue->currentText());
      if (!prompts_->AskYesDefaultNo(question)) {
        SetResultCaption(Text());  // no roll: no number that could pass for its result
        return;
      }
      ConfirmStartScript(first);
    }
    DieValuePicked();
  }
  Roll();
}

bool frmMain::PlacementFits(const WindowPlacement& p) const {
  if (p.width <= 0 || p.height <= 0) return false;
  const QRect outer(TwipsToPxX(p.left), TwipsToPxY(p.top), TwipsToPxX(p.width),
                    TwipsToPxY(p.height));
  for (const QScreen* s : QGuiApplication::screens()) {
    if (s->geometry().contains(outer)) return true;
  }
  return false;
}

void frmMain::ApplyPlacement() {
  const WindowPlacement& p = CurrentSettings().Placement;
  move(TwipsToPxX(p.left), TwipsToPxY(p.top));
  resize(ClientSizeFor({p.width, p.height}));
}

void frmMain::ApplyDesignSize() {
  resize(ClientSizeFor(On(CurrentSettings().SeeAll) ? layout::kSeeAllSize : layout::kCompactSize));
}

WindowPlacement frmMain::PlacementOf(const QRect& outer) const {
  const double tx = TwipsPerPixelX();
  const double ty = TwipsPerPixelY();
  return {static_cast<int>(std::lround(outer.x() * tx)),
          static_cast<int>(std::lround(outer.y() * ty)),
          static_cast<int>(std::lround(outer.width() * tx)),
          static_cast<int>(std::lround(outer.height() * ty))};
}

bool frmMain::InNormalState() const {
  return isVisible() &&
         !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void frmMain::NoteNormalPlacement() {
  if (InNormalState()) normalPlacement_ = PlacementOf(frameGeometry());
}

void frmMain::StorePlacement() {
  Settings& settings = CurrentSettings();
  settings.WindowState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  settings.Splitter = layout_.splitter;
  if (isMinimized()) return;
  if (!isMaximized()) {
    settings.Placement = PlacementOf(frameGeometry());
  } else if (normalPlacement_) {
    settings.Placement = *normalPlacement_;
  } else {
    // Never shown in the normal state: the toolkit's restore geometry, framed as now.
    const QSize frame = FrameExtra();
    const QRect normal = normalGeometry();
    settings.Placement = PlacementOf(QRect(normal.topLeft(), normal.size() + frame));
  }
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!quitFromOutside_ &&
      !OfferToSaveModified(tr("Do you want to save the current script before exiting?"))) {
    event->ignore();
    return;
  }
  SaveSettingsNow();
  closed_ = true;
  // A script still running inside this close must stop; the program ends after it. The runner
  // clears the break flag when its run starts, so a close while a long script is still being
  // tokenized would be lost: the flag is raised again until the roll has ended.
  RunFlags().breakFlag = true;
  if (RollUnderWay()) {
    auto* keepBreaking = new QTimer(this);
    connect(keepBreaking, &QTimer::timeout, this, [this, keepBreaking] {
      if (RollUnderWay()) {
        RunFlags().breakFlag = true;
      } else {
        keepBreaking->deleteLater();
      }
    });
    keepBreaking->start(5);
  }
  event->accept();
  // Every other window goes with this one. A pause dialog closed here lets the run it holds
  // reach the break; a modal dialog closed here returns to its statement.
  for (QWidget* other : QApplication::topLevelWidgets()) {
    const QPointer<QWidget> window(other);
    if (window && window != this && window->isVisible()) window->close();
  }
  // Queued: the loop ends once a roll under way has stopped. Closed during the first roll, the
  // roll's own event passes take this before the event loop runs; RunUntilClosed sees the
  // close then.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void frmMain::SaveSettingsNow() {
  StorePlacement();
  const std::string error = SaveSettings(settingsDirectory_, isMinimized());
  if (error.empty()) return;
  if (quitFromOutside_) {
    std::fprintf(stderr, "zorvane: %s\n", error.c_str());
  } else {
    ShowMessage(FromUtf8(error));
  }
}

void frmMain::QuitFromOutside() {
  quitFromOutside_ = true;
  close();
  if (closed_) QCoreApplication::quit();
}

int frmMain::RunUntilClosed(const QString& scriptFile) {
  StartUp();
  if (closed_) return 0;
  if (!scriptFile.isEmpty()) OpenScript(scriptFile);
  return QApplication::exec();
}

// ---- The roll ---------------------------------------------------------------------------------

bool frmMain::RollUnderWay() const { return rolling_ || RunFlags().scriptRunning; }

ScriptWorkbench& frmMain::Workbench() {
  if (!workbench_) {
    workbench_ = new ScriptWorkbench(*txtScript, this);
    // Right of the main window, else left of it, else below it, where the screen has room for
    // it; always on the screen.
    const QRect screenArea = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    // Not yet shown, it has no frame: room for the window manager's title bar and borders.
    const QSize size = workbench_->size() + QSize(16, 40);
    const QPoint places[] = {outer.topRight() + QPoint(8, 0),
                             outer.topLeft() - QPoint(8 + size.width(), 0),
                             outer.bottomLeft() + QPoint(0, 8)};
    QPoint place = places[0];
    for (const QPoint& candidate : places) {
      if (screenArea.contains(QRect(candidate, size))) {
        place = candidate;
        break;
      }
    }
    place.setX(qBound(screenArea.left(), place.x(), screenArea.right() - size.width()));
    place.setY(qBound(screenArea.top(), place.y(), screenArea.bottom() - size.height()));
    workbench_->move(place);
    connect(workbench_, &ScriptWorkbench::RunRequested, this, &frmMain::RunScriptInWorkbench);
    connect(workbench_, &ScriptWorkbench::PausedAt, this, [this](int line) {
      lblResult->setText(line > 0 ? tr("Paused at line %1").arg(line) : tr("Rolling..."));
    });
  }
  return *workbench_;
}

void frmMain::RunScriptInWorkbench(bool step) {
  if (RollUnderWay()) return;
  const QString box = comboDieValue->currentText();
  if (box.trimmed() != kCurrentScript &&
      !box.contains(QStringLiteral(".die"), Qt::CaseInsensitive)) {
    comboDieValue->setEditText(scriptFileName_.isEmpty() ? kCurrentScript : scriptFileName_);
  }
  stepRequested_ = step;
  Roll();
}

void frmMain::Roll() {
  if (RollUnderWay()) return;
  rolling_ = true;
  // Seen only when the roll lets events through; the roll's outcome replaces it.
  lblResult->setText(tr("Rolling..."));
  lastResults_.clear();
  txtScript->ClearRunMarks();
  CurrentState().scriptFailureLine = 0;
  // A run with no breakpoint and no step asked for runs without a look at its lines.
  const bool step = std::exchange(stepRequested_, false);
  const bool watched = step || txtScript->HasBreakpoints();
  if (watched) {
    Workbench().StartRun(step);
    CurrentState().lineWatch = workbench_;
  }
  RollDieValue(*this);
  CurrentState().lineWatch = nullptr;
  if (watched) workbench_->EndRun();
  if (CurrentState().scriptFailureLine > 0)
    txtScript->MarkFailure(CurrentState().scriptFailureLine);
  resultDieValue_ = DieValueText();
  if (oddsWindow_) oddsWindow_->MarkResult(DieValueText(), resultCaption_);
  if (On(CurrentSettings().RollLog)) LogRoll();
  // Keys and clicks that waited while the result was shown are handled now, while the roll
  // still counts as under way: none of them starts another.
  QCoreApplication::processEvents();
  rolling_ = false;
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

void frmMain::SetResultCaption(const Text& caption) {
  resultCaption_ = caption;
  lblResult->setText(ToQString(caption));
}

void frmMain::SetResultsText(const Text& text) {
  // The log keeps the beginning of a trace; a roll of millions of dice is not copied whole.
  if (On(CurrentSettings().RollLog))
    lastResults_.assign(text, 0, std::min(text.size(), rolllog::LogLimits{}.maxTraceBytes + 1));
  txtEachResult->setPlainText(ShownResults(text));
}

void frmMain::ShowOutcome(const RollOutcome& outcome) {
  comboDieValue->lineEdit()->selectAll();
  SetResultCaption(outcome.caption);
  SetResultsText(outcome.results);
  if (outcome.message) zorvane::ShowMessage(outcome.caption);
  QGuiApplication::clipboard()->setText(ToQString(outcome.sentence));
}

void frmMain::AddDieValue(const Text& dieValue) {
  if (!CurrentDieValueList().AddDieValue(dieValue, CurrentSettings())) return;
  RefillDieValueBox(*comboDieValue, CurrentDieValueList());
  comboDieValue->setEditText(ToQString(dieValue));
}

Text frmMain::ScriptEditorText() { return ToText(txtScript->toPlainText()); }

void frmMain::ShowMessage(const Text& text) { host_.ShowMessage(text, kProgramTitle); }

// ---- Keyboard and mouse -----------------------------------------------------------------------

void frmMain::NotePopupPick(QObject* watched, QEvent* event) {
  const QAbstractItemView* view = comboDieValue->view();
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonRelease && watched == view->viewport()) {
    popupPick_ = true;
  } else if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched == view) {
    // The popup takes Enter as its shortcut override, before the key press.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) popupPick_ = true;
  } else if (watched == comboDieValue->lineEdit() && !view->isVisible() &&
             (type == QEvent::FocusOut || type == QEvent::KeyPress)) {
    // What the box makes of these (its text matching an entry on leaving, or on Enter) is no
    // pick, also after a release in the list that chose nothing. The popup may flash the
    // entry before it reports the pick, so the mark is not cleared by the event loop.
    popupPick_ = false;
  }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The session's end (and any quit asked of the application) closes every window through the
  // Quit event: no one may be there to answer a question.
  if (type == QEvent::Quit && watched == qApp) quitFromOutside_ = true;
  NotePopupPick(watched, event);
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
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
  switch (key->key()) {
    case Qt::Key_Escape: RunFlags().breakFlag = true; return false;
    case Qt::Key_F1: ShowAbout(); return true;
    case Qt::Key_F3: ShowOdds(); return true;
    case Qt::Key_L:
      if (mods != Qt::ControlModifier) return false;
      ShowLog();
      return true;
    case Qt::Key_F5:
      if (workbench_ && workbench_->Paused()) {
        if (mods == Qt::ShiftModifier) {
          workbench_->Stop();
        } else {
          workbench_->Continue();
        }
      } else if (mods == Qt::NoModifier) {
        RunScriptInWorkbench(false);
      }
      return true;
    case Qt::Key_F9: txtScript->ToggleBreakpointAtCursor(); return true;
    case Qt::Key_F10:
      if (workbench_ && workbench_->Paused()) {
        workbench_->Step();
      } else {
        RunScriptInWorkbench(true);
      }
      return true;
    case Qt::Key_Tab:
      // Tab leaves the editor, so the tab character needs its own key.
      if (mods != Qt::ControlModifier || QApplication::focusWidget() != txtScript) return false;
      txtScript->insertPlainText(QStringLiteral("\t"));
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
    default: return false;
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
  draggingSplitter_ = On(CurrentSettings().SeeAll) &&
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
  if (modified) {
    MakeFixedBand(lblScript, kModifiedGrey);
  } else {
    MakePlainCaption(lblScript);
  }
}

void frmMain::ScriptFileChanged() {
  SetScriptCaption();
  // The script writes beneath its own file's folder; a script in no file, beneath the current
  // folder at the time it writes.
  ScriptWriteRules& rules = CurrentState().scriptWrites;
  if (scriptFileName_.isEmpty()) {
    rules.scriptFolder.clear();
    rules.scriptName.clear();
  } else {
    const QFileInfo file(scriptFileName_);
    rules.scriptFolder = QFile::encodeName(file.absolutePath()).toStdString();
    rules.scriptName = ToText(file.fileName());
  }
}

void frmMain::SetScriptCaption() {
  lblScript->setText(scriptFileName_.isEmpty() ? tr("Script")
                                               : tr("Script -- %1").arg(scriptFileName_));
}

void frmMain::ClearScript() {
  txtScript->clear();
  scriptFileName_.clear();
  ScriptFileChanged();
  SetScriptModified(false);
}

bool frmMain::OfferToSaveModified(const QString& question) {
  if (!scriptModified_) return true;
  switch (prompts_->AskYesNoCancel(question)) {
    case ShellPrompts::Answer::Cancel: return false;
    case ShellPrompts::Answer::Yes:
      SaveScriptAs();  // a cancelled or failed save still lets the action go on
      break;
    case ShellPrompts::Answer::No: break;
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
  if (!OfferToSaveModified(tr("Do you want to save the current script before loading a new one?")))
    return;
  const std::optional<QString> chosen = prompts_->OpenFileName(tr("Load Script"), scriptFileName_);
  if (!chosen) return;
  LoadChosenScript(*chosen);
}

bool frmMain::OpenScript(const QString& path) {
  if (!LoadChosenScript(QFileInfo(path).absoluteFilePath())) return false;
  if (!chkResults->isChecked()) chkResults->click();
  return true;
}

bool frmMain::LoadChosenScript(const QString& chosen) {
  QDir::setCurrent(QFileInfo(chosen).absolutePath());
  const QString previousName = scriptFileName_;
  scriptFileName_ = ScriptNameForDisplay(chosen);
  if (!LoadScriptFile()) {
    scriptFileName_ = previousName;
    return false;
  }
  SetScriptModified(false);
  AddDieValue(ToText(scriptFileName_));
  const int entry = FindDieValueEntry(*comboDieValue, ToText(scriptFileName_));
  if (entry < 0) return true;
  comboDieValue->setCurrentIndex(entry);
  // A file loaded through "All Files" has no ".die" in its name; picking it would empty the
  // editor again.
  if (scriptFileName_.contains(QStringLiteral(".die"), Qt::CaseInsensitive)) DieValuePicked();
  return true;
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
  ScriptLines lines;
  std::string error;
  if (!ReadScriptFile(QFile::encodeName(scriptFileName_).toStdString(), lines, error)) {
    prompts_->ShowError(tr("The script %1 could not be read: %2")
                            .arg(scriptFileName_, QString::fromLocal8Bit(error)));
    return false;
  }
  txtScript->setPlainText(ToQString(Join(lines, u"\n")));
  ScriptFileChanged();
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
  ScriptFileChanged();
  return true;
}

void frmMain::DieValuePicked() {
  if (RollUnderWay()) return;  // the running script stays in the editor
  const QString value = ToQString(Trim(ToText(comboDieValue->currentText())));
  if (value.contains(QStringLiteral(".die"), Qt::CaseInsensitive)) {
    if (ScriptFileMissing(value)) return;
    if (!OfferToSaveModified(
            tr("Do you want to save the current script before loading a new one?")))
      return;
    const QString previousName = scriptFileName_;
    scriptFileName_ = value;
    if (!LoadScriptFile()) {
      scriptFileName_ = previousName;
      return;
    }
    SetScriptModified(false);
  } else {
    if (!OfferToSaveModified(tr("Do you want to save the current script before clearing it?")))
      return;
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
  Settings& settings = CurrentSettings();
  // A size of 0 or below cannot be drawn; the default size takes its place, also when saved.
  const Settings defaults;
  for (std::size_t i = 0; i < settings.Fonts.size(); ++i) {
    if (!(settings.Fonts[i].size > 0)) settings.Fonts[i].size = defaults.Fonts[i].size;
  }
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
                 seeAll ? QWIDGETSIZE_MAX : ClientSizeFor({0, layout::kMaxHeightCompact}).height());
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
  NoteNormalPlacement();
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
  const bool maximized = isMaximized();
  // The window manager reports the frame after the window was sized: the outer size asked for
  // then still holds, and the client area gives way to the frame (or the stored size would
  // grow by the frame at every start).
  const bool frameChanged = frame != layoutFrame_ && laidOut_ && !maximized;
  layoutFrame_ = frame;
  const OuterSize target =
      frameChanged ? ResizeLayout(layout_, seeAll, outer_.width, outer_.height)
                   : ResizeLayout(layout_, seeAll, (width() + frame.width()) * TwipsPerPixelX(),
                                  (height() + frame.height()) * TwipsPerPixelY());
  laidOut_ = true;
  UpdateSizeLimits();
  QSize client = size();
  // A maximised window's size belongs to the window manager: the controls follow it.
  if (!maximized) {
    outer_ = target;
    client = ClientSizeFor(target);
    if (client != size()) resize(client);
  }
  FinishResize(layout_, seeAll, target.width, client.width() * TwipsPerPixelX(),
               client.height() * TwipsPerPixelY());
  ApplyLayout();
  resizing_ = false;
  NoteNormalPlacement();
}

void frmMain::ApplyLayout() {
  for (int i = 0; i < kLayoutControlCount; ++i) {
    const TwipsRect& r = layout_.rects[static_cast<std::size_t>(i)];
    // Edges are rounded, not sizes, so that neighbours meet where the twips say.
    const int left = TwipsToPxX(r.left);
    const int top = TwipsToPxY(r.top);
    const int width = std::max(1, TwipsToPxX(r.left + r.width) - left);
    const int height = std::max(1, TwipsToPxY(r.top + r.height) - top);
    controls_[static_cast<std::size_t>(i)]->setGeometry(left, top, width, height);
  }
  for (const ControlRow& row : kControls) {
    if (row.seeAllOnly) controls_[row.place]->setVisible(layout_.scriptPaneVisible);
  }
}

}  // namespace zorvane
