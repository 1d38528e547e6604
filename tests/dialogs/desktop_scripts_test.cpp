// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// Scripts that ask, pick, pause and print, run from the main window through the desktop host,
// with the real dialogs answered by the test and the dice chosen by the test; and the main
// window's Prefs button and About box.
#include <gtest/gtest.h>

#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "dialog_fixture.h"
#include "dialogs/frm_about.h"
#include "dialogs/frm_define.h"
#include "dialogs/frm_get.h"
#include "dialogs/frm_output.h"
#include "dialogs/frm_pause.h"
#include "dialogs/frm_pick.h"
#include "dialogs/frm_prefs.h"
#include "evaluate/host.h"
#include "evaluate/state.h"
#include "settings/die_value_list.h"
#include "shell/dialog_hooks.h"
#include "shell/frm_main.h"
#include "shell/prompts.h"
#include "shell/qt_host.h"
#include "support/test_random.h"

namespace zorvane {
namespace {

using testing::DialogAnswerer;

template <typename Dialog>
Dialog& As(QDialog& dialog) {
  auto* d = dynamic_cast<Dialog*>(&dialog);
  if (!d) throw std::runtime_error("unexpected dialog: " + dialog.windowTitle().toStdString());
  return *d;
}

class DesktopScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    frmGet::Placement() = {};
    frmPick::Placement() = {};
    frmPause::Placement() = {};
    SetHost(&host_);
    RunFlags() = {};
    window_ = std::make_unique<frmMain>(host_, dir_.path().toStdString());
    service_.emplace(host_, *window_);
    ConnectDialogs(*window_, dir_.path().toStdString());
    window_->StartUp();
    window_->SetSeeAll(true);
    QApplication::setActiveWindow(window_.get());
    random_.uniforms.clear();
    random_.exhausted = 0;  // the start-up roll drew its own
  }
  void TearDown() override {
    service_.reset();
    window_.reset();
    SetHost(nullptr);
    QDir::setCurrent(oldCwd_);
  }

  // Runs `script` from the editor as Roll does, the die value box holding the focus.
  QString Run(const QString& script) {
    window_->txtScript->setPlainText(script);
    window_->comboDieValue->setEditText("<current script>");
    window_->comboDieValue->lineEdit()->setFocus();
    window_->btnRoll->click();
    return window_->lblResult->text();
  }

  QTemporaryDir dir_;
  QString oldCwd_;
  QtHost host_;
  testing::TestRandom random_;  // the dice: chosen faces of d6s, in rolling order
  std::unique_ptr<frmMain> window_;
  std::optional<MainWindowService> service_;
};

TEST_F(DesktopScriptsTest, GetAsksThroughTheNumberDialog) {
  DialogAnswerer answerer;
  QString prompt;
  QString prefill;
  answerer.Then([&](QDialog& d) {
    auto& get = As<frmGet>(d);
    prompt = get.lblPrompt->text();
    prefill = get.txtGet->selectedText();
    get.txtGet->setText("12abc");
    QTest::keyClick(get.txtGet, Qt::Key_Return);
  });
  answerer.Then([](QDialog& d) { As<frmGet>(d).close(); });  // m keeps 0
  random_.Faces(6, {4, 1, 6});
  EXPECT_EQ(Run("logoff\nvar x\nx = 4\nget x\nvar m\nget m, How big?\n"
                "result = x * 100 + m + 3d6"),
            "1211");
  EXPECT_EQ(prompt, "Please enter a number for variable x");
  EXPECT_EQ(prefill, "4");
  EXPECT_EQ(answerer.Titles(), (QStringList{"Get...", "Get..."}));
  EXPECT_EQ(random_.exhausted, 0);
}

TEST_F(DesktopScriptsTest, PickListReturnsTheItemsOwnNumber) {
  DialogAnswerer answerer;
  QStringList rows;
  answerer.Then([&](QDialog& d) {
    auto& pick = As<frmPick>(d);
    for (int i = 0; i < pick.lstItems->count(); ++i) rows.append(pick.lstItems->item(i)->text());
    pick.lstItems->setCurrentRow(0);  // apple, item 2
    pick.cmdOkay->click();
  });
  answerer.Then([](QDialog& d) { As<frmPick>(d).cmdCancel->click(); });
  EXPECT_EQ(Run("logoff\nlist w\nlistbegin w\nitem pear\nitem apple\nlistend\n"
                "var c\nvar k\npicklist w, c, 1\npicklist w, k, 2, Again\nresult = c * 10 + k"),
            "20");
  EXPECT_EQ(rows, (QStringList{"apple", "pear"}));
}

