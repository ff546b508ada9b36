/*
 * Upgrades and reprotects book entries. Each one is worked on as a copy of its leaf's
 * EncryptedConfig, and a copy is assigned back to its leaf only after it has been saved or
 * committed, so a failed entry leaves the tree as it was. Failures collects errors that do not
 * stop the loop, logs each one and keeps the first for the final message. reprotectEntries writes
 * every new file first, then calls beforeReplacing, and only then commits the files one by one.
 */
#include "ledrow/book/Reprotect.h"
#include "ledrow/book/TreeLeaf.h"
#include "ledrow/data/ProtectedString.h"
#include "ledrow/data/SafeSaveFile.h"
#include "plat/LogWriter.h"

#include <string>

namespace addrbook {

static plat::LogWriter vlog("Reprotect");

namespace {

// Failures that do not stop the rest, reported at the end.
struct Failures {
  int count = 0;
  std::string first;
  void add(const char* path, const char* reason) {
    vlog.error("%s: %s", path, reason);
    // The post-increment makes only the first failure's text get kept.
    if (count++ == 0)
      first = std::string(path) + ": " + reason;
  }
};

// A copy of the leaf's entry opened with password, or null.
std::unique_ptr<EncryptedConfig> openedCopy(const TreeLeaf* leaf, const char* password) {
  // Unreadable or unprotected leaves give null without trying the password.
  if (!leaf->isReadable() || !leaf->isProtected())
    return nullptr;
  auto copy = std::make_unique<EncryptedConfig>();
  *copy = leaf->config();
  // A copy that fails to decrypt is discarded, so the leaf is never touched by a failed attempt.
  return copy->decrypt(password) ? std::move(copy) : nullptr;
}

} // namespace

bool needsUpgrade(const EncryptedConfig& entry, const char* verifier) {
  if (entry.hasEncryptedPassword())
    return true;
  // A non-null result means the verifier opens with the empty password, so an entry signed with it
  // is already current.
  if (!entry.hasSignature() || decryptString(verifier, "").c_str())
    return false;
  EncryptedConfig copy;
  copy = entry;
  // The decrypt is tried on a copy, so the check never changes entry.
  return copy.decrypt("");
}

int upgradeEntries(const std::vector<TreeLeaf*>& entries, const char* master,
                   std::string* failed) {
  int upgraded = 0;
  Failures failures;
  for (TreeLeaf* leaf : entries) {
    std::unique_ptr<EncryptedConfig> copy = openedCopy(leaf, master);
    // The master password is tried first, and the empty password only if it fails.
    if (!copy)
      copy = openedCopy(leaf, "");
    if (!copy)
      continue;
    try {
      copy->encrypt(master);
      copy->save();
    } catch (const plat::Exception& e) {
      failures.add(leaf->getPath(), e.str());
      continue;
    }
    // Reached only after save succeeded.
    leaf->config() = *copy;
    upgraded++;
  }
  // Cleared first, so the caller sees an empty string when nothing failed. With 3 failures the
  // text reads "Unable to upgrade 3 of the entries, the first <path>: <reason>".
  failed->clear();
  if (failures.count == 1)
    *failed = "Unable to upgrade an entry: " + failures.first;
  else if (failures.count)
    *failed = "Unable to upgrade " + std::to_string(failures.count) + " of the entries, the first " +
              failures.first;
  return upgraded;
}

EntriesInTheWay::EntriesInTheWay(std::vector<std::string> refused)
    : entries(std::move(refused)) {
  // openEntries throws this only with a non-empty list, so front() always has an entry.
  if (entries.size() == 1)
    appendf("An entry cannot be protected anew as it stands: %s", entries.front().c_str());
  else
    appendf("%d entries cannot be protected anew as they stand, the first %s",
            (int)entries.size(), entries.front().c_str());
}

std::vector<OpenedEntry> openEntries(const std::vector<TreeLeaf*>& entries, const char* password) {
  std::vector<OpenedEntry> opened;
  std::vector<std::string> refused;
  for (TreeLeaf* leaf : entries) {
    std::unique_ptr<EncryptedConfig> copy = openedCopy(leaf, password);
    if (!copy)
      continue;
    // An entry that cannot be signed is still opened and kept, so that every refusal is named at
    // once.
    std::string why = copy->signingRefusal().why;
    if (!why.empty())
      refused.push_back(std::string(leaf->getPath()) + ": " + why);
    opened.push_back(OpenedEntry{leaf, std::move(copy)});
  }
  if (!refused.empty())
    throw EntriesInTheWay(std::move(refused));
  return opened;
}

int reprotectEntries(std::vector<OpenedEntry>& opened, const char* newPassword,
                     const std::function<void()>& beforeReplacing) {
  // Their destructors take unused files away.
  std::vector<std::unique_ptr<SafeSaveFile>> files;
  for (OpenedEntry& o : opened) {
    try {
      // A throw here or in writeBeside stops before beforeReplacing. The leaves keep their
      // configs, and only the in-memory copies are changed.
      o.entry->encrypt(newPassword);
      files.push_back(std::make_unique<SafeSaveFile>());
      o.entry->writeBeside(*files.back(), o.leaf->getPath(), true, false, nullptr);
    } catch (const plat::Exception& e) {
      throw plat::ExceptionFmt("Unable to protect %s with the new master password: %s",
                               o.leaf->getPath(), e.str());
    }
  }
  // If this throws, no file is committed.
  beforeReplacing();

  Failures failures;
  // files[i] belongs to opened[i]: each pass of the first loop pushes exactly one file, and any
  // throw leaves the function before this loop.
  for (size_t i = 0; i < opened.size(); i++) {
    try {
      files[i]->commit();
      // A leaf's config changes only after its file is committed, so the tree matches the disk.
      opened[i].leaf->config() = *opened[i].entry;
    } catch (const plat::Exception& e) {
      failures.add(opened[i].leaf->getPath(), e.str());
    }
  }
  if (failures.count == 1)
    throw plat::ExceptionFmt("An entry still opens with the old master password: %s",
                             failures.first.c_str());
  if (failures.count)
    throw plat::ExceptionFmt("%d of the entries still open with the old master password, the "
                             "first %s",
                             failures.count, failures.first.c_str());
  // With no throw, every opened entry was committed.
  return (int)opened.size();
}

} // namespace addrbook
