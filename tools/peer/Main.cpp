// kivpeer: plays the part of the viewer that starts ferrin, serves it
// through our own engine and checks what comes out of it byte for byte.
//
//   kivpeer [--ferrin PATH] [--large-mib N] [--small N] [--small-bytes N]
//           [--timeout S] [--keep] [--counts] [--yardsticks]
//       the demonstration (default): a folder of generated files saved into
//       the fetch folder, files sent back with "Send files...", then a
//       share pasted off the clipboard; with the system calls of both ends,
//       and the bench's yardstick beside the fetch
//   kivpeer --paste        the paste road: shares for the clipboard (flags 2
//                          and 0) pasted by kivpaste, the clipboard emptied
//                          when the share is withdrawn, nothing offered back
//   kivpeer --paste-many   10,000 small files pasted
//   kivpeer --send         files and folders chosen with "Send files..." in
//                          ferrin's dialog (the chooser driven as a user
//                          would), saved and checked; Close hides the
//                          dialog and the next download shows it again
//   kivpeer --copy         files copied by kivcopy (as a shell item list, then
//                          as a dropped-file list, then virtual files as
//                          descriptors and streams) offered by ferrin as a
//                          clipboard share, saved and checked
//   kivpeer --hard-links   files at the top and a hard link beside each,
//                          copied by kivcopy: every name offered, saved and
//                          checked
//   kivpeer --case-names   files and folders whose names differ only in
//                          case, copied by kivcopy: every name offered, each
//                          with the bytes of its own file
//   kivpeer --hostile-copy copies other programs make, not all of them well
//                          (HostileCopyRoad.h): each offered, or not, with
//                          ferrin serving on; then ferrin whose clipboard
//                          watcher cannot make its window; ferrin ends with 0
//   kivpeer --bench [--rounds N] [--paste-mib N] [--long-paste-mib N]
//                   [--paste-rounds N]
//                          1 GiB into the fetch folder beside raw loopback
//                          copies that write a file, 64 MiB, and 10,000
//                          files beside a plain loop writing the same files;
//                          pastes of a file of 512 MiB (or N MiB) and of
//                          10,000 files, each beside the same paste from the
//                          plain virtual-file source and a raw loopback copy
//                          of the same bytes, in 5 (or N) rounds, judged by
//                          the medians; between them a file of 4.5 GiB
//                          (or N MiB; 0: none) pasted out of ferrin alone
//   kivpeer --bench-fetch [--rounds N]
//                          the same without the pastes
//   kivpeer --bench-download [--rounds N]
//                          the 1 GiB file alone, beside the raw copies, and
//                          downloads of it cancelled in the downloads window
//   kivpeer --bench-paste [--paste-mib N] [--long-paste-mib N]
//                         [--paste-rounds N]
//                          the pastes alone
//   kivpeer --empty-share  a share without files offered for the fetch
//                          folder while ferrin saves another there (half
//                          of whose largest file the peer holds back until
//                          the empty one is let go): the other arrives
//                          whole, ferrin ends with 0
//   kivpeer --flood        10,000 requests for one file of ferrin's share,
//                          none given a byte: a bounded number stays open,
//                          the rest are refused; ferrin's memory before and
//                          after; then every file of the share saved
//   kivpeer --reset        the connection reset while ferrin's output waits
//                          for the peer: ferrin ends with 0
#include "CallCounts.h"
#include "CancelRoad.h"
#include "CaseNamesRoad.h"
#include "CopyRoad.h"
#include "EmptyShareRoad.h"
#include "FetchRoad.h"
#include "FloodRoad.h"
#include "HostileCopyRoad.h"
#include "PasteRoad.h"
#include "RawCopy.h"
#include "ReadLoops.h"
#include "ResetRoad.h"
#include "SendRoad.h"
#include "SourceTree.h"

#include "bench/Median.h"
#include "testing/ChildProcess.h"
#include "testing/FileTree.h"
#include "testing/TempDir.h"
#include "testing/Watchdog.h"

#include "plat/win/AppInit.h"
#include "plat/win/CommandLineArgs.h"
#include "plat/win/Unicode.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace peer;
using testing_support::VirtualShape;
using testing_support::WatchedStep;
using testing_support::removeTree;
using testing_support::utf8;
using testing_support::wide;

namespace {

struct Options {
  std::wstring ferrin;
  TreeShape shape;
  int timeout = 600;
  bool keep = false;
  bool counts = false;
  bool yardsticks = false;
  int rounds = 1;
  int pasteRounds = 5; // of each judged paste
  uint64_t pasteBytes = 512ULL << 20; // the judged paste of one file
  uint64_t longPasteBytes = 9ULL << 29; // the paste past 4 GiB
  std::string mode = "demo";
};

// A fresh folder under the temporary folder with "source" and "fetch".
std::string makeWorkDir(const char* label) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring dir = std::wstring(base) + L"kivpeer-" + std::to_wstring(GetCurrentProcessId()) +
                     L"-" + wide(label);
  removeTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"\\source").c_str(), nullptr);
  CreateDirectoryW((dir + L"\\fetch").c_str(), nullptr);
  return utf8(dir);
}

