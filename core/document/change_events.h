#pragma once
// The redraw queue of a project. Edits that change what the layout page shows
// record which item (its index in its own list), which layer group and what kind
// of change; the page compositor is the only consumer and updates only the
// layers named here. The queue merges repeated events into one per item and
// group with the strongest kind, keeps deletions at the front and new items
// right behind them, and renumbers pending events when an item goes away, so
// that the consumer can apply deletions, then additions, then exchanges, then
// the rest, each to the right layer. Where a sequence of edits cannot be
// expressed that way, the queue asks for a full redraw (GlobalChanges) instead.
// Not an undo history. GUI thread only.

#include <cstdint>
#include <memory>
#include <vector>

// The kind of change; a later value is stronger when events merge.
enum TChangeState : uint8_t {
  csMove,
  csRotate,
  csSign,
  csAll,
  csNew,
  csDelete,
  csExchange,  // the item changed its place with the item in Tag
  cs_O2AChanged,
  csInsertLayer,
};

// The layer group of an event. ggAll is only an argument of the project's
// "every item" helper, which expands it into the four groups.
enum TGraphGroup : uint8_t { ggGround, ggGraph, ggText, ggPhoto, ggAll };

struct TChangeEvent {
  TChangeEvent(int32_t aItem, TGraphGroup aGroup, TChangeState aChangeState)
      : Item(aItem), Group(aGroup), State(aChangeState) {}

  int32_t Item;      // index of the item in its list (0 for the background)
  int32_t Tag = -1;  // for csExchange the other index, otherwise -1
  TGraphGroup Group;
  TChangeState State;
  bool Processed = false;  // set by the consumer when it has handled the event
};

class TChangeEventsList {
 public:
  TChangeEventsList() = default;
  TChangeEventsList(const TChangeEventsList&) = delete;
  TChangeEventsList& operator=(const TChangeEventsList&) = delete;

  // A full redraw of the page is wanted; the events may be ignored.
  bool GlobalChanges = false;
  void SetGlobalChanges() { GlobalChanges = true; }

  // Queues or merges one event.
  void AddEvent(int32_t aItem, TGraphGroup aGroup, TChangeState aChangeState);
  // Queues the new items first..first+count-1 of a group, as adding each in
  // turn would (AddEvent with csNew), in one pass over the queue: a project
  // read from a file queues all its items at once.
  void AddNewEvents(int32_t first, int32_t count, TGraphGroup aGroup);
  // Records that item aItem1 of a group changed its place with aItem2.
  void ExChangeItems(int32_t aItem1, int32_t aItem2, TGraphGroup aGroup);

  // The event at `index`, or nullptr outside 0..Count()-1. The pointer stays
  // valid until the event is removed from the queue.
  TChangeEvent* GetEvent(int index) const;
  int Count() const { return static_cast<int>(fEvents.size()); }

  // Removes every event whose Processed is set; the others keep their order.
  void ProcessedClear();
  // Resets GlobalChanges and removes every event.
  void Clear();

 private:
  using TEventPtr = std::unique_ptr<TChangeEvent>;

  int DeleteRunEnd() const;
  // Where the new items of aGroup begin: behind the deletions and the new
  // items of the groups queued before it.
  int NewRunStart(TGraphGroup aGroup) const;
  // Every event from `from` on of group aGroup above aItem moves down one
  // index (the other index of an exchange too).
  void RenumberAfterDelete(int from, int32_t aItem, TGraphGroup aGroup);

  std::vector<TEventPtr> fEvents;
};
