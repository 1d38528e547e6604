// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// frmMain under Qt's offscreen platform, with a temporary program directory for the settings
// files and as the working directory for script files.
#include "shell/frm_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include "desktop_text/qt_text.h"
#include "evaluate/host.h"
#include "settings/die_value_list.h"
#include "shell/qt_host.h"
#include "shell/quit_signals.h"
#include "shell/results_view.h"
#include "shell/script_files.h"
#include "support/accessible_names.h"
#include "support/drawn_colours.h"
#include "support/fresh_state.h"
#include "support/test_random.h"

namespace zorvane {
namespace {

// Answers the script pane's questions from queues and records what was asked.
class FakePrompts final : public ShellPrompts {
 public:
  struct Log {
    QStringList questions;
    QStringList errors;
    QStringList dialogs;  // titles of the file dialogs opened
  };
  explicit FakePrompts(Log& log) : log_(log) {}

  std::deque<Answer> answers;
  std::deque<std::optional<QString>> files;  // nullopt: the dialog is cancelled

  Answer AskYesNoCancel(const QString& text) override {
    log_.questions.append(text);
    if (answers.empty()) return Answer::Cancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Answered from the same queue: Yes is true, anything else (an empty queue too) false.
  bool AskYesDefaultNo(const QString& text) override { return AskYesNoCancel(text) == Answer::Yes; }
  void ShowError(const QString& text) override { log_.errors.append(text); }
  std::optional<QString> OpenFileName(const QString& title, const QString&) override {
    return NextFile(title);
  }
  std::optional<QString> SaveFileName(const QString& title, const QString&) override {
    return NextFile(title);
  }

 private:
  std::optional<QString> NextFile(const QString& title) {
    log_.dialogs.append(title);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
  }
  Log& log_;
};

class FrmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    SetHost(&host_);
  }
  void TearDown() override {
    service_.reset();
    window_.reset();
    SetHost(nullptr);
    QDir::setCurrent(oldCwd_);
  }

  void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray ReadFile(const QString& name) {
    QFile f(dir_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A new main window, started; its questions are answered from `answers`.
  frmMain& Start(std::deque<ShellPrompts::Answer> answers = {}) {
    service_.reset();
    window_.reset();
    auto prompts = std::make_unique<FakePrompts>(log_);
    prompts->answers = std::move(answers);
    prompts_ = prompts.get();
    window_ = std::make_unique<frmMain>(host_, dir_.path().toStdString(), std::move(prompts));
    service_.emplace(host_, *window_);
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, window_.get(),
                     [this] { ++clipboardChanges_; });
    window_->StartUp();
    return *window_;
  }

  // Outer size in twips: the frame is part of the window's size.
  QSize SizeTwips() const {
    const QSize outer = window_->frameGeometry().size();
    return {static_cast<int>(std::lround(outer.width() * window_->TwipsPerPixelX())),
            static_cast<int>(std::lround(outer.height() * window_->TwipsPerPixelY()))};
  }
  double LeftTwips(QWidget* w) const { return w->x() * window_->TwipsPerPixelX(); }
  double TopTwips(QWidget* w) const { return w->y() * window_->TwipsPerPixelY(); }
  double WidthTwips(QWidget* w) const { return w->width() * window_->TwipsPerPixelX(); }
  double HeightTwips(QWidget* w) const { return w->height() * window_->TwipsPerPixelY(); }
  // Twips to pixels and back lose up to one pixel.
  double Slack() const { return window_->TwipsPerPixelX() + 0.5; }

  // Resizes to this outer size.
  void ResizeTwips(int width, int height) {
    const QSize frame = window_->frameGeometry().size() - window_->size();
    window_->resize(
        static_cast<int>(std::lround(width / window_->TwipsPerPixelX())) - frame.width(),
        static_cast<int>(std::lround(height / window_->TwipsPerPixelY())) - frame.height());
    QCoreApplication::processEvents();
  }

  void Press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
  }

  void TypeDieValue(const QString& text) { window_->comboDieValue->setEditText(text); }

