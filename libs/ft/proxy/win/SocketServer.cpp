#include "ft/proxy/win/SocketServer.h"

#include "ft/proxy/MsgReceiver.h"
#include "io/Io.h"
#include "net/Socket.h"
#include "plat/Assert.h"
#include "plat/LogWriter.h"
#include "rdr/OutStreamV4.h"
#include "rdr/win/FdInStream.h"
#include "rdr/win/FdOutStream.h"

#include <chrono>
#include <vector>

namespace ft {
namespace proxy {

// Bounds the work one writable event does, so that reading is not starved.
static const int MaxCyclesPerWritable = 64;
// Cycles after which what they wrote leaves even if it is no whole send.
static const int CyclesBeforeFlush = 16;

namespace {

plat::LogWriter vlog("FTSocketServer");

} // namespace

SocketServer::SocketServer(Extension* extension_)
    : extension(extension_), eventManager(plat::EventManager::threadInstanceOrNull()) {
  extension->setCloser(this);
  if (!eventManager)
    return;
  wakeEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!wakeEvent)
    throw plat::SystemException("CreateEvent", (int)GetLastError());
  if (!eventManager->addEvent(wakeEvent, this, "FTSocketServer"))
    throw plat::Exception("addEvent(FTSocketServer)");
  extension->setWaker(this);
  eventManager->addBlockHandler(this);
}

SocketServer::~SocketServer() {
  extension->setCloser(nullptr);
  if (!wakeEvent)
    return;
  eventManager->removeBlockHandler(this);
  extension->setWaker(nullptr);
  eventManager->removeEvent(wakeEvent);
}

void SocketServer::beforeBlock(int*) {
  for (auto& entry : sockets) {
    try {
      extension->endOfBatch(entry.second.connection.get());
    } catch (...) {
      closeFailed(entry.first, "endOfBatch");
    }
  }
  // The sinks' writes free room and ask for the write cycles that renew
  // the windows: they run now, before the wait, and not in a pass of the
  // event loop of their own.
  if (extension->writesRequested())
    runRequestedWrites();
}

void SocketServer::processEvent(HANDLE) {
  ResetEvent(wakeEvent);
  // The sockets whose batch stopped at the bound read on, now that the
  // loop has served what was waiting.
  std::vector<net::Socket*> cut;
  for (auto& entry : sockets)
    if (entry.second.cut)
      cut.push_back(entry.first);
  for (net::Socket* socket : cut) {
    if (!sockets.count(socket))
      continue;
    try {
      socketReadable(socket);
    } catch (...) {
      closeFailed(socket, "read on");
    }
  }
  runRequestedWrites();
}

void SocketServer::runRequestedWrites() {
  try {
    extension->runRequestedWrites();
  } catch (...) {
    vlog.error("runRequestedWrites: %s", plat::caughtText());
  }
  // A cycle that wrote may have more to write (a renewed window says so):
  // the cycles run on now, as the socket's writable event would have them
  // run after a pass of the event loop of its own.
  std::vector<net::Socket*> written;
  for (auto& entry : sockets)
    written.push_back(entry.first);
  for (net::Socket* socket : written) {
    auto it = sockets.find(socket);
    if (it == sockets.end())
      continue;
    try {
      if (extension->writesPending(it->second.connection.get()))
        writeWhileTaken(socket, it->second);
      else
        sendWritten(socket, it->second.connection.get());
    } catch (...) {
      closeFailed(socket, "flush");
    }
  }
}

void SocketServer::closeFailed(net::Socket* socket, const char* what) {
  // Called from a catch block: the failure is the one being handled.
  vlog.error("%s: %s", what, plat::caughtText());
  // The socket goes at the fd manager's next dispatch; the server hears
  // removeSocket then, and nothing more is read meanwhile.
  auto it = sockets.find(socket);
  if (it != sockets.end())
    it->second.cut = false;
  socket->shutdownNoFlush();
}

void SocketServer::flushOutput(net::Socket* socket) {
  // Without waiting: what the socket does not take now leaves when it is
  // writable again.
  socket->io()->outStream().flush();
}

void SocketServer::sendWritten(net::Socket* socket, Extension::Connection* connection) {
  flushOutput(socket);
  // The fd manager tells a handler writable again once its output went, so
  // that it may write more; with nothing more to write that would only cost
  // passes of the event loop.
  if (!extension->writesPending(connection))
    socket->io()->outStream().clearUsed();
}

void SocketServer::wake() {
  // This thread runs the requested write cycles before it next waits (the
  // block handler): the event, and the pass of the event loop it costs, are
  // for requests made on other threads.
  if (plat::EventManager::threadInstanceOrNull() != eventManager)
    SetEvent(wakeEvent);
}

void SocketServer::closeConnection(rfb::MsgHandler* connection) {
  for (auto& entry : sockets) {
    if (entry.second.connection.get() == connection) {
      entry.second.cut = false;
      entry.first->shutdownNoFlush();
      return;
    }
  }
}

Extension::Connection* SocketServer::connectionOf(net::Socket* socket) {
  auto it = sockets.find(socket);
  return it == sockets.end() ? nullptr : it->second.connection.get();
}

void SocketServer::addSocket(net::Socket* socket, bool outgoing) {
  io::Io* io = socket->io();
  PLAT_ASSERT(io);
  Record& record = sockets[socket];
  record.out.reset(new rdr::OutStreamV4(&io->outStream()));
  record.receiver.reset(new MsgReceiver(&io->inStream()));
  record.connection.reset(new Extension::Connection(record.out.get()));
  Extension::Connection* connection = record.connection.get();
  extension->connectionAdded(connection);
  connection->setExtension(extension->name(), true);
  extension->extensionEnabled(connection, extension->name());
  extension->uploadManagerFor(connection);
  extension->downloadManagerFor(connection);
}

void SocketServer::Batches::add(uint32_t bytes, double ms) {
  count++;
  if (bytes > mostBytes) {
    mostBytes = bytes;
    mostBytesMs = ms;
  }
  if (ms > mostMs) {
    mostMs = ms;
    mostMsBytes = bytes;
  }
}

void SocketServer::removeSocket(net::Socket* socket) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) {
    vlog.error("removeSocket on unknown socket");
    return;
  }
  const Batches& b = it->second.batches;
  vlog.debug("batches read: %llu", (unsigned long long)b.count);
  vlog.debug("largest batch: %lu bytes in %.1f ms", (unsigned long)b.mostBytes, b.mostBytesMs);
  vlog.debug("longest batch: %.1f ms for %lu bytes", b.mostMs, (unsigned long)b.mostMsBytes);
  Extension::Connection* connection = it->second.connection.get();
  extension->extensionDisabled(connection, extension->name());
  connection->setExtension(extension->name(), false);
  extension->connectionClosed(connection);
  sockets.erase(it);
}

