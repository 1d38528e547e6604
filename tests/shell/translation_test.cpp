// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The desktop program in German: every window shows its captions translated, and each caption
// fits its control at the fixed layout (no button, box or label cuts its text off).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <chrono>
#include <memory>
#include <string>

#include "dialogs/frm_about.h"
#include "dialogs/frm_define.h"
#include "dialogs/frm_get.h"
#include "dialogs/frm_output.h"
#include "dialogs/frm_pause.h"
#include "dialogs/frm_pick.h"
#include "dialogs/frm_prefs.h"
#include "evaluate/host.h"
#include "evaluate/state.h"
#include "shell/frm_main.h"
#include "shell/log_window.h"
#include "shell/odds_window.h"
#include "shell/qt_host.h"
#include "shell/script_editor.h"
#include "shell/script_workbench.h"
#include "shell/translations.h"
#include "support/test_random.h"

namespace zorvane {
namespace {

// The English texts of the .ts file whose German differs: none of them may be left on screen.
QSet<QString> UntranslatedForms() {
  QFile file(QStringLiteral(ZORVANE_TS_FILE));
  // A gtest ASSERT cannot be used in a function that returns a value, so a missing file is
  // recorded as a failure and the set stays empty.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ZORVANE_TS_FILE;
  QXmlStreamReader xml(&file);
  QSet<QString> english;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // In a .ts message the source comes before its translation, so the last source read belongs to
    // the translation that follows.
    if (xml.name() == u"source") source = xml.readElementText();
    // Words that are the same in both languages are left out, since on screen they could not be
    // told apart. An empty translation differs from its source and therefore counts as English.
    if (xml.name() == u"translation" && xml.readElementText() != source) english.insert(source);
  }
  return english;
}

// Why a caption does not fit its control, or nothing.
struct Clipped {
  QString control, text, why;
};

// Drops the ampersand that marks a shortcut key. Of a doubled one, only the second is removed, so
// "Save && &Exit" becomes "Save & Exit", as Qt draws it.
QString Shown(const QString& caption) {
  QString text = caption;
  return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// The captions of `window`'s visible controls that do not fit.
std::vector<Clipped> ClippedCaptions(QWidget* window) {
  std::vector<Clipped> clipped;
  const auto note = [&](QWidget* w, const QString& text, const QString& why) {
    // Falls back to the class name, so that a failure can be traced to a control without an object
    // name.
    clipped.push_back({w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                                 : w->objectName(),
                       text, why});
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Asks whether the control would show if the window did, so controls hidden by the present
    // layout are not measured.
    if (!w->isVisibleTo(window)) continue;
    const QFontMetrics fm(w->font());
    // The kinds are tried in turn, and a control that is none of them, or has no text, is passed
    // over.
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QStyle::SubElement contents =
          qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
          : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                : QStyle::SE_PushButtonContents;
      // The style gives the area left for text after the frame, or after the box or circle of a
      // check or radio button, which is narrower than the control itself.
      const int room = button->style()->subElementRect(contents, &option, button).width();
      // Measures with the shortcut marker taken out, since the ampersand is not drawn.
      const int need = fm.size(Qt::TextShowMnemonic, button->text()).width();
      if (need > room) note(w, button->text(), QStringLiteral("%1 px in %2").arg(need).arg(room));
    } else if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->title().isEmpty()) {
      // Two average characters are added as a margin for the frame beside the title.
      const int need = fm.horizontalAdvance(Shown(box->title())) + 2 * fm.averageCharWidth();
      if (need > box->width())
        note(w, box->title(), QStringLiteral("%1 px in %2").arg(need).arg(box->width()));
    } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      const QRect room = label->contentsRect();
      // A wrapped label can fail in two ways: too many lines for its height, or a single word too
      // wide for a line, as wrapping breaks only between words.
      if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        if (height > label->height())
          note(w, label->text(),
               QStringLiteral("%1 px high in %2").arg(height).arg(label->height()));
        for (const QString& word :
             label->text().split(QRegularExpression(QStringLiteral("\\s+")))) {
          if (fm.horizontalAdvance(word) > room.width())
            note(w, label->text(),
                 QStringLiteral("the word '%1' is wider than the label").arg(word));
        }
      } else if (const int need =
                     fm.horizontalAdvance(label->buddy() ? Shown(label->text()) : label->text());
                 need > room.width()) {
        note(w, label->text(), QStringLiteral("%1 px in %2").arg(need).arg(room.width()));
      }
    }
  }
  return clipped;
}

