// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script dialogs and the output window on their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "desktop_text/qt_text.h"
#include "dialog_fixture.h"
#include "dialogs/frm_get.h"
#include "dialogs/frm_output.h"
#include "dialogs/frm_pause.h"
#include "dialogs/frm_pick.h"
#include "engine/settings.h"
#include "engine/state.h"
#include "evaluate/host.h"
#include "shell/qt_host.h"
#include "support/accessible_names.h"
#include "support/drawn_colours.h"

namespace zorvane {
namespace {

using testing::DialogAnswerer;
using testing::Font;
using testing::QueuedFontChooser;

// Drives the script dialogs and the output window through synthetic clicks and keys, then checks
// what they leave behind. The number and pick dialogs answer through their own result methods,
// while the pause dialog answers only through the global RunFlags. Placements, flags, settings and
// the registered host are shared by the whole process, so the fixture resets them before each test
// and a test may change them freely. Sizes are compared in twips with a tolerance, since widgets
// are laid out in whole pixels.
class ScriptDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frmGet::Placement() = {};
    frmPick::Placement() = {};
    frmPause::Placement() = {};
    RunFlags() = {};
    CurrentSettings() = Settings{};
    SetHost(&host_);
  }
  // The host is a member of the fixture and dies with it, so the global pointer is cleared first
  // and cannot outlast it.
  void TearDown() override { SetHost(nullptr); }

  QtHost host_;
};

// Converts a horizontal pixel measure to twips, 1440 to the inch. At 96 dots per inch a pixel is
// 15 twips, so a width of 436 pixels gives 6540.
double TwipsX(const QWidget* w, int px) { return px * TwipsPerPixelX(w); }

// ---- frmGet --------------------------------------------------------------------------------

TEST_F(ScriptDialogsTest, GetShowsItsControlsAndSelectsThePrefill) {
  frmGet get;
  get.SetQuestion(u"How big?", u"4");
  get.show();
  EXPECT_EQ(get.windowTitle(), "Get...");
  EXPECT_EQ(get.lblPrompt->text(), "How big?");
  EXPECT_EQ(get.cmdOkay->text(), "&Okay");
  EXPECT_TRUE(get.cmdOkay->isDefault());
  EXPECT_EQ(get.focusWidget(), get.txtGet);
  EXPECT_EQ(get.txtGet->selectedText(), "4");
  EXPECT_NEAR(TwipsX(&get, get.width()), 6540, TwipsPerPixelX(&get));
  EXPECT_NEAR(TwipsX(&get, get.txtGet->x()), 4560, TwipsPerPixelX(&get));
  get.close();
}

TEST_F(ScriptDialogsTest, GetReadsTheLeadingNumberOnEnter) {
  // The number is read from the start of the text and stops at the first character that does not
  // fit: "12abc" gives 12. Text without a leading number, or none at all, gives 0 and still closes
  // the dialog as accepted. An exponent counts, so "1e3" is 1000.
  const struct {
    const char* typed;
    double number;
  } rows[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"1e3", 1000}, {"-2.5", -2.5}};
  for (const auto& row : rows) {
    frmGet get;
    get.show();
    get.txtGet->setText(QString::fromUtf8(row.typed));
    QTest::keyClick(get.txtGet, Qt::Key_Return);
    EXPECT_EQ(get.result(), QDialog::Accepted) << row.typed;
    EXPECT_EQ(get.NumberResult(), row.number) << row.typed;
  }
}

TEST_F(ScriptDialogsTest, GetClosedByTheCloseBoxLeavesZeroAndEscDoesNothing) {
  frmGet get;
  get.SetQuestion(u"n?", u"7");
  get.show();
  // A plain QDialog closes on Escape, so the dialog has to swallow the key itself to stay open.
  QTest::keyClick(get.txtGet, Qt::Key_Escape);  // no cancel button
  EXPECT_TRUE(get.isVisible());
  get.close();
  EXPECT_FALSE(get.isVisible());
  // The prefill was 7, so 0 shows that closing by the box does not read the text field.
  EXPECT_EQ(get.NumberResult(), 0);
}