Helpers helpersIn(const std::string& work, const Options& options) {
  Helpers helpers;
  helpers.copy = testing_support::programFolder() + L"..\\clip\\kivcopy.exe";
  helpers.paste = testing_support::programFolder() + L"..\\clip\\kivpaste.exe";
  helpers.work = work;
  helpers.timeout = options.timeout;
  return helpers;
}

void printFailure(const char* label, const std::string& problem, const std::string& work) {
  printf("%s: FAILED: %s (ferrin's log: %s)\n", label, problem.c_str(),
         (work + "\\ferrin.log").c_str());
  fflush(stdout);
}

// The end of a mode: its failure, the work folder kept; or what it showed
// (when shown is not null), the work folder removed unless kept.
int endMode(const Options& options, const char* label, bool ok, const std::string& problem,
            const std::string& work, const char* shown) {
  if (!ok) {
    printFailure(label, problem, work);
    return 1;
  }
  if (shown)
    printf("%s\n", shown);
  fflush(stdout);
  if (!options.keep)
    removeTree(wide(work));
  return 0;
}

// The batches of input ferrin read a fetch in: between two, the loop
// serves its other events.
void printBatches(const Batches& b, uint64_t bytes) {
  if (!b.found) {
    printf("  ferrin logged no batches of input\n");
    return;
  }
  printf("  ferrin read its input in %.2f batches per MiB; the largest %.0f KiB in %.1f ms, the "
         "longest %.1f ms for %.0f KiB\n",
         b.count / (bytes / 1048576.0), b.largestBytes / 1024.0, b.largestMs, b.longestMs,
         b.longestBytes / 1024.0);
}

struct Fetched {
  bool ok = false;
  uint64_t bytes = 0;
  size_t files = 0;
  double mbps = 0;
  double filesPerSecond = 0;
  FetchResult result;
  Counts receiver; // ferrin's system calls, over its whole run
  Batches batches; // the batches ferrin read its input in
};

// A yardstick run over the same files, in the fetch's work folder.
typedef std::function<void(const Fetched&, const SourceTree&, const std::string& work)>
    Alongside;

// One share saved into the fetch folder; prints its line. alongside, when
// given, runs before the work folder is removed.
Fetched fetch(const Options& options, const char* label, const TreeShape& shape,
              const Alongside& alongside = nullptr) {
  Fetched f;
  WatchedStep step(std::string("the fetch of ") + label);
  std::string work = makeWorkDir(label);
  printf("%s: generating the files...\n", label);
  fflush(stdout);
  SourceTree tree(work + "\\source", shape);
  PeerSession session(options.ferrin, work + "\\ferrin.log", false,
                      L"\"FetchDir=" + wide(work + "\\fetch") + L"\"");
  if (session.start(&f.result.problem))
    f.result = fetchShare(session, tree, work + "\\source", work + "\\fetch", options.timeout);
  std::string ended;
  f.ok = f.result.ok && session.finish(&ended);
  f.receiver = session.ferrinCounts();
  f.batches = session.ferrinBatches();
  f.bytes = tree.totalBytes();
  f.files = tree.files().size();
  if (f.result.seconds > 0) {
    f.mbps = f.bytes / f.result.seconds / 1e6;
    f.filesPerSecond = f.files / f.result.seconds;
  }
  if (!f.ok) {
    printFailure(label, f.result.ok ? ended : f.result.problem, work);
    return f;
  }
  printf("%s: %zu files, %llu bytes in %.2f s: %.1f MB/s, %.0f files/s; every byte checked, "
         "ferrin ended with 0; its peak working set %.1f MiB\n",
         label, f.files, (unsigned long long)f.bytes, f.result.seconds, f.mbps, f.filesPerSecond,
         f.result.peakWorkingSet / 1048576.0);
  printBatches(f.batches, f.bytes);
  fflush(stdout);
  if (alongside)
    alongside(f, tree, work);
  if (!options.keep)
    removeTree(wide(work));
  return f;
}

// ferrin reads its socket into an input buffer of the default size; raw
// copies read theirs in pieces of that size too.
const int FerrinReceiveSize = 16800;

// Raw copies of a fetch's bytes.
void rawCopies(const Fetched& f, const SourceTree&, const std::string& work) {
  // The raw copy writes each piece it reads as ferrin does.
  const int sizes[] = {largestLoopbackSend(), 16384};
  for (int sendSize : sizes) {
    double raw = rawLoopbackCopy(f.bytes, sendSize, FerrinReceiveSize, work + "\\raw.bin");
    printf("  raw loopback copy of the same bytes, sends of %d bytes, receives of at most %d "
           "written to a file: %.1f MB/s; ferrin/raw = %.2f\n",
           sendSize, FerrinReceiveSize, raw, f.mbps / raw);
  }
  fflush(stdout);
}

