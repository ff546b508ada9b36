/*
 * Starts the ferrin child process, lets it connect back over loopback TCP, and serves a
 * file-transfer proxy on that one connection. start() launches ferrin with a random cookie and the
 * listener's port, accepts its connection, checks the cookie, then builds the event, timer,
 * extension, transfer and socket objects. serveUntil() then pumps messages and timers until a
 * condition holds, ferrin exits or time runs out. PeerExtension counts the protocol callbacks it
 * forwards so that callers can check them, and finish() or reset() close the connection and
 * require ferrin to exit with code 0.
 */
#include "PeerSession.h"

#include "ft/UploadManager.h"
#include "io/win/FdIo.h"
#include "io/win/TcpIo.h"
#include "io/win/WinsockManager.h"
#include "net/win/TcpSocket.h"
#include "rdr/win/FdOutStream.h"
#include "plat/win/Unicode.h"
#include "testing/Watchdog.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>

namespace peer {

namespace {

// Listening socket on the loopback address with a port chosen by the system, since the zeroed
// address asks for port 0; getsockname reads back the real port.
class Listener {
public:
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ == INVALID_SOCKET || bind(socket_, (sockaddr*)&addr, sizeof(addr)) != 0 ||
        listen(socket_, 1) != 0)
      throw plat::SystemException("listen", WSAGetLastError());
    int len = sizeof(addr);
    getsockname(socket_, (sockaddr*)&addr, &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { closesocket(socket_); }
  int port() const { return port_; }

  // Returns INVALID_SOCKET if no connection arrives within ms milliseconds.
  SOCKET accept(int ms) {
    if (!readable(socket_, ms))
      return INVALID_SOCKET;
    return ::accept(socket_, nullptr, nullptr);
  }

  // Splits ms into seconds and microseconds, so 1500 becomes {1, 500000}; true only when select
  // reports the socket ready before the timeout.
  static bool readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) == 1;
  }

private:
  SOCKET socket_;
  int port_;
};

// Reads exactly four bytes, allowing up to ms for each recv, and joins them big-endian, so bytes
// 12 34 56 78 give 0x12345678. Fails on timeout, a closed connection or an error.
bool readCookie(SOCKET s, uint32_t* cookie, int ms) {
  unsigned char bytes[4];
  int got = 0;
  while (got < 4) {
    if (!Listener::readable(s, ms))
      return false;
    int n = recv(s, (char*)bytes + got, 4 - got, 0);
    if (n <= 0)
      return false;
    got += n;
  }
  *cookie = (uint32_t)bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  return true;
}

std::wstring wide(const std::string& s) {
  plat::WString w(s.c_str());
  return w.c_str();
}

} // namespace

void PeerExtension::shareCtrl(rfb::MsgHandler* connection, uint32_t shareId, uint8_t code,
                              uint32_t flags) {
  // Only code 0 counts as an advertisement; every code is still forwarded.
  if (code == 0)
    advertisements++;
  ft::proxy::Extension::shareCtrl(connection, shareId, code, flags);
}

void PeerExtension::releaseShare(rfb::MsgHandler* connection, uint32_t shareId) {
  releases++;
  released.insert(shareId);
  ft::proxy::Extension::releaseShare(connection, shareId);
}

void PeerExtension::abortFile(rfb::MsgHandler* connection, const ft::FileId& fileId) {
  aborts++;
  lastAbort = std::chrono::steady_clock::now();
  // Records how many bytes had been sent when the abort came, or 0 if no sent callback was set.
  sentAtLastAbort = sent ? sent() : 0;
  ft::proxy::Extension::abortFile(connection, fileId);
}

void PeerExtension::updateByteLimit(rfb::MsgHandler* connection, const ft::FileId& fileId,
                                    uint64_t upTo) {
  renewals++;
  ft::proxy::Extension::updateByteLimit(connection, fileId, upTo);
}

PeerSession::PeerSession(const std::wstring& ferrinPath, const std::string& logFile,
                         bool clipboardSharing, const std::wstring& settings)
    : ferrinPath_(ferrinPath), logFile_(logFile), clipboard_(clipboardSharing),
      settings_(settings) {}

PeerSession::~PeerSession() {
  // The sockets go first, while the engine is still there.
  sockets_.reset();
  server_.reset();
  manager_.reset();
  extension_.reset();
}