TEST_F(ScriptDialogsTest, GetBeyondTheRangeOfANumberStaysOpenWithAMessage) {
  frmGet get;
  get.show();
  DialogAnswerer answerer;  // closes the message box
  // A double ends near 1.8e308, so this text overflows. The answerer has to exist before the
  // click, because the message box opens while the click is being handled.
  get.txtGet->setText("1e999");
  get.cmdOkay->click();
  EXPECT_TRUE(get.isVisible());
  EXPECT_EQ(answerer.Titles(), QStringList{"Zorvane"});
  get.close();
}

// ---- frmPick -------------------------------------------------------------------------------

TEST_F(ScriptDialogsTest, PickListIsSortedAndReturnsTheItemsOwnNumber) {
  frmPick pick;
  // Items are numbered from 1 in the order given, before sorting: pear 1, apple 2, Fig 3, apple 4.
  // The last argument is such a number, not a row. Sorting ignores case, or Fig would come first,
  // and equal items keep their order, which gives the numbers 2, 4, 3, 1.
  pick.SetChoices(u"", {u"pear", u"apple", u"Fig", u"apple"}, 3);
  pick.show();
  EXPECT_EQ(pick.windowTitle(), "Pick List...");
  EXPECT_EQ(pick.lblPrompt->text(), "Please pick an item:");
  QStringList rows;
  QList<int> numbers;
  for (int i = 0; i < pick.lstItems->count(); ++i) {
    rows.append(pick.lstItems->item(i)->text());
    numbers.append(pick.lstItems->item(i)->data(Qt::UserRole).toInt());
  }
  EXPECT_EQ(rows, (QStringList{"apple", "apple", "Fig", "pear"}));
  EXPECT_EQ(numbers, (QList<int>{2, 4, 3, 1}));
  EXPECT_EQ(pick.lstItems->currentItem()->text(), "Fig");  // the default, number 3
  // The default is already the result while the dialog is still open, before any answer is given.
  EXPECT_EQ(pick.PickResult(), 3);
  pick.lstItems->setCurrentRow(0);
  QTest::keyClick(pick.lstItems, Qt::Key_Return);
  EXPECT_EQ(pick.PickResult(), 2);
  EXPECT_FALSE(pick.isVisible());
}

TEST_F(ScriptDialogsTest, PickListAnswers) {
  // Cancel and Esc give 0, but the close box leaves the default, here item 2. Double-clicking row
  // 1 gives 1, because that row holds pear, the first item given.
  const struct {
    const char* name;
    std::function<void(frmPick&)> act;
    int result;
  } rows[] = {
      {"double click", [](frmPick& p) { testing::DoubleClickRow(p.lstItems, 1); },
       1},  // rows apple, pear: pear is item 1
      {"cancel", [](frmPick& p) { p.cmdCancel->click(); }, 0},
      {"esc", [](frmPick& p) { QTest::keyClick(p.lstItems, Qt::Key_Escape); }, 0},
      {"close box", [](frmPick& p) { p.close(); }, 2},
      {"okay with nothing selected",
       [](frmPick& p) {
         // Qt keeps the current item when the selection is cleared, so the 0 shows that Okay goes
         // by the selection and not by the current item.
         p.lstItems->clearSelection();
         p.cmdOkay->click();
       },
       0},
  };
  for (const auto& row : rows) {
    frmPick pick;
    pick.SetChoices(u"Choose one", {u"pear", u"apple"}, 2);
    pick.show();
    EXPECT_EQ(pick.lblPrompt->text(), "Choose one");
    row.act(pick);
    EXPECT_FALSE(pick.isVisible()) << row.name;
    EXPECT_EQ(pick.PickResult(), row.result) << row.name;
  }
}

// ---- What every script dialog shares --------------------------------------------------------

