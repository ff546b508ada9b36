/*
 * Keeps two lists, formats_ and renders_, that add fills together, so a format's index picks its
 * render function. QueryGetData and GetData both look up the format through find. GetData then
 * clears pUnkForRelease and lets the function fill the medium. EnumFormatEtc uses the setEnumerate
 * function when one is set, and otherwise a standard shell enumerator over the added list.
 */
#include "ClipDataObject.h"

#include <shlobj.h>

#include <cstring>

namespace clip {

void ClipDataObject::add(CLIPFORMAT format, DWORD tymed, LONG lindex, Render render) {
  formats_.push_back({format, nullptr, DVASPECT_CONTENT, lindex, tymed});
  renders_.push_back(std::move(render));
}

void ClipDataObject::addBlock(CLIPFORMAT format, std::vector<uint8_t> block) {
  // The lambda holds its own copy of block, so each GetData call gets a fresh global copy for the
  // caller to release.
  add(format, TYMED_HGLOBAL, -1, [block](const FORMATETC&, STGMEDIUM* medium) {
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = globalCopy(block.data(), block.size());
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
  });
}

void ClipDataObject::getInterfaces(com::InterfaceList* list) {
  list->push_back({IID_IUnknown, static_cast<IDataObject*>(this)});
  list->push_back({IID_IDataObject, static_cast<IDataObject*>(this)});
}

// The first match wins, so of duplicate formats the one added earlier serves. tymed is a bitmask:
// an entry with TYMED_HGLOBAL matches a request for TYMED_HGLOBAL|TYMED_ISTREAM.
const ClipDataObject::Render* ClipDataObject::find(const FORMATETC& format) const {
  for (size_t i = 0; i < formats_.size(); i++)
    if (formats_[i].cfFormat == format.cfFormat && (formats_[i].tymed & format.tymed))
      return &renders_[i];
  return nullptr;
}

HRESULT ClipDataObject::QueryGetData(FORMATETC* format) {
  return format && find(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT ClipDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium)
    return E_POINTER;
  const Render* render = find(*format);
  if (!render)
    return DV_E_FORMATETC;
  medium->pUnkForRelease = nullptr;
  return (*render)(*format, medium);
}

HRESULT ClipDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (direction != DATADIR_GET)
    return E_NOTIMPL;
  if (enumerate_) {
    *out = enumerate_();
    return S_OK;
  }
  return enumerateAdded(out);
}

HRESULT ClipDataObject::enumerateAdded(IEnumFORMATETC** out) {
  return SHCreateStdEnumFmtEtc((UINT)formats_.size(), formats_.data(), out);
}

HGLOBAL globalCopy(const void* data, size_t size) {
  // At least one byte is asked for, so an empty block still gets a handle; memcpy of size 0 then
  // copies nothing.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!memory)
    return nullptr;
  memcpy(GlobalLock(memory), data, size);
  GlobalUnlock(memory);
  return memory;
}

} // namespace clip
