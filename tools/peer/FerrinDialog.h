// ferrin's file-transfer dialog as another process finds it.
#pragma once

#include <windows.h>

namespace peer {

// The top-level file-transfer dialog of the process, or null.
HWND ferrinDialog(DWORD process);

} // namespace peer
