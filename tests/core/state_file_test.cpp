// State saving and loading through the core: the bytes of a state, the run
// loop's group written by hand, refused states that leave the emulation as
// it was, and state files that are replaced only by complete ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "framework/archive_bytes.h"
#include "support/file_helpers.h"

namespace {

using coretest::CCoreRig;
using coretest::LoadBytes;
using coretest::SaveBytes;
using coretest::WaitFor;
using Bytes = std::vector<uint8_t>;

// The bytes of a double as a state holds them (little-endian IEEE 754).
Bytes DoubleBytes(double value) {
  uint64_t bits = 0;
  // Copying the bytes avoids reading a double through a pointer of another type. The shifts then
  // put the low byte first on any host: 60000.0 is 40ED4C0000000000h and becomes 00 00 00 00 00 4C
  // ED 40.
  std::memcpy(&bits, &value, sizeof bits);
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return bytes;
}

// Appends a record of type C0: the tag, a length of four bytes with the low byte first, then the
// bytes. A double is stored this way with 08 00 00 00 before it. Returns out so that calls can be
// chained.
frameworktest::CBytes& Blob(frameworktest::CBytes& out, const char* tag, const Bytes& value) {
  out.Record(tag, 0xC0);
  const uint32_t length = static_cast<uint32_t>(value.size());
  for (int i = 0; i < 4; ++i) out.data.push_back(static_cast<uint8_t>(length >> (8 * i)));
  out.data.insert(out.data.end(), value.begin(), value.end());
  return out;
}

// The position of a record's value inside the group that starts at group.
size_t FindValue(const Bytes& bytes, size_t group, const char* tag) {
  // A record is F8, two bytes not looked at here, the tag's length in two bytes, the tag, a type
  // byte and the value. For "PC" found at i the value is at i + 8. The search takes the first
  // match from group on and does not stop at the group's end, so the tag must really be in that
  // group.
  const size_t length = std::strlen(tag);
  for (size_t i = group; i + 6 + length <= bytes.size(); ++i) {
    // The length is compared as well as the letters, so "PC" does not match the start of "PCR".
    if (bytes[i] == 0xF8 && bytes[i + 3] == length && bytes[i + 4] == 0 &&
        std::memcmp(&bytes[i + 5], tag, length) == 0) {
      return i + 5 + length + 1;  // after the type byte
    }
  }
  return std::string::npos;
}

void PutInt32(Bytes* bytes, size_t at, int32_t value) {
  // Overwrites four bytes in place, low byte first, so nothing after them moves. The caller must
  // make sure that all four lie inside the state.
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// Runs the core on its own thread. The tests bring it into break mode before comparing states,
// because two saves can match byte for byte only while no emulated time passes.
class StateFile : public coretest::ThreadedCoreTest {
 protected:  // Runs the program for a while, then enters break mode.
  void RunThenBreak() {
    ASSERT_TRUE(core().StartEmulation(false, false));
    // Waits until the program has made some writes, so that the saved state differs from that of a
    // fresh start.
    ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() > 200; }));
    core().Pause(false);
    ASSERT_TRUE(core().IsPaused());
  }
  // The newest console line, where a load or save reports its result. The console must hold at
  // least one line.
  std::string LastLine() { return coretest::ConsoleLines(core().GetConsole()).back(); }
  std::u16string StatesFolder() const { return folders_.Data() + u"states"; }
  // The default name is the one the core chooses for this machine when it is given an empty path.
  std::u16string StatePath(const char16_t* name = u"testpc.sav") const {
    return StatesFolder() + u"/" + name;
  }
};

