#pragma once
// Fetching one URL synchronously into a stream, over libcurl. Only http and
// https are fetched (also after a redirect, and never from https down to
// http); certificates are verified fully (peer and host name). Every failure
// ends as Error with ErrorCode and ErrorString "<message> (<code>: <text>).".
// A transfer is bounded in time three ways: the longest silence, the lowest
// speed over a period and an overall deadline.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

// The messages of the failures, as the update log shows them.
inline const QString MsgBadUrl = QStringLiteral("Неверный формат URL адреса");
inline const QString MsgNoInternet = QStringLiteral("Невозможно использовать функции WinInet");
inline const QString MsgCannotConnect = QStringLiteral("Невозможно установить соединение с сервером");
inline const QString MsgTransferError = QStringLiteral("Ошибка передачи данных");

// What went wrong, for callers that treat failures differently.
enum class TInetFailure {
  None,
  Url,       // the address cannot be used
  Setup,     // the client could not be set up
  Connect,   // no usable response: no connection, TLS refused, bad redirect, status outside 2xx
  Transfer,  // the response broke off (cut short, time-out, connection lost)
  Write,     // the stream refused the data (full disk)
  TooLarge,  // the body is bigger than MaxSize
  Rejected,  // OnBodyStart refused the response
  Aborted,   // the stop flag was raised
  Insecure,  // clear text to an address that is not this computer's own
};

// The request. Connect does nothing here; TMegaInet is the implementation.
class TMegaBase {
 public:
  virtual ~TMegaBase() = default;
  virtual void Connect() {}

  QString URL;
  // 0: the system's proxy settings (the proxy environment variables); 1: no
  // proxy; 3: the named `Proxy` with the hosts of `ProxyBypass` ("a;b" or
  // "a b" or "a,b") reached directly.
  unsigned ProxyType = 0;
  QString Proxy;
  QString ProxyBypass;
  // Milliseconds; -1 leaves the limit off. Connect covers the connection and
  // the TLS handshake; Read is the longest pause without any data once the
  // connection stands.
  int ConnectTimeout = -1;
  int ReadTimeout = -1;
  // Once connected, fewer than LowSpeedLimit bytes per second on average over
  // a period of LowSpeedTime milliseconds break the transfer off (0: no
  // limit); the periods follow one another from the connection on.
  qint64 LowSpeedLimit = 0;
  int LowSpeedTime = 0;
  // The whole request, from the start to the last byte (-1: no limit).
  int TotalTimeout = -1;
  // Plain http only to a loopback address: the address is checked before
  // anything is sent, and the address actually connected (also after a
  // redirect or through a proxy) before the request goes out.
  bool ClearTextLoopbackOnly = false;
  // "Orvello/4.0" when empty at the time of the request.
  QString UserAgent;
  // A PEM file of the certificates to trust instead of the system's.
  QString CaBundle;
  // Extra request headers ("Name: value").
  QList<QByteArray> RequestHeaders;
  // The largest body accepted; -1 for no limit.
  qint64 MaxSize = -1;
  // Receives the body of a successful response (not owned).
  QIODevice* ResponseStream = nullptr;
  // Raised by another thread to break the transfer off.
  const std::atomic<bool>* StopFlag = nullptr;
  // Called before the first byte of a successful response's body is written,
  // with its status; false refuses the response.
  std::function<bool(int status)> OnBodyStart;
  // Called as the body arrives: bytes received so far and the total announced
  // (-1 when unknown); false refuses the rest of the response.
  std::function<bool(qint64 received, qint64 total)> OnProgress;

  // Results.
  bool Error = false;
  int ErrorCode = 0;
  QString ErrorString;
  TInetFailure Failure = TInetFailure::None;
  int StatusCode = 0;           // the final response's status
  bool BodyStarted = false;     // bytes of a successful body reached the stream
  qint64 BodyBytes = 0;         // bytes written to the stream
  qint64 AnnouncedSize = -1;    // the successful body's announced length; -1 when unknown
                                // (known when OnBodyStart is called)
  // The final response's headers (names as sent), in order.
  QList<QPair<QByteArray, QByteArray>> ResponseHeaders;
  // The value of a response header, matched ignoring case; empty when absent.
  QByteArray ResponseHeader(const QByteArray& name) const;

  // Records a failure: ErrorString := "<message> (<code>: <text>)." with every
  // control character of `text` written as "%" and two lower-case hex digits,
  // and "Неизвестная ошибка" for an empty text with code 0.
  void SetError(const QString& message, int code, const QString& text, TInetFailure failure);
  // Clears the results before a new request.
  void ResetResults();
};

class TMegaInet : public TMegaBase {
 public:
  void Connect() override;
};

// True for an http(s) address whose host is this computer itself: "localhost"
// or a literal loopback address (127.0.0.0/8, ::1).
bool IsLoopbackUrl(const QString& url);
// True for a literal loopback IP address ("127.0.0.1", "::1", "[::1]").
bool IsLoopbackAddress(const QString& address);

// Control characters (below 32) as "%" and two lower-case hex digits.
QString EscapeControlChars(const QString& text);
