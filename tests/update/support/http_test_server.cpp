#include "tests/update/support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <csignal>

namespace httptest {

// Searches in arrival order, so the first header with a matching name wins; an absent header gives
// an empty array, just like an empty value.
QByteArray TRequest::Header(const QByteArray& name) const {
  for (const auto& h : Headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

TResponse Ok(const QByteArray& body, const THeaders& headers) {
  TResponse r;
  r.Body = body;
  r.Headers = headers;
  return r;
}

TResponse Status(int status) {
  TResponse r;
  r.Status = status;
  // The body is a tiny page naming the code; for example, Status(404) gives "<html>status
  // 404</html>".
  r.Body = "<html>status " + QByteArray::number(status) + "</html>";
  return r;
}

TResponse Redirect(const QString& location, int status) {
  TResponse r;
  r.Status = status;
  r.Headers.push_back({"Location", location.toUtf8()});
  return r;
}

TResponse RangedFile(const TRequest& request, const QByteArray& body, const QByteArray& etag) {
  TResponse r;
  r.Headers.push_back({"ETag", etag});
  r.Headers.push_back({"Accept-Ranges", "bytes"});
  const QByteArray range = request.Header("Range");
  const QByteArray ifRange = request.Header("If-Range");
  // Only the open-ended form "bytes=N-" is honoured. "bytes=0-99" or several ranges fall through
  // to the whole body with status 200.
  static const QRegularExpression re(QStringLiteral("^bytes=(\\d+)-$"));
  const auto m = re.match(QString::fromLatin1(range));
  // An If-Range that differs from the etag means the client holds another version, so the whole
  // current body is sent; an empty If-Range does not block the range.
  if (!m.hasMatch() || (!ifRange.isEmpty() && ifRange != etag)) {
    r.Body = body;
    return r;
  }
  const qint64 from = m.captured(1).toLongLong();
  if (from >= body.size()) {
    r.Status = 416;
    r.Headers.push_back({"Content-Range", "bytes */" + QByteArray::number(body.size())});
    return r;
  }
  r.Status = 206;
  // For example, a 10-byte body with "bytes=4-" gives 206, "bytes 4-9/10", and the last 6 bytes.
  r.Headers.push_back({"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) +
                                         '/' + QByteArray::number(body.size())});
  r.Body = body.mid(from);
  return r;
}

namespace {

// Gives reason phrases for the codes the tests use; any other code gets the word "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// One connection, plain or TLS.
class TConn {
 public:
  TConn(int socket, SSL_CTX* ctx) : fSocket(socket) {
    if (ctx) {
      fSsl = SSL_new(ctx);
      SSL_set_fd(fSsl, socket);
      // A failed handshake marks the connection broken; Serve then neither reads nor answers.
      if (SSL_accept(fSsl) <= 0) fBroken = true;
    }
  }
  ~TConn() {
    if (fSsl) {
      // TLS shutdown is skipped after a failed handshake. The SSL object is freed either way, and
      // Serve closes the socket itself.
      if (!fBroken) SSL_shutdown(fSsl);
      SSL_free(fSsl);
    }
  }
  bool Broken() const { return fBroken; }
  qint64 Read(char* data, int size) {
    if (fSsl) return SSL_read(fSsl, data, size);
    return ::recv(fSocket, data, size_t(size), 0);
  }
  bool Write(const QByteArray& data) {
    qint64 done = 0;
    while (done < data.size()) {
      // Writes in pieces of at most 64 KiB (1 << 16), because SSL_write takes an int length.
      const int chunk = int(std::min<qint64>(data.size() - done, 1 << 16));
      const qint64 n = fSsl ? SSL_write(fSsl, data.constData() + done, chunk)
                            : ::send(fSocket, data.constData() + done, size_t(chunk), MSG_NOSIGNAL);
      // A result of zero or below means the peer is gone or failed, and the caller treats false as
      // a closed connection.
      if (n <= 0) return false;
      done += n;
    }
    return true;
  }

 private:
  int fSocket;
  SSL* fSsl = nullptr;
  bool fBroken = false;
};

bool ParseRequest(const QByteArray& head, TRequest& r) {
  const QList<QByteArray> lines = head.split('\n');
  if (lines.isEmpty()) return false;
  const QList<QByteArray> first = lines[0].trimmed().split(' ');
  if (first.size() < 3) return false;
  r.Method = first[0];
  r.Path = first[1];
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) r.Headers.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return true;
}

}  // namespace

TTestHttpServer::TTestHttpServer(const QString& certFile, const QString& keyFile) {
  // A client that hangs up while the server writes must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  if (!certFile.isEmpty()) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certFile.toLocal8Bit().constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1) {
      if (ctx) SSL_CTX_free(ctx);
      // When the certificate or key fails, the listener is never created, so Listening() reports
      // false.
      return;
    }
    fTls = ctx;
  }
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListener < 0) return;
  const int yes = 1;
  ::setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back into fPort.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fListener, 16) != 0 ||
      ::getsockname(fListener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fListener);
    fListener = -1;
    return;
  }
  fPort = ntohs(addr.sin_port);
  fAcceptor = std::thread([this] { AcceptLoop(); });
}