TEST_F(StateFile, SaveLoadSaveGivesTheSameBytes) {
  RunThenBreak();
  const Bytes first = SaveBytes(core());
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(LoadBytes(core(), first));
  EXPECT_EQ(LastLine(), "State loaded from file memory");
  // A paused emulation with the same settings stays paused.
  EXPECT_TRUE(core().IsPaused());
  // Saving, loading and pausing must not move the emulation on by even a cycle, or some byte would
  // differ.
  EXPECT_EQ(SaveBytes(core()), first);
  // A load reports that the media and the interface may have changed, even when the state is the
  // one already there.
  EXPECT_TRUE(core().TakeMediaChanged());
  EXPECT_TRUE(core().TakeUiChanged());
}

TEST_F(StateFile, AStateWrittenOverALongerOneEndsWhereItEnds) {
  RunThenBreak();
  const Bytes state = SaveBytes(core());
  common::CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  // Leaves 100 bytes of AA behind the place where the state will end. The save must start at the
  // beginning and also shorten the stream, or these bytes would stay at its end.
  const Bytes longer(state.size() + 100, 0xAA);
  ASSERT_EQ(stream.Write(longer.data(), static_cast<int64_t>(longer.size())),
            static_cast<int64_t>(longer.size()));
  ASSERT_TRUE(core().SaveState(stream, false, true));
  EXPECT_EQ(LastLine(), "State saved to memory");
  ASSERT_EQ(stream.GetSize(), static_cast<int64_t>(state.size()));
  EXPECT_EQ(Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()), state);
}

TEST_F(StateFile, TheStateIsTheOuterGroupAroundTheRunLoopsGroup) {
  RunThenBreak();
  const Bytes state = SaveBytes(core());
  // The run state belongs to the loop's thread, so it is copied while that thread is held. The
  // copy is by value and stays usable after the release. It still fits the bytes saved before,
  // because the emulation is paused.
  ASSERT_TRUE(core().HoldAtSafePoint(true));
  const emu::CRunLoopState run = core().GetRunState();
  core().HoldAtSafePoint(false);

  frameworktest::CBytes head;
  // In front of the settings group _EMUINIT stands only the maximum speed flag, here 0.
  head.Begin("QELSTATE").Record("_MAXCPU_", 0x40).Raw({0x00}).Begin("_EMUINIT");
  ASSERT_GE(state.size(), head.data.size());
  EXPECT_EQ(Bytes(state.begin(), state.begin() + head.data.size()), head.data);
  frameworktest::CBytes tail;
  tail.End("QELSTATE");
  EXPECT_EQ(Bytes(state.end() - tail.data.size(), state.end()), tail.data);

  frameworktest::CBytes group;
  // The whole group is built from the loop's own values and compared in one piece, so a change in
  // the order, tags or types of its records fails the test as well as a wrong value.
  group.Begin("_EMUCORE").U8("VER", 1).U8("VERR", 1).U8("MAXS", 0);
  group.I32("PC", run.stepBudget).I32("PCR", run.heldBack).I32("PI", run.stepsLeft);
  Blob(group, "PFC", DoubleBytes(run.sliceRemainder));
  // The cycles of a fiftieth: 3,000,000 a second divided by 50.
  Blob(group, "CPF", DoubleBytes(60000.0));
  group.I32("IPF", 1764).I32("FI", run.fiftieths).End("_EMUCORE");
  const size_t at = coretest::FindGroup(state, "_EMUCORE");
  ASSERT_NE(at, std::string::npos);
  // Checked first, because the comparison below takes a range of this size out of the state.
  ASSERT_LE(at + group.data.size(), state.size());
  EXPECT_EQ(Bytes(state.begin() + at, state.begin() + at + group.data.size()), group.data);
  // The machine's part follows it.
  EXPECT_EQ(state[at + group.data.size()], 0xF8);
}