// Downloads of a fetch's files cancelled in ferrin's downloads window, in a
// session of their own: how long a cancel takes to reach the peer while
// ferrin reads as fast as it can.
bool cancelsInTheWindow(const Options& options, const SourceTree& tree, const std::string& work) {
  const int Cancels = 10;
  const uint64_t After = 64ULL << 20;
  std::string own = work + "\\cancels";
  std::string fetchDir = own + "\\fetch";
  CreateDirectoryW(wide(own).c_str(), nullptr);
  CreateDirectoryW(wide(fetchDir).c_str(), nullptr);
  PeerSession session(options.ferrin, own + "\\ferrin.log", false,
                      L"\"FetchDir=" + wide(fetchDir) + L"\"");
  CancelResult r;
  if (session.start(&r.problem))
    r = cancelFromTheWindow(session, tree, Cancels, After, options.timeout);
  std::string ended;
  if (!r.ok || !session.finish(&ended)) {
    printFailure("cancels in the downloads window", r.ok ? ended : r.problem, own);
    return false;
  }
  const std::vector<double>& ms = r.ms;
  std::vector<double> mib;
  for (uint64_t sent : r.sentMeanwhile)
    mib.push_back(sent / 1048576.0);
  printf("  %d downloads cancelled in the downloads window, each once %llu MiB had gone: from "
         "the click to the abort's arrival least %.1f ms, median %.1f ms, most %.1f ms; the "
         "peer sent meanwhile median %.1f MiB, most %.1f MiB\n",
         Cancels, (unsigned long long)(After >> 20), *std::min_element(ms.begin(), ms.end()),
         bench::median(ms), *std::max_element(ms.begin(), ms.end()), bench::median(mib),
         *std::max_element(mib.begin(), mib.end()));
  fflush(stdout);
  return true;
}

// The plain loop over a fetch's files; then the sender's reading of them
// on its own.
void plainLoop(const Fetched& f, const SourceTree& tree, const std::string& work) {
  std::string root = work + "\\plain";
  CreateDirectoryW(wide(root).c_str(), nullptr);
  double plain = plainFileLoop(tree, root);
  printf("  plain create-write-stamp-close loop over the same files: %.0f files/s; "
         "ferrin/plain = %.2f\n",
         plain, f.filesPerSecond / plain);
  ReadRates reads = readLoops(tree, work + "\\source", 3);
  printf("  the same files read as an upload reads them (overlapped): %.0f files/s; with plain "
         "reads: %.0f files/s; upload/plain = %.2f\n",
         reads.upload, reads.plain, reads.upload / reads.plain);
  fflush(stdout);
}

void printPaste(const char* label, const PasteResult& r) {
  printf("%s: %d files, %llu bytes in %.2f s: %.1f MB/s, %.0f files/s; every byte checked\n",
         label, r.files, (unsigned long long)r.bytes, r.seconds,
         r.seconds > 0 ? r.bytes / r.seconds / 1e6 : 0.0, r.seconds > 0 ? r.files / r.seconds : 0.0);
  fflush(stdout);
}

// A share for the clipboard: its files, its flags, and whether another
// window holds the clipboard open as the paste begins.
struct Pasted {
  VirtualShape shape;
  uint32_t flags;
  bool held = false;
};

// Shares offered for the clipboard and pasted out of ferrin; then the
// clipboard emptied by a withdrawal. The checks of --paste.
bool pasteRoad(const Options& options, const char* label, const std::vector<Pasted>& shares,
               PasteResult* last = nullptr) {
  std::string work = makeWorkDir(label);
  Helpers helpers = helpersIn(work, options);
  PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
  std::string problem;
  bool ok = session.start(&problem);
  for (const auto& share : shares) {
    if (!ok)
      break;
    WatchedStep step("the paste of a share with flags " + std::to_string(share.flags));
    PasteResult result = pasteShare(session, share.shape, share.flags, helpers, share.held);
    ok = result.ok;
    problem = result.problem;
    if (!ok)
      break;
    std::string what = std::string(label) + " (flags " + std::to_string(share.flags) +
                       (share.held ? ", the clipboard held open by another window as it began)"
                                   : ")");
    printPaste(what.c_str(), result);
    // A file larger than the ring is only sent as the paste reads it.
    if (share.shape.largeBytes > (1 << 20) && result.renewals == 0) {
      ok = false;
      problem = "no byte limit was renewed during the paste";
    }
    if (last)
      *last = result;
  }
  if (ok) {
    // Withdrawn by the other end: the files leave the clipboard.
    ft::UploadManager& uploads = session.uploads();
    uploads.withdrawShare(session.connection(), uploads.currentShareId());
    ok = session.serveUntil([] { return !clipboardHasFiles(); }, 30, "the clipboard to empty",
                            &problem);
  }
  // Ferrin watches the clipboard too, but its own contents never go back.
  if (ok && session.extension().advertisements != 0) {
    ok = false;
    problem = "ferrin offered the pasted share back";
  }
  ok = ok && session.finish(&problem);
  if (!ok) {
    printFailure(label, problem, work);
    return false;
  }
  if (last)
    last->receiver = session.ferrinCounts();
  printf("%s: the withdrawal emptied the clipboard; nothing was offered back; ferrin ended with 0\n",
         label);
  fflush(stdout);
  if (!options.keep)
    removeTree(wide(work));
  return true;
}

