// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The roll log's file (records, a torn last line, a kill during appends, the bound, a full
// disk, CSV) and the hot-or-cold verdict against an independent count of every roll.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/settings.h"
#include "engine/state.h"
#include "roll_log/roll_log.h"
#include "roll_log/roll_stats.h"

namespace zorvane::rolllog {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, also as XDG_STATE_HOME: nothing reaches the user's own log.
class RollLogTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep parallel runs and tests apart. The folder is removed
  // before it is made because a run that was killed may have left one under a process id that is
  // now in use again.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("zorvane_roll_log_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    // The folder "zorvane" is deliberately not made here: the first Append has to make it, and
    // tests that need something else in its place put it there themselves.
    path_ = (folder_ / "zorvane" / "rolls").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The default time is 2025-12-18T20:40:05Z, the text that the JSON and CSV expectations spell
  // out, so changing it breaks them. The trace ends in CR LF, which a record stores as LF.
  static RollRecord Record(std::string dieValue, std::string result,
                           std::int64_t time = 1766090405) {
    RollRecord r;
    r.time = time;
    r.dieValue = std::move(dieValue);
    r.result = std::move(result);
    r.trace = r.dieValue + "= " + r.result + "\r\n";
    return r;
  }
  // A log that does not exist yet reads as an empty string, which lets the kill test poll the size
  // before its child has made the file.
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder_;
  std::string path_;
};

TEST_F(RollLogTest, DefaultPathFollowsXdgStateHome) { EXPECT_EQ(DefaultLogPath(), path_); }

TEST_F(RollLogTest, RecordsSurviveTheirLine) {
  struct Row {
    const char* name;
    RollRecord record;
  };
  RollRecord script = Record("=@best(3,4d6)", "<script error>");
  script.script = true;
  // One trace with everything the encoding must escape or pass through: a tab, quotes, a
  // backslash, a control character, two-byte and four-byte UTF-8, CR LF, and a last line with no
  // line end.
  script.trace = "tab\there \"quoted\" back\\slash\r\nbell\x07 ünïcödé 🎲\r\nlast";
  RollRecord empty = Record("", "0");
  empty.trace.clear();
  for (const Row& row :
       {Row{"plain", Record("3d6+2", "13")}, Row{"script", script}, Row{"empty", empty}}) {
    SCOPED_TRACE(row.name);
    const std::string line = EncodeRecord(row.record, 1 << 16);
    // The log holds one record per line, so a raw newline inside a record would split it into two
    // unreadable halves.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::optional<RollRecord> back = DecodeRecord(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->time, row.record.time);
    EXPECT_EQ(back->dieValue, row.record.dieValue);
    EXPECT_EQ(back->result, row.record.result);
    EXPECT_EQ(back->script, row.record.script);
    std::string lf = row.record.trace;  // CR LF is kept as LF
    // Each pass erases the CR of the first CR LF left, so the loop ends when none remains;
    // "a\r\nb" becomes "a\nb".
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(back->trace, lf);
    EXPECT_FALSE(back->traceCut);
  }
  EXPECT_EQ(
      EncodeRecord(Record("d20", "7"), 100),
      R"({"time":"2025-12-18T20:40:05Z","value":"d20","result":"7","script":false,"trace":"d20= 7\n"})");
}

TEST_F(RollLogTest, LongTraceIsCutOnACharacterBoundary) {
  RollRecord r = Record("1d6", "6");
  r.trace = std::string(10, 'x') + "é";  // é is two bytes, the 11th and 12th
  // A limit of 11 bytes falls between the two bytes of é. The cut has to step back to 10, since
  // half a character would not be valid UTF-8.
  const std::optional<RollRecord> back = DecodeRecord(EncodeRecord(r, 11));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->trace, std::string(10, 'x'));
  EXPECT_TRUE(back->traceCut);
}

