#pragma once
// TPline: a growable list of vertices of a fixed dimension, each vertex a run of
// doubles. It carries template track knots (x, y), frame places (x, y, level,
// kind), the caption centres of the frame catalogue and small scratch lists of
// the geometry helpers.
//
// Storage is one contiguous block of Capacity() x Dimension() doubles; vertex i
// starts at double i * Dimension(). The capacity grows 128 vertices at a time
// when appending, so a pointer from GetVertex stays valid until the next change
// of capacity (an append that grows, Clear, writing Capacity or Count).
//
// Misuse (an index out of range, a capacity below the count, a wrong number of
// values) throws EPlineError and leaves the polyline as it was.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <vector>

class EPlineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sort comparison: negative when v1 sorts before v2, 0 when equal, positive
// when after. Both vertices are spans of Dimension() doubles; `params` is passed
// through unchanged from the Sort call.
using TSortCompare = int (*)(std::span<const double> v1, std::span<const double> v2,
                             std::span<const double> params);

// Orders vertices by one axis; params[0] holds the 1-based axis number as a
// double (rounded to the nearest integer). Throws EPlineError when params is
// empty or the axis is not one of the vertex's axes.
int CompareByAxis(std::span<const double> v1, std::span<const double> v2, std::span<const double> params);

class TPline {
 public:
  // The largest count and capacity (in vertices) a polyline accepts.
  static constexpr int kMaxVertices = 268435454;
  // How many vertices an append adds to the storage when it is full.
  static constexpr int kGrowBy = 128;

  // An empty polyline: count 0, capacity 0, no storage. A dimension below 1
  // throws EPlineError.
  explicit TPline(int dimension);
  TPline(const TPline&) = default;
  TPline& operator=(const TPline&) = default;
  // A moved-from polyline is empty (count and capacity 0), with its dimension.
  TPline(TPline&& o) noexcept;
  TPline& operator=(TPline&& o) noexcept;

  int Dimension() const { return fDimension; }
  int Count() const { return fCount; }
  int Capacity() const { return fCapacity; }

  // A count outside 0..kMaxVertices throws. Growing past the capacity raises it
  // by (value div 128) * 128 + 128; new vertices are all zeros.
  void SetCount(int value);
  // A value below the count or above kMaxVertices throws. Keeps the vertices.
  void SetCapacity(int value);
  // Raises the capacity by n vertices.
  void Grow(int n);

  // Count 0 and capacity 0: the storage is released.
  void Clear();

  // Appends a copy of the Dimension() doubles at `item` (which may point into
  // this polyline's own storage) and returns the new vertex's index.
  int Add(const double* item);
  // Appends the given values; exactly Dimension() values are required.
  int AddVertex(std::span<const double> values);
  int AddVertex(std::initializer_list<double> values) {
    return AddVertex(std::span<const double>(values.begin(), values.size()));
  }

  // The first double of vertex `index`; an index outside 0..Count()-1 throws.
  double* GetVertex(int index);
  const double* GetVertex(int index) const;
  // Copies Dimension() doubles from `item` over vertex `index`.
  void SetVertex(int index, const double* item);

  // Sorts the vertices in place with a quicksort (not stable). When
  // SetDescendantSort(true) was called before, this sort runs descending; the
  // flag is cleared when the sort ends, also when `compare` throws.
  void Sort(TSortCompare compare, std::span<const double> params);
  void Sort(TSortCompare compare, std::initializer_list<double> params) {
    Sort(compare, std::span<const double>(params.begin(), params.size()));
  }
  void SetDescendantSort(bool v) { fDescendantSort = v; }

  // Free for the owner.
  int Tag = 0;

 private:
  std::span<const double> VertexSpan(int index) const {
    return {fData.data() + static_cast<size_t>(index) * fDimension, static_cast<size_t>(fDimension)};
  }
  void QuickSort(int l, int r, TSortCompare compare, std::span<const double> params, int dir,
                 std::vector<double>& pivot, std::vector<double>& swapBuf);

  int fDimension;
  int fCount = 0;
  int fCapacity = 0;
  bool fDescendantSort = false;
  std::vector<double> fData;  // fCapacity * fDimension doubles
};
