/*
 * Drives a TChangeEventsList through scripted AddEvent and ExChangeItems calls and checks the
 * queue it builds: each event's item, group, state and tag, in order, and whether GlobalChanges
 * asks for a full redraw. One table of named sequences serves both the exact-queue test and a
 * check that AddNewEvents queues what adding the same items one by one with csNew does. Smaller
 * tests cover GetEvent's bounds, ProcessedClear and Clear. The last test tries every three-edit
 * script on four graphics and, whenever the queue asks for no full redraw, replays it in order on
 * plain vectors.
 */
#include "core/document/change_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// One edit as the project queues it: an event, or an exchange of two items.
struct TOp {
  // True routes the op to ExChangeItems, false to AddEvent.
  bool exchange;
  int32_t item;
  int32_t item2;  // exchanges only
  TGraphGroup group;
  TChangeState state;  // events only
};
// Events have no second item, so item2 is -1.
TOp Ev(int32_t item, TGraphGroup g, TChangeState s) { return {false, item, -1, g, s}; }
// The state is filled only to complete the struct, since ExChangeItems takes none.
TOp Ex(int32_t a, int32_t b, TGraphGroup g) { return {true, a, b, g, csExchange}; }

struct TExpected {
  int32_t item;
  TGraphGroup group;
  TChangeState state;
  // Tag stays -1 unless the expected event is an exchange, where it holds the second index, as in
  // {1, ggPhoto, csExchange, 2}.
  int32_t tag = -1;
};

struct TSequence {
  const char* name;
  std::vector<TOp> ops;
  // queue is the whole expected queue in order, and global is the expected GlobalChanges flag.
  std::vector<TExpected> queue;
  bool global;
};

// Writes each event as (item gGroup sState tTag), plus " global" when the flag is set. Failure
// output thus shows the whole queue, and two queues can be compared as strings; Processed is left
// out.
std::string Describe(const TChangeEventsList& q) {
  std::string s;
  for (int i = 0; i < q.Count(); ++i) {
    const TChangeEvent* e = q.GetEvent(i);
    s += "(" + std::to_string(e->Item) + " g" + std::to_string(e->Group) + " s" + std::to_string(e->State) + " t" +
         std::to_string(e->Tag) + ")";
  }
  return s + (q.GlobalChanges ? " global" : "");
}

