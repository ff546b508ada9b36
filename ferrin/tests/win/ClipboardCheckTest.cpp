// The clipboard watcher's look at a change, against the real clipboard:
// what this process puts there is never offered back, however the
// clipboard changes or is held open while the check runs, or a check runs
// inside another's read; another program's copy is offered once it can be
// read as it stands, and so is a copy by another window of this process.
#include "ClipDataObject.h"
#include "CopiedLists.h"
#include "CopyProgram.h"

#include "ferrin/FileGroupDescriptor.h"
#include "ferrin/win/ClipboardFiles.h"
#include "ferrin/win/ClipboardFormats.h"
#include "os/win/OleInitialiser.h"
#include "plat/TimerManager.h"
#include "plat/win/EventManager.h"
#include "testing/ChildProcess.h"
#include "testing/EventPump.h"
#include "testing/ReturnsWithin.h"
#include "testing/TempDir.h"
#include "win/ClipboardHolder.h"
#include "win/TakenNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace testing_support;
using ferrin_test::ClipboardHolder;

namespace {

std::wstring kivcopy() { return programFolder() + L"..\\..\\tools\\clip\\kivcopy.exe"; }

// Where a read of the clipboard stops once for the test's step: before the
// walk over its formats (the moment between the look at the private record
// and the walk, where a change of the clipboard does its harm), before the
// first read of a format, or as the files of descriptors are collected (the
// data object is registered for the main thread: asked for its
// interfaces).
struct StepAt {
  enum Where { Walk, Read, Collect };
  Where where = Walk;
  CLIPFORMAT format = 0;
};

// The clipboard's data object, passed through, but for the test's step.
class Stepped : public com::ComObjectImpl, public IDataObject {
public:
  Stepped(IDataObject* inner, std::function<void()> step, StepAt at)
      : inner_(inner), step_(std::move(step)), at_(at) {
    inner_->AddRef();
  }
  ~Stepped() override { inner_->Release(); }

  void getInterfaces(com::InterfaceList* list) override {
    if (at_.where == StepAt::Collect)
      takeStep();
    list->push_back({IID_IUnknown, static_cast<IDataObject*>(this)});
    list->push_back({IID_IDataObject, static_cast<IDataObject*>(this)});
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (at_.where == StepAt::Read && f->cfFormat == at_.format)
      takeStep();
    return inner_->GetData(f, m);
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* f, STGMEDIUM* m) override {
    return inner_->GetDataHere(f, m);
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override { return inner_->QueryGetData(f); }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* f, FORMATETC* out) override {
    return inner_->GetCanonicalFormatEtc(f, out);
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override {
    return inner_->SetData(f, m, release);
  }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (at_.where == StepAt::Walk)
      takeStep();
    return inner_->EnumFormatEtc(direction, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* f, DWORD a, IAdviseSink* s, DWORD* c) override {
    return inner_->DAdvise(f, a, s, c);
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD c) override { return inner_->DUnadvise(c); }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override {
    return inner_->EnumDAdvise(out);
  }

private:
  void takeStep() {
    if (step_) {
      std::function<void()> step = std::move(step_);
      step_ = nullptr;
      step();
    }
  }

  IDataObject* inner_;
  std::function<void()> step_;
  StepAt at_;
};

// The watcher's reader, its first read of the clipboard stopped once for
// the test's step (a check run inside the step reads unstopped).
class PausedFiles : public ft::ClipboardFiles {
public:
  PausedFiles(ui::clipboard::Thread* thread, std::shared_ptr<const ft::ClipboardPuts> puts,
              std::function<void()> step, StepAt at = StepAt())
      : ft::ClipboardFiles(thread, std::move(puts)), step_(std::move(step)), at_(at) {}

protected:
  HRESULT getClipboard(IDataObject** data) override {
    IDataObject* clipboard = nullptr;
    HRESULT hr = ft::ClipboardFiles::getClipboard(&clipboard);
    if (FAILED(hr))
      return hr;
    *data = new com::ComObject<Stepped>(clipboard, std::move(step_), at_);
    step_ = nullptr;
    clipboard->Release();
    return S_OK;
  }

private:
  std::function<void()> step_;
  StepAt at_;
};

// One check on a thread of its own, as the clipboard thread makes it. Its
// calls into our data objects, and its apartment's end, need the test's
// thread to serve them: the test pumps until the check has ended.
struct Check {
  enum Result { Running, Taken, NotTaken, TryAgain, Failed };
  std::atomic<int> result{Running};
  std::unique_ptr<CallInThread> thread;

