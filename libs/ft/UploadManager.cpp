/*
 * Keeps local shares as records keyed by share id, each with its files, a name index and the
 * connections it was advertised on. It drives each connection's listing through the due,
 * advertised and requested steps. File requests become per-connection uploads that are pumped
 * within the requester's byte limit, at most 65535 bytes a message, and end with an optional error
 * text and an end-of-file message. Withdrawals are queued per connection and written in its write
 * cycle; a write that returns false leaves the state as it was, so a later cycle tries again. The
 * lock guards shares, listings and withdrawals; renewUpload, uploadsPending and pumpUploads take
 * no lock.
 */
#include "ft/UploadManager.h"

#include "ft/Extension.h"
#include "ft/MsgWriter.h"
#include "ft/PartialShareEnum.h"
#include "plat/LogWriter.h"
#include "rdr/Exception.h"
#include "rdr/InStream.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace ft {

namespace {

plat::LogWriter vlog("UploadManager");

// Upload pausing and resuming: too frequent for the detail level.
const int LevelPausing = 101;

// One byte of the generator.
uint32_t randomByte() {
  // Only the low eight bits of each rand result are used.
  return (uint32_t)rand() & 0xFF;
}

// Seeds rand from the clock on the first call only, then joins four random bytes into an id; an
// all-zero result is drawn again, so the counter never starts at 0.
uint32_t firstShareId() {
  static bool seeded = false;
  if (!seeded) {
    srand((unsigned)time(nullptr));
    seeded = true;
  }
  uint32_t id;
  do {
    uint32_t first = randomByte();
    uint32_t second = randomByte();
    uint32_t third = randomByte();
    uint32_t fourth = randomByte();
    id = third << 24 | first << 16 | second << 8 | fourth;
  } while (id == 0);
  return id;
}

} // namespace

// Each manager starts its ids at a random point; currentShare 0 stands for no share.
UploadManager::UploadManager(Extension* extension_)
    : shareIdCounter(firstShareId()), extension(extension_), currentShare(0),
      listComplete_(true) {}

UploadManager::~UploadManager() {}

// Goes through the extension, which expects the connection to be known.
MsgWriter* UploadManager::writer(rfb::MsgHandler* connection) {
  return extension->msgWriter(connection);
}

// Looked up each time rather than kept, since dropConnection may erase the record while the share
// is still current.
UploadManager::ShareRecord* UploadManager::currentRecord() {
  auto it = history.find(currentShare);
  return it == history.end() ? nullptr : it->second.get();
}

// Shares

uint32_t UploadManager::newShare(uint32_t shareId, uint32_t flags) {
  // Example: a counter at 0xFFFFFFFF hands out 0xFFFFFFFF and wraps to 1, skipping 0. An id given
  // by the caller leaves the counter untouched.
  if (shareId == 0) {
    shareId = shareIdCounter;
    shareIdCounter = shareId == 0xFFFFFFFF ? 1 : shareId + 1;
  }
  plat::Lock l(lock);
  currentShare = shareId;
  // Records that no connection holds are dropped here, including the previous current share when
  // it was never advertised; records still advertised somewhere stay until they are released or
  // their connections go.
  for (auto it = history.begin(); it != history.end();) {
    if (it->second->connections.empty())
      it = history.erase(it);
    else
      ++it;
  }
  // An id already in history gets a fresh record, and its old files and connections go.
  history[shareId].reset(new ShareRecord);
  history[shareId]->flags = flags;
  // Pending listings belonged to the old share and are dropped; a connection gets a new listing
  // only through connectionReady.
  listings.clear();
  listComplete_ = false;
  return shareId;
}

