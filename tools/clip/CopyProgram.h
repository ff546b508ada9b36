// kivcopy started by a test or a tool: it copies what its arguments say,
// signals once the clipboard holds its data, and serves that data until
// the object goes.
#pragma once

#include "testing/ChildProcess.h"

#include <windows.h>

#include <memory>
#include <string>

namespace clip {

class CopyProgram {
public:
  // program: kivcopy's path. Throws std::runtime_error when it cannot be
  // started.
  CopyProgram(const std::wstring& program, const std::wstring& arguments);
  CopyProgram(const CopyProgram&) = delete;
  CopyProgram& operator=(const CopyProgram&) = delete;
  // Tells it to stop, and waits a while for it to end.
  ~CopyProgram();

  // Set once the clipboard holds its data.
  HANDLE readyEvent() const { return ready_; }
  // True when the clipboard held its data within ms.
  bool ready(int ms) const { return WaitForSingleObject(ready_, (DWORD)ms) == WAIT_OBJECT_0; }

private:
  HANDLE stop_;
  HANDLE ready_;
  std::unique_ptr<testing_support::ChildProcess> program_;
};

} // namespace clip