VirtualShape shape(uint64_t largeBytes, int smallFiles, int smallBytes, bool extras) {
  VirtualShape s;
  s.largeBytes = largeBytes;
  s.smallFiles = smallFiles;
  s.smallBytes = smallBytes;
  s.extras = extras;
  return s;
}

// The same bytes from kivcopy's virtual files: the paste without ferrin.
bool pasteBaseline(const Options& options, const char* label, const VirtualShape& s,
                   PasteResult* result) {
  std::string work = makeWorkDir(label);
  *result = pasteVirtualSource(s, helpersIn(work, options));
  if (!result->ok) {
    printFailure(label, result->problem, work);
    return false;
  }
  printPaste(label, *result);
  removeTree(wide(work));
  return true;
}

// How far a paste out of ferrin may fall below its yardstick: what a
// machine's changing load moves the figures by (pastes at the bound came
// to 0.93 and more; one through a ring of 16 KiB, to 0.82).
const double LeastPasteRatio = 0.85;

// A paste out of ferrin is the paste from the virtual-file source (the
// pasting program's reads served across processes) with a download over a
// socket beneath it. Under Wine both are calls to the one Wine server,
// which serves one at a time: where the server is the limit (a quiet,
// quick machine) their times add up, and where it has time to spare (the
// reads wait more on waking each process) the download runs in the shadow
// of the reads. The yardstick is therefore the source's time plus that of
// a raw loopback copy of the same bytes, all measured in this run: with
// ferrin at that bound the ratio is 1 or more. Small files take the raw
// copy next to no time: their yardstick is the source's time.
//
// One round cannot carry the bound: the source's own time moves by more
// than the bound allows from one paste to the next (182 s and then 128 s
// for the same 4.5 GiB on one machine; many small files came to 0.86 to
// 0.99 of their yardstick in seven runs on another). So pastes are
// measured in rounds, each the source's paste, ferrin's and a raw copy of
// the same bytes, so that a change of the machine's load meets all three;
// their order turns from round to round, since a paste right after another
// may find the machine otherwise than the first did (the processes of the
// one before still ending, say). The verdict is on the median yardstick
// over ferrin's median time, not on the median round's ratio: how quickly
// Wine wakes each process of a paste is luck of the one paste, not of the
// round (the source's 512 MiB took 20 s in some rounds and 35 to 46 s in
// the rest of the same run, ferrin's 37 to 54 s), so a round pairs two
// draws that have nothing in common, and with the source lucky in three
// rounds of five the median round is a lucky one. Each median passes over
// its own outliers. Returns whether it holds; rate, when asked, gets
// ferrin's median rate in MB/s.
bool benchPaste(const Options& options, const char* label, const VirtualShape& s, int rounds,
                double* rate = nullptr) {
  int sendSize = largestLoopbackSend();
  uint64_t bytes = testing_support::totalBytes(testing_support::virtualTree(s));
  std::vector<double> ratios, sources, bounds, ferrins, rates;
  PasteResult last;
  for (int round = 1; round <= rounds; round++) {
    std::string which = "round " + std::to_string(round) + " of " + std::to_string(rounds);
    std::string suffix = rounds > 1 ? " (" + which + ")" : "";
    PasteResult baseline;
    double raw = 0;
    static const char* const Names[] = {"source", "ferrin", "raw copy"};
    std::string order;
    for (int turn = 0; turn < 3; turn++) {
      int part = (turn + round - 1) % 3;
      order += std::string(turn ? ", " : "") + Names[part];
      if (part == 0) {
        std::string baseLabel = std::string(label) + " from the virtual-file source" + suffix;
        if (!pasteBaseline(options, baseLabel.c_str(), s, &baseline))
          return false;
      } else if (part == 1) {
        std::string ferrinLabel = std::string(label) + " from ferrin" + suffix;
        if (!pasteRoad(options, ferrinLabel.c_str(), {{s, 2}}, &last))
          return false;
      } else {
        raw = rawLoopbackCopy(bytes, sendSize, FerrinReceiveSize, "");
      }
    }
    double rawSeconds = bytes / 1e6 / raw;
    double bound = baseline.seconds + rawSeconds;
    ratios.push_back(bound / last.seconds);
    sources.push_back(baseline.seconds);
    bounds.push_back(bound);
    ferrins.push_back(last.seconds);
    rates.push_back(last.bytes / last.seconds / 1e6);
    printf("  raw loopback copy of the same bytes, sends of %d bytes, receives of at most %d: "
           "%.1f MB/s\n"
           "  %s (%s): virtual-file source %.2f s + raw copy %.2f s = %.2f s, ferrin %.2f s: "
           "ferrin/(source + raw copy) = %.2f, ferrin/source = %.2f\n",
           sendSize, FerrinReceiveSize, raw, rounds > 1 ? which.c_str() : label, order.c_str(),
           baseline.seconds, rawSeconds, bound, last.seconds, ratios.back(),
           baseline.seconds / last.seconds);
    fflush(stdout);
  }
  if (s.smallFiles)
    printCounts(label, last.sender, last.receiver, (double)last.files, "file");
  else
    printCounts(label, last.sender, last.receiver, last.bytes / 1048576.0, "MiB");
  double ferrin = bench::median(ferrins);
  double ratio = bench::median(bounds) / ferrin;
  bool ok = ratio >= LeastPasteRatio;
  if (rate)
    *rate = bench::median(rates);
  printf("  %s: medians of %d round%s: source + raw copy %.2f s, ferrin %.2f s: "
         "ferrin/(source + raw copy) = %.2f (%s %.2f); the rounds' own ratios from %.2f to %.2f, "
         "their median %.2f; ferrin/source = %.2f\n",
         label, rounds, rounds > 1 ? "s" : "", bench::median(bounds), ferrin, ratio,
         ok ? "at least" : "BELOW", LeastPasteRatio,
         *std::min_element(ratios.begin(), ratios.end()),
         *std::max_element(ratios.begin(), ratios.end()), bench::median(ratios),
         bench::median(sources) / ferrin);
  bench::Spread own = bench::spread(ferrins), source = bench::spread(sources);
  printf("  %s: the rounds' times, least / median / most: ferrin %.2f / %.2f / %.2f s, the "
         "virtual-file source %.2f / %.2f / %.2f s\n",
         label, own.least, own.median, own.most, source.least, source.median, source.most);
  fflush(stdout);
  return ok;
}

