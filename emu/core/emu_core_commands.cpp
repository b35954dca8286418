// The debugger console's command interpreter. Every line the user ends with
// Enter, and every console function key, arrives here on the GUI thread; the
// reply is printed into the same console. The whole command runs under the
// core lock, and from the first check of its word to its end with the
// emulation thread held at a safe point.
#include "common/list.h"
#include "common/path.h"
#include "common/tokenizer.h"
#include "emu/core/console_tokenizer.h"
#include "emu/core/emu_core.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"

namespace emu {

namespace {

constexpr uint32_t kColourHelpHeader = 0xFFFFA0A0u;
constexpr uint32_t kColourKeysHeader = 0xFF00FF00u;
constexpr uint32_t kColourRefusal = 0xFFFF6060u;
constexpr uint32_t kColourUnknown = 0xFFFF4040u;

// Element 0 of the token list is the line token, element 1 the command word.
constexpr int kWordIndex = 1;
// Checked in ExecuteCommand before the word is looked up, so the limit also binds words that only
// the machine's devices know. MOUNT with a drive kind and a file uses up both.
constexpr int kMaxParameters = 2;

// Display text only. kCommands decides which words are accepted, so a new command needs an entry
// there as well as a line here.
const char* const kHelpLines[] = {
    "  HELP (or H) - List of commands and keys",
    "  CLS      - Clear console",
    "  START    - Start/continue emulation and switch to emulation window             F5",
    "  GO       - Start/continue emulation and stay in console window                 Ctrl+F5",
    "             When starting emulation, break on the first CPU instruction.",
    "  BREAK    - Break emulation and switch to console window                        Ctrl+F12",
    "  DASM     - Disassemble current CPU instruction",
    "  CPU      - Show CPU state (registers, cycles etc.) ",
    "  STEP         (or S)   - Execute one CPU instruction                            F7",
    "  STEPOVER     (or SO)  - Execute until next CPU instruction (if can reach it)   F8",
    "  STEPOVEROVER (or SOO) - Execute until next CPU instruction (force it always)   Shift+F8",
    "  SAVE     - Save emulation state to file                                        F11",
    "  LOAD     - Load emulation state from file                                      F12",
};

const char* const kKeyLines[] = {
    "  Up/Down              - Move one line up/down in console text",
    "  PageUp/PageDown      - Move one page up/down in console text",
    "  Ctrl+PageUp/PageDown - Move to first/last line in console text",
    "  Left/Right           - Move cursor by one symbol left/right in command line",
    "  Home/End             - Move cursor to first/last symbol in command line",
    "  Backspace            - Remove one symbol before cursor in command line",
    "  Delete               - Delete one symbol at cursor in command line",
    "  Escape               - Clear all text in command line",
    "  Enter                - Execute command in command line",
};

// Several words may lead to one value, as S and STEP do. kNotACommand has no entry in the table:
// FindCommand returns it for a word it can't find.
enum ECommand {
  kHelp,
  kCls,
  kDasm,
  kCpu,
  kStep,
  kStepOver,
  kStepOverOver,
  kBreak,
  kStart,
  kGo,
  kSave,
  kLoad,
  kMount,
  kInfo,
  kNotACommand,
};

struct CCommandName {
  // Written in upper case, because RunCommand upper-cases the typed word before the lookup.
  const char* word;
  ECommand command;
};

// Looked up in this order.
const CCommandName kCommands[] = {
    {"H", kHelp},          {"HELP", kHelp},   {"CLS", kCls},         {"DASM", kDasm},
    {"CPU", kCpu},         {"S", kStep},      {"STEP", kStep},       {"SO", kStepOver},
    {"STEPOVER", kStepOver}, {"SOO", kStepOverOver}, {"STEPOVEROVER", kStepOverOver},
    {"BREAK", kBreak},     {"START", kStart}, {"GO", kGo},           {"SAVE", kSave},
    {"LOAD", kLoad},       {"MOUNT", kMount}, {"M", kMount},         {"INFO", kInfo},
};

// Returns the first entry that equals the whole word; the short forms work because they have
// entries of their own. A miss is not an error yet: RunCommand then offers the word to the
// machine.
ECommand FindCommand(const common::CAnsiString& word) {
  for (const CCommandName& entry : kCommands) {
    if (word.CompareAnsi(entry.word) == 0) return entry.command;
  }
  return kNotACommand;
}

// An index without a token gives TokenNone, so callers can compare kinds without a null check.
uint32_t KindAt(common::CTokenList& tokens, int index) {
  const common::CToken* token = tokens.GetAt(index);
  return token ? token->GetKind() : common::TokenNone;
}

// Replies are joined, not formatted: what the user typed goes into them
// whatever its length.
common::CAnsiString Joined(const char* first, const common::CString& text, const char* last = "") {
  common::CAnsiString line(first);
  line.Append(text);
  line.AppendAnsi(last);
  return line;
}

}  // namespace

// The pointer must be a CEmuCore handed over as void*. A null one drops the line without a reply.
void CEmuCore::ConsoleCommand(void* core, const common::CString& line) {
  if (core) static_cast<CEmuCore*>(core)->ExecuteCommand(line);
}

void CEmuCore::PrintReply(const char* text) { console_.Print(common::CAnsiString(text), true); }

// The wording follows active_ as it is now, not what the command wanted. MOUNT during a run
// therefore gets "should NOT be active", and CPU without a run gets "should be active".
void CEmuCore::PrintActivityRefusal() {
  const char* text = active_.load() ? "Error: Emulation should NOT be active to execute this command"
                                    : "Error: Emulation should be active to execute this command";
  console_.PrintColoured(common::CAnsiString(text), kColourRefusal, true);
}

// Clears the console only when it is in centred mode, so ordinary output from earlier commands
// stays on screen.
void CEmuCore::LeaveCentredMode() {
  if (!console_.IsCentred()) return;
  console_.Clear();
  console_.SetCentred(false);
}

// Stays silent when no line can be formed, which suits BREAK and GO, where the line is an extra.
// DASM calls FormatInstructionLine itself because it has to report the failure.
void CEmuCore::PrintInstructionLine() {
  common::CAnsiString line;
  if (FormatInstructionLine(line)) console_.Print(line, true);
}

// Checks the line in steps: illegal symbols, blank line, kind of the word, number of parameters.
// Only a line that passes them all stops the emulation thread. The core lock is held throughout,
// and commands such as StepInstruction and ShowConsole take it again on this thread, so it must
// allow nested locking.
void CEmuCore::ExecuteCommand(const common::CString& text) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return;
  // The tokens point into this copy, which stays unchanged meanwhile.
  const common::CAnsiString source(text);
  common::CTokenList tokens;
  const common::CTokenizeResult* result = tokens.Tokenize(source, &ClassifyConsoleChar);
  // A missing result counts as a failure too and is reported as position 0.
  if (!result || !result->ok) {
    common::CAnsiString reply;
    reply.Format("Error: Illegal symbol at position %ld",
                 static_cast<int32_t>(result ? result->position : 0));
    LeaveCentredMode();
    console_.Print(reply, true);
    return;
  }
  if (tokens.GetCount() <= kWordIndex) return;  // blank
  // Comes after the blank check, so pressing Enter on an empty line leaves centred text alone.
  LeaveCentredMode();
  const uint32_t wordKind = KindAt(tokens, kWordIndex);
  // A symbol passes here, but OfferToMachine hands only identifiers to the devices. A symbol that
  // is not in kCommands therefore ends as an unknown command.
  if (wordKind != common::TokenIdentifier && wordKind != common::TokenSymbol) {
    console_.Print(Joined("Unknown command: ", source), true);
    return;
  }
  // Takes off the line token and the word: MOUNT with a drive kind and a file makes four tokens,
  // and 4 - 1 - 1 = 2.
  const int parameters = tokens.GetCount() - kWordIndex - 1;
  if (parameters > kMaxParameters) {
    PrintReply("Error: Too many parameters");
    return;
  }
  // Taken and released here because RunCommand returns from many places; one release after the
  // call serves them all. The step and start functions take a further hold of their own inside
  // this one.
  HoldAtSafePoint(true);
  RunCommand(tokens, source, parameters);
  HoldAtSafePoint(false);
}

