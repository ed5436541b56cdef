#include "mainwindow/face/facelib.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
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

struct TState {
  std::mutex lock;
  bool initialized = false;
  cv::CascadeClassifier faceCascade;
  cv::CascadeClassifier eyeCascade;
  bool haveEyeCascade = false;
  int threshold = kDefaultFaceDetectionThreshold;
  bool arbitraryRotations = false;
  bool reportAngle = false;
  int internalWidth = kDefaultInternalResizeWidth;
  std::map<HImage, std::unique_ptr<TFaceImage>> images;
  HImage nextHandle = 1;

  void Reset() {
    initialized = false;
    faceCascade = cv::CascadeClassifier();
    eyeCascade = cv::CascadeClassifier();
    haveEyeCascade = false;
    threshold = kDefaultFaceDetectionThreshold;
    arbitraryRotations = false;
    reportAngle = false;
    internalWidth = kDefaultInternalResizeWidth;
    images.clear();
  }
};

TState& State() {
  static TState state;
  return state;
}

// Runs one call under the lock and turns every exception into a result code, so
// nothing escapes into the caller's event loop.
template <typename F>
int Guarded(F&& body) {
  try {
    std::lock_guard<std::mutex> guard(State().lock);
    return body(State());
  } catch (const std::bad_alloc&) {
    return FSDKE_OUT_OF_MEMORY;
  } catch (const cv::Exception& e) {
    return e.code == cv::Error::StsNoMem ? FSDKE_OUT_OF_MEMORY : FSDKE_FAILED;
  } catch (...) {
    return FSDKE_FAILED;
  }
}

bool LoadCascade(cv::CascadeClassifier& cascade, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    return cascade.load(path) && !cascade.empty();
  } catch (const cv::Exception&) {
    return false;  // a damaged file
  }
}

const TFaceImage* FindImage(const TState& st, HImage image) {
  auto it = st.images.find(image);
  return it == st.images.end() ? nullptr : it->second.get();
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

std::vector<TFaceBox> FindFaces(TState& st, const cv::Mat& grey) {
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
    st.faceCascade.detectMultiScale(searched, rects, hits, kCascadeScaleStep, minHits);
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

struct TEye {
  double lx = 0, ly = 0;  // centre in the face's frame
  double width = 0;       // corner to corner
  int hits = -1;          // -1: none found
};

// Searches the eyes in the upper half of the face box, cut out upright and scaled
// to kEyeSearchFaceWidth. Gives the best candidate on each side of the box's
// centre line (index 0: the picture's left).
void FindEyes(TState& st, const cv::Mat& grey, const TFaceBox& f, TEye eyes[2]) {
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
  st.eyeCascade.detectMultiScale(crop, rects, hits, kCascadeScaleStep, kEyeMinHits, 0, cv::Size(minEye, minEye),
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

FSDK_Features FeaturesOf(TState& st, const cv::Mat& grey, const TFaceBox& f, TEyesFound* found = nullptr) {
  TEye eyes[2];
  if (st.haveEyeCascade) FindEyes(st, grey, f, eyes);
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
  const double eyeLine = (eyes[0].ly + eyes[1].ly) / 2;
  out[FSDKP_HEAD_LEFT] = point(-kHeadHalfWidthPerFace * f.w, eyeLine);
  out[FSDKP_HEAD_RIGHT] = point(kHeadHalfWidthPerFace * f.w, eyeLine);
  out[FSDKP_CHIN_BOTTOM] = point(0, (kChinFromFaceTop - 0.5) * f.h);
  return out;
}

}  // namespace

std::string FaceCascadeFolder() {
  if (const char* env = std::getenv(kDataDirVariable); env && *env) return env;
  return ALBUMORA_OPENCV_DATA_DIR "/haarcascades";
}

int FSDK_Initialize(const char* dataFilesPath) {
  return Guarded([&](TState& st) {
    if (st.initialized) return FSDKE_OK;
    const std::string folder = dataFilesPath && *dataFilesPath ? std::string(dataFilesPath) : FaceCascadeFolder();
    st.Reset();
    if (!LoadCascade(st.faceCascade, folder + "/" + kFaceCascadeFile)) {
      st.Reset();
      return FSDKE_DATA_NOT_FOUND;
    }
    st.haveEyeCascade = LoadCascade(st.eyeCascade, folder + "/" + kEyeCascadeFile);
    st.initialized = true;
    return FSDKE_OK;
  });
}

int FSDK_Finalize() {
  return Guarded([](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    st.Reset();
    return FSDKE_OK;
  });
}

int FSDK_LoadImageFromHBitmap(HImage* image, const TBitmap32& bitmap) {
  if (!image) return FSDKE_INVALID_ARGUMENT;
  *image = 0;
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    if (bitmap.Empty()) return FSDKE_INVALID_ARGUMENT;
    auto loaded = std::make_unique<TFaceImage>();
    const cv::Mat bgra(bitmap.Height(), bitmap.Width(), CV_8UC4,
                       const_cast<TColor32*>(bitmap.Bits()));  // read only
    cv::cvtColor(bgra, loaded->grey, cv::COLOR_BGRA2GRAY);
    HImage handle = st.nextHandle;
    while (handle <= 0 || st.images.count(handle)) handle = handle <= 0 ? 1 : handle + 1;
    st.nextHandle = handle == std::numeric_limits<HImage>::max() ? 1 : handle + 1;
    st.images.emplace(handle, std::move(loaded));
    *image = handle;
    return FSDKE_OK;
  });
}

int FSDK_FreeImage(HImage image) {
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    return st.images.erase(image) ? FSDKE_OK : FSDKE_INVALID_ARGUMENT;
  });
}

