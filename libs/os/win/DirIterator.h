// The entries of a directory that match a pattern, without "." and "..".
// The search runs in the ANSI form on Windows 9x and in the wide form
// elsewhere; names are UTF-8 either way.
#pragma once

#include "plat/String.h"

#include <windows.h>

namespace os {

// The system's calls behind a listing. A test gives others, to have a
// listing fail the way the system seldom does on demand.
class FindCalls {
public:
  virtual ~FindCalls() {}
  virtual HANDLE firstW(const wchar_t* spec, WIN32_FIND_DATAW* found) {
    return FindFirstFileW(spec, found);
  }
  virtual BOOL nextW(HANDLE search, WIN32_FIND_DATAW* found) {
    return FindNextFileW(search, found);
  }
  virtual HANDLE firstA(const char* spec, WIN32_FIND_DATAA* found) {
    return FindFirstFileA(spec, found);
  }
  virtual BOOL nextA(HANDLE search, WIN32_FIND_DATAA* found) {
    return FindNextFileA(search, found);
  }
  // The system's own.
  static FindCalls& system();
};

class DirIterator {
public:
  enum Form { Wide, Ansi };

  // The form follows the version record. The calls must outlive the
  // iterator.
  DirIterator(const char* directory, const char* pattern, FindCalls& calls = FindCalls::system());
  DirIterator(const char* directory, const char* pattern, Form form,
              FindCalls& calls = FindCalls::system());
  DirIterator(const DirIterator&) = delete;
  DirIterator& operator=(const DirIterator&) = delete;
  ~DirIterator();

  // The next entry's name, or null at the end (and when the search could
  // not start). Valid until the next call. A step that fails throws
  // plat::SystemException "FindNextFile".
  const char* next();
  // Why the search could not start (the folder cannot be listed: access
  // denied, gone meanwhile); 0 when it started, or when nothing matched.
  DWORD startError() const { return startError_; }
  const char* name() const { return name_; }
  // directory, one separator, name.
  const char* fullPath() const { return fullPath_.c_str(); }
  bool isDirectory() const;
  // A symbolic link or a junction: where it leads is not this folder's.
  bool isReparsePoint() const;

  // The raw find data of the form in use (the other gives null).
  const WIN32_FIND_DATAW* findDataW() const { return form_ == Wide ? &findW_ : nullptr; }
  const WIN32_FIND_DATAA* findDataA() const { return form_ == Ansi ? &findA_ : nullptr; }

private:
  bool advance();
  void setPath();
  DWORD attributes() const;

  FindCalls& calls_;
  Form form_;
  bool first_;
  HANDLE search_;
  DWORD startError_;
  WIN32_FIND_DATAW findW_;
  WIN32_FIND_DATAA findA_;
  plat::String directory_;
  plat::String fullPath_;
  const char* name_;
};

} // namespace os