// One file past 4 GiB pasted out of ferrin, every byte checked: positions
// and counts past what 32 bits hold. Too long to be measured in rounds, it
// carries no bound; its rate is printed beside that of the judged rounds.
bool longPaste(const Options& options, double roundsRate) {
  char label[64];
  snprintf(label, sizeof(label), "paste of one file of %g GiB from ferrin",
           options.longPasteBytes / (double)(1ULL << 30));
  PasteResult result;
  if (!pasteRoad(options, label, {{shape(options.longPasteBytes, 0, 0, false), 2}}, &result))
    return false;
  double rate = result.bytes / result.seconds / 1e6;
  printCounts(label, result.sender, result.receiver, result.bytes / 1048576.0, "MiB");
  printf("  %s: %.1f MB/s; / the judged rounds' median rate out of ferrin (%.1f MB/s) = %.2f "
         "(not judged)\n",
         label, rate, roundsRate, roundsRate > 0 ? rate / roundsRate : 0.0);
  fflush(stdout);
  return true;
}

bool parse(const plat::CommandLineArgs& args, Options* o) {
  o->ferrin = testing_support::programFolder() + L"..\\..\\ferrin\\ferrin.exe";
  o->shape.largeBytes = 64ULL << 20;
  o->shape.smallFiles = 300;
  o->shape.smallBytes = 3000;
  o->shape.awkwardNames = true;
  for (int i = 1; i < args.count(); i++) {
    const char* a = args[i];
    const char* value = i + 1 < args.count() ? args[i + 1] : nullptr;
    if (strcmp(a, "--bench") == 0 || strcmp(a, "--bench-fetch") == 0 ||
        strcmp(a, "--bench-download") == 0 ||
        strcmp(a, "--bench-paste") == 0 ||
        strcmp(a, "--paste") == 0 ||
        strcmp(a, "--paste-many") == 0 || strcmp(a, "--copy") == 0 ||
        strcmp(a, "--hostile-copy") == 0 || strcmp(a, "--hard-links") == 0 ||
        strcmp(a, "--case-names") == 0 ||
        strcmp(a, "--send") == 0 || strcmp(a, "--empty-share") == 0 ||
        strcmp(a, "--flood") == 0 || strcmp(a, "--reset") == 0) {
      o->mode = a + 2;
    } else if (strcmp(a, "--keep") == 0) {
      o->keep = true;
    } else if (strcmp(a, "--counts") == 0) {
      o->counts = true;
    } else if (strcmp(a, "--yardsticks") == 0) {
      o->yardsticks = true;
    } else if (value && strcmp(a, "--rounds") == 0) {
      o->rounds = atoi(value) > 0 ? atoi(value) : 1;
      i++;
    } else if (value && strcmp(a, "--ferrin") == 0) {
      o->ferrin = wide(value);
      i++;
    } else if (value && strcmp(a, "--large-mib") == 0) {
      o->shape.largeBytes = strtoull(value, nullptr, 10) << 20;
      i++;
    } else if (value && strcmp(a, "--paste-rounds") == 0) {
      o->pasteRounds = atoi(value) > 0 ? atoi(value) : 1;
      i++;
    } else if (value && strcmp(a, "--paste-mib") == 0) {
      o->pasteBytes = strtoull(value, nullptr, 10) << 20;
      i++;
    } else if (value && strcmp(a, "--long-paste-mib") == 0) {
      o->longPasteBytes = strtoull(value, nullptr, 10) << 20;
      i++;
    } else if (value && strcmp(a, "--small") == 0) {
      o->shape.smallFiles = atoi(value);
      i++;
    } else if (value && strcmp(a, "--small-bytes") == 0) {
      o->shape.smallBytes = atoi(value);
      i++;
    } else if (value && strcmp(a, "--timeout") == 0) {
      o->timeout = atoi(value);
      i++;
    } else {
      fprintf(stderr, "kivpeer: unknown option %s\n", a);
      return false;
    }
  }
  return true;
}

