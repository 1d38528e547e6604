// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "settings/die_value_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gtest_text.h"

namespace zorvane {
namespace {

using Texts = std::vector<Text>;

// These tests drive DieValueList through its three operations: filling from the Always Add items
// at start-up, adding rolled values, and pinning the items to their places. Filling and pinning
// may raise KeepNum in the Settings passed to them, so the tests work on copies and check KeepNum
// along with the entries. Entries are compared from top to bottom with exact spelling, although
// the list itself matches values without regard to case. ListSettings builds the input and stores
// its flags as -1 for on and 0 for off.
Settings ListSettings(int keepNum, bool newFirst, bool keepAlways, Texts items = {}) {
  Settings settings;
  settings.KeepNum = keepNum;
  settings.NewFirst = newFirst ? -1 : 0;
  settings.KeepAlways = keepAlways ? -1 : 0;
  settings.AlwaysAddItems = std::move(items);
  return settings;
}

// With KeepNum 3 and "4d6" pinned, a and b fill the free places and c then pushes out a, the
// oldest entry that is not pinned. With KeepNum lowered to 3 under five entries, x drops a and
// moves b and c up, while d and e beyond the limit stay put. A known value beyond the limit, such
// as "D", goes to the very end instead.
TEST(DieValueListTest, AddDieValue) {
  struct Case {
    const char* name;
    Settings settings;
    Texts start;  // the list after start-up filling
    // Added one after another, so the last one decides lastAdded.
    Texts rolls;
    Texts expected;
    bool lastAdded;  // what the last AddDieValue returned
  } cases[] = {
      {"oldest drop off the top",
       ListSettings(3, false, false),
       {},
       {u"a", u"b", u"c", u"d"},
       {u"b", u"c", u"d"},
       true},
      {"a known value moves to the bottom",
       ListSettings(3, false, false),
       {},
       {u"a", u"b", u"c", u"d", u"b"},
       {u"c", u"d", u"b"},
       true},
      {"newest first: oldest drop off the bottom",
       ListSettings(3, true, false),
       {},
       {u"a", u"b", u"c", u"d"},
       {u"d", u"c", u"b"},
       true},
      {"newest first: a known value moves to the top",
       ListSettings(3, true, false),
       {},
       {u"a", u"b", u"c", u"d", u"c"},
       {u"c", u"d", u"b"},
       true},
      {"the same value again keeps the list and takes the new spelling",
       ListSettings(3, false, false),
       {},
       {u"x", u"3d6", u"3D6"},
       {u"x", u"3D6"},
       true},
      {"KeepNum 0 does nothing", ListSettings(0, false, false), {u"old"}, {u"a"}, {u"old"}, false},
      {"pinned items stay on top",
       ListSettings(3, false, true, {u"4d6"}),
       {u"4d6"},
       {u"a", u"b", u"c"},
       {u"4d6", u"b", u"c"},
       true},
      {"a pinned item is never added, in any case",
       ListSettings(3, false, true, {u"4d6"}),
       {u"4d6"},
       {u"a", u"b", u"4D6"},
       {u"4d6", u"a", u"b"},
       false},
      {"two pinned items: the next oldest ordinary entry goes",
       ListSettings(4, false, true, {u"A1", u"A2"}),
       {u"A1", u"A2"},
       {u"x1", u"x2", u"v"},
       {u"A1", u"A2", u"x2", u"v"},
       true},
      {"newest first: pinned items hold the last places",
       ListSettings(3, true, true, {u"4d6"}),
       {u"4d6"},
       {u"a", u"b", u"c"},
       {u"c", u"b", u"4d6"},
       true},
      {"not pinned, an Always Add item is pushed out",
       ListSettings(2, false, false, {u"4d6"}),
       {u"4d6"},
       {u"a", u"b"},
       {u"a", u"b"},
       true},
      {"not pinned, an Always Add item is an ordinary entry",
       ListSettings(3, false, false, {u"4d6"}),
       {u"4d6"},
       {u"a", u"4D6"},
       {u"a", u"4D6"},
       true},
      {"a lowered KeepNum shifts only its positions",
       ListSettings(3, false, false),
       {u"a", u"b", u"c", u"d", u"e"},
       {u"x"},
       {u"b", u"c", u"x", u"d", u"e"},
       true},
      {"a lowered KeepNum, newest first",
       ListSettings(3, true, false),
       {u"a", u"b", u"c", u"d", u"e"},
       {u"x"},
       {u"x", u"a", u"b", u"d", u"e"},
       true},
      {"a lowered KeepNum: a known value beyond it moves to the end",
       ListSettings(3, false, false),
       {u"a", u"b", u"c", u"d", u"e"},
       {u"D"},
       {u"a", u"b", u"c", u"e", u"D"},
       true},
  };
  for (Case& c : cases) {
    Settings settings = c.settings;
    // FillAtStartup takes its entries from AlwaysAddItems, so the starting list is lent to that
    // field for this one call.
    settings.AlwaysAddItems = c.start;
    DieValueList list;
    list.FillAtStartup(settings);
    // This also brings back the case's own Always Add items, which decide what is pinned. Filling
    // five entries raises a KeepNum of 3 to 5, and without this line the lowered KeepNum cases
    // would not test a lowered limit.
    settings = c.settings;  // KeepNum as the case gives it, even below the list's count
    bool added = false;
    for (const Text& roll : c.rolls) added = list.AddDieValue(roll, settings);
    EXPECT_EQ(list.Entries(), c.expected) << c.name;
    EXPECT_EQ(added, c.lastAdded) << c.name;
  }
}

// KeepNum becomes the larger of its own value and the item count: 2 with three items gives 3,
// while 5 with one item stays 5.
TEST(DieValueListTest, StartUpFillingRaisesKeepNumToTheItems) {
  Settings settings = ListSettings(2, false, false, {u"a", u"b", u"c"});
  DieValueList list;
  list.FillAtStartup(settings);
  EXPECT_EQ(settings.KeepNum, 3);
  EXPECT_EQ(list.Entries(), (Texts{u"a", u"b", u"c"}));

  settings = ListSettings(5, false, false, {u"a"});
  // The second fill uses the same list object and must replace the three earlier entries, not add
  // to them.
  list.FillAtStartup(settings);
  EXPECT_EQ(settings.KeepNum, 5);
  EXPECT_EQ(list.Entries(), Texts{u"a"});
}

// Pinning overwrites entries and does not insert. With newest first, p and q replace y and z in
// the last two of three places and leave x. A list of one entry with three items first grows to
// three places, all of which are then overwritten, and KeepNum goes from 1 to 3. When the items
// are not kept always, KeepNum stays at 1 even though there are two items.
TEST(DieValueListTest, PinAlwaysAddItems) {
  struct Case {
    const char* name;
    Settings settings;
    Texts before;
    Texts expected;
    // KeepNum expected after the call, not the one the case starts with.
    int keepNum;
    bool pinned;
  } cases[] = {
      {"not kept always: nothing",
       ListSettings(1, false, false, {u"p", u"q"}),
       {u"x"},
       {u"x"},
       1,
       false},
      {"items overwrite the first places",
       ListSettings(4, false, true, {u"p", u"q"}),
       {u"x", u"y", u"z"},
       {u"p", u"q", u"z"},
       4,
       true},
      {"newest first: the last places",
       ListSettings(4, true, true, {u"p", u"q"}),
       {u"x", u"y", u"z"},
       {u"x", u"p", u"q"},
       4,
       true},
      {"a short list grows with empty entries and KeepNum rises",
       ListSettings(1, true, true, {u"p", u"q", u"r"}),
       {u"x"},
       {u"p", u"q", u"r"},
       3,
       true},
  };
  for (Case& c : cases) {
    // The list is filled with separate settings, so a rise of KeepNum during filling cannot be
    // mistaken for one made by pinning. The limit of 10 is well above the three entries used at
    // most.
    Settings fill = ListSettings(10, false, false, c.before);
    DieValueList list;
    list.FillAtStartup(fill);
    Settings settings = c.settings;
    EXPECT_EQ(list.PinAlwaysAddItems(settings), c.pinned) << c.name;
    EXPECT_EQ(list.Entries(), c.expected) << c.name;
    EXPECT_EQ(settings.KeepNum, c.keepNum) << c.name;
  }

  // An empty list with KeepNum 0 grows to the items, and KeepNum with it.
  Settings settings = ListSettings(0, false, true, {u"p", u"q"});
  DieValueList empty;
  // AddDieValue does nothing when KeepNum is 0, but pinning still works and raises it to 2.
  EXPECT_TRUE(empty.PinAlwaysAddItems(settings));
  EXPECT_EQ(empty.Entries(), (Texts{u"p", u"q"}));
  EXPECT_EQ(settings.KeepNum, 2);
}

}  // namespace
}  // namespace zorvane
