// Starting the stand-in viewer on entries of a book, in this process.
#include "win/BookScene.h"
#include "win/LedrowProcess.h"
#include "ledrow/app/win/ChildProcess.h"
#include "ledrow/app/win/MainWindow.h"
#include "ledrow/app/win/QuickLaunchDlg.h"
#include "ledrow/book/TreeLeaf.h"
#include "ledrow/data/FileOps.h"
#include "ledrow/data/PasswordObfuscation.h"
#include "plat/String.h"
#include "rdr/MemOutStream.h"
#include "testing/ModalHelper.h"
#include "testing/ReturnsWithin.h"
#include "testing/RecordingLogger.h"
#include "testing/WindowInput.h"

#include <gtest/gtest.h>

using namespace addrbook;
using namespace addrbook_test;
using testing_support::ModalHelper;
using testing_support::utf8;
using testing_support::wide;

namespace {

// Each test gets a BookScene, a MainWindow whose tree is already loaded, and a record file. The
// launched viewer is expected to write its command line and input into that file.
struct LaunchTest : testing::Test {
  BookScene scene;
  // Initialised from scene, so scene must stay declared above record and be constructed first.
  std::string record = scene.temp.file("record.txt");
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    // Set before any launch so the started viewer can find the record path in its environment.
    SetEnvironmentVariableW(L"KIV_VIEWER_RECORD", wide(record).c_str());
    scene.set(viewerPath, utf8(standinPath()).c_str());
    window.reset(new MainWindow(nullptr));
    // findEntry searches the loaded tree, so entry() works only after this call. Tests that add
    // files call loadTree again.
    window->dialog().loadTree();
  }
  // Cleared so that later tests in the same process do not write to this test's temporary file.
  void TearDown() override { SetEnvironmentVariableW(L"KIV_VIEWER_RECORD", nullptr); }

  TreeLeaf* entry(const char* name) { return findEntry(window->dialog(), name); }
  // Returns "" once LongWaitMs passes without a record, so a launch that never happens fails the
  // comparison instead of hanging.
  std::string launched() { return waitForRecord(record, testing_support::LongWaitMs); }
  // Ends in a space. Appending " -config" gives two spaces, as unprotected entries expect, while
  // "-console ..." gives one.
  std::string expectedStart() { return "command line: " + inQuotes(utf8(standinPath())) + " "; }
};

std::string hexOf(const ZeroingBytes& bytes) {
  // binToHex's buffer is adopted by a plat::String and copied into the std::string before that
  // temporary is destroyed.
  return plat::String::adopt(plat::binToHex({bytes.length(), bytes.data()})).c_str();
}

} // namespace

TEST_F(LaunchTest, PlainEntryStartsTheViewerOnItsFile) {
  window->dialog().launchEntry(entry("Alpha desk"));
  EXPECT_EQ(expectedStart() + " -config " + inQuotes(scene.path("Alpha desk.kiv")) +
                "\nstdin: none\nend of file: no\n",
            launched());
}

TEST_F(LaunchTest, ProtectedEntryHandsItsPasswordThroughTheViewersInput) {
  ModalHelper helper;
  helper.expect(L"Enter Master Password", [](HWND prompt) {
    // The first attempt uses a wrong guess and must be refused. Only then is the right master
    // password typed into control 1011.
    EXPECT_EQ(L"Incorrect password.", refusalOf(prompt, L"wrong guess"));
    SetDlgItemTextW(prompt, 1011, wide(Master).c_str());
    testing_support::clickButton(prompt, IDOK);
  });
  window->dialog().launchEntry(entry("Build farm"));
  ZeroingBytes password;
  obfuscatePassword(&password, "s3cret");
  EXPECT_EQ(expectedStart() + "-console -passwd - -config " +
                inQuotes(scene.path("Build farm.kiv")) + "\nstdin: " + hexOf(password) +
                "\nend of file: yes\n",
            launched());
  // Any dialog the helper did not expect is reported here.
  EXPECT_TRUE(helper.problems().empty());
}

