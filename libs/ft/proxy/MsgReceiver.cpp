#include "ft/proxy/MsgReceiver.h"

#include "rdr/Exception.h"
#include "rfb/Extension.h"

namespace ft {
namespace proxy {

MsgReceiver::MsgReceiver(rdr::BufferedInStream* underlying_)
    : underlying(underlying_), in(underlying_), state_(Idle) {}

MsgReceiver::Batch MsgReceiver::receive(rfb::Extension* extension, rfb::MsgHandler* connection,
                                        const std::function<void()>& afterMsg, uint32_t bound) {
  // Called because the source has news: even a drained one may have more.
  underlying->expectMore();
  Batch batch;
  // Positions wrap at 32 bits; a difference stays right.
  int start = underlying->pos();
  auto consumed = [&] { return (uint32_t)underlying->pos() - (uint32_t)start; };
  try {
    while (underlying->avail() > 0 || (!underlying->drained() && underlying->check(false, 1))) {
      switch (state_) {
      case Idle:
        if (bound && consumed() >= bound) {
          batch.cut = true;
          batch.bytes = consumed();
          return batch;
        }
        in.startMsg();
        state_ = Reading;
        break;
      case Reading:
        if (!extension->readMsg(in, connection)) {
          batch.bytes = consumed();
          return batch;
        }
        in.checkpoint();
        state_ = Handled;
        break;
      case Handled:
        in.skipMsg();
        in.endMsg();
        state_ = Idle;
        if (afterMsg)
          afterMsg();
        break;
      }
    }
  } catch (rdr::BlockException&) {
    // The reader is back at its savepoint; the next receive goes on there.
  }
  batch.bytes = consumed();
  return batch;
}

} // namespace proxy
} // namespace ft
