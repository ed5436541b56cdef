/*
 * These tests cover startup of the settings module and the data it keeps in globals. InitAppConsts
 * or StartAppConsts reads folder overrides from the environment, sets CommonAppDir, UserAppDir and
 * ProjectsDir, and makes the folders, reporting the first one it cannot create. MainIniFileName is
 * built from UserAppDir, and the recent-project list, the last opened project and form positions
 * go through that ini file, so startup must come first. The global lists outlive each test and are
 * cleared afterwards. Folder helpers, the paper table, the default text style and message
 * formatting are checked directly.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

#include "core/base/inifile.h"
#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "tests/support/test_env.h"

// Readable failure messages for text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using albumora::test::TScopedEnv;
using albumora::test::TTempDataDirs;

// ASSERT inside a void helper only leaves the helper; the calling test goes on.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

void WriteText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Every test starts from freshly made private data folders.
class SettingsTest : public ::testing::Test {
 protected:
  // On failure, failed holds the folder that could not be made.
  void SetUp() override {
    QString failed;
    ASSERT_TRUE(InitAppConsts(&failed)) << failed.toStdString();
  }
  // The lists are process-wide globals, so a test that leaves entries would change the next test's
  // save.
  void TearDown() override {
    RecentProjects.clear();
    LastOpenedPrj.clear();
  }
  // This member is built before SetUp runs, and the first test shows the globals end up as its
  // Common, User and Projects paths.
  TTempDataDirs dirs;
};

TEST_F(SettingsTest, StartUpMakesTheDataFoldersFromTheOverrides) {
  EXPECT_EQ(CommonAppDir, dirs.Common() + "/");
  EXPECT_EQ(UserAppDir, dirs.User() + "/");
  EXPECT_EQ(ProjectsDir, dirs.Projects() + "/");
  EXPECT_TRUE(FolderExists(CommonAppDir));
  EXPECT_TRUE(FolderExists(UserAppDir + "Additions"));
  EXPECT_FALSE(FolderExists(ProjectsDir));  // a new project makes it
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // The name is the user folder plus the executable's file name plus ".ini".
  EXPECT_EQ(MainIniFileName(), UserAppDir + exe + ".ini");
}

TEST_F(SettingsTest, RecentProjectsCloseGapsAndAreWrittenBackInOrder) {
  struct Row {
    const char* name;
    QByteArray ini;
    QStringList loaded;
  };
  // Lines end in CRLF. Empty values are dropped, so 0=a, 1=, 2=b loads as [a, b]. Keys up to 19
  // load in key order, and 20 is ignored.
  const Row rows[] = {
      {"gap closed", "[Common]\r\nLastOpenedPrj=/p/last.alw\r\n[ProjectsList]\r\n0=a\r\n1=\r\n2=b\r\n", {"a", "b"}},
      {"keys past 19 ignored", "[ProjectsList]\r\n5=x\r\n19=y\r\n20=z\r\n", {"x", "y"}},
      {"no file section", "[Other]\r\nk=v\r\n", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WriteText(MainIniFileName(), r.ini);
    LoadRecentProjects();
    EXPECT_EQ(RecentProjects, r.loaded);
    // Kept before saving, because the save writes the last project back into Common.
    const QString last = LastOpenedPrj;
    ASSERT_TRUE(SaveRecentProjects());
    // A successful save also empties the in-memory list.
    EXPECT_TRUE(RecentProjects.isEmpty());

    const TIniFile ini(MainIniFileName());
    EXPECT_EQ(ini.ReadString("Common", "LastOpenedPrj", "?"), last);
    // Every key from 0 to MaxRecentProjects - 1 is written. Unused ones hold an empty string
    // rather than being absent, which the "?" default would reveal.
    for (int i = 0; i < MaxRecentProjects; ++i)
      EXPECT_EQ(ini.ReadString("ProjectsList", QString::number(i), "?"),
                i < r.loaded.size() ? r.loaded[i] : QString())
          << "key " << i;
  }
}

TEST_F(SettingsTest, OnlyTheFirstTwentyRecentProjectsAreSaved) {
  // Entries 0..24 go in; only keys 0..19 are written.
  for (int i = 0; i < 25; ++i) RecentProjects << QStringLiteral("/projects/p%1.alw").arg(i);
  ASSERT_TRUE(SaveRecentProjects());
  const TIniFile ini(MainIniFileName());
  EXPECT_EQ(ini.ReadSection("ProjectsList").size(), 20);
  EXPECT_EQ(ini.ReadString("ProjectsList", "19", ""), "/projects/p19.alw");
  EXPECT_FALSE(ini.ValueExists("ProjectsList", "20"));
  LoadRecentProjects();
  ASSERT_EQ(RecentProjects.size(), 20);
  EXPECT_EQ(RecentProjects.front(), "/projects/p0.alw");
}

TEST_F(SettingsTest, SavingRecentProjectsKeepsTheOtherSections) {
  // The unrelated section written first must survive the save, so the save merges rather than
  // overwrites.
  WriteText(MainIniFileName(), "[interface]\r\ndpiScreen=150\r\n");
  RecentProjects << "a.alw";
  ASSERT_TRUE(SaveRecentProjects());
  const TIniFile ini(MainIniFileName());
  EXPECT_EQ(ini.ReadInteger("interface", "dpiScreen", 0), 150);
  EXPECT_EQ(ini.ReadString("ProjectsList", "0", ""), "a.alw");
}

TEST_F(SettingsTest, FormPositionsRoundTripAndDefaultToTheCurrentValues) {
  // The first flag saves position only: left and top are written, but width and height are not.
  // Loading then leaves 3 and 4 in place.
  SaveFormPos("FormHistory", {10, -20, 300, 400}, true, false);
  TFormPos pos{1, 2, 3, 4};
  LoadFormPos("FormHistory", pos, true, true);
  EXPECT_EQ(pos.Left, 10);
  EXPECT_EQ(pos.Top, -20);
  EXPECT_EQ(pos.Width, 3);  // no size saved: the current value stays
  EXPECT_EQ(pos.Height, 4);

  // The second flag alone writes only the size, and the left written earlier stays 10.
  SaveFormPos("FormHistory", {0, 0, 640, 480}, false, true);
  LoadFormPos("formhistory", pos, true, true);  // sections match ignoring case
  EXPECT_EQ(pos.Left, 10);
  EXPECT_EQ(pos.Width, 640);
  EXPECT_EQ(pos.Height, 480);

  const TIniFile ini(MainIniFileName());
  // Both saves land in one section, with keys in the order l, t, w, h.
  EXPECT_EQ(ini.ReadSection("FormHistory"), QStringList({"l", "t", "w", "h"}));

  TFormPos untouched{5, 6, 7, 8};
  // With both flags false, loading touches no field.
  LoadFormPos("FormHistory", untouched, false, false);
  EXPECT_EQ(untouched.Left, 5);
  EXPECT_EQ(untouched.Height, 8);
}

// An empty UserAppDir gives an empty ini name, and saving must not fall back to a relative file in
// the current folder.
TEST_F(SettingsTest, WithoutAUserFolderNothingIsWrittenIntoTheCurrentFolder) {
  const QString saved = UserAppDir;
  UserAppDir.clear();
  EXPECT_EQ(MainIniFileName(), "");
  QTemporaryDir cwd;
  const QString oldCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  SaveFormPos("FormX", {1, 2, 3, 4}, true, true);
  RecentProjects << "a.alw";
  EXPECT_FALSE(SaveRecentProjects());
  // The working folder and UserAppDir are restored before the final check, so later tests see the
  // real settings.
  QDir::setCurrent(oldCwd);
  UserAppDir = saved;
  // SaveFormPos reports nothing, so the empty listing, hidden files included, is the only proof
  // that nothing was written.
  EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// blocker is a file, so no folder can be made under it. Exactly one message must name the first
// folder that failed, with a trailing slash.
TEST(SettingsStartUp, AFolderThatCannotBeMadeNamesThatFolderOnce) {
  QTemporaryDir tmp;
  const QString blocker = tmp.filePath("blocker");
  Touch(blocker);
  QDir(tmp.path()).mkpath("user-ok");
  Touch(tmp.filePath("user-ok/Additions"));  // a file where the Additions folder belongs

  struct Row {
    const char* name;
    QString common, user;
    QString failed;
  };
  const Row rows[] = {
      {"common", blocker + "/common", tmp.filePath("u1"), blocker + "/common/"},
      {"user", tmp.filePath("c2"), blocker + "/user", blocker + "/user/"},
      {"user additions", tmp.filePath("c3"), tmp.filePath("user-ok"), tmp.filePath("user-ok") + "/Additions/"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TScopedEnv c("ALBUMORA_COMMON_DIR", r.common);
    TScopedEnv u("ALBUMORA_USER_DIR", r.user);
    TScopedEnv p("ALBUMORA_PROJECTS_DIR", tmp.filePath("projects"));
    // The recorder captures messages instead of showing them, so their count and text can be
    // checked.
    TScopedUiRecorder ui;
    // A nonzero result means startup stopped.
    EXPECT_NE(StartAppConsts(), 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].caption, "Ошибка");
    EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Error);
    EXPECT_EQ(ui->messages[0].text,
              "Невозможно создать папку \"" + r.failed + "\".\r\nПрограмма не может быть запущена.");
  }
}

TEST(SettingsStartUp, FolderLocationsFallBackToAbsolutePaths) {
  QTemporaryDir tmp;
  TScopedEnv c("ALBUMORA_COMMON_DIR", tmp.filePath("common"));
  TScopedEnv u("ALBUMORA_USER_DIR", std::nullopt);
  TScopedEnv p("ALBUMORA_PROJECTS_DIR", std::nullopt);
  TScopedEnv t("TMPDIR", tmp.filePath("temp"));
  // TMPDIR must exist for the no-home fallback to be used.
  QDir(tmp.path()).mkdir("temp");

  struct Row {
    const char* name;
    std::optional<QString> home, xdg;
    QString expectedUser;
  };
  // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share. With an empty HOME, the
  // temporary folder takes its place.
  const Row rows[] = {
      {"xdg data home", tmp.filePath("home"), tmp.filePath("xdg"), tmp.filePath("xdg") + "/Tarnwell/Albumora/"},
      {"relative xdg ignored", tmp.filePath("home"), QString("rel/xdg"),
       tmp.filePath("home") + "/.local/share/Tarnwell/Albumora/"},
      // No usable home: under the temporary folder, never a relative path.
      {"no home", QString(""), std::nullopt, tmp.filePath("temp") + "/.local/share/Tarnwell/Albumora/"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TScopedEnv h("HOME", r.home);
    TScopedEnv x("XDG_DATA_HOME", r.xdg);
    QString failed;
    ASSERT_TRUE(InitAppConsts(&failed)) << failed.toStdString();
    EXPECT_EQ(UserAppDir, r.expectedUser);
    EXPECT_TRUE(FolderExists(UserAppDir + "Additions"));
    EXPECT_TRUE(QFileInfo(ProjectsDir).isAbsolute()) << ProjectsDir.toStdString();
    EXPECT_TRUE(ProjectsDir.endsWith("/Tarnwell/Albumora Projects/"));
  }
}

TEST(SettingsFolders, ListFilesMatchesTheExtensionIgnoringCase) {
  QTemporaryDir dir;
  Touch(dir.filePath("b.ALM"));
  Touch(dir.filePath("a.alm"));
  Touch(dir.filePath("c.alf"));
  Touch(dir.filePath(".hidden.alm"));
  QDir(dir.path()).mkdir("d.alm");
  const QString f = dir.path() + "/";

  QStringList list{"kept"};
  ListFiles(f, list, ".alm");
  // The list is appended to, not replaced, and matches come in name order. Hidden files count. The
  // folder d.alm does not match, and the extension matches ignoring case.
  EXPECT_EQ(list, QStringList({"kept", f + ".hidden.alm", f + "a.alm", f + "b.ALM"}));

  QStringList all;
  // An empty extension matches all four files.
  ListFiles(f, all, "");
  EXPECT_EQ(all.size(), 4);  // every file, no folder

  QStringList none;
  // A missing folder adds nothing and raises no error.
  ListFiles(f + "missing/", none, ".alm");
  EXPECT_TRUE(none.isEmpty());
}

// A trailing slash is accepted and parent folders are made. A path through a file fails, and so
// does an empty path.
TEST(SettingsFolders, MakeFolderCreatesParentsAndReportsFailure) {
  QTemporaryDir dir;
  Touch(dir.filePath("file"));
  EXPECT_TRUE(MakeFolder(dir.filePath("a/b/c/")));
  EXPECT_TRUE(FolderExists(dir.filePath("a/b/c")));
  EXPECT_FALSE(MakeFolder(dir.filePath("file/sub")));
  EXPECT_FALSE(MakeFolder(""));
  // The failed call must not replace the file with a folder.
  EXPECT_FALSE(FolderExists(dir.filePath("file")));
}

TEST(SettingsConstants, PaperTable) {
  struct Row {
    const char* name;
    int w, h;
  };
  // The array is sized PaperCount, so a shorter table would leave zeroed rows and fail the loop. A
  // longer one would not compile.
  const Row rows[PaperCount] = {{"A6", 105, 148},         {"Фото 10х15", 100, 150}, {"Фото 15х20", 150, 200},
                                {"A5", 148, 210},         {"Фото 15х23", 150, 230}, {"A4", 210, 297},
                                {"Фото 20х30", 200, 300}, {"A3", 297, 420},         {"A2", 420, 594},
                                {"A1", 594, 841},         {"A0", 841, 1189}};
  for (int i = 0; i < PaperCount; ++i) {
    EXPECT_EQ(PaperNames[i], QString::fromUtf8(rows[i].name)) << i;
    EXPECT_EQ(PaperSizes[i].Width, rows[i].w) << i;
    EXPECT_EQ(PaperSizes[i].Height, rows[i].h) << i;
  }
  EXPECT_EQ(PaperNames[DefaultProjectPaper], "A4");
  EXPECT_EQ(PaperNames[DefaultTemplatePaper], "A3");
}

TEST(SettingsConstants, DefaultTextStyle) {
  EXPECT_EQ(DefaultEFont.Name, "Arial");
  EXPECT_DOUBLE_EQ(DefaultEFont.Size, 5.0);
  EXPECT_TRUE(DefaultEFont.Italic);
  EXPECT_FALSE(DefaultEFont.Bold || DefaultEFont.UnderLine || DefaultEFont.Shadow || DefaultEFont.ShadBlur ||
               DefaultEFont.Glow || DefaultEFont.GlowBlur);
  EXPECT_TRUE(DefaultEFont.AntiAliasing);
  EXPECT_EQ(DefaultEFont.Color, 0);
  EXPECT_EQ(DefaultEFont.ShadDist, 5);
  EXPECT_EQ(DefaultEFont.ShadColor, 0);
  EXPECT_EQ(DefaultEFont.GlowDist, 5);
  EXPECT_EQ(DefaultEFont.GlowColor, 0xFFFFFF);
  EXPECT_EQ(DefaultEFont.TextAlign, TTextAlign::taLeft);
}

TEST(SettingsConstants, MessagesTakeTheNameAtTheirPlaceholder) {
  EXPECT_EQ(FormatMsg(MsgFileNotFound, "/p/a.alw"), "Файл \"/p/a.alw\" не найден!");
  EXPECT_EQ(FormatMsg(MsgError, "x"), "Ошибка");
  // Only the first %s is filled, and the inserted "a%s" is not scanned again.
  EXPECT_EQ(FormatMsg("%s and %s", "a%s"), "a%s and %s");
}

}  // namespace