  // A pick as the person makes it: the list opened, the entry chosen with the keyboard.
  void PickFromList(const QString& entry) {
    QComboBox* box = window_->comboDieValue;
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    QApplication::setActiveWindow(window_.get());
    box->lineEdit()->setFocus();
    // Offscreen, a popup can lose the focus to the window at once and close.
    for (int tries = 0; tries < 3 && !box->view()->isVisible(); ++tries) {
      box->showPopup();
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    Press(box->view(), Qt::Key_Return);
    // The popup may flash the entry before it closes and reports the pick.
    QElapsedTimer waited;
    waited.start();
    while (box->view()->isVisible() && waited.elapsed() < 2000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    QCoreApplication::processEvents();
  }

  QStringList BoxItems() const {
    QStringList items;
    for (int i = 0; i < window_->comboDieValue->count(); ++i) {
      items.append(window_->comboDieValue->itemText(i));
    }
    return items;
  }

  QTemporaryDir dir_;
  QString oldCwd_;
  QtHost host_;
  testing::TestRandom random_;  // the dice: chosen faces, then a seeded generator's
  FakePrompts::Log log_;
  FakePrompts* prompts_ = nullptr;
  std::unique_ptr<frmMain> window_;
  std::optional<MainWindowService> service_;
  int clipboardChanges_ = 0;
};

int ResultNumber(const frmMain& w) {
  bool ok = false;
  const int n = w.lblResult->text().toInt(&ok);
  return ok ? n : -1;
}

// ---- Start-up, rolls, keys ---------------------------------------------------------------------

TEST_F(FrmMainTest, FirstStartWithoutFilesRolls3d6InACompactWindow) {
  random_.Faces(6, {2, 5, 6});
  frmMain& w = Start();
  EXPECT_EQ(w.comboDieValue->currentText(), "3d6");
  EXPECT_EQ(ResultNumber(w), 13);
  EXPECT_EQ(w.txtEachResult->toPlainText(), "3d6= +2+5+6= 13\nCalc: 13= 13");
  EXPECT_EQ(random_.exhausted, 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), " rolls " + w.lblResult->text() + " on 3d6");
  EXPECT_EQ(SizeTwips(), QSize(2880, 3555));
  EXPECT_FALSE(w.chkResults->isChecked());
  EXPECT_FALSE(w.txtScript->isVisible());
  EXPECT_FALSE(w.txtEachResult->isVisible());
  EXPECT_EQ(w.windowTitle(), "Zorvane");
  // With See All off the long results are still written.
  EXPECT_TRUE(w.txtEachResult->toPlainText().startsWith("3d6= "));
}

TEST_F(FrmMainTest, StartWithAFirstListEntryThatIsAScriptLoadsAndRunsIt) {
  WriteFile("start.die", "result = 40 + 2\r\n");
  WriteFile("zorvane.def", "start.die\r\n");
  WriteFile("zorvane.ini", "[StartScripts]\r\nCount=1\r\n1=start.die\r\n");
  frmMain& w = Start();
  EXPECT_EQ(w.ScriptFileName(), "start.die");
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 40 + 2");
  EXPECT_EQ(w.lblResult->text(), "42");
  EXPECT_TRUE(log_.questions.isEmpty());
}

// A script item that came into the settings files from outside (a script that wrote
// zorvane.def, another program) is not run at start until the person says so; once allowed,
// it runs at every start without a question.
TEST_F(FrmMainTest, AScriptPlantedInTheSettingsIsNotRunAtStartUnasked) {
  WriteFile("planted.die", "result = 666\r\n");
  for (const char* file : {"zorvane.def", "zorvane.dat"}) {
    SCOPED_TRACE(file);
    for (const char* old : {"zorvane.ini", "zorvane.def", "zorvane.dat"})
      QFile::remove(dir_.filePath(old));
    WriteFile(file, "planted.die\r\n3d6\r\n");
    log_.questions.clear();
    // No answer (the box closed), twice: nothing is loaded or rolled, and the next start
    // asks again.
    for (int start = 1; start <= 2; ++start) {
      frmMain& w = Start();
      ASSERT_EQ(log_.questions.size(), start);
      EXPECT_TRUE(log_.questions.last().startsWith(
          "The script planted.die is rolled at every start, but it was not added in Zorvane"));
      EXPECT_EQ(w.txtScript->toPlainText(), "");
      EXPECT_EQ(w.txtEachResult->toPlainText(), "");  // no roll
      EXPECT_EQ(w.lblResult->text(), "");
      EXPECT_EQ(w.ScriptFileName(), "");
      w.close();
    }
    // Yes runs it, and from then on it is known.
    EXPECT_EQ(Start({ShellPrompts::Answer::Yes}).lblResult->text(), "666");
    window_->close();
    EXPECT_EQ(Start().lblResult->text(), "666");
    EXPECT_EQ(log_.questions.size(), 3);
    window_->close();
  }
}

TEST_F(FrmMainTest, EnterInTheDieValueBoxGivesExactlyOneRoll) {
  frmMain& w = Start();
  QApplication::setActiveWindow(&w);
  w.comboDieValue->lineEdit()->setFocus();
  TypeDieValue("3d6+2");
  clipboardChanges_ = 0;
  Press(w.comboDieValue->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(clipboardChanges_, 1);
  const QString clip = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(QRegularExpression("^ rolls \\d+ on 3d6\\+2$").match(clip).hasMatch())
      << clip.toStdString();
  EXPECT_EQ(w.comboDieValue->lineEdit()->selectedText(), "3d6+2");
  // Enter on the See All box presses Roll too; in the script editor it is a line end.
  Press(w.chkResults, Qt::Key_Return);
  EXPECT_EQ(clipboardChanges_, 2);
  Press(w.txtScript, Qt::Key_Return);
  EXPECT_EQ(clipboardChanges_, 2);
}

TEST_F(FrmMainTest, PickingFromTheListDoesNotRoll) {
  frmMain& w = Start();
  TypeDieValue("2d8");
  w.btnRoll->click();
  TypeDieValue("1d4");
  w.btnRoll->click();
  clipboardChanges_ = 0;
  PickFromList("2d8");
  EXPECT_EQ(clipboardChanges_, 0);
  EXPECT_EQ(w.comboDieValue->currentText(), "2d8");
}

TEST_F(FrmMainTest, EscBreaksARunningScriptAndRollIsRefusedMeanwhile) {
  frmMain& w = Start();
  w.txtScript->setPlainText(":top\ngoto top\n");
  TypeDieValue("<current script>");
  clipboardChanges_ = 0;
  bool wasRunning = false;
  QTimer::singleShot(50, &w, [&] {
    wasRunning = RunFlags().scriptRunning;
    w.btnRoll->click();  // ignored: a script is running
    Press(w.comboDieValue->lineEdit(), Qt::Key_Escape);
  });
  w.btnRoll->click();
  EXPECT_TRUE(wasRunning);
  EXPECT_EQ(w.lblResult->text(), "<break>");
  EXPECT_FALSE(RunFlags().scriptRunning);
  EXPECT_EQ(clipboardChanges_, 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), " rolls <break> on <current script>");
}

TEST_F(FrmMainTest, AltHomeMovesTheWindowToTheScreensCorner) {
  frmMain& w = Start();
  w.move(200, 150);
  const QSize size = w.size();
  Press(w.comboDieValue->lineEdit(), Qt::Key_Home);
  EXPECT_EQ(w.pos(), QPoint(200, 150));
  Press(w.comboDieValue->lineEdit(), Qt::Key_Home, Qt::AltModifier);
  EXPECT_EQ(w.frameGeometry().topLeft(), w.screen()->geometry().topLeft());
  EXPECT_EQ(w.size(), size);
}

TEST_F(FrmMainTest, ClosingWritesTheProfileFile) {
  frmMain& w = Start();
  w.chkResults->click();
  w.close();
  const QByteArray ini = ReadFile("zorvane.ini");
  for (const char* section : {"[location]", "[Flags]", "[Fonts]", "[splitter]", "[Settings]"}) {
    EXPECT_TRUE(ini.contains(section)) << section;
  }
  EXPECT_TRUE(ini.contains("SeeAll=-1"));
  EXPECT_TRUE(ini.contains("width=5760"));
}

// QApplication applies the user's locale; numbers are read and written the same under any of
// them (CTest runs this binary once more under a comma-decimal locale).
// A quit from outside the window saves as the close box does, and asks nothing: SIGTERM and
// SIGHUP through the signal pipe, and the application's quit (the session manager's).
TEST_F(FrmMainTest, SignalsAndTheSessionsQuitSaveAsTheCloseBoxDoes) {
  const struct {
    const char* name;
    std::function<void()> quit;
  } rows[] = {
      {"SIGTERM", [] { std::raise(SIGTERM); }},
      {"SIGHUP", [] { std::raise(SIGHUP); }},
      {"session quit", [] { QCoreApplication::quit(); }},
  };
  for (const auto& row : rows) {
    QFile::remove(dir_.filePath("zorvane.ini"));
    frmMain& w = Start();
    const QuitSignals signals([&w] { w.QuitFromOutside(); });
    w.chkResults->click();
    w.txtScript->setPlainText("result = 1");  // modified: the close box would ask
    ASSERT_TRUE(w.ScriptModified());
    QTimer::singleShot(0, &w, row.quit);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::exit(1);  // ends the loop without asking any window
    });
    watchdog.start(20000);
    QApplication::exec();
    EXPECT_FALSE(timedOut) << row.name;
    EXPECT_TRUE(ReadFile("zorvane.ini").contains("SeeAll=-1")) << row.name;
    EXPECT_EQ(log_.questions, QStringList()) << row.name;
    window_.reset();
  }
}

