/*
 * These tests pin down the behaviour of `TPline`, a polyline whose vertices each hold a fixed
 * number of doubles (its axes). Storage grows in 128-vertex steps, both by appending and by
 * setting the count, and new vertices are zero-filled. Every bad index, count, capacity or value
 * count throws `EPlineError` with a message naming the method and leaves the polyline unchanged.
 * `Sort` takes a comparison function and a parameter list; with `CompareByAxis` the parameter is
 * the 1-based axis number. The descending flag set by `SetDescendantSort` lasts for exactly one
 * sort, even one that throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/pline.h"

namespace {

// Collects one coordinate (0-based `axis`) of every vertex, in vertex order, so whole orderings
// compare in one assertion.
std::vector<double> Axis(const TPline& pl, int axis) {
  std::vector<double> v;
  for (int i = 0; i < pl.Count(); ++i) v.push_back(pl.GetVertex(i)[axis]);
  return v;
}

// Returns the message of an `EPlineError`, or "no error" if `f` returns normally. Any other
// exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EPlineError& e) {
    return e.what();
  }
  return "no error";
}

TEST(Pline, AppendingGrowsStorage128AtATime) {
  struct Row {
    int appends;
    int capacity;
  };
  // Capacity is the append count rounded up to a multiple of 128. For example, 129 appends give
  // 256 and 257 give 384, while no appends allocate nothing.
  const Row rows[] = {{0, 0}, {1, 128}, {128, 128}, {129, 256}, {257, 384}};
  for (const Row& r : rows) {
    TPline pl(2);
    // `AddVertex` returns the index of the new vertex.
    for (int i = 0; i < r.appends; ++i) EXPECT_EQ(pl.AddVertex({double(i), -double(i)}), i);
    EXPECT_EQ(pl.Count(), r.appends);
    EXPECT_EQ(pl.Capacity(), r.capacity) << r.appends << " appends";
    // Every vertex survived the reallocations.
    for (int i = 0; i < r.appends; ++i) {
      ASSERT_EQ(pl.GetVertex(i)[0], i);
      ASSERT_EQ(pl.GetVertex(i)[1], -i);
    }
  }
}

TEST(Pline, WritingCountGrowsAndZeroesNewVertices) {
  TPline pl(4);
  // Setting a count on an empty polyline allocates the first 128-vertex block and zero-fills every
  // axis.
  pl.SetCount(5);
  EXPECT_EQ(pl.Capacity(), 128);
  for (int i = 0; i < 5; ++i)
    for (int a = 0; a < 4; ++a) EXPECT_EQ(pl.GetVertex(i)[a], 0.0);

  // Past the capacity it grows by (value div 128) * 128 + 128 over the old one.
  pl.SetCount(200);
  // From capacity 128, a count of 200 adds (200 div 128) * 128 + 128 = 256, giving 384.
  EXPECT_EQ(pl.Capacity(), 384);

  // Shrinking keeps the storage; growing again must not bring old values back.
  const double v[4] = {1, 2, 3, 4};
  pl.SetVertex(150, v);
  // The shrink keeps capacity 384, and regrowing zeroes vertex 150 rather than exposing the 3
  // written there.
  pl.SetCount(100);
  EXPECT_EQ(pl.Capacity(), 384);
  pl.SetCount(200);
  EXPECT_EQ(pl.GetVertex(150)[2], 0.0);
}

TEST(Pline, ClearReleasesStorage) {
  TPline pl(2);
  pl.AddVertex({1, 2});
  // Unlike a shrink, `Clear` drops the storage to capacity 0.
  pl.Clear();
  EXPECT_EQ(pl.Count(), 0);
  EXPECT_EQ(pl.Capacity(), 0);
  EXPECT_EQ(ErrorOf([&] { pl.GetVertex(0); }), "TPline.GetVertex: Index out of bounds");
  // Usable again afterwards.
  EXPECT_EQ(pl.AddVertex({3, 4}), 0);
  EXPECT_EQ(pl.GetVertex(0)[1], 4.0);
}

TEST(Pline, MisuseThrowsAndLeavesThePolylineAsItWas) {
  struct Row {
    const char* name;
    std::function<void(TPline&)> act;
    const char* message;
  };
  const double v[2] = {9, 9};
  const Row rows[] = {
      {"get -1", [](TPline& p) { p.GetVertex(-1); }, "TPline.GetVertex: Index out of bounds"},
      {"get count", [](TPline& p) { p.GetVertex(p.Count()); }, "TPline.GetVertex: Index out of bounds"},
      {"set count", [&](TPline& p) { p.SetVertex(p.Count(), v); }, "TPline.SetVertex: Index out of bounds"},
      {"set -1", [&](TPline& p) { p.SetVertex(-1, v); }, "TPline.SetVertex: Index out of bounds"},
      {"count -1", [](TPline& p) { p.SetCount(-1); }, "TPline.SetCount: Index out of bounds"},
      {"count huge", [](TPline& p) { p.SetCount(TPline::kMaxVertices + 1); },
       "TPline.SetCount: Index out of bounds"},
      {"capacity below count", [](TPline& p) { p.SetCapacity(2); }, "TPline.SetCapacity: Index out of bounds"},
      {"capacity huge", [](TPline& p) { p.SetCapacity(TPline::kMaxVertices + 1); },
       "TPline.SetCapacity: Index out of bounds"},
      {"grow below count", [](TPline& p) { p.Grow(-127); }, "TPline.SetCapacity: Index out of bounds"},
      {"too few values", [](TPline& p) { p.AddVertex({1.0}); }, "TPline.AddVertex: wrong number of values"},
      {"too many values", [](TPline& p) { p.AddVertex({1.0, 2.0, 3.0}); },
       "TPline.AddVertex: wrong number of values"},
  };
  for (const Row& r : rows) {
    TPline pl(2);
    pl.AddVertex({1, 2});
    pl.AddVertex({3, 4});
    pl.AddVertex({5, 6});
    EXPECT_EQ(ErrorOf([&] { r.act(pl); }), r.message) << r.name;
    EXPECT_EQ(pl.Count(), 3) << r.name;
    EXPECT_EQ(pl.Capacity(), 128) << r.name;
    EXPECT_EQ(Axis(pl, 1), (std::vector<double>{2, 4, 6})) << r.name;
  }
  // A polyline needs at least one axis.
  EXPECT_THROW(TPline(0), EPlineError);
}

TEST(Pline, LastVertexIsReachable) {
  TPline pl(2);
  pl.AddVertex({1, 2});
  pl.AddVertex({7, 8});
  EXPECT_EQ(pl.GetVertex(pl.Count() - 1)[0], 7.0);
}

TEST(Pline, AddingOwnVertexWhileGrowingCopiesItFirst) {
  TPline pl(3);
  // Filling exactly to capacity forces the next `Add` to reallocate.
  for (int i = 0; i < 128; ++i) pl.AddVertex({double(i) + 0.5, 1.0, 2.0});
  ASSERT_EQ(pl.Count(), pl.Capacity());
  // The pointer goes stale when the storage moves; the append must not read it.
  EXPECT_EQ(pl.Add(pl.GetVertex(3)), 128);
  EXPECT_EQ(pl.GetVertex(128)[0], 3.5);
  EXPECT_EQ(pl.GetVertex(128)[2], 2.0);
}

TEST(Pline, CopiesAreIndependentAndMovedFromIsEmpty) {
  TPline a(2);
  a.AddVertex({1, 2});
  // A copy owns its own storage, and a move leaves the source empty and still usable.
  TPline b = a;
  b.GetVertex(0)[0] = 5;
  EXPECT_EQ(a.GetVertex(0)[0], 1.0);
  TPline c = std::move(a);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(a.Count(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_THROW(a.GetVertex(0), EPlineError);
  EXPECT_EQ(a.AddVertex({3, 3}), 0);
}

TEST(Pline, SortByAxisAscendingDescendingAndFlagResets) {
  TPline pl(2);
  for (auto [x, y] : {std::pair{3.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {1.0, 5.0}}) pl.AddVertex({x, y});

  // `{1.0}` selects the first axis (x). Equal keys here are the two vertices with x 1.
  pl.Sort(CompareByAxis, {1.0});
  EXPECT_EQ(Axis(pl, 0), (std::vector<double>{1, 1, 2, 3}));
  // Whole vertices move: the y of (1, 5) travelled with it.
  auto ys = Axis(pl, 1);
  EXPECT_EQ(std::count(ys.begin(), ys.end(), 5.0), 1);
  EXPECT_EQ(pl.GetVertex(2)[1], 0.0);

  pl.SetDescendantSort(true);
  pl.Sort(CompareByAxis, {1.0});
  EXPECT_EQ(Axis(pl, 0), (std::vector<double>{3, 2, 1, 1}));

  pl.Sort(CompareByAxis, {1.0});  // the flag held for one sort only
  EXPECT_EQ(Axis(pl, 0), (std::vector<double>{1, 1, 2, 3}));
}

TEST(Pline, SortMatchesReferenceOnRandomData) {
  std::mt19937 rng(7);
  // Keys from 0 to 20 over up to 300 vertices give many ties. Only the key order is checked, not
  // where equal keys end up.
  std::uniform_int_distribution<int> d(0, 20);  // many ties
  for (bool descending : {false, true}) {
    for (int n : {1, 2, 3, 17, 300}) {
      TPline pl(4);
      std::vector<std::vector<double>> ref;
      for (int i = 0; i < n; ++i) {
        std::vector<double> v{double(i), 0, double(d(rng)), -double(i)};
        pl.AddVertex(v);
        ref.push_back(v);
      }
      pl.SetDescendantSort(descending);
      // `{3.0}` sorts by the third axis, index 2, which holds the random key.
      pl.Sort(CompareByAxis, {3.0});
      std::vector<double> keys = Axis(pl, 2), expect;
      for (auto& v : ref) expect.push_back(v[2]);
      std::sort(expect.begin(), expect.end());
      if (descending) std::reverse(expect.begin(), expect.end());
      EXPECT_EQ(keys, expect) << n;
      // Each vertex is still whole: axis 4 is minus axis 1.
      for (int i = 0; i < n; ++i) ASSERT_EQ(pl.GetVertex(i)[3], -pl.GetVertex(i)[0]);
    }
  }
}

// Counts comparison calls, so a sort of an empty polyline can be shown to make none.
int gCompareCalls = 0;
int CountingCompare(std::span<const double> a, std::span<const double> b, std::span<const double> p) {
  ++gCompareCalls;
  return CompareByAxis(a, b, p);
}
// Throws from inside the sort, to check what survives a failed comparison.
int ThrowingCompare(std::span<const double>, std::span<const double>, std::span<const double>) {
  throw EPlineError("compare failed");
}

TEST(Pline, SortEdgeCases) {
  TPline empty(2);
  gCompareCalls = 0;
  empty.Sort(CountingCompare, {1.0});
  EXPECT_EQ(gCompareCalls, 0);

  // A failing comparison still clears the descending flag.
  TPline pl(2);
  for (double x : {2.0, 1.0, 3.0}) pl.AddVertex({x, 0});
  pl.SetDescendantSort(true);
  EXPECT_THROW(pl.Sort(ThrowingCompare, {1.0}), EPlineError);
  // Ascending again, although the previous sort asked for descending.
  pl.Sort(CompareByAxis, {1.0});
  EXPECT_EQ(Axis(pl, 0), (std::vector<double>{1, 2, 3}));

  // Bad axis arguments are refused instead of reading outside the vertex.
  for (double axis : {0.0, 3.0, -1.0, std::nan("")})
    EXPECT_THROW(pl.Sort(CompareByAxis, {axis}), EPlineError) << axis;
  // A missing axis parameter throws as well.
  EXPECT_THROW(pl.Sort(CompareByAxis, std::span<const double>()), EPlineError);
}

TEST(Pline, SortWithNanStaysInsideTheList) {
  // NaN compares as "less" with everything, which is no order at all; the scan
  // must still stay inside the list and keep every vertex.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TPline pl(2);
  for (double x : {nan, 4.0, nan, 1.0, nan, nan, 2.0}) pl.AddVertex({x, 1});
  // Sorts both ways, since either scan direction could run past the list.
  pl.Sort(CompareByAxis, {1.0});
  pl.SetDescendantSort(true);
  pl.Sort(CompareByAxis, {1.0});
  auto xs = Axis(pl, 0);
  EXPECT_EQ(std::count_if(xs.begin(), xs.end(), [](double v) { return std::isnan(v); }), 4);
  for (double v : {1.0, 2.0, 4.0}) EXPECT_EQ(std::count(xs.begin(), xs.end(), v), 1);
}

}  // namespace
