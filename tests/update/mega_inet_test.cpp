// The HTTP client against a local scripted server: what reaches the stream,
// and which failures end as which error.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "tests/update/support/http_test_server.h"
#include "update/mega_inet.h"

using namespace httptest;

namespace {

// The folder comes from the ALBUMORA_UPDATE_TEST_DATA macro set at build time.
QString DataFile(const char* name) { return QStringLiteral(ALBUMORA_UPDATE_TEST_DATA "/") + QString::fromUtf8(name); }

// A stream that accepts `room` bytes and then fails as a full disk does.
class TFullDevice : public QIODevice {
 public:
  // Opens itself write-only at once, so writes go to writeData without further setup.
  explicit TFullDevice(qint64 room) : fRoom(room) { open(QIODevice::WriteOnly); }
  QByteArray data;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  // Refuses a whole write that would pass `room`, and takes none of it, so `data` never exceeds
  // `room`. The error string set here shows up inside the request's error text.
  qint64 writeData(const char* d, qint64 n) override {
    if (qint64(data.size()) + n > fRoom) {
      setErrorString(QStringLiteral("No space left on device"));
      return -1;
    }
    data.append(d, n);
    return n;
  }

 private:
  qint64 fRoom;
};

// The request writes its body into `body`, which is opened before the request runs; the read
// timeout defaults to 2000 ms.
struct TFetch {
  TMegaInet request;
  QBuffer body;
  TFetch(const QString& url, int readTimeout = 2000) {
    body.open(QIODevice::WriteOnly);
    request.URL = url;
    request.ConnectTimeout = 2000;
    request.ReadTimeout = readTimeout;
    request.ResponseStream = &body;
  }
  void Run() { request.Connect(); }
};

// Repeats a to z, so that a body can be compared byte for byte.
QByteArray Pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char('a' + i % 26);
  return b;
}

TEST(MegaInet, ScriptedAnswersEndAsTheirErrors) {
  TTestHttpServer server;
  ASSERT_TRUE(server.Listening());
  const QByteArray file = Pattern(1000);
  TResponse cut = Ok(file);
  cut.CutAfter = 300;
  TResponse empty = Ok(QByteArray());
  empty.ContentLength = 100;  // announced, never sent
  TResponse stall = Ok(file);
  stall.StallMs = 5000;
  server.Route("/file", Ok(file));
  server.Route("/missing", Status(404));
  server.Route("/broken", Status(500));
  server.Route("/cut", cut);
  server.Route("/empty", empty);
  server.Route("/stall", stall);
  // "/moved" must be followed to "/file"; "/loop" points at itself, so only a limit on redirects
  // can end it.
  server.Route("/moved", Redirect(server.Url(QStringLiteral("/file"))));
  server.Route("/loop", Redirect(server.Url(QStringLiteral("/loop"))));

  struct TCase {
    const char* path;
    QString errorStart;  // empty: success
    TInetFailure failure;
    QByteArray body;
  };
  const TCase cases[] = {
      {"/file", QString(), TInetFailure::None, file},
      {"/moved", QString(), TInetFailure::None, file},
      {"/missing", QStringLiteral("Невозможно установить соединение с сервером (404: HTTP/1.1 404 Not Found)."),
       TInetFailure::Connect, QByteArray()},
      {"/broken", QStringLiteral("Невозможно установить соединение с сервером (500: HTTP/1.1 500 Internal Server Error)."),
       TInetFailure::Connect, QByteArray()},
      {"/cut", QStringLiteral("Ошибка передачи данных (18: "), TInetFailure::Transfer, file.left(300)},
      {"/empty", QStringLiteral("Ошибка передачи данных (18: "), TInetFailure::Transfer, QByteArray()},
      {"/stall", QStringLiteral("Ошибка передачи данных (28: Нет данных от сервера дольше 300 мс)."),
       TInetFailure::Transfer, QByteArray()},
      {"/loop", QStringLiteral("Невозможно установить соединение с сервером (47: "), TInetFailure::Connect, QByteArray()},
  };
  for (const auto& c : cases) {
    // A read timeout of 300 ms, so the 5000 ms stall ends as error 28, and each case must finish
    // within 3000 ms.
    TFetch f(server.Url(QString::fromUtf8(c.path)), 300);
    QElapsedTimer timer;
    timer.start();
    f.Run();
    EXPECT_LT(timer.elapsed(), 3000) << c.path;
    // On failure the text must start with the expected message; on success it must be empty. The
    // stream keeps what arrived before a break, such as the first 300 bytes of "/cut".
    EXPECT_EQ(f.request.Error, !c.errorStart.isEmpty()) << c.path << " " << f.request.ErrorString.toStdString();
    EXPECT_TRUE(f.request.ErrorString.startsWith(c.errorStart)) << c.path << " " << f.request.ErrorString.toStdString();
    if (c.errorStart.isEmpty()) {
      EXPECT_TRUE(f.request.ErrorString.isEmpty()) << c.path;
    }
    EXPECT_EQ(f.request.Failure, c.failure) << c.path;
    EXPECT_EQ(f.body.data(), c.body) << c.path;
  }
}

