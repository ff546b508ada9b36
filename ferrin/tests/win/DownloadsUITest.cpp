// The downloads window under the virtual display, driven by messages:
// rows, their heights and places at the screen's resolution (this program
// also runs at 144 DPI), scrolling, the keys, the action buttons, the help
// text of the empty list; then fed by the model through its proxies.
#include "ferrin/win/DownloadsDialogProxy.h"
#include "ferrin/win/DownloadsUI.h"
#include "ferrin/win/DownloadsUIIconThread.h"
#include "ferrin/win/DownloadsUIItem.h"
#include "plat/TimerManager.h"
#include "plat/win/AppInit.h"
#include "plat/win/EventManager.h"
#include "testing/EventPump.h"
#include "testing/ModalHelper.h"
#include "testing/ReturnsWithin.h"
#include "testing/TempDir.h"
#include "testing/WindowInput.h"
#include "win/Placement.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using ft::DownloadsDialog;
using ft::DownloadsUI;
using namespace testing_support;

namespace {

using ferrin_test::placeOf;
using ferrin_test::px;

typedef DownloadsDialog D;

// Message the icon thread posts to the list window; its lParam carries the icon handle, which is
// why the later tests can peek or send it themselves.
const UINT IconReady = DownloadsUI::IconThread::IconReady;

// GetIconInfo succeeds only for a live icon handle and hands back bitmaps that the caller owns, so
// they are deleted at once; only the call's success is the answer.
bool iconAlive(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info))
    return false;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return true;
}

// Counts each call from the list and keeps the last enableClear value; clear starts true so a test
// can see the list turn it off.
struct Host : DownloadsUI::Host {
  void ensureShown() override { shown++; }
  void enableClear(bool e) override { clear = e; }
  void notifyFinished() override { finished++; }
  void notifyFailed() override { failed++; }
  int shown = 0, finished = 0, failed = 0;
  bool clear = true;
};

// Keeps every request in order as (row id, action), with a clear recorded as {0, 0}.
struct Requests : D::Requests {
  void clear() override { asked.push_back({0, 0}); }
  void doAction(int rowId, int action) override { asked.push_back({rowId, action}); }
  std::vector<std::pair<int, int>> asked;
};

D::ActionSet actions(std::initializer_list<int> list) {
  D::ActionSet set;
  for (int a : list)
    set.add(a);
  return set;
}

// Members are built in declaration order, so frame exists before the list that takes it as parent;
// the destructor drops the list before destroying the frame it lives in.
struct Window : testing::Test {
  plat::EventManager events;
  plat::TimerManager timers;
  Host host;
  Requests requests;
  HWND frame = CreateWindowExW(0, L"Static", L"Downloads test", WS_POPUP | WS_VISIBLE, 0, 0,
                               px(400), px(300), nullptr, nullptr, nullptr, nullptr);
  std::unique_ptr<DownloadsUI> list{new DownloadsUI(&host, frame, &requests, true)};

  // The list fills the frame, and every layout and scrolling figure below depends on that size.
  Window() { MoveWindow(list->getHandle(), 0, 0, px(400), px(300), TRUE); }
  ~Window() override {
    list.reset();
    DestroyWindow(frame);
  }
  // Adds a row the way the model would (create, add, title, optional progress bar) and returns the
  // list's own item for that id.
  DownloadsUI::Item* add(int id, const char* title, bool progress = false) {
    D::Download* row = list->createItem(id);
    list->addItem(row);
    row->setText(title);
    if (progress)
      row->showProgress();
    return list->item(id);
  }
  // Row top in the list's client coordinates, taken from the title control less its 6 px margin,
  // so a row at the very top reads 0.
  int top(DownloadsUI::Item* row) { return placeOf(row->titleControl.getHandle()).top - px(6); }
};

} // namespace