// English captions left in `window`.
QStringList EnglishCaptions(QWidget* window, const QSet<QString>& english) {
  QStringList left;
  // The title belongs to the window itself and is not among its children.
  if (english.contains(window->windowTitle())) left.append(window->windowTitle());
  // Hidden controls are included, unlike in ClippedCaptions, so a caption left in English is found
  // even if the present layout does not show it.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
    else if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    // Compares the raw text, ampersands included, as the .ts file holds it. A caption with a
    // filled-in %1 no longer equals its source and is not caught here.
    if (english.contains(text)) left.append(text);
  }
  return left;
}

// Installs German before a test builds its windows, as captions are commonly translated while a
// window is constructed.
class GermanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallTranslations(QLocale(QLocale::German, QLocale::Germany)));
    ASSERT_TRUE(dir_.isValid());
    SetHost(&host_);
  }
  void TearDown() override {
    SetHost(nullptr);
    // False means that no translation is installed for the C locale.
    EXPECT_FALSE(InstallTranslations(QLocale::c()));  // English again, for the other tests
  }

  // Shows `window` as the person sees it and checks it.
  void Check(QWidget& window, const char* name) {
    window.show();
    // Lets the pending show and layout events run, so that the controls have their final sizes
    // before they are measured.
    QCoreApplication::processEvents();
    for (const Clipped& c : ClippedCaptions(&window))
      ADD_FAILURE() << name << ": " << c.control.toStdString() << " '" << c.text.toStdString()
                    << "' is cut off: " << c.why.toStdString();
    const QStringList left = EnglishCaptions(&window, english_);
    EXPECT_TRUE(left.isEmpty()) << name << " still shows: " << left.join(u" | ").toStdString();
  }

  QTemporaryDir dir_;
  QtHost host_;
  // Read from the file anew for each test, as gtest builds a fresh fixture every time.
  const QSet<QString> english_ = UntranslatedForms();
};

TEST_F(GermanTest, TheMainWindowCompactAndSeeAll) {
  frmMain window(host_, dir_.path().toStdString());
  window.StartUp();
  // A known caption is checked first, shortcut marker included, to show that the German texts are
  // in use.
  EXPECT_EQ(window.btnRoll->text(), QStringLiteral("&Würfeln"));
  Check(window, "frmMain");
  // Switches to the See All layout, where more controls are visible and need their own check.
  window.chkResults->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.txtScript->isVisible());
  Check(window, "frmMain, See All");
  // What the result label shows while a script runs or waits at a breakpoint.
  window.lblResult->setText(frmMain::tr("Rolling..."));
  Check(window, "frmMain, rolling");
  // A three-digit line number makes the text about as wide as a long script would.
  window.lblResult->setText(frmMain::tr("Paused at line %1").arg(999));
  Check(window, "frmMain, paused");
}

TEST_F(GermanTest, TheDialogs) {
  frmAbout about(nullptr, dir_.path().toStdString(), "/usr/share/zorvane");
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Über Zorvane"));
  Check(about, "frmAbout");
  frmPrefs prefs(nullptr, [] { return std::string(); });
  Check(prefs, "frmPrefs");
  // Declared before the dialog that gets its address, so it outlives it.
  QListWidget defines;
  frmDefine define(nullptr, &defines, -1);
  Check(define, "frmDefine");
  // The number list option changes what the dialog shows, so the captions are measured a second
  // time.
  define.optList->click();
  Check(define, "frmDefine, number list");
  frmGet get;
  Check(get, "frmGet");
  frmPick pick;
  Check(pick, "frmPick");
  auto* pause = new frmPause;  // deletes itself on close
  Check(*pause, "frmPause");
  pause->close();
  frmOutput output;
  Check(output, "frmOutput");
}

