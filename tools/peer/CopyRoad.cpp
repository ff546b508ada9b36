/*
 * Runs kivcopy to put files on the clipboard, waits until ferrin offers them as a clipboard share,
 * then saves that share into a fetch folder and checks it. RunningCopy::awaitShare serves the
 * session until a share with flags 2 and a new id appears, and writes that id to *lastShare so the
 * next copy waits for another. copyAndSave chains it with sameNames, a ShareDownloader and a
 * Check, whose arrived and verify callbacks come from a FolderCheck on disk (copyFiles) or from
 * the virtual tree's sizes and patterns (copyVirtualFiles). CopiedShare holds the copy and one
 * share reference for its lifetime.
 */
#include "CopyRoad.h"

#include "FolderCheck.h"

#include "ft/ShareProxy.h"
#include "ft/win/ShareDownloader.h"
#include "os/win/DirIterator.h"
#include "testing/Pattern.h"
#include "testing/TempDir.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using testing_support::wide;

namespace peer {

namespace {

// Turns tree paths into the share's form, so "a\\b.txt" becomes "a/b.txt".
std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// What is checked of a copy once ferrin's share is saved.
struct Check {
  // Each name the share must hold exactly once.
  std::set<std::string> names;
  // Polled while the session is served, until it returns true.
  std::function<bool()> arrived;
  // Run through verifySettled once arrived has held.
  std::function<bool(std::string*)> verify;
};

// Runs kivcopy with the arguments until ferrin offers a new clipboard
// share, compares its names, saves it into fetchDir and checks it.
CopyResult copyAndSave(PeerSession& session, const std::wstring& copyArguments,
                       const std::string& fetchDir, const Check& check, const Helpers& helpers,
                       uint32_t* lastShare) {
  CopyResult result;
  RunningCopy copy(helpers, copyArguments);
  double seconds = 0;
  // The share gets a fixed 120 seconds to appear; helpers.timeout bounds only the download.
  ft::ShareProxy* share = copy.awaitShare(session, 120, lastShare, &seconds, &result.problem);
  // The download is started only when the names match.
  if (share && sameNames(share, check.names, &result.problem)) {
    ft::ShareDownloader downloader;
    downloader.download(share, fetchDir.c_str());
    if (session.serveUntil(check.arrived, helpers.timeout, "the copied files", &result.problem))
      result.ok = verifySettled(check.verify, &result.problem);
  }
  // awaitShare hands over a reference, released here on every path, whether names mismatched or
  // the download failed.
  if (share)
    share->release();
  return result;
}

uint64_t fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A missing file gives UINT64_MAX, which matches no entry's size, so arrived keeps waiting.
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
    return UINT64_MAX;
  // High 1 and low 5 give 4294967301.
  return (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

// Whether the file holds the pattern of its name, every byte.
bool holdsPattern(const std::string& path, const std::string& name) {
  FILE* f = _wfopen(wide(path).c_str(), L"rb");
  if (!f)
    return false;
  std::vector<char> buffer(65536);
  // The seed comes from the name, and at is the file offset of each buffer, so every piece is
  // compared at its own position.
  uint32_t seed = testing_support::patternSeed(name);
  uint64_t at = 0;
  bool same = true;
  size_t n;
  // Stops at the first mismatch or at end of file; an empty file passes, and sizes are left to
  // arrived.
  while (same && (n = fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    same = testing_support::matchesPattern(seed, at, buffer.data(), n);
    at += n;
  }
  fclose(f);
  return same;
}

} // namespace

bool sameNames(ft::ShareProxy* share, const std::set<std::string>& expected, std::string* problem) {
  std::set<std::string> got;
  size_t entries = 0;
  for (const ft::ShareEntry* entry : *share) {
    got.insert(entry->name.c_str());
    entries++;
  }
  // Missing names are reported first, by name; after that, got holds every expected name, so
  // inequality can only mean extras.
  for (const std::string& name : expected)
    if (!got.count(name)) {
      *problem = "not in ferrin's share: " + name;
      return false;
    }
  if (got != expected) {
    *problem = "ferrin's share holds more than was copied";
    return false;
  }
  // The set collapses repeats: entries "a", "a", "b" make got {a, b} equal to the expected set,
  // but 3 entries against 2 names.
  if (entries != got.size()) {
    *problem = "ferrin's share names a file more than once";
    return false;
  }
  return true;
}

std::wstring quotedTopEntries(const std::string& folder) {
  std::wstring arguments;
  // Each top entry is quoted and preceded by a blank, so the result can follow "--formats X".
  os::DirIterator top(folder.c_str(), "*");
  while (top.next())
    arguments += L" \"" + wide(top.fullPath()) + L"\"";
  return arguments;
}

std::set<std::string> copiedNames(const SourceTree& tree) {
  std::set<std::string> names;
  // Folders and files both count, since the copy's names include each folder as well as each file.
  for (const std::string& folder : tree.folders())
    names.insert(slashes(folder));
  for (const SourceFile& file : tree.files())
    names.insert(slashes(file.relativePath));
  return names;
}

RunningCopy::RunningCopy(const Helpers& helpers, const std::wstring& arguments)
    : copy_(helpers.copy, arguments) {}

ft::ShareProxy* RunningCopy::awaitShare(PeerSession& session, int timeout, uint32_t* lastShare,
                                        double* seconds, std::string* problem) {
  ULONGLONG copied = 0;
  ft::ShareProxy* share = nullptr;
  // The listing comes when the peer asks for it: ready means complete.
  bool ready = session.serveUntil(
      [&] {
        // ready(0) is polled without waiting; the first tick it reports ready is kept.
        if (!copied && copy_.ready(0))
          copied = GetTickCount64();
        share = session.currentShare();
        // Only a share with flags 2 and an id other than *lastShare counts; any other reference is
        // released below, on each poll.
        if (share && share->flags() == 2 && share->shareId() != *lastShare)
          return true;
        if (share)
          share->release();
        share = nullptr;
        return false;
      },
      timeout, "ferrin's clipboard share", problem);
  if (!ready)
    return nullptr;
  *lastShare = share->shareId();
  *seconds = copied ? (GetTickCount64() - copied) / 1000.0 : 0;
  return share;
}

CopiedShare::CopiedShare(PeerSession& session, const std::wstring& copyArguments,
                         const Helpers& helpers, uint32_t* lastShare)
    : copy_(helpers, copyArguments) {
  double seconds = 0;
  share_ = copy_.awaitShare(session, 120, lastShare, &seconds, &problem_);
}

CopiedShare::CopiedShare(PeerSession& session, const std::string& folder, const Helpers& helpers)
    : CopiedShare(session, copyArgumentsFor(folder, "hdrop"), helpers, &noShareBefore) {}

CopiedShare::~CopiedShare() {
  if (share_)
    share_->release();
}

std::wstring copyArgumentsFor(const std::string& folder, const std::string& formats) {
  // For formats "hdrop", a folder holding a.txt gives: --formats hdrop "...\\a.txt".
  return L"--formats " + wide(formats) + quotedTopEntries(folder);
}

CopyResult copyFiles(PeerSession& session, const SourceTree& tree, const std::string& sourceRoot,
                     const std::string& fetchDir, const std::string& formats,
                     const Helpers& helpers, uint32_t* lastShare) {
  Check check;
  check.names = copiedNames(tree);
  // Shared so that both callbacks, copied into std::function, use one FolderCheck.
  auto folder = std::make_shared<FolderCheck>(sourceRoot, tree, fetchDir);
  check.arrived = [folder] { return folder->sizesArrived(); };
  check.verify = [folder](std::string* problem) { return folder->verify(problem); };
  return copyAndSave(session, copyArgumentsFor(sourceRoot, formats), fetchDir, check, helpers,
                     lastShare);
}

CopyResult copyVirtualFiles(PeerSession& session, const testing_support::VirtualShape& shape,
                            const std::string& fetchDir, const Helpers& helpers,
                            uint32_t* lastShare) {
  std::vector<testing_support::VirtualEntry> tree = testing_support::virtualTree(shape);
  Check check;
  for (const testing_support::VirtualEntry& entry : tree)
    check.names.insert(entry.name);
  auto saved = [fetchDir](const testing_support::VirtualEntry& entry) {
    // Virtual names use '/', turned into '\\' for the saved path.
    std::string path = fetchDir + "\\" + entry.name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  };
  check.arrived = [tree, saved] {
    for (const testing_support::VirtualEntry& entry : tree)
      if (!entry.directory && fileSize(saved(entry)) != entry.size)
        return false;
    return true;
  };
  check.verify = [tree, saved](std::string* problem) {
    for (const testing_support::VirtualEntry& entry : tree) {
      if (!entry.directory && !holdsPattern(saved(entry), entry.name)) {
        *problem = "differs: " + entry.name;
        return false;
      }
    }
    return true;
  };
  return copyAndSave(session, L"--virtual " + wide(testing_support::formatShape(shape)), fetchDir,
                     check, helpers, lastShare);
}

} // namespace peer
