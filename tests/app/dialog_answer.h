#pragma once
// Answers the next system dialog of the test's thread while a command runs
// it modally: a thread timer looks for the dialog window once the command's
// modal loop runs, records its caption and plays the answer (a file name
// typed into the open-file dialog, a folder chosen in the browser, a button
// of a message box). It gives up after a time-out by cancelling the dialog,
// so that a test never hangs.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

class CDialogAnswer {
 public:
  // What to do with the dialog window once it is found; true when done.
  using Action = std::function<bool(HWND dialog)>;

  // Answers every dialog in turn with the actions, one each.
  explicit CDialogAnswer(std::vector<Action> actions, int timeoutMs = 10000);
  ~CDialogAnswer();
  CDialogAnswer(const CDialogAnswer&) = delete;
  CDialogAnswer& operator=(const CDialogAnswer&) = delete;

  // The captions of the dialogs answered so far.
  const std::vector<std::u16string>& Captions() const { return captions_; }
  int Answered() const { return static_cast<int>(captions_.size()); }
  bool TimedOut() const { return timedOut_; }

  // Actions: press a button (IDOK, IDCANCEL, IDYES, IDNO); type a path into
  // the file dialog's name field and confirm; choose a folder in the
  // browser (before is run first, e.g. to take the folder away) and confirm.
  static Action Press(int button);
  static Action TypeFileName(const std::u16string& path);
  static Action ChooseFolder(const std::u16string& folder, std::function<void()> before = {});
  // Chooses the shell's "My Computer", which is no file-system folder.
  static Action ChooseVirtualFolder();

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
  void Poll();

  std::vector<Action> actions_;
  size_t next_ = 0;
  std::vector<std::u16string> captions_;
  HWND last_ = nullptr;
  UINT_PTR timer_ = 0;
  ULONGLONG deadline_ = 0;
  int timeoutMs_;
  bool timedOut_ = false;
};

}  // namespace apptest