TEST_F(LaunchTest, EmptyProtectedPasswordStillComesThroughAPipe) {
  // No password is written for this entry, yet it is still signed under Master.
  sample::writeEntry(scene.path("Nothing.kiv"), "empty.example", "nobody", nullptr, Master);
  window->dialog().loadTree();
  ModalHelper helper;
  helper.expect(L"Enter Master Password", [](HWND prompt) {
    SetDlgItemTextW(prompt, 1011, wide(Master).c_str());
    testing_support::clickButton(prompt, IDOK);
  });
  window->dialog().launchEntry(entry("Nothing"));
  std::string got = launched();
  EXPECT_NE(std::string::npos, got.find("-console -passwd - -config")) << got;
  // An empty stdin with end of file: yes means a pipe was opened and closed with nothing written.
  // Unprotected launches record none/no instead.
  EXPECT_NE(std::string::npos, got.find("\nstdin: \nend of file: yes\n")) << got;
}

// A protected entry that names a password file on this machine: the viewer
// gets the password the entry signed, not the file's.
TEST_F(LaunchTest, ProtectedEntryHandsItsSignedPasswordOverItsPasswordFile) {
  ZeroingBytes fromFile, signedPassword;
  obfuscatePassword(&fromFile, "fromfile");
  obfuscatePassword(&signedPassword, "s3cret");
  const std::string passwordFile = scene.temp.file("viewer.pw");
  FILE* file = openFile(passwordFile.c_str(), "wb");
  // The file holds different bytes from the signed password, so the expected hex shows which of
  // the two was used.
  fwrite(fromFile.data(), 1, fromFile.length(), file);
  fclose(file);
  EncryptedConfig filed;
  filed.setHost("filed.example");
  filed.passwordFile.setParam(passwordFile.c_str(), plat::PriorityUser);
  filed.setPassword("s3cret");
  filed.encrypt(Master);
  filed.saveToFile(scene.path("Filed.kiv").c_str(), true, false, nullptr);
  window->dialog().loadTree();
  ModalHelper helper;
  helper.expect(L"Enter Master Password", [](HWND prompt) {
    SetDlgItemTextW(prompt, 1011, wide(Master).c_str());
    testing_support::clickButton(prompt, IDOK);
  });
  window->dialog().launchEntry(entry("Filed"));
  EXPECT_EQ(expectedStart() + "-console -passwd - -config " + inQuotes(scene.path("Filed.kiv")) +
                "\nstdin: " + hexOf(signedPassword) + "\nend of file: yes\n",
            launched());
  EXPECT_TRUE(helper.problems().empty());
}

