// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The preferences, die type and About dialogs on their own.
#include <gtest/gtest.h>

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
#include <QTest>

#include "desktop_text/qt_text.h"
#include "dialog_fixture.h"
#include "dialogs/frm_about.h"
#include "dialogs/frm_define.h"
#include "dialogs/frm_prefs.h"
#include "engine/definitions.h"
#include "engine/settings.h"
#include "evaluate/host.h"
#include "settings/die_value_list.h"
#include "settings/state.h"
#include "shell/qt_host.h"
#include "support/accessible_names.h"
#include "version.h"

namespace zorvane {
namespace {

using testing::DialogAnswerer;
using testing::Font;
using testing::QueuedFontChooser;

// Goes through the real parser instead of filling the tables by hand, so the dialogs meet entries
// in the form the program itself stores.
void DefineLine(const char* line) {
  Text t = FromAscii(line);
  ParseDefineLine(t);
}

// Rows come out in the order shown, so comparing with this also checks the sorting.
QStringList Entries(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out.append(list->item(i)->text());
  return out;
}

// Ranges come first and then lists, each in table order, which is not the order the dialog shows
// them in.
QStringList TableEntries() {
  QStringList out;
  for (const Define& d : CurrentDieTables().ranges) out.append(ToQString(DefinitionText(d)));
  for (const DefSeq& d : CurrentDieTables().lists) out.append(ToQString(DefinitionText(d)));
  return out;
}

// The settings, die type tables and die value list are shared by the whole program, so each test
// starts by resetting them. Changes to them must be made before Open(), because the dialog reads
// them when it is built.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentSettings() = Settings{};
    CurrentDieTables() = DieTables{};
    CurrentDieValueList().Clear();
    SetHost(&host_);
  }
  // The host is a member of the fixture, so the global pointer to it has to be cleared before the
  // fixture goes away.
  void TearDown() override { SetHost(nullptr); }

  // The dialog with Okay saving through `saves` counting calls and answering `saveError`.
  std::unique_ptr<frmPrefs> Open() {
    return std::make_unique<frmPrefs>(nullptr, [this] {
      ++saves;
      // Copies taken during the save show what the settings held at that moment, which lets a test
      // tell what Okay stores before saving from what it stores after.
      savedDieType = CurrentSettings().DieType;
      savedFont = CurrentSettings().Fonts[0].name;
      return saveError;
    });
  }

  QtHost host_;
  int saves = 0;
  std::string saveError;
  Text savedDieType;
  Text savedFont;
};

// ---- frmDefine -----------------------------------------------------------------------------

TEST_F(PrefsTest, DefineBuildsTheEntry) {
  // F gains a d in front, while d4 and Dx already begin with one in either case and stay as typed.
  // Blanks around limits vanish, and so do the line break and tab between values, so the second
  // row ends as 1,2,3,4. A blank or empty name adds nothing, yet the dialog still closes.
  const struct {
    const char* name;
    bool list;
    const char* low;
    const char* high;
    const char* values;
    const char* entry;  // nullptr: nothing is added
  } rows[] = {
      {"F", false, "1", "6", "", "dF = 1 to 6"},
      {"d4", true, "", "", "1, 2,\n 3,\t4", "d4 = 1,2,3,4"},
      {"Dx", false, " -1 ", " 1", "", "Dx = -1 to 1"},
      {"  ", false, "1", "6", "", nullptr},
      {"", true, "", "", "1,2", nullptr},
  };
  for (const auto& row : rows) {
    QListWidget list;
    // An index of -1 adds a new entry; a row number, as in the next test, replaces that row.
    frmDefine define(nullptr, &list, -1);
    EXPECT_TRUE(define.optRange->isChecked());
    define.txtDieName->setText(row.name);
    if (row.list) {
      define.optList->setChecked(true);
      define.txtList->setPlainText(row.values);
    } else {
      define.txtLow->setText(row.low);
      define.txtHigh->setText(row.high);
    }
    EXPECT_EQ(define.fraList->isEnabled(), row.list) << row.name;
    EXPECT_EQ(define.fraRange->isEnabled(), !row.list) << row.name;
    // Without being shown first, the dialog would pass the visibility check below whether or not
    // Return closed it.
    define.show();
    QTest::keyClick(define.txtDieName, Qt::Key_Return);
    EXPECT_FALSE(define.isVisible()) << row.name;
    EXPECT_EQ(Entries(&list), row.entry ? QStringList{row.entry} : QStringList{}) << row.name;
  }
}

