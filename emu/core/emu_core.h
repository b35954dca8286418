#pragma once
// The emulation core: the controller of one emulated computer. It owns the
// running machine, the screen renderer, the console renderer (into which the
// debugger console is drawn), the sound output, the debugger console, the
// seven debug menus that the machine's devices fill, the emulation thread,
// four locks, the host-input queue and the run loop's state.
//
// Threads. The GUI thread calls every public operation except the run-loop
// ones; the emulation thread runs the run loop (RunLoop, and through it
// BeginRun, RunFiftieth and EndRun) and answers the devices' break requests.
// The GUI thread never executes emulated code: when it must change something
// the emulation thread uses, it holds the run loop at a safe point between
// two instructions (HoldAtSafePoint). The emulation thread never takes the
// core lock: a view switch it needs (a finished step, a device break) is a
// request that the GUI thread carries out at its next display refresh.
// Every flag and counter that both threads use is atomic. Every wait of the
// GUI thread on the emulation thread ends when the run loop stops running or
// the thread is no longer alive; the request then reports failure.
//
// Locks, in the order they are taken: the core lock before the thread lock,
// the run-loop lock and the input lock; the thread lock (held by the thread
// body for its whole life) before the run-loop lock; the run-loop lock before
// the input lock. The input lock is taken last and nothing is called while
// it is held.
//
// Without a thread (the headless runner, the tests) the run loop is driven
// by calling BeginRun, then RunFiftieth until it answers kRunLeave, then
// EndRun, on any one thread; the threaded run loop does exactly that. The
// clock it paces against is the system's unless SetRunClock gives another.
//
// The run loop's group of a saved state, written and read by the emulation
// thread at a safe point:
//   F0 "_EMUCORE"  F8 "VER" 00 01  F8 "VERR" 00 01  F8 "MAXS" 00 00
//   F8 "PC" 43 step budget  F8 "PCR" 43 held-back cycles  F8 "PI" 43 steps left
//   F8 "PFC" C0 8 slice remainder (double)  F8 "CPF" C0 8 cycles per fiftieth
//   F8 "IPF" 43 ticks per fiftieth  F8 "FI" 43 fiftieths of the second
//   FF "_EMUCORE"
// A state file:
//   F0 "QELSTATE"  F8 "_MAXCPU_" 40 run mode  <"_EMUINIT">  <"_EMUCORE">
//   <the machine's part>  FF "QELSTATE"
#include <atomic>
#include <cstdint>

#include "common/atomic_bool.h"
#include "common/lock.h"
#include "common/path.h"
#include "common/stream.h"
#include "common/string.h"
#include "common/worker_thread.h"
#include "emu/core/emu_console.h"
#include "emu/core/run_clock.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/host_mouse.h"

namespace common {
class CImage;
class CMenu;
class CStringList;
class CTaggedArchive;
class CTokenList;
}  // namespace common

