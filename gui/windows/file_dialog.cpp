/*
 * Runs the system's file chooser and its folder browser as modal dialogs and brings the choice
 * back into the dialog element. Each Run checks the owner, fills the system's parameter block with
 * a pointer to the element, and makes the system's call between BeginRun and EndRun. During that
 * call the system reports its window to a static callback, which finds the element through the
 * pointer, attaches the window and calls Create. Attaching needs the owner that BeginRun stores,
 * so the call must stay inside that pair.
 */
#include "gui/windows/file_dialog.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

// In characters, as told to the system. The buffer is allocated two longer, so even a name of 1020
// characters with its two NULs fills only 1022 of 1026.
constexpr int kFileBufferLength = 1024;
// The name field takes a file name of at most this many characters, with
// room for its two terminating NULs.
constexpr int kLongestFileName = 1020;

}  // namespace

// ---- Attaching the system's window ---------------------------------------------

bool CDialog::AttachToDialogWindow(HWND window, bool walkUp) {
  if (!walkUp) {
    SetHandle(window);
    return true;
  }
  // GetParent gives the owner only between BeginRun and EndRun; at other times it is null and
  // attaching fails.
  CNativeWindow* owner = dynamic_cast<CNativeWindow*>(GetParent());
  if (owner == nullptr) return false;
  // A hook runs in a child of the system's dialog: climb to the window
  // whose parent is the owner (or that has none).
  HWND found = window;
  // From a hook window whose parent is the dialog, one step reaches the dialog and the loop stops,
  // because the dialog's parent is the owner. Given the dialog itself, it takes no step.
  for (HWND parent = ::GetParent(found); parent != nullptr && parent != owner->GetHandle();
       parent = ::GetParent(found)) {
    found = parent;
  }
  SetHandle(found);
  return true;
}

// ---- File dialog ------------------------------------------------------------------

CFileDialog::CFileDialog() { ReadBackOnCreate() = true; }

CFileDialog::~CFileDialog() { SuppressEvents(); }

bool CFileDialog::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CFileDialog::DoModal(CWidget* owner) { return Run(owner); }

bool CFileDialog::RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) {
  if (owner == nullptr || closed == nullptr || !modal) return false;
  if (!Run(owner)) return false;
  // Run also answers true after a cancel, so the callback must read the result code to tell the
  // two apart.
  closed(this);
  return true;
}

std::u16string CFileDialog::SystemFilter(const common::CWideString& text) {
  // Copied by length. "Text\n*.txt" becomes "Text", NUL, "*.txt", NUL, and the string's own
  // terminator is the second NUL that ends the list.
  std::u16string filter(text.GetWide(), static_cast<size_t>(text.GetLength()));
  for (char16_t& c : filter) {
    if (c == u'\n') c = 0;
  }
  filter.push_back(0);
  return filter;
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  // Only WM_INITDIALOG carries the OPENFILENAMEW in lParam; for other messages lParam must not be
  // read as one.
  if (message != WM_INITDIALOG) return 0;
  const bool attached = Guarded(false, [&] {
    const OPENFILENAMEW* parameters = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    CFileDialog* dialog =
        parameters != nullptr ? reinterpret_cast<CFileDialog*>(parameters->lCustData) : nullptr;
    if (dialog == nullptr) return false;
    // The order matters: Create works on the handle that the attaching has just stored.
    return dialog->AttachToDialogWindow(window, true) && dialog->Create();
  });
  if (attached) return 0;
  ::EndDialog(window, IDCANCEL);
  return 1;
}

