/*
 * Reads, writes and lays out layout templates. ReadFromFile loads the whole file into memory.
 * ReadFromBytes reads it into a fresh template through ReadBody and takes that template over only
 * when every field was read, so a damaged file leaves this one as it was. ReadBody decodes the
 * versioned, scrambled layout and ends with RecalcAllCurves, which retraces the tracks and fills
 * FrCoord level by level through SetFramePlaces and PlaceAlongTrack. PlaceHalfSize turns a FrCoord
 * row into a box on the canvas, so its result depends on the canvas size and the paper set before.
 */
#include "core/frames/albo_maket.h"

#include <cerrno>
#include <cmath>
#include <exception>
#include <new>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/strconv.h"
#include "core/base/sysreason.h"
#include "core/base/textcodec.h"
#include "core/frames/frame_stream.h"
#include "core/frames/template_writer.h"
#include "core/image/image_error.h"

// ---- Scrambled strings ----

void WriteShiftedStr(TBinWriter& out, const QString& s) {
  out.WriteInt32(static_cast<int32_t>(s.size()));
  // The addition wraps within 16 bits, so a character code of 0xFFFF is stored as 10. The count
  // written before it is in UTF-16 units, not bytes.
  for (QChar c : s) out.WriteUInt16(static_cast<uint16_t>(c.unicode() + kShiftedStrKey));
}

void ReadShiftedStr(int version, TBinReader& in, QString& s) {
  s.clear();
  // At the end of the data s stays empty instead of the read throwing.
  if (in.AtEnd()) return;
  const int32_t n = in.ReadInt32();
  if (n <= 0) return;
  if (version == 0) {
    // Version 0 stores one byte per character. Each byte is shifted back within 8 bits, so a
    // stored 5 becomes 250, before the Windows-1251 decode.
    QByteArray bytes = in.ReadByteArray(n);
    for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) - kShiftedStrKey);
    s = DecodeCp1251(bytes);
  } else if (version == 1 || version == 2) {
    // The n units (2 bytes each) must be there before the resize, so a huge count throws instead
    // of allocating.
    in.Require(int64_t(n) * 2, "a string");
    s.resize(n);
    for (int32_t i = 0; i < n; ++i) s[i] = QChar(static_cast<char16_t>(in.ReadUInt16() - kShiftedStrKey));
  } else {
    throw EStreamError("unknown template version");
  }
}

// ---- Template ----

TAlboMaket::TAlboMaket() {
  Icon_Small.SetSize(MaketIconWidth, MaketIconHeight);
  Icon_Small.Clear(0x00C0C0C0);
}

void TAlboMaket::SetSize(int width, int height) {
  // An unchanged size skips the retrace. FrCoord is not touched here; it keeps the old places
  // until RecalcAllCurves runs.
  if (width == aWidth && height == aHeight) return;
  aWidth = width;
  aHeight = height;
  for (TCurveObject& t : Track) t.SetSize(width, height);
}

void TAlboMaket::Clear() {
  Info.clear();
  Icon_Small.Clear(0xFFFFFFFF);
  PaperOrientation = TPaperOrientation::poLandScape;
  Track.clear();
  // Sizes and counts become zero here; ReadFromBytes puts the defaults back after it calls Clear.
  FrameSizes.fill(0);
  FrameCounts.fill(0);
  for (QString& n : FramesFileName) n.clear();
  GroundBMP.Delete();
  FrCoord.Clear();
  FileName.clear();
}

// The track is built at the current canvas size, so the canvas size must be set before tracks are
// added.
void TAlboMaket::AddTrack(TPline knots) { Track.push_back(TCurveObject::CreateDefined(std::move(knots), aWidth, aHeight)); }

int TAlboMaket::O2A_Number() const {
  // Column 3 of a row holds the kind, so the first row with a non-zero kind code answers; with no
  // places at all the result is -1.
  for (int i = 0; i < FrCoord.Count(); ++i)
    if (FrCoord.GetVertex(i)[3] != 0) return i;
  return -1;
}