// Enter presses the button that has the focus; elsewhere the default button.
TEST_F(ScriptDialogsTest, EnterPressesTheFocusedButtonElseTheDefault) {
  const struct {
    const char* name;
    std::function<QWidget*(frmPick&)> focus;
    int result;
  } rows[] = {
      {"Cancel focused", [](frmPick& p) { return p.cmdCancel; }, 0},
      {"Okay focused", [](frmPick& p) { return p.cmdOkay; }, 2},
      {"list focused", [](frmPick& p) { return p.lstItems; }, 2},
  };
  for (const auto& row : rows) {
    frmPick pick;
    // The default is item 1 and the row chosen below is item 2, so the three outcomes stay apart:
    // 2 means Okay read the list, 0 means Cancel, and 1 would mean the choice was ignored.
    pick.SetChoices(u"", {u"pear", u"apple"}, 1);
    pick.show();
    pick.lstItems->setCurrentRow(0);  // apple, item 2
    QWidget* focus = row.focus(pick);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(pick.isVisible()) << row.name;
    EXPECT_EQ(pick.PickResult(), row.result) << row.name;
  }
  RunFlags() = {};
  auto* pause = new frmPause;
  pause->show();
  pause->btnCancel->setFocus();
  // The keypad's Enter has a key code of its own, different from Key_Return, so it is tried
  // separately.
  QTest::keyClick(pause->btnCancel, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(RunFlags().breakFlag) << "Cancel of the pause dialog";
  EXPECT_FALSE(RunFlags().paused);
}

// The prompt bands keep their grey and a text that reads on it, in a light and in a dark
// palette; every control has a name of its own for a screen reader.
TEST_F(ScriptDialogsTest, PromptsReadInAnyPaletteAndControlsHaveNames) {
  // The palette belongs to the whole application, so it is kept here and put back after the loop;
  // otherwise later tests would run in the dark one.
  const QPalette original = QApplication::palette();
  const struct {
    const char* name;
    QPalette palette;
  } rows[] = {{"light", original}, {"dark", testing::DarkPalette()}};
  for (const auto& row : rows) {
    QApplication::setPalette(row.palette);
    frmGet get;
    get.SetQuestion(u"How many?", u"1");
    frmPick pick;
    pick.SetChoices(u"", {u"pear"}, 1);
    for (QLabel* prompt : {get.lblPrompt, pick.lblPrompt}) {
      const testing::Drawn drawn = testing::DrawnColours(prompt);
      EXPECT_EQ(drawn.fill, QColor(192, 192, 192)) << row.name;
      // White is only 63 away from a grey of 192, so the text must be dark even where the
      // palette's own text is light.
      EXPECT_GT(testing::GreyDistance(drawn.ink, drawn.fill), 120) << row.name;
    }
  }
  QApplication::setPalette(original);

  frmGet get;
  frmPick pick;
  auto* pause = new frmPause;
  frmOutput output;
  for (QWidget* dialog : {static_cast<QWidget*>(&get), static_cast<QWidget*>(&pick),
                          static_cast<QWidget*>(pause), static_cast<QWidget*>(&output)}) {
    QStringList faults;
    testing::ControlsByName(dialog, faults);
    EXPECT_EQ(faults, QStringList()) << dialog->windowTitle().toStdString();
  }
  pause->close();
}

// The end of a run closes a pause dialog it left open.
TEST_F(ScriptDialogsTest, NoPauseDialogOutlivesItsRun) {
  host_.RunUnderWay(true);
  host_.ShowPause();
  EXPECT_TRUE(RunFlags().paused);
  host_.RunUnderWay(false);
  EXPECT_FALSE(RunFlags().paused);
  // The host hands out no pointer to its pause dialog, so it is looked up among the top-level
  // windows. A closed dialog may still be listed until its deferred deletion runs, which is why
  // visibility is checked and not absence.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* pause = dynamic_cast<frmPause*>(w)) {
      EXPECT_FALSE(pause->isVisible());
    }
  }
}

// ---- frmPause ------------------------------------------------------------------------------

