// Save-as names and extensions, and the written file being the opaque picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/base/uiservices.h"
#include "core/image/image_file.h"
#include "editor/core/edit_session.h"
#include "editor/core/result_file.h"

namespace {

// "_copy" goes before the extension of the last path part only. The dot in the folder "b.c" is not
// taken for one, a name without an extension gets it at the end, and an empty name gives "_copy"
// alone.
TEST(ResultFile, OfferedName) {
  struct Row {
    QString in, out;
  };
  const Row rows[] = {
      {"photo.jpg", "photo_copy.jpg"},
      {"/a/b.c/photo.JPEG", "/a/b.c/photo_copy.JPEG"},
      {"/a/b.c/photo", "/a/b.c/photo_copy"},
      {"", "_copy"},
  };
  for (const Row& r : rows) EXPECT_EQ(SaveAsOfferName(r.in), r.out) << r.in.toStdString();
}

// A chosen jpg, jpe or bmp extension is kept. An extension not offered, such as pcx, or none at
// all, takes the chosen type's. The reported extension is upper-case, and png or tif names are
// refused with the name left as typed.
TEST(ResultFile, ChosenNameAndExtension) {
  struct Row {
    QString chosen, type, written, ext;
    bool accepted;
  };
  const Row rows[] = {
      {"/p/photo", ".jpg", "/p/photo.jpg", ".JPG", true},
      {"/p/photo.", ".bmp", "/p/photo.jpg", ".JPG", true},
      {"/p/photo.Jpe", ".bmp", "/p/photo.Jpe", ".JPE", true},
      {"/p/photo.bmp", ".jpg", "/p/photo.bmp", ".BMP", true},
      // No PCX type is offered: the name takes the chosen type's extension.
      {"/p/photo.pcx", ".jpg", "/p/photo.jpg", ".JPG", true},
      {"/p/a.b/photo.PCX", ".bmp", "/p/a.b/photo.bmp", ".BMP", true},
      {"/p/photo.PCX", ".jpeg", "/p/photo.jpeg", ".JPEG", true},
      {"/p/photo.png", ".jpg", "/p/photo.png", ".PNG", false},
      {"/p/photo.tif", ".bmp", "/p/photo.tif", ".TIF", false},
  };
  for (const Row& r : rows) {
    const TSaveAsName n = CheckSaveAsName(r.chosen, r.type);
    EXPECT_EQ(n.fileName, r.written) << r.chosen.toStdString();
    EXPECT_EQ(n.extension, r.ext) << r.chosen.toStdString();
    EXPECT_EQ(n.accepted, r.accepted) << r.chosen.toStdString();
  }
  // The refusal message embeds the extension exactly as passed.
  EXPECT_EQ(SaveAsRefusedText(".PNG"), QStringLiteral("Сохранение файла в формате .PNG не возможно."));
}

TEST(ResultFile, WritesTheOpaquePictureInTheFormatOfItsName) {
  QTemporaryDir dir;
  TBitmap32 pic(6, 4);
  pic.Clear(0x00336699u);  // fully transparent: written opaque with its colour
  TEditSession session(pic);
  struct Row {
    QString name;
    QByteArray magic;
  };
  // Each name's well-known leading bytes show the format was picked from its extension: "BM" for
  // BMP, 0x0A for PCX and FF D8 for JPEG.
  const Row rows[] = {{"a.bmp", "BM"}, {"a.pcx", QByteArray(1, '\x0A')}, {"a.jpg", "\xFF\xD8"}};
  for (const Row& r : rows) {
    const QString path = dir.filePath(r.name);
    ASSERT_TRUE(SaveEditedPicture(session, path, nullptr)) << r.name.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith(r.magic)) << r.name.toStdString();
  }
  TBitmap32 back;
  LoadImageFile(dir.filePath("a.bmp"), back);
  EXPECT_EQ(back.Pixel(2, 2), 0xFF336699u);
  EXPECT_EQ(pic.Pixel(2, 2), 0x00336699u) << "the picture itself keeps its alpha";

  TBitmap32 handed;
  // With an empty path and an output bitmap, the opaque picture is handed back instead of being
  // written.
  ASSERT_TRUE(SaveEditedPicture(session, QString(), &handed));
  EXPECT_EQ(handed.Pixel(5, 3), 0xFF336699u);

  // The recorder captures user messages, so the failed write into a missing folder can be counted.
  TScopedUiRecorder ui;
  EXPECT_FALSE(SaveEditedPicture(session, dir.filePath("missing/folder/a.jpg"), nullptr));
  EXPECT_EQ(ui->messages.size(), 1u) << "the writer reports its failure once";
}

}  // namespace