void UploadManager::addFile(FileProxy* file) {
  // Until release, the unique_ptr frees the file on the early return and on a throw.
  std::unique_ptr<FileProxy> owned(file);
  plat::Lock l(lock);
  ShareRecord* record = currentRecord();
  if (!record) {
    // Without a current record (no newShare yet, or the share was abandoned or released by every
    // connection), the file is freed and not added.
    vlog.error("No current share to add %s to", file->name.c_str());
    return;
  }
  // In both or in neither: a file freed behind a name would be read when
  // the name is requested.
  record->entries.push_back(file);
  try {
    // For a duplicate name emplace changes nothing, so requests for that name get the earlier
    // file.
    record->byName.emplace(file->name.c_str(), file);
  } catch (...) {
    // The file leaves entries again before owned frees it, so neither container keeps a pointer to
    // freed memory.
    record->entries.pop_back();
    throw;
  }
  owned.release();
}

void UploadManager::abandonShare() {
  std::set<rfb::MsgHandler*> advertised;
  {
    plat::Lock l(lock);
    uint32_t abandoned = currentShare;
    auto record = history.find(abandoned);
    if (record != history.end()) {
      // The swap takes the advertised connections out before the record is erased, so they can
      // still be sent the withdrawal.
      advertised.swap(record->second->connections);
      // Its files go first: what follows may need the memory they held.
      history.erase(record);
    }
    // Half-done listings of the share go, so no connection is sent its entries or its end.
    for (auto it = listings.begin(); it != listings.end();) {
      if (it->second.shareId == abandoned)
        it = listings.erase(it);
      else
        ++it;
    }
    currentShare = 0;
    listComplete_ = true;
    for (rfb::MsgHandler* connection : advertised)
      withdrawals[connection].insert(abandoned);
  }
  // The write cycles are requested after the lock is released; each cycle sends the queued
  // withdrawal.
  for (rfb::MsgHandler* connection : advertised)
    extension->requestWriteCycle(connection);
}

void UploadManager::listComplete() {
  listComplete_ = true;
}

void UploadManager::connectionReady(rfb::MsgHandler* connection) {
  {
    plat::Lock l(lock);
    // operator[] makes the listing when it is missing; an existing one restarts from the
    // advertisement, whatever its step.
    Listing& listing = listings[connection];
    listing.state = AdvertisementDue;
    // With no current share (0), sendShareEntries finds no record, logs, and drops this listing.
    listing.shareId = currentShare;
    listing.relName = "";
    listing.depth = 0;
    listing.scanned = 0;
  }
  // Tries the advertisement at once; when the write returns false, the listing stays due for a
  // later cycle.
  sendShareEntries(connection);
}

bool UploadManager::shareRequested(rfb::MsgHandler* connection, uint32_t shareId,
                                   const char* relName, uint32_t depth) {
  plat::Lock l(lock);
  // Only the current share can be listed; an older share still in history is refused.
  if (shareId != currentShare) {
    vlog.warning("Request for share %i refused", (int)shareId);
    return false;
  }
  auto it = listings.find(connection);
  if (it == listings.end()) {
    vlog.error("Request from unknown connection");
    return false;
  }
  Listing& listing = it->second;
  // A request that comes before the advertisement is written, or during a listing, is refused.
  if (listing.state != Advertised) {
    vlog.error("Share request in unexpected state %i", (int)listing.state);
    return false;
  }
  listing.state = ListingRequested;
  listing.relName = relName ? relName : "";
  listing.depth = depth;
  // Each request lists from the first entry again, under its own relName and depth.
  listing.scanned = 0;
  return true;
}

bool UploadManager::listingPending(rfb::MsgHandler* connection) {
  plat::Lock l(lock);
  auto it = listings.find(connection);
  // A listing at Advertised waits for the other end's request, so it has nothing to write.
  if (it == listings.end() || it->second.state == Advertised)
    return false;
  // The advertisement is due until it is written.
  if (it->second.state == AdvertisementDue || listComplete_)
    return true;
  // With the list complete, the end message is still due, which is why the check above returns
  // true. Otherwise the list is still growing, and the listing is pending only while it has
  // unscanned files. Example: 10 entries, 10 scanned and an incomplete list give false until an
  // 11th file joins.
  auto record = history.find(it->second.shareId);
  size_t count = record == history.end() ? 0 : record->second->entries.size();
  return it->second.scanned < count;
}

