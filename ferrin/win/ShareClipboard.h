// Puts the shares that the other end means for the clipboard (flags bit 1,
// or no flags) onto the Windows clipboard. As soon as such a share is
// advertised the clipboard is claimed with the private marker alone, so
// that paste targets do not offer stale contents; once its listing is
// complete a DataObject over it goes onto the OLE clipboard; when it is
// withdrawn the clipboard is emptied, unless something else owns it by
// then. Shares for the fetch folder alone (flags 1) are left alone.
//
// Another window may hold the clipboard open for a moment (a program
// reading it, this process's own clipboard watcher among them): a ready
// share that finds it so is put on the clipboard again shortly, and a
// withdrawn one taken off again shortly, for a while, from the thread's
// timers, so that the loop goes on serving the window that holds it. A
// newer clipboard share ends either wait once its marker is on the
// clipboard (it replaced the contents), and a ready share's wait from its
// announcement on, so that the older share never covers it.
//
// The marker is put by a hidden window of ours, so that the clipboard's
// owner says from the start that the contents are this process's. A data
// object is put by OLE's clipboard window, which other threads of this
// process use too (under Wine one window serves the whole process): our
// puts tell ClipboardPuts while they run.
//
// A share callback of the extension: main thread, and every failure is
// logged, never passed to the extension.
#pragma once

#include "ft/Extension.h"
#include "plat/Timer.h"

#include <objidl.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>

namespace ft {

// What tells a look at the clipboard from another thread that contents not
// yet readable as a whole are ours: the marker's window owns them, or a
// window of this process does while we are putting a data object there (or
// taking ours off). Shared with the clipboard watcher, which may be left
// running after the clipboard share has gone.
class ClipboardPuts {
public:
  // marker: the window the marker is put by, or null.
  explicit ClipboardPuts(HWND marker) : marker_(marker) {}
  ClipboardPuts(const ClipboardPuts&) = delete;
  ClipboardPuts& operator=(const ClipboardPuts&) = delete;

  // Any thread: whether contents with this owner are ours. The owner is
  // looked at after the clipboard's number was read: a put of ours that
  // runs when this is asked either made those contents or replaces them.
  bool ours(HWND owner) const;
  // OleSetClipboard, told to ours() while it runs.
  HRESULT oleSetClipboard(IDataObject* data);

private:
  const HWND marker_;
  std::atomic<int> putting_{0};
};

class ShareClipboard : public Extension::ShareCallback, private plat::Timer::Callback {
public:
  // Registers with the extension when it is not null. Throws
  // plat::SystemException "CreateWindow".
  explicit ShareClipboard(Extension* extension);
  ShareClipboard(const ShareClipboard&) = delete;
  ShareClipboard& operator=(const ShareClipboard&) = delete;
  ~ShareClipboard() override;

  static bool isClipboardShare(uint32_t flags);
  // For the clipboard watcher: which contents are ours.
  std::shared_ptr<const ClipboardPuts> puts() const { return puts_; }

  void sharePending(uint32_t shareId, uint32_t flags) override;
  void shareReady(ShareProxy* share) override;
  void shareWithdrawn(ShareProxy* share) override;

  static const int RetryMs = 50;
  static const int MaxAttempts = 40;

private:
  // A DataObject over the share onto the clipboard. False while another
  // window holds the clipboard open; other failures throw
  // plat::SystemException.
  bool putOnClipboard(ShareProxy* share);
  // The clipboard emptied when it holds our rendering of the share. False
  // while another window holds it open; other failures throw
  // plat::SystemException.
  bool takeOffClipboard(uint32_t shareId);
  // Does what waits once now, and again from the timer while the
  // clipboard is held open.
  void startTrying();
  // True while the clipboard is held open.
  bool tryOnce();
  // What waits, as the log names it.
  const char* task() const;
  bool handleTimeout(plat::Timer* timer) override;
  void stopWaiting();

  Extension* extension_;
  // Owns the clipboard while our marker is on it.
  std::unique_ptr<HWND__, BOOL(WINAPI*)(HWND)> owner_;
  std::shared_ptr<ClipboardPuts> puts_;
  // What found the clipboard held open: the ready share to put on it (a
  // reference of ours), or else the withdrawn share to take off it (its id
  // alone: its last release tells the other end, so it is not kept).
  ShareProxy* waiting_ = nullptr;
  std::optional<uint32_t> withdrawn_;
  int attempts_ = 0;
  plat::Timer retry_{this};
};

} // namespace ft
