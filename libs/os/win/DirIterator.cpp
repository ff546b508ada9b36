/*
 * Lists a directory through a FindCalls object, in the wide or ANSI form chosen at construction,
 * and gives UTF-8 names either way. The constructor starts the search, so the first entry is
 * already loaded, and advance only reports it before stepping with the next-entry call. next skips
 * . and .., while setPath rebuilds fullPath_ for each entry and points name_ into it. A start that
 * matched nothing leaves startError_ at zero. Any other start failure is kept there, and next then
 * returns null.
 */
#include "os/win/DirIterator.h"
#include "os/win/OSVersionInfo.h"
#include "plat/DString.h"
#include "plat/Path.h"
#include "plat/win/Unicode.h"

#include <cstring>

namespace os {

// One shared instance, built on first use, whose calls are the system's own.
FindCalls& FindCalls::system() {
  static FindCalls calls;
  return calls;
}

DirIterator::DirIterator(const char* directory, const char* pattern, FindCalls& calls)
    : DirIterator(directory, pattern, osVersion().is9x() ? Ansi : Wide, calls) {}

DirIterator::DirIterator(const char* directory, const char* pattern, Form form,
                         FindCalls& calls)
    : calls_(calls), form_(form), first_(true), search_(INVALID_HANDLE_VALUE), startError_(0),
      findW_(), findA_(), directory_(directory), name_(nullptr) {
  plat::DString spec;
  spec.appendf("%s\\%s", directory, pattern);
  plat::WString wspec(spec.c_str());
  if (form_ == Wide) {
    search_ = calls_.firstW(wspec.c_str(), &findW_);
  } else {
    // The ANSI pattern goes from UTF-8 through the wide string to the system code page.
    plat::String aspec = plat::String::adopt(plat::W2MB(wspec.c_str(), CP_ACP));
    search_ = calls_.firstA(aspec.c_str(), &findA_);
  }
  if (search_ == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_NO_MORE_FILES)
      startError_ = err;
  }
}

DirIterator::~DirIterator() {
  if (search_ != INVALID_HANDLE_VALUE)
    FindClose(search_);
}

bool DirIterator::advance() {
  if (search_ == INVALID_HANDLE_VALUE)
    return false;
  // The first entry came from the start call, so it is reported without stepping.
  if (first_) {
    first_ = false;
    return true;
  }
  BOOL found = form_ == Wide ? calls_.nextW(search_, &findW_) : calls_.nextA(search_, &findA_);
  if (found)
    return true;
  DWORD err = GetLastError();
  if (err == ERROR_NO_MORE_FILES)
    return false;
  throw plat::SystemException("FindNextFile", (int)err);
}

const char* DirIterator::next() {
  while (advance()) {
    setPath();
    if (strcmp(name_, ".") != 0 && strcmp(name_, "..") != 0)
      return name_;
  }
  name_ = nullptr;
  return nullptr;
}

void DirIterator::setPath() {
  plat::String entry;
  if (form_ == Wide) {
    entry = plat::String::adopt(plat::W2MB(findW_.cFileName));
  } else {
    // ANSI names pass through UTF-16 so that both forms end in the same UTF-8.
    plat::WString wide = plat::WString::adopt(plat::MB2W(findA_.cFileName, CP_ACP));
    entry = plat::String::adopt(plat::W2MB(wide.c_str()));
  }
  plat::DString path;
  path.append(directory_.c_str());
  int length = directory_.length();
  // A separator is added only when the directory lacks a trailing one: "dir" and "dir\\" both give
  // "dir\\a" for entry a.
  if (length == 0 || !plat::isPathSeparator(directory_.c_str()[length - 1]))
    path.append("\\");
  int nameOffset = path.length();
  path.append(entry.c_str());
  fullPath_ = path.c_str();
  // name_ points into fullPath_, so it stays valid only until the next setPath replaces it.
  name_ = fullPath_.c_str() + nameOffset;
}

DWORD DirIterator::attributes() const {
  return form_ == Wide ? findW_.dwFileAttributes : findA_.dwFileAttributes;
}

bool DirIterator::isDirectory() const { return (attributes() & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool DirIterator::isReparsePoint() const {
  return (attributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace os