void UploadManager::sendShareEntries(rfb::MsgHandler* connection) {
  plat::Lock l(lock);
  auto it = listings.find(connection);
  if (it == listings.end()) {
    vlog.error("Share uploaded or not pending");
    return;
  }
  Listing& listing = it->second;
  auto found = history.find(listing.shareId);
  if (found == history.end()) {
    // Released by every connection that had it: nothing left to offer.
    vlog.error("Share %lu is gone; not offered", (unsigned long)listing.shareId);
    // Erasing the listing stops listingPending from reporting it again.
    listings.erase(it);
    return;
  }
  ShareRecord* record = found->second.get();
  switch (listing.state) {
  case AdvertisementDue:
    // Code 0 advertises the share with its flags. On success the connection joins the record's
    // connections, which keeps the record through later pruning in newShare and makes a withdrawal
    // due if the share is abandoned.
    if (writer(connection)->writeShareCtrl(listing.shareId, 0, record->flags)) {
      listing.state = Advertised;
      record->connections.insert(connection);
    }
    break;
  case Advertised:
    vlog.error("File list not yet requested");
    break;
  case ListingRequested: {
    size_t count = record->entries.size();
    vlog.debug("Upload %i share entries (%smore pending)", (int)(count - listing.scanned),
               listComplete_ ? "no " : "");
    if (listing.scanned < count) {
      // A batch may cover only part of the list; position() reports how far it got, and the next
      // batch starts there.
      PartialShareEnum entries(record->entries, listing.scanned, listing.relName.c_str(),
                               listing.depth);
      writer(connection)->writeShareData(listing.shareId, entries);
      listing.scanned = entries.position();
    }
    // The end goes out only once the list is complete and every entry is scanned; after it the
    // listing returns to Advertised, ready for another request.
    if (listComplete_ && listing.scanned == count &&
        writer(connection)->writeShareDataEOF(listing.shareId))
      listing.state = Advertised;
    break;
  }
  }
}

// Callers hold the lock. Returns true only when the last connection left and the record was
// erased; an unknown id is logged and ignored.
bool UploadManager::dropConnection(rfb::MsgHandler* connection, uint32_t shareId) {
  auto it = history.find(shareId);
  if (it == history.end()) {
    vlog.debug("Ignoring unknown history sequence number %lu", (unsigned long)shareId);
    return false;
  }
  it->second->connections.erase(connection);
  if (!it->second->connections.empty())
    return false;
  history.erase(it);
  return true;
}

void UploadManager::withdrawShare(rfb::MsgHandler* connection, uint32_t shareId) {
  {
    plat::Lock l(lock);
    // The withdrawal is queued even when the record was already gone.
    dropConnection(connection, shareId);
    listings.erase(connection);
    withdrawals[connection].insert(shareId);
  }
  sendWithdrawals(connection);
}

bool UploadManager::withdrawalsPending(rfb::MsgHandler* connection) {
  plat::Lock l(lock);
  auto it = withdrawals.find(connection);
  return it != withdrawals.end() && !it->second.empty();
}

void UploadManager::sendWithdrawals(rfb::MsgHandler* connection) {
  plat::Lock l(lock);
  auto it = withdrawals.find(connection);
  if (it == withdrawals.end()) {
    vlog.error("Share withdrawal not pending");
    return;
  }
  std::set<uint32_t>& due = it->second;
  // Ids go out in ascending order with code 1. The first write that returns false stops the loop
  // and leaves that id and the rest queued for a later cycle.
  while (!due.empty()) {
    if (!writer(connection)->writeShareCtrl(*due.begin(), 1, 0))
      break;
    due.erase(due.begin());
  }
  // The entry goes once it is empty, so withdrawalsPending reports false for this connection.
  if (due.empty())
    withdrawals.erase(it);
}

bool UploadManager::releaseShare(rfb::MsgHandler* connection, uint32_t shareId) {
  plat::Lock l(lock);
  return dropConnection(connection, shareId);
}