bool TAlboMaket::ReadFromFile(const QString& fileName) {
  TReadFile f;
  QByteArray bytes;
  try {
    // An open or read failure is reported with the reader's own error text.
    if (!f.Open(fileName) || !f.ReadAll(bytes)) {
      LastError = fileName + QStringLiteral(": ") + f.ErrorString();
      return false;
    }
  } catch (const std::bad_alloc&) {
    LastError = fileName + QStringLiteral(": ") + SystemReasonText(ENOMEM);
    return false;
  }
  return ReadFromBytes(bytes, fileName);
}

bool TAlboMaket::ReadFromBytes(const QByteArray& bytes, const QString& fileName) {
  // Read into a fresh template that starts as Clear would leave this one, and
  // take it over only when the whole file was read.
  TAlboMaket t;
  // These are the fields Clear keeps. They are copied so that the fresh template ends as this one
  // would after Clear. The thumbnail keeps this one's size, but at least 1 x 1.
  t.Name = Name;
  t.FullFileName = FullFileName;
  t.PaperSize = PaperSize;
  t.GroundRotate = GroundRotate;
  t.aWidth = aWidth;
  t.aHeight = aHeight;
  t.Icon_Small.SetSize(std::max(Icon_Small.Width(), 1), std::max(Icon_Small.Height(), 1));
  t.Clear();
  // Clear zeroed sizes and counts. A version 0 file stores neither, so it keeps these defaults.
  t.FrameSizes = DefaultFrameSizes;
  t.FrameCounts = DefaultFrameCounts;
  try {
    TBinReader in(bytes);
    t.ReadBody(in, fileName);
  } catch (const std::exception& e) {
    LastError = QStringLiteral("damaged template file %1: %2").arg(fileName, QString::fromUtf8(e.what()));
    return false;
  }
  *this = std::move(t);
  LastError.clear();
  return true;
}

