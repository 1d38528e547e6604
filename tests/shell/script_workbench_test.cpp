// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The script editor's colouring and marks, and the workbench's breakpoints, steps and watch,
// in the real main window under Qt's offscreen platform.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include "desktop_text/qt_text.h"
#include "script/line_watch.h"
#include "script/script.h"
#include "script/state.h"
#include "shell/frm_main.h"
#include "shell/qt_host.h"
#include "shell/script_editor.h"
#include "shell/script_workbench.h"

namespace zorvane {
namespace {

// The foreground of the character at `column` of line `line` (1-based), as the highlighter left
// it; invalid when no format covers it.
QColor ColourAt(const ScriptEditor& editor, int line, int column) {
  // Lines count from 1 here, as in the editor's marks, but Qt numbers blocks from 0.
  const QTextBlock block = editor.document()->findBlockByNumber(line - 1);
  // A syntax highlighter leaves its colours in the block's layout, not in the document's character
  // formats, so they have to be read from there. Each range is half open: start 4 and length 4
  // cover columns 4 to 7.
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (column >= range.start && column < range.start + range.length) {
      return range.format.foreground().color();
    }
  }
  return QColor();
}

// Relative luminance from 0 for black to 1 for white. Each channel is scaled from 0-255 to 0-1 and
// made linear before weighting, since the eye is most sensitive to green and least to blue.
double Luminance(const QColor& c) {
  auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
// The brighter colour goes on top, so the order of arguments does not matter. Black on white gives
// (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The runner's own order of statement lines for a script, from a watch that never stops.
std::vector<std::int32_t> RunnersOrder(const QString& script) {
  struct Recorder final : LineWatch {
    bool BeforeLine(std::int32_t line, const VariableTables&) override {
      lines.push_back(line);
      return true;
    }
    std::vector<std::int32_t> lines;
  } recorder;
  // Declared after the recorder and so destroyed before it; the watch pointer stored in the state
  // never outlives its target.
  OwnedState state;
  ScriptLines lines = SplitScriptText(ToText(script));
  Text error, result, log;
  TokenizeScript(lines, error);
  // RunScript takes no watch argument, so the watch has to be in place in the state before the run
  // starts.
  state->lineWatch = &recorder;
  RunScript(lines, result, log);
  return recorder.lines;
}

// Runs scripts in a real main window. The working directory is moved to a temporary one for the
// length of each test.
class Workbench : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    SetHost(&host_);
    window_ = std::make_unique<frmMain>(host_, dir_.path().toStdString());
    // Holds on to the window, so it is made after it and released before it in TearDown.
    service_.emplace(host_, *window_);
    window_->StartUp();
    window_->SetSeeAll(true);
  }
  void TearDown() override {
    service_.reset();
    window_.reset();
    SetHost(nullptr);
    // Leaves the temporary directory before dir_ is destroyed and deletes it.
    QDir::setCurrent(oldCwd_);
  }

  // Runs the editor's script; `atPause` is called at every pause of the run, from inside it.
  void RunScript(const QString& script, std::function<void(ScriptWorkbench&)> atPause,
                 bool step = false) {
    // Setting the text anew would drop the breakpoints set on it.
    if (window_->txtScript->toPlainText() != script) window_->txtScript->setPlainText(script);
    // RunScriptInWorkbench returns only when the script has ended, so the pauses can be handled
    // only by a timer that ticks while the run waits.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      ScriptWorkbench& bench = window_->Workbench();
      if (!bench.Paused() || handled_ == bench.PausedLine() + 1000 * pauses_) return;
      ++pauses_;
      // Recorded before the callback, so that a tick arriving while the callback runs does not
      // handle the same pause twice.
      handled_ = bench.PausedLine() + 1000 * pauses_;
      atPause(bench);
    });
    poll.start();
    window_->RunScriptInWorkbench(step);
    poll.stop();
  }
  QString Result() const { return window_->lblResult->text(); }

  QTemporaryDir dir_;
  QString oldCwd_;
  QtHost host_;
  std::unique_ptr<frmMain> window_;
  // Optional because it needs the window, which exists only once SetUp has run.
  std::optional<MainWindowService> service_;
  int pauses_ = 0;
  int handled_ = -1;
};

