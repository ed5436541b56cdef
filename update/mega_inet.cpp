/*
 * Fetches one http or https URL with libcurl and reports the outcome in TMegaBase's result fields.
 * Connect checks the URL and the clear-text rule, sets up an easy handle and drives it through a
 * multi handle. Its loop waits at most 25 ms per pass, so the stop flag and its own read, total
 * and low-speed limits are checked between passes. A TTransfer shared with three callbacks records
 * what happens: the prerequest callback enforces loopback-only plain http per connection, the
 * header callback gathers the last response's headers, and the write callback screens status, size
 * and the caller's hooks before writing the body to ResponseStream. After the loop, the flags
 * become one error, the most specific first.
 */
#include "update/mega_inet.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <QElapsedTimer>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace {

// Runs curl_global_init once per process, whichever thread connects first.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A write to a connection the server has closed raises SIGPIPE in the
// writing thread, which would end the whole program. libcurl avoids it where
// it can; for the rest the signal is held back during the transfer and
// dropped afterwards.
class TSigPipeGuard {
 public:
  TSigPipeGuard() {
    sigemptyset(&fPipe);
    sigaddset(&fPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &fPipe, &fOld);
  }
  // Pending SIGPIPEs are taken with a zero wait before the old mask returns; restoring it first
  // would deliver them.
  ~TSigPipeGuard() {
    const timespec zero{0, 0};
    while (sigtimedwait(&fPipe, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &fOld, nullptr);
  }
  TSigPipeGuard(const TSigPipeGuard&) = delete;
  TSigPipeGuard& operator=(const TSigPipeGuard&) = delete;

 private:
  sigset_t fPipe;
  sigset_t fOld;
};

struct TEasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct TMultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct TUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TSlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The state of one transfer, shared with libcurl's callbacks.
struct TTransfer {
  TMegaBase* request = nullptr;
  CURL* handle = nullptr;
  QElapsedTimer sinceActivity;
  QElapsedTimer sinceWindow;  // the present low-speed period
  qint64 received = 0;        // header and body bytes so far
  qint64 windowStart = 0;     // `received` when the period began
  bool connected = false;
  bool insecure = false;
  bool badStatus = false;
  bool rejected = false;
  bool tooLarge = false;
  bool writeFailed = false;
  QString writeError;
  QString statusLine;  // of the last response
  qint64 announced = -1;

  void Touch() { sinceActivity.restart(); }
};

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

// libcurl calls this once a connection is ready, before a request is sent on it, with the address
// actually connected to. It catches plain http reaching a non-loopback address after a redirect,
// or through a name that resolves elsewhere, which the URL check in Connect cannot see. The first
// call starts the read and low-speed timers, so resolving and connecting count for neither.
int PrereqCallback(void* user, char* primaryIp, char*, int, int) {
  auto* t = static_cast<TTransfer*>(user);
  if (t->request->ClearTextLoopbackOnly) {
    const char* scheme = nullptr;
    curl_easy_getinfo(t->handle, CURLINFO_SCHEME, &scheme);
    const bool clear = !scheme || QByteArray(scheme).toLower() != "https";
    if (clear && !IsLoopbackAddress(QString::fromLatin1(primaryIp ? primaryIp : ""))) {
      t->insecure = true;
      return CURL_PREREQFUNC_ABORT;
    }
  }
  if (!t->connected) {
    t->connected = true;
    t->sinceWindow.start();
    t->windowStart = t->received;
  }
  t->Touch();
  return CURL_PREREQFUNC_OK;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  t->Touch();
  t->received += qint64(n);
  QByteArray line(data, qsizetype(n));
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  if (line.startsWith("HTTP/")) {
    // A new response (after a redirect or an interim reply): forget the last.
    t->request->ResponseHeaders.clear();
    t->statusLine = QString::fromLatin1(line);
    return n;
  }
  const qsizetype colon = line.indexOf(':');
  // Lines without a colon, or with it first, are skipped, such as the blank end line. Headers keep
  // their order, so ResponseHeader finds the first of repeated names.
  if (colon > 0) t->request->ResponseHeaders.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  return n;
}

// Returning fewer bytes than given makes libcurl end the transfer; every refusal returns 0 after
// setting the flag that Connect reports. The first call of a response checks the status, then the
// announced size, then OnBodyStart, and only then sets BodyStarted. An error page or a refused
// response therefore writes nothing.
size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  TMegaBase* r = t->request;
  const size_t n = size * count;
  t->Touch();
  t->received += qint64(n);
  if (!r->BodyStarted) {
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    r->StatusCode = int(status);
    if (!IsSuccess(r->StatusCode)) {
      // The body of an error page is not wanted; the status decides.
      t->badStatus = true;
      return 0;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) t->announced = length;
    r->AnnouncedSize = t->announced;
    if (r->MaxSize >= 0 && t->announced > r->MaxSize) {
      t->tooLarge = true;
      return 0;
    }
    if (r->OnBodyStart && !r->OnBodyStart(r->StatusCode)) {
      t->rejected = true;
      return 0;
    }
    r->BodyStarted = true;
  }
  if (n == 0) return 0;
  // BodyBytes counts written bytes: with MaxSize 100 and 80 written, a 30-byte chunk is refused
  // before any of it is written.
  if (r->MaxSize >= 0 && r->BodyBytes + qint64(n) > r->MaxSize) {
    t->tooLarge = true;
    return 0;
  }
  if (!r->ResponseStream || r->ResponseStream->write(data, qint64(n)) != qint64(n)) {
    t->writeFailed = true;
    t->writeError = r->ResponseStream ? r->ResponseStream->errorString() : QStringLiteral("no stream");
    return 0;
  }
  r->BodyBytes += qint64(n);
  // OnProgress gets the body total just written and the announced length, or -1.
  if (r->OnProgress && !r->OnProgress(r->BodyBytes, t->announced)) {
    t->rejected = true;
    return 0;
  }
  return n;
}