TEST_F(PrefsTest, DefineEditReplacesTheEntryInItsSortedPlaceAndCancelKeepsIt) {
  QListWidget list;
  for (const char* e : {"dA = 1 to 2", "dB = 1 to 3", "dC = 1 to 4"}) list.addItem(e);
  {
    frmDefine define(nullptr, &list, 0);
    define.txtDieName->setText("Z");
    // The row number alone does not fill the boxes: the limits are still the dialog's starting 1
    // and 6, so dA = 1 to 2 turns into dZ = 1 to 6. When frmPrefs opens the dialog for Edit, the
    // entry's own limits are in the boxes.
    define.btnOkay->click();
  }
  EXPECT_EQ(Entries(&list), (QStringList{"dB = 1 to 3", "dC = 1 to 4", "dZ = 1 to 6"}));
  frmDefine define(nullptr, &list, 1);
  define.show();
  define.txtDieName->setText("Q");
  QTest::keyClick(define.txtDieName, Qt::Key_Escape);
  EXPECT_FALSE(define.isVisible());
  EXPECT_EQ(Entries(&list), (QStringList{"dB = 1 to 3", "dC = 1 to 4", "dZ = 1 to 6"}));
}

// A limit the die type tables cannot hold is refused where it is typed: a message, the dialog
// stays open with the limit selected, and the list is unchanged.
TEST_F(PrefsTest, DefineRefusesALimitOutside32Bits) {
  // One past each end of the 32-bit range, and a number in exponent form that is far beyond it.
  for (const char* low : {"2147483648", "-2147483649", "1e10"}) {
    QListWidget list;
    list.addItem("dA = 1 to 2");
    frmDefine define(nullptr, &list, -1);
    define.show();
    define.txtDieName->setText("big");
    define.txtLow->setText(low);
    // Must be created after define.show(). It leaves alone the dialogs already visible, but would
    // close the define dialog itself if that appeared later. With no answer queued it just closes
    // the message box, which lets the click return.
    DialogAnswerer answerer;
    define.btnOkay->click();
    EXPECT_EQ(answerer.Titles(), QStringList{"Zorvane"}) << low;
    EXPECT_TRUE(define.isVisible()) << low;
    EXPECT_EQ(define.txtLow->selectedText(), low);
    EXPECT_EQ(Entries(&list), QStringList{"dA = 1 to 2"}) << low;
  }
  // The two outermost limits are still accepted, and the name gets its d because edge does not
  // begin with one.
  QListWidget list;
  frmDefine define(nullptr, &list, -1);
  define.txtDieName->setText("edge");
  define.txtLow->setText("-2147483648");
  define.txtHigh->setText("2147483647");
  define.btnOkay->click();
  EXPECT_EQ(Entries(&list), QStringList{"dedge = -2147483648 to 2147483647"});
}

