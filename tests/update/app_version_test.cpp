// Version texts of the version file and of the stored settings, compared as
// the updater compares them.
#include <gtest/gtest.h>

#include "update/app_version.h"

namespace {

struct TParseCase {
  const char* text;
  bool ok;
  int major;
  int minor;
};

TEST(AppVersion, ParseStrTakesTheFirstTwoDashSeparatedIntegers) {
  const TParseCase cases[] = {
      {"4-06", true, 4, 6},
      {"4-06-7", true, 4, 6},   // further tokens are ignored
      {"-4-06", true, 4, 6},    // leading delimiters are skipped, not a sign
      {"4--06", true, 4, 6},
      {"4-05 ", true, 4, 5},    // the program's own constant has a blank
      {"12-$0A", true, 12, 10}, // StrToInt reads Delphi hex
      {"4.6", false, 0, 0},     // no dash: one token that is no integer
      {"4-", false, 0, 0},
      {" 4-06x", false, 0, 0},
      {"", false, 0, 0},
      {"---", false, 0, 0},
      {"a-1", false, 0, 0},
      {"4-99999999999", false, 0, 0},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    TAppVersion v;
    v.Major = 9;
    v.Minor = 9;
    v.Version = 9;
    v.Build = 9;
    EXPECT_EQ(v.ParseStr(QString::fromUtf8(c.text)), c.ok) << c.text;
    EXPECT_EQ(v.Major, c.major) << c.text;
    EXPECT_EQ(v.Minor, c.minor) << c.text;
    // A parse always starts from zero, so the old third and fourth parts go.
    EXPECT_EQ(v.Version, 0) << c.text;
    EXPECT_EQ(v.Build, 0) << c.text;
  }
}

TEST(AppVersion, NewerThanLetsTheFirstDifferenceDecide) {
  struct TCase {
    TAppVersion a, b;
    bool newer;
  };
  const TCase cases[] = {
      {{4, 6, 0, 0}, {4, 5, 0, 0}, true},
      {{4, 5, 0, 0}, {4, 6, 0, 0}, false},
      {{4, 5, 0, 0}, {4, 5, 0, 0}, false},
      {{5, 0, 0, 0}, {4, 99, 9, 9}, true},
      {{4, 5, 1, 0}, {4, 5, 0, 9}, true},
      {{4, 5, 0, 1}, {4, 5, 0, 0}, true},
      {{4, 4, 9, 9}, {4, 5, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a.NewerThan(c.b), c.newer) << c.a.VersionStr().toStdString();
}

TEST(AppVersion, StoredFormRoundTripsAndRejectsTheFileForm) {
  TAppVersion v{4, 6, 2, 7};
  EXPECT_EQ(v.VersionStr(), QStringLiteral("4.6.2"));
  TAppVersion back;
  ASSERT_TRUE(ParseStoredVersion(v.VersionStr(), back));
  EXPECT_EQ(back.Major, 4);
  EXPECT_EQ(back.Minor, 6);
  EXPECT_EQ(back.Version, 2);
  EXPECT_EQ(back.Build, 0);

  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"0.0.0", true}, {"4.6", true}, {" 4.6.0 ", true}, {"4-06", false}, {"", false},
               {"4.6.0.1", false}, {"4..0", false}, {"4.6.x", false}, {"-4.6.0", false}};
  for (const auto& c : cases) {
    TAppVersion w;
    EXPECT_EQ(ParseStoredVersion(QString::fromUtf8(c.text), w), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_TRUE(w.IsZero()) << c.text;
    }
  }
}

TEST(AppVersion, FetchTokenSkipsLeadingDelimitersAndConsumesOneAfter) {
  QString s = QStringLiteral("--4-06--x");
  const QString d = QStringLiteral("-");
  EXPECT_EQ(FetchToken(s, d), QStringLiteral("4"));
  EXPECT_EQ(s, QStringLiteral("06--x"));
  EXPECT_EQ(FetchToken(s, d), QStringLiteral("06"));
  EXPECT_EQ(FetchToken(s, d), QStringLiteral("x"));
  EXPECT_EQ(s, QString());
  EXPECT_EQ(FetchToken(s, d), QString());
}

}  // namespace