// Closed during the start-up roll (here a long script, the first Always Add item), the program
// ends instead of waiting with no window in an event loop that nothing will end.
TEST_F(FrmMainTest, ClosingDuringTheStartUpRollEndsTheProgram) {
  WriteFile("long.die", "var i\r\nfor i = 1 to 100000000\r\nnext\r\n");
  WriteFile("zorvane.def", "long.die\r\n");
  WriteFile("zorvane.ini", "[StartScripts]\r\nCount=1\r\n1=long.die\r\n");
  auto prompts = std::make_unique<FakePrompts>(log_);
  window_ = std::make_unique<frmMain>(host_, dir_.path().toStdString(), std::move(prompts));
  service_.emplace(host_, *window_);
  QTimer closer;
  // At the first event pass of the roll: while the script is still being tokenized, before
  // the runner clears the break flag for its run.
  QObject::connect(&closer, &QTimer::timeout, [this] {
    if (RunFlags().scriptRunning && window_->isVisible()) window_->close();
  });
  closer.start(0);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(20000);
  EXPECT_EQ(window_->RunUntilClosed(), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(window_->lblResult->text(), "<break>");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(ReadFile("zorvane.ini").contains("[location]"));
}

TEST_F(FrmMainTest, NumbersDoNotFollowTheLocale) {
  frmMain& w = Start();
  const struct {
    const char* dieValue;
    const char* result;
  } rows[] = {{"7/2", "3.5"}, {"=1.5*3", "4.5"}, {"2^60", "1.15292150460685E+18"}, {".25*2", ".5"}};
  for (const auto& row : rows) {
    TypeDieValue(row.dieValue);
    w.btnRoll->click();
    EXPECT_EQ(w.lblResult->text().toStdString(), row.result) << row.dieValue;
  }
  w.close();
  EXPECT_TRUE(ReadFile("zorvane.ini").contains("ResultsSize= 8.25\r\n"));
}

// The result label shows the whole result at the largest size that fits, down to a readable
// minimum, then elided in the middle; its tool tip and accessible name hold all of it.
TEST_F(FrmMainTest, TheResultLabelShowsTheWholeResult) {
  frmMain& w = Start();
  const qreal full = w.lblResult->font().pointSizeF();
  const int room = w.lblResult->contentsRect().width();
  const struct {
    const char* dieValue;
    const char* result;
  } rows[] = {{"-7/3", "-2.33333333333333"},
              {"0-2^50*3", "-3.37769972052787E+15"},
              {"-1/30000*3", "-9.99999999999999E-05"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dieValue);
    TypeDieValue(row.dieValue);
    w.btnRoll->click();
    EXPECT_EQ(w.lblResult->text().toStdString(), row.result);
    EXPECT_EQ(w.lblResult->toolTip().toStdString(), row.result);
    EXPECT_EQ(w.lblResult->accessibleName().toStdString(), row.result);
    EXPECT_EQ(w.lblResult->ShownText(), w.lblResult->text());
    const QFont shown = w.lblResult->ShownFont();
    EXPECT_LE(shown.pointSizeF(), full);
    EXPECT_GE(shown.pointSizeF(), ResultLabel::kMinimumPointSize);
    EXPECT_LE(QFontMetricsF(shown).horizontalAdvance(w.lblResult->text()), room);
  }
  TypeDieValue("2+3");
  w.btnRoll->click();
  EXPECT_EQ(w.lblResult->ShownFont().pointSizeF(), full);  // a short result keeps its size
  // Too long for the minimum size: the middle gives way, the sign and the exponent stay.
  w.lblResult->resize(60, w.lblResult->height());
  w.SetResultCaption(u"-1.23456789012345E+200");
  const QString shown = w.lblResult->ShownText();
  EXPECT_TRUE(shown.startsWith("-1.")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("+200")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(w.lblResult->ShownFont().pointSizeF(), ResultLabel::kMinimumPointSize);
}

TEST_F(FrmMainTest, APlacementNoScreenHoldsIsNotUsed) {
  WriteFile("zorvane.ini",
            "[location]\r\nleft=-99999999\r\ntop=0\r\nwidth=1e9\r\nheight=-5\r\n"
            "[Fonts]\r\nResultsSize=0\r\nScriptSize=-3\r\n");
  frmMain& w = Start();
  EXPECT_EQ(SizeTwips(), QSize(2880, 3555));
  EXPECT_TRUE(w.screen()->geometry().contains(w.frameGeometry()));
  EXPECT_GT(w.txtEachResult->font().pointSizeF(), 0);
  w.close();
  const QByteArray ini = ReadFile("zorvane.ini");
  EXPECT_TRUE(ini.contains("width=2880\r\n")) << ini.constData();
  EXPECT_TRUE(ini.contains("ResultsSize= 8.25\r\n"));
  EXPECT_TRUE(ini.contains("ScriptSize= 8.25\r\n"));
  EXPECT_FALSE(ini.contains("left=-"));
}

// A maximised window comes back maximised and keeps the placement it had before, for when it
// is restored; so does one maximised by the person.
TEST_F(FrmMainTest, AMaximisedWindowKeepsItsNormalPlacement) {
  const struct {
    const char* name;
    const char* seeAll;
  } rows[] = {{"compact", "0"}, {"see all", "-1"}};
  for (const auto& row : rows) {
    WriteFile("zorvane.ini", QByteArray("[location]\r\nleft=1500\r\ntop=1200\r\nwidth=6000\r\n"
                                        "height=5000\r\n[Flags]\r\nState=2\r\nSeeAll=") +
                                 row.seeAll + "\r\n");
    frmMain& w = Start();
    EXPECT_TRUE(w.isMaximized()) << row.name;
    w.close();
    const QByteArray ini = ReadFile("zorvane.ini");
    EXPECT_TRUE(ini.contains("State=2\r\n")) << row.name << "\n" << ini.constData();
    for (const char* line : {"left=1500\r\n", "top=1200\r\n", "width=6000\r\n"}) {
      EXPECT_TRUE(ini.contains(line)) << row.name << ": " << line << "\n" << ini.constData();
    }
    window_.reset();
  }

  WriteFile("zorvane.ini", "");
  frmMain& w = Start();
  w.move(100, 80);
  QCoreApplication::processEvents();
  const QByteArray before = [&] {
    w.StorePlacement();
    return QByteArray::number(CurrentSettings().Placement.left) + "," +
           QByteArray::number(CurrentSettings().Placement.top) + "," +
           QByteArray::number(CurrentSettings().Placement.width);
  }();
  w.showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(w.isMaximized());
  w.StorePlacement();
  EXPECT_EQ(CurrentSettings().WindowState, 2);
  EXPECT_EQ(QByteArray::number(CurrentSettings().Placement.left) + "," +
                QByteArray::number(CurrentSettings().Placement.top) + "," +
                QByteArray::number(CurrentSettings().Placement.width),
            before);
  w.showNormal();
  QCoreApplication::processEvents();
  w.StorePlacement();
  EXPECT_EQ(CurrentSettings().WindowState, 0);
}

// ---- Layout ------------------------------------------------------------------------------------

TEST_F(FrmMainTest, SeeAllSizesAndPanes) {
  frmMain& w = Start();
  w.chkResults->click();
  EXPECT_EQ(SizeTwips(), QSize(5760, 4755));
  EXPECT_TRUE(w.txtScript->isVisible());
  EXPECT_TRUE(w.txtEachResult->isVisible());
  EXPECT_NEAR(TopTwips(w.txtEachResult), 2040, Slack());
  EXPECT_NEAR(TopTwips(w.txtEachResult) + HeightTwips(w.txtEachResult), 3240 - 105, Slack());
  EXPECT_NEAR(TopTwips(w.chkResults), 3240, Slack());
  EXPECT_NEAR(LeftTwips(w.lneSplit), 2815, Slack());
  EXPECT_NEAR(LeftTwips(w.txtScript), 2925, Slack());
  EXPECT_NEAR(LeftTwips(w.txtScript) + WidthTwips(w.txtScript), WidthTwips(&w) - 150, Slack());
  EXPECT_NEAR(WidthTwips(w.comboDieValue), 2575, Slack());

  w.chkResults->click();
  EXPECT_EQ(SizeTwips(), QSize(2880, 3555));
  EXPECT_FALSE(w.txtScript->isVisible());
  EXPECT_FALSE(w.txtEachResult->isVisible());
  EXPECT_NEAR(WidthTwips(w.comboDieValue), 2530, Slack());
  EXPECT_NEAR(WidthTwips(w.btnRoll) + WidthTwips(w.btnExit), 2530, Slack());
}

TEST_F(FrmMainTest, ResizeKeepsTheLimits) {
  struct Case {
    const char* name;
    bool seeAll;
    QSize asked;     // twips
    QSize expected;  // twips
  } cases[] = {
      {"compact too high springs back", false, {2880, 6000}, {2880, 3555}},
      {"compact too narrow springs back", false, {2000, 3000}, {2880, 3000}},
      {"compact too low", false, {3000, 600}, {3000, 1100}},
      {"see all too narrow", true, {3000, 6000}, {4320, 6000}},
      {"see all too low", true, {5000, 500}, {5000, 1100}},
  };
  frmMain& w = Start();
  for (const Case& c : cases) {
    if (w.chkResults->isChecked() != c.seeAll) w.chkResults->click();
    ResizeTwips(c.asked.width(), c.asked.height());
    EXPECT_NEAR(SizeTwips().width(), c.expected.width(), Slack()) << c.name;
    EXPECT_NEAR(SizeTwips().height(), c.expected.height(), Slack()) << c.name;
  }
}

TEST_F(FrmMainTest, ALowSeeAllWindowKeepsTheLowerControlsOfAFullOne) {
  frmMain& w = Start();
  w.chkResults->click();
  ResizeTwips(5760, 4000);
  EXPECT_NEAR(TopTwips(w.chkResults), 4755 - 1515, Slack());
  EXPECT_NEAR(TopTwips(w.btnSaveScript), 4755 - 1035, Slack());
}

TEST_F(FrmMainTest, ANarrowSeeAllWindowPullsTheSplitterIn) {
  WriteFile("zorvane.ini", "[splitter]\r\nvalue=3500\r\n[Flags]\r\nSeeAll=-1\r\n");
  frmMain& w = Start();
  EXPECT_EQ(w.Layout().splitter, 3500);
  ResizeTwips(4500, 4755);
  // At least 1440 of client width right of the splitter.
  const double clientWidth = WidthTwips(&w);
  EXPECT_NEAR(w.Layout().splitter, clientWidth - 1440, 1);
  EXPECT_NEAR(LeftTwips(w.lneSplit), clientWidth - 1440 + 65, Slack());
}

// ---- Palettes and the keyboard ------------------------------------------------------------------

using testing::DarkPalette;
using testing::Drawn;
using testing::DrawnColours;
using testing::GreyDistance;

// The caption bands keep black on grey, and the modified mark on the script caption stands out
// from the plain caption, in a light and in a dark palette.
TEST_F(FrmMainTest, CaptionsAndTheModifiedMarkReadInAnyPalette) {
  const QPalette original = QApplication::palette();
  const struct {
    const char* name;
    QPalette palette;
  } rows[] = {{"light", original}, {"dark", DarkPalette()}};
  for (const auto& row : rows) {
    QApplication::setPalette(row.palette);
    frmMain& w = Start();
    w.chkResults->click();
    for (QLabel* band : {w.lblResultCaption, w.lblDieValueCaption}) {
      const Drawn drawn = DrawnColours(band);
      EXPECT_EQ(drawn.fill, QColor(192, 192, 192)) << row.name;
      EXPECT_GT(GreyDistance(drawn.ink, drawn.fill), 120) << row.name;
      EXPECT_LT(qGray(drawn.ink.rgb()), 96) << row.name << ": dark text";
    }
    ASSERT_FALSE(w.ScriptModified());
    const Drawn plain = DrawnColours(w.lblScript);
    w.txtScript->setPlainText("result = 1");
    ASSERT_TRUE(w.ScriptModified());
    const Drawn marked = DrawnColours(w.lblScript);
    EXPECT_EQ(marked.fill, QColor(224, 224, 224)) << row.name;
    EXPECT_GT(GreyDistance(marked.fill, plain.fill), 10) << row.name;
    EXPECT_GT(GreyDistance(marked.ink, marked.fill), 120) << row.name;
    EXPECT_GT(GreyDistance(plain.ink, plain.fill), 120) << row.name;
    EXPECT_EQ(w.lblScript->text(), "Script") << row.name;
    window_.reset();
  }
  QApplication::setPalette(original);
}

// Tab walks every control and leaves the script editor for New; Ctrl+Tab types a tab there.
TEST_F(FrmMainTest, TheKeyboardReachesEveryControl) {
  frmMain& w = Start();
  w.chkResults->click();
  w.SetPreferencesDialog([](QWidget*) {});
  QApplication::setActiveWindow(&w);
  w.comboDieValue->lineEdit()->setFocus();
  QStringList visited;
  for (int i = 0; i < 10; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (focus == w.comboDieValue->lineEdit()) focus = w.comboDieValue;
    visited.append(focus->accessibleName().isEmpty() ? focus->objectName()
                                                     : focus->accessibleName());
    if (focus == w.txtScript) {
      w.txtScript->setPlainText("a");
      w.txtScript->moveCursor(QTextCursor::End);
      Press(w.txtScript, Qt::Key_Tab, Qt::ControlModifier);
      EXPECT_EQ(w.txtScript->toPlainText(), "a\t");
      EXPECT_EQ(QApplication::focusWidget(), w.txtScript);
    }
    Press(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (QStringList{"Die value or script", "btnRoll", "btnExit", "chkResults",
                                  "btnPrefs", "Long results", "btnLoadScript", "btnSaveScript",
                                  "Script editor", "btnNewScript"}));
  // Space on New, reached by the keyboard, clears the editor.
  w.btnNewScript->setFocus();
  prompts_->answers = {ShellPrompts::Answer::No};
  Press(w.btnNewScript, Qt::Key_Space);
  EXPECT_EQ(w.txtScript->toPlainText(), "");
}

// A screen reader hears a distinct name for every control, and the result as the result
// label's name.
TEST_F(FrmMainTest, EveryControlHasItsOwnAccessibleNameAndTheResultIsRead) {
  frmMain& w = Start();
  w.chkResults->click();
  w.SetPreferencesDialog([](QWidget*) {});
  EXPECT_EQ(w.lblDieValueCaption->buddy(), w.comboDieValue);
  EXPECT_EQ(w.lblResultCaption->buddy(), w.lblResult);
  EXPECT_EQ(w.lblScript->buddy(), w.txtScript);
  QStringList faults;
  const QMap<QString, QWidget*> named = testing::ControlsByName(&w, faults);
  EXPECT_EQ(faults, QStringList());
  EXPECT_EQ(named.value("Die value or script"), w.comboDieValue);
  EXPECT_EQ(named.value("Roll"), w.btnRoll);
  EXPECT_EQ(named.size(), 10);

  w.comboDieValue->setEditText("2d1+3");
  w.btnRoll->click();
  EXPECT_EQ(testing::AccessibleText(w.lblResult), "5");
  EXPECT_EQ(testing::AccessibleText(w.lblResult, QAccessible::Description), "Result");
  // The box keeps its name whatever it holds; what it holds is its value.
  EXPECT_EQ(testing::AccessibleText(w.comboDieValue), "Die value or script");
  EXPECT_EQ(testing::AccessibleText(w.comboDieValue, QAccessible::Value), "2d1+3");
}

// The long results box shows that it has the focus.
TEST_F(FrmMainTest, TheLongResultsBoxShowsItsFocus) {
  frmMain& w = Start();
  w.chkResults->click();
  QApplication::setActiveWindow(&w);
  w.comboDieValue->lineEdit()->setFocus();
  const QImage before = w.txtEachResult->grab().toImage();
  w.txtEachResult->setFocus();
  ASSERT_TRUE(w.txtEachResult->hasFocus());
  const QImage focused = w.txtEachResult->grab().toImage();
  const QColor highlight = w.palette().color(QPalette::Highlight);
  for (int x : {0, 1}) {
    EXPECT_EQ(focused.pixelColor(x, focused.height() / 2), highlight) << x;
    EXPECT_NE(before.pixelColor(x, before.height() / 2), highlight) << x;
  }
}

TEST_F(FrmMainTest, TheSplitterStaysWhereItIsWhenSeeAllIsToggled) {
  WriteFile("zorvane.ini", "[splitter]\r\nvalue=3500\r\n[Flags]\r\nSeeAll=-1\r\n");
  frmMain& w = Start();
  for (int i = 0; i < 2; ++i) {
    w.chkResults->click();
    w.chkResults->click();
  }
  EXPECT_EQ(w.Layout().splitter, 3500);
  EXPECT_NEAR(LeftTwips(w.lneSplit), 3565, Slack());
}

// A drag puts the mark under the pointer, but never lets the script pane over Prefs, the
// notice or the icon, and leaves the script pane its least width.
TEST_F(FrmMainTest, DraggingTheSplitterKeepsBothPanesUsable) {
  frmMain& w = Start();
  w.chkResults->click();
  const double clientWidth = WidthTwips(&w);
  const struct {
    const char* name;
    double releasedAt;  // twips, client x
    double splitter;    // expected; < 0: the rightmost the window allows
  } rows[] = {
      {"follows the pointer", 3065, 3000},
      {"far left stops right of Prefs", 300, 2710},
      {"far right leaves the script pane its width", 99999, -1},
  };
  for (const auto& row : rows) {
    const QPointF from(w.Layout().splitter / w.TwipsPerPixelX() + 1, 5);
    const QPointF to(row.releasedAt / w.TwipsPerPixelX(), 5);
    QMouseEvent press(QEvent::MouseButtonPress, from, w.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w.mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    const double expected = row.splitter >= 0 ? row.splitter : clientWidth - 1440 - 130;
    EXPECT_NEAR(w.Layout().splitter, expected, Slack()) << row.name;
    for (QWidget* left : {static_cast<QWidget*>(w.btnPrefs), static_cast<QWidget*>(w.Label1),
                          static_cast<QWidget*>(w.comboDieValue)}) {
      EXPECT_LE(left->geometry().right(), w.lneSplit->x()) << row.name;
      EXPECT_LT(left->geometry().right(), w.txtScript->x()) << row.name;
    }
  }
}

// ---- Die value list in the box -----------------------------------------------------------------

TEST_F(FrmMainTest, TheBoxShowsTheDieValueList) {
  struct Case {
    const char* name;
    QByteArray ini;
    QByteArray def;
    QStringList rolls;
    QStringList expected;
  } cases[] = {
      {"oldest first, full list drops the oldest",
       "[Settings]\r\nKeepNum=3\r\n",
       "",
       {"1d4", "1d6", "1d8", "1d10", "1d6"},
       {"1d8", "1d10", "1d6"}},
      {"newest first",
       "[Settings]\r\nKeepNum=3\r\nNewFirst=-1\r\n",
       "",
       {"1d4", "1d6", "1d8", "1d10", "1d8"},
       {"1d8", "1d10", "1d6"}},
      {"always add items keep their place",
       "[Settings]\r\nKeepNum=3\r\nKeepAlways=-1\r\n",
       "4d6\r\n",
       {"1d4", "1d6", "1d8", "4D6"},
       {"4d6", "1d6", "1d8"}},
      {"keep none leaves the box alone", "[Settings]\r\nKeepNum=0\r\n", "", {"1d4", "1d6"}, {}},
      {"start-up raises KeepNum to the always add items",
       "[Settings]\r\nKeepNum=1\r\n",
       "2d4\r\n3d4\r\n",
       {"1d4"},
       {"2d4", "1d4"}},
  };
  for (const Case& c : cases) {
    QFile::remove(dir_.filePath("zorvane.ini"));
    QFile::remove(dir_.filePath("zorvane.def"));
    if (!c.ini.isEmpty()) WriteFile("zorvane.ini", c.ini);
    if (!c.def.isEmpty()) WriteFile("zorvane.def", c.def);
    frmMain& w = Start();
    for (const QString& roll : c.rolls) {
      TypeDieValue(roll);
      w.btnRoll->click();
    }
    EXPECT_EQ(BoxItems(), c.expected) << c.name;
    window_.reset();
  }
}

TEST_F(FrmMainTest, ALoweredKeepNumDoesNotTrimTheList) {
  frmMain& w = Start();
  for (const char* v : {"1d4", "1d6", "1d8", "1d10"}) {
    TypeDieValue(v);
    w.btnRoll->click();
  }
  // 3d6 from start-up, then the four
  ASSERT_EQ(BoxItems().size(), 5);
  CurrentSettings().KeepNum = 2;
  TypeDieValue("1d12");
  w.btnRoll->click();
  EXPECT_EQ(BoxItems().size(), 5);
  EXPECT_TRUE(BoxItems().contains("1d12"));
}

// ---- Script files ------------------------------------------------------------------------------

TEST_F(FrmMainTest, SaveAddsDieKeepsTheCaseAndRecordsTheName) {
  frmMain& w = Start();
  w.chkResults->click();
  w.txtScript->setPlainText("  var n  \nn = 2\nresult = n + 1");
  EXPECT_TRUE(w.ScriptModified());
  prompts_->files = {dir_.filePath("MyRoll")};
  ASSERT_TRUE(w.SaveScriptAs());
  EXPECT_EQ(ReadFile("MyRoll.die"), "  var n\r\nn = 2\r\nresult = n + 1\r\n\r\n");
  EXPECT_EQ(w.ScriptFileName(), "MyRoll.die");
  EXPECT_EQ(w.lblScript->text(), "Script -- MyRoll.die");
  EXPECT_EQ(w.txtScript->toPlainText(), "  var n\nn = 2\nresult = n + 1\n");
  EXPECT_FALSE(w.ScriptModified());
  EXPECT_TRUE(BoxItems().contains("MyRoll.die"));
  EXPECT_EQ(log_.dialogs, QStringList{"Save Script As"});

  // Rolling the name runs the editor's script.
  TypeDieValue("MyRoll.die");
  w.btnRoll->click();
  EXPECT_EQ(w.lblResult->text(), "3");

  // Saved and loaded again gives the same editor text.
  w.txtScript->setPlainText("changed");
  prompts_->answers = {ShellPrompts::Answer::No};
  prompts_->files = {dir_.filePath("MyRoll.die")};
  w.LoadScript();
  EXPECT_EQ(w.txtScript->toPlainText(), "  var n\nn = 2\nresult = n + 1\n");
  EXPECT_FALSE(w.ScriptModified());
}

// ".die" is looked for in the file name only: a dot in a folder's name ("john.doe") is no
// extension, and a name without ".die" would roll as a dice expression.
TEST_F(FrmMainTest, SaveAddsDieWhenTheFileNameLacksIt) {
  const std::pair<const char*, const char*> rows[] = {
      {"/home/john.doe/notes", "/home/john.doe/notes.die"},
      {"/home/john.doe/notes.txt", "/home/john.doe/notes.txt.die"},
      {"/home/john/Roll.DIE", "/home/john/Roll.DIE"},
      {"/home/x.die/roll", "/home/x.die/roll.die"},
      {"roll.die", "roll.die"},
  };
  for (auto [chosen, saved] : rows) EXPECT_EQ(ScriptSaveName(chosen).toStdString(), saved);

  frmMain& w = Start();
  ASSERT_TRUE(QDir(dir_.path()).mkdir("john.doe"));
  w.txtScript->setPlainText("result = 4");
  prompts_->files = {dir_.filePath("john.doe/notes")};
  ASSERT_TRUE(w.SaveScriptAs());
  EXPECT_EQ(ReadFile("john.doe/notes.die"), "result = 4\r\n\r\n");
  TypeDieValue(w.ScriptFileName());
  w.btnRoll->click();
  EXPECT_EQ(w.lblResult->text().toStdString(), "4");
}

TEST_F(FrmMainTest, SaveOverAnExistingScriptAsksFirst) {
  WriteFile("old.die", "result = 1\r\n");
  frmMain& w = Start();
  w.txtScript->setPlainText("result = 2");

  prompts_->files = {dir_.filePath("old.die")};
  prompts_->answers = {ShellPrompts::Answer::No};
  EXPECT_FALSE(w.SaveScriptAs());
  ASSERT_EQ(log_.questions.size(), 1);
  EXPECT_TRUE(log_.questions[0].endsWith("\nThis script already exists. Overwrite it?"));
  EXPECT_EQ(ReadFile("old.die"), "result = 1\r\n");
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 2");
  EXPECT_TRUE(w.ScriptModified());

  prompts_->files = {dir_.filePath("old.die")};
  prompts_->answers = {ShellPrompts::Answer::Yes};
  EXPECT_TRUE(w.SaveScriptAs());
  EXPECT_EQ(ReadFile("old.die"), "result = 2\r\n\r\n");
}

TEST_F(FrmMainTest, AFailedSaveIsShownOnceAndLosesNothing) {
  frmMain& w = Start();
  w.txtScript->setPlainText("result = 7");
  // A directory where the file should be: the write cannot replace it.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.die"));
  prompts_->files = {dir_.filePath("taken.die")};
  prompts_->answers = {ShellPrompts::Answer::Yes};
  EXPECT_FALSE(w.SaveScriptAs());
  EXPECT_EQ(log_.errors.size(), 1);
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 7");
  EXPECT_TRUE(w.ScriptModified());
  EXPECT_EQ(w.ScriptFileName(), "");
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(BoxItems().contains("taken.die"));
}

TEST_F(FrmMainTest, PromptsBeforeNewAndLoad) {
  WriteFile("other.die", "result = 5\r\n");
  frmMain& w = Start();
  w.txtScript->setPlainText("result = 1");

  // Load, Cancel: nothing changes and no dialog opens.
  prompts_->answers = {ShellPrompts::Answer::Cancel};
  w.LoadScript();
  EXPECT_EQ(log_.questions.last(),
            "Do you want to save the current script before loading a new one?");
  EXPECT_TRUE(log_.dialogs.isEmpty());
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 1");

  // New, Cancel: nothing changes.
  prompts_->answers = {ShellPrompts::Answer::Cancel};
  w.NewScript();
  EXPECT_EQ(log_.questions.last(), "Do you want to save the current script before clearing it?");
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 1");

  // New, Yes, then the save dialog cancelled: the editor is cleared all the same.
  prompts_->answers = {ShellPrompts::Answer::Yes};
  w.NewScript();
  EXPECT_EQ(log_.dialogs, QStringList{"Save Script As"});
  EXPECT_EQ(w.txtScript->toPlainText(), "");
  EXPECT_EQ(w.lblScript->text(), "Script");
  EXPECT_FALSE(w.ScriptModified());
  EXPECT_EQ(w.comboDieValue->currentText(), "<current script>");

  // An unmodified editor loads without a question.
  const int asked = static_cast<int>(log_.questions.size());
  prompts_->files = {dir_.filePath("other.die")};
  w.LoadScript();
  EXPECT_EQ(log_.questions.size(), asked);
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 5");
  EXPECT_EQ(w.ScriptFileName(), "other.die");
  EXPECT_EQ(w.comboDieValue->currentText(), "other.die");
}

TEST_F(FrmMainTest, TheBoxAndTheEditorFollowEachOther) {
  WriteFile("a.die", "result = 3\r\n");
  WriteFile("empty.die", "");
  frmMain& w = Start();
  // Picking a ".die" entry loads it; picking another entry empties a modified script unasked.
  TypeDieValue("a.die");
  w.btnRoll->click();
  TypeDieValue("2d6");
  w.btnRoll->click();
  PickFromList("a.die");
  EXPECT_EQ(w.txtScript->toPlainText(), "result = 3");
  EXPECT_EQ(w.lblScript->text(), "Script -- a.die");
  PickFromList("2d6");
  EXPECT_EQ(w.txtScript->toPlainText(), "");
  EXPECT_EQ(w.ScriptFileName(), "");
  EXPECT_TRUE(log_.questions.isEmpty());

  // An empty script file is not loaded and is deleted.
  TypeDieValue("empty.die");
  w.btnRoll->click();
  w.txtScript->setPlainText("keep");
  prompts_->answers = {ShellPrompts::Answer::No};
  PickFromList("empty.die");
  EXPECT_EQ(w.txtScript->toPlainText(), "keep");
  EXPECT_FALSE(QFile::exists(dir_.filePath("empty.die")));

  // A click into the editor with no named script asks for the current script.
  w.txtScript->clear();
  TypeDieValue("2d6");
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.txtScript->viewport(), &click);
  EXPECT_EQ(w.comboDieValue->currentText(), "<current script>");
}

// Only a pick from the open list loads or empties the editor: the box losing the focus while
// its text matches an entry is no pick.
TEST_F(FrmMainTest, FocusLeavingTheBoxIsNoPick) {
  WriteFile("a.die", "result = 3\r\n");
  frmMain& w = Start();
  w.chkResults->click();
  QApplication::setActiveWindow(&w);
  for (const char* value : {"2d6", "a.die"}) {
    w.txtScript->setPlainText("result = 99");
    w.comboDieValue->lineEdit()->setFocus();
    TypeDieValue(value);
    w.btnRoll->click();
    Press(w.comboDieValue->lineEdit(), Qt::Key_Tab);
    w.btnExit->setFocus();
    w.txtScript->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.txtScript->toPlainText(), "result = 99") << value;
    EXPECT_TRUE(w.ScriptModified()) << value;
  }
  EXPECT_TRUE(log_.questions.isEmpty());
}

// Picking an entry that replaces a modified script, and closing the window, ask first.
TEST_F(FrmMainTest, ReplacingAModifiedScriptAsksFirst) {
  WriteFile("a.die", "result = 3\r\n");
  using A = ShellPrompts::Answer;
  struct Case {
    const char* name;
    const char* pick;  // nullptr: the window is closed
    A answer;
    QString question;
    bool replaced;
  } cases[] = {
      {"load, cancel", "a.die", A::Cancel,
       "Do you want to save the current script before loading a new one?", false},
      {"load, no", "a.die", A::No,
       "Do you want to save the current script before loading a new one?", true},
      {"clear, cancel", "2d6", A::Cancel,
       "Do you want to save the current script before clearing it?", false},
      {"clear, no", "2d6", A::No, "Do you want to save the current script before clearing it?",
       true},
      {"close, cancel", nullptr, A::Cancel,
       "Do you want to save the current script before exiting?", false},
      {"close, no", nullptr, A::No, "Do you want to save the current script before exiting?", true},
  };
  for (const Case& c : cases) {
    frmMain& w = Start();
    TypeDieValue("a.die");
    w.btnRoll->click();
    TypeDieValue("2d6");
    w.btnRoll->click();
    w.txtScript->setPlainText("result = 99");
    log_.questions.clear();
    prompts_->answers = {c.answer};
    if (c.pick) {
      PickFromList(c.pick);
      EXPECT_EQ(w.txtScript->toPlainText() != "result = 99", c.replaced) << c.name;
    } else {
      EXPECT_EQ(w.close(), c.replaced) << c.name;
      EXPECT_EQ(w.isVisible(), !c.replaced) << c.name;
    }
    EXPECT_EQ(log_.questions, QStringList{c.question}) << c.name;
    window_.reset();
  }
  // Yes saves first: the save dialog opens, and the close goes on after it.
  frmMain& w = Start();
  w.txtScript->setPlainText("result = 5");
  prompts_->answers = {A::Yes};
  prompts_->files = {dir_.filePath("kept.die")};
  EXPECT_TRUE(w.close());
  EXPECT_EQ(ReadFile("kept.die"), "result = 5\r\n\r\n");
}

// Every way to roll is refused while a run is under way, also when the click it makes comes
// later (Alt+R presses the button and clicks it a moment after).
TEST_F(FrmMainTest, NoWayToRollStartsASecondRun) {
  WriteFile("other.die", "result = 5\r\n");
  struct Case {
    const char* name;
    std::function<void(frmMain&)> attempt;
  } cases[] = {
      {"click", [](frmMain& w) { w.btnRoll->click(); }},
      {"Alt+R", [](frmMain& w) { w.btnRoll->animateClick(); }},
      {"Enter", [this](frmMain& w) { Press(w.comboDieValue->lineEdit(), Qt::Key_Return); }},
      {"list pick", [this](frmMain&) { PickFromList("other.die"); }},
  };
  frmMain& w = Start();
  TypeDieValue("other.die");
  w.btnRoll->click();
  for (const Case& c : cases) {
    // Stopped by Esc; a second run, should one start, ends by itself after a few seconds.
    const QString script = "var i\nfor i = 1 to 100000000\nnext\n";
    w.txtScript->setPlainText(script);
    TypeDieValue("<current script>");
    clipboardChanges_ = 0;
    QTimer::singleShot(20, &w, [&] {
      c.attempt(w);
      Press(w.comboDieValue->lineEdit(), Qt::Key_Escape);
    });
    w.btnRoll->click();
    EXPECT_EQ(w.lblResult->text(), "<break>") << c.name;
    // Whatever the attempt left pending comes now.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(clipboardChanges_, 1) << c.name;
    EXPECT_EQ(w.txtScript->toPlainText(), script) << c.name;
  }
}

// A roll with a trace far too long to lay out shows its beginning and end and says how much
// is left out; Esc stops a long dice roll.
TEST_F(FrmMainTest, ALongRollStaysResponsive) {
  frmMain& w = Start();
  // Faces 1 to 6 in turn: 33333 rounds of 21, then a 1 and a 2.
  random_.uniforms.clear();
  for (int i = 0; i < 200000; ++i) random_.Faces(6, {i % 6 + 1});
  TypeDieValue("200000d6");
  w.btnRoll->click();
  EXPECT_TRUE(random_.uniforms.empty());
  const QString shown = w.txtEachResult->toPlainText();
  EXPECT_LT(shown.size(), 200000);
  EXPECT_TRUE(shown.startsWith("200000d6= +1+2+3+4+5+6+1")) << shown.left(40).toStdString();
  EXPECT_TRUE(
      shown.contains(QRegularExpression("\\[\\.\\.\\. [0-9]+ more characters \\.\\.\\.\\]")));
  EXPECT_TRUE(shown.endsWith("+5+6+1+2= 699996\nCalc: 699996= 699996"))
      << shown.right(60).toStdString();
  EXPECT_EQ(ResultNumber(w), 699996);

  TypeDieValue("100000000d6");
  QTimer::singleShot(20, &w, [&] {
    EXPECT_EQ(w.lblResult->text(), "Rolling...");
    Press(w.comboDieValue->lineEdit(), Qt::Key_Escape);
  });
  w.btnRoll->click();
  EXPECT_EQ(w.lblResult->text(), "<break>");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), " rolls <break> on 100000000d6");
  // The next roll is not stopped by the Esc of the last one.
  random_.Faces(6, {6, 6, 5});
  TypeDieValue("3d6");
  w.btnRoll->click();
  EXPECT_EQ(ResultNumber(w), 17);
}

