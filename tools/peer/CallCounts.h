// The system-call counters of both ends of a run: this process's own
// (plat::CallCounter) and the ones ferrin writes to its log as it ends;
// and the batches ferrin read its input in, which it logs then too.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace peer {

typedef std::map<std::string, uint64_t> Counts;

// This process's counters now.
Counts ownCounts();
// a - b, name by name.
Counts difference(const Counts& a, const Counts& b);
// The counters ferrin logged (its Log setting must ask for "CallCounts" at
// level 100).
Counts loggedCounts(const std::string& logFile);
// The Log setting that does so (and asks for the batches too), besides
// level 30 for everything else.
extern const wchar_t* const LogWithCounts;

// The batches of input ferrin's connection was read in: how many, the one
// that took the most bytes, and the one that took the most time.
struct Batches {
  bool found = false;
  uint64_t count = 0;
  uint64_t largestBytes = 0;
  double largestMs = 0;
  double longestMs = 0;
  uint64_t longestBytes = 0;
};
Batches loggedBatches(const std::string& logFile);

// One line per counter, each side divided by per (MiB, files).
void printCounts(const char* label, const Counts& sender, const Counts& receiver, double per,
                 const char* unit);

} // namespace peer