// A request without a UserAgent sends the default, and the field then holds the default too; a
// given one is sent as it is, and the method is GET.
TEST(MegaInet, SendsTheDefaultUserAgentOrTheGivenOne) {
  TTestHttpServer server;
  server.Route("/file", Ok("x"));
  TFetch a(server.Url(QStringLiteral("/file")));
  a.Run();
  TFetch b(server.Url(QStringLiteral("/file")));
  b.request.UserAgent = QStringLiteral("Lumenta-Test/1");
  b.Run();
  const auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Header("User-Agent"), QByteArray("Orvello/4.0"));
  EXPECT_EQ(a.request.UserAgent, QStringLiteral("Orvello/4.0"));
  EXPECT_EQ(log[1].Header("User-Agent"), QByteArray("Lumenta-Test/1"));
  EXPECT_EQ(log[0].Method, QByteArray("GET"));
}

// No scheme, the file and ftp schemes, an empty text and a broken host are all refused as Url
// failures before anything is written to the stream.
TEST(MegaInet, OnlyWellFormedHttpAndHttpsAddressesAreFetched) {
  const char* urls[] = {"127.0.0.1/update.txt", "file:///etc/passwd", "ftp://127.0.0.1/update.txt", "",
                        "http://[bad/"};
  for (const char* u : urls) {
    TFetch f(QString::fromUtf8(u));
    f.Run();
    EXPECT_TRUE(f.request.Error) << u;
    EXPECT_EQ(f.request.Failure, TInetFailure::Url) << u;
    // "<message> (<code>: <text>)."
    const QRegularExpression form(QStringLiteral("^Неверный формат URL адреса \\(\\d+: [^)]+\\)\\.$"));
    EXPECT_TRUE(form.match(f.request.ErrorString).hasMatch()) << u << " " << f.request.ErrorString.toStdString();
    EXPECT_TRUE(f.body.data().isEmpty());
  }
}

