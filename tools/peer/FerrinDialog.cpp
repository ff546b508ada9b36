/*
 * Finds the file-transfer dialog of a process: every top-level window is enumerated, and the first
 * one owned by the process whose text is DialogTitle is kept, or null.
 */
#include "FerrinDialog.h"

#include "testing/WindowInput.h"

namespace peer {

namespace {

const wchar_t* const DialogTitle = L"File Transfer - Kiv Server";

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM param) {
  Search* search = (Search*)param;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && testing_support::windowText(window) == DialogTitle) {
    search->found = window;
    // Returning FALSE ends EnumWindows at the first match.
    return FALSE;
  }
  return TRUE;
}

} // namespace

HWND ferrinDialog(DWORD process) {
  Search search = {process, nullptr};
  EnumWindows(matchDialog, (LPARAM)&search);
  return search.found;
}

} // namespace peer