// libcurl's error buffer holds the more detailed text when it is filled; otherwise the generic
// text for the code is used.
QString CurlText(CURLcode code, const char* detail) {
  if (detail && *detail) return QString::fromUtf8(detail).trimmed();
  return QString::fromUtf8(curl_easy_strerror(code));
}

// E.g. "a.local; b.local" becomes "a.local,,b.local" after the replacements, and "a.local,b.local"
// once empty parts are dropped.
QByteArray NoProxyList(const QString& bypass) {
  QString s = bypass;
  s.replace(u';', u',');
  s.replace(u' ', u',');
  QStringList parts = s.split(u',', Qt::SkipEmptyParts);
  return parts.join(u',').toUtf8();
}

}  // namespace

// Brackets are removed, so "[::1]" is read as "::1". IPv4 is loopback when its first byte is 127;
// IPv6 only as ::1 or the mapped form ::ffff:127.x.y.z. Host names never count here.
bool IsLoopbackAddress(const QString& address) {
  QString a = address.trimmed();
  if (a.startsWith(u'[') && a.endsWith(u']')) a = a.mid(1, a.size() - 2);
  const QByteArray text = a.toLatin1();
  in_addr v4{};
  if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  static const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::equal(v6.s6_addr, v6.s6_addr + 16, loopback6)) return true;
  // An IPv4 loopback address written as IPv6 (::ffff:127.x.y.z).
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::equal(v6.s6_addr, v6.s6_addr + 12, mapped) && v6.s6_addr[12] == 127;
}

// Uses libcurl's own parser, so the host is the one libcurl would use; "localhost" in any case
// counts, other names do not, and an unparsable URL gives false.
bool IsLoopbackUrl(const QString& url) {
  std::unique_ptr<CURLU, TUrlDeleter> u(curl_url());
  if (!u) return false;
  const QByteArray url8 = url.trimmed().toUtf8();
  if (curl_url_set(u.get(), CURLUPART_URL, url8.constData(), 0) != CURLUE_OK) return false;
  char* hostPtr = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &hostPtr, 0) != CURLUE_OK || !hostPtr) return false;
  const QString host = QString::fromUtf8(hostPtr);
  curl_free(hostPtr);
  return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || IsLoopbackAddress(host);
}

// Code points below 32 become % and two lower-case hex digits, e.g. a line feed (10) gives "%0a",
// so error text stays on one line.
QString EscapeControlChars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() < 32)
      out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    else
      out += c;
  }
  return out;
}