  void start(ft::ClipboardFiles* files) {
    thread.reset(new CallInThread([this, files] {
      os::OleInitialiser ole;
      try {
        result = files->clipboardChanged() ? Taken : NotTaken;
      } catch (const ui::clipboard::OpenClipboardFail&) {
        result = TryAgain;
      } catch (...) {
        result = Failed;
      }
    }));
  }
  bool running() { return !thread || !thread->returnedWithin(0); }
  // Serves the test's thread until the check has ended: true when it did.
  bool endedServed() {
    return waitUntil(
        [&] {
          pumpFor(5);
          return !running();
        },
        LongWaitMs);
  }
};

struct Event {
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  bool set() const { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }
  HANDLE handle;
};

struct ClipboardCheck : testing::Test {
  os::OleInitialiser ole;
  plat::EventManager events;
  plat::TimerManager timers;
  // Never started: it only owns the readers.
  ui::clipboard::Thread* watcher = new ui::clipboard::Thread(0);
  // The clipboard share's puts: the test's puts of our share stand for
  // them.
  std::shared_ptr<ft::ClipboardPuts> puts = std::make_shared<ft::ClipboardPuts>(nullptr);
  TempDir dir;
  // The check at the walk, and the test's change done.
  Event atWalk;
  Event goOn;

  ~ClipboardCheck() override {
    OleSetClipboard(nullptr);
    watcher->stop(0);
  }

  // A reader whose checks stop before the walk until goOn.
  PausedFiles* pausedFiles() {
    return new PausedFiles(watcher, puts, [this] {
      SetEvent(atWalk.handle);
      WaitForSingleObject(goOn.handle, LongWaitMs);
    });
  }
  ft::ClipboardFiles* files() { return new ft::ClipboardFiles(watcher, puts); }

  // A check whose read stops at `at`, where newer contents are put (put)
  // and the check of that change runs, inside the stop, as the watcher's
  // waits run it: the check outside must then find the clipboard changed.
  ft::ClipboardFiles* checkAroundANewerOne(StepAt at, const std::function<HRESULT()>& put) {
    PausedFiles* files = nullptr;
    bool inside = false;
    files = new PausedFiles(
        watcher, puts,
        [&] {
          ASSERT_EQ(S_OK, put());
          inside = true;
          EXPECT_TRUE(files->clipboardChanged());
        },
        at);
    EXPECT_THROW(files->clipboardChanged(), ui::clipboard::OpenClipboardFail);
    EXPECT_TRUE(inside);
    return files;
  }

  // One virtual file as descriptors and contents.
  static clip::ClipDataObject* virtualFile(const std::u16string& name) {
    clip::ClipDataObject* data = new com::ComObject<clip::ClipDataObject>;
    std::vector<uint8_t> block(ft::FileGroupDescriptor::blockSize(1));
    ft::FileGroupDescriptor::writeCount(block.data(), 1);
    ft::FileDescriptorRecord file;
    file.flags = 0x40;
    file.size = 4;
    file.wideName = name;
    ft::FileGroupDescriptor::writeRecord(block.data(), 0, file, true);
    data->addBlock(ft::fileGroupDescriptorWFormat(), block);
    data->add(ft::fileContentsFormat(), TYMED_ISTREAM, 0,
              [](const FORMATETC&, STGMEDIUM*) { return E_FAIL; });
    return data;
  }

  // What this process puts on the clipboard for a remote share: its
  // record, and one file as descriptors and contents.
  clip::ClipDataObject* ourShare() {
    clip::ClipDataObject* data = virtualFile(u"ours.txt");
    ft::PrivateRecord record = {GetCurrentProcessId(), 7};
    data->addBlock(ft::privateFormat(),
                   {(const uint8_t*)&record, (const uint8_t*)&record + sizeof(record)});
    return data;
  }

