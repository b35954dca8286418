#include "app/dialog_answer.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <memory>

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

BOOL CALLBACK FindTree(HWND window, LPARAM data) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpW(name, L"SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

// The name of the folder the browser's tree has selected; empty without one.
std::u16string SelectedFolderName(HWND dialog) {
  HWND tree = nullptr;
  EnumChildWindows(dialog, &FindTree, reinterpret_cast<LPARAM>(&tree));
  if (tree == nullptr) return std::u16string();
  const LPARAM item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  if (item == 0) return std::u16string();
  wchar_t text[MAX_PATH] = {};
  TVITEMW query = {};
  query.mask = TVIF_TEXT;
  query.hItem = reinterpret_cast<HTREEITEM>(item);
  query.pszText = text;
  query.cchTextMax = MAX_PATH;
  if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)) == 0) {
    return std::u16string();
  }
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// The last component of a path, without trailing separators.
std::u16string LastComponent(std::u16string path) {
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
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
  // 0: not selected yet; then the number of polls that found it selected.
  auto polls = std::make_shared<int>(0);
  auto retries = std::make_shared<int>(0);
  const std::u16string leaf = LastComponent(folder);
  return [folder, before, polls, retries, leaf](HWND dialog) {
    // Not before the browser's own start (which selects the start folder)
    // is over: the toolkit has attached the window by then.
    if (GetWindowLongPtrW(dialog, GWLP_USERDATA) == 0) return false;
    if (*polls == 0) {
      SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                   reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(folder.c_str())));
      *polls = 1;
      // Confirmed at later polls: a timer message comes only once the
      // browser has handled what the selection queued, and the tree may
      // still be refilled (which moves the selection back up).
      return false;
    }
    const std::u16string shown = SelectedFolderName(dialog);
    if (!shown.empty() && *retries < 3 &&
        lstrcmpiW(reinterpret_cast<const wchar_t*>(shown.c_str()),
                  reinterpret_cast<const wchar_t*>(leaf.c_str())) != 0) {
      // The tree shows another folder: select again (a few times; then the
      // browser's own answer stands and the test judges it).
      *polls = 0;
      ++*retries;
      return false;
    }
    if (++*polls < 3) return false;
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