TEST_F(RollLogTest, ForeignAndTornLinesAreNoRecords) {
  const std::string whole = EncodeRecord(Record("1d6", "4"), 100);
  // Every proper prefix is tried, from the empty one to the line that lacks just its closing
  // brace, so a write torn at any byte is recognised.
  for (std::size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(DecodeRecord(std::string_view(whole).substr(0, cut))) << cut;
  // In turn: nothing, no fields, not an object, a time that does not parse, no result, and text
  // after the closing brace.
  for (const char* line : {"", "{}", "[1]", R"({"time":"yesterday","value":"d6","result":"1"})",
                           R"({"time":"2026-12-18T20:40:05Z","value":"d6"})",
                           R"({"time":"2026-12-18T20:40:05Z","value":"d6","result":"1"} x)"})
    EXPECT_FALSE(DecodeRecord(line)) << line;
  // An unknown field is passed over, and the script flag and trace may be absent: time, value and
  // result are enough for a record.
  EXPECT_TRUE(
      DecodeRecord(R"({"time":"2026-12-18T20:40:05Z","value":"d6","result":"1","later":"x"})"));
}

// A log file is the player's to edit or damage: any bytes read either as a record that writes
// back as itself, or as none.
TEST_F(RollLogTest, DamagedLinesReadAsRecordsOrNone) {
  RollRecord r = Record("=@best(3,4d6)", "<script error>");
  r.trace = "a\tb \"c\" \\ é 🎲\r\nd";
  const std::string whole = EncodeRecord(r, 1000);
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 random(24);
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line = whole;
    for (int k = 0; k < 1 + round % 3; ++k)
      line[random() % line.size()] = static_cast<char>(random() % 256);
    const std::optional<RollRecord> back = DecodeRecord(line);
    if (!back) continue;
    ++decoded;
    // The damaged record need not match the original, only survive its own round trip. The trace
    // is not compared.
    const std::optional<RollRecord> again = DecodeRecord(EncodeRecord(*back, 1000));
    ASSERT_TRUE(again) << line;
    EXPECT_EQ(again->dieValue, back->dieValue);
    EXPECT_EQ(again->result, back->result);
    EXPECT_EQ(again->time, back->time);
    EXPECT_EQ(again->script, back->script);
  }
  EXPECT_GT(decoded, 0);  // a damaged trace character still leaves a record
}

TEST_F(RollLogTest, TornLastLineIsSkippedAndTheNextAppendStartsAfreshLine) {
  RollLog log(path_);
  ASSERT_EQ(log.Append(Record("1d6", "1")), "");
  ASSERT_EQ(log.Append(Record("1d6", "2")), "");
  {
    // What a crash in the middle of writing a third line leaves.
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    // EncodeRecord gives no line end, so this half leaves the file ending in the middle of a line.
    const std::string third = EncodeRecord(Record("1d6", "3"), 100);
    out << third.substr(0, third.size() / 2);
  }
  std::string error;
  std::size_t skipped = 0;
  std::vector<RollRecord> records = log.Read(error, &skipped);
  EXPECT_EQ(error, "");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.back().result, "2");
  EXPECT_EQ(skipped, 1u);

  // The new log has to end the torn line before it writes. Joined to that half, the record of the
  // 4 would be unreadable too.
  RollLog later(path_);  // a program started after the crash
  ASSERT_EQ(later.Append(Record("1d6", "4")), "");
  records = later.Read(error, &skipped);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].result, "4");
  // The half line now stands between whole ones and is still the one line skipped. The variable
  // already held 1, so Read must set the count, not add to it.
  EXPECT_EQ(skipped, 1u);
}

TEST_F(RollLogTest, KillDuringAppendsKeepsEveryWholeRecord) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RollLog log(path_);
    RollRecord r = Record("1d6", "1");
    r.trace = std::string(3000, 't');  // long lines, so that the kill often comes mid-write
    // The loop has no end, so only the signal stops the child. It must never return from here, or
    // it would go on to run TearDown and delete the folder the parent is reading. The results
    // count up from 0 so that a lost or misplaced record shows.
    for (int i = 0;; ++i) {
      r.result = std::to_string(i);
      log.Append(r);
    }
  }
  while (Bytes().size() < 200000) ::usleep(1000);
  ::kill(child, SIGKILL);
  // Waiting for the child to end means that no write can land between counting the lines and
  // reading the records.
  int status = 0;
  ::waitpid(child, &status, 0);

  const std::string bytes = Bytes();
  // A torn tail has no newline, so this counts the whole lines alone.
  const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  std::string error;
  std::size_t skipped = 0;
  const std::vector<RollRecord> records = RollLog(path_).Read(error, &skipped);
  EXPECT_EQ(error, "");
  EXPECT_EQ(records.size(), lines);  // every whole line is a record, in order
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].result, std::to_string(i));
  EXPECT_LE(skipped, 1u);
  ASSERT_EQ(RollLog(path_).Append(Record("1d6", "last")), "");
  EXPECT_EQ(RollLog(path_).Read(error).back().result, "last");
}