// After Edit and after Add the highlight is on the entry written, so Remove removes that one.
TEST_F(PrefsTest, TheHighlightStaysOnTheEntryJustWritten) {
  DefineLine("define dA = 1 to 2");
  DefineLine("define dB = 1 to 3");
  DefineLine("define dC = 1 to 4");
  auto prefs = Open();
  // runDefine takes the place of showing the dialog: it receives the frmDefine that frmPrefs has
  // set up, and the test acts on it as the user would.
  prefs->runDefine = [](frmDefine& define) {
    define.txtDieName->setText("Z");
    define.btnOkay->click();
  };
  prefs->lstDefines->setCurrentRow(0);
  prefs->btnEdit->click();
  ASSERT_NE(prefs->lstDefines->currentItem(), nullptr);
  // The entry moved from row 0 to the end when its name became dZ, and the highlight went with it.
  // Had it stayed on row 0, Remove would have deleted dB.
  EXPECT_EQ(prefs->lstDefines->currentItem()->text(), "dZ = 1 to 2");
  prefs->btnRemove->click();
  EXPECT_EQ(Entries(prefs->lstDefines), (QStringList{"dB = 1 to 3", "dC = 1 to 4"}));
  prefs->runDefine = [](frmDefine& define) {
    define.txtDieName->setText("A");
    define.btnOkay->click();
  };
  // Starts with the highlight on dC, so that finding it on dA, which sorts to the top, shows that
  // Add moved it.
  prefs->lstDefines->setCurrentRow(1);
  prefs->btnAdd->click();
  EXPECT_EQ(prefs->lstDefines->currentItem()->text(), "dA = 1 to 6");
}

// Enter presses the button that has the focus; Okay is no default button, so Enter in a box
// presses nothing.
TEST_F(PrefsTest, EnterPressesTheFocusedButton) {
  // Registers itself as the font chooser while it lives. Its queue is empty, so the font button is
  // answered with a cancel and leaves one recorded preset as proof that it was pressed.
  QueuedFontChooser fonts;
  auto prefs = Open();
  prefs->show();
  int defines = 0;
  prefs->runDefine = [&](frmDefine&) { ++defines; };
  for (QPushButton* button : {prefs->btnAdd, prefs->btnFont[1]}) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
  }
  EXPECT_EQ(defines, 1);
  EXPECT_EQ(fonts.presets.size(), 1u);
  prefs->txtDieType->setFocus();
  QTest::keyClick(prefs->txtDieType, Qt::Key_Return);
  EXPECT_TRUE(prefs->isVisible());
  EXPECT_EQ(saves, 0);
  prefs->btnOkay->setFocus();
  QTest::keyClick(prefs->btnOkay, Qt::Key_Return);
  EXPECT_FALSE(prefs->isVisible());
  EXPECT_EQ(saves, 1);
}

// A 14-point font shows in one line that the label holds.
TEST_F(PrefsTest, FontPreviewsFitTheirLabels) {
  // Set before Open(), since the previews are made from the settings at that time.
  for (FontRecord& font : CurrentSettings().Fonts) font.size = 14;
  // Bold letters are usually wider, which makes this preview harder to fit.
  CurrentSettings().Fonts[2].bold = -1;
  auto prefs = Open();
  for (QLabel* label : prefs->lblFont) {
    const QFontMetrics metrics(label->font());
    EXPECT_EQ(label->font().pointSizeF(), 14);
    // With wrapping off the text takes a single line, so its full width and one line's height are
    // the right things to measure.
    EXPECT_FALSE(label->wordWrap());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString();
    EXPECT_LE(metrics.height(), label->contentsRect().height());
  }
  // The fit must not be won by dropping the text: the first preview still has to begin with its
  // own words.
  EXPECT_TRUE(prefs->lblFont[0]->text().startsWith("Long"))
      << prefs->lblFont[0]->text().toStdString();
}

TEST_F(PrefsTest, EveryControlHasItsOwnAccessibleName) {
  auto prefs = Open();
  QListWidget list;
  frmDefine define(nullptr, &list, -1);
  // The casts give both pointers one type, which the braced list needs. The faults are collected
  // afresh for each dialog, so a failure names the dialog it belongs to.
  for (QWidget* dialog : {static_cast<QWidget*>(prefs.get()), static_cast<QWidget*>(&define)}) {
    QStringList faults;
    testing::ControlsByName(dialog, faults);
    EXPECT_EQ(faults, QStringList()) << dialog->windowTitle().toStdString();
  }
}

// ---- frmPrefs ------------------------------------------------------------------------------