// Files and folders chosen in ferrin's dialog come to the peer.
bool sendRoad(const Options& options) {
  std::string work = makeWorkDir("send");
  std::string ferrinFetch = work + "\\ferrin-fetch";
  CreateDirectoryW(wide(ferrinFetch).c_str(), nullptr);
  TreeShape shape;
  shape.largeBytes = 3 << 20;
  shape.smallFiles = 250;
  shape.smallBytes = 3000;
  shape.topFiles = 2;
  SourceTree tree(work + "\\source", shape);
  PeerSession session(options.ferrin, work + "\\ferrin.log", false,
                      L"\"FetchDir=" + wide(ferrinFetch) + L"\"");
  SendResult result;
  if (session.start(&result.problem))
    result = sendFiles(session, tree, work + "\\source", work + "\\fetch", options.timeout);
  std::string ended;
  bool ok = result.ok && session.finish(&ended);
  if (!ok) {
    printFailure("send", result.ok ? ended : result.problem, work);
    return false;
  }
  printf("send: %zu files in %d shares chosen with \"Send files...\" (flags 1), saved, every "
         "byte checked; Close hid the dialog and a download showed it again; ferrin ended with "
         "0\n",
         tree.files().size(), result.shares);
  fflush(stdout);
  if (!options.keep)
    removeTree(wide(work));
  return true;
}

int demo(const Options& options) {
  Fetched f = fetch(options, "demo", options.shape,
                    [&](const Fetched& f, const SourceTree& tree, const std::string& work) {
                      if (!options.yardsticks)
                        return;
                      if (options.shape.smallFiles)
                        plainLoop(f, tree, work);
                      else
                        rawCopies(f, tree, work);
                    });
  if (f.ok && options.counts) {
    printCounts("demo", f.result.sender, f.receiver, f.bytes / 1048576.0, "MiB");
    printCounts("demo", f.result.sender, f.receiver, (double)f.files, "file");
  }
  bool ok = f.ok;
  ok = sendRoad(options) && ok;
  ok = pasteRoad(options, "paste", {{shape(options.shape.largeBytes, 100, 3000, true), 2}}) && ok;
  return ok ? 0 : 1;
}

int paste(const Options& options) {
  bool ok = pasteRoad(options, "paste",
                      {{shape(3 << 20, 120, 2000, true), 2},
                       {shape(0, 30, 100, true), 0},
                       {shape(0, 5, 100, false), 2, true}});
  return ok ? 0 : 1;
}

// The tree copied by kivcopy as a shell item list with a dropped-file
// list, then as a dropped-file list alone, then, when asked, virtual files;
// each copy offered by ferrin as a clipboard share, saved and checked.
int copyMode(const Options& options, const char* label, const TreeShape& onDisk,
             bool virtualFiles, const char* shown) {
  std::string work = makeWorkDir(label);
  Helpers helpers = helpersIn(work, options);
  PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
  std::string problem;
  bool ok = session.start(&problem);
  uint32_t lastShare = 0;
  int round = 0;
  for (const char* formats : {"idlist,hdrop", "hdrop"}) {
    if (!ok)
      break;
    std::string root = work + "\\copy" + std::to_string(round);
    std::string fetchDir = work + "\\fetch" + std::to_string(round++);
    CreateDirectoryW(wide(root).c_str(), nullptr);
    CreateDirectoryW(wide(fetchDir).c_str(), nullptr);
    WatchedStep step(std::string("the copy as ") + formats);
    SourceTree tree(root, onDisk);
    CopyResult result = copyFiles(session, tree, root, fetchDir, formats, helpers, &lastShare);
    ok = result.ok;
    problem = result.problem;
    if (ok)
      printf("%s (%s): %zu files offered as a clipboard share with '/' names, saved, every "
             "byte checked\n",
             label, formats, tree.files().size());
  }
  if (ok && virtualFiles) {
    // Virtual files: descriptors, and streams that ferrin reads off the
    // copying program's data object.
    std::string fetchDir = work + "\\fetch" + std::to_string(round);
    CreateDirectoryW(wide(fetchDir).c_str(), nullptr);
    WatchedStep step("the copy of virtual files");
    VirtualShape files = shape(300000, 40, 2000, true);
    CopyResult result = copyVirtualFiles(session, files, fetchDir, helpers, &lastShare);
    ok = result.ok;
    problem = result.problem;
    if (ok)
      printf("%s (descriptors): %d virtual files offered as a clipboard share, saved, every "
             "byte checked\n",
             label, testing_support::fileCount(testing_support::virtualTree(files)));
  }
  ok = ok && session.finish(&problem);
  return endMode(options, label, ok, problem, work, shown);
}

