/*
 * Drives ferrin's "Send files" path end to end from the peer side and reports it as a SendResult.
 * sendFiles lists the top level of the source folder, then Sender wakes ferrin's file-transfer
 * dialog through a named event and drives the chooser on that dialog's thread with a ModalHelper.
 * After each choice it waits for the new share, saves it into the fetch folder with a
 * ShareDownloader, and counts it. The first send takes all top-level files at once, then each
 * folder is sent with its whole tree. Once FolderCheck accepts the fetch folder, it checks that
 * closing only hides the dialog.
 */
#include "SendRoad.h"

#include "FerrinDialog.h"
#include "FolderCheck.h"

#include "ferrin/upload/win/FileProxyWin32File.h"
#include "ferrin/win/FerrinResources.h"
#include "ft/ShareProxy.h"
#include "ft/win/ShareDownloader.h"
#include "os/EventName.h"
#include "os/win/DirIterator.h"
#include "plat/win/Unicode.h"
#include "testing/ModalHelper.h"
#include "testing/TempDir.h"
#include "testing/WindowInput.h"

#include <windows.h>

namespace peer {

namespace {

using testing_support::clickButton;
using testing_support::findDescendant;
using testing_support::ModalHelper;
using testing_support::windowText;
using testing_support::wide;

const wchar_t* const ChooserTitle = L"Send Files";
// ferrin's message boxes carry its name.
const wchar_t* const BoxTitle = L"Ostrel File Transfer";
const int NameBox = 0x47c; // the open-file dialog's cmb13
const int UseEntireFolder = 1010;

// Polls every 25 ms and checks once more after the time is spent, so a 5000 ms wait makes at most
// 201 checks.
bool waitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 25) {
    if (done())
      return true;
    Sleep(25);
  }
  return done();
}

// Types into the chooser's name box, in ferrin's process, and presses
// Open; a folder typed there is opened, and the box emptied.
bool enter(HWND frame, const std::wstring& text, bool opensFolder) {
  HWND box = findDescendant(frame, NameBox);
  if (!box)
    return false;
  // The text goes into a box owned by ferrin's process; giving up after 5 s on a hung window keeps
  // this tool from blocking for good.
  SendMessageTimeoutW(box, WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000, nullptr);
  clickButton(frame, IDOK);
  // The chooser empties the box once it has opened a typed folder, so the empty box is the sign to
  // go on; a file choice returns right after the click.
  return !opensFolder || waitFor([&] { return windowText(box).empty(); }, 5000);
}

// What the peer's downloader reports of the share being saved.
struct Saving : ft::ShareDownloader::SDCallback {
  typedef ft::ShareDownloader::DownloadId Id;
  void downloadStarted(const Id&, const std::set<std::string>&) override {}
  void setRootDir(const Id&, const char*) override {}
  void fileStarting(const Id&, const char*) override {}
  void setIconPath(const Id&, const char*) override {}
  void downloadFailed(const Id&, const char* message, bool) override { failure = message; }
  void showError(const char* message) override { failure = message; }
  void progress(const Id&, uint64_t, uint64_t, uint32_t, uint32_t) override {}
  void downloadComplete(const Id&) override { complete = true; }
  bool complete = false;
  std::string failure;
};

class Sender {
public:
  Sender(PeerSession& session, const std::string& fetchDir, int timeout, SendResult* result)
      : session_(session), fetchDir_(fetchDir), timeout_(timeout), result_(result) {}

