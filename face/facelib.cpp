#include "face/facelib.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/base/numeric.h"

#ifndef ALBUMORA_OPENCV_DATA_DIR
#define ALBUMORA_OPENCV_DATA_DIR "/usr/share/opencv4"
#endif

// TBitmap32 words are 0xAARRGGBB; in memory on a little-endian machine that is
// B, G, R, A, which OpenCV reads as BGRA without a copy.
static_assert(std::endian::native == std::endian::little, "ARGB words are read as BGRA bytes");

namespace {

constexpr const char* kFaceCascadeFile = "haarcascade_frontalface_alt2.xml";
constexpr const char* kEyeCascadeFile = "haarcascade_eye.xml";
constexpr const char* kDataDirVariable = "ALBUMORA_FACE_DATA_DIR";
// The usual step between the sizes the cascades try; finer steps cost time and
// give the same boxes within a few per cent.
constexpr double kCascadeScaleStep = 1.1;
// Eyes are searched only inside a face, where false hits are rare; the best
// candidate per side is taken, so the cascade's usual strictness is enough.
constexpr int kEyeMinHits = 3;

struct TFaceImage {
  cv::Mat grey;  // the whole picture, 8-bit grey
};

// One pair of loaded cascades. A cascade keeps scratch state while it searches,
// so two searches never share one: each takes a pair of its own from the pool.
struct TCascades {
  cv::CascadeClassifier face;
  cv::CascadeClassifier eye;
};

// What one successful FSDK_Initialize set up. Searches hold it by shared
// pointer, so FSDK_Finalize may run while they finish.
struct TEngine {
  uint64_t generation = 0;  // tells the threads' settings of different starts apart
  std::string faceXml;      // the cascade files' text, parsed again for every new pair
  std::string eyeXml;       // empty when the eye cascade is missing
  std::mutex poolLock;
  std::vector<std::unique_ptr<TCascades>> idle;
};

// Shared state: which start is current, and the loaded pictures. The lock is
// held only to look these up, never during a search.
struct TState {
  std::mutex lock;
  std::shared_ptr<TEngine> engine;  // null when not initialised
  uint64_t generations = 0;
  std::map<HImage, std::shared_ptr<const TFaceImage>> images;
  HImage nextHandle = 1;
};

TState& State() {
  static TState state;
  return state;
}

// The detection settings belong to the thread that sets them, so one thread's
// load -> threshold -> parameters -> detect sequence is not disturbed by another's.
// A new start (or a finalisation) brings every thread back to the defaults.
struct TSettings {
  uint64_t generation = 0;
  int threshold = kDefaultFaceDetectionThreshold;
  bool arbitraryRotations = false;
  bool reportAngle = false;
  int internalWidth = kDefaultInternalResizeWidth;
  int minFaceSize = 0;  // in pixels of the loaded picture; 0: no limit
};

TSettings& ThreadSettings(const TEngine& engine) {
  thread_local TSettings settings;
  if (settings.generation != engine.generation) {
    settings = TSettings();
    settings.generation = engine.generation;
  }
  return settings;
}

bool ParseCascade(cv::CascadeClassifier& cascade, const std::string& xml) {
  if (xml.empty()) return false;
  try {
    cv::FileStorage storage(xml, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    return storage.isOpened() && cascade.read(storage.getFirstTopLevelNode()) && !cascade.empty();
  } catch (const cv::Exception&) {
    return false;  // a damaged file
  }
}

// The whole file, or "" when it is missing or unreadable.
std::string ReadCascadeFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return in.good() || in.eof() ? text.str() : std::string();
}

// Lends one pair of cascades for the length of a search and gives it back to
// the pool afterwards. A pair is made only when every existing one is busy,
// so the pool grows to the number of searches that ever ran at once.
class TCascadeLease {
 public:
  explicit TCascadeLease(std::shared_ptr<TEngine> engine) : fEngine(std::move(engine)) {
    {
      std::lock_guard<std::mutex> guard(fEngine->poolLock);
      if (!fEngine->idle.empty()) {
        fPair = std::move(fEngine->idle.back());
        fEngine->idle.pop_back();
      }
    }
    if (!fPair) {
      fPair = std::make_unique<TCascades>();
      // The files parsed once already at the start, so this does not fail short
      // of running out of memory.
      if (!ParseCascade(fPair->face, fEngine->faceXml)) throw std::bad_alloc();
      if (!fEngine->eyeXml.empty() && !ParseCascade(fPair->eye, fEngine->eyeXml)) throw std::bad_alloc();
    }
  }
  ~TCascadeLease() {
    try {
      std::lock_guard<std::mutex> guard(fEngine->poolLock);
      fEngine->idle.push_back(std::move(fPair));
    } catch (...) {
      // No room to keep it: the pair is dropped and made again when needed.
    }
  }
  TCascadeLease(const TCascadeLease&) = delete;
  TCascadeLease& operator=(const TCascadeLease&) = delete;