namespace emu {

class CComputer;
class CDrive;
class CDriveManager;
class CEmulatorRegistry;
class CRenderer;
class CCpu;
class CSoundOutput;
class ICpu;

// Waits until the GUI message loop is idle, polling every millisecond up to
// polls times.
using IdleWaitFunction = void (*)(void* context, int32_t polls);

// The run loop's values of one run. The emulation thread owns them; tests
// and the headless runner read them between calls of RunFiftieth.
struct CRunLoopState {
  int32_t ticksPerFiftieth = 0;  // bus ticks per fiftieth of a second (1764)
  int32_t halfTicks = 0;         // the step after which input is delivered
  double cyclesPerFiftieth = 0.0;
  int32_t stepsLeft = 0;   // bus ticks still to run in this fiftieth
  int32_t stepBudget = 0;  // CPU cycles of the current step still to run
  int32_t heldBack = 0;    // held back because a CPU-timed event came first
  double sliceRemainder = 0.0;  // cycles of this fiftieth not yet given to a step
  // sliceRemainder as a whole number, valid while the two are equal.
  int64_t sliceWhole = 0;
  int32_t fiftieths = 0;        // fiftieths run in the current second, 0 to 49
  // Pacing, in counts of the run clock.
  int64_t frequency = 0;
  int64_t countsPerMs = 0;
  int64_t countsPerFiftieth = 0;
  int64_t sleepCost = 0;  // what one Sleep(1) takes, never below countsPerMs
  int64_t deadline = 0;   // when the current fiftieth should end
  int64_t secondStart = 0;
  int64_t secondEnd = 0;
  bool keySeen = false;  // a key word was delivered during this run
  bool pacing = false;   // the real-time flag as last seen by the loop
  // A break parks the step budget here until the loop looks at its requests.
  int32_t savedBudget = 0;
  bool budgetSaved = false;
  int32_t dispatchHalf = 0;  // the input half that is not posted into
  // Counts of this run, for the tests and the runner.
  uint64_t fiftiethsRun = 0;
  uint64_t pacingSleeps = 0;  // Sleep(1) calls of the pacing wait
};

class CEmuCore {
 public:
  // What one call of RunFiftieth ended with.
  enum ERunResult {
    kRunFiftieth = 0,  // a fiftieth of a second ended
    kRunHeld = 1,      // one pass of the hold (a hold request or break mode)
    kRunLeave = 2,     // the idle request: the run is over
  };
  // Menu ids of the debug menus, in the order they are created.
  static constexpr int32_t kMenuIds[7] = {1, 5, 3, 4, 10, 7, 11};
  // The budget a break gives the interrupted step, so that the loop looks
  // at its requests instead of ending the step.
  static constexpr int32_t kBreakBudget = 0x7FFFFFF;
  // Input words.
  static constexpr uint16_t kInputKey = 0x02;
  static constexpr uint16_t kInputKeyDown = 0x01;
  static constexpr uint16_t kInputControl = 0x04;
  static constexpr uint16_t kInputMouse = 0x08;
  static constexpr uint16_t kInputReleaseAll = 0x0304;  // keys released, mouse reset
  static constexpr uint16_t kInputResetMouse = 0x0204;
  static constexpr uint16_t kInputOverflow = 0xFF04;
  static constexpr int32_t kInputHalfSize = 256;
  // Console colours of the core's own lines.
  static constexpr uint32_t kColourInfo = 0xFF9696FFu;
  static constexpr uint32_t kColourError = 0xFFFF3C3Cu;
  static constexpr uint32_t kColourInfoText = 0xFFBE8080u;

  // The machine, renderer and sound output become the core's; a null
  // renderer makes the core use a "No Rendering" renderer of its own. The
  // console renderer prototype stays the caller's (null: no console
  // picture). The thread is not started.
  CEmuCore(CEmulatorRegistry* registry, CComputer* machine, CRenderer* renderer,
           CSoundOutput* soundOutput, CRenderer* consolePrototype);
  // Expects Shutdown to have run.
  ~CEmuCore();
  CEmuCore(const CEmuCore&) = delete;
  CEmuCore& operator=(const CEmuCore&) = delete;

  // ---- Machine, renderers, sound, menus (GUI thread) -------------------------
  // False while emulation is active; true when it is the current one.
  bool SetMachine(CComputer* machine);
  // At a safe point; null: "No Rendering" of the core's own.
  void SetRenderer(CRenderer* renderer, bool owned);
  bool SetSoundOutput(CSoundOutput* output);
  // The debug menu of id 1, 3, 4, 5, 7, 10 or 11; null for any other id.
  common::CMenu* GetMenu(int32_t id);
  void BuildMenus();
  // The console renderer's frame callback: paints the console when it changed.
  static bool PaintConsoleFrame(void* core);
  // The console's state provider: the devices' detailed state in break mode.
  static void ForwardToMachine(void* core, common::CStringList* lines, common::CImage** image);

  // ---- Emulation thread and safe-point hold ----------------------------------
  // Starts the emulation thread and waits until it is alive; true also when
  // it is alive already.
  bool StartThread();
  // The worker thread's function: the thread body (0 when it ran).
  static int32_t ThreadProc(void* core);
  // true: count one hold and wait until the run loop stands at a safe point
  // (at once when no run loop runs); false: release one hold. The answer of
  // a hold is false when the run loop stopped or the thread died before it
  // reached a safe point (it no longer runs then either).
  bool HoldAtSafePoint(bool hold);
  // Ends the emulation thread for good.
  void Shutdown();

  // ---- Run loop (emulation thread, or the caller of a threadless run) -------
  void RunLoop();
  // PrepareRun and the setup of a run; false when the run cannot start.
  bool BeginRun();
  // Runs until the current fiftieth of a second has ended, one pass of the
  // hold was served, or the idle request was seen.
  ERunResult RunFiftieth();
  // Stops the machine and ends the run.
  void EndRun();
  bool PrepareRun(bool maximumSpeed);
  void ResetRunState();