TEST_F(StateFile, AStateSavedAtADeviceBreakHoldsTheStepsRealBudget) {
  // Makes the device break the run at a write, so that the pause comes in the middle of a step and
  // not from Pause.
  rig_->Device()->breakWrite = true;
  ASSERT_TRUE(core().StartEmulation(false, false));
  ASSERT_TRUE(WaitFor([this] { return core().IsPaused(); }));
  const Bytes state = SaveBytes(core());
  const size_t at = FindValue(state, coretest::FindGroup(state, "_EMUCORE"), "PC");
  ASSERT_NE(at, std::string::npos);
  int32_t budget = 0;
  for (int i = 0; i < 4; ++i) budget |= static_cast<int32_t>(state[at + i]) << (8 * i);
  // A step's share is about 60000 / 1764 = 34 cycles, so a limit of 60 leaves some room above it.
  EXPECT_GE(budget, 0);
  EXPECT_LE(budget, 60);  // a step's share, not the break's parking value

  // Loaded into a stopped emulation, the state runs on from the OUT.
  core().StopEmulation();
  // Otherwise the program would break again at its next write and never reach the count waited for
  // below.
  rig_->Device()->breakWrite = false;
  ASSERT_TRUE(LoadBytes(core(), state));
  EXPECT_FALSE(core().IsPaused());
  ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() > 1000; }));
}

// One way to spoil a good state, with the refusal it must cause. The function is a plain pointer,
// so the lambdas in the table cannot capture anything.
struct CDamage {
  const char* name;
  // Changes the good state; the expected reason.
  void (*apply)(Bytes* state);
  // The text expected between the brackets of the error line. It is empty for most faults in the
  // run loop's group, where the line then ends in "()".
  const char* reason;
};

// The size must lie below the present one: a larger one would append zeros instead of cutting.
void Truncate(Bytes* state, size_t size) { state->resize(size); }
void PatchRunValue(Bytes* state, const char* tag, int32_t value) {
  // The search starts at the run loop's group, so that a record with the same tag in front of it
  // is not hit.
  const size_t at = FindValue(*state, coretest::FindGroup(*state, "_EMUCORE"), tag);
  // A failed assertion leaves only this function and the state stays good. The load that follows
  // then succeeds, which fails the caller's check too.
  ASSERT_NE(at, std::string::npos);
  PutInt32(state, at, value);
}
void PatchRunByte(Bytes* state, const char* tag, uint8_t value) {
  const size_t at = FindValue(*state, coretest::FindGroup(*state, "_EMUCORE"), tag);
  ASSERT_NE(at, std::string::npos);
  (*state)[at] = value;
}
void PatchRunDouble(Bytes* state, const char* tag, double value) {
  // This position is the first of the blob's four length bytes. They stay as they are, since the
  // new value also has eight bytes.
  const size_t at = FindValue(*state, coretest::FindGroup(*state, "_EMUCORE"), tag);
  ASSERT_NE(at, std::string::npos);
  const Bytes bytes = DoubleBytes(value);
  std::copy(bytes.begin(), bytes.end(), state->begin() + at + 4);  // after the length
}

