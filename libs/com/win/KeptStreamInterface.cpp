/*
 * Holds an in-memory stream marshalled for other threads from construction to destruction; on any
 * failure marshalled_ stays null and the destructor does nothing.
 */
#include "com/win/KeptStreamInterface.h"

#include <combaseapi.h>

namespace com {

KeptStreamInterface::KeptStreamInterface() : marshalled_(nullptr) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
    return;
  if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IStream, stream, &marshalled_)))
    marshalled_ = nullptr;
  stream->Release();
}

KeptStreamInterface::~KeptStreamInterface() {
  if (!marshalled_)
    return;
  CoReleaseMarshalData(marshalled_);
  marshalled_->Release();
}

} // namespace com