TEST_F(RollLogTest, BoundKeepsTheNewestRecords) {
  struct Row {
    const char* name;
    LogLimits limits;
  };
  // Each row lets one limit bite: 500 appends pass 50 records but stay far below 1 MiB, or pass
  // 4000 bytes but never reach 10000 records.
  for (const Row& row : {Row{"count", {50, 1u << 20, 1000}}, Row{"size", {10000, 4000, 1000}}}) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder_ / "zorvane");
    RollLog log(path_, row.limits);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(log.Append(Record("1d6", std::to_string(i))), "");
    const std::string bytes = Bytes();
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // The file may run a tenth over the record limit, 55 lines for a limit of 50, while Read
    // returns no more than the limit itself. The byte limit has no such margin.
    EXPECT_LE(lines, row.limits.maxRecords + row.limits.maxRecords / 10);
    EXPECT_LE(bytes.size(), row.limits.maxBytes);
    std::string error;
    const std::vector<RollRecord> records = RollLog(path_, row.limits).Read(error);
    ASSERT_FALSE(records.empty());
    EXPECT_LE(records.size(), row.limits.maxRecords);
    // With 50 records left, the first must be 450 and the last 499.
    for (std::size_t i = 0; i < records.size(); ++i)  // the newest, in order, none left out
      EXPECT_EQ(records[i].result, std::to_string(500 - records.size() + i));
  }
}

TEST_F(RollLogTest, FullDiskFailsTheAppendAlone) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directories(folder_ / "zorvane");
  // Every write to /dev/full fails as on a full disk, so linking the log's path to it needs no
  // disk to be filled.
  fs::create_symlink("/dev/full", path_);
  RollLog log(path_);
  const std::string error = log.Append(Record("1d6", "3"));
  EXPECT_EQ(error, path_ + ": No space left on device");
}

TEST_F(RollLogTest, UnwritableFolderIsReported) {
  // A plain file in the folder's place stops even root, whom missing write permission would not.
  std::ofstream(folder_ / "zorvane") << "a file where the folder should be";
  EXPECT_NE(RollLog(path_).Append(Record("1d6", "3")), "");
  std::string error;
  EXPECT_TRUE(RollLog(path_).Read(error).empty());
  EXPECT_NE(error, "");
}

TEST_F(RollLogTest, ClearEmptiesTheLog) {
  RollLog log(path_);
  ASSERT_EQ(log.Append(Record("1d6", "3")), "");
  EXPECT_EQ(log.Clear(), "");
  std::string error;
  EXPECT_TRUE(log.Read(error).empty());
  EXPECT_EQ(error, "");
  EXPECT_EQ(log.Clear(), "");  // already empty
}

TEST_F(RollLogTest, CsvQuotesAndKeepsFormulasAsText) {
  RollRecord a = Record("=2+3", "5");
  a.script = true;
  a.trace = "line \"one\"\nline, two";
  RollRecord b = Record("-1+d6", "-1");
  b.trace = "";
  // Text that starts with = or - gets a leading apostrophe so that a spreadsheet does not run it
  // as a formula, but the result -1 stays a bare number. Quotes are doubled, and the trace's own
  // LF stays inside its quotes while rows end in CR LF.
  EXPECT_EQ(FormatCsv({a, b}),
            "time,die value,result,script,trace\r\n"
            "2025-12-18T20:40:05Z,'=2+3,5,yes,\"line \"\"one\"\"\nline, two\"\r\n"
            "2025-12-18T20:40:05Z,'-1+d6,-1,no,\r\n");
}

// ---- Hot or cold ------------------------------------------------------------------------------

class HotOrColdTest : public RollLogTest {
 protected:
  // Die tables and settings outlive a test, so both are reset: the odds must not depend on which
  // test ran before.
  void SetUp() override {
    RollLogTest::SetUp();
    CurrentDieTables() = {};
    CurrentSettings() = {};
  }
  static std::vector<RollRecord> Rolls(const std::string& dieValue,
                                       std::vector<std::string> results) {
    std::vector<RollRecord> records;
    for (std::string& r : results) records.push_back(Record(dieValue, std::move(r)));
    return records;
  }
};

