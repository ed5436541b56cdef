#include "core/document/ini_project.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/inifile.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/strconv.h"
#include "core/document/item_records.h"
#include "core/document/project.h"
#include "core/document/project_file.h"
#include "core/settings/appconsts.h"

bool StrToFloatAnySep(const QString& text, double& value) {
  const auto v = ParseFloat(text);  // takes "," and "." alike
  if (!v) return false;
  value = *v;
  return true;
}

namespace {

const QString kProject = QStringLiteral("Project");
const QString kPaper = QStringLiteral("Paper");
const QString kFiles = QStringLiteral("Files");
const QString kGraph = QStringLiteral("Graph");
const QString kTexts = QStringLiteral("Texts");
const QString kGround = QStringLiteral("Ground");
const QString kDefFont = QStringLiteral("DefFont");

int SaneSize(int v, int def) { return v > 0 && v <= kMaxPageMm ? v : def; }

// The item sections "<prefix>0" .. "<prefix>(count - 1)" that the file holds.
// The count comes from the file: it is capped by the sections present, and a
// gap in the numbering skips the missing section instead of inventing an item.
std::vector<QString> ItemSections(const TIniFile& ini, const QSet<QString>& present, const QString& countSection,
                                  const QString& countKey, const QString& prefix) {
  std::vector<QString> out;
  const int count = std::min(ini.ReadInteger(countSection, countKey, 0), static_cast<int>(present.size()));
  for (int i = 0; i < count; ++i) {
    const QString name = prefix + QString::number(i);
    if (present.contains(name.toLower())) out.push_back(name);
  }
  return out;
}

}  // namespace