  cv::CascadeClassifier& Face() { return fPair->face; }
  cv::CascadeClassifier* Eye() { return fEngine->eyeXml.empty() ? nullptr : &fPair->eye; }

 private:
  std::shared_ptr<TEngine> fEngine;
  std::unique_ptr<TCascades> fPair;
};

// Turns every exception into a result code, so nothing escapes into the
// caller's event loop.
template <typename F>
int Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return FSDKE_OUT_OF_MEMORY;
  } catch (const cv::Exception& e) {
    return e.code == cv::Error::StsNoMem ? FSDKE_OUT_OF_MEMORY : FSDKE_FAILED;
  } catch (...) {
    return FSDKE_FAILED;
  }
}

// The current start, or null when not initialised.
std::shared_ptr<TEngine> CurrentEngine() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().engine;
}

// The current start and a loaded picture; the picture is null for an unknown handle.
std::shared_ptr<TEngine> EngineAndImage(HImage image, std::shared_ptr<const TFaceImage>& picture) {
  TState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  picture = nullptr;
  if (st.engine) {
    auto it = st.images.find(image);
    if (it != st.images.end()) picture = it->second;
  }
  return st.engine;
}

// A face box in picture pixels: centre, size, and tilt in degrees, positive
// counter-clockwise as seen.
struct TFaceBox {
  double cx = 0, cy = 0, w = 0, h = 0;
  double angle = 0;
  int hits = 0;
};

// The face's own frame: x to the face's right side as seen, y down the face,
// origin at the box centre. A tilt a turns the face counter-clockwise as seen,
// which in y-down picture coordinates maps (x, y) to
// (x cos a + y sin a, -x sin a + y cos a).
struct TFaceFrame {
  double cx, cy, c, s;
  explicit TFaceFrame(const TFaceBox& f)
      : cx(f.cx), cy(f.cy), c(std::cos(f.angle * CV_PI / 180)), s(std::sin(f.angle * CV_PI / 180)) {}
  cv::Point2d ToPicture(double lx, double ly) const {
    return {cx + lx * c + ly * s, cy - lx * s + ly * c};
  }
};

