// The application settings: the settings file's bytes against a golden
// written from the format, the corrections of what is read, the pending
// agreement, damaged files and the replacement of the file only once the
// new one is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/value.h"
#include "common/value_map.h"
#include "core/console_rig.h"
#include "core/core_rig.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/memory_renderer.h"
#include "emu/framework/sound_output.h"
#include "support/file_helpers.h"
#include "support/program_folders.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// ---- The format, written out by hand --------------------------------------------

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A narrow string record: 81, check (81 ^ low ^ high length byte), length, text.
Bytes Record(const std::string& text) {
  // The length is split low byte first, so a text of up to 65535 characters fits. A key of 25
  // characters gives low 19h and high 00, and the check byte is 81 ^ 19 ^ 00 = 98.
  const uint8_t low = static_cast<uint8_t>(text.size() & 0xFF);
  const uint8_t high = static_cast<uint8_t>(text.size() >> 8);
  Bytes out = {0x81, static_cast<uint8_t>(0x81 ^ low ^ high), low, high};
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// Value entries: 01, key, then check byte, kind byte and the value.
Bytes Entry(const std::string& key, const Bytes& value) {
  // The value must come complete with its own check and kind bytes; only the key is wrapped here.
  // The leading 01 says that another entry follows, where the end of the file has FF.
  Bytes out = {0x01};
  Append(out, Record(key));
  Append(out, value);
  return out;
}
// True is stored as FF, not as 1. The check byte is 04 for both values, so it does not depend on
// the value.
Bytes Bool(bool value) { return {0x04, 0x40, static_cast<uint8_t>(value ? 0xFF : 0x00)}; }
Bytes Int32(int32_t value) {
  // Going through the unsigned type gives negative numbers plain two's complement bytes, low byte
  // first: 3 becomes 03 00 00 00 and -1 becomes FF FF FF FF.
  const uint32_t v = static_cast<uint32_t>(value);
  return {0x07, 0x34, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}
Bytes String(const std::string& text) {
  // The value is a whole string record with its own check byte, behind the entry's check and kind.
  // "C" gives 08 80, then 81 80 01 00 43.
  Bytes out = {0x08, 0x80};
  Append(out, Record(text));
  return out;
}

// "QELINI", the format word 0, no extension, the entries, the end.
Bytes SettingsBytes(const std::vector<Bytes>& entries) {
  // The header takes ten bytes, so the first entry's 01 stands at index 10 and its key record
  // starts at index 11. The entries are appended in the order given and are not sorted here, so a
  // caller that expects a saved file must list them in key order.
  Bytes out = {'Q', 'E', 'L', 'I', 'N', 'I', 0x00, 0x00, 0x00, 0x00};
  for (const Bytes& entry : entries) Append(out, entry);
  out.push_back(0xFF);
  return out;
}

// ---- The registry -----------------------------------------------------------------

class CNamedRenderer : public emu::CMemoryRenderer {
 public:
  // Only the pointer is kept, so the name must outlive the renderer and its clones. The string
  // literals passed in Factories do.
  explicit CNamedRenderer(const char* name) : name_(name) {}
  const char* GetName() const override { return name_; }
  // A clone carries the same name, so it still answers to the name a setting selects.
  emu::CRenderer* Clone() const override { return new CNamedRenderer(name_); }

 private:
  const char* name_;
};

emu::CComputer* Models() {
  // Only "A" is built here. The machines after it are described in its nextModels list.
  coretest::CTestComputer* first = new coretest::CTestComputer(coretest::LoopProgram(), "A", "A");
  first->nextModels = {{"B", true}, {"C", false}};
  return first;
}

// Machines "A", an empty entry, "C"; renderers "Screen", "Other"; outputs
// "No Sound", "One", "Two".
emu::CRegistryFactories Factories() {
  emu::CRegistryFactories factories;
  factories.firstMachine = &Models;
  // The renderers are counted from 0 in this order: "Screen" is 0 and "Other" is 1. The tests
  // check the selected renderer by these numbers.
  factories.renderers = {[]() -> emu::CRenderer* { return new CNamedRenderer("Screen"); },
                         []() -> emu::CRenderer* { return new CNamedRenderer("Other"); }};
  // "No Sound" is not made here but still takes index 0 in the registry, so "One" is output 1 and
  // "Two" is output 2.
  factories.soundOutputs = {[]() -> emu::CSoundOutput* { return new coretest::CNamedOutput("One"); },
                            []() -> emu::CSoundOutput* { return new coretest::CNamedOutput("Two"); }};
  return factories;
}

// Turns the text into a std::string so that the checks compare characters and not pointers.
std::string Name(const common::CAnsiString& text) { return text.GetAnsi(); }

// Gives a test its own folders and starts it without language tables. The tables and the selected
// language are global, so they have to be put back between tests; a test that needs languages
// registers them itself.
class Settings : public testing::Test {
 protected:
  void SetUp() override {
    common::ClearLanguageTables();
    folders_.Plain();
  }
  void TearDown() override {
    // A test may end with language 1 selected, so the selection goes back to English before the
    // tables are cleared.
    common::SelectLanguage(common::kLanguageEnglish);
    common::ClearLanguageTables();
  }

  std::u16string SettingsFile() const { return folders_.Data() + u"QELEmul.ini"; }
  void RegisterLanguages() {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(common::RegisterLanguageTable(0, new common::CLanguageTable()));
    ASSERT_TRUE(common::RegisterLanguageTable(1, new common::CLanguageTable()));
  }
  // Every file the data folder holds.
  std::vector<std::string> DataFiles() const {
    // The directory is listed in no particular order, so the result suits a comparison with an
    // empty folder or a single file, which is how the tests use it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folders_.Data()))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Stands for the table the program makes at its start.
  common::CLanguageTable anchor_;
  testsupport::CProgramFolders folders_;
};

// The twelve settings as a test sets them, and their entries in key order.
void SetOwnValues(emu::CEmulatorRegistry& registry) {
  // Several of these differ from what a new registry holds (the mouse capture is on, the fast
  // start off, the agreement pending), so a setting that did not reach the file would show.
  registry.emuCaptureMouseOnDblClick = false;
  registry.emuFastInit = true;
  // Needed for any write at all: while the agreement is pending, SaveSettings answers true and
  // leaves the disk alone. The flag is itself saved, as EmuValidate.
  registry.SetAgreementPending(false);
  registry.emuDefaultConfig.AssignAnsi("C");
  registry.emuDefaultScreen.AssignAnsi("Other");
  registry.emuDefaultSound.AssignAnsi("One");
  registry.emuSyncFreq = 3;
  registry.guiMaximizeOnStartup = true;
  registry.guiAutoStartEmulation = false;
  registry.guiShowToolbar = true;
  registry.guiLanguage = 1;
  registry.dbgIgnoreConsoleDupStr = true;
}

// Must match SetOwnValues value by value. The keys are ordered by their bytes, so capitals come
// before small letters: "EmuValidate" (E is 45h) stands before "dbgIgnoreConsoleDupStr" (d is
// 64h).
const Bytes kOwnValuesFile = SettingsBytes({
    Entry("EmuCaptureMouseOnDblClick", Bool(false)),
    Entry("EmuDefaultConfig", String("C")),
    Entry("EmuDefaultScreen", String("Other")),
    Entry("EmuDefaultSound", String("One")),
    Entry("EmuFastInit", Bool(true)),
    Entry("EmuSyncFreq", Int32(3)),
    Entry("EmuValidate", Bool(false)),
    Entry("dbgIgnoreConsoleDupStr", Bool(true)),
    Entry("guiAutoStartEmulation", Bool(false)),
    Entry("guiLanguage", Int32(1)),
    Entry("guiMaximizeOnStartup", Bool(true)),
    Entry("guiShowToolbar", Bool(true)),
});

TEST_F(Settings, TheFileHoldsTheTwelveEntriesInKeyOrder) {
  // The first entry, byte for byte: key of 25 (19h) characters.
  const Bytes start = {'Q', 'E', 'L', 'I', 'N', 'I', 0, 0, 0, 0, 0x01, 0x81, 0x98, 0x19, 0x00,
                       'E', 'm', 'u', 'C', 'a', 'p', 't', 'u', 'r', 'e', 'M', 'o', 'u', 's', 'e',
                       'O', 'n', 'D', 'b', 'l', 'C', 'l', 'i', 'c', 'k', 0x04, 0x40, 0x00};
  // Checks the helpers above against bytes written as literals. Otherwise a mistake in Record or
  // Entry would go unnoticed wherever a test both writes and expects their output.
  ASSERT_TRUE(std::equal(start.begin(), start.end(), kOwnValuesFile.begin()));

  emu::CEmulatorRegistry registry(Factories());
  SetOwnValues(registry);
  ASSERT_TRUE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kOwnValuesFile);
  // Nothing is left beside it.
  EXPECT_EQ(DataFiles(), std::vector<std::string>{"QELEmul.ini"});

  // The map belongs to the caller, so it is held in a unique_ptr.
  std::unique_ptr<common::CValueMap> map(registry.BuildSettingsMap());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetValueCount(), 12);
  EXPECT_EQ(map->FindValue(common::CAnsiString("EmuValidate"))->GetKind(), common::kValueBool);
  EXPECT_EQ(map->FindValue(common::CAnsiString("guiLanguage"))->GetKind(), common::kValueInt32);
}

TEST_F(Settings, WhatIsReadIsWrittenAgainByteForByte) {
  // The file asks for language 1. Without a table registered for it the load would correct the
  // language to 0, and the bytes saved below would differ.
  RegisterLanguages();
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), kOwnValuesFile));
  emu::CEmulatorRegistry registry(Factories());
  ASSERT_TRUE(registry.LoadSettings());
  EXPECT_FALSE(registry.emuCaptureMouseOnDblClick);
  EXPECT_TRUE(registry.emuFastInit);
  EXPECT_FALSE(registry.IsAgreementPending());
  EXPECT_EQ(Name(registry.emuDefaultConfig), "C");
  EXPECT_EQ(Name(registry.emuDefaultScreen), "Other");
  EXPECT_EQ(registry.GetSelectedRenderer(), 1);
  EXPECT_EQ(Name(registry.emuDefaultSound), "One");
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 1);
  EXPECT_EQ(registry.emuSyncFreq, 3);
  EXPECT_TRUE(registry.guiMaximizeOnStartup);
  EXPECT_FALSE(registry.guiAutoStartEmulation);
  EXPECT_TRUE(registry.guiShowToolbar);
  EXPECT_EQ(registry.guiLanguage, 1);
  // Loading does not just store the number, it also makes that language the current one.
  EXPECT_EQ(common::GetCurrentLanguage(), 1);
  EXPECT_TRUE(registry.dbgIgnoreConsoleDupStr);
  EXPECT_FALSE(registry.IsSettingsFileDamaged());
  ASSERT_TRUE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kOwnValuesFile);

  // Read once: a later call changes nothing and answers true.
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), SettingsBytes({Entry("EmuSyncFreq", Int32(1))})));
  // The file now holds rate 1, but the registry keeps the 3 from its first reading. A test that
  // wants to see a new file therefore needs a new registry.
  EXPECT_TRUE(registry.LoadSettings());
  EXPECT_EQ(registry.emuSyncFreq, 3);
}

