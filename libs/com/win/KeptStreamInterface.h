// Keeps the stream interface registered for calls from other processes
// while it lives, by holding one stream marshalled. Under Wine the
// registration goes with the last stream stub of the process and comes
// back with the next; either, while a call from another process is being
// served, can deadlock Wine's RPC server: the apartment that lets the
// last stub go waits for the calls in progress to end, and a call in
// progress waits for that apartment (and a new registration waits for the
// server, which waits for that call). A process that hands out one stream
// after another (a pasted file each) keeps one of these while it does.
#pragma once

#include <objidl.h>

namespace com {

class KeptStreamInterface {
public:
  // On a thread with COM; without COM there is nothing to keep, and
  // nothing is kept.
  KeptStreamInterface();
  ~KeptStreamInterface();
  KeptStreamInterface(const KeptStreamInterface&) = delete;
  KeptStreamInterface& operator=(const KeptStreamInterface&) = delete;

private:
  IStream* marshalled_;
};

} // namespace com
