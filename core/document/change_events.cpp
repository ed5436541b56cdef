#include "core/document/change_events.h"

#include <algorithm>

// How the consumer reads the queue: first the deletions, in the order they
// were made, each with the index the item had at that moment (after the
// deletions before it); then the new items by group and ascending index, each
// with its final index; then the exchanges; then the rest, each with the index
// the item has now. The operations below keep that reading true; where an edit
// would break it (a deletion or exchange that meets a pending insertion, a
// deletion of an item with a pending exchange, an insertion in front of items
// with pending events) they ask for a full redraw instead.

int TChangeEventsList::DeleteRunEnd() const {
  int p = 0;
  while (p < Count() && fEvents[static_cast<size_t>(p)]->State == csDelete) ++p;
  return p;
}

TChangeEvent* TChangeEventsList::GetEvent(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return fEvents[static_cast<size_t>(index)].get();
}

void TChangeEventsList::ProcessedClear() {
  std::erase_if(fEvents, [](const TEventPtr& e) { return e->Processed; });
}

void TChangeEventsList::Clear() {
  GlobalChanges = false;
  fEvents.clear();
}

void TChangeEventsList::RenumberAfterDelete(int from, int32_t aItem, TGraphGroup aGroup) {
  for (int i = std::max(from, 0); i < Count(); ++i) {
    TChangeEvent& e = *fEvents[static_cast<size_t>(i)];
    if (e.Group != aGroup) continue;
    if (e.Item > aItem) --e.Item;
    if (e.State == csExchange && e.Tag > aItem) --e.Tag;
  }
}

int TChangeEventsList::NewRunStart(TGraphGroup aGroup) const {
  // New items follow the deletions in the group order photos, graphics,
  // texts, background.
  int p = DeleteRunEnd();
  for (const TGraphGroup g : {ggPhoto, ggGraph, ggText}) {
    if (g == aGroup) break;
    while (p < Count() && fEvents[static_cast<size_t>(p)]->State == csNew &&
           fEvents[static_cast<size_t>(p)]->Group == g)
      ++p;
  }
  return p;
}

void TChangeEventsList::AddNewEvents(int32_t first, int32_t count, TGraphGroup aGroup) {
  if (aGroup == ggAll || count <= 0) return;

  // Events already queued for these items or the ones behind them would name
  // the wrong item once the new ones are in place: the consumer applies
  // additions before them without shifting their indices. The first new item
  // finds every such event that the others would.
  if (aGroup != ggGround) {
    for (const TEventPtr& e : fEvents) {
      if (e->Group != aGroup || e->State == csDelete) continue;
      if (e->Item >= first || (e->State == csExchange && e->Tag >= first)) {
        SetGlobalChanges();
        break;
      }
    }
  }

  const int start = NewRunStart(aGroup);
  const auto made = [&](int32_t k) { return std::make_unique<TChangeEvent>(first + k, aGroup, csNew); };
  if (aGroup == ggGround) {
    // Each goes in front of the background's events queued before it.
    for (int32_t k = 0; k < count; ++k) fEvents.insert(fEvents.begin() + start, made(k));
    return;
  }
  // Within its group by ascending index: a new event goes in front of those
  // of its group with an equal or larger index. The new items ascend, so
  // each is placed behind the one before it.
  std::vector<TEventPtr> events;
  events.reserve(fEvents.size() + static_cast<size_t>(count));
  auto next = fEvents.begin();
  for (; next != fEvents.begin() + start; ++next) events.push_back(std::move(*next));
  for (int32_t k = 0; k < count; ++k) {
    for (; next != fEvents.end() && (*next)->State == csNew && (*next)->Group == aGroup && (*next)->Item < first + k;
         ++next)
      events.push_back(std::move(*next));
    events.push_back(made(k));
  }
  for (; next != fEvents.end(); ++next) events.push_back(std::move(*next));
  fEvents = std::move(events);
}

