#pragma once
// A small scripted HTTP/1.1 server for the updater's tests: it listens on
// 127.0.0.1 at an ephemeral port (optionally with TLS), serves every
// connection on its own thread, answers each path as the test scripts it, and
// logs every request with its headers. Every connection is closed after one
// answer.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace httptest {

using THeaders = QList<QPair<QByteArray, QByteArray>>;

struct TRequest {
  QByteArray Method;
  QByteArray Path;
  THeaders Headers;
  // A header's value, matched ignoring case; empty when absent.
  QByteArray Header(const QByteArray& name) const;
};

struct TResponse {
  int Status = 200;
  THeaders Headers;
  QByteArray Body;
  // The Content-Length sent (the body's size unless set; -2: none sent).
  qint64 ContentLength = -1;
  // Closes the connection after this many body bytes (-1: sends the whole body).
  qint64 CutAfter = -1;
  // Sends nothing for this long after the headers (or after CutAfter bytes,
  // when both are set); the server's end ends it early.
  int StallMs = 0;
  // Sends the body one byte at a time, a byte every TrickleMs (0: at once);
  // the server's end ends it early.
  int TrickleMs = 0;
};

using THandler = std::function<TResponse(const TRequest&)>;

// Scripted answers.
TResponse Ok(const QByteArray& body, const THeaders& headers = {});
TResponse Status(int status);
TResponse Redirect(const QString& location, int status = 302);
// A file that honours "Range: bytes=N-" (with "If-Range" against `etag`).
TResponse RangedFile(const TRequest& request, const QByteArray& body, const QByteArray& etag);

class TTestHttpServer {
 public:
  // With `certFile` and `keyFile` it speaks TLS.
  explicit TTestHttpServer(const QString& certFile = QString(), const QString& keyFile = QString());
  ~TTestHttpServer();
  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  bool Listening() const { return fListener >= 0; }
  int Port() const { return fPort; }
  // "http://127.0.0.1:<port><path>" (https with TLS).
  QString Url(const QString& path) const;

  void Route(const QByteArray& path, THandler handler);
  void Route(const QByteArray& path, const TResponse& response);

  // Every request so far, in arrival order.
  std::vector<TRequest> Requests() const;
  int RequestCount(const QByteArray& path) const;

 private:
  void AcceptLoop();
  void Serve(int socket);
  // Waits `ms` or until the server stops; false when it stopped.
  bool Pause(int ms);

  int fListener = -1;
  int fPort = 0;
  void* fTls = nullptr;  // SSL_CTX
  std::atomic<bool> fStop{false};
  mutable std::mutex fLock;
  std::condition_variable fStopped;
  std::map<QByteArray, THandler> fRoutes;
  std::vector<TRequest> fRequests;
  std::vector<std::thread> fWorkers;
  std::vector<int> fOpenSockets;
  std::thread fAcceptor;
};

}  // namespace httptest
