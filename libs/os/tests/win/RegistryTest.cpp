/*
 * Exercises RegKey and RegMonitor on a real scratch key in the current user's registry. Each
 * test's fixture creates the key and deletes its tree afterwards. Values are written through
 * RegKey or planted raw with RegSetValueExW, then read back as UTF-8 through getValue. Recorder
 * turns RegMonitor's callbacks into strings, so a whole report compares as one vector.
 */
#include "os/win/RegKey.h"
#include "os/win/RegMonitor.h"
#include "testing/RecordingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using os::RegKey;
using os::RegMonitor;

namespace {

// A scratch key under HKCU\Software, removed with its tree afterwards.
struct Registry : testing::Test {
  // The process id and tick count keep one run's key apart from another's. The wide path is
  // narrowed unit by unit into UTF-8, which works because the name is ASCII.
  Registry() : root(HKEY_CURRENT_USER) {
    wchar_t name[80];
    swprintf(name, 80, L"Software\\KivTest-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    path = name;
    std::string utf8(path.begin(), path.end());
    key.createKey(root, utf8.c_str());
  }
  ~Registry() override {
    // The tree delete also removes any subkeys the tests made, and the failed reopen below shows
    // the key is gone.
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    HKEY gone;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &gone));
  }

  // Stores the bytes exactly as given, so tests can plant data RegKey never writes: no NUL, odd
  // lengths, short DWORDs.
  void setRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key.handle(), name, 0, type, (const BYTE*)data, size));
  }
  std::string get(const char* name) {
    return plat::String::adopt(key.getValue(name)).c_str();
  }

  std::wstring path;
  RegKey root;
  RegKey key;
};

// Records begin and end by name, a change as name=value and a removal as -name, in the order the
// callbacks come.
struct Recorder : RegMonitor::Callback {
  std::vector<std::string> calls;
  void begin() override { calls.push_back("begin"); }
  void valueChanged(const char* name, const char* value) override {
    calls.push_back(std::string(name) + "=" + value);
  }
  void valueRemoved(const char* name) override { calls.push_back(std::string("-") + name); }
  void end() override { calls.push_back("end"); }
};

typedef std::vector<std::string> Calls;

} // namespace

TEST_F(Registry, StringsRoundTripInUtf8) {
  key.setString("plain", "value");
  key.setString("empty", "");
  key.setString("\xc3\xa9t\xc3\xa9", "\xe2\x82\xac 5");
  EXPECT_EQ("value", get("plain"));
  EXPECT_EQ("", get("empty"));
  EXPECT_EQ("\xe2\x82\xac 5", get("\xc3\xa9t\xc3\xa9"));

  // For "value", setString writes five units plus the terminator, 6 * 2 = 12 bytes.
  DWORD type = 0, size = 0;
  RegQueryValueExW(key.handle(), L"plain", nullptr, &type, nullptr, &size);
  EXPECT_EQ((DWORD)REG_SZ, type);
  EXPECT_EQ(6 * sizeof(wchar_t), size); // the NUL is stored
}

TEST_F(Registry, StringStoredWithoutItsNul) {
  setRaw(L"bare", REG_SZ, L"abc", 3 * sizeof(wchar_t));
  EXPECT_EQ("abc", get("bare"));
  // Five bytes hold two whole units and one extra byte, and textOf keeps 5 / 2 = 2 units.
  setRaw(L"odd", REG_SZ, L"abc", 5); // half a unit at the end is dropped
  EXPECT_EQ("ab", get("odd"));
}

// 0xFFFFFFFF reads as -1 because REG_DWORD is printed signed. The 2-byte "short" still reads 1234:
// 1234 fits in its low two bytes, and readValue's zero padding fills the rest. Binary reads as
// lowercase hex, and zero bytes of it as empty text.
TEST_F(Registry, NumbersAndBinary) {
  DWORD all = 0xFFFFFFFF, some = 1234;
  setRaw(L"all", REG_DWORD, &all, 4);
  setRaw(L"some", REG_DWORD, &some, 4);
  setRaw(L"short", REG_DWORD, &some, 2);
  const BYTE bytes[] = {0x01, 0xFF};
  setRaw(L"bin", REG_BINARY, bytes, 2);
  setRaw(L"nobin", REG_BINARY, bytes, 0);
  EXPECT_EQ("-1", get("all"));
  EXPECT_EQ("1234", get("some"));
  EXPECT_EQ("1234", get("short"));
  EXPECT_EQ("01ff", get("bin"));
  EXPECT_EQ("", get("nobin"));
}