void TAlboMaket::ReadBody(TBinReader& in, const QString& fileName) {
  // Version detection: the first string read as 16-bit units holds the tag.
  int version = 0;
  bool tagged = false;
  if (in.AtEnd()) {
    Name = ExtractFileName(fileName);
  } else {
    // The first Int32 is either the byte count of a version 0 name or the unit count of the tag
    // string. A count of zero or less means an unnamed version 0 file.
    const int32_t n = in.ReadInt32();
    if (n <= 0) {
      Name = ExtractFileName(fileName);  // version 0, reading goes on after the count
    } else {
      QString first;
      // The units are read only when they fit. A version 0 name of n bytes, read as 2n bytes, may
      // not fit; then first stays empty and the file counts as untagged.
      if (int64_t(n) * 2 <= in.Remaining()) {
        first.resize(n);
        for (int32_t i = 0; i < n; ++i) first[i] = QChar(static_cast<char16_t>(in.ReadUInt16() - kShiftedStrKey));
      }
      const qsizetype a = first.indexOf(QStringLiteral("[VERSION]"));
      const qsizetype b = first.indexOf(QStringLiteral("[/VERSION]"));
      // "[VERSION]" is 9 characters long. For "[VERSION]2[/VERSION]", a is 0, b is 10 and mid(9,
      // 1) gives "2".
      if (a >= 0 && a < b) {
        const std::optional<int> v = ParseInt(first.mid(a + 9, b - a - 9));
        if (!v) throw EStreamError("version is not a number");
        if (*v < 0) throw EStreamError("negative version");
        if (*v > kMaketVersionMax) throw EStreamError("the file was made by a newer version of the program");
        version = *v;
        tagged = true;
        // A tag naming version 0 is followed by no Name, so the Name copied in ReadFromBytes
        // stays.
        if (version > 0) ReadShiftedStr(version, in, Name);
      }
      if (!tagged) {
        // With no tag, the first string was a version 0 name, so it is read again from the start
        // as bytes.
        in.Seek(0);
        ReadShiftedStr(0, in, Name);
      }
    }
  }

  // The second figure of each ReadCount is the fewest bytes one entry takes: 4 for a string's
  // count, 16 for an X, Y pair, and 6 for a track's knot count plus its level and kind bytes.
  const int32_t infoCount = in.ReadCount(kMaxMaketInfoLines, 4);
  for (int32_t i = 0; i < infoCount; ++i) {
    QString line;
    ReadShiftedStr(version, in, line);
    Info.append(line);
  }

  const int32_t trackCount = in.ReadCount(kMaxMaketTracks, version >= 1 ? 6 : 4);
  for (int32_t j = 0; j < trackCount; ++j) {
    const int32_t m = in.ReadCount(kMaxTrackKnots, 16);
    TPline knots(2);
    for (int32_t i = 0; i < m; ++i) {
      const double x = in.ReadDouble();
      const double y = in.ReadDouble();
      if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxKnotCoord || std::fabs(y) > kMaxKnotCoord)
        throw EStreamError("track point far outside the page");
      knots.AddVertex({x, y});
    }
    uint8_t level, kind;
    if (version >= 1) {
      level = in.ReadUInt8();
      kind = in.ReadUInt8();
      if (kind >= kCurveKindCount) throw EStreamError("unknown track kind");
    } else {
      // Version 0 stores no level or kind. The first track becomes level 0, every later one level
      // 1, and all get kind code 0.
      level = j == 0 ? 0 : 1;
      kind = 0;
    }
    // The track is built at the canvas size before its level and kind are set. Its places come
    // only from RecalcAllCurves at the end.
    AddTrack(std::move(knots));
    Track.back().SetLevel(level);
    Track.back().SetKind(static_cast<TCurveKind>(kind));
  }

  if (version == 0) {
    PaperOrientation = TPaperOrientation::poLandScape;
  } else {
    const uint8_t orientation = in.ReadUInt8();
    if (orientation > 1) throw EStreamError("unknown paper orientation");
    PaperOrientation = static_cast<TPaperOrientation>(orientation);
    const int32_t paper = in.ReadInt32();
    if (paper < 0 || paper >= PaperCount) throw EStreamError("unknown paper size");
    PaperSize = paper;
    // These are ten values in five width and height pairs: pairs 0 to 3 serve levels 0 to 3, and
    // pair 4 serves non-simple places (see PlaceHalfSize). A stored width of 40 gives a height of
    // 50.
    for (int i = 0; i < 10; ++i) {
      const int32_t mm = in.ReadInt32();
      if (mm < 0 || mm > kMaxFrameSizeMm) throw EStreamError("frame size out of range");
      FrameSizes[i] = mm;
    }
    // Every height is its width over 0.8, whatever height was stored.
    for (int i = 1; i < 10; i += 2) FrameSizes[i] = FrameSizes[i - 1] / 0.8;
    // There is one count per level, but RecalcAllCurves places only levels 0 to 2.
    for (int i = 0; i < 5; ++i) {
      const int32_t c = in.ReadInt32();
      if (c < 0 || c > kMaxFramesPerLevel) throw EStreamError("frame count out of range");
      FrameCounts[i] = c;
    }
  }

  if (version >= 2) {
    for (QString& name : FramesFileName) {
      QString s;
      ReadShiftedStr(version, in, s);
      name = SafeBareName(s);
    }
    ReadJPEGBlock(in, Icon_Small);
    ReadJPEGBlock(in, GroundBMP);
    GroundRotate = in.ReadUInt8();
  }

  FullFileName = fileName;
  FileName = ExtractFileName(fileName);
  // Files before version 2 store no thumbnail, so one is made here.
  if (version <= 1) MakeInstantIcon();
  // Places are laid out at the canvas size in effect now; a later SetSize needs RecalcAllCurves
  // again.
  RecalcAllCurves();
}

bool TAlboMaket::WriteToFile(const QString& fileName) {
  QByteArray bytes;
  try {
    // The file is always written as version 2, the newest this program reads. An exception while
    // encoding becomes LastError.
    bytes = MaketFileBytes(*this, 2);
  } catch (const std::exception& e) {
    LastError = QString::fromUtf8(e.what());
    return false;
  }
  QString error;
  // The file names change only after the save succeeded.
  if (!SaveFileAtomic(fileName, bytes, &error)) {
    LastError = error;
    return false;
  }
  FileName = ExtractFileName(fileName);
  FullFileName = fileName;
  LastError.clear();
  return true;
}

// ---- Placement of frames along the tracks ----

void TAlboMaket::RecalcCurve(int index) {
  if (index >= 0 && index < static_cast<int>(Track.size())) Track[index].Recalc();
}

void TAlboMaket::RecalcAllCurves() {
  FrCoord.Clear();
  for (TCurveObject& t : Track) t.Recalc();
  // FrameCounts[3] and [4] are not read here.
  for (int v = 0; v <= 2; ++v) SetFramePlaces(FrameCounts[v], v);
}

