#include "testing/WindowShot.h"
#include "testing/Png.h"
#include "testing/ScreenPixels.h"

namespace testing_support {

namespace {

BOOL CALLBACK findUnpainted(HWND child, LPARAM found) {
  if (GetUpdateRect(child, nullptr, FALSE)) {
    *(bool*)found = true;
    return FALSE;
  }
  return TRUE;
}

// Whether the window and every control in it have painted what was
// invalidated.
bool painted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE))
    return false;
  bool unpainted = false;
  EnumChildWindows(window, findUnpainted, (LPARAM)&unpainted);
  return !unpainted;
}

} // namespace

bool saveWindowPng(HWND window, const std::string& path) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
  // A window of another thread paints when that thread comes round to it:
  // read before, the screen holds the background its dialog erased where
  // the controls are still to paint (buttons missing from the picture).
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    ULONGLONG until = GetTickCount64() + 2000;
    while (!painted(window) && GetTickCount64() < until)
      Sleep(10);
    // What it painted reaches the screen as its thread next waits.
    Sleep(50);
  }
  RECT rect;
  if (!GetWindowRect(window, &rect))
    return false;
  // Only what is on the screen can be read.
  ScreenPixels pixels = readScreen(rect);
  if (pixels.rgb.empty())
    return false;
  return writePng(path, pixels.width(), pixels.height(), pixels.rgb.data());
}

} // namespace testing_support