int copy(const Options& options) {
  TreeShape onDisk;
  onDisk.largeBytes = 3 << 20;
  onDisk.smallFiles = 250;
  onDisk.smallBytes = 3000;
  return copyMode(options, "copy", onDisk, true, nullptr);
}

// Files at the top with hard links beside them: every name is offered,
// each link with the bytes of its file.
int hardLinks(const Options& options) {
  TreeShape onDisk;
  onDisk.smallFiles = 20;
  onDisk.smallBytes = 3000;
  onDisk.topFiles = 2;
  onDisk.topLinks = true;
  return copyMode(options, "hard links", onDisk, false,
                  "hard links: each file and its link offered; ferrin ended with 0");
}

// The case-sensitive folder the build makes beside ferrin's tests.
int caseNames(const Options& options) {
  std::string work = makeWorkDir("case names");
  Helpers helpers = helpersIn(work, options);
  std::wstring beside = testing_support::programFolder() + L"..\\..\\ferrin\\tests\\case-names";
  wchar_t folder[MAX_PATH];
  if (!GetFullPathNameW(beside.c_str(), MAX_PATH, folder, nullptr))
    return endMode(options, "case names", false, "no folder " + utf8(beside), work, nullptr);
  PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
  std::string problem;
  bool ok = session.start(&problem);
  uint32_t lastShare = 0;
  for (const char* formats : {"idlist,hdrop", "hdrop"}) {
    if (!ok)
      break;
    CopyResult result = copyCaseNames(session, utf8(folder), formats, helpers, &lastShare);
    ok = result.ok;
    problem = result.problem;
    if (ok)
      printf("case names (%s): case.txt, Case.txt, dir and Dir offered with their trees, each "
             "file with the bytes of its own name\n",
             formats);
  }
  ok = ok && session.finish(&problem);
  return endMode(options, "case names", ok, problem, work, "case names: ferrin ended with 0");
}

int hostileCopy(const Options& options) {
  std::string work = makeWorkDir("hostile");
  Helpers helpers = helpersIn(work, options);
  TreeShape shape;
  shape.smallFiles = 20;
  shape.smallBytes = 100;
  shape.topFiles = 2;
  SourceTree tree(work + "\\source", shape);
  HostileCopyResult result;
  {
    PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
    if (session.start(&result.problem))
      result = hostileCopies(session, tree, work + "\\source", helpers);
    if (result.ok && !session.finish(&result.problem))
      result.ok = false;
  }
  if (result.ok)
    result = watcherWithoutWindow(options.ferrin, work, work + "\\source", helpers);
  return endMode(options, "hostile copy", result.ok, result.problem, work,
                 "hostile copy: ferrin ended with 0");
}

int emptyShare(const Options& options) {
  std::string work = makeWorkDir("empty-share");
  TreeShape shape;
  shape.largeBytes = 64ULL << 20;
  shape.smallFiles = 20;
  shape.smallBytes = 3000;
  SourceTree tree(work + "\\source", shape);
  PeerSession session(options.ferrin, work + "\\ferrin.log", false,
                      L"\"FetchDir=" + wide(work + "\\fetch") + L"\"");
  FetchResult result;
  if (session.start(&result.problem))
    result = fetchWithEmptyShareMidway(session, tree, work + "\\source", work + "\\fetch",
                                       options.timeout);
  std::string ended;
  bool ok = result.ok && session.finish(&ended);
  return endMode(options, "empty share", ok, result.ok ? ended : result.problem, work,
                 "empty share: offered in the middle of a download and let go before it; the "
                 "download arrived whole, every byte checked; ferrin ended with 0");
}

void printMemory(const char* when, const PeerSession::Memory& m) {
  printf("  ferrin %s: working set %.1f MiB (peak %.1f MiB), committed %.1f MiB\n", when,
         m.workingSet / 1048576.0, m.peakWorkingSet / 1048576.0, m.committed / 1048576.0);
}

int flood(const Options& options) {
  const int requests = 10000;
  std::string work = makeWorkDir("flood");
  TreeShape shape;
  shape.largeBytes = 1 << 20;
  shape.smallFiles = 50;
  shape.smallBytes = 3000;
  SourceTree tree(work + "\\source", shape);
  PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
  FloodResult result;
  if (session.start(&result.problem))
    result = floodRequests(session, tree, work + "\\source", work + "\\fetch", requests,
                           helpersIn(work, options));
  printf("flood: %d requests for one file of 1 MiB, none given a byte: %d refused, %d left "
         "open\n",
         requests, result.refused, result.open);
  printMemory("with its share offered", result.before);
  printMemory("after the flood", result.after);
  std::string ended;
  bool ok = result.ok && session.finish(&ended);
  return endMode(options, "flood", ok, result.ok ? ended : result.problem, work,
                 "flood: then every file of the share saved, every byte checked; ferrin ended "
                 "with 0");
}