TEST_F(Settings, WhatIsReadIsCorrected) {
  // One row: the entries put into the file, then what the registry must hold after loading them.
  struct Case {
    const char* name;
    std::vector<Bytes> entries;
    bool languages;  // both text tables registered
    // A rate of 4 is kept, while 5, 7 and -1 become 0.
    int32_t syncFrequency;
    // Language 1 is kept only if its table is registered; 2 and -1 become 0 even with both tables
    // there.
    int32_t language;
    // A missing or unknown output name falls back to the last output, "Two" at index 2, and not to
    // "No Sound" at 0.
    int32_t sound;
    const char* soundName;
    // Here the fallback is the first entry, "Screen" at index 0, the other way round from the
    // sound outputs.
    int32_t renderer;
    const char* rendererName;
  } cases[] = {
      {"nothing set", {}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"rates", {Entry("EmuSyncFreq", Int32(4))}, true, 4, 0, 2, "Two", 0, "Screen"},
      {"rate 5", {Entry("EmuSyncFreq", Int32(5))}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"rate 7", {Entry("EmuSyncFreq", Int32(7))}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"rate -1", {Entry("EmuSyncFreq", Int32(-1))}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"Russian", {Entry("guiLanguage", Int32(1))}, true, 0, 1, 2, "Two", 0, "Screen"},
      {"no Russian table", {Entry("guiLanguage", Int32(1))}, false, 0, 0, 2, "Two", 0, "Screen"},
      {"language 2", {Entry("guiLanguage", Int32(2))}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"language -1", {Entry("guiLanguage", Int32(-1))}, true, 0, 0, 2, "Two", 0, "Screen"},
      {"unknown names",
       {Entry("EmuDefaultScreen", String("WinGDI")), Entry("EmuDefaultSound", String("Three"))},
       true, 0, 0, 2, "Two", 0, "Screen"},
      {"known names",
       {Entry("EmuDefaultScreen", String("Other")), Entry("EmuDefaultSound", String("No Sound"))},
       true, 0, 0, 0, "No Sound", 1, "Other"},
      // Names are compared byte for byte.
      {"names in other case",
       {Entry("EmuDefaultScreen", String("other")), Entry("EmuDefaultSound", String("one"))},
       true, 0, 0, 2, "Two", 0, "Screen"},
      // A value of another kind does not fit its key and is not taken.
      {"a bool for a number", {Entry("EmuSyncFreq", Bool(true))}, true, 0, 0, 2, "Two", 0, "Screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables of the row before are still registered. Left in place, they would give the row
    // without a Russian table its table 1 after all.
    common::ClearLanguageTables();
    if (c.languages) {
      RegisterLanguages();
    } else {
      ASSERT_TRUE(common::RegisterLanguageTable(0, new common::CLanguageTable()));
    }
    // The "Russian" row leaves language 1 selected, so the next row has to start from 0 again for
    // its expected language to mean anything.
    common::SelectLanguage(0);
    ASSERT_TRUE(WriteFileBytes(SettingsFile(), SettingsBytes(c.entries)));
    // A registry reads its file once, so every row needs a new one.
    emu::CEmulatorRegistry registry(Factories());
    // A value that has to be corrected, or that does not fit its key, does not make the file
    // damaged: the load still succeeds.
    EXPECT_TRUE(registry.LoadSettings());
    EXPECT_EQ(registry.emuSyncFreq, c.syncFrequency);
    EXPECT_EQ(registry.guiLanguage, c.language);
    EXPECT_EQ(common::GetCurrentLanguage(), c.language);
    EXPECT_EQ(registry.GetSelectedSoundOutput(), c.sound);
    // The correction is written back into the setting too: "Three" in the file reads "Two"
    // afterwards, matching the selected index.
    EXPECT_EQ(Name(registry.emuDefaultSound), c.soundName);
    EXPECT_EQ(registry.GetSelectedRenderer(), c.renderer);
    EXPECT_EQ(Name(registry.emuDefaultScreen), c.rendererName);
  }
}

TEST_F(Settings, WithoutAFileTheDefaultsStay) {
  RegisterLanguages();
  // Selected before the registry is made: with no file to say otherwise, guiLanguage is expected
  // to follow the current language and not to be 0.
  common::SelectLanguage(1);
  emu::CEmulatorRegistry registry(Factories());
  registry.emuSyncFreq = 9;  // not looked at without a file
  // A missing file gives false like a damaged one; IsSettingsFileDamaged tells the two apart.
  EXPECT_FALSE(registry.LoadSettings());
  EXPECT_FALSE(registry.IsSettingsFileDamaged());
  EXPECT_EQ(registry.guiLanguage, 1);
  EXPECT_EQ(registry.emuSyncFreq, 9);
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 2);
  EXPECT_EQ(registry.GetSelectedRenderer(), 0);
  // The selections fall back to "Two" and "Screen", but the names stay empty. After a damaged file
  // the names are filled in as well.
  EXPECT_TRUE(registry.emuDefaultSound.IsEmpty());
  EXPECT_TRUE(registry.emuDefaultScreen.IsEmpty());
  EXPECT_TRUE(registry.IsAgreementPending());
  EXPECT_TRUE(registry.emuCaptureMouseOnDblClick);
  EXPECT_TRUE(registry.guiShowToolbar);
  // The first call counts as the one reading even though it found no file, so the second answers
  // true.
  EXPECT_TRUE(registry.LoadSettings());
}