TEST_F(DesktopScriptsTest, OutputWindowsShowWhatIsPrintedAndThePauseLetsThemBeUsed) {
  DialogAnswerer answerer;
  QStringList captions;
  QString shown;
  bool clearedByUser = false;
  answerer.Then([&](QDialog& d) {
    auto& pause = As<frmPause>(d);
    EXPECT_TRUE(RunFlags().paused);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* out = dynamic_cast<frmOutput*>(w); out && out->isVisible()) {
        captions.append(out->windowTitle());
        if (out->windowTitle().endsWith("stats")) shown = out->txtWindow->toPlainText();
        if (out->windowTitle().endsWith("gone")) out->close();  // the user closes it
        if (out->windowTitle().endsWith("notes")) {
          out->btnClear->click();  // usable during the pause
          clearedByUser = true;
        }
      }
    }
    pause.Command1->click();
  });
  random_.Faces(6, {5, 2});
  EXPECT_EQ(Run("logoff\nvar hp\nhp = 12\nopen window stats\nopen window gone\nopen window notes\n"
                "printnl stats, \"Life: \" hp\nprint stats, 2d6\nprintnl notes, 1\npause\n"
                "printnl gone, 7\nclear window gone\nresult = hp"),
            "12");
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"Output Window  1: stats", "Output Window  2: gone",
                                   "Output Window  3: notes"}));
  EXPECT_EQ(shown, "Life: 12\n7");
  EXPECT_TRUE(clearedByUser);
  // The run closed what it left open.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(dynamic_cast<frmOutput*>(w));
}

TEST_F(DesktopScriptsTest, CancelInThePauseDialogBreaksTheRun) {
  DialogAnswerer answerer;
  answerer.Then([](QDialog& d) { As<frmPause>(d).btnCancel->click(); });
  EXPECT_EQ(Run("pause\nresult = 2"), "<break>");
  EXPECT_FALSE(RunFlags().paused);
}

int VisiblePauses() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    n += dynamic_cast<frmPause*>(w) && w->isVisible();
  return n;
}

// Esc in the main window during a pause: the run stays paused until its dialog closes, then
// stops on the break; the next run has one pause dialog, and its own.
TEST_F(DesktopScriptsTest, EscDuringAPauseWaitsForTheDialogThenBreaks) {
  DialogAnswerer answerer;
  bool runningAfterEsc = false;
  bool shownAfterEsc = false;
  int pausesAfterEsc = 0;
  QString shownWhilePaused;
  answerer.Then([&](QDialog& d) {
    shownWhilePaused = window_->lblResult->text();
    QTest::keyClick(window_->comboDieValue->lineEdit(), Qt::Key_Escape);
    // Looked at once the runner has had its chances to stop (this answer runs inside one of
    // its event passes).
    QTimer::singleShot(150, &d, [&] {
      runningAfterEsc = RunFlags().scriptRunning;
      shownAfterEsc = d.isVisible();
      pausesAfterEsc = VisiblePauses();
      As<frmPause>(d).Command1->click();
    });
  });
  answerer.Then([&](QDialog& d) {
    EXPECT_EQ(VisiblePauses(), 1);
    As<frmPause>(d).Command1->click();
  });
  EXPECT_EQ(Run("pause\nresult = 2"), "<break>");
  EXPECT_TRUE(runningAfterEsc);
  EXPECT_TRUE(shownAfterEsc);
  EXPECT_EQ(pausesAfterEsc, 1);
  EXPECT_EQ(shownWhilePaused, "Waiting...");
  EXPECT_EQ(Run("pause\nresult = 3"), "3");
  EXPECT_EQ(VisiblePauses(), 0);
  EXPECT_EQ(answerer.Answered(), 2);
}

// GET and PICKLIST say in the result label that the script waits, and DISPLAY's text comes
// back after the answer.
TEST_F(DesktopScriptsTest, TheResultLabelSaysTheScriptWaits) {
  DialogAnswerer answerer;
  QStringList shown;
  answerer.Then([&](QDialog& d) {
    shown.append(window_->lblResult->text());
    As<frmGet>(d).cmdOkay->click();
  });
  answerer.Then([&](QDialog& d) {
    shown.append(window_->lblResult->text());
    As<frmPick>(d).cmdOkay->click();
  });
  EXPECT_EQ(Run("var x\nresult = 5\ndisplay\nget x\nlist w\nlistbegin w\nitem a\nlistend\n"
                "picklist w, x, 1\nresult = x"),
            "1");
  EXPECT_EQ(shown, (QStringList{"Waiting...", "Waiting..."}));
}