QByteArray TMegaBase::ResponseHeader(const QByteArray& name) const {
  for (const auto& h : ResponseHeaders)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

void TMegaBase::ResetResults() {
  Error = false;
  ErrorCode = 0;
  ErrorString.clear();
  Failure = TInetFailure::None;
  StatusCode = 0;
  BodyStarted = false;
  BodyBytes = 0;
  AnnouncedSize = -1;
  ResponseHeaders.clear();
}

// ErrorString reads "message (code: text)." with control characters escaped; an empty text is
// replaced by a fixed phrase.
void TMegaBase::SetError(const QString& message, int code, const QString& text, TInetFailure failure) {
  Error = true;
  ErrorCode = code;
  Failure = failure;
  const QString t = text.isEmpty() ? QStringLiteral("Неизвестная ошибка") : text;
  ErrorString = QStringLiteral("%1 (%2: %3).").arg(message).arg(code).arg(EscapeControlChars(t));
}

void TMegaInet::Connect() {
  ResetResults();
  // Declared before the handles, so it also covers their cleanup when they go out of scope.
  const TSigPipeGuard noSigPipe;
  try {
    // 1. The address: a well-formed absolute http or https URL.
    std::unique_ptr<CURLU, TUrlDeleter> url(curl_url());
    if (!url) {
      SetError(MsgNoInternet, 0, QString(), TInetFailure::Setup);
      return;
    }
    const QByteArray url8 = URL.trimmed().toUtf8();
    const CURLUcode uc = curl_url_set(url.get(), CURLUPART_URL, url8.constData(), 0);
    if (uc != CURLUE_OK) {
      SetError(MsgBadUrl, int(uc), QString::fromUtf8(curl_url_strerror(uc)), TInetFailure::Url);
      return;
    }
    char* schemePtr = nullptr;
    QByteArray scheme;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &schemePtr, 0) == CURLUE_OK && schemePtr) {
      scheme = QByteArray(schemePtr).toLower();
      curl_free(schemePtr);
    }
    // Schemes libcurl can parse but that are neither http nor https stop here.
    if (scheme != "http" && scheme != "https") {
      SetError(MsgBadUrl, int(CURLUE_UNSUPPORTED_SCHEME), QString::fromUtf8(curl_url_strerror(CURLUE_UNSUPPORTED_SCHEME)),
               TInetFailure::Url);
      return;
    }
    const bool secure = scheme == "https";
    // This sees only the host name; PrereqCallback repeats the rule against the connected address.
    if (!secure && ClearTextLoopbackOnly && !IsLoopbackUrl(URL)) {
      SetError(MsgCannotConnect, int(CURLE_UNSUPPORTED_PROTOCOL),
               QStringLiteral("Без шифрования (http) можно загружать только с этого компьютера; нужен адрес https"),
               TInetFailure::Insecure);
      return;
    }

    // 2. The client.
    GlobalInit();
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
      SetError(MsgNoInternet, 0, QString(), TInetFailure::Setup);
      return;
    }
    CURL* h = easy.get();
    if (UserAgent.isEmpty()) UserAgent = QStringLiteral("Orvello/4.0");
    const QByteArray agent = UserAgent.toUtf8();
    // Zero-filled so that an unused buffer leaves CurlText to fall back to the code's text.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    TTransfer t;
    t.request = this;
    t.handle = h;

    curl_easy_setopt(h, CURLOPT_URL, url8.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, but a secure request never continues in clear text.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = CaBundle.toLocal8Bit();
    // With a bundle given, CAPATH is cleared so that only the bundle's certificates are trusted.
    if (!CaBundle.isEmpty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    const QByteArray proxy = Proxy.toUtf8();
    const QByteArray noProxy = NoProxyList(ProxyBypass);
    // ProxyType 1 sets an empty proxy, which libcurl takes as no proxy, environment variables
    // included. 3 uses Proxy, with ProxyBypass as exclusions. Other values keep libcurl's default,
    // which reads the proxy environment variables.
    if (ProxyType == 1) {
      curl_easy_setopt(h, CURLOPT_PROXY, "");
    } else if (ProxyType == 3) {
      curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
      curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
    }
    if (ConnectTimeout >= 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout));
    std::unique_ptr<curl_slist, TSlistDeleter> headers;
    for (const QByteArray& line : RequestHeaders) {
      // curl_slist_append returns the list's head, so ownership moves to it each time. On failure,
      // the list built so far stays in headers and is freed.
      curl_slist* next = curl_slist_append(headers.get(), line.constData());
      if (!next) {
        SetError(MsgNoInternet, 0, QString(), TInetFailure::Setup);
        return;
      }
      (void)headers.release();
      headers.reset(next);
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // libcurl then refuses a response over MaxSize itself, reported as CURLE_FILESIZE_EXCEEDED.
    if (MaxSize >= 0) curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxSize));
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, PrereqCallback);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    // 3. The transfer: driven here so that the stop flag and the read time-out
    // are seen within a few tens of milliseconds.
    if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
      SetError(MsgNoInternet, 0, QString(), TInetFailure::Setup);
      return;
    }
    t.Touch();
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool aborted = false;
    bool timedOut = false;
    bool tooSlow = false;
    bool overTime = false;
    int running = 1;
    // Each pass runs libcurl, then checks the stop flag and the limits in this order, then waits
    // at most 25 ms for activity.
    while (running) {
      const CURLMcode mc = curl_multi_perform(multi.get(), &running);
      if (mc != CURLM_OK) break;
      if (!running) break;
      if (StopFlag && StopFlag->load()) {
        aborted = true;
        break;
      }
      // Inactivity counts only after the first connection; Touch runs on every header line and
      // body chunk.
      if (ReadTimeout >= 0 && t.connected && t.sinceActivity.elapsed() > ReadTimeout) {
        timedOut = true;
        break;
      }
      if (TotalTimeout >= 0 && sinceStart.elapsed() > TotalTimeout) {
        overTime = true;
        break;
      }
      // Speed is judged over whole periods of LowSpeedTime, header bytes included. With
      // LowSpeedLimit 1000 and LowSpeedTime 10000, fewer than 10000 bytes in 10000 ms ends the
      // transfer; otherwise a new period begins.
      if (LowSpeedLimit > 0 && LowSpeedTime > 0 && t.connected && t.sinceWindow.elapsed() >= LowSpeedTime) {
        const qint64 elapsed = t.sinceWindow.elapsed();
        if ((t.received - t.windowStart) * 1000 < LowSpeedLimit * elapsed) {
          tooSlow = true;
          break;
        }
        t.sinceWindow.restart();
        t.windowStart = t.received;
      }
      curl_multi_poll(multi.get(), nullptr, 0, 25, nullptr);
    }
    CURLcode result = CURLE_OK;
    int left = 0;
    // A loop left by a break has no DONE message, so result stays CURLE_OK and the flags decide.
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Read again here because WriteCallback sets StatusCode only when body bytes arrive; a
    // response without a body still reports its code.
    StatusCode = int(status);
    curl_multi_remove_handle(multi.get(), h);

    // 4. The outcome, the most specific reason first. Once a successful
    // response has begun, a failure is one of the transfer.
    const QString detail = CurlText(result, errorBuffer);
    // A 2xx status or a started body means the server answered, so a later failure is Transfer,
    // the kind after which DownloadToFile may keep its part.
    const bool responded = IsSuccess(StatusCode) || BodyStarted;
    if (aborted) {
      SetError(MsgTransferError, int(CURLE_ABORTED_BY_CALLBACK), QStringLiteral("Загрузка прервана"),
               TInetFailure::Aborted);
    } else if (timedOut || tooSlow || overTime) {
      const QString why =
          timedOut  ? QStringLiteral("Нет данных от сервера дольше %1 мс").arg(ReadTimeout)
          : tooSlow ? QStringLiteral("Скорость загрузки ниже %1 байт/с в течение %2 мс").arg(LowSpeedLimit).arg(LowSpeedTime)
                    : QStringLiteral("Загрузка не закончилась за %1 мс").arg(TotalTimeout);
      SetError(responded ? MsgTransferError : MsgCannotConnect, int(CURLE_OPERATION_TIMEDOUT), why,
               responded ? TInetFailure::Transfer : TInetFailure::Connect);
    } else if (t.insecure) {
      SetError(MsgCannotConnect, int(CURLE_ABORTED_BY_CALLBACK),
               QStringLiteral("Без шифрования (http) можно загружать только с этого компьютера; нужен адрес https"),
               TInetFailure::Insecure);
    } else if (t.writeFailed) {
      SetError(MsgTransferError, int(CURLE_WRITE_ERROR), t.writeError, TInetFailure::Write);
    } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      SetError(MsgTransferError, int(CURLE_FILESIZE_EXCEEDED),
               QStringLiteral("Размер ответа больше допустимого (%1 байт)").arg(MaxSize), TInetFailure::TooLarge);
    } else if (t.rejected) {
      SetError(MsgTransferError, StatusCode, QStringLiteral("Ответ сервера не подходит для продолжения загрузки"),
               TInetFailure::Rejected);
    } else if (t.badStatus || (result == CURLE_OK && !IsSuccess(StatusCode))) {
      SetError(MsgCannotConnect, StatusCode,
               t.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(StatusCode) : t.statusLine, TInetFailure::Connect);
    } else if (result != CURLE_OK) {
      // A body cut short of its announced length counts as Transfer even without a successful
      // status seen.
      const bool transfer = responded || result == CURLE_PARTIAL_FILE;
      SetError(transfer ? MsgTransferError : MsgCannotConnect, int(result), detail,
               transfer ? TInetFailure::Transfer : TInetFailure::Connect);
    }
  } catch (...) {
    // What Error says at this point stands.
  }
}