TEST_F(Settings, WhileTheAgreementIsPendingTheFileIsNotTouched) {
  {
    emu::CEmulatorRegistry registry(Factories());
    registry.guiShowToolbar = false;
    // True here means that nothing went wrong, not that a file was written.
    EXPECT_TRUE(registry.SaveSettings());
    EXPECT_TRUE(DataFiles().empty());
  }
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), kOwnValuesFile));
  emu::CEmulatorRegistry registry(Factories());
  ASSERT_TRUE(registry.LoadSettings());
  // The loaded file says the agreement was accepted, so the pending state has to be set again by
  // hand. The toolbar change below then gives the save something it must hold back.
  registry.SetAgreementPending(true);
  registry.guiShowToolbar = false;
  EXPECT_TRUE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kOwnValuesFile);
}

TEST_F(Settings, ADamagedFileGivesTheDefaultsAndStaysUntilASettingChanges) {
  Bytes truncated = SettingsBytes({Entry("EmuFastInit", Bool(true)), Entry("EmuSyncFreq", Int32(2))});
  // Cuts off the end mark FF and the upper two of the number's four bytes. The EmuFastInit entry
  // before it stays whole, so the checks below can show that even a well-read entry is dropped.
  truncated.resize(truncated.size() - 3);
  Bytes wrongKind = SettingsBytes({Entry("EmuFastInit", Bool(true))});
  // Index 10 is the entry's 01, so index 11 is the 81 that opens the key's record.
  wrongKind[11] = 0x77;  // no string record
  // An empty file is among these: it counts as damaged, not as missing.
  const std::vector<Bytes> damaged = {
      truncated,
      wrongKind,
      {'Q', 'E', 'L', 'I', 'N', 'X', 0, 0, 0, 0, 0xFF},
      {'Q', 'E', 'L', 'I', 'N', 'I', 1, 0, 0, 0, 0xFF},  // a format word other than 0
      {},
      Bytes(100, 'x'),
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(WriteFileBytes(SettingsFile(), damaged[i]));
    emu::CEmulatorRegistry registry(Factories());
    registry.emuDefaultConfig.AssignAnsi("");
    EXPECT_FALSE(registry.LoadSettings());
    EXPECT_TRUE(registry.IsSettingsFileDamaged());
    // Nothing read before the fault is kept; the corrections still apply.
    EXPECT_FALSE(registry.emuFastInit);
    EXPECT_EQ(registry.emuSyncFreq, 0);
    EXPECT_TRUE(registry.IsAgreementPending());
    EXPECT_EQ(Name(registry.emuDefaultSound), "Two");
    EXPECT_EQ(Name(registry.emuDefaultScreen), "Screen");
    // The agreement is still pending, so the save answers true without a write and the damaged
    // bytes stay.
    EXPECT_TRUE(registry.SaveSettings());
    EXPECT_EQ(ReadFileBytes(SettingsFile()), damaged[i]);
    // Accepting the agreement is the user's change: the file is replaced.
    registry.SetAgreementPending(false);
    EXPECT_TRUE(registry.SaveSettings());
    // Once a good file has replaced the bad one, the registry no longer calls it damaged.
    EXPECT_FALSE(registry.IsSettingsFileDamaged());
    // The first registry would not read again, so a second one proves that the replacement is a
    // readable file.
    emu::CEmulatorRegistry again(Factories());
    EXPECT_TRUE(again.LoadSettings());
    EXPECT_FALSE(again.IsAgreementPending());
  }
}