// An output window the person closed opens again on a later OPEN WINDOW of its name, under its
// caption, and shows what is printed after it.
TEST_F(DesktopScriptsTest, AClosedOutputWindowComesBackOnOpenWindow) {
  DialogAnswerer answerer;
  QStringList seen;
  const auto outputs = [] {
    QList<frmOutput*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* o = dynamic_cast<frmOutput*>(w); o && o->isVisible()) out.append(o);
    return out;
  };
  answerer.Then([&](QDialog& d) {
    for (frmOutput* o : outputs()) o->close();  // the person closes it
    As<frmPause>(d).Command1->click();
  });
  answerer.Then([&](QDialog& d) {
    for (frmOutput* o : outputs())
      seen.append(o->windowTitle() + "|" + o->txtWindow->toPlainText());
    As<frmPause>(d).Command1->click();
  });
  EXPECT_EQ(Run("open window log\nprintnl log, 1\npause\nprint log, 2\nopen window log\n"
                "print log, 3\nopen window log\npause\nresult = 4"),
            "4");
  EXPECT_EQ(seen, QStringList{"Output Window  1: log|3"});
}

// A script's result shown in a message box as well: the box is wide enough for its title.
TEST_F(DesktopScriptsTest, TheResultsMessageBoxShowsItsTitle) {
  DialogAnswerer answerer;
  int width = 0;
  int titleWidth = 0;
  answerer.Then([&](QDialog& d) {
    width = d.width();
    titleWidth = QFontMetrics(d.font()).horizontalAdvance(d.windowTitle());
    d.close();
  });
  EXPECT_EQ(Run("winresult = 5"), "5");
  EXPECT_EQ(answerer.Titles(), QStringList{"Zorvane"});
  EXPECT_GT(width, titleWidth + 60);
}

// A paste beyond the length of an expression text is cut, and the person is told once.
TEST_F(DesktopScriptsTest, APasteCutToTheLimitSaysSo) {
  DialogAnswerer answerer;
  QLineEdit* box = window_->comboDieValue->lineEdit();
  box->setFocus();
  box->clear();
  box->insert(QString(40000, u'1'));
  EXPECT_EQ(box->text().size(), 32767);
  QTest::keyClick(box, Qt::Key_2);  // typing at the limit tells nothing new
  box->selectAll();
  box->insert("3d6");
  EXPECT_EQ(box->text(), "3d6");
  QTest::qWait(50);
  EXPECT_EQ(answerer.Titles(), QStringList{"Zorvane"});
}

