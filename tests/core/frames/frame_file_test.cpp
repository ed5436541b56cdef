// Frame files: both forms through our writer, the head read of the catalogue,
// caption centres, icons, and damaged files.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "core/base/textcodec.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "core/frames/bmp_stream.h"
#include "core/frames/frame_stream.h"
#include "core/frames/frame_writer.h"
#include "core/settings/appconsts.h"
#include "frame_fixtures.h"
#include "tests/support/test_env.h"

namespace {

QString WriteTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// The three pictures of an old-form file without its text.
QByteArray LegacyPictures(const TAlboFrame& f) {
  TBinWriter w;
  WriteMaskBMP(w, f.MaskBMP);
  WriteBitmapBMP(w, f.Icon, 24);
  WriteBitmapBMP(w, f.Frame, 32);
  return w.Bytes();
}

// Offset of the first byte after the head (name, rectangle, face) of a
// current-form file without previews.
constexpr int kMagicAndVersion = 38 + 4;

}  // namespace

TEST(FrameFile, EveryVersionReadsBack) {
  const TAlboFrame src = fixtures::SmallFrame();
  for (int version = kFrameVersionMin; version <= kFrameVersionMax; ++version) {
    SCOPED_TRACE(version);
    TAlboFrame f;
    ASSERT_TRUE(f.ReadFromBytes(FrameFileBytes(src, version), QStringLiteral("/data/Additions/oval.alf")))
        << f.LastError.toStdString();
    EXPECT_EQ(f.Name, src.Name);
    EXPECT_EQ(f.Info, src.Info);
    EXPECT_EQ(f.Frame, src.Frame);
    EXPECT_EQ(f.MaskBMP, src.MaskBMP);
    EXPECT_EQ(f.Icon.Width(), 8);
    EXPECT_EQ(f.TextRect, src.TextRect);
    EXPECT_EQ(f.FileName, QStringLiteral("oval.alf"));
    EXPECT_EQ(f.FullFileName, QStringLiteral("/data/Additions/oval.alf"));
    if (version >= 4) {
      EXPECT_EQ(f.FaceScale, 0.6);
      EXPECT_EQ(f.FaceShiftX, 0.1);
      EXPECT_EQ(f.FaceShiftY, -0.25);
    } else {
      EXPECT_EQ(f.FaceScale, 1);
      EXPECT_EQ(f.FaceShiftX, 0);
      EXPECT_EQ(f.FaceShiftY, 0);
    }
    // Icons are built by the read.
    EXPECT_EQ(f.IconSmall.Width(), FrameIconSize);
    EXPECT_EQ(f.IconSmallBMP.Width(), FrameIconBMPSize);
    EXPECT_EQ(f.IconLarge.Height(), FramePreviewHeight);
    EXPECT_EQ(f.IconLargeBMP.Width(), f.IconLarge.Width());
  }
}

TEST(FrameFile, WriteToFileAndReadFromFile) {
  QTemporaryDir dir;
  TAlboFrame src = fixtures::SmallFrame();
  const QString path = dir.filePath(QStringLiteral("Рамка.alf"));
  ASSERT_TRUE(src.WriteToFile(path));
  TAlboFrame f;
  ASSERT_TRUE(f.ReadFromFile(path));
  EXPECT_EQ(f.Frame, src.Frame);
  EXPECT_EQ(f.FileName, QStringLiteral("Рамка.alf"));
  TBitmap32 preview, maskPreview;
  double scale = 0, x = 0, y = 0;
  EXPECT_TRUE(f.ReadIconFromFile(path, preview, maskPreview, scale, x, y));
  EXPECT_EQ(scale, 0.6);
  EXPECT_EQ(preview.Height(), FramePreviewHeight);

  TAlboFrame g;
  EXPECT_FALSE(g.ReadFromFile(QString()));
  EXPECT_FALSE(g.ReadFromFile(dir.filePath(QStringLiteral("missing.alf"))));
  EXPECT_FALSE(g.LastError.isEmpty());
}