std::vector<TFaceBox> FindFaces(cv::CascadeClassifier& cascade, const TSettings& st, const cv::Mat& grey) {
  const double scale = std::min(1.0, double(st.internalWidth) / grey.cols);
  cv::Mat small;
  if (scale < 1.0) {
    const cv::Size size(std::max(1, Round(grey.cols * scale)), std::max(1, Round(grey.rows * scale)));
    cv::resize(grey, small, size, 0, 0, cv::INTER_AREA);
  } else {
    small = grey;
  }
  cv::Mat equalized;
  cv::equalizeHist(small, equalized);
  const double backX = double(grey.cols) / small.cols;
  const double backY = double(grey.rows) / small.rows;
  const int minHits = st.threshold + 2;
  // The limit in pixels of the searched copy; the cascade skips smaller windows.
  const int minFace = st.minFaceSize > 0 ? std::max(1, Round(st.minFaceSize / backX)) : 0;

  std::vector<double> turns{0.0};
  if (st.arbitraryRotations) {
    turns.push_back(kRotationSearchStep);
    turns.push_back(-kRotationSearchStep);
  }
  std::vector<TFaceBox> found;
  for (double turn : turns) {
    cv::Mat searched = equalized;
    cv::Mat back = (cv::Mat_<double>(2, 3) << 1, 0, 0, 0, 1, 0);  // searched -> small
    if (turn != 0.0) {
      // Turn the whole copy about its centre onto a canvas large enough to hold it.
      const cv::Point2f centre(equalized.cols / 2.0f, equalized.rows / 2.0f);
      cv::Mat turnMatrix = cv::getRotationMatrix2D(centre, turn, 1.0);
      const cv::Rect2f bounds = cv::RotatedRect(centre, equalized.size(), float(turn)).boundingRect2f();
      turnMatrix.at<double>(0, 2) += bounds.width / 2.0 - centre.x;
      turnMatrix.at<double>(1, 2) += bounds.height / 2.0 - centre.y;
      cv::warpAffine(equalized, searched, turnMatrix,
                     cv::Size(std::max(1, int(std::ceil(bounds.width))), std::max(1, int(std::ceil(bounds.height)))),
                     cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      cv::invertAffineTransform(turnMatrix, back);
    }
    std::vector<cv::Rect> rects;
    std::vector<int> hits;
    cascade.detectMultiScale(searched, rects, hits, kCascadeScaleStep, minHits, 0, cv::Size(minFace, minFace));
    for (size_t i = 0; i < rects.size(); ++i) {
      const cv::Rect& r = rects[i];
      const double sx = r.x + r.width / 2.0, sy = r.y + r.height / 2.0;
      const double ux = back.at<double>(0, 0) * sx + back.at<double>(0, 1) * sy + back.at<double>(0, 2);
      const double uy = back.at<double>(1, 0) * sx + back.at<double>(1, 1) * sy + back.at<double>(1, 2);
      TFaceBox f;
      f.cx = ux * backX;
      f.cy = uy * backY;
      f.w = r.width * backX;
      f.h = r.height * backY;
      // The copy was turned counter-clockwise by `turn` to stand the face upright,
      // so in the picture the face leans the other way.
      f.angle = -turn;
      f.hits = i < hits.size() ? hits[i] : 0;
      found.push_back(f);
    }
  }

  // The same face found at two tilts counts once, with its strongest finding.
  std::stable_sort(found.begin(), found.end(), [](const TFaceBox& a, const TFaceBox& b) {
    if (a.hits != b.hits) return a.hits > b.hits;
    return a.w * a.h > b.w * b.h;
  });
  std::vector<TFaceBox> faces;
  for (const TFaceBox& f : found) {
    bool same = false;
    for (const TFaceBox& k : faces) {
      if (std::hypot(f.cx - k.cx, f.cy - k.cy) < 0.5 * std::max(f.w, k.w)) {
        same = true;
        break;
      }
    }
    if (!same) faces.push_back(f);
  }
  return faces;
}

// A face box as the calls hand it out: in whole pixels, its tilt only when asked for.
TFacePosition PositionOf(const TFaceBox& f, const TSettings& settings) {
  TFacePosition p;
  p.xc = Round(f.cx);
  p.yc = Round(f.cy);
  p.w = std::max(1, Round(f.w));
  p.h = std::max(1, Round(f.h));
  p.angle = settings.reportAngle ? f.angle : 0.0;
  return p;
}

struct TEye {
  double lx = 0, ly = 0;  // centre in the face's frame
  double width = 0;       // corner to corner
  int hits = -1;          // -1: none found
};

// Searches the eyes in the upper half of the face box, cut out upright and scaled
// to kEyeSearchFaceWidth. Gives the best candidate on each side of the box's
// centre line (index 0: the picture's left).
void FindEyes(cv::CascadeClassifier& cascade, const cv::Mat& grey, const TFaceBox& f, TEye eyes[2]) {
  const double k = kEyeSearchFaceWidth / f.w;  // crop pixels per picture pixel
  const int cropW = kEyeSearchFaceWidth;
  // Boxes far from square (only possible for regions a caller made up) are cut
  // off rather than allowed to ask for a huge crop.
  const int cropH = ClampInt(Round(f.h / 2 * k), 1, 4 * cropW);
  const TFaceFrame frame(f);

  // Source of the cut: the picture itself, or when the face is shrunk a lot, a
  // filtered shrunk copy of the region around it (a plain warp would alias).
  cv::Mat source = grey;
  double fx = 1, fy = 1, ox = 0, oy = 0;
  if (k < 1.0) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double lx : {-f.w / 2, f.w / 2}) {
      for (double ly : {-f.h / 2, 0.0}) {
        const cv::Point2d p = frame.ToPicture(lx, ly);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
    }
    const cv::Rect region = cv::Rect(cv::Point(int(std::floor(x0)) - 2, int(std::floor(y0)) - 2),
                                     cv::Point(int(std::ceil(x1)) + 3, int(std::ceil(y1)) + 3)) &
                            cv::Rect(0, 0, grey.cols, grey.rows);
    if (region.width < 2 || region.height < 2) return;  // the face lies outside the picture
    const cv::Size size(std::max(1, Round(region.width * k)), std::max(1, Round(region.height * k)));
    cv::resize(grey(region), source, size, 0, 0, cv::INTER_AREA);
    fx = double(size.width) / region.width;
    fy = double(size.height) / region.height;
    ox = region.x;
    oy = region.y;
  }
  // Crop pixel (u, v) is the face-frame point (u / k - w / 2, v / k - h / 2);
  // warpAffine needs the source position of every crop pixel.
  const double c = frame.c, s = frame.s;
  const cv::Mat toSource = (cv::Mat_<double>(2, 3) <<
      fx * c / k, fx * s / k, fx * (f.cx - ox - f.w / 2 * c - f.h / 2 * s),
      -fy * s / k, fy * c / k, fy * (f.cy - oy + f.w / 2 * s - f.h / 2 * c));
  cv::Mat crop;
  cv::warpAffine(source, crop, toSource, cv::Size(cropW, cropH), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);
  cv::equalizeHist(crop, crop);

  const int minEye = Round(kMinEyeBoxPerFace * cropW);
  const int maxEye = Round(kMaxEyeBoxPerFace * cropW);
  std::vector<cv::Rect> rects;
  std::vector<int> hits;
  cascade.detectMultiScale(crop, rects, hits, kCascadeScaleStep, kEyeMinHits, 0, cv::Size(minEye, minEye),
                           cv::Size(maxEye, maxEye));
  for (size_t i = 0; i < rects.size(); ++i) {
    const cv::Rect& r = rects[i];
    if (r.width < minEye || r.width > maxEye) continue;
    TEye e;
    e.lx = (r.x + r.width / 2.0) / k - f.w / 2;
    e.ly = (r.y + r.height / 2.0) / k - f.h / 2;
    e.width = kEyeWidthPerEyeBox * r.width / k;
    e.hits = i < hits.size() ? hits[i] : 0;
    TEye& slot = eyes[e.lx < 0 ? 0 : 1];
    // Eyebrows and glasses frames give weaker hits than the eye itself.
    if (e.hits > slot.hits) slot = e;
  }
}