// Whether a viewer starts is known once the launch returns: the launcher
// logs each start before it is made.
TEST_F(LaunchTest, CancelledPromptLaunchesWithoutAndCorruptEntryNotAtAll) {
  RecordingLogger log;
  // Captures ViewerLauncher's lines. Since a line is logged before each start, an empty log means
  // no start was attempted.
  log.attach("ViewerLauncher:record:30");
  ModalHelper helper;
  // Cancelling the prompt still launches, only without -passwd: stdin none and end of file no.
  helper.expect(L"Enter Master Password", ModalHelper::dismiss);
  window->dialog().launchEntry(entry("Build farm"));
  EXPECT_TRUE(log.hasPrefix("ViewerLauncher: starting " + inQuotes(utf8(standinPath()))));
  EXPECT_EQ(expectedStart() + " -config " + inQuotes(scene.path("Build farm.kiv")) +
                "\nstdin: none\nend of file: no\n",
            launched());
  // Cleared so that the two empty-log checks below cover only the Stranger and Changed launches.
  log.clear();

  // Signed under another master password: it does not open with ours.
  sample::writeEntry(scene.path("Stranger.kiv"), "stranger.example", "x", "pw", "not ours");
  window->dialog().loadTree();
  std::wstring said;
  helper.expect(L"Enter Master Password", [](HWND prompt) {
    SetDlgItemTextW(prompt, 1011, wide(Master).c_str());
    testing_support::clickButton(prompt, IDOK);
  });
  helper.expect(L"", [&](HWND box) {
    said = testing_support::staticTexts(box);
    ModalHelper::dismiss(box);
  });
  window->dialog().launchEntry(entry("Stranger"));
  EXPECT_EQ(L"That address book entry appears to be corrupt.", said);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  // Ours, but changed after it was signed: the box says it could not be
  // verified, and its password goes nowhere.
  EncryptedConfig changed;
  changed.setHost("changed.example");
  changed.setPassword("pw");
  changed.encrypt(Master);
  // The host changes after encrypt, so the stored signature no longer matches the contents.
  changed.setHost("elsewhere.example");
  rdr::MemOutStream text;
  changed.write(text, true, false, nullptr);
  FILE* file = openFile(scene.path("Changed.kiv").c_str(), "wb");
  fwrite(text.data(), 1, text.length(), file);
  fclose(file);
  window->dialog().loadTree();
  said.clear();
  // Only the message box is expected here; no prompt handler is queued for this launch.
  helper.expect(L"", [&](HWND box) {
    said = testing_support::staticTexts(box);
    ModalHelper::dismiss(box);
  });
  window->dialog().launchEntry(entry("Changed"));
  EXPECT_EQ(wide(UnverifiedEntryText), said);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(LaunchTest, MissingViewerIsReported) {
  scene.set(viewerPath, scene.temp.file("missing.exe").c_str());
  std::wstring said;
  ModalHelper helper;
  helper.expect(L"", [&](HWND box) {
    said = testing_support::staticTexts(box);
    ModalHelper::dismiss(box);
  });
  window->dialog().launchEntry(entry("Alpha desk"));
  // find returning 0 means the message begins with this text. Detail after it may vary.
  EXPECT_EQ(0u, said.find(L"Unable to start Kiv Viewer: unable to launch process")) << utf8(said);
}

TEST_F(LaunchTest, BareProgramNameIsLookedForBesideThisProgram) {
  ChildProcess child("kivviewer.exe", "-x");
  std::wstring self(MAX_PATH, 0);
  // GetModuleFileNameW returns the number of characters written, and resize trims the unused
  // zeros.
  self.resize(GetModuleFileNameW(nullptr, &self[0], MAX_PATH));
  EXPECT_EQ(utf8(self.substr(0, self.find_last_of(L'\\'))) + "\\kivviewer.exe",
            child.applicationPath());
  EXPECT_STREQ("\"kivviewer.exe\" -x", child.commandLine().c_str());
  try {
    child.start(nullptr, false, nullptr, nullptr);
    ADD_FAILURE() << "started a program that is not there";
  } catch (const plat::SystemException& e) {
    // 24 is the length of "unable to launch process", so only that prefix is compared.
    EXPECT_EQ(0, strncmp("unable to launch process", e.str(), 24)) << e.str();
  }
}

// Through the popup: an entry's name in any case, or anything else for
// the viewer's own command line.
TEST_F(LaunchTest, QuickLaunchTakesNamesAndServers) {
  auto typeAndEnter = [](const wchar_t* text) {
    // Captures the text pointer, so it should point to a literal, which lives for the whole
    // program.
    return [text](HWND popup) {
      HWND combo = GetDlgItem(popup, 1012);
      SetWindowTextW((HWND)SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0), text);
      testing_support::clickButton(popup, IDOK);
    };
  };
  ModalHelper helper;
  helper.expect(L"", [&](HWND popup) {
    // A folder cannot be launched: the choice is undone and the popup stays.
    HWND combo = GetDlgItem(popup, 1012);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Selecting item 0 and notifying CBN_SELENDOK reproduces a user's choice. The popup must clear
    // the selection to -1.
    SendMessageW(popup, WM_COMMAND, MAKEWPARAM(1012, CBN_SELENDOK), (LPARAM)combo);
    EXPECT_EQ(-1, (int)SendMessageW(combo, CB_GETCURSEL, 0, 0));
    EXPECT_TRUE(IsWindowVisible(popup));
    typeAndEnter(L"ALPHA DESK")(popup);
  });
  window->quickLaunch().show(window->getHandle(), POINT{400, 400});
  EXPECT_NE(std::string::npos, launched().find(inQuotes(scene.path("Alpha desk.kiv"))));
  // Deleted so that the next launched() waits for a new record instead of reading this one.
  DeleteFileW(wide(record).c_str());

  helper.expect(L"", typeAndEnter(L"files.example:5901"));
  window->quickLaunch().show(window->getHandle(), POINT{400, 400});
  EXPECT_EQ(expectedStart() + "files.example:5901\nstdin: none\nend of file: no\n", launched());
  EXPECT_TRUE(helper.problems().empty());
}