TEST_F(Workbench, ColoursEveryStatementWordOfTheTokenizer) {
  ScriptEditor& editor = *window_->txtScript;
  const StatementWords words = ScriptStatementWords();
  QStringList lines;
  // Each rule gets the shape it needs to match: words with a rest are followed by a space and
  // text, whole words stand alone, and prefixes run straight into the next character.
  for (const WordRule& rule : words.withRest) lines << ToQString(rule.word) + QStringLiteral(" x");
  for (const WordRule& rule : words.whole) lines << ToQString(rule.word);
  for (const WordRule& rule : words.prefixes) lines << ToQString(rule.word) + QStringLiteral("x");
  editor.setPlainText(lines.join(u'\n'));
  const QColor statement = editor.Highlighter().FormatOf(SpanKind::Statement).foreground().color();
  for (int i = 0; i < lines.size(); ++i) {
    // One word per line, so list index i is editor line i + 1, and the word starts at column 0.
    EXPECT_EQ(ColourAt(editor, i + 1, 0), statement) << lines[i].toStdString();
  }
}

TEST_F(Workbench, ColoursEachKindInALightAndADarkPalette) {
  ScriptEditor& editor = *window_->txtScript;
  const QString script = QStringLiteral(":top\nx = \"hi\" + 3d6 ; note\ny = @best(3,4d6)\nz = x\n");
  editor.setPlainText(script);
  int edits = 0;
  // Connected after the text is set, so the count starts at zero and would show only changes
  // caused by recolouring.
  QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] { ++edits; });
  struct Row {
    int line, column;
    SpanKind kind;
  };
  const Row rows[] = {{1, 0, SpanKind::Label},
                      {2, 4, SpanKind::Quoted},
                      {2, 11, SpanKind::DiceTerm},
                      {2, 15, SpanKind::Comment},
                      {3, 4, SpanKind::Function}};
  // The highlighter has to choose its colours anew when the palette changes; a single set would
  // hardly be readable on both white and near black.
  for (const QColor& base : {QColor(Qt::white), QColor(30, 30, 30)}) {
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, base.lightness() < 128 ? Qt::white : Qt::black);
    editor.setPalette(palette);
    for (const Row& row : rows) {
      const QColor shown = ColourAt(editor, row.line, row.column);
      EXPECT_EQ(shown, editor.Highlighter().FormatOf(row.kind).foreground().color())
          << row.line << ":" << row.column;
      // 4.5 is the usual minimum contrast for normal-sized text in the WCAG accessibility
      // guidelines.
      EXPECT_GE(Contrast(shown, base), 4.5) << row.line << ":" << row.column;
    }
    EXPECT_FALSE(ColourAt(editor, 4, 0).isValid());  // a plain name is left as typed
  }
  // Colouring is no edit: the text stays as typed and no change reaches the modified mark.
  EXPECT_EQ(editor.toPlainText(), script);
  EXPECT_EQ(edits, 0);
}

TEST_F(Workbench, AFailedRunMarksItsLineAndPlacesTheCursor) {
  window_->txtScript->setPlainText(
      QStringLiteral("var x\nx = 1\nlist w\nx = w(99999)\nresult = x"));
  window_->comboDieValue->setEditText(QStringLiteral("<current script>"));
  window_->btnRoll->click();
  EXPECT_EQ(Result(), QStringLiteral("<script error>"));
  EXPECT_EQ(window_->txtScript->FailureLine(), 4);
  EXPECT_EQ(window_->txtScript->textCursor().blockNumber(), 3);
  EXPECT_EQ(window_->txtScript->extraSelections().size(), 1);
  // The next roll clears the mark.
  window_->txtScript->setPlainText(QStringLiteral("result = 2"));
  window_->btnRoll->click();
  EXPECT_EQ(Result(), QStringLiteral("2"));
  EXPECT_EQ(window_->txtScript->FailureLine(), 0);
  EXPECT_TRUE(window_->txtScript->extraSelections().isEmpty());
}