void SocketServer::socketReadable(net::Socket* socket) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) {
    vlog.error("socketReadable on unknown socket");
    return;
  }
  Record& record = it->second;
  record.cut = false;
  Extension::Connection* connection = record.connection.get();
  // So that the other end serves the next files and sends on in new
  // windows while this one still works through the batch.
  auto afterMsg = [&] {
    if (extension->writeEarly(connection))
      flushOutput(socket);
  };
  auto started = std::chrono::steady_clock::now();
  MsgReceiver::Batch read;
  try {
    Extension::ReadingBatch batch(extension, connection);
    read = record.receiver->receive(extension, connection, afterMsg, eventManager ? BatchBytes : 0);
  } catch (...) {
    vlog.info("readMsg: %s", plat::caughtText());
    socket->shutdownNoFlush();
    return;
  }
  record.batches.add(read.bytes, std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - started)
                                     .count());
  if (read.cut) {
    record.cut = true;
    SetEvent(wakeEvent);
  }
  // Without an event loop to wait in, the sinks write what they held back
  // now. Then what the messages read call for (renewals of the windows
  // writes freed, requests, replies) is written in one write cycle, and
  // so are the cycles asked for on this thread since the last batch (an
  // event of the loop's, the downloads window's cancel say): while the
  // other end keeps ahead the thread may not come to wait for long. It
  // all leaves with what the writable handling that follows in the same
  // dispatch adds to it, in as few sends as it takes.
  if (!eventManager)
    extension->endOfBatch(connection);
  extension->writeMsgs(connection);
  if (extension->writesRequested())
    extension->runRequestedWrites();
}

void SocketServer::socketWritable(net::Socket* socket) {
  auto it = sockets.find(socket);
  if (it == sockets.end()) {
    vlog.error("socketWritable on unknown socket");
    return;
  }
  writeWhileTaken(socket, it->second);
}

void SocketServer::writeWhileTaken(net::Socket* socket, Record& record) {
  // A cycle sends at most one data message, and each writable event costs a
  // pass through the event loop. While cycles still have more to write and
  // the output takes it, run them now: whole sends leave as they fill, and
  // the rest at the end.
  rdr::OutStreamV4* out = record.out.get();
  rdr::FdOutStream& sending = socket->io()->outStream();
  Extension::Connection* connection = record.connection.get();
  int64_t sent = sending.sentLength();
  for (int cycle = 0; cycle < MaxCyclesPerWritable; cycle++) {
    int before = out->length();
    extension->writeMsgs(connection);
    if (sockets.find(socket) == sockets.end())
      return;
    if (!extension->writesPending(connection) || out->length() == before)
      break;
    // Small messages (deflated data above all) may take long to fill a
    // whole send; held back meanwhile they would let the other end's
    // window run dry before it hears of them.
    if (cycle % CyclesBeforeFlush == CyclesBeforeFlush - 1) {
      if (sending.sentLength() == sent)
        flushOutput(socket);
      sent = sending.sentLength();
    }
  }
  sendWritten(socket, connection);
}

} // namespace proxy
} // namespace ft