// The variable lives in this process's environment, which the expansion reads. sizeof(text) makes
// the stored value include its terminator.
TEST_F(Registry, ExpandableStringsAreExpanded) {
  SetEnvironmentVariableW(L"KIVTEST_DIR", L"C:\\kiv");
  const wchar_t text[] = L"%KIVTEST_DIR%\\logs";
  setRaw(L"where", REG_EXPAND_SZ, text, sizeof(text));
  EXPECT_EQ("C:\\kiv\\logs", get("where"));
}

// REG_MULTI_SZ has no decoding, and the first catch checks that this failure is not a
// SystemException. A missing value fails at the size query, and the 27 characters compared are
// that operation's name plus ": ".
TEST_F(Registry, FailuresNameTheOperation) {
  const BYTE multi[] = {'a', 0, 0, 0, 0, 0};
  setRaw(L"multi", REG_MULTI_SZ, multi, sizeof(multi));
  try {
    get("multi");
    ADD_FAILURE();
  } catch (const plat::SystemException&) {
    ADD_FAILURE() << "not a system failure";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ("unsupported registry type", e.str());
  }
  try {
    get("missing");
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.err);
    EXPECT_STREQ("get registry value length: ",
                 std::string(e.str()).substr(0, 27).c_str());
  }
}

// The copy opens a second handle to the same key with the same access mask, and index 2 is past
// its two values. createKey makes both levels of the path in one call, and the second call opens
// the key that already exists.
TEST_F(Registry, EnumerationAndSecondHandle) {
  key.setString("a", "1");
  key.setString("b", "2");
  RegKey other(key);
  EXPECT_STREQ("a", other.enumValue(0));
  EXPECT_STREQ("b", other.enumValue(1));
  EXPECT_EQ(nullptr, other.enumValue(2));
  EXPECT_EQ(key.access(), other.access());

  RegKey child;
  EXPECT_TRUE(child.createKey(key, "sub\\deeper"));
  child.setString("c", "3");
  RegKey reopened;
  reopened.createKey(key, "sub\\deeper");
  EXPECT_STREQ("3", plat::String::adopt(reopened.getValue("c")).c_str());
}

// A view flag is kept on top of full access, and createKey passes it on to the child.
TEST_F(Registry, ChildrenTakeTheirParentsView) {
  EXPECT_EQ((DWORD)(KEY_ALL_ACCESS | KEY_WOW64_64KEY), RegKey(KEY_WOW64_64KEY).access());
  RegKey viewedRoot(HKEY_CURRENT_USER, KEY_WOW64_32KEY);
  EXPECT_EQ((DWORD)(KEY_ALL_ACCESS | KEY_WOW64_32KEY), viewedRoot.access());
  RegKey child;
  std::string utf8(path.begin(), path.end());
  child.createKey(viewedRoot, (utf8 + "\\viewed").c_str());
  EXPECT_EQ((DWORD)(KEY_ALL_ACCESS | KEY_WOW64_32KEY), child.access());
  child.setString("v", "1");
  RegKey again;
  again.createKey(key, "viewed"); // the user's software key is shared by both views
  EXPECT_STREQ("1", plat::String::adopt(again.getValue("v")).c_str());
}