FSDK_Features FeaturesOf(cv::CascadeClassifier* eyeCascade, const cv::Mat& grey, const TFaceBox& f,
                         TEyesFound* found = nullptr) {
  TEye eyes[2];
  if (eyeCascade) FindEyes(*eyeCascade, grey, f, eyes);
  const bool found0 = eyes[0].hits >= 0, found1 = eyes[1].hits >= 0;
  if (found) {
    found->FirstEye = found0;
    found->SecondEye = found1;
  }
  if (found0 && !found1) {
    eyes[1] = eyes[0];
    eyes[1].lx = -eyes[0].lx;  // the other eye mirrored across the face's centre line
  } else if (found1 && !found0) {
    eyes[0] = eyes[1];
    eyes[0].lx = -eyes[1].lx;
  } else if (!found0 && !found1) {
    for (int i = 0; i < 2; ++i) {
      eyes[i].lx = (i == 0 ? -1 : 1) * (0.5 - kEyeXFromFaceSide) * f.w;
      eyes[i].ly = (kEyeYFromFaceTop - 0.5) * f.h;
      eyes[i].width = kEyeWidthPerFace * f.w;
    }
  }

  // The head is measured from the eyes: their midpoint and distance vary far
  // less between detections than the face box does. Eyes that were not both
  // found, or that do not sit where eyes sit in the box (an eyebrow or a frame
  // of glasses taken for one), leave the measuring to the box.
  double eyeDistance = kEyeDistancePerFace * f.w;
  double headAxis = 0;  // x of the head's centre line in the face's frame
  double eyeLine = (kEyeYFromFaceTop - 0.5) * f.h;
  if (found0 && found1) {
    const double d = std::hypot(eyes[1].lx - eyes[0].lx, eyes[1].ly - eyes[0].ly);
    const double line = (eyes[0].ly + eyes[1].ly) / 2;
    if (d >= kMinEyeDistancePerFace * f.w && d <= kMaxEyeDistancePerFace * f.w &&
        std::abs(line - eyeLine) <= kEyeLineSpreadPerFace * f.h) {
      eyeDistance = d;
      headAxis = (eyes[0].lx + eyes[1].lx) / 2;
      eyeLine = line;
      if (found) found->Paired = true;
    }
  }

  const TFaceFrame frame(f);
  auto point = [&](double lx, double ly) {
    const cv::Point2d p = frame.ToPicture(lx, ly);
    return TFacePoint{Round(p.x), Round(p.y)};
  };
  FSDK_Features out;
  out.fill(TFacePoint{-1, -1});
  out[FSDKP_FIRST_EYE] = point(eyes[0].lx, eyes[0].ly);
  out[FSDKP_SECOND_EYE] = point(eyes[1].lx, eyes[1].ly);
  out[FSDKP_FIRST_EYE_OUTER_CORNER] = point(eyes[0].lx - eyes[0].width / 2, eyes[0].ly);
  out[FSDKP_FIRST_EYE_INNER_CORNER] = point(eyes[0].lx + eyes[0].width / 2, eyes[0].ly);
  out[FSDKP_SECOND_EYE_INNER_CORNER] = point(eyes[1].lx - eyes[1].width / 2, eyes[1].ly);
  out[FSDKP_SECOND_EYE_OUTER_CORNER] = point(eyes[1].lx + eyes[1].width / 2, eyes[1].ly);
  const double halfWidth = (kHeadSidePerEyeDistance + kHeadMarginPerEyeDistance) * eyeDistance;
  out[FSDKP_HEAD_LEFT] = point(headAxis - halfWidth, eyeLine);
  out[FSDKP_HEAD_RIGHT] = point(headAxis + halfWidth, eyeLine);
  out[FSDKP_CHIN_BOTTOM] =
      point(headAxis, eyeLine + (kChinPerEyeDistance + kHeadMarginPerEyeDistance) * eyeDistance);
  return out;
}

}  // namespace