// Stepping from the first line visits the lines in the runner's order, over every kind of
// block and jump.
TEST_F(Workbench, StepsInTheRunnersOrder) {
  const QString script = QStringLiteral(
      "var x\nvar i\nfor i = 1 to 2\nif i = 2\nx = x + 10\nendif\nnext\n"
      "select x\ncase 10\nx = x + 1\ncase else\nx = 0\nendselect\n"
      "goto done\nx = 99\n:done\nresult = x");
  window_->txtScript->setPlainText(script);
  window_->comboDieValue->setEditText(QStringLiteral("<current script>"));
  window_->btnRoll->click();
  // The result of a plain roll, kept to show that stepping through the script does not change what
  // it computes.
  const QString unwatched = Result();
  std::vector<std::int32_t> visited;
  RunScript(
      script,
      [&](ScriptWorkbench& bench) {
        // The line is recorded before stepping on. Loop lines appear once per pass, x = x + 10
        // only when i is 2, and x = 99 not at all because the goto jumps over it.
        visited.push_back(bench.PausedLine());
        bench.Step();
      },
      true);
  // The expected order comes from the runner itself, so the script can be changed without a
  // hand-written list of lines.
  std::vector<std::int32_t> expected = RunnersOrder(script);
  // The split's blank line after the editor's last has no row to stop at.
  std::erase_if(expected,
                [&](std::int32_t line) { return line > window_->txtScript->blockCount(); });
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(Result(), unwatched);
}

TEST_F(Workbench, StopsAtBreakpointsAndShowsTheVariables) {
  const QString script =
      QStringLiteral("var x\nx = 5\nlist w\nlistbegin w\nitem a\nlistend\nx = x * 2\nresult = x");
  window_->txtScript->setPlainText(script);
  window_->txtScript->ToggleBreakpoint(7);
  ASSERT_TRUE(window_->txtScript->HasBreakpoint(7));
  std::vector<std::int32_t> stops;
  QStringList watch;
  RunScript(script, [&](ScriptWorkbench& bench) {
    stops.push_back(bench.PausedLine());
    // Plain variables are top-level rows; the items of a list are children of the list's row.
    for (int i = 0; i < bench.treeWatch->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = bench.treeWatch->topLevelItem(i);
      watch << item->text(0) + QStringLiteral("=") + item->text(1);
      for (int c = 0; c < item->childCount(); ++c) {
        watch << item->child(c)->text(0) + QStringLiteral("=") + item->child(c)->text(1);
      }
    }
    EXPECT_EQ(window_->txtScript->CurrentLine(), 7);
    bench.Continue();
  });
  EXPECT_EQ(stops, std::vector<std::int32_t>{7});
  // A stop comes before its line runs, so x is still 5 here and becomes 10 only after Continue.
  // List items count from 1.
  EXPECT_EQ(watch, (QStringList{QStringLiteral("x=5"), QStringLiteral("w=1 item(s)"),
                                QStringLiteral("w(1)=a")}));
  EXPECT_EQ(Result(), QStringLiteral("10"));
  EXPECT_EQ(window_->txtScript->CurrentLine(), 0);
}

TEST_F(Workbench, EscEndsAPausedRunWithABreak) {
  const QString script = QStringLiteral("breakoff\nvar x\nx = 1\nresult = x");
  RunScript(
      script,
      [&](ScriptWorkbench&) {
        // Neither Step nor Continue is called, so the key press alone has to release the paused
        // run; otherwise RunScriptInWorkbench would not return.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window_->comboDieValue, &esc);
      },
      true);
  EXPECT_EQ(Result(), QStringLiteral("<break>"));
  EXPECT_FALSE(window_->Workbench().Paused());
}

}  // namespace
}  // namespace zorvane