// The first diff runs on an empty snapshot, so it reports everything and fills the snapshot.
// Rewriting a with the same text reports nothing for a, and only the new c and the removed b come
// out. At the end the snapshot holds a and c.
TEST_F(Registry, ReportAllThenDiff) {
  key.setString("a", "1");
  key.setString("b", "2");
  Recorder first;
  RegMonitor::reportAll(key, &first);
  EXPECT_EQ((Calls{"begin", "a=1", "b=2", "end"}), first.calls);

  os::RegSnapshot snapshot;
  Recorder reading;
  RegMonitor::diff(key, &reading, &snapshot);
  EXPECT_EQ((Calls{"begin", "a=1", "b=2", "end"}), reading.calls);

  RegDeleteValueW(key.handle(), L"b");
  key.setString("c", "3");
  key.setString("a", "1");
  Recorder later;
  RegMonitor::diff(key, &later, &snapshot);
  EXPECT_EQ((Calls{"begin", "c=3", "-b", "end"}), later.calls);

  key.setString("a", "changed");
  Recorder last;
  RegMonitor::diff(key, &last, &snapshot);
  EXPECT_EQ((Calls{"begin", "a=changed", "end"}), last.calls);
  EXPECT_EQ(2u, snapshot.size());
}

// m cannot be decoded, so reportAll logs it and still reports the values on either side of it.
TEST_F(Registry, OddValuesAreLoggedAndSkipped) {
  RecordingLogger log;
  log.attach("RegMonitor:record:100");
  key.setString("a", "1");
  const BYTE multi[] = {'a', 0, 0, 0, 0, 0};
  setRaw(L"m", REG_MULTI_SZ, multi, sizeof(multi));
  key.setString("z", "26");
  Recorder all;
  RegMonitor::reportAll(key, &all);
  EXPECT_EQ((Calls{"begin", "a=1", "z=26", "end"}), all.calls);
  EXPECT_TRUE(log.has("RegMonitor: value m skipped: unsupported registry type"));
}

TEST_F(Registry, KeyThatGoesAwayStillEnds) {
  RecordingLogger log;
  log.attach("RegMonitor:record:100");
  RegKey doomed;
  doomed.createKey(key, "doomed");
  doomed.setString("x", "1");
  // doomed keeps its handle to the deleted key, and diff through that handle still puts begin and
  // end around its report.
  RegDeleteTreeW(key.handle(), L"doomed");
  Recorder recorder;
  os::RegSnapshot snapshot;
  snapshot["x"] = "1";
  RegMonitor::diff(doomed, &recorder, &snapshot);
  EXPECT_EQ("begin", recorder.calls.front());
  EXPECT_EQ("end", recorder.calls.back());
  EXPECT_EQ((Calls{"begin", "-x", "end"}), recorder.calls);
  // A deleted key is worth a line in the log; a closed handle would not be.
  EXPECT_TRUE(log.hasPrefix("RegMonitor: RegQueryInfoKey: "));
  // An unopened key also yields just begin and end, and the unchanged line count shows that it
  // logged nothing.
  size_t logged = log.lines.size();
  RegKey unopened;
  Recorder nothing;
  RegMonitor::reportAll(unopened, &nothing);
  EXPECT_EQ((Calls{"begin", "end"}), nothing.calls);
  EXPECT_EQ(logged, log.lines.size());
}

// The answer is logged. A system without reflection (Wine, whose call is a
// stub that answers "not implemented") counts as reflecting: a key of both
// views still opens and is made there, with nothing to switch on.
TEST_F(Registry, ReflectionIsLoggedAndKeysOfBothViewsOpenEvenWithoutIt) {
  RecordingLogger log;
  log.attach("Registry:record:100");
  // True when the log holds either answer for this key's handle.
  auto answered = [&](const RegKey& k) {
    char line[64];
    snprintf(line, sizeof(line), "Registry: isReflected %x: ", (unsigned)(uintptr_t)k.handle());
    return log.has(std::string(line) + "yes") || log.has(std::string(line) + "no");
  };
  key.isReflected();
  EXPECT_TRUE(answered(key));

  // With BothViews, the constructor calls setReflected, which queries reflection. createKey does
  // the same for the child, which inherits both view bits.
  RegKey opened(HKEY_CURRENT_USER, RegKey::BothViews);
  EXPECT_TRUE(answered(opened));
  RegKey made;
  made.createKey(opened, (std::string(path.begin(), path.end()) + "\\both").c_str());
  EXPECT_TRUE(answered(made));
  made.setString("v", "1");
  RegKey reader;
  // openKey drops the pair of view bits, so this plain read-only key sees what made wrote.
  reader.openKey(key, "both", true);
  EXPECT_STREQ("1", plat::String::adopt(reader.getValue("v")).c_str());
}

