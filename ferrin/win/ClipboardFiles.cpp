#include "ferrin/win/ClipboardFiles.h"

#include "ferrin/FileGroupDescriptor.h"
#include "ferrin/upload/win/FileProxyIStream.h"
#include "ferrin/win/ClipboardFormats.h"
#include "ferrin/win/CollectFiles.h"
#include "os/ShellIdListArray.h"
#include "os/win/DropFiles.h"
#include "os/win/GlobalLockGuard.h"
#include "os/win/ShellItem.h"
#include "os/win/StgMedium.h"
#include "plat/LogWriter.h"
#include "plat/win/Unicode.h"

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace ft {

namespace {

plat::LogWriter vlog("ClipboardFiles");

// A clipboard offers a few dozen formats: a walk longer than this is a
// broken or hostile enumerator's.
const int MaxFormats = 1000;

// The data in global memory: S_OK, or why the data object gave none.
HRESULT getGlobal(IDataObject* data, CLIPFORMAT format, os::StgMedium* got) {
  if (!format)
    return DV_E_FORMATETC;
  FORMATETC asked = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  HRESULT hr = data->GetData(&asked, got->get());
  if (SUCCEEDED(hr) && got->medium.tymed != TYMED_HGLOBAL)
    return DV_E_TYMED;
  return hr;
}

// Throws, named for the reader, unless the data object gave global memory:
// ui::clipboard::OpenClipboardFail while another window holds the
// clipboard open, plat::SystemException with the code of another failure,
// or plat::Exception for no memory at all.
void checkGlobal(HRESULT hr, const os::StgMedium& got, const char* what) {
  if (hr == CLIPBRD_E_CANT_OPEN)
    throw ui::clipboard::OpenClipboardFail((int)hr, what);
  if (FAILED(hr))
    throw plat::SystemException(what, (int)hr);
  if (!got.medium.hGlobal)
    throw plat::ExceptionFmt("%s did not return anything", what);
}

// Throws unless the clipboard's number still stands: what was read may be
// anyone's, this process's own among them, and is read again, never
// offered.
void checkUnchanged(std::optional<DWORD> readUnder) {
  if (readUnder && GetClipboardSequenceNumber() != *readUnder)
    throw ui::clipboard::OpenClipboardFail((int)CLIPBRD_E_CANT_OPEN,
                                           "The clipboard changed while it was read");
}

plat::String utf8Name(const FileDescriptorRecord& record, bool wide) {
  plat::String name;
  if (wide) {
    std::wstring w(record.wideName.begin(), record.wideName.end());
    name.replaceBuf(plat::W2MB(w.c_str()));
  } else {
    plat::WString w = plat::WString::adopt(plat::MB2W(record.narrowName.c_str(), CP_ACP));
    name.replaceBuf(plat::W2MB(w.c_str()));
  }
  for (char* p = name.buf(); p && *p; p++)
    if (*p == '\\')
      *p = '/';
  return name;
}

} // namespace

ClipboardFiles::ClipboardFiles(ui::clipboard::Thread* thread,
                               std::shared_ptr<const ClipboardPuts> puts)
    : ui::clipboard::ContentHandler(thread), handOff_(std::make_shared<FileHandOff>()),
      puts_(std::move(puts)) {}

ClipboardFiles::~ClipboardFiles() { handOff_->gone(); }

bool ClipboardFiles::clipboardChanged() {
  // Every change moves the clipboard's number from its emptying on: what
  // is read while the number stands is what was there when the owner was
  // looked at. The number is this call's: a check that runs inside one of
  // its waits reads under its own.
  const DWORD readUnder = GetClipboardSequenceNumber();
  // Our contents, even half-made, however the clipboard is held open
  // meanwhile.
  if (puts_->ours(GetClipboardOwner()))
    return true;
  IDataObject* data = nullptr;
  HRESULT hr = getClipboard(&data);
  if (hr == CLIPBRD_E_CANT_OPEN)
    throw ui::clipboard::OpenClipboardFail((int)hr, "OleGetClipboard");
  if (FAILED(hr) || !data)
    throw plat::SystemException("OleGetClipboard", (int)hr);
  bool taken;
  try {
    PrivateRecord record;
    // What a ferrin put there goes no further when it is this one.
    if (readPrivateRecord(data, &record)) {
      if (record.processId == GetCurrentProcessId()) {
        data->Release();
        return true;
      }
    } else if (IsClipboardFormatAvailable(privateFormat())) {
      // A record that cannot be read now (a paste holds the clipboard
      // open) may be our own: look again later rather than offer it back.
      throw ui::clipboard::OpenClipboardFail((int)CLIPBRD_E_CANT_OPEN, "GetData(KIVFileTransfer)");
    }
    taken = readFormats(data, readUnder);
  } catch (...) {
    data->Release();
    throw;
  }
  data->Release();
  return taken;
}

HRESULT ClipboardFiles::getClipboard(IDataObject** data) { return OleGetClipboard(data); }

void ClipboardFiles::beginList(std::optional<DWORD> readUnder) {
  checkUnchanged(readUnder);
  handOff_->begin();
}

void ClipboardFiles::finishList(std::optional<DWORD> readUnder, ManagedVector<FileProxy>* files) {
  // A check inside this one's waits may have handed over the newer
  // contents meanwhile: this older list does not replace them.
  checkUnchanged(readUnder);
  handOff_->finish(files);
}

bool ClipboardFiles::readFormats(IDataObject* data, std::optional<DWORD> readUnder) {
  IEnumFORMATETC* enumerator = nullptr;
  HRESULT hr = data->EnumFormatEtc(DATADIR_GET, &enumerator);
  if (hr == CLIPBRD_E_CANT_OPEN)
    throw ui::clipboard::OpenClipboardFail((int)hr, "EnumFormatEtc");
  if (FAILED(hr) || !enumerator)
    throw plat::SystemException("EnumFormatEtc", (int)hr);
  std::unique_ptr<IEnumFORMATETC, void (*)(IEnumFORMATETC*)> formats(
      enumerator, [](IEnumFORMATETC* e) { e->Release(); });
  enum Reader { ShellIdList, DroppedFiles, Descriptors, None };
  bool failed[None] = {};
  FORMATETC format;
  for (int walked = 0; formats->Next(1, &format, nullptr) == S_OK; walked++) {
    if (format.ptd)
      CoTaskMemFree(format.ptd);
    if (walked == MaxFormats) {
      vlog.error("More than %d clipboard formats: the rest not looked at", MaxFormats);
      break;
    }
    Reader reader = format.cfFormat == shellIdListFormat()    ? ShellIdList
                    : format.cfFormat == CF_HDROP              ? DroppedFiles
                    : format.cfFormat == fileContentsFormat() ? Descriptors
                                                               : None;
    if (reader == None || failed[reader])
      continue;
    try {
      bool taken = reader == ShellIdList    ? readShellIdList(data, readUnder)
                   : reader == DroppedFiles ? readDroppedFiles(data, readUnder)
                                            : readDescriptors(data, format, readUnder);
      if (taken)
        return true;
    } catch (const ui::clipboard::OpenClipboardFail&) {
      throw;
    } catch (...) {
      vlog.error("%s", plat::caughtText());
      failed[reader] = true;
    }
  }
  return false;
}

bool ClipboardFiles::readShellIdList(IDataObject* data, std::optional<DWORD> readUnder) {
  os::StgMedium got;
  checkGlobal(getGlobal(data, shellIdListFormat(), &got), got, "GetData(SHELLIDLIST)");
  os::GlobalLockGuard block(got.medium.hGlobal);
  os::ShellIdListArray cida(block.get(), block.size());
  beginList(readUnder);
  ManagedVector<FileProxy> files;
  FileCollection collection(&files);
  // The same item again, by its offset or a copy of its bytes, is not
  // bound to its folder again.
  std::unordered_set<std::string> items;
  IShellFolder* desktop = nullptr;
  HRESULT hr = SHGetDesktopFolder(&desktop);
  if (FAILED(hr))
    throw plat::SystemException("SHGetDesktopFolder", (int)hr);
  try {
    os::ShellItem parent(cida.parent(), desktop);
    IShellFolder* folder = parent.getFolder();
    try {
      for (uint32_t i = 0; i < cida.count(); i++) {
        os::ItemIdList item = cida.item(i);
        if (items.insert(std::string((const char*)item.data(), item.size())).second)
          collection.addItem(os::ShellItem(item, folder), "");
      }
    } catch (...) {
      folder->Release();
      throw;
    }
    folder->Release();
  } catch (...) {
    desktop->Release();
    throw;
  }
  desktop->Release();
  finishList(readUnder, &files);
  return true;
}

bool ClipboardFiles::readDroppedFiles(IDataObject* data, std::optional<DWORD> readUnder) {
  os::StgMedium got;
  checkGlobal(getGlobal(data, CF_HDROP, &got), got, "GetData(HDROP)");
  os::DropFiles names(got.medium.hGlobal);
  beginList(readUnder);
  ManagedVector<FileProxy> files;
  FileCollection collection(&files);
  while (const char* path = names.next()) {
    const char* slash = strrchr(path, '\\');
    // One name that cannot be offered costs only itself.
    try {
      collection.addPath(path, slash ? slash + 1 : path);
    } catch (const plat::Exception& e) {
      vlog.error("%s", e.str());
    }
  }
  finishList(readUnder, &files);
  return true;
}

bool ClipboardFiles::readDescriptors(IDataObject* data, const FORMATETC& contents,
                                     std::optional<DWORD> readUnder) {
  if (!(contents.tymed & TYMED_ISTREAM)) {
    vlog.debug("CF_FILECONTENTS media not supported");
    return false;
  }
  os::StgMedium got;
  HRESULT hr = getGlobal(data, fileGroupDescriptorWFormat(), &got);
  bool wide = SUCCEEDED(hr);
  // The narrow form only where the wide one is missing or broken: a held
  // clipboard is read again later, whichever form the copy has.
  if (!wide && hr != CLIPBRD_E_CANT_OPEN)
    hr = getGlobal(data, fileGroupDescriptorFormat(), &got);
  checkGlobal(hr, got, "GetData(CF_FILEDESCRIPTOR[W])");
  os::GlobalLockGuard block(got.medium.hGlobal);
  FileGroupDescriptor descriptors(block.get(), block.size(), wide);
  if (descriptors.truncated())
    vlog.error("File descriptors cut to the %u that fit their block", descriptors.count());
  beginList(readUnder);
  ManagedVector<FileProxy> files;
  for (uint32_t i = 0; i < descriptors.count(); i++) {
    FileDescriptorRecord record = descriptors.record(i);
    plat::String name = utf8Name(record, wide);
    if (!isOfferableName(name.c_str())) {
      vlog.error("Not offered: a file named \"%.100s\"", name.c_str());
      continue;
    }
    files.push_back(new FileProxyIStream(data, contents.cfFormat, (LONG)i, name.c_str(),
                                         record.attributes, record.size, record.ctime,
                                         record.atime, record.mtime));
  }
  finishList(readUnder, &files);
  return true;
}

} // namespace ft