TTestHttpServer::~TTestHttpServer() {
  // The order matters: set fStop, wake Pause, shut down the open sockets, join the acceptor so no
  // new workers appear, then join the workers.
  fStop.store(true);
  {
    std::lock_guard<std::mutex> lock(fLock);
    fStopped.notify_all();
    // Wakes connections blocked in a read.
    for (const int s : fOpenSockets) ::shutdown(s, SHUT_RDWR);
  }
  if (fAcceptor.joinable()) fAcceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(fLock);
    // Swapping under the lock and joining outside it lets finishing workers take fLock to remove
    // their sockets without a deadlock.
    workers.swap(fWorkers);
  }
  for (auto& w : workers) w.join();
  if (fListener >= 0) ::close(fListener);
  if (fTls) SSL_CTX_free(static_cast<SSL_CTX*>(fTls));
}

QString TTestHttpServer::Url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(fTls ? QStringLiteral("https") : QStringLiteral("http")).arg(fPort).arg(path);
}

void TTestHttpServer::Route(const QByteArray& path, THandler handler) {
  std::lock_guard<std::mutex> lock(fLock);
  // A second Route for the same path replaces the first; paths match the request target exactly,
  // query included.
  fRoutes[path] = std::move(handler);
}

void TTestHttpServer::Route(const QByteArray& path, const TResponse& response) {
  Route(path, [response](const TRequest&) { return response; });
}

std::vector<TRequest> TTestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fRequests;
}

int TTestHttpServer::RequestCount(const QByteArray& path) const {
  std::lock_guard<std::mutex> lock(fLock);
  return int(std::count_if(fRequests.begin(), fRequests.end(), [&](const TRequest& r) { return r.Path == path; }));
}

bool TTestHttpServer::Pause(int ms) {
  std::unique_lock<std::mutex> lock(fLock);
  // wait_for returns true when fStop became true, so Pause returns true after a full wait and
  // false once the server stops.
  return !fStopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return fStop.load(); });
}

void TTestHttpServer::AcceptLoop() {
  while (!fStop.load()) {
    pollfd p{fListener, POLLIN, 0};
    // The 20 ms poll timeout lets the loop notice fStop without the listener having to be closed.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int s = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    std::lock_guard<std::mutex> lock(fLock);
    // The socket is registered before its worker starts, so the destructor can always shut it
    // down.
    fOpenSockets.push_back(s);
    fWorkers.emplace_back([this, s] { Serve(s); });
  }
}

void TTestHttpServer::Serve(int socket) {
  {
    TConn conn(socket, static_cast<SSL_CTX*>(fTls));
    TRequest request;
    bool parsed = false;
    if (!conn.Broken()) {
      QByteArray head;
      char buf[4096];
      // Reads until the blank line that ends the head, and gives up at 64 KiB or when the peer
      // closes; body bytes are ignored.
      while (!head.contains("\r\n\r\n") && head.size() < 65536) {
        const qint64 n = conn.Read(buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, n);
      }
      // A head with no blank line, or an unreadable first line, is neither recorded nor answered.
      parsed = head.contains("\r\n\r\n") && ParseRequest(head.left(head.indexOf("\r\n\r\n")), request);
    }
    if (parsed) {
      THandler handler;
      {
        std::lock_guard<std::mutex> lock(fLock);
        // The request is logged before its handler runs, and the handler runs outside the lock.
        fRequests.push_back(request);
        const auto it = fRoutes.find(request.Path);
        if (it != fRoutes.end()) handler = it->second;
      }
      const TResponse r = handler ? handler(request) : Status(404);
      QByteArray out = "HTTP/1.1 " + QByteArray::number(r.Status) + ' ' + Reason(r.Status) + "\r\n";
      for (const auto& h : r.Headers) out += h.first + ": " + h.second + "\r\n";
      // ContentLength -2 leaves the header out. A set value may differ from what is sent; for
      // example, 100 with CutAfter 40 announces 100 bytes and sends 40.
      if (r.ContentLength != -2)
        out += "Content-Length: " + QByteArray::number(r.ContentLength >= 0 ? r.ContentLength : r.Body.size()) + "\r\n";
      out += "Connection: close\r\n\r\n";
      bool open = conn.Write(out);
      const QByteArray body = r.CutAfter >= 0 ? r.Body.left(r.CutAfter) : r.Body;
      if (open && r.StallMs > 0 && r.CutAfter < 0) open = Pause(r.StallMs);
      // HEAD answers keep their headers, including Content-Length, but get no body.
      if (open && request.Method != "HEAD") {
        if (r.TrickleMs > 0) {
          // Sends one byte per write with a pause after each; a failed write or a stopped server
          // ends the loop.
          for (qsizetype i = 0; open && i < body.size(); ++i) open = conn.Write(body.mid(i, 1)) && Pause(r.TrickleMs);
        } else {
          open = conn.Write(body);
        }
      }
      if (open && r.StallMs > 0 && r.CutAfter >= 0) Pause(r.StallMs);
    }
  }
  // The socket is closed only after TConn has finished its TLS shutdown. It is removed from the
  // list under the lock, so the destructor never shuts down a number that was already closed.
  std::lock_guard<std::mutex> lock(fLock);
  fOpenSockets.erase(std::remove(fOpenSockets.begin(), fOpenSockets.end(), socket), fOpenSockets.end());
  ::close(socket);
}

}  // namespace httptest