void UploadManager::connectionGone(rfb::MsgHandler* connection) {
  plat::Lock l(lock);
  // Ids are copied first because dropConnection may erase records from history while it is being
  // walked.
  std::vector<uint32_t> ids;
  for (auto& entry : history)
    ids.push_back(entry.first);
  for (uint32_t id : ids)
    dropConnection(connection, id);
  listings.erase(connection);
  // A later connection at the same address must not inherit them.
  withdrawals.erase(connection);
}

// Uploads

UploadManager::Upload* UploadManager::findUpload(rfb::MsgHandler* connection,
                                                 const FileId& fileId) {
  // A linear search; fileRequested keeps the ids unique per connection by replacing a repeated
  // one.
  auto it = uploads.find(connection);
  if (it == uploads.end())
    return nullptr;
  for (auto& upload : it->second) {
    if (upload->fileId == fileId)
      return upload.get();
  }
  return nullptr;
}

int UploadManager::openUploads(rfb::MsgHandler* connection) {
  auto it = uploads.find(connection);
  int open = 0;
  if (it != uploads.end()) {
    // Failed uploads have no source and are not counted, so error replies never use up the bound.
    for (auto& upload : it->second)
      open += upload->source != nullptr;
  }
  return open;
}

void UploadManager::addFailedUpload(rfb::MsgHandler* connection, const char* path,
                                    const FileId& fileId, const char* error) {
  std::unique_ptr<Upload> upload(new Upload);
  upload->path = path;
  upload->fileId = fileId;
  // A zero position, limit and end make the pump skip data and send the error text, then the end
  // of the file.
  upload->position = upload->limit = upload->start = upload->end = upload->size = 0;
  upload->error = error;
  upload->paused = false;
  upload->compression = -1;
  uploads[connection].push_back(std::move(upload));
}

bool UploadManager::fileRequested(rfb::MsgHandler* connection, const char* path,
                                  const FileId& fileId, uint64_t upTo, uint64_t start,
                                  uint64_t end, uint8_t flags) {
  plat::Lock l(lock);
  // One id, one upload: a repeated request replaces the running one.
  if (Upload* running = findUpload(connection, fileId)) {
    vlog.info("Replacing upload of %s", running->path.c_str());
    finishUpload(connection, running);
  }
  if (start > end) {
    // No byte of such a range could ever be sent, nor its end reached.
    char error[96];
    snprintf(error, sizeof(error), "Bad byte range: start %llu beyond end %llu",
             (unsigned long long)start, (unsigned long long)end);
    vlog.error("%s: %s", path, error);
    addFailedUpload(connection, path, fileId, error);
    return false;
  }

  // Requests that are never given room (a zero window) would stay open
  // for ever: without a bound, each holding its buffer and handles.
  if (openUploads(connection) >= MaxOpenUploads) {
    char error[96];
    snprintf(error, sizeof(error), "Too many files requested at once (%d at most)",
             MaxOpenUploads);
    vlog.info("%s: %s", path, error);
    addFailedUpload(connection, path, fileId, error);
    return false;
  }

  FileProxy* file = nullptr;
  // The file is looked up in the share named by the file id, which may be any share still in
  // history, not only the current one.
  auto record = history.find(fileId.shareId);
  if (record != history.end()) {
    auto named = record->second->byName.find(path);
    if (named != record->second->byName.end())
      file = named->second;
  }
  if (!file) {
    addFailedUpload(connection, path, fileId, (std::string("File not shared: ") + path).c_str());
    return false;
  }

  vlog.debug("Request received for file %s", path);
  std::unique_ptr<rdr::InStream> source;
  try {
    // If open throws, its message becomes the upload's error text.
    source.reset(file->open(start, connection, extension));
  } catch (plat::Exception& e) {
    vlog.error("%s", e.str());
    addFailedUpload(connection, path, fileId, e.str());
    return false;
  }
  std::unique_ptr<Upload> upload(new Upload);
  upload->path = path;
  upload->source = std::move(source);
  upload->fileId = fileId;
  upload->position = start;
  // Example: upTo 4096 and end 1000000 give a limit of 4096; later renewals can raise it as far as
  // end.
  upload->limit = upTo < end ? upTo : end;
  upload->start = start;
  upload->end = end;
  upload->size = file->size;
  upload->paused = false;
  // Bit 0 of flags leaves the choice to a probe of the first data; without it the data go plain.
  upload->compression = flags & 1 ? -1 : 0;
  uploads[connection].push_back(std::move(upload));
  return true;
}