bool PeerSession::start(std::string* problem) {
  testing_support::WatchedStep step("ferrin's start and connection");
  Listener listener;
  // Printed as "0x" plus eight hex digits, which with the terminator fits cookieText's 16
  // characters.
  uint32_t cookie = GetTickCount() * 2654435761u ^ GetCurrentProcessId();
  wchar_t cookieText[16];
  swprintf(cookieText, 16, L"0x%08x", cookie);
  std::wstring commandLine = L"\"" + ferrinPath_ + L"\" " + cookieText + L" 127.0.0.1::" +
                             std::to_wstring(listener.port()) + L" -user " +
                             (clipboard_ ? L"1" : L"0") + L" \"LogFile=" + wide(logFile_) +
                             L"\" " + LogWithCounts + L" " + settings_;
  ferrin_.reset(new testing_support::ChildProcess(commandLine));

  SOCKET accepted = listener.accept(30000);
  if (accepted == INVALID_SOCKET) {
    *problem = "ferrin did not connect";
    return false;
  }
  uint32_t received = 0;
  // A connection that does not start with this launch's cookie is closed and rejected.
  if (!readCookie(accepted, &received, 30000) || received != cookie) {
    closesocket(accepted);
    *problem = "the connection did not start with the cookie";
    return false;
  }
  events_.reset(new plat::EventManager);
  timers_.reset(new plat::TimerManager);
  extension_.reset(new PeerExtension);
  // bytesSent dereferences socket_, which is only set below, so abortFile must not run before
  // start() succeeds.
  extension_->sent = [this] { return bytesSent(); };
  manager_.reset(new ft::Win32FileTransferManager(extension_.get()));
  server_.reset(new ft::proxy::SocketServer(extension_.get()));
  sockets_.reset(new net::EventSocketManager(new io::WinsockManager));
  socket_ = new net::TcpSocket(new io::TcpIo(accepted, true));
  sockets_->addSocket(socket_, server_.get(), false);
  return true;
}

bool PeerSession::serveUntil(const std::function<bool()>& done, int seconds,
                             const char* waitingFor, std::string* problem) {
  // Returns true once done() holds. Returns false with a reason if ferrin exits or the deadline
  // passes first.
  testing_support::WatchedStep step(std::string("waiting for ") + waitingFor);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto nextCheck = std::chrono::steady_clock::now();
  for (;;) {
    int timeout = timers_->processTimers();
    MSG msg;
    // Waits no more than 20 ms, or less when a timer is due sooner, so the loop wakes at least
    // every 20 ms.
    if (events_->awaitEvent(&msg, timeout < 0 || timeout > 20 ? 20 : timeout)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    auto now = std::chrono::steady_clock::now();
    if (now < nextCheck)
      continue;
    // done, ferrin's exit and the deadline are checked at most every 50 ms. done comes first, so a
    // condition met right at the deadline still succeeds.
    nextCheck = now + std::chrono::milliseconds(50);
    if (done())
      return true;
    if (ferrin_->ended(0)) {
      *problem = std::string("ferrin ended while waiting for ") + waitingFor;
      return false;
    }
    if (now > deadline) {
      *problem = std::string("timed out waiting for ") + waitingFor;
      return false;
    }
  }
}

PeerSession::Memory PeerSession::ferrinMemory() {
  Memory memory;
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof(counters);
  // Without a child process, or if the query fails, the Memory is returned as constructed.
  if (!ferrin_ || !GetProcessMemoryInfo(ferrin_->handle(), (PROCESS_MEMORY_COUNTERS*)&counters,
                                        sizeof(counters)))
    return memory;
  memory.workingSet = counters.WorkingSetSize;
  memory.peakWorkingSet = counters.PeakWorkingSetSize;
  memory.committed = counters.PagefileUsage;
  return memory;
}

void PeerSession::sendNow() {
  socket_->io()->outStream().flush();
}

uint64_t PeerSession::bytesSent() {
  return (uint64_t)socket_->io()->outStream().sentLength();
}

// Dropping the socket manager closes the connection, after which ferrin is expected to exit on its
// own.
bool PeerSession::finish(std::string* problem) {
  sockets_.reset();
  return ferrinEnds(problem);
}

bool PeerSession::reset(std::string* problem) {
  // Closed with no time to linger, the socket is reset.
  linger now = {1, 0};
  setsockopt(socket_->io()->asFdIo()->fd(), SOL_SOCKET, SO_LINGER, (const char*)&now,
             sizeof(now));
  sockets_.reset();
  return ferrinEnds(problem);
}

bool PeerSession::ferrinEnds(std::string* problem) {
  testing_support::WatchedStep step("waiting for ferrin to end");
  // Allows ferrin 20 seconds to exit, and anything but exit code 0 counts as a failure.
  if (!ferrin_->ended(20000)) {
    *problem = "ferrin did not end when the connection closed";
    return false;
  }
  if (ferrin_->exitCode() != 0) {
    *problem = "ferrin ended with exit code " + std::to_string(ferrin_->exitCode());
    return false;
  }
  return true;
}

// Opens a new share, adds the files to it and marks its list complete before the extension
// refreshes uploads. Returns the share's id.
uint32_t PeerSession::offer(const std::vector<ft::FileProxy*>& files, uint32_t flags) {
  ft::UploadManager& up = uploads();
  uint32_t id = up.newShare(0, flags);
  for (ft::FileProxy* file : files)
    up.addFile(file);
  up.listComplete();
  extension_->refreshUploads(&up);
  return id;
}

} // namespace peer