  // kivcopy's copy of one file of its own, as a dropped-file list.
  std::unique_ptr<clip::CopyProgram> otherProgramsCopy(const std::string& name,
                                                       const std::wstring& more = L"") {
    writeFile(dir.file(name), name);
    std::unique_ptr<clip::CopyProgram> copy(new clip::CopyProgram(
        kivcopy(), more + L"--formats hdrop \"" + wide(dir.file(name)) + L"\""));
    EXPECT_TRUE(copy->ready(LongWaitMs)) << "kivcopy put nothing on the clipboard";
    return copy;
  }

  static bool offered(ft::ClipboardFiles* files) {
    return WaitForSingleObject(files->handOff()->pendingEvent(), 0) == WAIT_OBJECT_0 ||
           WaitForSingleObject(files->handOff()->readyEvent(), 0) == WAIT_OBJECT_0;
  }
  static std::multiset<std::string> taken(ft::ClipboardFiles* files) {
    return ferrin_test::takenNames(*files->handOff());
  }
};

} // namespace

TEST_F(ClipboardCheck, OurShareHalfPutWhenACheckBeginsIsNotOfferedBack) {
  // The check begins while OLE puts our share there: the clipboard is open
  // for us and emptied, none of its formats listed yet. It gets as far as
  // the walk over the formats, or judges before; our share is complete
  // by the time it goes on.
  PausedFiles* files = pausedFiles();
  Check check;
  clip::ClipDataObject* ours = ourShare();
  bool putting = true;
  ours->setEnumerate([&] {
    if (putting) {
      putting = false;
      check.start(files);
      EXPECT_TRUE(waitUntil([&] { return atWalk.set() || !check.running(); }, LongWaitMs));
    }
    IEnumFORMATETC* formats = nullptr;
    ours->enumerateAdded(&formats);
    return formats;
  });
  ASSERT_EQ(S_OK, puts->oleSetClipboard(static_cast<IDataObject*>(ours)));
  static_cast<IDataObject*>(ours)->Release();
  SetEvent(goOn.handle);
  ASSERT_TRUE(check.endedServed());
  EXPECT_EQ(Check::Taken, check.result);
  EXPECT_FALSE(offered(files));
  OleSetClipboard(nullptr);
}

TEST_F(ClipboardCheck, ContentsThatChangeWhileTheyAreReadAreReadAgainNeverOffered) {
  std::unique_ptr<clip::CopyProgram> copy = otherProgramsCopy("copied.txt");
  PausedFiles* files = pausedFiles();
  Check check;
  check.start(files);
  // Another program's copy at the start; our share by the time the walk
  // goes on.
  ASSERT_TRUE(waitUntil([&] { return atWalk.set(); }, LongWaitMs));
  clip::ClipDataObject* ours = ourShare();
  ASSERT_EQ(S_OK, OleSetClipboard(static_cast<IDataObject*>(ours)));
  static_cast<IDataObject*>(ours)->Release();
  SetEvent(goOn.handle);
  ASSERT_TRUE(check.endedServed());
  EXPECT_EQ(Check::TryAgain, check.result);
  EXPECT_FALSE(offered(files));
  // Tried again: ours as it stands.
  EXPECT_TRUE(files->clipboardChanged());
  EXPECT_FALSE(offered(files));
}

TEST_F(ClipboardCheck, AnotherProgramsCopyMetWhileTheClipboardIsHeldOpenIsReadOnceLetGo) {
  std::unique_ptr<clip::CopyProgram> copy = otherProgramsCopy("copied.txt");
  ft::ClipboardFiles* files = this->files();
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.holds());
    EXPECT_THROW(files->clipboardChanged(), ui::clipboard::OpenClipboardFail);
    EXPECT_FALSE(offered(files));
  }
  EXPECT_TRUE(files->clipboardChanged());
  EXPECT_EQ(std::multiset<std::string>{"copied.txt"}, taken(files));
}