const std::vector<TSequence>& Sequences() {
  // Built once and shared by the first two tests, which replay every sequence.
  static const std::vector<TSequence> kSequences = {
      {"merge keeps the strongest kind",
       {Ev(3, ggPhoto, csMove), Ev(3, ggPhoto, csAll), Ev(3, ggPhoto, csRotate)},
       {{3, ggPhoto, csAll}},
       false},
      {"same index in another group does not merge",
       {Ev(3, ggPhoto, csMove), Ev(3, ggText, csSign)},
       {{3, ggPhoto, csMove}, {3, ggText, csSign}},
       false},
      {"added and removed again leaves nothing, later items move down",
       {Ev(5, ggPhoto, csSign), Ev(2, ggPhoto, csNew), Ev(2, ggPhoto, csDelete)},
       {{4, ggPhoto, csSign}},
       true},  // the addition in front of photo 5's event asks for a full redraw
      {"added and removed again, an edit queued in between moves down",
       {Ev(2, ggPhoto, csNew), Ev(5, ggPhoto, csSign), Ev(2, ggPhoto, csDelete)},
       {{4, ggPhoto, csSign}},
       false},
      {"appended item added and removed again",
       {Ev(1, ggPhoto, csSign), Ev(2, ggPhoto, csNew), Ev(2, ggPhoto, csDelete)},
       {{1, ggPhoto, csSign}},
       false},
      {"deletion goes in front and renumbers what follows",
       {Ev(7, ggPhoto, csMove), Ev(4, ggPhoto, csDelete)},
       {{4, ggPhoto, csDelete}, {6, ggPhoto, csMove}},
       false},
      {"deletion drops the item's own pending event",
       {Ev(1, ggGraph, csMove), Ev(2, ggGraph, csAll), Ev(1, ggGraph, csDelete)},
       {{1, ggGraph, csDelete}, {1, ggGraph, csAll}},
       false},
      {"deletions keep the order they were made in",
       {Ev(5, ggPhoto, csDelete), Ev(2, ggPhoto, csDelete)},
       {{5, ggPhoto, csDelete}, {2, ggPhoto, csDelete}},
       false},
      {"deleting the same index twice removes two items",
       {Ev(2, ggPhoto, csDelete), Ev(2, ggPhoto, csDelete)},
       {{2, ggPhoto, csDelete}, {2, ggPhoto, csDelete}},
       false},
      {"an edit after a deletion names the item now at that index",
       {Ev(2, ggText, csDelete), Ev(2, ggText, csAll)},
       {{2, ggText, csDelete}, {2, ggText, csAll}},
       false},
      {"new events ordered photos, graphics, texts by index",
       {Ev(0, ggText, csNew), Ev(1, ggPhoto, csNew), Ev(0, ggGraph, csNew), Ev(0, ggPhoto, csNew),
        Ev(1, ggPhoto, csNew)},
       {{0, ggPhoto, csNew}, {1, ggPhoto, csNew}, {1, ggPhoto, csNew}, {0, ggGraph, csNew}, {0, ggText, csNew}},
       true},  // photos 0 and 1 added in front of pending photo events
      {"new events in ascending order need no full redraw",
       {Ev(0, ggGround, csNew), Ev(0, ggGraph, csNew), Ev(1, ggGraph, csNew), Ev(0, ggText, csNew),
        Ev(0, ggPhoto, csNew), Ev(1, ggPhoto, csNew)},
       {{0, ggPhoto, csNew},
        {1, ggPhoto, csNew},
        {0, ggGraph, csNew},
        {1, ggGraph, csNew},
        {0, ggText, csNew},
        {0, ggGround, csNew}},
       false},
      {"new events stand behind deletions and in front of other events",
       {Ev(0, ggGround, csAll), Ev(3, ggGraph, csDelete), Ev(4, ggPhoto, csNew)},
       {{3, ggGraph, csDelete}, {4, ggPhoto, csNew}, {0, ggGround, csAll}},
       false},
      {"a new event never merges",
       {Ev(4, ggPhoto, csNew), Ev(4, ggPhoto, csMove)},
       {{4, ggPhoto, csNew}},
       false},
      {"ggAll queues no new event", {Ev(0, ggAll, csNew)}, {}, false},
      {"deleting above a pending addition renumbers it",
       {Ev(3, ggGraph, csNew), Ev(1, ggGraph, csDelete)},
       {{1, ggGraph, csDelete}, {2, ggGraph, csNew}},
       false},
      {"deleting behind a pending addition asks for a full redraw",
       {Ev(0, ggPhoto, csNew), Ev(2, ggPhoto, csDelete)},
       {{2, ggPhoto, csDelete}, {0, ggPhoto, csNew}},
       true},
      {"a deletion made before an addition keeps its number when the addition is undone",
       {Ev(2, ggPhoto, csDelete), Ev(0, ggPhoto, csNew), Ev(0, ggPhoto, csDelete)},
       {{2, ggPhoto, csDelete}},
       false},
      {"exchange of two new items queues nothing",
       {Ev(1, ggPhoto, csNew), Ev(2, ggPhoto, csNew), Ex(1, 2, ggPhoto)},
       {{1, ggPhoto, csNew}, {2, ggPhoto, csNew}},
       false},
      {"photo exchange queues the exchange and a full render of the other photo",
       {Ex(1, 2, ggPhoto)},
       {{1, ggPhoto, csExchange, 2}, {2, ggPhoto, csAll}},
       false},
      {"photo exchange upgrades the other photo's event",
       {Ev(2, ggPhoto, csMove), Ex(1, 2, ggPhoto)},
       {{1, ggPhoto, csExchange, 2}, {2, ggPhoto, csAll}},
       false},
      {"exchange of one new item with an old one asks for a full redraw",
       {Ev(2, ggGraph, csNew), Ex(1, 2, ggGraph)},
       {{2, ggGraph, csNew}, {1, ggGraph, csExchange, 2}},
       true},
      {"exchanges follow new events and each other in order",
       {Ev(0, ggText, csMove), Ev(5, ggGraph, csNew), Ex(0, 1, ggGraph), Ex(2, 3, ggGraph)},
       {{5, ggGraph, csNew}, {0, ggGraph, csExchange, 1}, {2, ggGraph, csExchange, 3}, {0, ggText, csMove}},
       false},
      {"exchange moves the events of its own group with the items",
       {Ev(1, ggText, csSign), Ev(0, ggGraph, csAll), Ev(2, ggText, csAll), Ex(1, 2, ggText)},
       {{1, ggText, csExchange, 2}, {2, ggText, csSign}, {0, ggGraph, csAll}, {1, ggText, csAll}},
       false},
      {"exchange leaves the events of other groups alone",
       {Ev(1, ggText, csSign), Ev(2, ggText, csAll), Ex(1, 2, ggGraph)},
       {{1, ggGraph, csExchange, 2}, {1, ggText, csSign}, {2, ggText, csAll}},
       false},
      {"deletion renumbers both indices of a pending exchange",
       {Ex(2, 3, ggGraph), Ev(0, ggGraph, csDelete)},
       {{0, ggGraph, csDelete}, {1, ggGraph, csExchange, 2}},
       false},
      {"an edit of an exchanged graphic is queued behind the exchange",
       {Ex(0, 1, ggGraph), Ev(0, ggGraph, csAll), Ev(1, ggGraph, csMove)},
       {{0, ggGraph, csExchange, 1}, {0, ggGraph, csAll}, {1, ggGraph, csMove}},
       false},
      {"deleting an exchanged graphic asks for a full redraw",
       {Ex(0, 1, ggGraph), Ev(0, ggGraph, csDelete)},
       {{0, ggGraph, csDelete}},
       true},
      {"deleting an exchanged photo moves the exchange into the delete run",
       {Ex(0, 1, ggPhoto), Ev(0, ggPhoto, csDelete)},
       {{0, ggPhoto, csExchange, 1}, {0, ggPhoto, csAll}},
       true},
      {"deleting the other item of an exchange asks for a full redraw",
       {Ex(0, 1, ggGraph), Ev(1, ggGraph, csDelete)},
       {{1, ggGraph, csDelete}, {0, ggGraph, csExchange, 1}},
       true},
  };
  return kSequences;
}