TEST_F(Settings, ADamagedFileIsReportedOnceAndKeptWhileOnlyTheProgramChangedSettings) {
  // Ends after the format word, before the extension word and the end mark.
  const Bytes damaged = {'Q', 'E', 'L', 'I', 'N', 'I', 0, 0};
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), damaged));
  emu::CEmulatorRegistry registry(Factories());
  // The agreement accepted before: the defaults of this run.
  registry.SetAgreementPending(false);
  // The agreement is no longer pending, so it cannot be what holds back the save below. The file
  // must stay because no setting was changed by the user.
  EXPECT_FALSE(registry.LoadSettings());
  // With -1 no machine is named, and the core gets "A". Creating it fills in emuDefaultConfig,
  // which is a change made by the program.
  emu::CEmuCore* core = registry.CreateCore(-1);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(Name(registry.emuDefaultConfig), "A");  // the core's machine
  const coretest::CTranscript lines = coretest::ColouredLines(core->GetConsole());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), (coretest::CConsoleLine{
                              "[ERROR] Settings file \"QELEmul.ini\" is damaged, default settings are used",
                              0xFFFF3C3Cu}));
  registry.RemoveCore(core);
  core = registry.CreateCore(0);
  ASSERT_NE(core, nullptr);
  // The second core's last line does not have the error colour: the first core's console took the
  // report.
  EXPECT_NE(coretest::ColouredLines(core->GetConsole()).back().colour, 0xFFFF3C3Cu);
  registry.RemoveCore(core);

  // The machine name filled in by CreateCore does not count as a change, so the damaged file is
  // left alone although the save answers true.
  EXPECT_TRUE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), damaged);
  // The toolbar is on by default, so this is a real change of a setting, and now the file is
  // replaced.
  registry.guiShowToolbar = false;
  EXPECT_TRUE(registry.SaveSettings());
  EXPECT_NE(ReadFileBytes(SettingsFile()), damaged);
}