TEST_F(Window, TheEmptyListExplainsWhatToDoAndFits) {
  UpdateWindow(list->getHandle());
  const ui::Hyperlinks::Entry* text = list->helpText().entry(list->getHandle());
  ASSERT_TRUE(text);
  std::wstring all;
  RECT client;
  GetClientRect(list->getHandle(), &client);
  for (const ui::Hyperlinks::Segment& s : text->segments) {
    // Segments are joined with spaces so that a phrase wrapped across segments can still be found.
    all += s.text + L" ";
    // Each wrapped segment must end 6 px inside the right edge and above the bottom.
    EXPECT_LE(s.rect.right, client.right - px(6)) << testing_support::utf8(s.text);
    EXPECT_LE(s.rect.bottom, client.bottom);
  }
  EXPECT_NE(std::wstring::npos, all.find(L"To send files to all connected users"));
  EXPECT_EQ(0, GetWindowLongW(list->getHandle(), GWL_STYLE) & WS_TABSTOP);

  // Built with its last argument false, the list gives a different help text.
  DownloadsUI viewing(&host, frame, &requests, false);
  EXPECT_NE(nullptr, strstr(viewing.emptyText(), "navigate to the Kiv Server icon"));
}

TEST_F(Window, NewRowsComeOnTopSelectedAndGrowWithTheirProgressBar) {
  DownloadsUI::Item* first = add(1, "first", true);
  EXPECT_TRUE(first->selected());
  // A row is 48 px high, and a progress bar adds 12 px, making 60.
  EXPECT_EQ(px(60), first->height());
  DownloadsUI::Item* second = add(2, "second");
  EXPECT_EQ(second, list->rows().front());
  EXPECT_TRUE(second->selected());
  EXPECT_FALSE(first->selected());
  EXPECT_EQ(px(48), second->height());
  EXPECT_EQ(0, top(second));
  EXPECT_EQ(px(48), top(first));
  second->showProgress();
  // The row below follows the row above when it grows, from 48 to 60.
  EXPECT_EQ(px(60), top(first)); // moved down with it
  EXPECT_TRUE(IsWindowVisible(second->progressControl.getHandle()));
  EXPECT_NE(0, GetWindowLongW(list->getHandle(), GWL_STYLE) & WS_TABSTOP);

  // The status line never runs under the buttons.
  first->hideProgress();
  first->setActions(actions({D::Resume, D::Cancel, D::OpenContainingFolder}));
  RECT status = placeOf(first->statusControl.getHandle());
  RECT buttons = placeOf(first->button.getHandle());
  EXPECT_LE(status.right, buttons.left);

  list->removeItem(second);
  EXPECT_EQ(0, top(first));
  list->removeItem(first);
  // Removing the last row turns off the host's clear action.
  EXPECT_FALSE(host.clear);
  EXPECT_EQ(0, GetWindowLongW(list->getHandle(), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Window, ScrollsWhenTheRowsDoNotFit) {
  for (int i = 1; i <= 20; i++)
    add(i, ("download " + std::to_string(i)).c_str());
  HWND h = list->getHandle();
  EXPECT_NE(0, GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  RECT client;
  GetClientRect(h, &client);
  // Largest scroll position: content height less client height, e.g. 20 rows of 48 in a 300 px
  // client give 960 - 300 = 660.
  int most = 20 * px(48) - client.bottom;
  EXPECT_EQ(20 * px(48), list->contentHeight());
  SendMessageW(h, WM_VSCROLL, SB_LINEDOWN, 0);
  // One line down scrolls 5 px, and the rows move up by the same amount.
  EXPECT_EQ(5, list->scrollPosition());
  EXPECT_EQ(-5, top(list->rows().front()));
  for (int i = 0; i < 20; i++)
    SendMessageW(h, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(most, list->scrollPosition());
  DownloadsUI::Item* last = list->rows().back();
  EXPECT_EQ(client.bottom - px(48), top(last));
  // Rows out of sight hold no windows.
  EXPECT_FALSE(list->rows().front()->inSight());
  EXPECT_TRUE(last->inSight());

  // Up on the first row changes nothing; a row the keys select comes
  // into sight.
  SendMessageW(h, WM_KEYDOWN, VK_UP, 0);
  EXPECT_TRUE(list->rows().front()->selected());
  EXPECT_EQ(most, list->scrollPosition());
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE((*std::next(list->rows().begin()))->selected());
  // Down selects the second row, whose top is at 48, and the view scrolls so that row's top sits
  // at the top.
  EXPECT_EQ(px(48), list->scrollPosition());
  SendMessageW(h, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(0, list->scrollPosition());

  // With only three rows everything fits: the scroll bar goes and the position returns to 0.
  while (list->rows().size() > 3)
    list->removeItem(list->rows().back());
  EXPECT_EQ(0, GetWindowLongW(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(0, list->scrollPosition());
}

TEST_F(Window, EnterAndDeleteOnlyWhenOffered) {
  DownloadsUI::Item* row = add(7, "report.txt");
  HWND h = list->getHandle();
  row->setActions(actions({D::Pause, D::Cancel, D::OpenContainingFolder}));
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
  // Enter needs Open and Delete needs RemoveFromList; neither is in this set, so no request is
  // made.
  EXPECT_TRUE(requests.asked.empty());
  row->setActions(actions({D::Open, D::OpenContainingFolder, D::RemoveFromList}));
  SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{7, D::Open}, {7, D::RemoveFromList}}),
            requests.asked);
  MSG enter = {h, WM_KEYDOWN, VK_RETURN, 0};
  // Asking for every key keeps a hosting dialog from taking Enter for its own default button.
  EXPECT_EQ(DLGC_WANTALLKEYS, SendMessageW(h, WM_GETDLGCODE, VK_RETURN, (LPARAM)&enter));

  // Opening a file of a kind no program takes says so, in a box of its own
  // once the model's messages are through.
  plat::appInit("ferrin_window_tests", nullptr); // the box's caption
  TempDir dir;
  // A file type with no associated program, so opening it fails.
  writeFile(dir.file("survey.kivnone"), "x");
  std::wstring said;
  ModalHelper helper;
  helper.expect(L"", [&](HWND box) {
    said = staticTexts(box);
    ModalHelper::dismiss(box);
  });
  list->openFile(dir.file("survey.kivnone").c_str());
  // Nothing is shown during openFile itself; the box appears only once messages are pumped.
  EXPECT_TRUE(said.empty());
  ASSERT_TRUE(pumpUntil([&] { return helper.done(); }, LongWaitMs));
  // Anything the helper noted as unexpected fails the test.
  for (const std::string& problem : helper.problems())
    ADD_FAILURE() << problem;
  EXPECT_NE(std::wstring::npos,
            said.find(L"There is no program associated with files of that type."))
      << utf8(said);
}

TEST_F(Window, TheHoveredButtonTellsItsActionAndClicksPostIt) {
  // Every action from Pause to Cancel has an icon for both states.
  for (int a = D::Pause; a <= D::Cancel; a++)
    EXPECT_TRUE(list->actionIcon(a, false) && list->actionIcon(a, true)) << a;
  EXPECT_TRUE(list->genericIcon() && list->failIcon());
  DownloadsUI::Item* row = add(3, "big.iso", true);
  row->setActions(actions({D::Pause, D::Cancel, D::OpenContainingFolder}));
  HWND h = list->getHandle(), button = row->button.getHandle();
  auto hoverAt = [&](int x) {
    POINT p = {x, px(8)};
    ClientToScreen(button, &p);
    SetCursorPos(p.x, p.y);
    // The list learns which icon is hovered from WM_SETCURSOR naming the button, read against the
    // cursor just moved.
    SendMessageW(h, WM_SETCURSOR, (WPARAM)button, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  };
  // Icons sit 20 px apart, so 28 px falls on the second icon, index 1: Cancel in this set.
  hoverAt(px(20) + px(8)); // the second icon
  EXPECT_EQ(1, row->hovered());
  wchar_t tip[64] = {};
  TTTOOLINFOW info = {sizeof(info), TTF_IDISHWND, h, (UINT_PTR)button};
  info.lpszText = tip;
  // The button is the tool, named by its handle under TTF_IDISHWND, and its tip text is read back
  // into tip.
  SendMessageW(list->tooltip().getHandle(), TTM_GETTEXTW, 64, (LPARAM)&info);
  EXPECT_STREQ(L"Cancel", tip);
  // A click requests the action under the cursor for the button's row.
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), (LPARAM)button);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{3, D::Cancel}}), requests.asked);

  // New actions: nothing is under the cursor until it moves, and a click
  // (the space bar, say) does nothing.
  row->setActions(actions({D::Resume, D::Cancel, D::OpenContainingFolder}));
  // New actions clear the hover to -1, so the click that follows has nothing to request.
  EXPECT_EQ(-1, row->hovered());
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), (LPARAM)button);
  EXPECT_EQ(1u, requests.asked.size());
  // 8 px is on the first icon, Resume.
  hoverAt(px(8));
  SendMessageW(h, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), (LPARAM)button);
  EXPECT_EQ(D::Resume, requests.asked.back().second);
}

