// The downloads window with 200 downloads listed: how long one step of
// scrolling and of resizing takes, beside the same steps with 20 downloads
// (the baseline); and the main thread's rate saving a large file through
// the share downloader while a window thread shows those 200 downloads and
// the running one, beside the same transfer with no window (the baseline),
// measured in the same run.
//
// The window's cost to a transfer is its running row: the bar moves at
// most a hundred times per download whatever its size, and the status once
// a second. Under Wine each move of the bar is a paint of a millisecond or
// two that goes through the one server the transfer's socket calls go
// through; with the bar left alone the two rates are the same. The save
// is half a GiB, some seconds, so that the machine's swings even out, and
// the window thread's processor time during it is printed.
#include "Median.h"

#include "ferrin/win/DownloadsDialogProxy.h"
#include "ferrin/win/DownloadsUI.h"
#include "ft/ShareProxy.h"
#include "ft/win/ShareDownloader.h"
#include "plat/win/Handle.h"
#include "plat/win/Thread.h"
#include "testing/EventPump.h"
#include "testing/FtLoopback.h"
#include "testing/TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

using namespace testing_support;
using ft::DownloadsDialog;
using ft::DownloadsUI;

namespace {

const int Listed = 200;
// Enough rows that every step of the scrolling below moves the list as far
// as through the long one (checked as it runs): with ten, the page steps
// stopped short at the list's end, and the baseline's slowest steps were
// half as slow as the same steps through a longer list.
const int Few = 20;
const uint64_t FileSize = 512ULL << 20;

double msSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

struct Host : DownloadsUI::Host {
  void ensureShown() override {}
  void enableClear(bool) override {}
  void notifyFinished() override {}
  void notifyFailed() override {}
};

struct NoRequests : DownloadsDialog::Requests {
  void clear() override {}
  void doAction(int, int) override {}
};

HWND makeFrame() {
  return CreateWindowExW(0, L"Static", L"Downloads", WS_POPUP | WS_VISIBLE, 20, 20, 460, 330,
                         nullptr, nullptr, nullptr, nullptr);
}

void fill(DownloadsDialog::UI* ui, int rows) {
  DownloadsDialog::ActionSet actions;
  actions.add(DownloadsDialog::Pause);
  actions.add(DownloadsDialog::Cancel);
  actions.add(DownloadsDialog::OpenContainingFolder);
  for (int i = 1; i <= rows; i++) {
    DownloadsDialog::Download* row = ui->createItem(i);
    ui->addItem(row);
    row->setText(("Survey photos " + std::to_string(i)).c_str());
    row->showProgress();
    row->setProgress(i * 300);
    row->setStatus("1 MB/s, 2 minutes remaining.", false);
    row->setActions(actions);
  }
}

// A step's time, painting included: the median, the 90th percentile and
// the worst (on a busy machine the worst says more of the machine).
struct Steps {
  double medianMs;
  double p90Ms;
  double worstMs;
  // Scrolling: how far the steps moved the list, in all.
  int travel;
};

template <typename Step> Steps time(int count, HWND frame, Step step) {
  std::vector<double> ms;
  for (int i = 0; i < count; i++) {
    auto start = std::chrono::steady_clock::now();
    step(i);
    RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ms.push_back(msSince(start));
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), 0};
}