// Works in two passes. The first switch finishes the commands that deal with parameters
// themselves, and INFO, which ignores them. The others go on to the common parameter check and
// then to the second switch, which does the work.
void CEmuCore::RunCommand(common::CTokenList& tokens, const common::CAnsiString& source,
                          int parameters) {
  common::CAnsiString word;
  tokens.GetText(kWordIndex, source, word);
  word.MakeUpper();
  const ECommand command = FindCommand(word);
  // The commands without parameters refuse any; CPU and SAVE look at the
  // emulation first.
  switch (command) {
    case kHelp:
      PrintHelp(tokens, source);
      return;
    case kInfo:
      PrintReply("Version: Release (with internal debugger support)");
      return;
    case kMount:
      MountCommand(tokens, source, parameters);
      return;
    case kNotACommand:
      OfferToMachine(tokens, source, word);
      return;
    // This test comes before the parameter check, so "CPU 1" without a run is answered with the
    // activity refusal, not with "Too many parameters".
    case kCpu:
    case kSave:
      if (!active_.load()) {
        PrintActivityRefusal();
        return;
      }
      break;
    default:
      break;
  }
  if (parameters > 0) {
    PrintReply("Error: Too many parameters");
    return;
  }
  switch (command) {
    case kCls:
      console_.Clear();
      break;
    case kDasm: {
      common::CAnsiString line;
      if (FormatInstructionLine(line)) {
        console_.Print(line, true);
      } else {
        PrintActivityRefusal();
      }
      break;
    }
    case kCpu:
      DumpCpu();
      break;
    case kStep:
    case kStepOver:
    case kStepOverOver:
      // Stepping needs the run loop itself, hence inLoop_ and not active_. StepInstruction and
      // StepOver test the same flag and would return false without printing anything.
      if (!inLoop_.load()) {
        PrintActivityRefusal();
      } else if (command == kStep) {
        StepInstruction();
      } else {
        StepOver(command == kStepOverOver);
      }
      break;
    case kBreak:
      // Pause returns only once the run loop stands in its hold or has ended, so the instruction
      // line printed at the end belongs to a stopped CPU. Each part has its own condition: a
      // second BREAK in the console view just prints the line again.
      if (active_.load() && !paused_.load()) {
        Pause(false);
        uiChanged_.store(true);
      }
      if (active_.load() && !consoleView_.load()) {
        ShowConsole(true, false);
        uiChanged_.store(true);
      }
      PrintInstructionLine();
      break;
    case kStart:
      // Three separate checks, so a paused run seen from the console is both switched to the
      // emulation view and resumed. With no run the first two are skipped, and StartEmulation
      // selects the view itself.
      if (active_.load() && consoleView_.load()) {
        ShowConsole(false, false);
        uiChanged_.store(true);
      }
      if (active_.load() && paused_.load()) {
        Resume();
        uiChanged_.store(true);
      }
      if (!active_.load()) {
        StartEmulation(false, false);
        uiChanged_.store(true);
      }
      break;
    // A run that is already going is left alone, as neither branch applies to it.
    case kGo:
      // Never switches the view.
      if (active_.load() && paused_.load()) {
        Resume();
        uiChanged_.store(true);
      } else if (!active_.load()) {
        // The arguments ask for a break at the start and for the console view, so after a
        // successful start the CPU is paused when its line is printed.
        StartEmulation(true, true);
        PrintInstructionLine();
        uiChanged_.store(true);
      }
      break;
    case kSave:
      SaveStateToFile(common::CPath(), true);
      break;
    // Unlike SAVE, this is not refused while the emulation is off.
    case kLoad:
      LoadStateFromFile(common::CPath(), true);
      break;
    default:
      break;
  }
}