TEST(ChangeEventsList, SequencesGiveTheExpectedQueue) {
  for (const TSequence& seq : Sequences()) {
    SCOPED_TRACE(seq.name);
    TChangeEventsList q;
    // Ops are applied in script order; the list itself moves, merges and renumbers events, so the
    // expected queue may be shorter than the ops or ordered differently.
    for (const TOp& op : seq.ops) {
      if (op.exchange) {
        q.ExChangeItems(op.item, op.item2, op.group);
      } else {
        q.AddEvent(op.item, op.group, op.state);
      }
    }
    // Fatal on a count mismatch, so the loop below never indexes past seq.queue.
    ASSERT_EQ(q.Count(), static_cast<int>(seq.queue.size())) << Describe(q);
    for (int i = 0; i < q.Count(); ++i) {
      const TChangeEvent* e = q.GetEvent(i);
      const TExpected& x = seq.queue[static_cast<size_t>(i)];
      EXPECT_EQ(e->Item, x.item) << "event " << i << ": " << Describe(q);
      EXPECT_EQ(e->Group, x.group) << "event " << i << ": " << Describe(q);
      EXPECT_EQ(e->State, x.state) << "event " << i << ": " << Describe(q);
      EXPECT_EQ(e->Tag, x.tag) << "event " << i << ": " << Describe(q);
      // Events come out of the queue unprocessed.
      EXPECT_FALSE(e->Processed);
    }
    EXPECT_EQ(q.GlobalChanges, seq.global) << Describe(q);
  }
}