TEST(ShownResultsTest, KeepsTheEndsOfWhatIsTooLongToShow) {
  using results_view::kMaxLineLength;
  using results_view::kMaxShownLength;
  EXPECT_EQ(ShownResults(u"3d6= +1+2+3= 6\r\n\r\nCalc: 6= 6"), "3d6= +1+2+3= 6\n\nCalc: 6= 6");

  Text longLine = u"a" + Text(kMaxLineLength * 3, u'x') + u"z\r\nend";
  const QString cut = ShownResults(longLine);
  EXPECT_TRUE(cut.startsWith("ax")) << cut.left(10).toStdString();
  EXPECT_TRUE(cut.endsWith("xz\nend"));
  EXPECT_TRUE(
      cut.contains(QStringLiteral(" [... %1 more characters ...] ").arg(kMaxLineLength * 2 + 2)));

  // Lines of 10 units each with their line ends: half the limit's worth at each end.
  Text many;
  const int count = static_cast<int>(kMaxShownLength / 8);
  for (int i = 0; i < count; ++i) {
    Text number = ToText(QString::number(i).rightJustified(10, u'0'));
    many += number + u"\r\n";
  }
  many += u"last";
  const QString shown = ShownResults(many);
  const QStringList lines = shown.split(u'\n');
  const int kept = static_cast<int>(kMaxShownLength / 2 / 10);
  ASSERT_EQ(lines.size(), 2 * kept + 1);
  EXPECT_EQ(lines[0], "0000000000");
  EXPECT_EQ(lines[kept - 1], QString::number(kept - 1).rightJustified(10, u'0'));
  EXPECT_EQ(lines[kept], QStringLiteral("[... %1 more lines ...]").arg(count + 1 - 2 * kept));
  EXPECT_EQ(lines.last(), "last");
}

}  // namespace
}  // namespace zorvane