// The cuts go from the outer group to the last byte, and the patched values lie just outside what
// is accepted: 1765 steps where a fiftieth has 1764, fiftieth 50 where they run from 0 to 49. For
// the changed tag, the value of "PI" is at i + 8, so two bytes before it is the letter I, and
// flipping 20h makes it "i". The clock of 6.0e10 is a million times the right 60000.
const CDamage kDamages[] = {
    {"cut in the outer group", [](Bytes* s) { Truncate(s, 9); }, "incorrect version or format"},
    {"cut in the settings", [](Bytes* s) { Truncate(s, coretest::FindGroup(*s, "_EMUINIT") + 12); },
     "incorrect version or format"},
    {"cut in the run loop's group",
     [](Bytes* s) { Truncate(s, coretest::FindGroup(*s, "_EMUCORE") + 40); }, ""},
    {"cut in the machine's part", [](Bytes* s) { Truncate(s, s->size() / 2 + 200); },
     "incorrect version or format"},
    {"cut before the end", [](Bytes* s) { Truncate(s, s->size() - 1); },
     "incorrect version or format"},
    {"a changed tag byte",
     [](Bytes* s) { (*s)[FindValue(*s, coretest::FindGroup(*s, "_EMUCORE"), "PI") - 2] ^= 0x20; },
     ""},
    {"a changed outer name", [](Bytes* s) { (*s)[6] = 'X'; }, "incorrect version or format"},
    {"maximum speed", [](Bytes* s) { PatchRunByte(s, "MAXS", 1); }, "Enable \"Max CPU Speed\"!"},
    {"another revision", [](Bytes* s) { PatchRunByte(s, "VERR", 2); }, ""},
    {"other ticks per fiftieth", [](Bytes* s) { PatchRunValue(s, "IPF", 882); }, ""},
    {"steps beyond the fiftieth", [](Bytes* s) { PatchRunValue(s, "PI", 1765); }, ""},
    {"a negative step count", [](Bytes* s) { PatchRunValue(s, "PI", -1); }, ""},
    {"a fiftieth beyond the second", [](Bytes* s) { PatchRunValue(s, "FI", 50); }, ""},
    {"a budget beyond a fiftieth", [](Bytes* s) { PatchRunValue(s, "PC", 0x7FFFFFF); }, ""},
    {"a remainder that is no number",
     [](Bytes* s) { PatchRunDouble(s, "PFC", std::numeric_limits<double>::quiet_NaN()); }, ""},
    {"infinite cycles per fiftieth",
     [](Bytes* s) { PatchRunDouble(s, "CPF", std::numeric_limits<double>::infinity()); }, ""},
    // A flipped bit in a factor's exponent: the machine would run a million
    // times too fast, or its budgets overflow.
    {"cycles per fiftieth of another clock", [](Bytes* s) { PatchRunDouble(s, "CPF", 6.0e10); }, ""},
    {"a remainder beyond any fiftieth", [](Bytes* s) { PatchRunDouble(s, "PFC", 1.0e300); }, ""},
};

TEST_F(StateFile, ARefusedStateLeavesTheEmulationExactlyAsItWas) {
  RunThenBreak();
  const Bytes good = SaveBytes(core());
  for (const CDamage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    // Every damage starts from a new copy, so the faults do not add up.
    Bytes bad = good;
    damage.apply(&bad);
    EXPECT_FALSE(LoadBytes(core(), bad));
    EXPECT_EQ(LastLine(),
              std::string("[ERROR] Error while loading state from memory (") + damage.reason + ")");
    EXPECT_TRUE(core().IsActive());
    EXPECT_TRUE(core().IsPaused());
    // Comparing whole states also catches parts that were already loaded when the fault was met.
    // With only the last byte missing, nearly everything has been read before the refusal.
    EXPECT_EQ(SaveBytes(core()), good);
  }
}

TEST_F(StateFile, ARefusedStateLeavesARunningEmulationRunning) {
  RunThenBreak();
  Bytes bad = SaveBytes(core());
  // Without its last byte the state reads well almost to the end, so the refusal comes as late as
  // it can.
  bad.resize(bad.size() - 1);
  // The load has to meet a running emulation, unlike the other refusals, which start from break
  // mode.
  core().Resume();
  EXPECT_FALSE(LoadBytes(core(), bad));
  EXPECT_TRUE(core().IsActive());
  EXPECT_FALSE(core().IsPaused());
  // Counted after the refused load, so the further 100 writes can only come from a program that is
  // still running.
  const uint32_t writes = rig_->Device()->writes.load();
  ASSERT_TRUE(WaitFor([&] { return rig_->Device()->writes.load() > writes + 100; }));
}