  // ---- Run control (GUI thread) ----------------------------------------------
  // The active flag at the end (true also when the thread is not alive).
  bool StartEmulation(bool breakFirst, bool showConsole);
  void StopEmulation();
  void Pause(bool parkThread);
  void Resume();
  void ShowConsole(bool show, bool atSafePoint);
  void SyncToInstructionBoundary();
  // The step protocol of the console commands, while the run loop runs
  // (false otherwise): one instruction; until the instruction after the
  // current one (calls only, or any instruction with always).
  bool StepInstruction();
  bool StepOver(bool always);
  // Emulation thread: a device asks for a break.
  bool OnBreakRequest(bool* breakHere, bool* handled, int32_t code);
  static bool BreakCallback(void* core, bool* breakHere, bool* handled, int32_t code);

  // ---- Host input ------------------------------------------------------------
  void PostInputEvent(uint16_t word);
  bool OnHostKey(int32_t key, bool down);
  bool OnHostMouse(int16_t x, int16_t y, int16_t event);
  void OnInputStateChange(bool releaseKeys, bool resetMouse);
  // Emulation thread: hands the words of the dispatch half to the machine
  // and swaps the halves.
  void DispatchInputEvents(int32_t* dispatchHalf, bool* keySeen);
  void ResetInputQueue();
  // The words and count of a half (tests).
  int32_t GetInputCount(int32_t half);
  uint16_t GetInputWord(int32_t half, int32_t index);
  int32_t GetPostHalf();

  // ---- Display and texts (GUI thread) ----------------------------------------
  // Presents the renderer that the window shows; always true.
  bool RefreshDisplay(bool reprintInformation, bool force, int32_t unused);
  // The current instruction as one console line; false when the emulation
  // is not active or the machine has no CPU.
  bool FormatInstructionLine(common::CString& out);
  void GetStatusText(common::CWideString& out);

  // ---- Console commands (GUI thread) ----------------------------------------
  // Runs one console command line and prints its reply into the console:
  //   HELP (H), CLS, DASM, CPU, STEP (S), STEPOVER (SO), STEPOVEROVER (SOO),
  //   BREAK, START, GO, SAVE, LOAD, MOUNT (M) [drive kind] file, INFO;
  // any other word is offered to the machine's devices. At most two
  // parameters; commands are case-insensitive.
  void ExecuteCommand(const common::CString& text);
  // The console's command callback: ExecuteCommand on the core (context).
  static void ConsoleCommand(void* core, const common::CString& line);

  // ---- State files (GUI thread) ----------------------------------------------
  bool SaveState(common::CStream& stream, bool alreadyLocked, bool printMessages);
  bool SaveStateToFile(common::CPath folder, bool alreadyLocked);
  bool LoadState(common::CStream& stream, bool alreadyLocked);
  bool LoadStateFromFile(common::CPath folder, bool alreadyLocked);

  // ---- Media (GUI thread) ----------------------------------------------------
  int32_t GetDriveCounts(int32_t* fdd, int32_t* hdd, int32_t* cart, int32_t* cdd, int32_t* rom);
  CDrive* GetDrive(int32_t index);
  CDriveManager* GetDriveManager();

  // ---- Settings and state for the front end ----------------------------------
  // The real-time pacing switch ("Synchronization") and the fast start
  // ("Fast Initialization"); menus bind them as atomic switches.
  common::CAtomicBool& GetSynchronization() { return synchronization_; }
  common::CAtomicBool& GetFastInit() { return fastInit_; }
  // Real-time pacing in force now; the run loop also turns it on by itself
  // (a fast start that ends).
  void SetRealTime(bool on) { realTime_.store(on); }
  void SetIdleWait(IdleWaitFunction function, void* context);
  // The canvas window into which both renderers draw.
  void SetPendingWindow(void* window) { pendingWindow_ = window; }
  int32_t GetConfigIndex() const { return configIndex_; }
  void SetConfigIndex(int32_t index) { configIndex_ = index; }
  // Polled and cleared by the main window.
  bool TakeUiChanged() { return uiChanged_.exchange(false); }
  bool TakeMediaChanged() { return mediaChanged_.exchange(false); }
  bool IsUiChanged() const { return uiChanged_.load(); }
  bool IsMediaChanged() const { return mediaChanged_.load(); }

