// Drives the file-transfer extension over sockets: each socket becomes a
// connection of the extension, its framed input is read into messages, and
// the extension writes whenever the socket can take output. A protocol
// error closes that socket only.
//
// Lives on the thread of the socket manager and the extension (the main
// thread). With an event manager on that thread it also wakes the
// extension for write cycles asked for on other threads, and lets the sinks
// write what they hold just before the thread waits (else after each batch
// of messages read): the writes of a file then gather many batches. The
// write cycles asked for on this thread (those writes' among them) run
// then too, before the wait, or at the end of the next batch read,
// without a pass of the event loop of their own. What the extension
// writes early while a batch is read (the next files' requests, renewals)
// leaves before the batch's end. A batch ends at BatchBytes while the
// other end keeps ahead, and the wake event reads on: the thread's other
// events are served in between.
//
// Its block handler must run before the fd manager's (io::WinsockManager),
// which pushes out what was written and tells the socket writable again:
// make the server first, since block handlers run in the order they were
// added.
#pragma once

#include "ft/Extension.h"
#include "ft/proxy/Extension.h"
#include "net/SocketServer.h"
#include "plat/win/EventManager.h"
#include "plat/win/Handle.h"

#include <map>
#include <memory>

namespace rdr {
class OutStreamV4;
} // namespace rdr

namespace ft {
namespace proxy {

class MsgReceiver;

class SocketServer : public net::SocketServer,
                     private plat::EventHandler,
                     private plat::BlockHandler,
                     private ft::Extension::Waker,
                     private ft::Extension::Closer {
public:
  // The extension is not owned and must outlive the server.
  explicit SocketServer(Extension* extension);
  ~SocketServer() override;

  // The socket must be connected already.
  void addSocket(net::Socket* socket, bool outgoing) override;
  void removeSocket(net::Socket* socket) override;
  void socketReadable(net::Socket* socket) override;
  void socketWritable(net::Socket* socket) override;

  // The connection of a socket, or null.
  Extension::Connection* connectionOf(net::Socket* socket);

  // The input one readable event reads, a message more at most, while the
  // other end keeps ahead (with an event manager): then the event loop
  // serves its other events, and the socket is read on after them. About
  // 32 receives of the input buffer's default size.
  static constexpr uint32_t BatchBytes = 512 * 1024;

private:
  // The batches of input a socket was read in, for the log as it goes:
  // the most bytes one took, and the most time.
  struct Batches {
    uint64_t count = 0;
    uint32_t mostBytes = 0;
    double mostBytesMs = 0;
    double mostMs = 0;
    uint32_t mostMsBytes = 0;
    void add(uint32_t bytes, double ms);
  };
  struct Record {
    std::unique_ptr<rdr::OutStreamV4> out;
    std::unique_ptr<MsgReceiver> receiver;
    std::unique_ptr<Extension::Connection> connection;
    Batches batches;
    // Its last batch stopped at the bound: the wake event reads on.
    bool cut = false;
  };

  void processEvent(HANDLE event) override;
  void beforeBlock(int* timeoutMs) override;
  void wake() override;
  // The write cycles asked for since the last wake, and their output.
  void runRequestedWrites();
  void flushOutput(net::Socket* socket);
  // What the connection's write cycles wrote leaves now, without waiting.
  void sendWritten(net::Socket* socket, Extension::Connection* connection);
  // Write cycles while they have more to write and the output takes it;
  // then what they wrote leaves.
  void writeWhileTaken(net::Socket* socket, Record& record);
  // In a catch block: logs the failure and closes that socket only (an
  // entry point from the event loop lets nothing through).
  void closeFailed(net::Socket* socket, const char* what);
  // Shuts the connection's socket down.
  void closeConnection(rfb::MsgHandler* connection) override;

  Extension* extension;
  std::map<net::Socket*, Record> sockets;
  plat::Handle wakeEvent;
  plat::EventManager* eventManager;
};

} // namespace proxy
} // namespace ft