// New items queued at once (a project read from a file) give the queue that
// adding them one after the other gives, behind every queue of the table.
TEST(ChangeEventsList, NewItemsQueuedAtOnceGiveTheQueueOfAddingThemOneByOne) {
  // {0, 0} is an empty run, after which the two lists must already agree.
  const struct {
    int32_t first, count;
  } runs[] = {{0, 3}, {1, 4}, {3, 1}, {0, 0}};
  for (const TSequence& seq : Sequences()) {
    for (const TGraphGroup g : {ggPhoto, ggGraph, ggText, ggGround}) {
      for (const auto& r : runs) {
        SCOPED_TRACE(std::string(seq.name) + ", group " + std::to_string(g) + ", items " + std::to_string(r.first) +
                     " + " + std::to_string(r.count));
        TChangeEventsList atOnce, oneByOne;
        // Both lists get the same sequence first, so any difference comes from AddNewEvents alone.
        for (TChangeEventsList* q : {&atOnce, &oneByOne}) {
          for (const TOp& op : seq.ops) {
            if (op.exchange) {
              q->ExChangeItems(op.item, op.item2, op.group);
            } else {
              q->AddEvent(op.item, op.group, op.state);
            }
          }
        }
        atOnce.AddNewEvents(r.first, r.count, g);
        for (int32_t i = r.first; i < r.first + r.count; ++i) oneByOne.AddEvent(i, g, csNew);
        // Comparing the Describe strings covers order, tags and GlobalChanges in one check.
        EXPECT_EQ(Describe(atOnce), Describe(oneByOne));
      }
    }
  }
}

TEST(ChangeEventsList, GetEventOutsideTheQueueGivesNone) {
  TChangeEventsList q;
  EXPECT_EQ(q.GetEvent(0), nullptr);
  q.AddEvent(0, ggGround, csAll);
  q.AddEvent(1, ggGraph, csMove);
  // Both ends are out of range: -1, and Count(), which is one past the last event.
  EXPECT_EQ(q.GetEvent(-1), nullptr);
  EXPECT_EQ(q.GetEvent(q.Count()), nullptr);
  // Fatal before the dereference on the next line.
  ASSERT_NE(q.GetEvent(1), nullptr);
  EXPECT_EQ(q.GetEvent(1)->Group, ggGraph);
}

TEST(ChangeEventsList, ProcessedClearKeepsTheRestInOrderAndClearResetsEverything) {
  TChangeEventsList q;
  // The items are distinct, so the five events do not merge.
  for (int i = 0; i < 5; ++i) q.AddEvent(i, ggText, csMove);
  q.GetEvent(0)->Processed = true;
  q.GetEvent(3)->Processed = true;
  // Events 0 and 3 are dropped, and the survivors keep their relative order.
  q.ProcessedClear();
  ASSERT_EQ(q.Count(), 3);
  EXPECT_EQ(q.GetEvent(0)->Item, 1);
  EXPECT_EQ(q.GetEvent(1)->Item, 2);
  EXPECT_EQ(q.GetEvent(2)->Item, 4);

  // ProcessedClear leaves the flag as it was.
  EXPECT_FALSE(q.GlobalChanges);
  q.SetGlobalChanges();
  EXPECT_TRUE(q.GlobalChanges);
  // Clear must also drop the flag set just above.
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.GlobalChanges);
}