TEST_F(GermanTest, TheScriptWorkbench) {
  // The workbench takes the editor by reference, so the editor has to exist first and be destroyed
  // last.
  ScriptEditor editor;
  ScriptWorkbench workbench(editor, nullptr);
  Check(workbench, "ScriptWorkbench");
}

TEST_F(GermanTest, TheRollLog) {
  LogWindow log(nullptr, dir_.filePath(QStringLiteral("rolls")).toStdString());
  // The log file does not exist in the new directory, so the window is checked in its empty state.
  log.Reload();
  Check(log, "LogWindow");
}

TEST_F(GermanTest, TheOddsWindow) {
  OddsWindow odds(nullptr);
  odds.ShowOdds(u"3d6", Text(), Text());
  Check(odds, "OddsWindow");
}

// What the Odds window says about a result is German too: the ends, how the odds were found
// and the rolls that give no number. Only the engine's own reason for estimating, after
// "nicht exakt:", stays as the engine words it.
TEST_F(GermanTest, TheOddsWindowDescribesItsResultInGerman) {
  const testing::TestRandom random;
  OddsWindow odds(nullptr);
  // The expected text names 2000 rolls, so the roll limit has to be what ends the estimate; a day
  // of allowed time keeps a slow machine from ending it sooner.
  odds.estimateLimits.rolls = 2000;
  odds.estimateLimits.halfWidth = 1;
  odds.estimateLimits.time = std::chrono::hours(24);
  // Matches whole words and is case sensitive, so the German "Minimum" and "Maximum" pass while
  // "minimum" is caught.
  const QRegularExpression english(QStringLiteral(
      "\\b(mean|standard|deviation|minimum|maximum|lowest|highest|listed|rolled|exact|estimated|"
      "rolls|interval|percentage|points|number|probabilities)\\b"));
  struct Case {
    const char16_t* dieValue;
    const char16_t* script;
    const char* method;  // how the method line begins
    const char* shown;   // a part of the summary or the method line
  };
  // In 10/(1d6-1) a rolled 1 divides by zero, and one face in six is 16.6666667 %. The same
  // formula is given once as a die value, which is solved exactly, and once as a script, which is
  // estimated.
  for (const Case& c : {
           Case{u"3d6", u"", "exakt", "Minimum 3, Maximum 18"},
           Case{u"@swwild(3d4)", u"", "exakt", "Minimum 1, größter aufgeführter Wert"},
           Case{u"10/(1d6-1)", u"", "exakt; Würfe ohne Zahl (", "16.6666667 %, nicht in"},
           Case{u"<current script>", u"result = 10/(1d6-1)", "geschätzt aus 2000 Würfen",
                "Würfe ergaben keine Zahl ("},
       }) {
    odds.ShowOdds(c.dieValue, c.script, Text());
    QElapsedTimer clock;
    clock.start();
    const auto done = [&] {
      return odds.lblMethod->text().startsWith(QStringLiteral("exakt")) ||
             odds.lblMethod->text().startsWith(QStringLiteral("geschätzt"));
    };
    // The result arrives through the event loop after ShowOdds has returned. The wait ends at the
    // first final wording, or after two minutes, when the checks below fail instead of the test
    // hanging.
    while (!done() && clock.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QString method = odds.lblMethod->text();
    const QString summary = odds.lblSummary->text();
    SCOPED_TRACE(QString::fromStdU16String(c.dieValue).toStdString() + ": " +
                 summary.toStdString() + " | " + method.toStdString());
    EXPECT_TRUE(method.startsWith(QString::fromUtf8(c.method)));
    // The two labels are joined because some of the expected parts are in the summary and others
    // in the method line.
    EXPECT_TRUE((summary + u' ' + method).contains(QString::fromUtf8(c.shown)));
    EXPECT_FALSE(english.match(summary).hasMatch());
    // Takes only the part before the engine's reason; where that separator does not occur, section
    // returns the whole line.
    EXPECT_FALSE(english.match(method.section(QStringLiteral("; nicht exakt: "), 0, 0)).hasMatch());
  }
}

}  // namespace
}  // namespace zorvane