void TAlboMaket::SetFramePlaces(int framesCount, int level) {
  // Nothing is placed for a zero count, when there are no tracks, when no track has this level, or
  // when all of them have zero length.
  if (Track.empty() || framesCount == 0) return;
  framesCount = std::min(framesCount, kMaxFramesPerLevel);
  std::vector<int> tracks;
  for (int i = 0; i < static_cast<int>(Track.size()); ++i)
    if (Track[i].Level() == level) tracks.push_back(i);
  if (tracks.empty()) return;
  const size_t n = tracks.size();

  std::vector<double> len(n);
  double maxLen = 0;
  for (size_t i = 0; i < n; ++i) {
    len[i] = Track[tracks[i]].Length();
    maxLen = std::max(maxLen, len[i]);
  }
  if (maxLen == 0) return;

  // Ever finer steps until the level's tracks hold enough places: the step is
  // the longest track's length over k, for the first k that gives enough.
  // Only tracks other than the one-for-all track gain places as the step
  // shrinks; when none of them has a length, no step ever gives more, so one
  // pass decides. Otherwise the places grow without bound and the first k is
  // found by doubling and halving instead of trying every k (the one-for-all
  // track may be far longer than the others).
  std::vector<int64_t> places(n, 0);
  // With maxLen 100 and k 4 the step is 25. A track of 100 gets 100/25 + 1 = 5 places, one of 30
  // gets 2 (2.2 truncated), and a one-for-all track always gets 1.
  auto placesAt = [&](int64_t k) {
    const double step = maxLen / double(k);
    int64_t total = 0;
    for (size_t i = 0; i < n; ++i) {
      if (Track[tracks[i]].Kind() == TCurveKind::ckOneForAll) {
        places[i] = 1;
      } else {
        places[i] = Trunc(len[i] / step + 1);
        if (places[i] == 0) places[i] = 1;
      }
      total += places[i];
    }
    return total;
  };
  double growing = 0;
  for (size_t i = 0; i < n; ++i)
    if (Track[tracks[i]].Kind() != TCurveKind::ckOneForAll) growing = std::max(growing, len[i]);
  int64_t k = 1;
  // Take one simple track of length 120 and 4 frames. k values 1, 2 and 4 give 2, 3 and 5 places,
  // so hi is 4. lo starts at 3, which gives 120/40 + 1 = 4, so k is 3.
  if (growing > 0 && placesAt(1) < framesCount) {
    int64_t hi = 2;
    while (placesAt(hi) < framesCount) hi *= 2;
    int64_t lo = hi / 2 + 1;  // placesAt(hi / 2) was too few
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (placesAt(mid) >= framesCount)
        hi = mid;
      else
        lo = mid + 1;
    }
    k = lo;
  }
  // When some track can grow, sum is at least framesCount. Otherwise it may be smaller, and fewer
  // places are set.
  const int64_t sum = placesAt(k);

  // Spacing is the gap between neighbouring places, with both ends of the track holding one. -1
  // marks a track with one place or none.
  auto spacingOf = [&](size_t i) { return places[i] >= 2 ? len[i] / double(places[i] - 1) : -1.0; };
  std::vector<double> spacing(n);
  for (size_t i = 0; i < n; ++i) spacing[i] = spacingOf(i);

  // Give the excess back, always from the simple track whose frames sit closest.
  for (int64_t excess = sum - framesCount; excess > 0; --excess) {
    int best = -1;
    for (size_t i = 0; i < n; ++i) {
      if (Track[tracks[i]].Kind() != TCurveKind::ckSimple || !(spacing[i] > 0)) continue;
      if (best < 0 || spacing[i] <= spacing[best]) best = static_cast<int>(i);
    }
    if (best >= 0) {
      --places[best];
      spacing[best] = spacingOf(best);
      continue;
    }
    // When no simple track has a positive spacing left, the last simple track still holding a
    // place loses one. If there is none, the surplus stays placed.
    int last = -1;
    for (size_t i = 0; i < n; ++i)
      if (Track[tracks[i]].Kind() == TCurveKind::ckSimple && places[i] >= 1) last = static_cast<int>(i);
    if (last < 0) break;
    --places[last];
  }

  for (size_t i = 0; i < n; ++i) {
    const TCurveObject& t = Track[tracks[i]];
    if (places[i] <= 0) continue;
    // A single place sits at the middle point of the traced path, for example point 5 of 11.
    if (places[i] == 1) {
      if (t.count() == 0) continue;
      const QPoint p = t.CurvePath()[t.count() / 2];
      FrCoord.AddVertex({double(p.x()), double(p.y()), double(t.Level()), double(static_cast<int>(t.Kind()))});
    } else {
      PlaceAlongTrack(tracks[i], static_cast<int>(places[i]), spacing[i]);
    }
  }
}