// Scrolling (line and page steps) and resizing, on this thread.
void responsiveness(int rows, Steps* scroll, Steps* resize) {
  plat::EventManager events;
  plat::TimerManager timers;
  Host host;
  NoRequests requests;
  HWND frame = makeFrame();
  {
    DownloadsUI list(&host, frame, &requests, true);
    MoveWindow(list.getHandle(), 0, 0, 460, 330, TRUE);
    fill(&list, rows);
    pumpFor(300);
    HWND h = list.getHandle();
    // Down by lines, a page, up by lines, a page: every step moves the
    // list, the short one too.
    int travel = 0;
    *scroll = time(120, frame, [&](int i) {
      int k = i % 10;
      int step = k < 4 ? SB_LINEDOWN : k == 4 ? SB_PAGEDOWN : k < 9 ? SB_LINEUP : SB_PAGEUP;
      int before = GetScrollPos(h, SB_VERT);
      SendMessageW(h, WM_VSCROLL, step, 0);
      travel += abs(GetScrollPos(h, SB_VERT) - before);
    });
    scroll->travel = travel;
    *resize = time(60, frame, [&](int i) {
      int w = 460 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 8;
      SetWindowPos(frame, nullptr, 0, 0, w, 330, SWP_NOMOVE | SWP_NOZORDER);
      MoveWindow(h, 0, 0, w, 330, TRUE);
    });
  }
  DestroyWindow(frame);
}