// Opening and closing the dialogs moves the focus away from the die value box and back; that
// is no pick from the die value list. Here the box holds a typed entry of the list, a script
// file, while the editor holds unsaved changes to it: a pick would load the file over them.
TEST_F(DesktopScriptsTest, TheDialogsLeaveTheDieValueListAndTheEditorAlone) {
  QFile file(dir_.filePath("ask.die"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("result = 1\r\n");
  file.close();
  window_->AddDieValue(u"ask.die");
  const QString edited = "var x\nget x\nresult = x";
  window_->txtScript->setPlainText(edited);
  ASSERT_TRUE(window_->ScriptModified());

  DialogAnswerer answerer;
  QString focusWhileAsked;  // the title of the window that held the focus
  answerer.Then([&](QDialog& d) {
    // The offscreen platform activates a new window late or not at all under load; a window
    // manager would activate the dialog, so the test does, and the box loses the focus.
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    (void)QTest::qWaitForWindowActive(&d);
    if (QWidget* focus = QApplication::focusWidget())
      focusWhileAsked = focus->window()->windowTitle();
    As<frmGet>(d).txtGet->setText("5");
    As<frmGet>(d).cmdOkay->click();
  });
  // Typed, so that the box counts as edited when the focus leaves it.
  QLineEdit* box = window_->comboDieValue->lineEdit();
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "ask.die");
  window_->btnRoll->click();
  EXPECT_EQ(window_->lblResult->text(), "5");
  EXPECT_EQ(focusWhileAsked, "Get...");  // the focus really left the box

  QTest::keyClick(box, Qt::Key_F1);  // the About box, closed at once
  EXPECT_EQ(answerer.Titles(), (QStringList{"Get...", "About Zorvane"}));
  EXPECT_EQ(window_->txtScript->toPlainText(), edited);
  EXPECT_TRUE(window_->ScriptModified());
}

TEST_F(DesktopScriptsTest, ADieTypeDefinedInPreferencesRollsAtOnce) {
  ASSERT_TRUE(window_->btnPrefs->isEnabled());
  DialogAnswerer answerer;
  answerer.Then([](QDialog& d) {
    auto& prefs = As<frmPrefs>(d);
    prefs.runDefine = [](frmDefine& define) {
      define.txtDieName->setText("F");
      define.txtLow->setText("-1");
      define.txtHigh->setText("1");
      define.btnOkay->click();
    };
    prefs.btnAdd->click();
    prefs.txtAlways->setPlainText("4dF");
    prefs.chkKeepAlways->setChecked(true);
    prefs.btnOkay->click();
  });
  window_->btnPrefs->click();
  EXPECT_EQ(answerer.Titles(), QStringList{"Preferences"});
  // Pinned into the list at once, and saved.
  EXPECT_EQ(window_->comboDieValue->itemText(0), "4dF");
  QFile def(dir_.filePath("zorvane.def"));
  ASSERT_TRUE(def.open(QIODevice::ReadOnly));
  EXPECT_TRUE(def.readAll().contains("define dF = -1 to 1\r\n4dF\r\n"));

  window_->comboDieValue->setEditText("4dF");
  // The uniforms of d6 faces 1, 3, 4 and 6 (0.083, 0.417, 0.583, 0.917) give -1, 0, 0 and 1
  // on a die of the three values -1 to 1.
  random_.Faces(6, {1, 3, 4, 6});
  window_->btnRoll->click();
  EXPECT_EQ(window_->lblResult->text(), "0");
  EXPECT_EQ(random_.exhausted, 0);
}

TEST_F(DesktopScriptsTest, F1TheIconAndTheNoticeOpenTheAboutBox) {
  DialogAnswerer answerer;
  QTest::keyClick(window_->comboDieValue->lineEdit(), Qt::Key_F1);
  QTest::mouseClick(window_->Image1, Qt::LeftButton);
  QTest::mouseClick(window_->Label1, Qt::LeftButton);
  EXPECT_EQ(answerer.Titles(), (QStringList{"About Zorvane", "About Zorvane", "About Zorvane"}));
}

// Loads one chosen file through the Load button; every other question is answered No.
class LoadOnePrompts final : public ShellPrompts {
 public:
  explicit LoadOnePrompts(QString file) : file_(std::move(file)) {}
  Answer AskYesNoCancel(const QString&) override { return Answer::No; }
  bool AskYesDefaultNo(const QString&) override { return false; }
  void ShowError(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
  std::optional<QString> OpenFileName(const QString&, const QString&) override { return file_; }
  std::optional<QString> SaveFileName(const QString&, const QString&) override {
    return std::nullopt;
  }

 private:
  QString file_;
};

// The button of a message box that reads `text`, clicked.
void ClickButton(QDialog& dialog, const QString& text, QString& question) {
  auto& box = As<QMessageBox>(dialog);
  question = box.text();
  for (QAbstractButton* button : box.buttons())
    if (button->text() == text) return button->click();
  ADD_FAILURE() << "no button " << text.toStdString();
}

// A script downloaded into a folder writes beside itself without a question. Anything outside
// is put to the person, naming the script and the file; Deny fails the line, Allow writes it.
TEST_F(DesktopScriptsTest, AScriptWritingOutsideItsFolderAsksAllowOrDeny) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("downloads"));
  const QString script = dir_.filePath("downloads/pirates.die");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "open file mine, loot.txt, over\r\nprintnl mine, 1\r\n"
      "open file home, ../bashrc\r\nprintnl home, 2\r\nresult = 7\r\n");
  file.close();
  QFile bashrc(dir_.filePath("bashrc"));
  ASSERT_TRUE(bashrc.open(QIODevice::WriteOnly));
  bashrc.write("old\n");
  bashrc.close();
  auto readAll = [](const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };

  service_.reset();
  window_ = std::make_unique<frmMain>(host_, dir_.path().toStdString(),
                                      std::make_unique<LoadOnePrompts>(script));
  service_.emplace(host_, *window_);
  window_->StartUp();
  window_->SetSeeAll(true);
  QApplication::setActiveWindow(window_.get());
  window_->LoadScript();
  ASSERT_EQ(window_->ScriptFileName(), "pirates.die");

  DialogAnswerer answerer;
  QString question;
  answerer.Then([&](QDialog& d) { ClickButton(d, "Deny", question); });
  window_->btnRoll->click();
  const QString outside = QFileInfo(dir_.filePath("bashrc")).canonicalFilePath();
  EXPECT_EQ(question, "pirates.die wants to write " + outside + ", outside its own folder.");
  EXPECT_EQ(window_->lblResult->text(), "<script error>");
  EXPECT_TRUE(window_->txtEachResult->toPlainText().endsWith(
      "Error trying to open file.\nCheck your Open File line"));
  EXPECT_EQ(readAll(dir_.filePath("bashrc")), "old\n");
  EXPECT_EQ(readAll(dir_.filePath("downloads/loot.txt")), "1\r\n");

  answerer.Then([&](QDialog& d) { ClickButton(d, "Allow", question); });
  window_->btnRoll->click();
  EXPECT_EQ(window_->lblResult->text(), "7");
  EXPECT_EQ(readAll(dir_.filePath("bashrc")), "old\n2\r\n");
  EXPECT_EQ(answerer.Titles(), (QStringList{"Zorvane", "Zorvane"}));
}

}  // namespace
}  // namespace zorvane