TEST_F(Registry, OpenExistingKeysReadOnlyOrNot) {
  RecordingLogger log;
  log.attach("Registry:record:100");
  RegKey child;
  child.createKey(key, "existing");
  child.setString("v", "1");

  RegKey reader;
  // A read-only open carries exactly KEY_READ, and writing through it throws.
  reader.openKey(key, "existing", true);
  EXPECT_EQ((DWORD)KEY_READ, reader.access());
  EXPECT_STREQ("1", plat::String::adopt(reader.getValue("v")).c_str());
  EXPECT_THROW(reader.setString("w", "2"), plat::SystemException);
  char line[128];
  snprintf(line, sizeof(line), "Registry: openKey(%x,existing,ro) (sam=%x) = 0",
           (unsigned)(uintptr_t)key.handle(), (unsigned)KEY_READ);
  EXPECT_TRUE(log.has(line));

  RegKey writer;
  writer.openKey(key, "existing", false);
  writer.setString("w", "2");
  EXPECT_STREQ("2", plat::String::adopt(child.getValue("w")).c_str());

  // Below a root, with the key's own view.
  std::string utf8(path.begin(), path.end());
  // Below a root, the key's own single view bit is kept, while the pair of bits is dropped.
  RegKey viewed(KEY_WOW64_64KEY);
  viewed.openKey(HKEY_CURRENT_USER, (utf8 + "\\existing").c_str(), true);
  EXPECT_EQ((DWORD)(KEY_READ | KEY_WOW64_64KEY), viewed.access());
  RegKey both(RegKey::BothViews);
  both.openKey(HKEY_CURRENT_USER, (utf8 + "\\existing").c_str(), true);
  EXPECT_EQ((DWORD)KEY_READ, both.access());

  // A failed open throws and leaves the key closed, because open closes the old handle before it
  // tries.
  try {
    reader.openKey(key, "missing", true);
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.err);
    EXPECT_EQ(0, strncmp(e.str(), "RegOpenKeyEx: ", 14));
  }
  EXPECT_EQ(nullptr, reader.handle());
}

TEST_F(Registry, NumbersFlagsAndRemovals) {
  key.setInt("n", -5);
  key.setBool("yes", true);
  key.setBool("no", false);
  EXPECT_EQ("-5", get("n"));
  EXPECT_EQ("1", get("yes"));
  EXPECT_EQ("0", get("no"));
  DWORD type = 0;
  RegQueryValueExW(key.handle(), L"yes", nullptr, &type, nullptr, nullptr);
  EXPECT_EQ((DWORD)REG_DWORD, type);

  // isValue is false both for a missing value and for one that is present but cannot be decoded. A
  // second delete of the same value fails.
  EXPECT_TRUE(key.isValue("n"));
  key.deleteValue("n");
  EXPECT_FALSE(key.isValue("n"));
  const BYTE multi[] = {'a', 0, 0, 0, 0, 0};
  setRaw(L"m", REG_MULTI_SZ, multi, sizeof(multi));
  EXPECT_FALSE(key.isValue("m")); // there, but not as text
  try {
    key.deleteValue("n");
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.err);
    EXPECT_EQ(0, strncmp(e.str(), "RegDeleteValue: ", 16));
  }
  RegKey reader;
  // An empty name opens a new read-only handle to the key itself, so setInt fails with its own
  // prefix.
  reader.openKey(key, "", true);
  try {
    reader.setInt("x", 1);
    ADD_FAILURE();
  } catch (const plat::SystemException& e) {
    EXPECT_EQ(0, strncmp(e.str(), "setInt: ", 8));
  }
}