void TalbProject::ReadIniProject(const TIniFile& ini, QStringList& missing) {
  QSet<QString> present;
  for (const QString& s : ini.ReadSections()) present.insert(s.toLower());

  // 1. Page, background and default style; the work DPI is applied last.
  SetName(ini.ReadString(kProject, QStringLiteral("Name"), MsgNewProject));
  fPaperOrientation = ini.ReadInteger(kPaper, QStringLiteral("Orient"), 0) != 0 ? TPaperOrientation::poLandScape
                                                                                   : TPaperOrientation::poPortrait;
  int d = ini.ReadInteger(kPaper, QStringLiteral("DPI"), 200);
  if (d < 10) d = 100;
  d = std::min(d, kMaxProjectDPI);
  const int prn = ini.ReadInteger(kPaper, QStringLiteral("PrnDPI"), 300);
  fPrnDPI = prn >= kMinProjectDPI && prn <= kMaxProjectDPI ? prn : 300;
  const QString groundFN = ini.ReadString(kPaper, QStringLiteral("GroundFN"), QString());
  const int gds = ini.ReadInteger(kPaper, QStringLiteral("GDS"), 0);
  GroundDrawStyle = gds >= 0 && gds < kGroundDrawStyles ? gds : 0;
  GroundColor = ini.ReadInteger(kPaper, QStringLiteral("GCol"), 0);
  const int paper = ini.ReadInteger(kPaper, QStringLiteral("Size"), 7);
  fPaperSize = paper >= 0 && paper < PaperCount ? paper : 7;
  fPageWidth = SaneSize(ini.ReadInteger(kPaper, QStringLiteral("PageWidth"), 210), 210);
  fPageHeight = SaneSize(ini.ReadInteger(kPaper, QStringLiteral("PageHeight"), 297), 297);
  DefPrjEFont = ReadEFontIni(ini, kDefFont);
  SetRGBBright(ini.ReadInteger(kGround, QStringLiteral("RLut"), 0), ini.ReadInteger(kGround, QStringLiteral("GLut"), 0),
               ini.ReadInteger(kGround, QStringLiteral("BLut"), 0), ini.ReadInteger(kGround, QStringLiteral("Bright"), 0));

  // 2. Template and default frames, looked up and loaded by their writers.
  SetFileMaket(ini.ReadString(kProject, QStringLiteral("FileMaket"), QString()));
  SetDefFileFrame0(ini.ReadString(kProject, QStringLiteral("FileFrame0"), QString()));
  SetDefFileFrame1(ini.ReadString(kProject, QStringLiteral("FileFrame1"), QString()));
  SetDefFileFrame_O2A(ini.ReadString(kProject, QStringLiteral("FileFrame_O2A"), QString()));

  // 3. Persons, made with the mm size of [Files]; teachers first, as the
  // binary reader keeps them.
  double fw = fFileList->fFrameWidth, fh = fFileList->fFrameHeight;
  StrToFloatAnySep(ini.ReadString(kFiles, QStringLiteral("FrameWidth"), QStringLiteral("25")), fw);
  StrToFloatAnySep(ini.ReadString(kFiles, QStringLiteral("FrameHeight"), QStringLiteral("35")), fh);
  if (fw > 0 && fw <= kMaxPageMm) fFileList->fFrameWidth = fw;
  if (fh > 0 && fh <= kMaxPageMm) fFileList->fFrameHeight = fh;
  int teachers = 0;
  for (const QString& s : ItemSections(ini, present, kFiles, QStringLiteral("FilesCount"), QStringLiteral("File"))) {
    auto p = std::make_unique<TalbPerson>(fFileName, fFileList->fFrameWidth, fFileList->fFrameHeight,
                                          fFileList->Root());
    p->ReadFromIniFile(ini, s);
    if (p->Level() == 0)
      fFileList->Insert(teachers++, std::move(p));
    else
      fFileList->Add(std::move(p));
  }
  // The project file holds its photos itself: they are taken in now, and the
  // ones that cannot be found are reported together once the project is open.
  EmbedMissingPhotos(&missing);
  SetAllState(csNew, ggPhoto);

  // 4. Graphics. A picture that cannot be loaded keeps the layer (without
  // its picture) and is reported.
  for (const QString& s : ItemSections(ini, present, kGraph, QStringLiteral("GraphCount"), QStringLiteral("Graph"))) {
    auto g = std::make_unique<TalbImage>(fGraphList->Root());
    try {
      g->ReadFromIniFile(ini, s);
    } catch (const std::exception&) {
      const QString name = ini.ReadString(s, QStringLiteral("FileName"), QString());
      missing.append(name.isEmpty() ? s : name);
      g->ReloadIcons();
    }
    // A graphic stored without its size gets the size that adding its
    // picture gives: its pixels against the page's pixels at the work DPI.
    if (!(g->Width > 0 && g->Height > 0) && !g->OrigBMP.Empty())
      g->SetSize(double(g->OrigBMP.Width()) / std::max(MmToPxRound(fPageWidth, d), 1),
                 double(g->OrigBMP.Height()) / std::max(MmToPxRound(fPageHeight, d), 1));
    fGraphList->Add(std::move(g));
  }
  SetAllState(csNew, ggGraph);

  // 5. Texts, not rendered here.
  for (const QString& s :
       ItemSections(ini, present, kTexts, QStringLiteral("TextLayerCount"), QStringLiteral("TextLayer"))) {
    auto t = std::make_unique<TalbText>();
    t->ReadFromIniFile(ini, s);
    t->fDPI = d;
    fTextList->Add(std::move(t));
  }
  SetAllState(csNew, ggText);

  // 6. Frame sizes in whole millimetres.
  auto size = [&](const char* key, int def) {
    return double(SaneSize(ini.ReadInteger(kFiles, QString::fromLatin1(key), def), def));
  };
  fFrameWidth0 = size("FrameWidth0", 25);
  fFrameHeight0 = size("FrameHeight0", 35);
  fFrameWidth1 = size("FrameWidth1", 25);
  fFrameHeight1 = size("FrameHeight1", 35);
  fFrameWidth_O2A = size("FrameWidthOneForAll", 125);
  fFrameHeight_O2A = size("FrameHeightOneForAll", 175);

  // 7. The DPI writer must see a change: every layer is redrawn at it.
  fDPI = d + 1;
  SetDPI(d);

  // 8. The background names a file of the old system; only its bare name is
  // looked for, in the picture folder and beside the project.
  if (!groundFN.isEmpty()) {
    const QString bare = SafeBareName(NormalizeSeparators(groundFN));
    QString path = bare.isEmpty() ? QString() : FindFileNoCase(fFileList->Root(), bare);
    if (path.isEmpty() && !bare.isEmpty()) path = FindFileNoCase(ExtractFilePath(fFileName), bare);
    bool ok = false;
    try {
      ok = !path.isEmpty() && SetGround(path);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) missing.append(bare.isEmpty() ? groundFN : bare);
  }

  // 9.
  fChangesList->AddEvent(0, ggGround, csAll);
}
