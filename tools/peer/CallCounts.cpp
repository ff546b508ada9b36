/*
 * Gathers system-call counters from this process's plat::CallCounter chain and from a ferrin log,
 * and prints the two side by side. Both log readers go through forEachLine, which keeps one
 * writer's lines and hands on the text after the name column. difference subtracts one snapshot
 * from another, so that only one stretch of a run is counted.
 */
#include "CallCounts.h"

#include "plat/CallCounter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

namespace peer {

const wchar_t* const LogWithCounts = L"Log=*:file:30,CallCounts:file:100,FTSocketServer:file:100";

Counts ownCounts() {
  Counts counts;
  for (plat::CallCounter* c = plat::CallCounter::first(); c; c = c->next())
    counts[c->name()] = c->value();
  return counts;
}

Counts difference(const Counts& a, const Counts& b) {
  Counts d = a;
  // Starts from a copy of a, so names found only in a keep their value.
  for (const auto& entry : b)
    d[entry.first] -= entry.second;
  return d;
}

namespace {

// The text of every line one writer wrote into the log. The log's name
// column holds a blank, the writer's name cut to 11 characters, a colon
// and blanks up to its width.
void forEachLine(const std::string& logFile, const char* writer,
                 const std::function<void(const char*)>& take) {
  // For example, "FTSocketServer" is cut to the tag " FTSocketSer:"; the padding blanks after the
  // colon are skipped below.
  std::string tag = " " + std::string(writer).substr(0, 11) + ":";
  std::ifstream in(logFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, tag.size(), tag) != 0)
      continue;
    const char* text = line.c_str() + tag.size();
    while (*text == ' ')
      text++;
    take(text);
  }
}

} // namespace

Counts loggedCounts(const std::string& logFile) {
  Counts counts;
  forEachLine(logFile, "CallCounts", [&](const char* text) {
    // A line holds a counter name, a blank and the count. For example, "ReadFile 42" sets
    // counts["ReadFile"] to 42. A line with no blank is ignored, and a later line for the same
    // name overwrites the earlier one.
    const char* blank = strchr(text, ' ');
    if (blank)
      counts[std::string(text, blank - text)] = strtoull(blank + 1, nullptr, 10);
  });
  return counts;
}

Batches loggedBatches(const std::string& logFile) {
  Batches b;
  forEachLine(logFile, "FTSocketServer", [&](const char* text) {
    unsigned long long count, bytes;
    double ms;
    // Each line is tried against the three layouts in turn. Only the count line sets found, so
    // found stays false for a log that lacks it.
    if (sscanf(text, "batches read: %llu", &count) == 1) {
      b.count = count;
      b.found = true;
    } else if (sscanf(text, "largest batch: %llu bytes in %lf ms", &bytes, &ms) == 2) {
      b.largestBytes = bytes;
      b.largestMs = ms;
    } else if (sscanf(text, "longest batch: %lf ms for %llu bytes", &ms, &bytes) == 2) {
      b.longestMs = ms;
      b.longestBytes = bytes;
    }
  });
  return b;
}

void printCounts(const char* label, const Counts& sender, const Counts& receiver, double per,
                 const char* unit) {
  std::set<std::string> names;
  for (const auto& entry : sender)
    names.insert(entry.first);
  for (const auto& entry : receiver)
    names.insert(entry.first);
  printf("  system calls per %s (%s): kivpeer sending | ferrin receiving\n", unit, label);
  for (const std::string& name : names) {
    auto s = sender.find(name);
    auto r = receiver.find(name);
    // A name missing on one side counts as 0 there, and rows that are zero on both sides are left
    // out.
    double sv = s == sender.end() ? 0 : s->second / per;
    double rv = r == receiver.end() ? 0 : r->second / per;
    if (sv == 0 && rv == 0)
      continue;
    printf("    %-18s %10.2f | %12.2f\n", name.c_str(), sv, rv);
  }
  fflush(stdout);
}

} // namespace peer
