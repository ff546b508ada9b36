// The clipboard watcher's look at a change, against the real clipboard:
// what this process puts there is never offered back, however the
// clipboard changes or is held open while the check runs, and another
// program's copy is offered once it can be read as it stands.
#include "ClipDataObject.h"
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

// The clipboard's data object, passed through, but for a step the test
// takes before the walk over its formats: the moment between the look at
// the private record and the walk, where a change of the clipboard does
// its harm.
class PausedAtWalk : public com::ComObjectImpl, public IDataObject {
public:
  PausedAtWalk(IDataObject* inner, std::function<void()> step)
      : inner_(inner), step_(std::move(step)) {
    inner_->AddRef();
  }
  ~PausedAtWalk() override { inner_->Release(); }

  void getInterfaces(com::InterfaceList* list) override {
    list->push_back({IID_IUnknown, static_cast<IDataObject*>(this)});
    list->push_back({IID_IDataObject, static_cast<IDataObject*>(this)});
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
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
    if (step_) {
      step_();
      step_ = nullptr;
    }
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
  IDataObject* inner_;
  std::function<void()> step_;
};

// The watcher's reader, its reads of the clipboard paused before the walk
// over the formats until the test lets them go on.
class PausedFiles : public ft::ClipboardFiles {
public:
  PausedFiles(ui::clipboard::Thread* thread, std::function<void()> step)
      : ft::ClipboardFiles(thread), step_(std::move(step)) {}

protected:
  HRESULT getClipboard(IDataObject** data) override {
    IDataObject* clipboard = nullptr;
    HRESULT hr = ft::ClipboardFiles::getClipboard(&clipboard);
    if (FAILED(hr))
      return hr;
    *data = new com::ComObject<PausedAtWalk>(clipboard, step_);
    clipboard->Release();
    return S_OK;
  }

private:
  std::function<void()> step_;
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
    return new PausedFiles(watcher, [this] {
      SetEvent(atWalk.handle);
      WaitForSingleObject(goOn.handle, LongWaitMs);
    });
  }

  // What this process puts on the clipboard for a remote share: its
  // record, and one file as descriptors and contents.
  clip::ClipDataObject* ourShare() {
    clip::ClipDataObject* data = new com::ComObject<clip::ClipDataObject>;
    ft::PrivateRecord record = {GetCurrentProcessId(), 7};
    std::vector<uint8_t> block(ft::FileGroupDescriptor::blockSize(1));
    ft::FileGroupDescriptor::writeCount(block.data(), 1);
    ft::FileDescriptorRecord file;
    file.flags = 0x40;
    file.size = 4;
    file.wideName = u"ours.txt";
    ft::FileGroupDescriptor::writeRecord(block.data(), 0, file, true);
    data->addBlock(ft::fileGroupDescriptorWFormat(), block);
    data->add(ft::fileContentsFormat(), TYMED_ISTREAM, 0,
              [](const FORMATETC&, STGMEDIUM*) { return E_FAIL; });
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
  ASSERT_EQ(S_OK, OleSetClipboard(static_cast<IDataObject*>(ours)));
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
  ft::ClipboardFiles* files = new ft::ClipboardFiles(watcher);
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
  ft::ClipboardFiles* files = new ft::ClipboardFiles(watcher);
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