void TChangeEventsList::AddEvent(int32_t aItem, TGraphGroup aGroup, TChangeState aChangeState) {
  if (aChangeState == csNew) {
    AddNewEvents(aItem, 1, aGroup);
    return;
  }

  // The matching event. Deletions never match: they carry the index an item
  // had before the queued deletions, so the same number names another item now
  // (deleting index 2 twice removes two items). Exchanges of graphics and texts
  // do not match either: the consumer only moves their layers, so an edit
  // merged into one would never be drawn. (Persons are drawn again in full
  // whenever an exchange is queued.)
  int found = -1;
  for (int i = 0; i < Count(); ++i) {
    const TChangeEvent& e = *fEvents[static_cast<size_t>(i)];
    if (e.State == csDelete || (e.State == csExchange && aGroup != ggPhoto)) continue;
    if (e.Item == aItem && e.Group == aGroup) {
      found = i;
      break;
    }
  }

  if (found < 0) {
    fEvents.push_back(std::make_unique<TChangeEvent>(aItem, aGroup, aChangeState));
    if (aChangeState != csDelete) return;
    found = Count() - 1;
  } else if (aChangeState == csDelete && fEvents[static_cast<size_t>(found)]->State == csNew) {
    // Added and removed again before any redraw: it never reaches the page.
    // The deletions in front keep their numbers, which count items as they
    // were before this one was added.
    fEvents.erase(fEvents.begin() + found);
    RenumberAfterDelete(DeleteRunEnd(), aItem, aGroup);
    return;
  } else {
    TChangeEvent& e = *fEvents[static_cast<size_t>(found)];
    if (e.State < aChangeState) e.State = aChangeState;
    if (aChangeState != csDelete) return;
  }

  // A deletion. The consumer removes layers before it adds new ones, so a
  // pending addition below this index shifts the layer it would remove; and a
  // pending exchange of this item would outlive it. Both need a full redraw.
  for (const TEventPtr& e : fEvents) {
    if (e->Group != aGroup) continue;
    if ((e->State == csNew && e->Item < aItem) ||
        (e->State == csExchange && (e->Item == aItem || e->Tag == aItem))) {
      SetGlobalChanges();
      break;
    }
  }

  TEventPtr moved = std::move(fEvents[static_cast<size_t>(found)]);
  fEvents.erase(fEvents.begin() + found);
  const int p = DeleteRunEnd();
  fEvents.insert(fEvents.begin() + p, std::move(moved));
  for (int i = p + 1; i < Count();) {
    TChangeEvent& e = *fEvents[static_cast<size_t>(i)];
    if (e.Group == aGroup && e.Item == aItem) {
      fEvents.erase(fEvents.begin() + i);
      continue;
    }
    ++i;
  }
  RenumberAfterDelete(p + 1, aItem, aGroup);
}

void TChangeEventsList::ExChangeItems(int32_t aItem1, int32_t aItem2, TGraphGroup aGroup) {
  int p = DeleteRunEnd();
  bool new1 = false, new2 = false;
  while (p < Count() && fEvents[static_cast<size_t>(p)]->State == csNew) {
    const TChangeEvent& e = *fEvents[static_cast<size_t>(p)];
    if (e.Group == aGroup) {
      new1 = new1 || e.Item == aItem1;
      new2 = new2 || e.Item == aItem2;
    }
    ++p;
  }
  // Both will be drawn from scratch in their new places.
  if (new1 && new2) return;
  // One of them would be drawn in its new place before the exchange moves
  // layers: the consumer cannot tell which layer to move.
  if (new1 || new2) SetGlobalChanges();

  while (p < Count() && fEvents[static_cast<size_t>(p)]->State == csExchange) ++p;
  auto e = std::make_unique<TChangeEvent>(aItem1, aGroup, csExchange);
  e->Tag = aItem2;
  fEvents.insert(fEvents.begin() + p, std::move(e));

  // The events behind the exchange are applied after it, so those of the two
  // items follow them to their new places. Events of other groups are left
  // alone; persons are redrawn in full whenever an exchange is queued, so their
  // events need no renumbering.
  if (aGroup == ggGraph || aGroup == ggText) {
    for (int i = p + 1; i < Count(); ++i) {
      TChangeEvent& ev = *fEvents[static_cast<size_t>(i)];
      if (ev.Group != aGroup) continue;
      if (ev.Item == aItem1) {
        ev.Item = aItem2;
      } else if (ev.Item == aItem2) {
        ev.Item = aItem1;
      }
    }
  }

  if (aGroup == ggPhoto) {
    AddEvent(aItem1, ggPhoto, csAll);
    AddEvent(aItem2, ggPhoto, csAll);
  }
}