  bool IsAlive() const { return alive_.load(); }
  bool IsActive() const { return active_.load(); }
  bool IsInLoop() const { return inLoop_.load(); }
  bool IsPaused() const { return paused_.load(); }
  bool IsIdleRequested() const { return idleRequest_.load(); }
  bool IsConsoleShown() const { return consoleView_.load(); }
  // A view switch to the console asked for by the emulation thread and not
  // yet carried out.
  bool IsConsoleRequested() const { return consoleRequest_.load(); }
  bool IsRealTime() const { return realTime_.load(); }
  int32_t GetRunMode() const { return runMode_.load(); }
  int32_t GetHoldCount() const { return holdCount_.load(); }
  int32_t GetStepCount() const { return stepCount_.load(); }
  int32_t GetSpeed() const { return speed_.load(); }
  int32_t GetFramesPerSecond() const { return framesPerSecond_.load(); }
  // Presentations of the screen renderer in the current second.
  int32_t GetPresentedFrames() const { return presentedFrames_.load(); }
  int32_t GetHitRatio() const { return hitRatio_.load(); }
  int32_t GetBusRate() const { return busRate_; }
  // The reason of the last refused "_EMUCORE" group.
  const common::CAnsiString& GetLoadError() const { return loadError_; }

  CComputer* GetMachine() const { return machine_; }
  CEmuConsole& GetConsole() { return console_; }
  CRenderer* GetScreenRenderer() const { return screenRenderer_; }
  CRenderer* GetConsoleRenderer() const { return consoleRenderer_; }
  CSoundOutput* GetSoundOutput() const { return soundOutput_; }
  CEmulatorRegistry* GetRegistry() const { return registry_; }
  common::CWorkerThread& GetWorker() { return worker_; }
  common::CLock& GetCoreLock() { return coreLock_; }

  // The clock of the run loop (null: the system's); set before a run.
  void SetRunClock(IRunClock* clock);
  // Whether the run loop gives the processor away at every fiftieth as on a
  // one-processor system.
  void SetSingleProcessor(bool single) { singleProcessor_.store(single); }
  const CRunLoopState& GetRunState() const { return run_; }

  // Cores alive in the process.
  static int32_t GetLiveCoreCount();

 private:
  enum EStepResult { kNoStep, kStepRan, kStepFinished };
  struct CInputHalf {
    uint16_t words[kInputHalfSize];
    int32_t count;
  };

  // The emulation thread's life: parked between runs, the run loop during
  // one; at its end the machine's settings are saved and its parts destroyed.
  bool RunThreadBody();
  // Whether the user agreement is still pending (the registry's setting).
  bool IsAgreementPending() const;
  // The start-up text: the agreement or the machine's information.
  void PrintStartupText();
  void AttachConsoleRenderer();
  // The "Ignore equal console strings" item was chosen.
  static bool OnIgnoreDuplicatesChosen(void* core);
  // The run loop's stepping check, its hold pass and its end of a fiftieth.
  EStepResult RunStepping(ICpu* cpu);
  int32_t ExecuteOne(ICpu* cpu);
  void FinishStep(ICpu* cpu);
  void ServeHold();
  void EndFiftieth();
  // Cuts a budget at the next CPU-timed event (countdown: the CPU's count of
  // cycles to it); the excess goes to heldBack.
  template <class Cpu>
  void CutBudget(Cpu* cpu, int32_t countdown, int32_t* budget);
  // The body of RunFiftieth, for the CPU interface and, without its
  // indirections, for the CPU base of the emulated CPUs.
  template <class Cpu>
  ERunResult RunFiftiethOn(Cpu* cpu);
  void MeasureTiming(bool withDeadline);
  void RequestConsoleView();
  void PrintInstruction();
  bool WriteRunState(common::CTaggedArchive& archive);
  bool ReadRunState(common::CTaggedArchive& archive);
  void ArmBreak(ICpu* cpu);
  // Hands an "_EMUCORE" write or read to the run loop and waits until it is
  // served; false when it failed or the run loop stopped meanwhile.
  bool HandOverStateRequest(common::CTaggedArchive* writer, common::CTaggedArchive* reader);
  // The load sequence of a state stream (below the messages).
  enum ELoadResult { kLoadNotAlive, kLoadDone, kLoadFailed };
  ELoadResult LoadSequence(common::CStream& stream, bool alreadyLocked, bool skipBoot,
                           common::CMemoryStream* startSnapshot, common::CAnsiString* reason);
  // A load with its messages and, on failure, the way back.
  bool LoadWithRecovery(common::CStream& stream, bool alreadyLocked, bool isFile,
                        const common::CString& fileName);
  void PrintColoured(uint32_t colour, const char* format, ...);
  // The parts of ExecuteCommand (core lock taken, emulation thread held).
  void RunCommand(common::CTokenList& tokens, const common::CAnsiString& source, int parameters);
  void PrintHelp(common::CTokenList& tokens, const common::CAnsiString& source);
  void DumpCpu();
  void MountCommand(common::CTokenList& tokens, const common::CAnsiString& source, int parameters);
  void OfferToMachine(common::CTokenList& tokens, const common::CAnsiString& source,
                      const common::CAnsiString& word);
  void PrintReply(const char* text);
  // "Error: Emulation should (NOT) be active ...", by the active flag.
  void PrintActivityRefusal();
  void PrintInstructionLine();
  // The first command clears the start-up text.
  void LeaveCentredMode();
  void PostWordLocked(uint16_t word);
  void HandleMouseWords(CInputHalf& half, int32_t* index);

