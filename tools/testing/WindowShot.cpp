#include "testing/WindowShot.h"
#include "testing/Png.h"
#include "testing/ReturnsWithin.h"
#include "testing/ScreenPixels.h"

namespace testing_support {

namespace {

BOOL CALLBACK findUnpainted(HWND child, LPARAM found) {
  // A hidden control is not painted, and not in the picture.
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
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
  // BeginPaint takes a window off the list of those to paint before it
  // draws: the drawing is done once its thread has answered a message sent
  // after that.
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
    DWORD_PTR answer;
    if (!waitUntil([&] { return painted(window); }, LongWaitMs) ||
        !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, LongWaitMs, &answer))
      return false;
  }
  // What the windows of this process painted reaches the screen when one of
  // its threads next waits for messages (Wine puts every window of the
  // process on the screen then): this one, for no time.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  // Only what is on the screen can be read.
  ScreenPixels pixels = readScreen(rect);
  if (pixels.rgb.empty()) return false;
  return writePng(path, pixels.width(), pixels.height(), pixels.rgb.data());
}

} // namespace testing_support
