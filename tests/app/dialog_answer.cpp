#include "app/dialog_answer.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

namespace apptest {

namespace {

CDialogAnswer* g_active = nullptr;

// The visible dialog window of this thread that was not answered yet.
struct CFind {
  HWND skip;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
  CFind* find = reinterpret_cast<CFind*>(data);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (window != find->skip && IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

std::u16string Caption(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace

CDialogAnswer::CDialogAnswer(std::vector<Action> actions, int timeoutMs)
    : actions_(std::move(actions)), timeoutMs_(timeoutMs) {
  g_active = this;
  deadline_ = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs_);
  timer_ = SetTimer(nullptr, 0, 20, &CDialogAnswer::OnTimer);
}

CDialogAnswer::~CDialogAnswer() {
  if (timer_ != 0) KillTimer(nullptr, timer_);
  if (g_active == this) g_active = nullptr;
}

void CALLBACK CDialogAnswer::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (g_active != nullptr) g_active->Poll();
}

void CDialogAnswer::Poll() {
  if (next_ >= actions_.size()) return;
  CFind find{last_ != nullptr && IsWindow(last_) ? last_ : nullptr, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&find));
  if (find.found == nullptr) {
    if (GetTickCount64() > deadline_) timedOut_ = true;
    return;
  }
  if (GetTickCount64() > deadline_) {
    // Never left hanging: the dialog is cancelled.
    timedOut_ = true;
    PostMessageW(find.found, WM_COMMAND, IDCANCEL, 0);
    last_ = find.found;
    return;
  }
  if (!actions_[next_](find.found)) return;
  captions_.push_back(Caption(find.found));
  last_ = find.found;
  ++next_;
  deadline_ = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs_);
}

CDialogAnswer::Action CDialogAnswer::Press(int button) {
  return [button](HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    return true;
  };
}

CDialogAnswer::Action CDialogAnswer::TypeFileName(const std::u16string& path) {
  return [path](HWND dialog) {
    // Once the hook has attached the window, the dialog is set up.
    if (GetWindowLongPtrW(dialog, GWLP_USERDATA) == 0) return false;
    const wchar_t* text = reinterpret_cast<const wchar_t*>(path.c_str());
    // The Explorer-style dialog's name field is a combo box or an edit.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(text));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(text));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return true;
  };
}

CDialogAnswer::Action CDialogAnswer::ChooseFolder(const std::u16string& folder,
                                                  std::function<void()> before) {
  return [folder, before](HWND dialog) {
    // Not before the browser's own start (which selects the start folder)
    // is over: the toolkit has attached the window by then.
    if (GetWindowLongPtrW(dialog, GWLP_USERDATA) == 0) return false;
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                 reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(folder.c_str())));
    if (before) before();
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return true;
  };
}

CDialogAnswer::Action CDialogAnswer::ChooseVirtualFolder() {
  return [](HWND dialog) {
    if (GetWindowLongPtrW(dialog, GWLP_USERDATA) == 0) return false;
    LPITEMIDLIST computer = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(dialog, CSIDL_DRIVES, &computer))) return false;
    SendMessageW(dialog, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(computer));
    CoTaskMemFree(computer);
    // The browser may grey OK for a virtual folder: then the button's own
    // click message is what a user could not send, and nothing is chosen.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return true;
  };
}

}  // namespace apptest