void TAlboMaket::PlaceAlongTrack(int index, int places, double spacing) {
  const TCurveObject& t = Track[index];
  const std::vector<QPoint>& path = t.CurvePath();
  const int count = t.count();
  if (count == 0) return;
  const double level = t.Level();
  const double kind = static_cast<int>(t.Kind());
  auto addRow = [&](double x, double y) { FrCoord.AddVertex({x, y, level, kind}); };
  auto segLen = [&](int i) {
    const double dx = path[i].x() - path[i - 1].x(), dy = path[i].y() - path[i - 1].y();
    return std::sqrt(dx * dx + dy * dy);
  };

  // The first and last path points always get a place. The places - 2 between them lie at
  // multiples of spacing along the path.
  addRow(path[0].x(), path[0].y());
  if (count == 1 || spacing < 0) return;
  if (count > 2) {
    double target = spacing;
    double acc = 0;
    int i = 0;
    for (int f = 0; f < places - 2; ++f) {
      // The walk never passes the last point, also when rounding leaves acc a
      // hair short of the last target.
      while (acc < target && i < count - 1) {
        ++i;
        acc += segLen(i);
      }
      // i stays 0 only when the first target is not positive, that is, with spacing 0. Then the
      // place falls on the first point.
      if (i == 0) {
        addRow(path[0].x(), path[0].y());
      } else {
        // acc is the path length up to point i, so the place lies acc - target back from point i
        // toward point i - 1. A segment from (0,0) to (10,0) with acc 10 and target 7 gives r 0.3
        // and the point (7,0).
        const float back = static_cast<float>(acc - target);
        const float seg = static_cast<float>(segLen(i));
        const float px = float(path[i].x()), py = float(path[i].y());
        if (back == 0 || seg == 0) {
          addRow(px, py);
        } else {
          const float r = back / seg;
          addRow(px + (float(path[i - 1].x()) - px) * r, py + (float(path[i - 1].y()) - py) * r);
        }
      }
      target += spacing;
    }
  }
  addRow(path[count - 1].x(), path[count - 1].y());
}

void TAlboMaket::PlaceHalfSize(int row, int& hw, int& hh) const {
  hw = hh = 0;
  // An out-of-range row, paper index or level leaves both halves 0.
  if (row < 0 || row >= FrCoord.Count() || PaperSize < 0 || PaperSize >= PaperCount) return;
  const double* v = FrCoord.GetVertex(row);
  const int level = static_cast<int>(v[2]);
  int wi, hi;
  // Column 2 is the level and column 3 the kind. A place with a non-zero kind code uses the fifth
  // size pair, whatever its level.
  if (v[3] != 0) {
    wi = 8;
    hi = 9;
  } else {
    if (level < 0 || level > 3) return;
    wi = 2 * level;
    hi = 2 * level + 1;
  }
  // Sizes are rounded, scaled from paper to canvas and halved. In portrait, a frame 40 wide on
  // paper 200 wide with a 1000-pixel canvas spans 200 pixels, so hw is 100. Landscape divides by
  // the paper's height instead.
  const double w = Round(FrameSizes[wi]);
  const double h = Round(FrameSizes[hi]);
  const double pw = PaperSizes[PaperSize].Width;
  const double ph = PaperSizes[PaperSize].Height;
  if (PaperOrientation == TPaperOrientation::poPortrait) {
    hw = Trunc(w / pw * aWidth) / 2;
    hh = Trunc(h / ph * aHeight) / 2;
  } else {
    hw = Trunc(w / ph * aWidth) / 2;
    hh = Trunc(h / pw * aHeight) / 2;
  }
}