// The head read from a file reads a first piece of it, and more while the
// head goes on past that: it gives what the head read of the whole file's
// bytes gives, for a small head, one larger than the first piece, and one
// cut short inside its second preview.
TEST(FrameFile, HeadReadFromAFileAsFromItsBytes) {
  QTemporaryDir dir;
  TAlboFrame noisy = fixtures::SmallFrame(400, 500);
  uint32_t seed = 7;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 400; ++x) {
      seed = seed * 1664525u + 1013904223u;
      noisy.Frame.SetPixel(x, y, seed);
      noisy.MaskBMP.SetValue(x, y, uint8_t(seed >> 8));
    }
  const QByteArray large = FrameFileBytes(noisy, 4);
  TBinReader in(large);
  in.Skip(kMagicAndVersion);
  in.Skip(ScanPNG(in).length);
  const qsizetype previewsEnd = qsizetype(in.Position() + ScanPNG(in).length);
  ASSERT_GT(previewsEnd, 128 * 1024) << "the head must go on past the first piece read";
  struct Case {
    const char* what;
    QByteArray bytes;
    bool ok;
  } cases[] = {
      {"small head", FrameFileBytes(fixtures::SmallFrame(), 4), true},
      {"head larger than the first piece", large, true},
      {"cut inside the second preview", large.left(previewsEnd - 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = WriteTemp(dir, QStringLiteral("head.alf"), c.bytes);
    TAlboFrame fromFile, fromBytes;
    TBitmap32 p1, m1, p2, m2;
    double s1 = 0, x1 = 0, y1 = 0, s2 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(fromFile.ReadIconFromFile(path, p1, m1, s1, x1, y1), c.ok) << fromFile.LastError.toStdString();
    EXPECT_EQ(fromBytes.ReadIconFromBytes(c.bytes, p2, m2, s2, x2, y2), c.ok);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(fromFile.Name, fromBytes.Name);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(fromFile.LastError.isEmpty(), c.ok);
  }
}

TEST(FrameFile, HeadReadByVersion) {
  const TAlboFrame src = fixtures::SmallFrame(500, 625);
  struct Case {
    int version;
    bool result;
    bool hasMask;
    double scale, x, y;
  };
  for (const Case& c : {Case{1, false, false, 1, 0, 0}, Case{2, true, false, 1, 0, 0}, Case{3, true, true, 1, 0, 0},
                        Case{4, true, true, 0.6, 0.1, -0.25}}) {
    SCOPED_TRACE(c.version);
    TAlboFrame f;
    TBitmap32 preview, maskPreview;
    double scale = -7, x = -7, y = -7;
    EXPECT_EQ(f.ReadIconFromBytes(FrameFileBytes(src, c.version), preview, maskPreview, scale, x, y), c.result);
    EXPECT_EQ(f.Name, src.Name);  // also for version 1, which has no preview
    EXPECT_EQ(f.TextRect, src.TextRect);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(f.FaceScale, 0);  // the frame's own placement is not touched
    EXPECT_EQ(preview.Width(), c.result ? 160 : 0);
    EXPECT_EQ(preview.Height(), c.result ? 200 : 0);
    EXPECT_EQ(maskPreview.Width(), c.hasMask ? 160 : 0);
    if (c.hasMask) {
      // The mask preview carries the vignette's outline in its alpha: cut corners, kept middle.
      EXPECT_EQ(AlphaOf(maskPreview.Pixel(0, 0)), 0);
      EXPECT_EQ(AlphaOf(maskPreview.Pixel(80, 100)), 255);
      EXPECT_EQ(maskPreview.Pixel(80, 100) & 0xFFFFFF, 0u);
    }
  }
  TAlboFrame f;
  TBitmap32 a, b;
  double s, x, y;
  EXPECT_FALSE(f.ReadIconFromBytes(LegacyFrameFileBytes(src), a, b, s, x, y));  // no magic
}

TEST(FrameFile, CaptionCentre) {
  struct Case {
    int w, h;
    TFrameRect r;
    double cx, cy;
  };
  for (const Case& c : {Case{200, 100, {10, 20, 110, 60}, -0.4, -0.2}, Case{1, 100, {10, 20, 110, 60}, 0, -0.2},
                        Case{200, 1, {0, 0, 200, 0}, 0, 0}}) {
    TAlboFrame f;
    f.Frame.SetSize(c.w, c.h);
    f.TextRect = c.r;
    f.CalcTextCenter();
    EXPECT_DOUBLE_EQ(f.TextCenterX, c.cx);
    EXPECT_DOUBLE_EQ(f.TextCenterY, c.cy);
  }
  TAlboFrame f;
  ASSERT_TRUE(f.ReadFromBytes(FrameFileBytes(fixtures::SmallFrame()), QStringLiteral("a.alf")));
  EXPECT_DOUBLE_EQ(f.TextCenterX, 0.0);   // (5 + 35) / 2 * 2 / 40 - 1
  EXPECT_DOUBLE_EQ(f.TextCenterY, 0.76);  // (40 + 48) / 2 * 2 / 50 - 1
}

TEST(FrameFile, IconGeometry) {
  TAlboFrame f;
  f.Frame.SetSize(500, 625);
  f.Frame.Clear(0xFF204080);
  f.MakePlainIcons();
  EXPECT_EQ(f.IconLarge.Width(), 160);
  EXPECT_EQ(f.IconLarge.Height(), 200);
  // The frame fills columns 5 .. 42 of the small icon (x0 = Round(4.8) = 5); the rest stays white.
  ASSERT_EQ(f.IconSmall.Width(), 48);
  for (int x : {0, 4, 43, 47}) EXPECT_EQ(f.IconSmall.Pixel(x, 20), 0xFFFFFFFFu) << x;
  for (int x : {5, 24, 42}) EXPECT_EQ(f.IconSmall.Pixel(x, 20), 0xFF204080u) << x;
  EXPECT_EQ(f.IconSmallBMP.Pixel(10, 10), 0xFF204080u);
  EXPECT_EQ(f.IconSmallBMP.Pixel(60, 60), 0xFFFFFFFFu);

  // Over a ground picture the large icon shows the ground through the window
  // and is cut by the mask.
  TAlboFrame g;
  ASSERT_TRUE(g.ReadFromBytes(FrameFileBytes(fixtures::SmallFrame(400, 500)), QStringLiteral("g.alf")));
  TBitmap32 ground(10, 10);
  ground.Clear(0xFF00FF00);
  g.MakeIcons(ground);
  EXPECT_EQ(g.Frame.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(g.IconLarge.Pixel(80, 100), 0xFF00FF00u);
  EXPECT_EQ(AlphaOf(g.IconLarge.Pixel(0, 0)), 0);
}

TEST(FrameFile, AssignKeepsPathAndFacePlacement) {
  TAlboFrame src;
  ASSERT_TRUE(src.ReadFromBytes(FrameFileBytes(fixtures::SmallFrame()), QStringLiteral("/x/src.alf")));
  src.Tag = 5;
  TAlboFrame dst;
  dst.FullFileName = QStringLiteral("/y/dst.alf");
  dst.FaceScale = 2;
  dst.Assign(src);
  EXPECT_EQ(dst.Name, src.Name);
  EXPECT_EQ(dst.Tag, 5);
  EXPECT_EQ(dst.Frame, src.Frame);
  EXPECT_EQ(dst.MaskBMP, src.MaskBMP);
  EXPECT_EQ(dst.FileName, QStringLiteral("src.alf"));
  EXPECT_EQ(dst.FullFileName, QStringLiteral("/y/dst.alf"));
  EXPECT_EQ(dst.FaceScale, 2);
  EXPECT_EQ(dst.FaceShiftY, 0);
}

TEST(FrameFile, LegacyForm) {
  TAlboFrame src = fixtures::SmallFrame();
  src.TextRect = {100, 60, 10, 20};  // stored the wrong way round
  QTemporaryDir dir;
  const QString path = WriteTemp(dir, QStringLiteral("old.alf"), LegacyFrameFileBytes(src));
  TAlboFrame f;
  f.FaceScale = 3;
  f.FaceShiftX = 0.4;
  f.FaceShiftY = -0.2;
  ASSERT_TRUE(f.ReadFromFile(path)) << f.LastError.toStdString();
  EXPECT_EQ(f.Name, src.Name);
  EXPECT_EQ(f.Info, src.Info);
  EXPECT_EQ(f.Frame, src.Frame);  // 32-bit picture with its alpha
  EXPECT_EQ(f.MaskBMP, src.MaskBMP);
  EXPECT_EQ(f.Icon.Pixel(0, 0), 0xFF5A78C8u);
  EXPECT_EQ(f.TextRect, (TFrameRect{10, 20, 100, 60}));
  // The old form has no face placement: the neutral one, not the previous frame's.
  EXPECT_EQ(f.FaceScale, 1);
  EXPECT_EQ(f.FaceShiftX, 0);
  EXPECT_EQ(f.FaceShiftY, 0);
  TAlboFrame fresh;
  ASSERT_TRUE(fresh.ReadFromFile(path));
  EXPECT_EQ(fresh.FaceScale, 1);

  // Exactly five text lines: Info ends up empty.
  src.Info.clear();
  TAlboFrame g;
  ASSERT_TRUE(g.ReadFromBytes(LegacyFrameFileBytes(src), QStringLiteral("old.alf")));
  EXPECT_TRUE(g.Info.isEmpty());
  EXPECT_EQ(g.Name, src.Name);

  // No text at all: the name is the file's.
  const QByteArray pictures = LegacyPictures(src);
  TAlboFrame h;
  ASSERT_TRUE(h.ReadFromBytes(pictures, QStringLiteral("/d/без текста.alf")));
  EXPECT_EQ(h.Name, QStringLiteral("без текста.alf"));
  EXPECT_TRUE(h.Info.isEmpty());
}

TEST(FrameFile, LegacyTextErrorsFail) {
  TAlboFrame src = fixtures::SmallFrame();
  src.Info.clear();
  const QByteArray pictures = LegacyPictures(src);
  for (const char* text : {"Name\r\n1\r\n2\r\n3\r\n", "Name\r\n1\r\n2\r\nthree\r\n4\r\n"}) {
    SCOPED_TRACE(text);
    TAlboFrame f;
    f.Name = QStringLiteral("before");
    EXPECT_FALSE(f.ReadFromBytes(pictures + QByteArray(text), QStringLiteral("x.alf")));
    EXPECT_EQ(f.Name, QStringLiteral("before"));
  }
}

// Each row: a small corruption of a valid file; the read must fail at once and
// leave the frame exactly as it was.
TEST(FrameFile, DamagedFilesFailAndChangeNothing) {
  const TAlboFrame src = fixtures::SmallFrame();
  const QByteArray v1 = FrameFileBytes(src, 1);
  const QByteArray v4 = FrameFileBytes(src, 4);
  const qsizetype nameCount = kMagicAndVersion;  // version 1: the name follows the version
  const qsizetype maskStart = nameCount + 4 + src.Name.size() * 2 + 16;
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  std::vector<Case> cases;
  auto patched = [&](const char* what, QByteArray b, qsizetype pos, int32_t v) {
    fixtures::PutInt32(b, pos, v);
    cases.push_back({what, b});
  };
  patched("newer version", v4, 38, 5);
  patched("version 0", v4, 38, 0);
  patched("negative version", v4, 38, -1);
  patched("name count 2^31 - 1", v1, nameCount, 0x7FFFFFFF);
  patched("mask size in header past the end", v1, maskStart + 2, 0x7FFFFFFF);
  patched("mask width 2^31 - 1", v1, maskStart + 18, 0x7FFFFFFF);
  patched("mask height 99999", v1, maskStart + 22, 99999);
  {
    const qsizetype jpegCount = maskStart + fixtures::GetInt32(v1, maskStart + 2);
    QByteArray b = v1;
    fixtures::PutInt64(b, jpegCount, int64_t(1) << 31);
    cases.push_back({"icon count 2^31", b});
    b = v1;
    fixtures::PutInt64(b, jpegCount, -8);
    cases.push_back({"icon count negative", b});
  }
  cases.push_back({"cut inside the frame picture", v4.left(v4.size() - 200)});
  cases.push_back({"cut after the magic", v4.left(40)});
  cases.push_back({"preview chunk claims 2 GB", [&] {
                     QByteArray b = v4;
                     fixtures::PutInt32(b, kMagicAndVersion + 33, 0x7FFFFFF0);
                     return b;
                   }()});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAlboFrame f;
    ASSERT_TRUE(f.ReadFromBytes(FrameFileBytes(fixtures::SmallFrame(12, 14), 4), QStringLiteral("before.alf")));
    const TBitmap32 frameBefore = f.Frame;
    EXPECT_FALSE(f.ReadFromBytes(c.bytes, QStringLiteral("bad.alf")));
    EXPECT_FALSE(f.LastError.isEmpty());
    EXPECT_EQ(f.FileName, QStringLiteral("before.alf"));
    EXPECT_EQ(f.Frame, frameBefore);
    EXPECT_EQ(f.FaceScale, 0.6);
    TBitmap32 a, b;
    double s = 9, x = 9, y = 9;
    f.ReadIconFromBytes(c.bytes, a, b, s, x, y);  // must not crash or hang either
  }
}

// A frame file cut short and written whole again, over and over, while it is
// read: every read, whole or of the head, gives the whole frame or fails with
// a reason and leaves the frame as it was; none brings the program down.
TEST(FrameFile, FileCutShortWhileReadFailsWithAReason) {
  QTemporaryDir dir;
  const TAlboFrame src = fixtures::SmallFrame(300, 375);
  const QByteArray whole = FrameFileBytes(src, 4);
  const QString path = WriteTemp(dir, QStringLiteral("cut.alf"), whole);
  TAlboFrame before;
  ASSERT_TRUE(before.ReadFromBytes(FrameFileBytes(fixtures::SmallFrame(12, 14), 4), QStringLiteral("before.alf")));
  TBitmap32 wantPreview, wantMaskPreview;
  double s = 0, x = 0, y = 0;
  ASSERT_TRUE(TAlboFrame().ReadIconFromFile(path, wantPreview, wantMaskPreview, s, x, y));

  // The file is cut in place (the reader's open file shrinks), at a third,
  // inside the head and inside the frame picture's last chunks (not in the
  // text at the end, which any length makes whole), then written whole again.
  std::atomic<bool> stop{false};
  std::thread cutter([&] {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return;
    const qint64 cuts[] = {whole.size() / 3, 60, whole.size() - 100};
    for (int i = 0; !stop; ++i) {
      const qint64 at = cuts[i % 3];
      f.resize(at);
      f.seek(at);
      f.write(whole.constData() + at, whole.size() - at);
      f.flush();
    }
  });
  for (int i = 0; i < 300; ++i) {
    TAlboFrame f = before;
    if (i % 2 == 0) {
      if (f.ReadFromFile(path)) {
        EXPECT_EQ(f.Frame, src.Frame);
        EXPECT_EQ(f.Info, src.Info);
      } else {
        EXPECT_FALSE(f.LastError.isEmpty());
        EXPECT_EQ(f.FileName, QStringLiteral("before.alf"));
        EXPECT_EQ(f.Frame, before.Frame);
      }
    } else {
      TBitmap32 preview, maskPreview;
      if (f.ReadIconFromFile(path, preview, maskPreview, s, x, y)) {
        EXPECT_EQ(preview, wantPreview);
        EXPECT_EQ(maskPreview, wantMaskPreview);
        EXPECT_EQ(f.Name, src.Name);
      } else {
        EXPECT_FALSE(f.LastError.isEmpty());
        EXPECT_EQ(f.Name, before.Name);
      }
    }
  }
  stop = true;
  cutter.join();
}

// A named pipe, a socket or a folder under a frame's or template's name is
// refused at once with the reason, and the object keeps what it held; a
// reader that opened the pipe would wait for a writer that never comes.
TEST(FrameFile, WhatIsNoRegularFileIsRefusedAtOnce) {
  QTemporaryDir dir;
  const TAlboFrame before = fixtures::SmallFrame(12, 14);
  using TRead = std::function<bool(const QString& path, QString& error)>;
  const struct {
    const char* reader;
    TRead read;
  } readers[] = {
      {"whole frame",
       [&](const QString& path, QString& error) {
         TAlboFrame f = before;
         const bool ok = f.ReadFromFile(path);
         error = f.LastError;
         EXPECT_EQ(f.Frame, before.Frame);
         return ok;
       }},
      {"frame head",
       [&](const QString& path, QString& error) {
         TAlboFrame f = before;
         TBitmap32 preview, maskPreview;
         double s = 0, x = 0, y = 0;
         const bool ok = f.ReadIconFromFile(path, preview, maskPreview, s, x, y);
         error = f.LastError;
         EXPECT_EQ(f.Name, before.Name);
         return ok;
       }},
      {"template",
       [&](const QString& path, QString& error) {
         TAlboMaket m = fixtures::SmallMaket();
         const QString name = m.Name;
         const bool ok = m.ReadFromFile(path);
         error = m.LastError;
         EXPECT_EQ(m.Name, name);
         return ok;
       }},
  };
  enum class TKind { Fifo, Socket, Folder };
  const QString notRegular = QStringLiteral("Это не обычный файл, а именованный канал, устройство или сокет");
  const struct {
    const char* kind;
    TKind make;
    QString reason;
  } files[] = {
      {"named pipe", TKind::Fifo, notRegular},
      {"socket", TKind::Socket, notRegular},
      {"folder", TKind::Folder, QStringLiteral("Указана папка, а не файл")},
  };
  for (const auto& r : readers) {
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(r.reader) + ", " + f.kind);
      const QString path = dir.filePath(QStringLiteral("%1 %2.alf").arg(r.reader, f.kind));
      std::optional<albumora::test::TIdleFifo> fifo;
      const int socket = f.make == TKind::Socket ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
      const auto closeSocket = qScopeGuard([socket] {
        if (socket >= 0) ::close(socket);
      });
      switch (f.make) {
        case TKind::Fifo:
          fifo.emplace(path);
          ASSERT_TRUE(fifo->Made());
          break;
        case TKind::Socket: {
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          const QByteArray name = QFile::encodeName(path);
          ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
          std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
          ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
          break;
        }
        case TKind::Folder:
          ASSERT_TRUE(QDir().mkdir(path));
          break;
      }
      QElapsedTimer timer;
      timer.start();
      QString error;
      EXPECT_FALSE(r.read(path, error));
      EXPECT_LT(timer.elapsed(), 1000);
      EXPECT_EQ(error.toStdString(), (path + QStringLiteral(": ") + f.reason).toStdString());
    }
  }
}

TEST(FrameFile, InfoEncodings) {
  TAlboFrame src = fixtures::SmallFrame();
  src.Info.clear();
  const QByteArray head = FrameFileBytes(src, 4);
  struct Case {
    const char* what;
    QByteArray tail;
    QStringList lines;
  };
  const QString ru = QStringLiteral("Привет");
  for (const Case& c : {Case{"ANSI", EncodeCp1251(ru + "\r\nb"), {ru, "b"}},
                        Case{"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + ru.toUtf8() + "\nb", {ru, "b"}},
                        Case{"UTF-16LE with BOM",
                             QByteArray("\xFF\xFE", 2) +
                                 QByteArray(reinterpret_cast<const char*>(ru.utf16()), ru.size() * 2),
                             {ru}}}) {
    SCOPED_TRACE(c.what);
    TAlboFrame f;
    ASSERT_TRUE(f.ReadFromBytes(head + c.tail, QStringLiteral("i.alf")));
    EXPECT_EQ(f.Info, c.lines);
  }
}
