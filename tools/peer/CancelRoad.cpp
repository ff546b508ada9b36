/*
 * Cancels downloads from ferrin's own window and times each cancel. Each round offers the tree and
 * waits for a new downloads row once enough bytes have gone. It then moves the pointer over the
 * row's second button and posts that button's click. Next it waits for the extension's abort count
 * to rise and records the delay and the bytes sent since the click. It waits for the share's
 * release before the next round.
 */
#include "CancelRoad.h"

#include "FerrinDialog.h"

#include "os/win/StartupValues.h"

#include <windows.h>

namespace peer {

namespace {

// A running download's buttons: Pause, Cancel, then perhaps "Open
// containing folder", icons of 16 pixels 4 apart at 96 DPI.
const int IconSize = 16;
const int IconGap = 4;

struct Newest {
  HWND button = nullptr;
  LONG_PTR id = 0;
};

// A row's button carries the row's number, and a new row a higher one.
BOOL CALLBACK newerButton(HWND window, LPARAM param) {
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  Newest* newest = (Newest*)param;
  LONG_PTR id = GetWindowLongPtrW(window, GWLP_ID);
  // EnumChildWindows reaches every descendant, and returning TRUE never stops the walk early, so
  // the highest visible Button id across all rows is what remains.
  if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(window) && id > newest->id) {
    newest->id = id;
    newest->button = window;
  }
  return TRUE;
}

// The downloads list in ferrin's dialog, or null.
HWND downloadsList(DWORD process) {
  HWND dialog = ferrinDialog(process);
  return dialog ? FindWindowExW(dialog, nullptr, L"ft::Downloads", nullptr) : nullptr;
}

Newest newestRow(HWND list) {
  Newest newest;
  if (list)
    EnumChildWindows(list, newerButton, (LPARAM)&newest);
  return newest;
}

} // namespace

CancelResult cancelFromTheWindow(PeerSession& session, const SourceTree& tree, int cancels,
                                 uint64_t after, int timeout) {
  CancelResult result;
  PeerExtension& peer = session.extension();
  LONG_PTR lastRow = 0;
  for (int i = 0; i < cancels; i++) {
    int released = peer.releases;
    uint64_t offeredAt = session.bytesSent();
    session.offer(tree.shareEntries(), SaveIntoFolder);
    HWND list = nullptr;
    Newest row;
    bool going = session.serveUntil(
        [&] {
          list = downloadsList(session.ferrinProcessId());
          row = newestRow(list);
          // Requiring an id above lastRow keeps an earlier round's row from counting; after is
          // measured from the bytes sent at this round's offer.
          return row.id > lastRow && session.bytesSent() - offeredAt >= after;
        },
        timeout, "the download to show and get going", &result.problem);
    if (!going)
      return result;
    lastRow = row.id;

    // The pointer over the second button, as the user moves it there; then
    // the click.
    int dpi = os::screenDpi();
    RECT box;
    GetClientRect(row.button, &box);
    // This is the centre of the second icon: one icon and the gap, then half an icon, scaled from
    // 96 DPI. At 144 DPI, x = MulDiv(20,144,96) + MulDiv(16,144,96)/2 = 30 + 12 = 42.
    POINT at = {MulDiv(IconSize + IconGap, dpi, 96) + MulDiv(IconSize, dpi, 96) / 2,
                box.bottom / 2};
    ClientToScreen(row.button, &at);
    SetCursorPos(at.x, at.y);
    // WM_SETCURSOR reaches the list before the click, as a real pointer move would send it. The
    // timeout keeps a hung dialog from blocking this thread.
    SendMessageTimeoutW(list, WM_SETCURSOR, (WPARAM)row.button, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    int aborts = peer.aborts;
    uint64_t sentAtClick = session.bytesSent();
    auto clicked = std::chrono::steady_clock::now();
    // The click is posted, so this returns at once and the abort delay is measured from the time
    // taken just above.
    PostMessageW(list, WM_COMMAND, MAKEWPARAM((WORD)row.id, BN_CLICKED), (LPARAM)row.button);
    if (!session.serveUntil([&] { return peer.aborts > aborts; }, 60, "the cancel's abort",
                            &result.problem))
      return result;
    result.ms.push_back(
        std::chrono::duration<double, std::milli>(peer.lastAbort - clicked).count());
    result.sentMeanwhile.push_back(peer.sentAtLastAbort - sentAtClick);
    if (!session.serveUntil([&] { return peer.releases > released; }, 60,
                            "the cancelled share's release", &result.problem))
      return result;
  }
  result.ok = true;
  return result;
}

} // namespace peer