TEST_F(PrefsTest, LoadShowsTheSettings) {
  Settings& s = CurrentSettings();
  // Flags are stored as numbers, -1 for on and 0 for off, and the check boxes below must show them
  // that way.
  s.OnTop = -1;
  s.NewFirst = -1;
  s.AddDice = 0;
  s.KeepNum = 60;
  s.DieType = u"20";
  // The empty item in the middle must appear as an empty line, not be dropped.
  s.AlwaysAddItems = {u"3d6", u"", u"d20"};
  s.Fonts[1] = {u"Serif", 11.0f, 0, -1};
  DefineLine("define dF = -1 to 1");
  DefineLine("define d% = 10,20,30");
  DefineLine("define dtoad = 1 to 3");
  // The capital D tests the sorting: compared by character code, Dc would come before every name
  // with a small d, but here it belongs between d% and dF.
  DefineLine("define Dc = 2 to 4");
  auto prefs = Open();
  EXPECT_EQ(prefs->windowTitle(), "Preferences");
  EXPECT_TRUE(prefs->chkFloat->isChecked());
  EXPECT_TRUE(prefs->chkNewFirst->isChecked());
  EXPECT_FALSE(prefs->chkAddDice->isChecked());
  // This flag and the next were not set above, so they show the values a fresh Settings starts
  // with.
  EXPECT_TRUE(prefs->chkLongResults->isChecked());
  EXPECT_FALSE(prefs->chkKeepAlways->isChecked());
  // A scroll bar clamps its value to its maximum, so the maximum has to reach 60 for the stored
  // number to show unchanged.
  EXPECT_EQ(prefs->hscKeepNum->maximum(), 60);
  EXPECT_EQ(prefs->hscKeepNum->value(), 60);
  EXPECT_EQ(prefs->txtKeepNum->text(), "60");
  EXPECT_EQ(prefs->txtDieType->text(), "20");
  EXPECT_EQ(prefs->txtAlways->toPlainText(), "3d6\n\nd20");
  // Sorted without regard to case.
  EXPECT_EQ(Entries(prefs->lstDefines),
            (QStringList{"d% = 10,20,30", "Dc = 2 to 4", "dF = -1 to 1", "dtoad = 1 to 3"}));
  EXPECT_EQ(prefs->lblFont[1]->font().family(), "Serif");
  EXPECT_TRUE(prefs->lblFont[1]->font().italic());
  EXPECT_EQ(prefs->lblFont[2]->text(), "Output Font");
  // The number box follows the scroll bar while the dialog is open, without waiting for Okay.
  prefs->hscKeepNum->setValue(12);
  EXPECT_EQ(prefs->txtKeepNum->text(), "12");
  EXPECT_FALSE(prefs->btnOkay->isDefault());
}

TEST_F(PrefsTest, CancelAfterRemovingAndAddingChangesNothing) {
  DefineLine("define dF = -1 to 1");
  CurrentSettings().AlwaysAddItems = {u"2d6"};
  // Taken before the dialog opens, to be compared after the list has been edited and the dialog
  // dismissed.
  const QStringList before = TableEntries();
  auto prefs = Open();
  prefs->runDefine = [](frmDefine& d) {
    d.txtDieName->setText("X");
    d.btnOkay->click();
  };
  prefs->lstDefines->setCurrentRow(0);
  prefs->btnRemove->click();
  prefs->btnAdd->click();
  EXPECT_EQ(Entries(prefs->lstDefines), QStringList{"dX = 1 to 6"});
  prefs->chkFloat->setChecked(true);
  prefs->txtDieType->setText("8");
  prefs->txtAlways->setPlainText("4d4");
  prefs->show();
  // Escape has to work as Cancel even from inside a text box.
  QTest::keyClick(prefs->txtDieType, Qt::Key_Escape);
  EXPECT_FALSE(prefs->isVisible());
  EXPECT_EQ(TableEntries(), before);
  // The value SetUp put there by resetting the settings; the 8 typed above must not get through.
  EXPECT_EQ(CurrentSettings().DieType, u"6");
  EXPECT_EQ(CurrentSettings().OnTop, 0);
  EXPECT_EQ(CurrentSettings().AlwaysAddItems, std::vector<Text>{u"2d6"});
  EXPECT_EQ(saves, 0);
}

