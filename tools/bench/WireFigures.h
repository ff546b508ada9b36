// What one connection's recorded file-transfer messages (V4 framing, as
// they cross the link) carry, beside what one zlib stream at the default
// level, with a sync flush after each message, makes of the same
// compressed messages' data: the yardstick of the wire's size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The most a deflated wire may hold beside the yardstick: the bound of
// streambench and enginebench.
const double MostAgainstOneStream = 1.02;

struct WireFigures {
  uint64_t wireBytes = 0; // everything recorded, framing included
  uint64_t fileBytes = 0; // file data carried, inflated
  uint64_t deflated = 0;  // the data of the compressed messages
  uint64_t oneStream = 0; // the yardstick's output for the same messages
  uint64_t messages = 0;  // compressed messages
  std::string fault;      // why the wire did not read; the figures are then short
  // File bytes per wire byte.
  double ratio() const { return wireBytes ? (double)fileBytes / wireBytes : 0; }
  // The wire against the same messages with the yardstick's data.
  double againstOneStream() const;
  // The wire read, and holds at most MostAgainstOneStream of the yardstick.
  bool withinBound() const { return fault.empty() && againstOneStream() <= MostAgainstOneStream; }
};

// Reads the messages, inflating the compressed ones with one stream as the
// peer does; says in fault when the wire does not read.
WireFigures measureWire(const std::vector<uint8_t>& wire);

} // namespace bench
