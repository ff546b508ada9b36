#include "EmptyShareRoad.h"

#include "FolderCheck.h"

#include "ft/FileAttributes.h"
#include "ft/FileProxy.h"
#include "rdr/BufferedInStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace peer {

namespace {

// The data the peer holds back: a reader that comes to the hold hands out
// nothing more until the road lets go.
struct Hold {
  bool reached = false; // a reader stood at the hold
  bool letGo = false;
};

// The file's own reader up to the hold, and after it once let go. Held, it
// says "would block" as a reader whose data has not come does; the road
// wakes the upload when it lets go.
class HeldInStream : public rdr::BufferedInStream {
public:
  HeldInStream(rdr::InStream* file, uint64_t offset, uint64_t holdAt, std::shared_ptr<Hold> hold)
      : rdr::BufferedInStream(65536), file(file), at(offset), holdAt(holdAt),
        hold(std::move(hold)) {}

protected:
  int readData(uint8_t* buffer, int length) override {
    if (!hold->letGo) {
      if (at >= holdAt) {
        hold->reached = true;
        return 0;
      }
      length = (int)std::min<uint64_t>(length, holdAt - at);
    }
    // The file's reader wakes the upload itself when its read completes.
    if (!file->check(false, 1)) return 0;
    int n = std::min(length, file->avail());
    memcpy(buffer, file->getptr(), n);
    file->skip(n);
    file->checkpoint();
    at += n;
    return n;
  }

private:
  std::unique_ptr<rdr::InStream> file;
  uint64_t at;
  uint64_t holdAt;
  std::shared_ptr<Hold> hold;
};

// The entry of a file of the share whose second half is held.
class HeldFile : public ft::FileProxy {
public:
  HeldFile(ft::FileProxy* file, std::shared_ptr<Hold> hold)
      : ft::FileProxy(file->name.c_str(), file->flags, file->size, file->ctime, file->atime,
                      file->mtime),
        file(file), hold(std::move(hold)) {
    for (const ft::FileAttributes* block : file->attributes)
      attributes.push_back(block->clone());
  }

  rdr::InStream* open(uint64_t offset, rfb::MsgHandler* connection, ft::Extension* owner) override {
    return new HeldInStream(file->open(offset, connection, owner), offset, size / 2, hold);
  }

private:
  std::unique_ptr<ft::FileProxy> file;
  std::shared_ptr<Hold> hold;
};

// The tree's entries, its largest file held.
std::vector<ft::FileProxy*> withLargestHeld(const SourceTree& tree, std::shared_ptr<Hold> hold) {
  std::vector<ft::FileProxy*> entries = tree.shareEntries();
  auto largest =
      std::max_element(entries.begin(), entries.end(),
                       [](ft::FileProxy* a, ft::FileProxy* b) { return a->size < b->size; });
  *largest = new HeldFile(*largest, std::move(hold));
  return entries;
}

} // namespace

FetchResult fetchWithEmptyShareMidway(PeerSession& session, const SourceTree& tree,
                                      const std::string& sourceRoot, const std::string& fetchDir,
                                      int timeout) {
  FetchResult result;
  PeerExtension& peer = session.extension();
  auto hold = std::make_shared<Hold>();
  uint32_t first = session.offer(withLargestHeld(tree, hold), SaveIntoFolder);
  if (!session.serveUntil([&] { return hold->reached; }, timeout,
                          "the first share's download to reach the half the peer holds back",
                          &result.problem))
    return result;
  uint32_t empty = session.offer({}, SaveIntoFolder);
  // ferrin lets both go: the empty one at once, the first once it is saved,
  // which it cannot be while the peer holds back its data.
  if (!session.serveUntil([&] { return peer.hasReleased(empty); }, timeout,
                          "the empty share to be released while the first share's data is held",
                          &result.problem))
    return result;
  if (peer.hasReleased(first)) {
    result.problem = "ferrin let the first share go before the empty one, with half of its "
                     "largest file still held back by the peer";
    return result;
  }
  hold->letGo = true;
  session.extension().scheduleWriteMsg(session.connection());
  if (!session.serveUntil([&] { return peer.hasReleased(first); }, timeout,
                          "the first share to be saved", &result.problem))
    return result;
  FolderCheck check(sourceRoot, tree, fetchDir);
  result.ok = check.verifySettled(&result.problem);
  return result;
}

} // namespace peer