// ferrin's window thread, in short: the list in a frame, fed by the
// model's proxy.
class WindowThread : public plat::Thread {
  // Every listed download ends with the note that all have finished: the
  // last of them is the last of the rows' messages.
  struct CountingHost : Host {
    void notifyFinished() override { finished++; }
    std::atomic<int> finished{0};
  };

public:
  WindowThread(DownloadsDialog* model, DownloadsDialog::Requests* requests)
      : plat::Thread("BenchWindows"), model_(model), requests_(requests),
        ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), running_(true) {}
  ~WindowThread() override {
    running_ = false;
    PostThreadMessageW(getThreadId(), WM_QUIT, 0, 0);
    join();
    model_->setUI(nullptr);
  }
  void waitReady() { WaitForSingleObject(ready_, INFINITE); }
  int finishedNotes() const { return host_.finished; }
  // The processor time the thread has used so far, in seconds.
  double cpuSeconds() const {
    plat::Handle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, getThreadId()));
    FILETIME created, exited, kernel, user;
    if (!thread || !GetThreadTimes(thread, &created, &exited, &kernel, &user))
      return 0;
    auto seconds = [](FILETIME t) {
      return (((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
  }

private:
  void run() override {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    plat::EventManager events;
    plat::TimerManager timers;
    HWND frame = makeFrame();
    {
      DownloadsUI list(&host_, frame, requests_, true);
      MoveWindow(list.getHandle(), 0, 0, 460, 330, TRUE);
      model_->setUI(list.proxy()); // the main thread waits meanwhile
      SetEvent(ready_);
      while (running_) {
        int timeout = timers.processTimers();
        if (events.awaitEvent(&msg, timeout)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    }
    DestroyWindow(frame);
  }

  DownloadsDialog* model_;
  DownloadsDialog::Requests* requests_;
  plat::Handle ready_;
  std::atomic<bool> running_;
  CountingHost host_;
};

// Seconds saving one large file into a folder; with the window, 200
// finished downloads are listed above it, and windowCpu gets the window
// thread's processor time meanwhile. 0 on failure.
double transfer(const std::string& contents, bool window, double* windowCpu = nullptr) {
  LoopbackEngines engines;
  if (!engines.connect())
    return 0;
  TempDir dir;
  ft::ShareDownloader downloader;
  DownloadsDialog model(&downloader);
  ft::DownloadsDialogProxy requests(&model);
  std::unique_ptr<WindowThread> windows;
  if (window) {
    windows.reset(new WindowThread(&model, &requests));
    windows->start();
    windows->waitReady();
    for (uint32_t i = 1; i < Listed; i++) {
      DownloadsDialog::DownloadId id(nullptr, i);
      model.downloadStarted(id, {"Survey photos " + std::to_string(i)});
      model.downloadComplete(id);
    }
    // The rows are made before the clock starts: that takes the window
    // thread several seconds, and a fixed wait let it run into the timed
    // save. Polled, as nothing of the window thread's wakes this one.
    if (!pumpStepping([] { return false; },
                      [&] { return windows->finishedNotes() == Listed - 1; }, 120000))
      return 0;
    pumpFor(500);
  }
  uint32_t id = engines.a.share({new MemFile("big.bin", contents)}, 1);
  ft::ShareProxy* share = nullptr;
  pumpUntil(
      [&] {
        share = engines.b.extension.getCurrentShare();
        if (share && share->shareId() == id)
          return true;
        if (share)
          share->release();
        share = nullptr;
        return false;
      },
      30000);
  if (!share)
    return 0;
  // The model, and whether the download is over.
  struct Done : ft::ShareDownloader::SDCallback {
    typedef ft::ShareDownloader::DownloadId Id;
    explicit Done(DownloadsDialog* model) : model(model) {}
    void downloadStarted(const Id& i, const std::set<std::string>& n) override {
      model->downloadStarted(i, n);
    }
    void setRootDir(const Id& i, const char* d) override { model->setRootDir(i, d); }
    void fileStarting(const Id&, const char*) override {}
    void setIconPath(const Id& i, const char* p) override { model->setIconPath(i, p); }
    void downloadFailed(const Id& i, const char* m, bool r) override {
      model->downloadFailed(i, m, r);
      over = true;
    }
    void showError(const char*) override {}
    void progress(const Id& i, uint64_t d, uint64_t t, uint32_t f, uint32_t e) override {
      model->progress(i, d, t, f, e);
    }
    void downloadComplete(const Id& i) override {
      model->downloadComplete(i);
      over = complete = true;
    }
    DownloadsDialog* model;
    bool over = false, complete = false;
  } done(&model);
  downloader.setCallback(&done);
  double cpuBefore = windows ? windows->cpuSeconds() : 0;
  auto start = std::chrono::steady_clock::now();
  downloader.download(share, dir.path().c_str());
  share->release();
  pumpUntil([&] { return done.over; }, 600000);
  double seconds = msSince(start) / 1000;
  if (windowCpu && windows)
    *windowCpu = windows->cpuSeconds() - cpuBefore;
  downloader.setCallback(&model);
  windows.reset();
  if (!done.complete || readFile(dir.file("big.bin")) != contents)
    return 0;
  return seconds;
}

// How much slower than with a few rows a step may be with many, at the 90th
// percentile: a list whose every row held windows was many times slower,
// while a busy machine moves the two by a few tenths at most.
const double MostStepRatio = 1.5;

} // namespace

int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 0), &wsa);
  // Alternated, so that a change in the machine's load falls on both: the
  // few rows first in one round, the many in the next. Each round's many
  // rows are measured against its few, and the verdict is on the median
  // round's ratio. The figures printed are the middle round's.
  const int Views = 5;
  std::vector<Steps> rounds[4];
  std::vector<double> scrollRatios, resizeRatios;
  // Only the same steps through both lists compare: each moving the list
  // as far.
  bool sameSteps = true;
  for (int round = 0; round < Views; round++) {
    Steps s[4];
    for (int turn = 0; turn < 2; turn++) {
      bool many = (turn + round) % 2 == 1;
      responsiveness(many ? Listed : Few, &s[many ? 2 : 0], &s[many ? 3 : 1]);
    }
    sameSteps = sameSteps && s[0].travel == s[2].travel;
    for (int k = 0; k < 4; k++)
      rounds[k].push_back(s[k]);
    scrollRatios.push_back(s[2].p90Ms / s[0].p90Ms);
    resizeRatios.push_back(s[3].p90Ms / s[1].p90Ms);
  }
  Steps middle[4];
  for (int k = 0; k < 4; k++) {
    std::sort(rounds[k].begin(), rounds[k].end(),
              [](const Steps& a, const Steps& b) { return a.medianMs < b.medianMs; });
    middle[k] = rounds[k][Views / 2];
  }
  Steps fewScroll = middle[0], fewResize = middle[1], manyScroll = middle[2],
        manyResize = middle[3];
  auto print = [](const char* what, int rows, const Steps& scroll, const Steps& resize) {
    printf("downloads window, %d rows%s: scroll step %.1f ms (90%% %.1f, worst %.1f), resize "
           "step %.1f ms (90%% %.1f, worst %.1f)\n",
           rows, what, scroll.medianMs, scroll.p90Ms, scroll.worstMs, resize.medianMs,
           resize.p90Ms, resize.worstMs);
  };
  print(" (baseline)", Few, fewScroll, fewResize);
  print("", Listed, manyScroll, manyResize);
  double scrollRatio = bench::median(scrollRatios), resizeRatio = bench::median(resizeRatios);
  bool responsive = scrollRatio <= MostStepRatio && resizeRatio <= MostStepRatio;
  printf("  the scroll steps moved the lists by %d and %d in all (the middle rounds')%s\n",
         fewScroll.travel, manyScroll.travel,
         sameSteps ? "" : ": NOT THE SAME STEPS, THE RATIOS DO NOT COMPARE");
  printf("  %d rows / %d rows at the 90th percentile, median of %d alternated rounds: scroll "
         "%.2f (rounds %.2f to %.2f), resize %.2f (rounds %.2f to %.2f); %s %.1f; the middle "
         "rounds' medians: scroll %.2f, resize %.2f\n",
         Listed, Few, Views, scrollRatio,
         *std::min_element(scrollRatios.begin(), scrollRatios.end()),
         *std::max_element(scrollRatios.begin(), scrollRatios.end()), resizeRatio,
         *std::min_element(resizeRatios.begin(), resizeRatios.end()),
         *std::max_element(resizeRatios.begin(), resizeRatios.end()),
         responsive ? "both at most" : "MORE THAN", MostStepRatio,
         manyScroll.medianMs / fewScroll.medianMs, manyResize.medianMs / fewResize.medianMs);
  std::string contents(FileSize, '\0');
  for (size_t i = 0; i < contents.size(); i++)
    contents[i] = (char)(i * 7 + i / 4093);
  // Alternated as the steps are: the save with no window first in one
  // round, the one with the window in the next. Each round's two saves are
  // measured against each other and the verdict is on the median round's
  // ratio: on a machine others share, one save of a round may take twice
  // as long as the same save a round later. Ten rounds: with five, rounds
  // from 0.74 to 1.27 here gave medians from 0.86 to 1.05 in runs of one
  // build. An even number, because the second save of a round tends to be
  // the quicker: each order has as many rounds as the other.
  const int Rounds = 10;
  double without = 0, with = 0, windowCpu = 0;
  std::vector<double> ratios;
  bool saved = true;
  for (int round = 0; round < Rounds; round++) {
    double cpu = 0, plain = 0, shown = 0;
    for (int turn = 0; turn < 2; turn++) {
      if ((turn + round) % 2 == 1)
        shown = transfer(contents, true, &cpu);
      else
        plain = transfer(contents, false);
    }
    saved = saved && plain > 0 && shown > 0;
    printf("  save, round %d (%s first): %.2f s with no window, %.2f s with the window: %.2f\n",
           round + 1, round % 2 ? "the window" : "no window", plain, shown,
           shown > 0 ? plain / shown : 0);
    without += plain;
    with += shown;
    windowCpu += cpu / Rounds;
    ratios.push_back(shown > 0 ? plain / shown : 0);
  }
  double mb = FileSize / 1e6 * Rounds;
  double ratio = saved ? bench::median(ratios) : 0;
  if (!saved)
    printf("A SAVE FAILED OR ITS BYTES DIFFER\n");
  printf("%llu MiB saved by the main thread: %.1f MB/s with no window (baseline), %.1f MB/s "
         "while the window shows %d downloads; with the window / without, median of %d "
         "alternated rounds: %.2f (%s); the window adds %.2f s to a download, its thread "
         "working %.2f s meanwhile\n",
         (unsigned long long)(FileSize >> 20), mb / without, mb / with, Listed, Rounds, ratio,
         ratio >= 0.9 ? "within a tenth" : "DROPS BY MORE THAN A TENTH",
         (with - without) / Rounds, windowCpu);
  return responsive && sameSteps && ratio >= 0.9 ? 0 : 1;
}