TEST_F(ScriptDialogsTest, PauseFlags) {
  // Every way out clears the paused flag, but only Cancel and Esc also ask for a break. The close
  // box counts as Continue.
  const struct {
    const char* name;
    std::function<void(frmPause&)> act;
    bool breaks;
  } rows[] = {
      {"continue", [](frmPause& p) { p.Command1->click(); }, false},
      {"enter", [](frmPause& p) { QTest::keyClick(&p, Qt::Key_Return); }, false},
      {"close box", [](frmPause& p) { p.close(); }, false},
      {"cancel", [](frmPause& p) { p.btnCancel->click(); }, true},
      {"esc", [](frmPause& p) { QTest::keyClick(&p, Qt::Key_Escape); }, true},
  };
  for (const auto& row : rows) {
    // A break set by one row would otherwise still be set in the next.
    RunFlags() = {};
    // QPointer turns null when the dialog is destroyed, which lets the last check of the loop see
    // the deletion.
    QPointer<frmPause> pause = new frmPause;
    pause->show();
    EXPECT_TRUE(RunFlags().paused) << row.name;
    EXPECT_EQ(pause->Label1->text(),
              "Paused, please click 'Continue' to continue with the script...");
    EXPECT_EQ(pause->btnCancel->text(), "Cancel");
    row.act(*pause);
    EXPECT_FALSE(RunFlags().paused) << row.name;
    EXPECT_EQ(RunFlags().breakFlag, row.breaks) << row.name;
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pause.isNull()) << row.name << ": released when closed";
  }
}

TEST_F(ScriptDialogsTest, APauseReleasedLateLeavesTheNextPauseWaiting) {
  auto* first = new frmPause;
  first->show();
  first->Command1->click();  // deleted later, when events run
  auto* second = new frmPause;
  second->show();
  // Destroys the first dialog while the second is showing. Both share one paused flag, so a
  // destructor that cleared it regardless would let the script run on under the second dialog.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(RunFlags().paused);
  second->close();
  {
    QWidget parent;
    // A child destroyed by its parent gets no close event, so here the flag can only be cleared on
    // destruction.
    auto* orphan = new frmPause(&parent);
    orphan->show();
    EXPECT_TRUE(RunFlags().paused);
  }  // taken down with its parent, never closed
  EXPECT_FALSE(RunFlags().paused);
}

// ---- Remembered placement ------------------------------------------------------------------

