// Reads the files another program copied to the clipboard and hands them
// to the main thread, which offers them to the other end as a clipboard
// share. Three shapes of list are read, whichever the clipboard offers
// first: a shell item list, a dropped-file list, or file descriptors with
// their contents as streams. Contents that this process put there itself
// are never offered back: the clipboard share's puts say so of contents
// still being put (ClipboardPuts), and a ferrin's private format with this
// process's id says so of contents put whole, or copied on by another
// program. Other windows of this process (the "Send files..." chooser's)
// copy as any program does. A list is offered only when the clipboard did
// not change while it was read; one that changed, or that cannot be read
// while another window holds the clipboard open, is read again a little
// later.
//
// clipboardChanged runs on the clipboard thread: each reader signals
// "Pending" when it starts and "Ready" with the new list, through the
// hand-off the main thread takes the list from. The data object of
// descriptor files is kept in the global interface table, so that the main
// thread reaches it through its own apartment. A change told while a check
// waits (on another apartment, or on a delayed rendering) runs its own
// check inside that wait: each check keeps the clipboard's number it reads
// under in the call.
//
// The walk over the formats is bounded, and a reader that failed is not
// asked again for the same contents: another program's format enumerator
// may never end.
#pragma once

#include "ferrin/win/FileHandOff.h"
#include "ferrin/win/ShareClipboard.h"
#include "ui/win/ClipboardThread.h"

#include <objidl.h>

#include <memory>
#include <optional>

namespace ft {

class ClipboardFiles : public ui::clipboard::ContentHandler {
public:
  // Registers with the thread, which owns it from then on; puts tells our
  // own contents. Throws plat::SystemException "CreateEvent".
  ClipboardFiles(ui::clipboard::Thread* thread, std::shared_ptr<const ClipboardPuts> puts);
  // Tells the hand-off that nothing more comes.
  ~ClipboardFiles() override;

  // Shared with the main thread.
  const std::shared_ptr<FileHandOff>& handOff() const { return handOff_; }

  // May throw ui::clipboard::OpenClipboardFail.
  bool clipboardChanged() override;

  // The first list the data object offers, in the order of its formats:
  // false when it offers none. readUnder: the clipboard's number when the
  // data object is the clipboard's; a list is handed over only while the
  // number stands (ui::clipboard::OpenClipboardFail otherwise). A data
  // object off the clipboard has none.
  bool readFormats(IDataObject* data, std::optional<DWORD> readUnder = std::nullopt);
  // The readers, each over a data object's one format: false when it has
  // no list of its kind. Throw plat::Exception for broken data, and
  // ui::clipboard::OpenClipboardFail while the clipboard is held open.
  bool readShellIdList(IDataObject* data, std::optional<DWORD> readUnder = std::nullopt);
  bool readDroppedFiles(IDataObject* data, std::optional<DWORD> readUnder = std::nullopt);
  bool readDescriptors(IDataObject* data, const FORMATETC& contents,
                       std::optional<DWORD> readUnder = std::nullopt);

protected:
  // The clipboard's data object (OleGetClipboard).
  virtual HRESULT getClipboard(IDataObject** data);

private:
  // The hand-off told that a list is being read, and then given it; each
  // unless the clipboard changed since its check began: a list read while
  // it changed may be anyone's, this process's own among them.
  void beginList(std::optional<DWORD> readUnder);
  void finishList(std::optional<DWORD> readUnder, ManagedVector<FileProxy>* files);

  std::shared_ptr<FileHandOff> handOff_;
  const std::shared_ptr<const ClipboardPuts> puts_;
};

} // namespace ft