void UploadManager::renewUpload(rfb::MsgHandler* connection, const FileId& fileId,
                                uint64_t upTo) {
  Upload* upload = findUpload(connection, fileId);
  if (!upload) {
    vlog.debug("Renewal request for non-existent upload");
    return;
  }
  // A lower limit is still taken; the pump then finds no window and waits.
  if (upTo < upload->position)
    vlog.error("upTo decreased but already sent too much");
  upload->limit = upTo < upload->end ? upTo : upload->end;
}

bool UploadManager::uploadsPending(rfb::MsgHandler* connection) {
  auto it = uploads.find(connection);
  if (it == uploads.end())
    return false;
  for (auto& upload : it->second) {
    // An upload without a source, or with an error text, is due at once, because its error or its
    // end must be written.
    if (!upload->source || !upload->error.isNull())
      return true;
    // The pause state only changes what is logged. Example: position 4096, limit 4096 and end
    // 10000 pause the upload until a renewal raises the limit.
    if (!upload->paused && upload->position == upload->limit &&
        upload->position != upload->end) {
      vlog.write(LevelPausing, "upload paused");
      upload->paused = true;
    }
    if (upload->paused && upload->position < upload->limit) {
      vlog.write(LevelPausing, "upload resuming (%i)", (int)(upload->limit - upload->position));
      upload->paused = false;
    }
    // Pending when its end of file is due or its window has room.
    if (upload->position == upload->end || upload->position < upload->limit)
      return true;
  }
  return false;
}

bool UploadManager::pumpUploads(rfb::MsgHandler* connection) {
  auto list = uploads.find(connection);
  if (list == uploads.end())
    return false;
  for (auto it = list->second.begin(); it != list->second.end();) {
    // The iterator moves on before the pump, which may finish and free this upload.
    Upload* upload = (it++)->get();
    // An upload at its end is pumped until its end of file is out, also
    // when the end coincides with the limit.
    if (upload->source && upload->error.isNull() && upload->position >= upload->limit &&
        upload->position != upload->end)
      continue;
    // Returns after the first upload that wrote, so one call writes for at most one upload.
    if (pumpUpload(connection, upload))
      return true;
    // The pump may have finished the last upload, and the list with it.
    if (!uploads.count(connection))
      break;
  }
  return false;
}