bool CFileDialog::Run(CWidget* owner) {
  // Cleared before the owner check, so that a refused run does not show the result of an earlier
  // one.
  SetResult(kDialogNone);
  CNativeWindow* native = UsableOwner(owner);
  if (native == nullptr) return false;

  OPENFILENAMEW parameters;
  std::memset(&parameters, 0, sizeof parameters);
  parameters.lStructSize = sizeof parameters;
  parameters.hwndOwner = native->GetHandle();
  std::vector<wchar_t> file(kFileBufferLength + 2, 0);
  parameters.lpstrFile = file.data();
  parameters.nMaxFile = kFileBufferLength;
  parameters.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

  // A named local, because the system reads the list through the raw pointer for as long as the
  // dialog is open.
  const std::u16string filter = SystemFilter(BuildFilterText());
  parameters.lpstrFilter = reinterpret_cast<const wchar_t*>(filter.c_str());
  parameters.nFilterIndex = 1;

  const common::CPath& path = GetPath();
  const common::CPath folder = path.GetFolder(-1);
  parameters.lpstrInitialDir = folder.IsEmpty() ? nullptr : WideText(folder);
  if (common::FileExists(path)) {
    const common::CPath name = path.GetFileName();
    // A longer name is left out and the field stays empty; the dialog still opens in the file's
    // folder.
    if (name.GetLength() <= kLongestFileName) {
      std::memcpy(file.data(), name.GetWide(), sizeof(wchar_t) * name.GetLength());
      file[name.GetLength()] = 0;
      file[name.GetLength() + 1] = 0;
    }
  }
  parameters.lpfnHook = &CFileDialog::HookProc;
  // Without OFN_EXPLORER, enabling a hook would bring up the old-style dialog.
  parameters.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  parameters.lCustData = reinterpret_cast<LPARAM>(this);

  BeginRun(native);
  // FALSE means a cancel as well as an error, so both end below as a cancel with the path
  // unchanged.
  const BOOL chosen = GetOpenFileNameW(&parameters);
  // The system destroyed its window: the element lets go of it.
  if (GetHandle() != nullptr && !IsWindow(GetHandle())) Detach();
  EndRun();
  if (chosen) {
    SetPath(common::CPath(FromWideText(file.data())));
    SetResult(kDialogOk);
  } else {
    SetResult(kDialogCancel);
  }
  return true;
}

CFileDialogWindow::CFileDialogWindow() = default;

CFileDialogWindow::~CFileDialogWindow() = default;

// ---- Folder dialog ----------------------------------------------------------------

CFolderDialog::CFolderDialog() { ReadBackOnCreate() = true; }

CFolderDialog::~CFolderDialog() { SuppressEvents(); }

bool CFolderDialog::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CFolderDialog::DoModal(CWidget* owner) { return Run(owner); }

bool CFolderDialog::RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) {
  if (owner == nullptr || closed == nullptr || !modal) return false;
  if (!Run(owner)) return false;
  closed(this);
  return true;
}

int CALLBACK CFolderDialog::BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  // BFFM_INITIALIZED comes once the browser's window is ready; later notifications, such as a
  // changed selection, are ignored.
  if (message != BFFM_INITIALIZED) return 0;
  CFolderDialog* dialog = reinterpret_cast<CFolderDialog*>(data);
  const bool attached = Guarded(false, [&] {
    return dialog != nullptr && dialog->AttachToDialogWindow(window, true) && dialog->Create();
  });
  if (!attached) {
    ::EndDialog(window, IDCANCEL);
    return 1;
  }
  if (!dialog->GetFolder().IsEmpty()) {
    // TRUE says that the last argument is a path string and not an item list.
    SendMessageW(window, BFFM_SETSELECTIONW, TRUE,
                 reinterpret_cast<LPARAM>(WideText(dialog->GetFolder())));
  }
  return 0;
}

bool CFolderDialog::Run(CWidget* owner) {
  SetResult(kDialogNone);
  CNativeWindow* native = UsableOwner(owner);
  if (native == nullptr) return false;

  const common::CWideString prompt(GetPrompt());
  BROWSEINFOW parameters;
  std::memset(&parameters, 0, sizeof parameters);
  parameters.hwndOwner = native->GetHandle();
  parameters.lpszTitle = WideText(prompt);
  parameters.lpfn = &CFolderDialog::BrowseCallback;
  parameters.lParam = reinterpret_cast<LPARAM>(this);

  BeginRun(native);
  LPITEMIDLIST item = SHBrowseForFolderW(&parameters);
  if (GetHandle() != nullptr && !IsWindow(GetHandle())) Detach();
  EndRun();
  if (item == nullptr) {
    SetResult(kDialogCancel);
    return true;
  }
  wchar_t buffer[MAX_PATH + 1] = {};
  const bool fileSystem = SHGetPathFromIDListW(item, buffer) != FALSE && buffer[0] != 0;
  // The item list is the caller's to free. It is freed before the branch, so that both outcomes
  // release it.
  CoTaskMemFree(item);
  if (!fileSystem) {
    // A virtual folder (the desktop's Computer, a network place) names no
    // folder to mount: the choice counts as no choice.
    SetResult(kDialogCancel);
    return true;
  }
  common::CPath folder(FromWideText(buffer));
  EndWithSeparator(folder);
  SetFolder(folder);
  SetResult(kDialogOk);
  return true;
}

}  // namespace Windows
}  // namespace gui