  bool showDialog() {
    os::EventName name("user.SendFilesToViewers", false);
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, wide(name.str()).c_str());
    if (!event) {
      result_->problem = "ferrin has no SendFilesToViewers event";
      return false;
    }
    SetEvent(event);
    CloseHandle(event);
    // The wait keeps serving the connection while it polls; dialog_ found here is the window every
    // later step works on.
    return session_.serveUntil(
        [&] {
          dialog_ = ferrinDialog(session_.ferrinProcessId());
          return dialog_ && IsWindowVisible(dialog_);
        },
        30, "the file-transfer dialog", &result_->problem);
  }

  // "Send files...", a choice in the chooser, and the share that follows
  // saved into the fetch folder.
  bool send(const std::function<bool(HWND)>& choose, bool wholeFolder) {
    {
      // The helper watches the thread that owns ferrin's dialog. Its block ends before the share
      // is awaited, so its destructor has joined its thread by then.
      ModalHelper helper(GetWindowThreadProcessId(dialog_, nullptr), 20000);
      bool chosen = false;
      helper.expect(ChooserTitle, [&](HWND frame) { chosen = choose(frame); });
      // Choosing a whole folder raises a message box titled with ferrin's name, which gets Yes.
      if (wholeFolder)
        helper.expect(BoxTitle, [](HWND box) { PostMessageW(box, WM_COMMAND, IDYES, 0); });
      // Both steps are queued before the click, so the helper is ready when the chooser opens.
      clickButton(dialog_, IDC_FT_SENDFILES);
      if (!session_.serveUntil([&] { return helper.done(); }, 60, "the chooser",
                               &result_->problem))
        return false;
      // The first problem alone is reported.
      for (const std::string& problem : helper.problems()) {
        result_->problem = "chooser: " + problem;
        return false;
      }
      if (!chosen) {
        result_->problem = "the chooser could not be driven";
        return false;
      }
    }
    ft::ShareProxy* share = nullptr;
    bool offered = session_.serveUntil(
        [&] {
          share = session_.currentShare();
          // Only a folder-saving share whose id differs from the last one saved counts. Otherwise
          // the share saved by the previous send would match again.
          if (share && share->flags() == SaveIntoFolder && share->shareId() != lastShare_)
            return true;
          // Each poll takes a reference, so a share that does not match is given back at once.
          if (share)
            share->release();
          share = nullptr;
          return false;
        },
        60, "ferrin's share of the chosen files", &result_->problem);
    if (!offered)
      return false;
    lastShare_ = share->shareId();
    Saving saving;
    ft::ShareDownloader downloader;
    downloader.setCallback(&saving);
    downloader.download(share, fetchDir_.c_str());
    // Once the download has the share, the reference taken in the poll is given back.
    share->release();
    bool saved = session_.serveUntil([&] { return saving.complete || !saving.failure.empty(); },
                                     timeout_, "the chosen files", &result_->problem);
    // The wait also ends on a failure, so a finished wait still has to check that failure was
    // never set.
    if (saved && !saving.failure.empty()) {
      result_->problem = "saving the chosen files: " + saving.failure;
      return false;
    }
    result_->shares++;
    return saved;
  }

  // Close only hides the dialog; the next download shows it again.
  bool closeAndDownload(const std::string& file) {
    PostMessageW(dialog_, WM_CLOSE, 0, 0);
    // The dialog must go invisible and yet still exist for Close to count as hiding it.
    if (!session_.serveUntil([&] { return !IsWindowVisible(dialog_); }, 10, "Close to hide",
                             &result_->problem))
      return false;
    if (!IsWindow(dialog_)) {
      result_->problem = "Close ended the dialog";
      return false;
    }
    // The peer offers one file, ownership passing to offer; this download must bring the hidden
    // dialog back.
    session_.offer({new ft::FileProxyWin32File(wide(file).c_str(), L"again.txt")}, SaveIntoFolder);
    return session_.serveUntil([&] { return IsWindowVisible(dialog_) != FALSE; }, 30,
                               "a download to show the dialog again", &result_->problem);
  }

private:
  PeerSession& session_;
  std::string fetchDir_;
  int timeout_;
  SendResult* result_;
  HWND dialog_ = nullptr;
  uint32_t lastShare_ = 0;
};

} // namespace

SendResult sendFiles(PeerSession& session, const SourceTree& tree, const std::string& sourceRoot,
                     const std::string& fetchDir, int timeout) {
  SendResult result;
  // Top-level file names gather into one quoted, space-separated line: with a.txt and b.txt it
  // reads "a.txt" "b.txt" followed by a space, and each folder is kept aside.
  std::wstring files;
  std::vector<std::string> folders;
  os::DirIterator top(sourceRoot.c_str(), "*");
  while (top.next()) {
    if (top.isDirectory())
      folders.push_back(top.fullPath());
    else
      files += L"\"" + wide(top.name()) + L"\" ";
  }
  Sender sender(session, fetchDir, timeout, &result);
  if (!sender.showDialog())
    return result;
  // The files at the top, chosen together.
  if (!sender.send([&](HWND frame) { return enter(frame, wide(sourceRoot), true) &&
                                            enter(frame, files, false); },
                   false))
    return result;
  // Each folder with its whole tree.
  for (const std::string& folder : folders) {
    bool sent = sender.send(
        [&](HWND frame) {
          if (!enter(frame, wide(folder), true))
            return false;
          HWND button = findDescendant(frame, UseEntireFolder);
          if (!button)
            return false;
          // The click goes through the button's parent, which is the window that gets its command.
          clickButton(GetParent(button), UseEntireFolder);
          return true;
        },
        true);
    if (!sent)
      return result;
  }
  // The fetch folder is checked only after every share has been saved. The reshow check then runs
  // only when the tree lists files, using the first one.
  FolderCheck check(sourceRoot, tree, fetchDir);
  result.ok = check.verifySettled(&result.problem);
  if (result.ok && !tree.files().empty())
    result.ok = sender.closeAndDownload(sourceRoot + "\\" + tree.files().front().relativePath);
  return result;
}

} // namespace peer
