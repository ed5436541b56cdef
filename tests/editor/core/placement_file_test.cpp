// The dialogs' placement file: its folder beside the user's data folder, the
// copy taken over from the common folder, and a folder that cannot be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/inifile.h"
#include "editor/core/placement_file.h"
#include "tests/support/test_env.h"

namespace {

struct TDirsGuard {
  QString common = CommonAppDir, user = UserAppDir;
  ~TDirsGuard() {
    CommonAppDir = common;
    UserAppDir = user;
  }
};

TEST(PlacementFile, SavedAndLoadedBesideTheUserFolder) {
  albumora::test::TTempDataDirs dirs;
  TDirsGuard guard;
  UserAppDir = dirs.Root() + "/Tarnwell/Albumora/";
  CommonAppDir = dirs.Root() + "/common/Tarnwell/Albumora/";
  const QString path = DialogPlacementFile();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir::cleanPath(dirs.Root() + "/Tarnwell/Quillan"));
  EXPECT_EQ(QFileInfo(path).fileName(), QFileInfo(MainIniFileName()).fileName());

  TFormPos p{11, 22, 333, 444};
  SaveFormPlacement("FormBright", p, true, false);
  TFormPos q{1, 2, 3, 4};
  LoadFormPlacement("FormBright", q, true, true);
  EXPECT_EQ(q.Left, 11);
  EXPECT_EQ(q.Top, 22);
  EXPECT_EQ(q.Width, 3) << "the size was not saved, so the current one stays";
  EXPECT_EQ(q.Height, 4);
}

TEST(PlacementFile, ACommonCopyIsTakenOverOnce) {
  albumora::test::TTempDataDirs dirs;
  TDirsGuard guard;
  UserAppDir = dirs.Root() + "/user/Tarnwell/Albumora/";
  CommonAppDir = dirs.Root() + "/common/Tarnwell/Albumora/";
  QDir().mkpath(dirs.Root() + "/common/Tarnwell/Quillan");
  QFile f(dirs.Root() + "/common/Tarnwell/Quillan/place.ini");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[FormColor]\nl=77\n");
  f.close();

  const QString path = GetPlacementIniPath("/any/folder/place.ini");
  EXPECT_EQ(path, QDir::cleanPath(dirs.Root() + "/user/Tarnwell/Quillan") + "/place.ini");
  EXPECT_EQ(TIniFile(path).ReadInteger("FormColor", "l", 0), 77);
  // The user's own file is never overwritten by the common one.
  TIniFile own(path);
  own.WriteInteger("FormColor", "l", 5);
  ASSERT_TRUE(own.UpdateFile());
  GetPlacementIniPath("place.ini");
  EXPECT_EQ(TIniFile(path).ReadInteger("FormColor", "l", 0), 5);
}

TEST(PlacementFile, AFolderThatCannotBeMadeKeepsNoPlaces) {
  albumora::test::TTempDataDirs dirs;
  TDirsGuard guard;
  // A file stands where the folder's parent would be.
  QFile blocker(dirs.Root() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  UserAppDir = dirs.Root() + "/blocked/Albumora/";
  EXPECT_TRUE(DialogPlacementFile().isEmpty());
  TFormPos p{1, 2, 3, 4};
  SaveFormPlacement("FormBright", p, true, true);  // nothing happens, nothing ends
  LoadFormPlacement("FormBright", p, true, true);
  EXPECT_EQ(p.Left, 1);
  UserAppDir.clear();
  EXPECT_TRUE(DialogPlacementFile().isEmpty());
}

}  // namespace