TEST_F(PrefsTest, RemoveWithoutASelectionAndEditFillTheDefineDialog) {
  DefineLine("define dF = -1 to 1");
  DefineLine("define d4 = 1,2,3,4");
  auto prefs = Open();
  // Row -1 clears the selection, and Remove must then leave both entries in place.
  prefs->lstDefines->setCurrentRow(-1);
  prefs->btnRemove->click();
  EXPECT_EQ(prefs->lstDefines->count(), 2);

  struct Seen {
    QString name, low, high, list;
    bool range;
    bool listEnabled;
  };
  std::vector<Seen> seen;
  // The boxes are read during the callback, when they hold what frmPrefs put in for the chosen
  // entry.
  prefs->runDefine = [&](frmDefine& d) {
    seen.push_back({d.txtDieName->text(), d.txtLow->text(), d.txtHigh->text(),
                    d.txtList->toPlainText(), d.optRange->isChecked(), d.fraList->isEnabled()});
  };
  prefs->btnEdit->click();  // nothing selected: no dialog
  EXPECT_TRUE(seen.empty());
  prefs->lstDefines->setCurrentRow(1);  // "dF = -1 to 1"
  prefs->btnEdit->click();
  prefs->lstDefines->setCurrentRow(0);  // "d4 = 1,2,3,4"
  // The list needs its layout before a row has a position that can be clicked.
  prefs->show();
  // A double click opens the entry just as Edit does, so it adds the second record.
  testing::DoubleClickRow(prefs->lstDefines, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "dF");
  EXPECT_EQ(seen[0].low, "-1");
  EXPECT_EQ(seen[0].high, "1");
  EXPECT_TRUE(seen[0].range);
  // The frame that does not match the entry's kind is disabled, here the list frame for a range.
  EXPECT_FALSE(seen[0].listEnabled);
  EXPECT_EQ(seen[1].name, "d4");
  EXPECT_EQ(seen[1].list, "1,2,3,4");
  EXPECT_FALSE(seen[1].range);
  EXPECT_TRUE(seen[1].listEnabled);
}

TEST_F(PrefsTest, OkayStoresEverythingSavesAndThenPinsAndTakesTheFonts) {
  DefineLine("define dOld = 1 to 2");
  QueuedFontChooser fonts;
  fonts.answers.push_back({FontChooser::Answer::Outcome::Chosen, Font("Monospace", 10, true), {}});
  auto prefs = Open();
  prefs->runDefine = [](frmDefine& d) {
    d.txtDieName->setText("F");
    d.txtLow->setText("-1");
    d.txtHigh->setText("1");
    d.btnOkay->click();
  };
  prefs->btnAdd->click();
  // Okay must skip this row and still store the others: it is missing from the tables below, and
  // nothing else is lost.
  prefs->lstDefines->addItem("dBad = oops");  // a row the parser cannot use
  prefs->chkKeepAlways->setChecked(true);
  prefs->chkLongResults->setChecked(false);
  // Deliberately fewer than the items to be pinned, so that the raise to four can be seen.
  prefs->hscKeepNum->setValue(1);
  prefs->txtDieType->setText(" 8");
  // Each line is trimmed and becomes one item. The empty line in the middle stays as an empty
  // item, the repeated 3d6 is kept, and the final line break adds nothing, which makes four.
  prefs->txtAlways->setPlainText("  3d6\n\n d20 \n3d6\n");
  prefs->btnFont[0]->click();
  EXPECT_EQ(CurrentSettings().Fonts[0].name, u"MS Sans Serif");  // not before Okay
  prefs->btnOkay->click();

  const Settings& s = CurrentSettings();
  // The tables put longer names first, so dOld precedes dF although the dialog lists them
  // alphabetically.
  EXPECT_EQ(TableEntries(), (QStringList{"dOld = 1 to 2", "dF = -1 to 1"}));
  EXPECT_EQ(s.AlwaysAddItems, (std::vector<Text>{u"3d6", u"", u"d20", u"3d6"}));
  EXPECT_EQ(s.DieType, u" 8");
  EXPECT_EQ(s.LongResults, 0);
  EXPECT_EQ(s.KeepAlways, -1);
  EXPECT_EQ(saves, 1);
  // The die type had already been stored when the save ran, with its leading blank untouched.
  EXPECT_EQ(savedDieType, u" 8");
  EXPECT_EQ(savedFont, u"MS Sans Serif");  // the fonts are taken after the save
  EXPECT_EQ(s.Fonts[0].name, u"Monospace");
  EXPECT_EQ(s.Fonts[0].size, 10.0f);
  // Bold from the chosen font is stored as -1, the same form the other flags use.
  EXPECT_EQ(s.Fonts[0].bold, -1);
  // Pinning raised KeepNum to the four items and put them into the list.
  EXPECT_EQ(s.KeepNum, 4);
  // Tells the window that opened the dialog that its die value list needs refreshing.
  EXPECT_TRUE(prefs->DieValueListChanged());
  EXPECT_EQ(CurrentDieValueList().Entries(), s.AlwaysAddItems);
}

