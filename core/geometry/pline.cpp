/*
 * Implements TPline's flat vertex storage and its in-place sort. Each vertex takes Dimension()
 * consecutive doubles in fData, so vertices are moved with memcpy or memmove of Dimension()
 * doubles. Capacity changes go through SetCapacity, which reallocates to exactly the requested
 * size; Grow, SetCount, Add and Clear all reach it. Sort wraps the recursive QuickSort, which
 * shares one pivot buffer and one swap buffer across all levels. CompareByAxis is a stock
 * comparison for it.
 */
#include "core/geometry/pline.h"

#include <algorithm>
#include <cstring>

#include "core/base/numeric.h"

int CompareByAxis(std::span<const double> v1, std::span<const double> v2, std::span<const double> params) {
  if (params.empty()) throw EPlineError("CompareByAxis: no axis given");
  // The axis arrives as a double and is rounded, so params {2.0} compares the second coordinate,
  // element 1.
  const int axis = Round(params[0]);
  if (axis < 1 || static_cast<size_t>(axis) > v1.size() || static_cast<size_t>(axis) > v2.size())
    throw EPlineError("CompareByAxis: axis out of range");
  const double a = v1[axis - 1];
  const double b = v2[axis - 1];
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

TPline::TPline(int dimension) : fDimension(dimension) {
  if (dimension < 1) throw EPlineError("TPline.Create: dimension must be at least 1");
}

TPline::TPline(TPline&& o) noexcept
    : Tag(o.Tag), fDimension(o.fDimension), fCount(o.fCount), fCapacity(o.fCapacity),
      fDescendantSort(o.fDescendantSort), fData(std::move(o.fData)) {
  // The source keeps its dimension, and its count is reset to match its now empty storage.
  o.fCount = 0;
  o.fCapacity = 0;
  o.fData.clear();
}

TPline& TPline::operator=(TPline&& o) noexcept {
  if (this != &o) {
    Tag = o.Tag;
    fDimension = o.fDimension;
    fCount = o.fCount;
    fCapacity = o.fCapacity;
    fDescendantSort = o.fDescendantSort;
    fData = std::move(o.fData);
    o.fCount = 0;
    o.fCapacity = 0;
    o.fData.clear();
  }
  return *this;
}

void TPline::SetCapacity(int value) {
  if (value < fCount || value > kMaxVertices) throw EPlineError("TPline.SetCapacity: Index out of bounds");
  if (value == fCapacity) return;
  if (value == 0) {
    // Swapping with an empty vector releases the block, which clear() would keep.
    std::vector<double>().swap(fData);
  } else {
    // A fresh block of exactly the new size, so a smaller capacity really
    // gives memory back; the vertices in use are copied over.
    std::vector<double> data(static_cast<size_t>(value) * fDimension);
    std::copy_n(fData.data(), static_cast<size_t>(fCount) * fDimension, data.data());
    fData.swap(data);
  }
  fCapacity = value;
}

void TPline::Grow(int n) {
  // Summed in 64 bits so a large n cannot wrap before the range check.
  const int64_t target = int64_t(fCapacity) + n;
  if (target < fCount || target > kMaxVertices) throw EPlineError("TPline.SetCapacity: Index out of bounds");
  SetCapacity(static_cast<int>(target));
}

void TPline::SetCount(int value) {
  if (value < 0 || value > kMaxVertices) throw EPlineError("TPline.SetCount: Index out of bounds");
  // The increase is added to the current capacity: from capacity 0, SetCount(300) grows by
  // 2*128+128 = 384, to 384 vertices.
  if (value > fCapacity) Grow((value / kGrowBy) * kGrowBy + kGrowBy);
  // Slots above the count may hold values from an earlier, larger count, so new vertices are
  // zeroed explicitly.
  if (value > fCount)
    std::fill(fData.begin() + static_cast<ptrdiff_t>(fCount) * fDimension,
              fData.begin() + static_cast<ptrdiff_t>(value) * fDimension, 0.0);
  fCount = value;
}

void TPline::Clear() {
  fCount = 0;
  SetCapacity(0);
}

int TPline::Add(const double* item) {
  if (fCount == fCapacity) {
    // Growing moves the storage, and `item` may point into it: copy it first.
    const std::vector<double> copy(item, item + fDimension);
    Grow(kGrowBy);
    std::copy_n(copy.data(), fDimension, fData.data() + static_cast<size_t>(fCount) * fDimension);
  } else {
    // memmove rather than memcpy, because item may point into this storage.
    std::memmove(fData.data() + static_cast<size_t>(fCount) * fDimension, item, sizeof(double) * fDimension);
  }
  // Returns the index the vertex was stored at, then counts it.
  return fCount++;
}

int TPline::AddVertex(std::span<const double> values) {
  if (values.size() != static_cast<size_t>(fDimension))
    throw EPlineError("TPline.AddVertex: wrong number of values");
  return Add(values.data());
}

double* TPline::GetVertex(int index) {
  if (index < 0 || index >= fCount) throw EPlineError("TPline.GetVertex: Index out of bounds");
  return fData.data() + static_cast<size_t>(index) * fDimension;
}

const double* TPline::GetVertex(int index) const {
  if (index < 0 || index >= fCount) throw EPlineError("TPline.GetVertex: Index out of bounds");
  return fData.data() + static_cast<size_t>(index) * fDimension;
}

void TPline::SetVertex(int index, const double* item) {
  if (index < 0 || index >= fCount) throw EPlineError("TPline.SetVertex: Index out of bounds");
  std::memmove(fData.data() + static_cast<size_t>(index) * fDimension, item, sizeof(double) * fDimension);
}

void TPline::Sort(TSortCompare compare, std::span<const double> params) {
  // The descending flag holds for this one sort only, whatever happens in it.
  struct TResetFlag {
    bool& flag;
    ~TResetFlag() { flag = false; }
  } reset{fDescendantSort};
  // Nothing to sort; the guard still clears the flag.
  if (fData.empty() || fCount == 0) return;
  // Multiplying each comparison result by -1 reverses the order without a second comparison
  // function.
  const int dir = fDescendantSort ? -1 : 1;
  // One pivot buffer and one swap buffer serve every recursion level.
  std::vector<double> pivot(fDimension), swapBuf(fDimension);
  QuickSort(0, fCount - 1, compare, params, dir, pivot, swapBuf);
}

void TPline::QuickSort(int l, int r, TSortCompare compare, std::span<const double> params, int dir,
                       std::vector<double>& pivot, std::vector<double>& swapBuf) {
  const std::span<const double> p(pivot.data(), pivot.size());
  const size_t bytes = sizeof(double) * fDimension;
  int i;
  // Only the left part recurses; the right part is handled by looping again with l = i, which
  // saves one call per partition.
  do {
    i = l;
    int j = r;
    std::memcpy(pivot.data(), VertexSpan((l + r) >> 1).data(), bytes);  // a copy, not a reference
    do {
      // The bounds on i and j only matter for a comparison that is not a
      // consistent order (e.g. NaN coordinates): they keep the scan inside.
      while (i < r && compare(VertexSpan(i), p, params) * dir < 0) ++i;
      while (j > l && compare(VertexSpan(j), p, params) * dir > 0) --j;
      if (i <= j) {
        if (i != j) {
          double* vi = fData.data() + static_cast<size_t>(i) * fDimension;
          double* vj = fData.data() + static_cast<size_t>(j) * fDimension;
          std::memcpy(swapBuf.data(), vi, bytes);
          std::memcpy(vi, vj, bytes);
          std::memcpy(vj, swapBuf.data(), bytes);
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j, compare, params, dir, pivot, swapBuf);
    l = i;
  } while (i < r);
}