TEST_F(ClipboardCheck, AFerrinsRecordMakesContentsOursOnlyWhenItNamesThisProcess) {
  // Contents of a ferrin copied on by another program: this one's are not
  // offered back, another's are read as any program's copy.
  ft::ClipboardFiles* files = this->files();
  for (DWORD processId : {GetCurrentProcessId(), GetCurrentProcessId() + 4}) {
    std::unique_ptr<clip::CopyProgram> copy =
        otherProgramsCopy("mine.txt", L"--ferrin-record " + std::to_wstring(processId) + L" ");
    EXPECT_TRUE(files->clipboardChanged());
    if (processId == GetCurrentProcessId())
      EXPECT_FALSE(offered(files));
    else
      EXPECT_EQ(std::multiset<std::string>{"mine.txt"}, taken(files));
  }
}

TEST_F(ClipboardCheck, ACheckRunInsideAnothersReadLeavesThatOneItsGuard) {
  // Another program's copy is read; as the read asks for its list, our
  // share is put there, and the change is told inside that wait, as the
  // watcher's waits dispatch it: that check finds ours and returns. The
  // read then meets our share's list, which the check outside must not
  // offer.
  std::unique_ptr<clip::CopyProgram> copy = otherProgramsCopy("copied.txt");
  writeFile(dir.file("ours.txt"), "ours");
  clip::ClipDataObject* ours = ourShare();
  ours->addBlock(CF_HDROP, clip::droppedFileList({wide(dir.file("ours.txt"))}));
  ft::ClipboardFiles* files = checkAroundANewerOne(
      {StepAt::Read, CF_HDROP}, [&] { return puts->oleSetClipboard(ours); });
  EXPECT_FALSE(offered(files));
  static_cast<IDataObject*>(ours)->Release();
}

TEST_F(ClipboardCheck, ACopyByAnotherWindowOfThisProcessIsOffered) {
  // As the "Send files..." chooser copies, on a thread of its own: any
  // program's copy, though its window is of this process.
  writeFile(dir.file("chosen.txt"), "chosen");
  std::vector<uint8_t> list = clip::droppedFileList({wide(dir.file("chosen.txt"))});
  Event copied;
  Event letGo;
  CallInThread chooser([&] {
    HWND window = CreateWindowW(L"STATIC", L"chooser", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    if (window && OpenClipboard(window)) {
      EmptyClipboard();
      SetClipboardData(CF_HDROP, clip::globalCopy(list.data(), list.size()));
      CloseClipboard();
    }
    SetEvent(copied.handle);
    // The window stays the copy's owner while the test looks.
    WaitForSingleObject(letGo.handle, LongWaitMs);
    if (window)
      DestroyWindow(window);
  });
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(copied.handle, LongWaitMs));
  DWORD process = 0;
  DWORD thread = GetWindowThreadProcessId(GetClipboardOwner(), &process);
  EXPECT_TRUE(process == GetCurrentProcessId() && thread != GetCurrentThreadId())
      << "the copy's owner is no window of another thread of this process";
  ft::ClipboardFiles* files = this->files();
  EXPECT_TRUE(files->clipboardChanged());
  EXPECT_EQ(std::multiset<std::string>{"chosen.txt"}, taken(files));
  SetEvent(letGo.handle);
  EXPECT_TRUE(chooser.returnedWithin(LongWaitMs));
}

TEST_F(ClipboardCheck, AListReadWhileANewerCopyIsOfferedInsideItDoesNotReplaceThatCopy) {
  // Another program's descriptors are collected; meanwhile a newer copy
  // comes, and its check, run inside the collection's wait, offers it. The
  // older list, collected whole, must not take the newer one's place.
  clip::ClipDataObject* older = virtualFile(u"older.txt");
  ASSERT_EQ(S_OK, OleSetClipboard(static_cast<IDataObject*>(older)));
  static_cast<IDataObject*>(older)->Release();
  writeFile(dir.file("newer.txt"), "newer");
  clip::ClipDataObject* newer = new com::ComObject<clip::ClipDataObject>;
  newer->addBlock(CF_HDROP, clip::droppedFileList({wide(dir.file("newer.txt"))}));
  ft::ClipboardFiles* files =
      checkAroundANewerOne({StepAt::Collect, 0}, [&] { return OleSetClipboard(newer); });
  EXPECT_EQ(std::multiset<std::string>{"newer.txt"}, taken(files));
  static_cast<IDataObject*>(newer)->Release();
}