TEST_F(StateFile, ARefusedStateWithOtherSettingsPutsTheOldSettingsBack) {
  RunThenBreak();
  // A state of a machine with its option on.
  rig_->Device()->option = true;
  // The option is part of the saved settings, so this state differs from the next one in its
  // settings although the program has not moved.
  const Bytes other = SaveBytes(core());
  rig_->Device()->option = false;
  const Bytes good = SaveBytes(core());

  // With other settings the emulation starts afresh for the load...
  Bytes bad = other;
  bad.resize(bad.size() - 1);
  EXPECT_FALSE(LoadBytes(core(), bad));
  // ...and afresh again with the old ones, in break mode as it was.
  EXPECT_FALSE(rig_->Device()->option);
  EXPECT_TRUE(core().IsActive());
  EXPECT_TRUE(core().IsPaused());
  // The emulation was started afresh on the way, yet the state is the same as before the load,
  // down to the byte.
  EXPECT_EQ(SaveBytes(core()), good);

  // A good state with other settings is loaded into a fresh start and runs.
  ASSERT_TRUE(LoadBytes(core(), other));
  EXPECT_TRUE(rig_->Device()->option);
  // Here break mode is not kept: that happens only when the state's settings are those already in
  // force.
  EXPECT_FALSE(core().IsPaused());
}

TEST_F(StateFile, ARefusedStateLeavesAStoppedEmulationStopped) {
  RunThenBreak();
  // Has to come before the stop, since a stopped emulation has no state to save.
  Bytes bad = SaveBytes(core());
  core().StopEmulation();
  bad.resize(bad.size() - 1);
  // The state was saved with the option off. Turning it on now shows whether the refused load left
  // the setting as it was.
  rig_->Device()->option = true;
  EXPECT_FALSE(LoadBytes(core(), bad));
  EXPECT_FALSE(core().IsActive());
  EXPECT_TRUE(rig_->Device()->option);
  EXPECT_EQ(LastLine(), "[ERROR] Error while loading state from memory (incorrect version or format)");
}

TEST_F(StateFile, FilesAreWrittenWholeAndReadBack) {
  RunThenBreak();
  // With an empty path the core uses its own states folder and the machine's file name.
  ASSERT_TRUE(core().SaveStateToFile(common::CPath(), false));
  EXPECT_EQ(LastLine(), "State saved to file \"testpc.sav\"");
  const Bytes saved = testsupport::ReadFileBytes(StatePath());
  // The file holds exactly what a save to memory gives, with nothing added around it.
  EXPECT_EQ(saved, SaveBytes(core()));
  // Nothing else is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(StatesFolder()))) {
    (void)entry;
    ++files;
  }
  // One file means that the temporary one written first is gone again.
  EXPECT_EQ(files, 1);

  ASSERT_TRUE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_EQ(LastLine(), "State loaded from file \"testpc.sav\"");
  EXPECT_EQ(SaveBytes(core()), saved);

  // Loaded into a stopped emulation, the state starts it and it runs.
  core().StopEmulation();
  ASSERT_TRUE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_TRUE(core().IsActive());
  EXPECT_FALSE(core().IsPaused());
}

TEST_F(StateFile, AFailedSaveKeepsThePreviousFile) {
  RunThenBreak();
  ASSERT_TRUE(core().SaveStateToFile(common::CPath(), false));
  const Bytes previous = testsupport::ReadFileBytes(StatePath());
  ASSERT_FALSE(previous.empty());
  // Lets the program run on, so that a new state would differ from the saved one and an
  // overwritten file would be noticed.
  core().Resume();
  ASSERT_TRUE(WaitFor([this] { return rig_->Device()->writes.load() > 500; }));
  core().Pause(false);

  // The save breaks off in the machine's part.
  rig_->Device()->failSave = true;
  EXPECT_FALSE(core().SaveStateToFile(common::CPath(), false));
  EXPECT_EQ(LastLine(), "[ERROR] Error while saving state to file \"testpc.sav\"");
  EXPECT_EQ(testsupport::ReadFileBytes(StatePath()), previous);
  // A save that breaks off also removes its unfinished temporary file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(StatePath(u"testpc.sav.tmp"))));
  // From here on only the folder made below can make the save fail.
  rig_->Device()->failSave = false;

  // Nothing can be written beside the file.
  ASSERT_TRUE(testsupport::MakeFolder(StatePath(u"testpc.sav.tmp")));
  EXPECT_FALSE(core().SaveStateToFile(common::CPath(), false));
  EXPECT_EQ(testsupport::ReadFileBytes(StatePath()), previous);

  // Still paused, and the file holds the earlier state.
  EXPECT_TRUE(core().IsPaused());
  // Shows that the kept file is not just unchanged but still loads: the emulation goes back from
  // the later position to the earlier one.
  ASSERT_TRUE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_EQ(SaveBytes(core()), previous);
}