void CEmuCore::PrintHelp(common::CTokenList& tokens, const common::CAnsiString& source) {
  console_.PrintColoured(common::CAnsiString(">HELP - Emulation Commands:"), kColourHelpHeader,
                         true);
  for (const char* line : kHelpLines) PrintReply(line);
  console_.PrintColoured(common::CAnsiString("Console Keys:"), kColourKeysHeader, true);
  for (const char* line : kKeyLines) PrintReply(line);
  if (!machine_) return;
  // The devices may add help lines of their own; what they answer is not
  // looked at.
  common::CTokenIterator word(tokens, &source);
  // Two steps, past the line token and the word, bring the iterator to the first parameter, where
  // OfferToMachine also leaves it. The devices are given "HELP" even when the user typed H.
  for (int i = 0; i <= kWordIndex; ++i) word.Next();
  bool refused = false;
  machine_->ExecuteCommand(common::CAnsiString("HELP"), &word, false, &refused);
}

// The lines are collected first and printed afterwards, so a failed dump shows the error alone.
// The null test on cpu comes first because it also covers a missing machine before GetCpu is
// called.
void CEmuCore::DumpCpu() {
  CDevice* cpu = machine_ ? machine_->GetCpuDevice(0) : nullptr;
  common::CStringList lines;
  if (!cpu || !machine_->GetCpu(0) || !cpu->DumpState(&lines, false, nullptr)) {
    PrintReply("[ERROR] Cannot dump CPU state");
    return;
  }
  for (int i = 0; i < lines.GetCount(); ++i) {
    if (const common::CString* line = lines.GetAt(i)) console_.Print(*line, true);
  }
}

