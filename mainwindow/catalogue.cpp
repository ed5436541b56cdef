#include "mainwindow/catalogue.h"

#include <QFile>
#include <QSet>
#include <exception>
#include <new>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"
#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "core/frames/frame_draw.h"
#include "core/frames/frame_mask.h"
#include "core/image/image_file.h"
#include "core/page/page_render.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue_portraits.h"
#include "mainwindow/frame_cache.h"

namespace {

const QString kMaketExt = QStringLiteral(".ALM");
const QString kFrameExt = QStringLiteral(".ALF");

bool HasExt(const QString& fileName, const QString& ext) {
  return ExtractFileExt(fileName).compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList ListAdditionFiles(const QString& ext) {
  QStringList common, user;
  ListFiles(AdditionsFolder(CommonAppDir), common, ext);
  ListFiles(AdditionsFolder(UserAppDir), user, ext);
  QSet<QString> userNames;
  for (const QString& path : user) userNames.insert(ExtractFileName(path).toLower());
  QStringList out;
  for (const QString& path : common)
    if (!userNames.contains(ExtractFileName(path).toLower())) out << path;
  out << user;
  return out;
}

QString MsgAdditionExists(const QString& name) {
  return QStringLiteral("Файл ") + name + QStringLiteral(" с таким именем уже существует. Заменить его?");
}

QString MsgAdditionNotCopied(const QString& name) {
  return QStringLiteral("Файл ") + name + QStringLiteral(" не добавлен (ошибка копирования файла).");
}

// What one file contributes: a template's name and thumbnail, or a frame's
// name, icon, display name, previews, face placement and caption centre.
struct TFrameCatalogue::TEntry {
  bool isMaket = false;
  QString fileName;
  TBitmap32 icon;
  QString displayName;
  TBitmap32 slave;
  TBitmap32 master;
  TFrPars pars;
  double textX = 0;
  double textY = 0;
};

TFrameCatalogue::TFrameCatalogue()
    : SampleStudent(SamplePortrait(TSampleRole::Pupil)), SampleTeacher(SamplePortrait(TSampleRole::Teacher)) {}

namespace {

// Names are compared ignoring case, as the lookups on disk do.
int IndexOfNoCase(const QStringList& list, const QString& name) {
  if (name.isEmpty()) return -1;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

int TFrameCatalogue::FrameIndexOf(const QString& name) const { return IndexOfNoCase(fAllFrames, name); }

int TFrameCatalogue::MaketIndexOf(const QString& name) const { return IndexOfNoCase(fAllMakets, name); }

void TFrameCatalogue::Clear() {
  fAllMakets.clear();
  fMaketIcons.clear();
  fAllFrames.clear();
  fFramePars.clear();
  fTextCoord.Clear();
  fFrameIcons.clear();
  fDisplayNames.clear();
  fSlave.clear();
  fMaster.clear();
}

namespace {

// A frame's preview over a sample portrait from the pictures stored in its
// file: the portrait, the frame's preview blended over it, and the outline
// from the mask preview's alpha (only when it has the preview's size).
TBitmap32 HeadPreview(TBitmap32& portrait, const TBitmap32& preview, const TBitmap32& maskPreview) {
  const int h = FramePreviewHeight;
  const int w = Round(FramePreviewHeight * 0.8);
  TBitmap32 v(w, h);
  StretchDrawAs(v, v.BoundsRect(), portrait, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  StretchDraw(v, v.BoundsRect(), preview);
  CopyAlpha(v, maskPreview);
  v.DrawMode = TDrawMode::dmBlend;
  return v;
}

}  // namespace

// The portraits are taken by reference to non-const pictures: drawing sets a
// source's draw mode for the moment of the draw.
std::optional<TFrameCatalogue::TEntry> TFrameCatalogue::ReadEntry(const QString& fileName, TBitmap32& student,
                                                                  TBitmap32& teacher) {
  // Everything is built here first, so a file that fails half-way adds nothing.
  try {
    TEntry e;
    if (HasExt(fileName, kMaketExt)) {
      TAlboMaket maket;
      if (!maket.ReadFromFile(fileName)) return std::nullopt;
      e.isMaket = true;
      e.fileName = maket.FileName;
      e.icon.SetSize(MaketIconWidth + 2, MaketIconHeight + 2);
      e.icon.Clear(0xFFFFFFFFu);
      e.icon.Draw(1, 1, maket.Icon_Small);
      e.icon.SetAlpha(255);  // shown as a plain picture
      return e;
    }
    if (!HasExt(fileName, kFrameExt)) return std::nullopt;

    TAlboFrame frame;
    TBitmap32 preview, maskPreview;
    double scale = 1, shiftX = 0, shiftY = 0;
    e.fileName = ExtractFileName(fileName);
    if (frame.ReadIconFromFile(fileName, preview, maskPreview, scale, shiftX, shiftY) && !preview.Empty()) {
      // Current files carry small previews: the whole frame is not needed.
      preview.DrawMode = TDrawMode::dmBlend;
      preview.Resampler = TResamplerKind::rkLinear;
      e.icon.SetSize(FrameIconSize, FrameIconSize);
      DrawLetterboxed(preview, e.icon);
      e.displayName = frame.Name;
      e.slave = HeadPreview(student, preview, maskPreview);
      e.master = HeadPreview(teacher, preview, maskPreview);
      e.pars = {scale, shiftX, shiftY};
      // The head holds no caption centre: the frame's centre stands for it.
      e.textX = 0;
      e.textY = 0;
      return e;
    }
    // Older files: read the whole frame and build its icons.
    TAlboFrame whole;
    if (!whole.ReadFromFile(fileName)) return std::nullopt;
    e.icon.SetSize(whole.IconSmall.Width(), whole.IconSmall.Height());
    e.icon.Draw(0, 0, whole.IconSmall);
    e.displayName = whole.Name;
    whole.MakeIcons(student);
    e.slave = whole.IconLarge;
    whole.MakeIcons(teacher);
    e.master = whole.IconLarge;
    // Previews are drawn blended wherever they are shown.
    e.slave.DrawMode = TDrawMode::dmBlend;
    e.master.DrawMode = TDrawMode::dmBlend;
    e.pars = {whole.FaceScale, whole.FaceShiftX, whole.FaceShiftY};
    e.textX = whole.TextCenterX;
    e.textY = whole.TextCenterY;
    return e;
  } catch (const std::exception&) {
    // Out of memory on a huge picture, or a reader that threw: the file is skipped.
    return std::nullopt;
  }
}

void TFrameCatalogue::Append(TEntry&& e) {
  if (e.isMaket) {
    fMaketIcons.reserve(fMaketIcons.size() + 1);
    fAllMakets.reserve(fAllMakets.size() + 1);
    fMaketIcons.push_back(std::move(e.icon));
    fAllMakets.append(e.fileName);
    return;
  }
  // Room first, so that no list can grow while another fails to.
  const size_t n = fFrameIcons.size() + 1;
  fFrameIcons.reserve(n);
  fSlave.reserve(n);
  fMaster.reserve(n);
  fFramePars.reserve(n);
  fDisplayNames.reserve(static_cast<qsizetype>(n));
  fAllFrames.reserve(static_cast<qsizetype>(n));
  if (fTextCoord.Count() == fTextCoord.Capacity()) fTextCoord.Grow(TPline::kGrowBy);
  fTextCoord.AddVertex({e.textX, e.textY});
  fFrameIcons.push_back(std::move(e.icon));
  fDisplayNames.append(e.displayName);
  fSlave.push_back(std::move(e.slave));
  fMaster.push_back(std::move(e.master));
  fFramePars.push_back(e.pars);
  fAllFrames.append(e.fileName);
}

bool TFrameCatalogue::LoadAdditionFile(const QString& fileName) {
  std::optional<TEntry> e = ReadEntry(fileName, SampleStudent, SampleTeacher);
  if (!e) return false;
  Append(std::move(*e));
  return true;
}

void TFrameCatalogue::LoadShablons(const TCatalogueStatus& status) {
  if (status) status(MsgSearchingTemplates);
  Unreadable.clear();
  QStringList files = ListAdditionFiles(kMaketExt);
  files << ListAdditionFiles(kFrameExt);
  if (files.isEmpty()) return;

  Clear();
  // Files are read a batch at a time on all cores and appended in list order,
  // so the catalogue does not depend on timing; the label names each file as
  // it joins the catalogue.
  const int batch = std::max(1, ParallelThreads()) * 2;
  for (int start = 0; start < files.size(); start += batch) {
    const int count = std::min(batch, static_cast<int>(files.size()) - start);
    std::vector<std::optional<TEntry>> entries(static_cast<size_t>(count));
    ParallelFor(count, 1, [&](int b, int e) {
      // Drawing briefly changes a source picture's draw settings: each
      // thread works on its own copies of the portraits.
      TBitmap32 student = SampleStudent, teacher = SampleTeacher;
      for (int i = b; i < e; ++i) entries[static_cast<size_t>(i)] = ReadEntry(files[start + i], student, teacher);
    });
    for (int i = 0; i < count; ++i) {
      if (status) status(files[start + i]);
      if (entries[static_cast<size_t>(i)])
        Append(std::move(*entries[static_cast<size_t>(i)]));
      else
        Unreadable << files[start + i];
    }
  }

  MaketIndex = fAllMakets.isEmpty() ? -1 : 0;
  if (!fAllFrames.isEmpty()) {
    DefFrameIndex0 = DefFrameIndex1 = DefFrameIndexO2A = 0;
    DefaultFrameFile = fAllFrames.first();
  } else {
    DefFrameIndex0 = DefFrameIndex1 = DefFrameIndexO2A = -1;
  }
}

QStringList TFrameCatalogue::CopyToUserAdditions(const QStringList& files) {
  const QString folder = AdditionsFolder(UserAppDir);
  QStringList targets;
  if (!folder.isEmpty()) MakeFolder(folder);
  for (const QString& source : files) {
    const QString name = ExtractFileName(source);
    if (!IsBareName(name) || folder.isEmpty()) {
      Ui().MessageBox(MsgAdditionNotCopied(name), CaptionCopyError, mbOK, TMsgIcon::Error, mbOK);
      continue;
    }
    // A file of that name in any letter case is the one lookups would find:
    // it is the one replaced.
    QString target = FindFileNoCase(folder, name);
    if (!target.isEmpty()) {
      if (Ui().MessageBox(MsgAdditionExists(name), CaptionAddError, mbYes | mbNo, TMsgIcon::None, mbNo) != mbYes)
        continue;
      CatalogueFileReplaced = true;
    } else {
      target = JoinPath(folder, name);
    }
    // Read first, then write atomically: a file chosen from this very folder
    // is rewritten with its own bytes instead of being truncated.
    bool copied = false;
    try {
      TReadFile in;
      QByteArray bytes;
      copied = in.Open(source) && in.ReadAll(bytes) && SaveFileAtomic(target, bytes);
    } catch (const std::bad_alloc&) {
      copied = false;
    }
    if (!copied) {
      Ui().MessageBox(MsgAdditionNotCopied(name), CaptionCopyError, mbOK, TMsgIcon::Error, mbOK);
      continue;
    }
    if (!targets.contains(target)) targets << target;
  }
  return targets;
}

void TFrameCatalogue::AddCopiedFiles(const QStringList& targets, const TCatalogueStatus& status) {
  Unreadable.clear();
  if (targets.isEmpty()) return;
  // A copy whose name is catalogued already (replaced, or now shadowing a
  // common file) would appear twice: those need the whole catalogue anew.
  bool rebuild = CatalogueFileReplaced;
  for (const QString& t : targets) {
    const QString name = ExtractFileName(t);
    if (FrameIndexOf(name) >= 0 || MaketIndexOf(name) >= 0) rebuild = true;
  }
  if (rebuild) {
    LoadShablons();
  } else {
    for (const QString& t : targets) {
      if (status) status(QStringLiteral("загрузка ") + ExtractFileName(t));
      if (!LoadAdditionFile(t)) Unreadable << t;
    }
  }
}

QStringList RunAddFilesCommand(TFrameCatalogue& catalogue, const TAddFilesHooks& hooks, TFrameCache* cache) {
  if (hooks.ProjectOpen && hooks.ProjectOpen()) {
    const int answer = Ui().MessageBox(MsgCloseProjectBeforeAdd, CaptionCloseProjectBeforeAdd,
                                       mbYes | mbNo | mbCancel, TMsgIcon::Warning, mbCancel);
    if (answer != mbYes) return {};
    if (hooks.CloseProject) hooks.CloseProject();
    if (hooks.ProjectOpen()) return {};  // the user kept it open
  }
  const QStringList files = hooks.ChooseFiles ? hooks.ChooseFiles() : QStringList();
  const QStringList targets = catalogue.CopyToUserAdditions(files);
  QStringList copied;
  for (const QString& t : targets) copied << ExtractFileName(t);
  if (!targets.isEmpty()) {
    // The hourglass only while the catalogue grows (the questions while
    // copying keep the normal cursor), and taken back also when that fails.
    struct TBusy {
      const std::function<void(bool)>& set;
      explicit TBusy(const std::function<void(bool)>& s) : set(s) {
        if (set) set(true);
      }
      ~TBusy() {
        if (set) set(false);
      }
    } busy(hooks.SetBusy);
    if (cache)
      for (const QString& name : copied) cache->Forget(name);
    catalogue.AddCopiedFiles(targets, hooks.ShowStatus);
  }
  // A copy the catalogue could not read never appears in it: it is named
  // and taken out of the user's folder again.
  QStringList added, refused;
  for (const QString& t : targets) {
    if (catalogue.Unreadable.contains(t)) {
      refused << ExtractFileName(t);
      QFile::remove(t);
    } else {
      added << ExtractFileName(t);
    }
  }
  if (hooks.ShowStatus) hooks.ShowStatus(QString());
  if (!refused.isEmpty()) {
    QString text = MsgAdditionsNotRead + u'\r' + FailureTexts(refused);
    if (!added.isEmpty()) text = MsgAdditionsAdded + u'\r' + text;
    Ui().MessageBox(text, CaptionAddError, mbOK, TMsgIcon::Error, mbOK);
  } else if (!added.isEmpty()) {
    Ui().MessageBox(MsgAdditionsAdded, CaptionAdditionsAdded, mbOK, TMsgIcon::None, mbOK);
  }
  return added;
}