std::string FaceCascadeFolder() {
  if (const char* env = std::getenv(kDataDirVariable); env && *env) return env;
  return ALBUMORA_OPENCV_DATA_DIR "/haarcascades";
}

int FSDK_Initialize(const char* dataFilesPath) {
  return Guarded([&] {
    TState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    if (st.engine) return FSDKE_OK;
    const std::string folder = dataFilesPath && *dataFilesPath ? std::string(dataFilesPath) : FaceCascadeFolder();
    auto engine = std::make_shared<TEngine>();
    engine->faceXml = ReadCascadeFile(folder + "/" + kFaceCascadeFile);
    engine->eyeXml = ReadCascadeFile(folder + "/" + kEyeCascadeFile);
    // The first pair checks the files and is the pool's first member.
    auto pair = std::make_unique<TCascades>();
    if (!ParseCascade(pair->face, engine->faceXml)) return FSDKE_DATA_NOT_FOUND;
    if (!ParseCascade(pair->eye, engine->eyeXml)) engine->eyeXml.clear();  // eyes are then estimated
    engine->idle.push_back(std::move(pair));
    engine->generation = ++st.generations;
    st.engine = std::move(engine);
    return FSDKE_OK;
  });
}

int FSDK_Finalize() {
  return Guarded([] {
    TState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    if (!st.engine) return FSDKE_NOT_INITIALIZED;
    st.engine.reset();
    st.images.clear();
    return FSDKE_OK;
  });
}