TEST_F(Settings, AFailedWriteLeavesTheOldFileAsItWas) {
  ASSERT_TRUE(WriteFileBytes(SettingsFile(), kOwnValuesFile));
  // The new file cannot be made where it is written first.
  ASSERT_TRUE(testsupport::MakeFolder(folders_.Data() + u"QELEmul.ini.tmp"));
  emu::CEmulatorRegistry registry(Factories());
  ASSERT_TRUE(registry.LoadSettings());
  // Gives the save something new to write, so that it has to try and meets the folder standing in
  // its way.
  registry.guiShowToolbar = false;
  // Unlike the save held back by a pending agreement, a write that fails is reported as false.
  EXPECT_FALSE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kOwnValuesFile);
}

// The same tests' surroundings with the folders of an installed program, where the program folder
// and the data folder are different places.
class InstalledSettings : public Settings {
 protected:
  // Replaces the base SetUp and does not call it, since that would lay out the plain folders. The
  // clearing of the tables is therefore repeated here; TearDown is inherited.
  void SetUp() override {
    common::ClearLanguageTables();
    folders_.Installed();
  }
};

TEST_F(InstalledSettings, AFileInTheProgramFolderIsReadAndTheDataFolderWritten) {
  const std::u16string own = folders_.Program() + u"QELEmul.ini";
  ASSERT_TRUE(WriteFileBytes(own, kOwnValuesFile));
  emu::CEmulatorRegistry registry(Factories());
  // The data folder has no settings file yet, so the one in the program folder is read.
  ASSERT_TRUE(registry.LoadSettings());
  EXPECT_EQ(registry.emuSyncFreq, 3);
  registry.emuSyncFreq = 2;
  ASSERT_TRUE(registry.SaveSettings());
  EXPECT_EQ(ReadFileBytes(own), kOwnValuesFile);
  emu::CEmulatorRegistry next(Factories());
  // Now both folders hold a file, with rate 3 in the program folder and 2 in the data folder. The
  // 2 shows that the data folder is preferred.
  ASSERT_TRUE(next.LoadSettings());
  EXPECT_EQ(next.emuSyncFreq, 2);
  EXPECT_FALSE(ReadFileBytes(SettingsFile()).empty());
}

}  // namespace
