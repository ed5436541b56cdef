#include <gtest/gtest.h>

#include <cmath>

#include "core/base/binstream.h"
#include "core/base/numeric.h"

namespace {

TEST(BinStream, RoundTripsEveryType) {
  TBinWriter w;
  w.WriteInt32(-5);
  w.WriteInt64(0x123456789ABCDEFLL);
  w.WriteDouble(-2.5);
  w.WriteSingle(1.25f);
  w.WriteStr(QString::fromUtf8("Ученик"));
  w.WriteUtf16("ALW");
  w.WriteBool(true);
  w.WriteUInt16(0xBEEF);
  // Little-endian on disk.
  EXPECT_EQ(w.Bytes().left(4), QByteArray("\xFB\xFF\xFF\xFF", 4));

  TBinReader r(w.Bytes());
  EXPECT_EQ(r.ReadInt32(), -5);
  EXPECT_EQ(r.ReadInt64(), 0x123456789ABCDEFLL);
  EXPECT_EQ(r.ReadDouble(), -2.5);
  EXPECT_EQ(r.ReadSingle(), 1.25f);
  EXPECT_EQ(r.ReadStr(), QString::fromUtf8("Ученик"));
  EXPECT_EQ(r.ReadUtf16(3), "ALW");
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadUInt16(), 0xBEEF);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.ReadUInt8(), EStreamError);
}

TEST(BinStream, LyingCountsFailBeforeAllocating) {
  struct Row {
    const char* name;
    QByteArray bytes;
  };
  const Row rows[] = {
      {"string count 2^31-1", QByteArray("\xFF\xFF\xFF\x7F", 4)},
      {"negative string count", QByteArray("\xFF\xFF\xFF\xFF", 4)},
      {"count larger than data", QByteArray("\x10\x00\x00\x00" "ab", 6)},
      {"truncated count", QByteArray("\x01\x00", 2)},
  };
  for (const Row& row : rows) {
    TBinReader r(row.bytes);
    EXPECT_THROW(r.ReadStr(), EStreamError) << row.name;
    TBinReader c(row.bytes);
    EXPECT_THROW(c.ReadCount(1000, 4), EStreamError) << row.name;
  }
  TBinReader r(QByteArray(8, '\0'));
  EXPECT_THROW(r.ReadByteArray(9), EStreamError);
  EXPECT_THROW(r.Seek(9), EStreamError);
  EXPECT_THROW(r.Skip(-1), EStreamError);
}

// A reader holding only the first bytes of a larger whole asks for exactly
// as much more as a read claims, while a claim past the whole fails as it
// would with everything held: the caller never reads what nothing claims.
TEST(BinStream, AWindowAsksForWhatAReadClaimsAndNoMore) {
  TBinWriter w;
  w.WriteInt32(1000);  // a string of 1000 units: 2004 bytes in all
  for (int i = 0; i < 1000; ++i) w.WriteUInt16(static_cast<uint16_t>(u'я'));
  const QByteArray& bytes = w.Bytes();
  const struct {
    int64_t whole;
    int64_t needed;  // -1: the read fails outright
  } cases[] = {{2004, 2004}, {5000, 2004}, {2003, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole);
    TBinReader in(bytes.constData(), 16, c.whole);
    try {
      in.ReadStr();
      ADD_FAILURE() << "read past the bytes held";
    } catch (const EStreamNeedsMore& more) {
      EXPECT_EQ(more.Needed(), c.needed);
    } catch (const EStreamError&) {
      EXPECT_EQ(c.needed, -1);
    }
  }
  // Counts are judged against the whole, held or not.
  TBinWriter counts;
  counts.WriteInt32(100);
  TBinReader held(counts.Bytes().constData(), 4, 4 + 100 * 8);
  EXPECT_EQ(held.ReadCount(1000, 8), 100);
  TBinReader short_(counts.Bytes().constData(), 4, 4 + 100 * 8 - 1);
  EXPECT_THROW(short_.ReadCount(1000, 8), EStreamError);
  TBinReader all(bytes.constData(), bytes.size(), bytes.size());
  EXPECT_EQ(all.ReadStr().size(), 1000);
}

TEST(Numeric, RoundHalfToEvenAndTrunc) {
  struct Row {
    double v;
    int round;
    int trunc;
  };
  const Row rows[] = {{0.5, 0, 0},   {1.5, 2, 1},    {2.5, 2, 2},      {-0.5, 0, 0},
                      {-1.5, -2, -1}, {-2.7, -3, -2}, {2.4999, 2, 2},   {1e20, INT32_MAX, INT32_MAX},
                      {NAN, 0, 0},   {-1e20, INT32_MIN, INT32_MIN}};
  for (const Row& r : rows) {
    EXPECT_EQ(Round(r.v), r.round) << r.v;
    EXPECT_EQ(Trunc(r.v), r.trunc) << r.v;
  }
  // 35 mm at 200 dpi: 275.59 -> 276 rounded, 275 truncated.
  EXPECT_EQ(MmToPxRound(35, 200), 276);
  EXPECT_EQ(MmToPxTrunc(35, 200), 275);
}

}  // namespace