TEST_F(StateFile, AStateOfAnotherMachineIsRefusedAtTheMachinesPart) {
  RunThenBreak();
  const Bytes good = SaveBytes(core());
  {
    // A second core with another machine, whose state goes to "other.sav" in the same folder. The
    // block ends it before its file is renamed.
    CCoreRig other(new coretest::CTestComputer(coretest::LoopProgram(), "Other Computer", "other"));
    ASSERT_TRUE(other.core->StartThread());
    ASSERT_TRUE(other.core->StartEmulation(true, true));
    ASSERT_TRUE(other.core->SaveStateToFile(common::CPath(), false));
  }
  // Gives the foreign state the name under which this core looks for its own.
  std::filesystem::rename(std::filesystem::path(StatePath(u"other.sav")),
                          std::filesystem::path(StatePath()));
  EXPECT_FALSE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_EQ(LastLine(),
            "[ERROR] Error while loading state from file \"testpc.sav\" (incorrect version or format)");
  EXPECT_TRUE(core().IsPaused());
  // The refusal comes only after the run loop's group has been read, so that part has to be put
  // back as well.
  EXPECT_EQ(SaveBytes(core()), good);
}

TEST_F(StateFile, WithoutAFileNothingChanges) {
  // A missing file is no failure: the load answers true, says so on the console and does not start
  // the emulation.
  EXPECT_TRUE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_EQ(LastLine(),
            "State not loaded, because file \"testpc.sav\" did not exists (no state was saved?)");
  EXPECT_FALSE(core().IsActive());
  EXPECT_FALSE(core().GetConsole().IsCentred());
  // A stopped emulation saves nothing.
  const size_t lines = coretest::ConsoleLines(core().GetConsole()).size();
  // The save answers false but prints no line and creates no file.
  EXPECT_FALSE(core().SaveStateToFile(common::CPath(), false));
  EXPECT_EQ(coretest::ConsoleLines(core().GetConsole()).size(), lines);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(StatePath())));
}

TEST_F(StateFile, AStateFileLeftInTheProgramsOwnFolderIsFound) {
  // Switches to the folders of an installed program on top of those of the fixture. StatePath
  // still names the fixture's folder, so this test builds its paths from installed.
  testsupport::CProgramFolders installed;
  installed.Installed();
  RunThenBreak();
  const Bytes good = SaveBytes(core());
  ASSERT_TRUE(testsupport::MakeFolder(installed.Temp().Join(u"Program Files/QEL/states")));
  // The data folder has no such file, so the load below can find it only here.
  ASSERT_TRUE(testsupport::WriteFileBytes(installed.Temp().Join(u"Program Files/QEL/states/testpc.sav"),
                                          good));
  ASSERT_TRUE(core().LoadStateFromFile(common::CPath(), false));
  EXPECT_EQ(LastLine(), "State loaded from file \"testpc.sav\"");
  // A save goes to the shared data folder.
  ASSERT_TRUE(core().SaveStateToFile(common::CPath(), false));
  EXPECT_TRUE(std::filesystem::exists(
      std::filesystem::path(installed.Data() + u"states/testpc.sav")));
  // The core saves its machine's settings when it ends: before the folders
  // go back.
  rig_.reset();
}

}  // namespace