TEST_F(ScriptDialogsTest, ADialogOpensCentredFirstAndThenWhereItWasLeft) {
  QRect centred;
  {
    frmGet get;
    get.show();
    const QRect screen = get.screen()->geometry();
    centred = get.frameGeometry();
    EXPECT_NEAR(centred.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(centred.center().y(), screen.center().y(), 2);
    get.move(130, 90);
    get.close();
  }
  {
    frmGet get;
    // The place is checked before show, so the constructor has already restored it.
    EXPECT_EQ(get.frameGeometry().topLeft(), QPoint(130, 90));
    get.show();
    get.move(0, 0);  // the corner counts as never placed
    get.close();
  }
  {
    frmGet get;
    EXPECT_EQ(get.frameGeometry().topLeft(), centred.topLeft());
    get.show();
    // Signed 16 bits end at 32767. At 15 twips per pixel this position is 600000 twips, so it is
    // not restored and the next dialog is centred again.
    get.move(40000, 10);  // beyond 16-bit twips
    get.close();
  }
  frmGet get;
  EXPECT_EQ(get.frameGeometry().topLeft(), centred.topLeft());
  // Each kind keeps its own place.
  frmPause pause;
  EXPECT_NE(pause.frameGeometry().topLeft(), QPoint(130, 90));
  pause.close();
}

TEST_F(ScriptDialogsTest, ThePickDialogRemembersItsSize) {
  {
    frmPick pick;
    pick.show();
    EXPECT_NEAR(frmPick::Placement().width, 6270, 2 * TwipsPerPixelX(&pick));
    pick.move(50, 60);
    pick.setFixedSize(pick.width() + 30, pick.height() + 20);
    pick.close();
  }
  frmPick pick;
  EXPECT_EQ(pick.frameGeometry().topLeft(), QPoint(50, 60));
  // At 15 twips per pixel the 30 added pixels are 450 twips, making 6720. Two pixels of tolerance
  // leave room for rounding both when saving and when restoring.
  EXPECT_NEAR(TwipsX(&pick, pick.width()), 6270 + TwipsX(&pick, 30), 2 * TwipsPerPixelX(&pick));
}

TEST_F(ScriptDialogsTest, TheBusyPointerMakesWayForTheDialogAndComesBack) {
  host_.SetBusyPointer(true);
  {
    frmGet get;
    get.show();
    // Stops the test here if no cursor is set, since the next line would dereference null.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    get.close();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  host_.SetBusyPointer(false);
  // No override is left, so the dialog took back exactly the cursor it had put over the busy one.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- frmOutput -----------------------------------------------------------------------------

TEST_F(ScriptDialogsTest, OutputWindowClearsAndKeepsAChosenFontToItself) {
  // The window takes its starting font from this entry; the -1 reads as true and makes it bold.
  CurrentSettings().Fonts[2] = {u"Serif", 14.0f, -1, 0};
  QueuedFontChooser fonts;
  // Only one answer is queued, so the second click on the font button further down finds none and
  // counts as cancelled.
  fonts.answers.push_back(
      {FontChooser::Answer::Outcome::Chosen, Font("Monospace", 9, false, true), {}});
  QPointer<frmOutput> first = new frmOutput;
  first->show();
  EXPECT_EQ(first->btnClear->text(), "&Clear");
  EXPECT_EQ(first->txtWindow->font().family(), "Serif");
  EXPECT_EQ(first->txtWindow->font().pointSizeF(), 14);
  EXPECT_TRUE(first->txtWindow->font().bold());
  first->txtWindow->setPlainText("HP: 12");
  first->btnClear->click();
  EXPECT_EQ(first->txtWindow->toPlainText(), "");

  first->btnFont->click();
  ASSERT_EQ(fonts.presets.size(), 1u);
  EXPECT_EQ(fonts.presets[0].family(), "Serif");
  EXPECT_EQ(first->txtWindow->font().family(), "Monospace");
  EXPECT_EQ(first->txtWindow->font().pointSizeF(), 9);
  EXPECT_TRUE(first->txtWindow->font().italic());
  EXPECT_FALSE(first->txtWindow->font().bold());
  // The choice stays in the one window and is not written back to the settings, so the second
  // window still opens in Serif.
  EXPECT_EQ(CurrentSettings().Fonts[2].name, u"Serif");

  frmOutput second;
  EXPECT_EQ(second.txtWindow->font().family(), "Serif");
  first->btnFont->click();  // cancelled: nothing changes
  EXPECT_EQ(first->txtWindow->font().family(), "Monospace");
  first->close();
}

TEST_F(ScriptDialogsTest, AFailingFontDialogShowsItsMessageAndChangesNothing) {
  QueuedFontChooser fonts;
  fonts.answers.push_back({FontChooser::Answer::Outcome::Failed, {}, "No printer fonts."});
  DialogAnswerer answerer;
  QString shown;
  answerer.Then([&](QDialog& box) {
    // QMessageBox gives its text label this object name. The text is copied before the box closes,
    // since the box may be gone once the click returns.
    shown = box.findChild<QLabel*>("qt_msgbox_label")->text();
    box.close();
  });
  frmOutput window;
  window.show();
  window.txtWindow->setPlainText("kept");
  const QFont before = window.txtWindow->font();
  window.btnFont->click();
  EXPECT_EQ(shown, "No printer fonts.");
  EXPECT_EQ(window.txtWindow->font(), before);
  EXPECT_EQ(window.txtWindow->toPlainText(), "kept");
  EXPECT_TRUE(window.isVisible());
}

TEST_F(ScriptDialogsTest, OutputWindowLayout) {
  frmOutput window;
  window.show();
  const int bar = window.picButtonBar->height();
  EXPECT_NEAR(bar * TwipsPerPixelY(&window), 375, TwipsPerPixelY(&window));
  EXPECT_EQ(window.txtWindow->geometry(), QRect(0, bar, window.width(), window.height() - bar));
  // With a bar of 25 pixels the window would be 12 high, leaving -13 for the text box; its height
  // must stop at 0.
  window.resize(300, bar / 2);  // lower than the button bar
  EXPECT_EQ(window.txtWindow->y(), bar);
  EXPECT_EQ(window.txtWindow->height(), 0);
  window.resize(300, 200);
  const QRect shown = window.txtWindow->geometry();
  window.showMinimized();
  // A resize while minimized must not lay out the text box again, so it keeps the geometry it had
  // when last shown.
  window.resize(100, 100);
  EXPECT_EQ(window.txtWindow->geometry(), shown);
}

}  // namespace
}  // namespace zorvane
