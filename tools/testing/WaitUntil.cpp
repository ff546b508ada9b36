// waitUntil (ReturnsWithin.h), apart from the rest: the window pictures
// wait with it in programs without the test framework (kivshots).
#include "testing/ReturnsWithin.h"

#include <windows.h>

namespace testing_support {

bool waitUntil(const std::function<bool()>& done, int ms) {
  ULONGLONG deadline = GetTickCount64() + (ULONGLONG)ms;
  while (!done()) {
    if (GetTickCount64() >= deadline)
      return done();
    Sleep(2);
  }
  return true;
}

} // namespace testing_support