int reset(const Options& options) {
  std::string work = makeWorkDir("reset");
  TreeShape shape;
  shape.largeBytes = 64ULL << 20;
  SourceTree tree(work + "\\source", shape);
  PeerSession session(options.ferrin, work + "\\ferrin.log", true, L"");
  CopyResult result;
  if (session.start(&result.problem))
    result = resetWhileOutputWaits(session, work + "\\source", helpersIn(work, options));
  return endMode(options, "reset", result.ok, result.problem, work,
                 "reset: the connection reset while ferrin's output waited; ferrin ended with 0");
}

int pasteMany(const Options& options) {
  return pasteRoad(options, "10,000 files pasted", {{shape(0, 10000, 1024, false), 2}}) ? 0 : 1;
}

// The fetch of one 1 GiB file beside raw copies of its bytes, its system
// calls, and downloads of it cancelled.
bool benchLarge(const Options& options) {
  TreeShape large;
  large.largeBytes = 1ULL << 30;
  bool cancelled = false;
  Fetched big = fetch(options, "one 1 GiB file", large,
                      [&](const Fetched& f, const SourceTree& tree, const std::string& work) {
                        rawCopies(f, tree, work);
                        cancelled = cancelsInTheWindow(options, tree, work);
                      });
  if (big.ok)
    printCounts("1 GiB", big.result.sender, big.receiver, big.bytes / 1048576.0, "MiB");
  return big.ok && cancelled;
}

// The fetches of the bench: one large file, one medium, many small ones.
bool benchFetch(const Options& options) {
  bool ok = true;
  for (int round = 1; round <= options.rounds; round++) {
    if (options.rounds > 1)
      printf("round %d of %d\n", round, options.rounds);

    bool large = benchLarge(options);

    TreeShape medium;
    medium.largeBytes = 64ULL << 20;
    Fetched mid = fetch(options, "one 64 MiB file", medium);

    TreeShape small;
    small.smallFiles = 10000;
    small.smallBytes = 1024;
    Fetched many = fetch(options, "10,000 small files", small, plainLoop);
    if (many.ok)
      printCounts("10,000 files", many.result.sender, many.receiver, (double)many.files, "file");
    ok = ok && large && mid.ok && many.ok;
  }
  return ok;
}

// The pastes of the bench: one large file in rounds, then one past 4 GiB;
// many small ones in rounds.
bool benchPastes(const Options& options) {
  char large[64];
  snprintf(large, sizeof(large), "paste of one file of %g MiB",
           options.pasteBytes / (double)(1ULL << 20));
  double rate = 0;
  bool ok = benchPaste(options, large, shape(options.pasteBytes, 0, 0, false),
                       options.pasteRounds, &rate);
  if (options.longPasteBytes)
    ok = longPaste(options, rate) && ok;
  ok = benchPaste(options, "paste of 10,000 files of 1 KiB", shape(0, 10000, 1024, false),
                  options.pasteRounds) &&
       ok;
  return ok;
}

int runBench(const Options& options) {
  bool ok = benchFetch(options);
  ok = benchPastes(options) && ok;
  return ok ? 0 : 1;
}

} // namespace

int main() {
  // As the tests of ferrin's roads: a step that hangs is named.
  testing_support::Watchdog watchdog("step");
  try {
    plat::appInit("kivpeer", nullptr);
    plat::CommandLineArgs args;
    Options options;
    if (!parse(args, &options))
      return 2;
    WatchedStep road("the " + options.mode + " road");
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 0), &wsa);
    if (options.mode == "bench")
      return runBench(options);
    if (options.mode == "bench-fetch")
      return benchFetch(options) ? 0 : 1;
    if (options.mode == "bench-download") {
      bool ok = true;
      for (int round = 1; round <= options.rounds; round++)
        ok = benchLarge(options) && ok;
      return ok ? 0 : 1;
    }
    if (options.mode == "bench-paste")
      return benchPastes(options) ? 0 : 1;
    if (options.mode == "paste")
      return paste(options);
    if (options.mode == "paste-many")
      return pasteMany(options);
    if (options.mode == "copy")
      return copy(options);
    if (options.mode == "hostile-copy")
      return hostileCopy(options);
    if (options.mode == "hard-links")
      return hardLinks(options);
    if (options.mode == "case-names")
      return caseNames(options);
    if (options.mode == "send")
      return sendRoad(options) ? 0 : 1;
    if (options.mode == "empty-share")
      return emptyShare(options);
    if (options.mode == "flood")
      return flood(options);
    if (options.mode == "reset")
      return reset(options);
    return demo(options);
  } catch (const plat::Exception& e) {
    fprintf(stderr, "kivpeer: %s\n", e.str());
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "kivpeer: %s\n", e.what());
    return 1;
  }
}