// P(sum of n fair s-sided dice <= limit) (or >= limit), by counting every sequence of faces.
double CountedTail(int n, int sides, int limit, bool low) {
  std::vector<double> ways{1};  // ways[k]: sequences with sum k
  for (int i = 0; i < n; ++i) {
    // Each die raises the greatest sum by `sides`, so the table grows by that much and the index k
    // + f stays inside it.
    std::vector<double> next(ways.size() + static_cast<std::size_t>(sides), 0);
    for (std::size_t k = 0; k < ways.size(); ++k)
      for (int f = 1; f <= sides; ++f) next[k + static_cast<std::size_t>(f)] += ways[k];
    ways = next;
  }
  double hit = 0, all = 0;
  // Sums that cannot occur have zero ways and add nothing. For three d6 and a limit of 4, sum 3
  // has 1 way and sum 4 has 3, so the low tail is 4 / 216, about 1.9%. The limit itself belongs to
  // both tails.
  for (std::size_t k = 0; k < ways.size(); ++k) {
    all += ways[k];
    if (low ? static_cast<int>(k) <= limit : static_cast<int>(k) >= limit) hit += ways[k];
  }
  return hit / all;
}

TEST_F(HotOrColdTest, TailEqualsACountOfEveryRoll) {
  struct Row {
    const char* dieValue;
    std::vector<std::string> results;
    int n, sides, sum;  // what the count needs: n rolls of `sides`-sided dice, summed
    bool low;
    const char* verdict;
  };
  // For the count, n is the dice of all rolls together: two rolls of 2d4 are four d4, and their
  // sum of 16 comes up in 1 of 256 sequences, 0.39%.
  const Row rows[] = {
      {"1d6",
       {"1", "2", "1"},
       3,
       6,
       4,
       true,
       "3 rolls of 1d6, mean 1.3 against 3.5: as low as this or lower in 1.9% of evenings"},
      {"2d4",
       {"8", "8"},
       4,
       4,
       16,
       false,
       "2 rolls of 2d4, mean 8.0 against 5.0: as high as this or higher in 0.39% of evenings"},
      {"1d20",
       {"3", "9", "12", "5", "1", "17", "8", "6", "10", "4", "11", "9"},
       12,
       20,
       95,
       true,
       "12 rolls of 1d20, mean 7.9 against 10.5: as low as this or lower in 6.4% of evenings"},
      {"1d6",
       {"6"},
       1,
       6,
       6,
       false,
       "1 roll of 1d6, mean 6.0 against 3.5: as high as this or higher in 17% of evenings"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dieValue);
    const HotOrCold h = JudgeRolls(row.dieValue, Rolls(row.dieValue, row.results));
    // The tight tolerance below suits only a computed tail, so any other method stops the test
    // here and prints its reason.
    ASSERT_EQ(h.method, HotOrCold::Method::Exact) << h.why;
    EXPECT_EQ(h.low, row.low);
    // The roller's faces are not exactly equally likely (2^24 steps shared among them).
    EXPECT_NEAR(h.tail, CountedTail(row.n, row.sides, row.sum, row.low), 1e-6);
    EXPECT_EQ(h.verdict, row.verdict);
  }
}

TEST_F(HotOrColdTest, VerdictsWithoutAProbability) {
  struct Row {
    const char* name;
    const char* dieValue;
    std::vector<std::string> results;
    const char* verdict;
  };
  // The 7 is no outcome of 1d6, so that verdict gives a mean but no expected value or tail. The 3
  // and 4 average exactly 3.5, which is neither low nor high.
  const Row rows[] = {
      {"none", "1d6", {}, "no rolls of 1d6 in the log"},
      {"markers only", "1d6", {"<calc error>"}, "no roll of 1d6 in the log gave a number"},
      {"not an outcome",
       "1d6",
       {"3", "7"},
       "2 rolls of 1d6, mean 5.0: the log holds a result (7) that its odds do not hold now; its "
       "die types may have changed"},
      {"even", "1d6", {"3", "4"}, "2 rolls of 1d6, mean 3.5 against 3.5: right on the odds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HotOrCold h = JudgeRolls(row.dieValue, Rolls(row.dieValue, row.results));
    EXPECT_EQ(h.verdict, row.verdict);
  }
  // Other die values and failure markers are left out of the count.
  std::vector<RollRecord> mixed = Rolls("1d6", {"2", "<error>", "1"});
  mixed.push_back(Record("1d8", "8"));
  // Of the four records, the 2 and the 1 count as rolls, "<error>" counts as no number, and the
  // 1d8 is ignored altogether.
  const HotOrCold h = JudgeRolls("1d6", mixed);
  EXPECT_EQ(h.rolls, 2u);
  EXPECT_EQ(h.notNumbers, 1u);
  EXPECT_EQ(h.counts.size(), 2u);
}

}  // namespace
}  // namespace zorvane::rolllog