int FSDK_SetFaceDetectionThreshold(int threshold) {
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    if (threshold < 1 || threshold > kMaxFaceDetectionThreshold) return FSDKE_INVALID_ARGUMENT;
    st.threshold = threshold;
    return FSDKE_OK;
  });
}

int FSDK_SetFaceDetectionParameters(bool handleArbitraryRotations, bool determineRotationAngle,
                                    int internalResizeWidth) {
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    if (internalResizeWidth <= 0) return FSDKE_INVALID_ARGUMENT;
    st.arbitraryRotations = handleArbitraryRotations;
    st.reportAngle = determineRotationAngle;
    st.internalWidth = internalResizeWidth;
    return FSDKE_OK;
  });
}

int FSDK_DetectFacialFeatures(HImage image, FSDK_Features* features) {
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    const TFaceImage* img = FindImage(st, image);
    if (!img || !features) return FSDKE_INVALID_ARGUMENT;
    const std::vector<TFaceBox> faces = FindFaces(st, img->grey);
    if (faces.empty()) return FSDKE_FACE_NOT_FOUND;
    // FindFaces lists the strongest first.
    *features = FeaturesOf(st, img->grey, faces.front());
    return FSDKE_OK;
  });
}

int FSDK_DetectHeadUpperBound(HImage image, const FSDK_Features* features, int* top) {
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    if (!FindImage(st, image) || !features || !top) return FSDKE_INVALID_ARGUMENT;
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
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    const TFaceImage* img = FindImage(st, image);
    const int capacity = faceArraySizeInBytes > 0 ? faceArraySizeInBytes / int(sizeof(TFacePosition)) : 0;
    if (!img || !detectedCount || !faceArray || capacity < 1) return FSDKE_INVALID_ARGUMENT;
    std::vector<TFaceBox> faces = FindFaces(st, img->grey);
    if (faces.empty()) return FSDKE_FACE_NOT_FOUND;
    if (int(faces.size()) > capacity) {
      std::stable_sort(faces.begin(), faces.end(),
                       [](const TFaceBox& a, const TFaceBox& b) { return a.w * a.h > b.w * b.h; });
      faces.resize(capacity);
    }
    std::stable_sort(faces.begin(), faces.end(), [](const TFaceBox& a, const TFaceBox& b) {
      return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
    });
    for (size_t i = 0; i < faces.size(); ++i) {
      TFacePosition& p = faceArray[i];
      p.xc = Round(faces[i].cx);
      p.yc = Round(faces[i].cy);
      p.w = std::max(1, Round(faces[i].w));
      p.h = std::max(1, Round(faces[i].h));
      p.angle = st.reportAngle ? faces[i].angle : 0.0;
    }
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
  return Guarded([&](TState& st) {
    if (!st.initialized) return FSDKE_NOT_INITIALIZED;
    const TFaceImage* img = FindImage(st, image);
    if (!img || !facePosition || !features) return FSDKE_INVALID_ARGUMENT;
    if (facePosition->w <= 0 || facePosition->h <= 0 || !std::isfinite(facePosition->angle))
      return FSDKE_INVALID_ARGUMENT;
    TFaceBox f;
    f.cx = facePosition->xc;
    f.cy = facePosition->yc;
    f.w = facePosition->w;
    f.h = facePosition->h;
    f.angle = facePosition->angle;
    *features = FeaturesOf(st, img->grey, f, eyesFound);
    return FSDKE_OK;
  });
}