// What the compositor does with the queue, replayed on plain lists: deletions,
// then additions (drawn from the items as they are now), then exchanges, then
// the rest. Every script of three edits on a list of four graphics is tried;
// whenever the queue does not ask for a full redraw, every event must name an
// existing item, the layers must end up showing the items in their order and
// every edited item must be drawn again.
TEST(ChangeEventsList, ReplayedQueueMatchesTheListUnlessAFullRedrawIsAsked) {
  struct TEdit {
    char kind;  // 'a' add at index, 'd' delete at index, 'x' swap index with index + 1, 'e' edit
    int index;
  };
  // Every edit possible on a list of n items: n + 1 insert places, n deletions, n - 1 swaps of
  // neighbours and n edits, 4n in all, which is 16 for the start list of four.
  auto editsFor = [](int n) {
    std::vector<TEdit> edits;
    for (int i = 0; i <= n; ++i) edits.push_back({'a', i});
    for (int i = 0; i < n; ++i) edits.push_back({'d', i});
    for (int i = 0; i + 1 < n; ++i) edits.push_back({'x', i});
    for (int i = 0; i < n; ++i) edits.push_back({'e', i});
    return edits;
  };

  // scripts counts every complete script, and incremental counts those whose queue did not ask for
  // a full redraw.
  int scripts = 0, incremental = 0;
  std::vector<TEdit> script;
  // Builds each script depth first in `script`; `start` is passed on unchanged, and the list the
  // script leaves behind is worked out again from it at each level.
  std::function<void(const std::vector<int>&)> run = [&](const std::vector<int>& start) {
    if (script.size() == 3) {
      ++scripts;
      std::vector<int> items = start;
      std::set<int> edited, redrawn;
      TChangeEventsList q;
      // New items get ids from 100 up, so they never equal an id of the start list 0 to 3.
      int next = 100;
      for (const TEdit& ed : script) {
        const auto i = static_cast<size_t>(ed.index);
        switch (ed.kind) {
          case 'a':
            items.insert(items.begin() + ed.index, next++);
            q.AddEvent(ed.index, ggGraph, csNew);
            break;
          case 'd':
            items.erase(items.begin() + ed.index);
            q.AddEvent(ed.index, ggGraph, csDelete);
            break;
          case 'x':
            std::swap(items[i], items[i + 1]);
            q.ExChangeItems(ed.index, ed.index + 1, ggGraph);
            break;
          // An edit records the id at the index now, so a later deletion or move of that item is
          // still tracked by id.
          default:
            edited.insert(items[i]);
            q.AddEvent(ed.index, ggGraph, csAll);
        }
      }
      // With a full redraw asked, the queue's details do not matter, so such scripts are only
      // counted.
      if (q.GlobalChanges) return;
      ++incremental;
      // Reads like "a1 d0 x2 " in failure messages.
      std::string where;
      for (const TEdit& ed : script) where += std::string(1, ed.kind) + std::to_string(ed.index) + " ";
      // The layers start as the compositor had them, before any edit.
      std::vector<int> layers = start;
      for (int k = 0; k < q.Count(); ++k) {
        const TChangeEvent& e = *q.GetEvent(k);
        const auto idx = static_cast<size_t>(e.Item);
        switch (e.State) {
          // A deletion must name an existing layer.
          case csDelete:
            ASSERT_LT(idx, layers.size()) << where << Describe(q);
            layers.erase(layers.begin() + e.Item);
            break;
          // An addition may land at the end of the layers (an index equal to their size), but it
          // must name an item of the final list, whose content it draws.
          case csNew:
            ASSERT_LE(idx, layers.size()) << where << Describe(q);
            ASSERT_LT(idx, items.size()) << where << Describe(q);
            layers.insert(layers.begin() + e.Item, items[idx]);
            redrawn.insert(items[idx]);
            break;
          // Item and Tag are the two layer indices to swap.
          case csExchange:
            ASSERT_LT(idx, layers.size()) << where << Describe(q);
            ASSERT_LT(static_cast<size_t>(e.Tag), layers.size()) << where << Describe(q);
            std::swap(layers[idx], layers[static_cast<size_t>(e.Tag)]);
            break;
          // Any other state redraws the item now at that index without changing the layers.
          default:
            ASSERT_LT(idx, items.size()) << where << Describe(q);
            redrawn.insert(items[idx]);
        }
      }
      // After the replay, the layers must show exactly the final items in their order.
      EXPECT_EQ(layers, items) << where << Describe(q);
      for (int id : edited) {
        // Edited items that were deleted later need no redraw.
        if (std::find(items.begin(), items.end(), id) != items.end()) {
          EXPECT_TRUE(redrawn.count(id)) << "item " << id << " not redrawn: " << where << Describe(q);
        }
      }
      return;
    }
    // The list as the script has left it so far decides which edits are possible.
    std::vector<int> now = start;
    // Only the list's length matters here, so additions insert a placeholder -1; swaps and edits
    // leave the length unchanged and are skipped.
    for (const TEdit& ed : script) {
      if (ed.kind == 'a') now.insert(now.begin() + ed.index, -1);
      if (ed.kind == 'd') now.erase(now.begin() + ed.index);
    }
    // Each possible next edit is tried in turn and removed again once its subtree is done.
    for (const TEdit& ed : editsFor(static_cast<int>(now.size()))) {
      script.push_back(ed);
      run(start);
      script.pop_back();
    }
  };
  // Four graphics with ids 0 to 3.
  run({0, 1, 2, 3});
  // Mid-list insertions often need a full redraw, but the queue is of no use
  // unless a good share of edits stays incremental.
  EXPECT_GT(incremental * 5, scripts * 2) << incremental << " of " << scripts;
}

}  // namespace