TEST_F(Window, TheModelReachesItThroughItsProxiesWithoutWaiting) {
  ft::ShareDownloader downloader;
  DownloadsDialog model(&downloader);
  ft::DownloadsDialogProxy modelProxy(&model);
  // Each side talks to the other only through a proxy: the window to modelProxy, the model to
  // window.proxy().
  DownloadsUI window(&host, frame, &modelProxy, true);
  model.setUI(window.proxy());
  // Locals are destroyed in reverse order, so this runs before the window is destroyed and the
  // model stops calling it first.
  struct Detach {
    DownloadsDialog& model;
    ~Detach() { model.setUI(nullptr); } // the window goes first
  } detach{model};
  TempDir dir;
  writeFile(dir.file("a.txt"), "a");
  D::DownloadId id(nullptr, 1);
  model.downloadStarted(id, {"a.txt"});
  model.setRootDir(id, dir.path().c_str());
  model.setIconPath(id, dir.file("a.txt").c_str());
  // The model's calls reach the window as messages, so nothing is there until they are pumped.
  EXPECT_TRUE(window.rows().empty()); // nothing waited for the window
  // The row comes with the pumped messages; its icon comes later, from the icon thread.
  ASSERT_TRUE(pumpUntil([&] { return !window.rows().empty() && window.rows().front()->icon(); },
                        LongWaitMs));
  DownloadsUI::Item* row = window.rows().front();
  EXPECT_EQ("a.txt", row->title());
  EXPECT_TRUE(row->progressShown());
  EXPECT_EQ(1, host.shown);

  model.downloadFailed(id, "Too many name clashes", true);
  ASSERT_TRUE(pumpUntil([&] { return host.failed == 1; }, LongWaitMs));
  EXPECT_EQ("Too many name clashes", row->status());
  EXPECT_TRUE(row->failed());

  // Delete on the failed row asks the model to remove it, and the removal comes back through the
  // proxy.
  SendMessageW(window.getHandle(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_TRUE(pumpUntil([&] { return window.rows().empty(); }, LongWaitMs));

  // Rows removed while their icons are on the way to them: the icons are
  // destroyed when they arrive.
  const size_t rows = 3;
  for (int i = 100; i < 100 + (int)rows; i++) {
    window.addItem(window.createItem(i));
    window.item(i)->setIcon(dir.file("a.txt").c_str());
  }
  std::vector<MSG> onTheWay;
  // Each IconReady is taken off the queue undelivered, holding its icon, so the rows can be
  // removed before it arrives.
  waitUntil(
      [&] {
        MSG m;
        while (PeekMessageW(&m, window.getHandle(), IconReady, IconReady, PM_REMOVE))
          onTheWay.push_back(m);
        return onTheWay.size() >= rows;
      },
      LongWaitMs);
  ASSERT_EQ(rows, onTheWay.size());
  for (int i = 100; i < 100 + (int)rows; i++)
    window.removeItem(window.item(i));
  for (MSG& m : onTheWay) {
    DispatchMessageW(&m);
    // Dispatched for a row that is gone, the icon must have been destroyed by the list.
    EXPECT_FALSE(iconAlive((HICON)m.lParam));
  }
}

TEST_F(Window, AnIconReadyFromElsewhereIsNeitherShownNorDestroyed) {
  // Any process may post the message, naming any handle: here one of the
  // test's own, for a row that is there and for one that is not.
  DownloadsUI::Item* row = add(5, "a.txt");
  HICON before = row->icon();
  HICON mine = CopyIcon(list->genericIcon());
  // Row 5 exists and row 6 does not; in both cases the list must neither take the icon nor destroy
  // it.
  SendMessageW(list->getHandle(), IconReady, 5, (LPARAM)mine);
  SendMessageW(list->getHandle(), IconReady, 6, (LPARAM)mine);
  EXPECT_EQ(before, row->icon());
  EXPECT_TRUE(iconAlive(mine));
  // The handle was the test's own all along, so the test destroys it.
  DestroyIcon(mine);
}