bool UploadManager::pumpUpload(rfb::MsgHandler* connection, Upload* upload) {
  MsgWriter* out = writer(connection);
  bool wrote = false;
  // Example: position 0 and limit 200000 allow 65535 bytes; a limit of 1000 allows 1000; a
  // position at or past the limit allows 0, so no data are sent.
  uint64_t window = upload->position < upload->limit ? upload->limit - upload->position : 0;
  int maxLen = window < 65535 ? (int)window : 65535;
  if (maxLen > 0 && upload->source && upload->error.isNull()) {
    rdr::InStream& source = *upload->source;
    try {
      // Compression is decided once, before the first data are written, and is then kept.
      if (upload->compression == -1)
        decideCompression(upload, maxLen);
      int consumed = out->writeFileData(upload->fileId, source, maxLen, upload->compression == 1);
      upload->position += consumed;
      wrote = consumed > 0;
    } catch (rdr::EndOfStream&) {
      // The shortfall is measured against the smaller of the requested end and the listed size.
      // Without a shortfall, end and limit shrink to position, so the end of file goes out in this
      // same call.
      uint64_t listedEnd = upload->end < upload->size ? upload->end : upload->size;
      if (upload->position < listedEnd) {
        // The file shrank since it was listed: sent as it is, the other
        // end would keep it as complete.
        char error[96];
        snprintf(error, sizeof(error), "File ended after %llu of its %llu bytes",
                 (unsigned long long)upload->position, (unsigned long long)upload->size);
        vlog.error("%s: %s", upload->path.c_str(), error);
        upload->error = error;
      } else {
        // The request reached beyond the file.
        upload->limit = upload->end = upload->position;
      }
    } catch (plat::Exception& e) {
      if (out->isShut())
        throw; // the connection's failure, not the file's
      vlog.error("file read/network write failed: %s", e.str());
      upload->error = e.str();
    }
  }

  bool attempted = false;
  bool lastWritten = false;
  if (!upload->error.isNull()) {
    attempted = true;
    try {
      // A false return keeps the error text for a later pump.
      lastWritten = out->writeFileError(upload->fileId, upload->error.c_str());
    } catch (plat::Exception& e) {
      vlog.error("writeFileError failed: %s", e.str());
      finishUpload(connection, upload);
      return wrote;
    }
    if (lastWritten) {
      wrote = true;
      // Sent once; what may remain to send is the end of the file.
      upload->error = plat::String();
    }
  }
  // An error text still unsent holds the end of the file back: alone, the
  // end would make the other end keep a failed file as a complete one.
  if (upload->error.isNull() && (!upload->source || upload->position == upload->end)) {
    attempted = true;
    try {
      lastWritten = out->writeFileEOF(upload->fileId);
    } catch (plat::Exception& e) {
      vlog.error("writeFileEOF failed: %s", e.str());
      finishUpload(connection, upload);
      return wrote;
    }
    wrote |= lastWritten;
  }
  // The upload ends once its last due message was written: the end of file, or the error text when
  // a source stopped short of its end. A false return keeps the upload for a later pump.
  if (attempted && lastWritten)
    finishUpload(connection, upload);
  return wrote;
}

void UploadManager::decideCompression(Upload* upload, int maxLen) {
  rdr::InStream& source = *upload->source;
  // The probe looks at buffered bytes without consuming them; when none are buffered, one
  // check(false, 1) is made to get some.
  int buffered = source.avail();
  if (buffered == 0 && source.check(false, 1))
    buffered = source.avail();
  if (buffered == 0) {
    // With nothing to sample, the upload goes plain.
    upload->compression = 0;
    return;
  }
  // Example: 300 buffered bytes and a maxLen of 65535 give a 300-byte sample; a full buffer gives
  // 1024.
  int sample = buffered < maxLen ? buffered : maxLen;
  if (sample > 1024)
    sample = 1024;
  upload->compression = MsgWriter::compressesWell(source.getptr(), sample) ? 1 : 0;
}

bool UploadManager::stopUpload(rfb::MsgHandler* connection, const FileId& fileId) {
  Upload* upload = findUpload(connection, fileId);
  if (!upload)
    return false;
  vlog.info("Aborting upload");
  finishUpload(connection, upload);
  return true;
}

void UploadManager::stopAllUploads(rfb::MsgHandler* connection) {
  auto it = uploads.find(connection);
  // finishUpload erases the map entry after the last upload, so the loop looks the connection up
  // again each time.
  while (it != uploads.end()) {
    finishUpload(connection, it->second.front().get());
    it = uploads.find(connection);
  }
}

void UploadManager::finishUpload(rfb::MsgHandler* connection, Upload* upload) {
  auto it = uploads.find(connection);
  if (it == uploads.end())
    return;
  // This frees the upload, and the pointer must not be used afterwards.
  it->second.remove_if([upload](const std::unique_ptr<Upload>& u) { return u.get() == upload; });
  // An empty list leaves the map, which pumpUploads and stopAllUploads check for.
  if (it->second.empty())
    uploads.erase(it);
}

} // namespace ft