TEST_F(PrefsTest, AFailedSaveIsShownOnceAndLosesNothing) {
  saveError = "/nowhere/zorvane.ini: Permission denied";
  DialogAnswerer answerer;
  QString shown;
  // Queued before Okay is clicked, because the click does not return until the message box has
  // been closed.
  answerer.Then([&](QDialog& box) {
    // This is the object name Qt gives the text label inside a message box.
    shown = box.findChild<QLabel*>("qt_msgbox_label")->text();
    box.close();
  });
  auto prefs = Open();
  prefs->txtDieType->setText("12");
  prefs->btnOkay->click();
  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_EQ(shown, "/nowhere/zorvane.ini: Permission denied");
  // The new value stays in the settings for this run, and the dialog closes although nothing
  // reached the disk.
  EXPECT_EQ(CurrentSettings().DieType, u"12");
  EXPECT_FALSE(prefs->isVisible());
}

// ---- frmAbout ------------------------------------------------------------------------------

TEST_F(PrefsTest, AboutShowsThisBuildsVersionAndWordSize) {
  frmAbout about(nullptr, "/home/someone/.config/zorvane", "/opt/zorvane/bin");
  // Pointer size in bits, for example 8 bytes times 8 gives 64, so the test holds on builds of
  // either width.
  const QString bits = QString::number(sizeof(void*) * 8);
  const QString version = QStringLiteral(ZORVANE_VERSION);
  EXPECT_EQ(about.windowTitle(), "About Zorvane");
  EXPECT_EQ(about.lblProgramVersion->text(), "Zorvane v" + version + " (" + bits + "-bit)");
  const QString notice = about.txtNotice->toPlainText();
  EXPECT_TRUE(notice.startsWith("(" + bits + "-bit version " + version + ")\n\n"))
      << notice.toStdString();
  EXPECT_TRUE(
      notice.contains("zorvane.ini and your die types and Always Add items in zorvane.def, "
                      "both in /home/someone/.config/zorvane."))
      << notice.toStdString();
  EXPECT_TRUE(notice.contains("read from /opt/zorvane/bin."));
  EXPECT_TRUE(notice.contains("MIT License"));
  EXPECT_TRUE(notice.contains("LICENSE file"));
  // One break follows the version line and one parts the two paragraphs.
  EXPECT_EQ(notice.count("\n\n"), 2);  // two paragraphs after the version line
  EXPECT_TRUE(about.txtNotice->isReadOnly());
  // The name and version fit their label whatever face stands in for the design font.
  EXPECT_LE(QFontMetrics(about.lblProgramVersion->font())
                .horizontalAdvance(about.lblProgramVersion->text()),
            about.lblProgramVersion->width());
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    // Shown again for each key, since the key before it closed the box.
    about.show();
    QTest::keyClick(&about, key);
    EXPECT_FALSE(about.isVisible()) << key;
  }
  // Without a folder that is only read, the notice names only the one in use.
  frmAbout portable(nullptr, "/media/stick/zorvane");
  EXPECT_FALSE(portable.txtNotice->toPlainText().contains("read from"));
}

}  // namespace
}  // namespace zorvane