int FSDK_LoadImageFromHBitmap(HImage* image, const TBitmap32& bitmap) {
  if (!image) return FSDKE_INVALID_ARGUMENT;
  *image = 0;
  return Guarded([&] {
    if (!CurrentEngine()) return FSDKE_NOT_INITIALIZED;
    if (bitmap.Empty()) return FSDKE_INVALID_ARGUMENT;
    // The conversion runs outside the lock; only the handle is taken under it.
    auto loaded = std::make_shared<TFaceImage>();
    const cv::Mat bgra(bitmap.Height(), bitmap.Width(), CV_8UC4,
                       const_cast<TColor32*>(bitmap.Bits()));  // read only
    cv::cvtColor(bgra, loaded->grey, cv::COLOR_BGRA2GRAY);
    TState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    if (!st.engine) return FSDKE_NOT_INITIALIZED;  // finalised meanwhile
    HImage handle = st.nextHandle;
    while (handle <= 0 || st.images.count(handle)) handle = handle <= 0 ? 1 : handle + 1;
    st.nextHandle = handle == std::numeric_limits<HImage>::max() ? 1 : handle + 1;
    st.images.emplace(handle, std::move(loaded));
    *image = handle;
    return FSDKE_OK;
  });
}

int FSDK_FreeImage(HImage image) {
  return Guarded([&] {
    TState& st = State();
    std::lock_guard<std::mutex> guard(st.lock);
    if (!st.engine) return FSDKE_NOT_INITIALIZED;
    return st.images.erase(image) ? FSDKE_OK : FSDKE_INVALID_ARGUMENT;
  });
}

int FSDK_SetFaceDetectionThreshold(int threshold) {
  return Guarded([&] {
    const auto engine = CurrentEngine();
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (threshold < 1 || threshold > kMaxFaceDetectionThreshold) return FSDKE_INVALID_ARGUMENT;
    ThreadSettings(*engine).threshold = threshold;
    return FSDKE_OK;
  });
}

int FSDK_SetFaceDetectionParameters(bool handleArbitraryRotations, bool determineRotationAngle,
                                    int internalResizeWidth) {
  return Guarded([&] {
    const auto engine = CurrentEngine();
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (internalResizeWidth <= 0) return FSDKE_INVALID_ARGUMENT;
    TSettings& settings = ThreadSettings(*engine);
    settings.arbitraryRotations = handleArbitraryRotations;
    settings.reportAngle = determineRotationAngle;
    settings.internalWidth = internalResizeWidth;
    return FSDKE_OK;
  });
}

int FSDK_SetFaceDetectionMinFaceSize(int minFaceSize) {
  return Guarded([&] {
    const auto engine = CurrentEngine();
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (minFaceSize < 0) return FSDKE_INVALID_ARGUMENT;
    ThreadSettings(*engine).minFaceSize = minFaceSize;
    return FSDKE_OK;
  });
}

int FSDK_DetectFacialFeatures(HImage image, FSDK_Features* features) {
  return FSDK_DetectFacialFeaturesEx(image, features, nullptr);
}

int FSDK_DetectFacialFeaturesEx(HImage image, FSDK_Features* features, TEyesFound* eyesFound,
                                TFacePosition* facePosition) {
  if (eyesFound) *eyesFound = TEyesFound();
  return Guarded([&] {
    std::shared_ptr<const TFaceImage> img;
    const auto engine = EngineAndImage(image, img);
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (!img || !features) return FSDKE_INVALID_ARGUMENT;
    const TSettings& settings = ThreadSettings(*engine);
    TCascadeLease cascades(engine);
    const std::vector<TFaceBox> faces = FindFaces(cascades.Face(), settings, img->grey);
    if (faces.empty()) return FSDKE_FACE_NOT_FOUND;
    // FindFaces lists the strongest first.
    *features = FeaturesOf(cascades.Eye(), img->grey, faces.front(), eyesFound);
    if (facePosition) *facePosition = PositionOf(faces.front(), settings);
    return FSDKE_OK;
  });
}

