#include "ferrin/win/ShareClipboard.h"

#include "ferrin/win/ClipboardFormats.h"
#include "ferrin/win/DataObject.h"
#include "ft/ShareProxy.h"
#include "plat/LogWriter.h"

#include <memory>

namespace ft {

namespace {

plat::LogWriter vlog("ShareClipboard");

// The clipboard opened for the window, closed however the caller ends.
class OpenClipboardGuard {
public:
  explicit OpenClipboardGuard(HWND window) {
    if (!OpenClipboard(window))
      throw plat::SystemException("OpenClipboard", (int)GetLastError());
  }
  OpenClipboardGuard(const OpenClipboardGuard&) = delete;
  OpenClipboardGuard& operator=(const OpenClipboardGuard&) = delete;
  ~OpenClipboardGuard() { CloseClipboard(); }
};

} // namespace

bool ClipboardPuts::ours(HWND owner) const {
  if (!owner)
    return false;
  if (owner == marker_)
    return true;
  DWORD process = 0;
  return putting_.load() > 0 && GetWindowThreadProcessId(owner, &process) &&
         process == GetCurrentProcessId();
}

HRESULT ClipboardPuts::oleSetClipboard(IDataObject* data) {
  // Counted, not set: a put may run inside another's wait.
  struct Putting {
    std::atomic<int>& count;
    explicit Putting(std::atomic<int>& c) : count(c) { ++count; }
    ~Putting() { --count; }
  } putting(putting_);
  return OleSetClipboard(data);
}

ShareClipboard::ShareClipboard(Extension* extension)
    : extension_(extension),
      owner_(CreateWindowW(L"STATIC", L"ShareClipboard", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           nullptr, nullptr),
             DestroyWindow) {
  if (!owner_)
    throw plat::SystemException("CreateWindow", (int)GetLastError());
  puts_ = std::make_shared<ClipboardPuts>(owner_.get());
  if (extension_)
    extension_->addShareCallback(this);
}

ShareClipboard::~ShareClipboard() {
  if (extension_)
    extension_->removeShareCallback(this);
  stopWaiting();
}

bool ShareClipboard::isClipboardShare(uint32_t flags) { return flags == 0 || (flags & 2); }

void ShareClipboard::sharePending(uint32_t, uint32_t flags) {
  if (!isClipboardShare(flags))
    return;
  // An older share still waiting for the clipboard would cover this
  // one's marker, and a paste would get the older copy's files.
  if (waiting_)
    stopWaiting();
  try {
    // Opened for a window of ours, the marker has an owner that says whose
    // it is, and no other thread's open can take ours over meanwhile.
    OpenClipboardGuard open(owner_.get());
    if (!EmptyClipboard())
      throw plat::SystemException("EmptyClipboard", (int)GetLastError());
    HGLOBAL marker = newPrivateRecord(0);
    if (!SetClipboardData(privateFormat(), marker)) {
      DWORD error = GetLastError();
      GlobalFree(marker);
      throw plat::SystemException("SetClipboardData", (int)error);
    }
  } catch (const plat::Exception& e) {
    // A withdrawn share still waiting to come off goes on waiting: no
    // marker replaced it.
    vlog.error("sharePending: %s", e.str());
    return;
  }
  stopWaiting();
}

bool ShareClipboard::putOnClipboard(ShareProxy* share) {
  DataObject* data = new com::ComObject<DataObject>;
  data->setShare(share);
  HRESULT hr = puts_->oleSetClipboard(static_cast<IDataObject*>(data));
  // The clipboard keeps its own reference.
  static_cast<IDataObject*>(data)->Release();
  if (hr == CLIPBRD_E_CANT_OPEN)
    return false;
  if (FAILED(hr))
    throw plat::SystemException("OleSetClipboard", (int)hr);
  return true;
}

bool ShareClipboard::takeOffClipboard(uint32_t shareId) {
  IDataObject* current = nullptr;
  HRESULT hr = OleGetClipboard(&current);
  if (hr == CLIPBRD_E_CANT_OPEN)
    return false;
  if (FAILED(hr))
    throw plat::SystemException("OleGetClipboard", (int)hr);
  std::unique_ptr<IDataObject, void (*)(IDataObject*)> held(current,
                                                            [](IDataObject* d) { d->Release(); });
  PrivateRecord record;
  // Reading opens the clipboard: a record listed there that could not be
  // read may be ours.
  if (!readPrivateRecord(current, &record))
    return !IsClipboardFormatAvailable(privateFormat());
  // Only our own rendering of this share: another program's contents, or
  // a newer share's, stay.
  if (record.processId != GetCurrentProcessId() || record.shareId != shareId)
    return true;
  hr = puts_->oleSetClipboard(nullptr);
  if (hr == CLIPBRD_E_CANT_OPEN)
    return false;
  if (FAILED(hr))
    throw plat::SystemException("OleSetClipboard", (int)hr);
  return true;
}

void ShareClipboard::shareReady(ShareProxy* share) {
  if (!isClipboardShare(share->flags()))
    return;
  // A newer share replaces whatever still waits.
  stopWaiting();
  share->addRef();
  waiting_ = share;
  startTrying();
}

void ShareClipboard::shareWithdrawn(ShareProxy* share) {
  if (!isClipboardShare(share->flags()))
    return;
  // Still waiting to go on, it never did.
  bool wasWaiting = share == waiting_;
  stopWaiting();
  if (wasWaiting)
    return;
  withdrawn_ = share->shareId();
  startTrying();
}

const char* ShareClipboard::task() const { return waiting_ ? "shareReady" : "removeShare"; }

void ShareClipboard::startTrying() {
  attempts_ = 1;
  if (tryOnce()) {
    try {
      retry_.start(RetryMs);
      vlog.info("%s: the clipboard is held open; trying again", task());
      return;
    } catch (const plat::Exception& e) {
      vlog.error("%s: %s", task(), e.str());
    }
  }
  stopWaiting();
}

bool ShareClipboard::tryOnce() {
  try {
    return waiting_ ? !putOnClipboard(waiting_) : !takeOffClipboard(*withdrawn_);
  } catch (const plat::Exception& e) {
    vlog.error("%s: %s", task(), e.str());
    return false;
  }
}

bool ShareClipboard::handleTimeout(plat::Timer*) {
  if (tryOnce()) {
    if (++attempts_ < MaxAttempts)
      return true;
    vlog.error("%s: the clipboard stayed held open; gave up", task());
  }
  stopWaiting();
  return false;
}

void ShareClipboard::stopWaiting() {
  retry_.stop();
  withdrawn_.reset();
  if (waiting_) {
    waiting_->release();
    waiting_ = nullptr;
  }
}

} // namespace ft