TEST(MegaInet, RefusedConnectionIsAConnectionError) {
  // The server is destroyed at the end of the block, so its port has nothing listening when the
  // request is made.
  int port;
  {
    TTestHttpServer gone;
    port = gone.Port();
  }
  TFetch f(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
  f.Run();
  EXPECT_EQ(f.request.Failure, TInetFailure::Connect);
  EXPECT_TRUE(f.request.ErrorString.startsWith(QStringLiteral("Невозможно установить соединение с сервером (7: ")))
      << f.request.ErrorString.toStdString();
}

// 100000 bytes meet a stream with room for 5000; the request must stop with a Write failure whose
// text carries the device's own error string.
TEST(MegaInet, AStreamThatRefusesDataFailsTheRequest) {
  TTestHttpServer server;
  server.Route("/file", Ok(Pattern(100000)));
  TFullDevice full(5000);
  TMegaInet r;
  r.URL = server.Url(QStringLiteral("/file"));
  r.ResponseStream = &full;
  r.Connect();
  EXPECT_TRUE(r.Error);
  EXPECT_EQ(r.Failure, TInetFailure::Write);
  EXPECT_EQ(r.ErrorString, QStringLiteral("Ошибка передачи данных (23: No space left on device)."));
  EXPECT_LE(full.data.size(), 5000);
}

// The limit is inclusive: 65536 bytes pass, while 70000 are refused whether or not the length is
// announced, and no more than the limit reaches the stream.
TEST(MegaInet, ABodyBiggerThanAllowedIsRefusedWithOrWithoutItsLength) {
  TTestHttpServer server;
  TResponse unannounced = Ok(Pattern(70000));
  unannounced.ContentLength = -2;
  server.Route("/announced", Ok(Pattern(70000)));
  server.Route("/unannounced", unannounced);
  server.Route("/fits", Ok(Pattern(65536)));
  for (const char* path : {"/announced", "/unannounced", "/fits"}) {
    TFetch f(server.Url(QString::fromUtf8(path)));
    f.request.MaxSize = 65536;
    f.Run();
    const bool fits = QByteArray(path) == "/fits";
    EXPECT_EQ(f.request.Error, !fits) << path;
    EXPECT_EQ(f.request.Failure, fits ? TInetFailure::None : TInetFailure::TooLarge) << path;
    EXPECT_LE(f.body.size(), 65536) << path;
  }
}

// With the read timeout off, only the stop flag raised after 200 ms can end the 20 s stall, and it
// must do so within 2000 ms as an Aborted failure.
TEST(MegaInet, TheStopFlagBreaksAStalledTransferOff) {
  TTestHttpServer server;
  TResponse stall = Ok(Pattern(1000));
  stall.StallMs = 20000;
  server.Route("/stall", stall);
  std::atomic<bool> stop{false};
  TFetch f(server.Url(QStringLiteral("/stall")), -1);
  f.request.StopFlag = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  QElapsedTimer timer;
  timer.start();
  f.Run();
  stopper.join();
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(f.request.Failure, TInetFailure::Aborted);
  EXPECT_TRUE(f.request.ErrorString.startsWith(QStringLiteral("Ошибка передачи данных (42: ")));
}

TEST(MegaInet, NamedProxyCarriesTheRequestUnlessTheHostIsBypassed) {
  TTestHttpServer proxy;
  TTestHttpServer direct;
  // The proxy's route is the full address, since a request through the proxy names the whole URL.
  proxy.Route("http://update.invalid/update.txt", Ok("via proxy"));
  direct.Route("/update.txt", Ok("direct"));
  {
    TFetch f(QStringLiteral("http://update.invalid/update.txt"));
    f.request.ProxyType = 3;
    f.request.Proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    // The host "update.invalid" is not in the list, so the request goes through the proxy.
    f.request.ProxyBypass = QStringLiteral("localhost;example.org");
    f.Run();
    EXPECT_FALSE(f.request.Error) << f.request.ErrorString.toStdString();
    EXPECT_EQ(f.body.data(), QByteArray("via proxy"));
  }
  {
    TFetch f(direct.Url(QStringLiteral("/update.txt")));
    f.request.ProxyType = 3;
    f.request.Proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    f.request.ProxyBypass = QStringLiteral("localhost 127.0.0.1");
    f.Run();
    EXPECT_EQ(f.body.data(), QByteArray("direct"));
  }
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(MegaInet, SetErrorEscapesControlCharacters) {
  TMegaBase r;
  r.SetError(MsgTransferError, 5, QStringLiteral("line one\r\nline\ttwo"), TInetFailure::Transfer);
  EXPECT_EQ(r.ErrorString, QStringLiteral("Ошибка передачи данных (5: line one%0d%0aline%09two)."));
  r.SetError(MsgCannotConnect, 0, QString(), TInetFailure::Connect);
  EXPECT_EQ(r.ErrorString, QStringLiteral("Невозможно установить соединение с сервером (0: Неизвестная ошибка)."));
  EXPECT_TRUE(r.Error);
}

// TLS: a certificate must be trusted and name the host; a secure request
// never continues in clear text.
TEST(MegaInet, HttpsVerifiesPeerAndHostAndRefusesADowngrade) {
  TTestHttpServer plain;
  plain.Route("/file", Ok("clear text"));
  // Both certificates are valid, but the second one names another host, so trusting it is not
  // enough.
  TTestHttpServer loopback(DataFile("loopback_cert.pem"), DataFile("loopback_key.pem"));
  TTestHttpServer otherHost(DataFile("otherhost_cert.pem"), DataFile("otherhost_key.pem"));
  ASSERT_TRUE(loopback.Listening());
  ASSERT_TRUE(otherHost.Listening());
  loopback.Route("/file", Ok("secret"));
  loopback.Route("/down", Redirect(plain.Url(QStringLiteral("/file"))));
  otherHost.Route("/file", Ok("secret"));

  struct TCase {
    QString url;
    QString ca;
    bool ok;
  };
  const TCase cases[] = {
      {loopback.Url(QStringLiteral("/file")), QString(), false},                             // untrusted
      {otherHost.Url(QStringLiteral("/file")), DataFile("otherhost_cert.pem"), false},      // wrong host
      {loopback.Url(QStringLiteral("/file")), DataFile("loopback_cert.pem"), true},
      {loopback.Url(QStringLiteral("/down")), DataFile("loopback_cert.pem"), false},        // https -> http
  };
  for (const auto& c : cases) {
    TFetch f(c.url);
    f.request.CaBundle = c.ca;
    f.Run();
    EXPECT_EQ(f.request.Error, !c.ok) << c.url.toStdString() << " " << f.request.ErrorString.toStdString();
    EXPECT_EQ(f.body.data(), c.ok ? QByteArray("secret") : QByteArray()) << c.url.toStdString();
    if (!c.ok) {
      EXPECT_EQ(f.request.Failure, TInetFailure::Connect) << c.url.toStdString();
      EXPECT_TRUE(f.request.ErrorString.startsWith(MsgCannotConnect)) << f.request.ErrorString.toStdString();
    }
  }
  // The redirect from https to http is refused before any clear-text request reaches the plain
  // server.
  EXPECT_EQ(plain.Requests().size(), 0u);
}

}  // namespace

namespace {

// A trickle keeps the server from ever falling silent; only the lowest speed
// or the overall deadline ends it.
TEST(MegaInet, ATrickleIsEndedByTheLowestSpeedOrTheDeadline) {
  TTestHttpServer server;
  TResponse trickle = Ok(Pattern(200));
  // Bytes keep coming every 50 ms, so the 300 ms read timeout never fires; only the speed floor or
  // the total deadline ends the transfer.
  trickle.TrickleMs = 50;
  server.Route("/trickle", trickle);
  server.Route("/file", Ok(Pattern(200)));
  struct TCase {
    const char* name;
    const char* path;
    qint64 lowSpeed;
    int lowSpeedTime;
    int total;
    QString error;  // empty: success
  };
  const TCase cases[] = {
      {"too slow", "/trickle", 100, 400, -1,
       QStringLiteral("Ошибка передачи данных (28: Скорость загрузки ниже 100 байт/с в течение 400 мс).")},
      {"deadline", "/trickle", 0, 0, 600, QStringLiteral("Ошибка передачи данных (28: Загрузка не закончилась за 600 мс).")},
      {"fast enough", "/file", 100, 400, 2000, QString()},
  };
  for (const auto& c : cases) {
    TFetch f(server.Url(QString::fromUtf8(c.path)), 300);
    f.request.LowSpeedLimit = c.lowSpeed;
    f.request.LowSpeedTime = c.lowSpeedTime;
    f.request.TotalTimeout = c.total;
    QElapsedTimer timer;
    timer.start();
    f.Run();
    // Each case must finish within 2500 ms, and on failure the exact text names the limit that
    // ended it.
    EXPECT_LT(timer.elapsed(), 2500) << c.name;
    EXPECT_EQ(f.request.ErrorString, c.error) << c.name;
    EXPECT_EQ(f.request.Failure, c.error.isEmpty() ? TInetFailure::None : TInetFailure::Transfer) << c.name;
    if (!c.error.isEmpty()) {
      // Some of it arrived, and not all of it.
      EXPECT_GT(f.body.size(), 0) << c.name;
      EXPECT_LT(f.body.size(), 200) << c.name;
    }
  }
}

TEST(MegaInet, ClearTextGoesOnlyToThisComputer) {
  TTestHttpServer server;
  server.Route("/file", Ok("local"));
  struct TCase {
    QString url;
    bool ok;
  };
  const TCase cases[] = {
      {server.Url(QStringLiteral("/file")), true},
      {QStringLiteral("http://localhost:%1/file").arg(server.Port()), true},
      // Refused before any name is looked up or any connection is made.
      {QStringLiteral("http://update.example.invalid/file"), false},
      {QStringLiteral("http://10.0.0.1:%1/file").arg(server.Port()), false},
  };
  for (const auto& c : cases) {
    TFetch f(c.url);
    f.request.ClearTextLoopbackOnly = true;
    QElapsedTimer timer;
    timer.start();
    f.Run();
    EXPECT_EQ(f.request.Error, !c.ok) << c.url.toStdString() << " " << f.request.ErrorString.toStdString();
    EXPECT_EQ(f.body.data(), c.ok ? QByteArray("local") : QByteArray()) << c.url.toStdString();
    if (!c.ok) {
      EXPECT_EQ(f.request.Failure, TInetFailure::Insecure) << c.url.toStdString();
      EXPECT_LT(timer.elapsed(), 100) << c.url.toStdString();
    }
  }
  // Only the two loopback requests reach the server.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(MegaInet, LoopbackAddressesAreRecognised) {
  // Everything in 127/8, ::1 with or without brackets, and the IPv4-mapped form count as loopback;
  // the name "localhost" and partial addresses do not.
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},  {"127.255.0.9", true}, {"::1", true},         {"[::1]", true},
      {"::ffff:127.0.0.2", true}, {"128.0.0.1", false}, {"10.0.0.1", false}, {"::2", false},
      {"localhost", false}, {"", false},             {"127.0.0", false},   {"fe80::1", false},
  };
  for (const auto& [address, loopback] : cases)
    EXPECT_EQ(IsLoopbackAddress(QString::fromLatin1(address)), loopback) << address;
  // A URL's host "localhost" is accepted in any case, but a name that only starts with a loopback
  // name or address is not.
  EXPECT_TRUE(IsLoopbackUrl(QStringLiteral("http://LOCALHOST:8080/x")));
  EXPECT_TRUE(IsLoopbackUrl(QStringLiteral("http://[::1]/x")));
  EXPECT_FALSE(IsLoopbackUrl(QStringLiteral("http://localhost.example.org/x")));
  EXPECT_FALSE(IsLoopbackUrl(QStringLiteral("http://127.0.0.1.example.org/x")));
  EXPECT_FALSE(IsLoopbackUrl(QStringLiteral("not an address")));
}

}  // namespace
