// The receiving half of a connection: cuts the framed input into messages
// and hands each to the extension, keeping its place when a message has not
// all arrived.
//
//   idle --begin message--> reading --extension read it whole--> handled
//   handled --skip the rest, end the message--> idle
//
// A message that needs more bytes than have arrived leaves it reading; the
// next receive resumes it from the reader's last savepoint.
#pragma once

#include "rdr/BufferedInStream.h"
#include "rdr/InStreamV4.h"

#include <cstdint>
#include <functional>

namespace rfb {
class Extension;
class MsgHandler;
} // namespace rfb

namespace ft {
namespace proxy {

class MsgReceiver {
public:
  enum State { Idle = 0, Reading = 1, Handled = 2 };

  // The underlying stream is not owned.
  explicit MsgReceiver(rdr::BufferedInStream* underlying);
  MsgReceiver(const MsgReceiver&) = delete;
  MsgReceiver& operator=(const MsgReceiver&) = delete;

  // One batch of input: its bytes, and whether it stopped at its bound
  // with more input waiting.
  struct Batch {
    uint32_t bytes = 0;
    bool cut = false;
  };

  // Reads while input is buffered or may be waiting: until a fill gets
  // less than it asked for (the source then says when more comes), or
  // none; with a bound (bytes, 0 for none), also once the messages read
  // have taken that much input while more waits, which a source that
  // keeps ahead of the reader never lets happen by itself. Returns
  // quietly when the input runs dry; any other exception (a protocol
  // error, the end of the stream) propagates. afterMsg, when given, runs
  // after each message handled.
  Batch receive(rfb::Extension* extension, rfb::MsgHandler* connection,
                const std::function<void()>& afterMsg = nullptr, uint32_t bound = 0);

  State state() const { return state_; }

private:
  rdr::BufferedInStream* underlying;
  rdr::InStreamV4 in;
  State state_;
};

} // namespace proxy
} // namespace ft