  CEmulatorRegistry* registry_;
  CComputer* machine_;
  CRenderer* consolePrototype_;
  CEmuConsole console_;
  CRenderer* consoleRenderer_ = nullptr;
  CRenderer* screenRenderer_ = nullptr;
  bool rendererOwned_ = true;
  CEmulatorMenu rootMenu_;
  common::CMenu* menus_[7] = {};
  CSoundOutput* soundOutput_;
  common::CLock threadLock_;
  common::CLock runLoopLock_;
  common::CLock coreLock_;
  common::CLock inputLock_;
  common::CWorkerThread worker_;
  std::atomic<bool> alive_{false};
  std::atomic<bool> stopped_{true};
  std::atomic<bool> shutDown_{false};
  std::atomic<bool> singleProcessor_{false};
  CInputHalf input_[2] = {};
  int32_t postHalf_ = 0;
  CHostMouseEvent mouse_;
  int32_t configIndex_ = 0;
  common::CAtomicBool synchronization_{true};
  common::CAtomicBool fastInit_{false};
  std::atomic<bool> realTime_{true};
  int32_t busRate_ = 0;
  std::atomic<int32_t> speed_{0};
  std::atomic<int32_t> presentedFrames_{0};
  std::atomic<int32_t> framesPerSecond_{0};
  std::atomic<int32_t> hitRatio_{0};
  std::atomic<bool> active_{false};
  std::atomic<bool> inLoop_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> idleRequest_{false};
  std::atomic<int32_t> runMode_{-1};
  std::atomic<int32_t> holdCount_{0};
  std::atomic<bool> holdAck_{false};
  std::atomic<bool> uiChanged_{false};
  std::atomic<bool> mediaChanged_{false};
  std::atomic<bool> checkRequests_{false};
  std::atomic<common::CTaggedArchive*> saveWriter_{nullptr};
  std::atomic<common::CTaggedArchive*> loadReader_{nullptr};
  std::atomic<bool> stateRequestFailed_{false};
  common::CAnsiString loadError_;
  common::CMemoryStream quickSave_;
  // Instructions left to single-step; -1 steps over. The machine keeps its
  // address for the devices' quiet trace lines.
  std::atomic<int32_t> stepCount_{0};
  std::atomic<int32_t*> budgetPointer_{nullptr};
  std::atomic<int32_t> stepOverMode_{0};
  std::atomic<int32_t> stepOverTarget_{0};
  std::atomic<bool> stepResetRequest_{false};
  std::atomic<bool> printInstructionRequest_{false};
  std::atomic<bool> breakArmed_{false};
  std::atomic<bool> breakResult_{false};
  std::atomic<int32_t> breakAddress_{0};
  std::atomic<bool> consoleView_{true};
  std::atomic<bool> consoleRequest_{false};
  std::atomic<IdleWaitFunction> idleWait_{nullptr};
  std::atomic<void*> idleContext_{nullptr};
  void* pendingWindow_ = nullptr;
  // The setting "EmuSyncFreq" as the last start found it.
  std::atomic<int32_t> syncFrequencyChoice_{0};
  // "Ignore equal console strings" for a core without a registry.
  bool ignoreDuplicates_ = false;
  IRunClock* clock_;
  CRunLoopState run_;
  // The share of the last step that the run loop worked out (a first guess
  // for the next one).
  int32_t lastShare_ = 0;
  ICpu* runCpu_ = nullptr;
  // runCpu_ as the CPU base, when it is one.
  CCpu* runCpuBase_ = nullptr;
  common::CAnsiString lineText_;
};

}  // namespace emu