// Every check is made before Eject, so a refused command leaves the drive's present image in
// place.
void CEmuCore::MountCommand(common::CTokenList& tokens, const common::CAnsiString& source,
                            int parameters) {
  if (active_.load()) {
    PrintActivityRefusal();
    return;
  }
  if (parameters < 1) {
    PrintReply("Error: Less parameters then needed");
    return;
  }
  CDrive* drive = nullptr;
  common::CAnsiString driveName;
  int fileIndex = kWordIndex + 1;
  // Two parameters mean drive kind, then file; a single one is the file, and the first drive is
  // used.
  if (parameters == 2) {
    CDriveManager* drives = machine_ ? machine_->GetPartDriveManager() : nullptr;
    if (!drives) {
      PrintReply("Error: No drives found!");
      return;
    }
    tokens.GetText(kWordIndex + 1, source, driveName);
    // The manager upper-cases the kind it is given; the reply keeps the
    // name as typed.
    common::CAnsiString kind(driveName);
    drive = drives->GetFirstDriveOfKind(kind);
    fileIndex = kWordIndex + 2;
  } else {
    // Null when the machine has no drive manager or no drives; the check below then answers with
    // the drive name error.
    drive = GetDrive(0);
    driveName.AssignAnsi("FirstDrive");
  }
  if (!drive) {
    PrintReply("Error: Incorrect drive name!");
    return;
  }
  const uint32_t fileKind = KindAt(tokens, fileIndex);
  common::CAnsiString name;
  if ((fileKind != common::TokenString && fileKind != common::TokenIdentifier) ||
      !tokens.GetText(fileIndex, source, name)) {
    PrintReply("Error: Incorrect file name!");
    return;
  }
  // The token text still has its quotes. The opening one is removed first, the closing one only if
  // it is there: "a.dsk" shrinks from 7 characters to 6, then 5. An empty pair of quotes leaves
  // nothing and is refused below.
  if (fileKind == common::TokenString) {
    name.Erase(0, 1);
    const int length = name.GetLength();
    if (length > 0 && name.GetAnsiCharAt(length - 1) == '"') name.Erase(length - 1, 1);
  }
  if (name.IsEmpty()) {
    PrintReply("Error: Incorrect file name!");
    return;
  }
  // Only a plain existing file is mounted under the name typed: device
  // forms and reserved device names are looked for among the data files
  // like a missing file.
  common::CPath path(name.GetAnsi());
  if (!IsMountableImagePath(path)) {
    common::CPath found;
    // Only the file name goes into the search, not a folder typed in front of it.
    if (!machine_ || !machine_->FindDataFile(path.GetFileName(), found)) {
      PrintReply("Error: File not found!");
      return;
    }
    path = found;
  }
  drive->Eject();
  // The main window's Drives menu and indicators follow the drive, which
  // from here on holds another image or none.
  mediaChanged_.store(true);
  uiChanged_.store(true);
  // By now the old image is out, and a failure here does not bring it back.
  if (!drive->Mount(path)) {
    PrintReply("Error: Can not mount file to drive.");
    return;
  }
  // The flag changes between the two NotifyChanged calls, true before and false after. A drive
  // that is already latched sends neither.
  if (!drive->latched) {
    // The drive settings keep a latched image for the next start.
    drive->NotifyChanged(true);
    drive->latched = true;
    drive->NotifyChanged(false);
  }
  common::CAnsiString reply(Joined("Done: File \"", path.GetFileName(), "\" successfully mounted to drive "));
  reply.Append(driveName);
  console_.Print(reply, true);
}

// Last resort for words outside kCommands. The answer is read as a number: 0 means nobody knew the
// word, 1 to 255 is the number of the wrong parameter, and anything higher needs no reply. An
// answer of 2 to FOO prints "FOO: Incorrect parameter 2".
void CEmuCore::OfferToMachine(common::CTokenList& tokens, const common::CAnsiString& source,
                              const common::CAnsiString& word) {
  common::CTokenIterator parameters(tokens, &source);
  // Leaves the line token; the loop then passes any end-of-line tokens in front of the word.
  parameters.Next();
  while (parameters.GetToken() && parameters.GetToken()->GetKind() == common::TokenEndOfLine) {
    parameters.Next();
  }
  const common::CToken* token = parameters.GetToken();
  uint32_t answer = 0;
  bool refused = false;
  if (token && token->GetKind() == common::TokenIdentifier && machine_) {
    // The devices read their parameters from the token after the word.
    parameters.Next();
    answer = machine_->ExecuteCommand(word, &parameters, false, &refused);
  }
  // Tested before the answer, so a refusal hides whatever number came with it.
  if (refused) {
    PrintActivityRefusal();
    return;
  }
  if (answer > 255) return;
  common::CAnsiString reply;
  if (answer == 0) {
    reply = Joined("Unknown command: ", word);
  } else {
    reply = word;
    reply.AppendFormat(": Incorrect parameter %d", static_cast<int>(answer));
  }
  console_.PrintColoured(reply, kColourUnknown, true);
}

}  // namespace emu