int FSDK_DetectFace(HImage image, TFacePosition* facePosition) {
  return Guarded([&] {
    std::shared_ptr<const TFaceImage> img;
    const auto engine = EngineAndImage(image, img);
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (!img || !facePosition) return FSDKE_INVALID_ARGUMENT;
    const TSettings& settings = ThreadSettings(*engine);
    std::vector<TFaceBox> faces;
    {
      TCascadeLease cascades(engine);
      faces = FindFaces(cascades.Face(), settings, img->grey);
    }
    if (faces.empty()) return FSDKE_FACE_NOT_FOUND;
    *facePosition = PositionOf(faces.front(), settings);  // FindFaces lists the strongest first
    return FSDKE_OK;
  });
}

int FSDK_DetectHeadUpperBound(HImage image, const FSDK_Features* features, int* top) {
  return Guarded([&] {
    std::shared_ptr<const TFaceImage> img;
    if (!EngineAndImage(image, img)) return FSDKE_NOT_INITIALIZED;
    if (!img || !features || !top) return FSDKE_INVALID_ARGUMENT;
    const FSDK_Features& f = *features;
    const double eyeLine = (double(f[FSDKP_FIRST_EYE].y) + f[FSDKP_SECOND_EYE].y) / 2;
    const double chin = f[FSDKP_CHIN_BOTTOM].y;
    if (!(chin > eyeLine)) return FSDKE_INVALID_ARGUMENT;
    *top = Round(eyeLine - kHeadTopPerEyeToChin * (chin - eyeLine));
    return FSDKE_OK;
  });
}

int FSDK_DetectMultipleFaces(HImage image, int* detectedCount, TFacePosition* faceArray,
                             int faceArraySizeInBytes) {
  if (detectedCount) *detectedCount = 0;
  return Guarded([&] {
    std::shared_ptr<const TFaceImage> img;
    const auto engine = EngineAndImage(image, img);
    if (!engine) return FSDKE_NOT_INITIALIZED;
    const int capacity = faceArraySizeInBytes > 0 ? faceArraySizeInBytes / int(sizeof(TFacePosition)) : 0;
    if (!img || !detectedCount || !faceArray || capacity < 1) return FSDKE_INVALID_ARGUMENT;
    const TSettings& settings = ThreadSettings(*engine);
    std::vector<TFaceBox> faces;
    {
      TCascadeLease cascades(engine);
      faces = FindFaces(cascades.Face(), settings, img->grey);
    }
    if (faces.empty()) return FSDKE_FACE_NOT_FOUND;
    if (int(faces.size()) > capacity) {
      std::stable_sort(faces.begin(), faces.end(),
                       [](const TFaceBox& a, const TFaceBox& b) { return a.w * a.h > b.w * b.h; });
      faces.resize(capacity);
    }
    std::stable_sort(faces.begin(), faces.end(), [](const TFaceBox& a, const TFaceBox& b) {
      return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
    });
    for (size_t i = 0; i < faces.size(); ++i) faceArray[i] = PositionOf(faces[i], settings);
    *detectedCount = int(faces.size());
    return FSDKE_OK;
  });
}

int FSDK_DetectFacialFeaturesInRegion(HImage image, const TFacePosition* facePosition,
                                      FSDK_Features* features) {
  return FSDK_DetectFacialFeaturesInRegionEx(image, facePosition, features, nullptr);
}

int FSDK_DetectFacialFeaturesInRegionEx(HImage image, const TFacePosition* facePosition, FSDK_Features* features,
                                        TEyesFound* eyesFound) {
  if (eyesFound) *eyesFound = TEyesFound();
  return Guarded([&] {
    std::shared_ptr<const TFaceImage> img;
    const auto engine = EngineAndImage(image, img);
    if (!engine) return FSDKE_NOT_INITIALIZED;
    if (!img || !facePosition || !features) return FSDKE_INVALID_ARGUMENT;
    if (facePosition->w <= 0 || facePosition->h <= 0 || !std::isfinite(facePosition->angle))
      return FSDKE_INVALID_ARGUMENT;
    TFaceBox f;
    f.cx = facePosition->xc;
    f.cy = facePosition->yc;
    f.w = facePosition->w;
    f.h = facePosition->h;
    f.angle = facePosition->angle;
    TCascadeLease cascades(engine);
    *features = FeaturesOf(cascades.Eye(), img->grey, f, eyesFound);
    return FSDKE_OK;
  });
}
