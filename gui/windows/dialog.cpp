#include "gui/windows/dialog.h"

#include <cstring>

#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

// The dialog window's previous procedure: whatever the toolkit leaves
// unhandled answers 0, so that the system's dialog manager does its own work.
LRESULT CALLBACK UnhandledProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

// EndDialog's value for a result code: IDOK and IDCANCEL for theirs, one
// value for every other code (which stays in the dialog object).
INT_PTR SystemCode(int code) {
  if (code == kDialogOk) return IDOK;
  if (code == kDialogCancel) return IDCANCEL;
  return 0xFFFF;
}

// The template's size: a DLGTEMPLATE and its empty menu, class and title
// words, with room to spare.
constexpr size_t kTemplateBytes = 82;

}  // namespace

// ---- Template dialog --------------------------------------------------------

CDialog::CDialog() = default;

CDialog::CDialog(int width, int height) { StoreInitialBounds(0, 0, width, height, Unit::Pixels); }

CDialog::~CDialog() { SuppressEvents(); }

CWidget* CDialog::GetParent() const { return owner_; }

CNativeWindow* CDialog::UsableOwner(CWidget* owner) {
  CNativeWindow* native = dynamic_cast<CNativeWindow*>(owner);
  if (native == nullptr || !native->IsCreated() || native->GetHandle() == nullptr ||
      native->GetInstanceHandle() == nullptr) {
    return nullptr;
  }
  return native;
}

void CDialog::BeginRun(CNativeWindow* owner) {
  instance_ = owner->GetInstanceHandle();
  owner_ = owner;
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  StoreBounds(x, y, width, height, true);
}

void CDialog::EndRun() {
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  StoreBounds(x, y, width, height, false);
  instance_ = nullptr;
  owner_ = nullptr;
}

bool CDialog::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  if (owner == nullptr || closed == nullptr || !modal) return false;
  if (!DoModal(owner)) return false;
  closed(this);
  return true;
}

bool CDialog::EndDialog(int code) {
  SetResult(code);
  if (GetHandle() != nullptr && inModalLoop_) ::EndDialog(GetHandle(), SystemCode(code));
  return true;
}

bool CDialog::DoModal(CWidget* owner) {
  SetResult(kDialogNone);
  if (inModalLoop_ || owner == nullptr) return false;
  CNativeWindow* native = UsableOwner(owner);
  if (native == nullptr) return false;

  // The template only seeds the system's first placement (in dialog units);
  // Create moves and sizes the window in pixels.
  alignas(DWORD) uint8_t buffer[kTemplateBytes];
  std::memset(buffer, 0, sizeof buffer);
  DLGTEMPLATE* dialogTemplate = reinterpret_cast<DLGTEMPLATE*>(buffer);
  dialogTemplate->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  dialogTemplate->dwExtendedStyle = 0;
  dialogTemplate->cdit = 0;
  int x = 0, y = 0, width = 0, height = 0;
  GetBounds(x, y, width, height);
  dialogTemplate->x = static_cast<short>(x);
  dialogTemplate->y = static_cast<short>(y);
  dialogTemplate->cx = static_cast<short>(width);
  dialogTemplate->cy = static_cast<short>(height);

  BeginRun(native);
  INT_PTR answer = 0;
  {
    CFlagScope loop(inModalLoop_);
    answer = DialogBoxIndirectParamW(instance_, dialogTemplate, native->GetHandle(),
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  }
  // A window the system ended without telling the element is let go of.
  if (GetHandle() != nullptr && !IsWindow(GetHandle())) Detach();
  EndRun();
  if (answer == 0 || answer == -1) {
    SetResult(kDialogNone);
    return false;
  }
  return true;
}

bool CDialog::Create() {
  if (IsCreated()) return true;
  // The dialog procedure brings every message; the window keeps its own
  // procedure.
  SetPreviousProcedure(&UnhandledProcedure);
  if (readBackOnCreate_) {
    readBackOnCreate_ = false;
    SyncFromNative(true, true, false);
  }
  if (GetPlacement() == kPlaceCentredOverOwner && owner_ != nullptr && owner_->IsCreated()) {
    int x = 0, y = 0, width = 0, height = 0;
    owner_->GetBounds(x, y, width, height);
    if (owner_->GetTopLevelWindow() != dynamic_cast<CWindowBase*>(owner_)) {
      // A control's bounds are its parent's client coordinates.
      RECT rect;
      if (owner_->GetHandle() != nullptr && GetWindowRect(owner_->GetHandle(), &rect)) {
        x = rect.left;
        y = rect.top;
      }
    }
    int ox = 0, oy = 0, ownWidth = 0, ownHeight = 0;
    GetBounds(ox, oy, ownWidth, ownHeight);
    SetPosition(x + (width - ownWidth) / 2, y + (height - ownHeight) / 2);
  }
  return CNativeTitledWindow::Create();
}

void CDialog::Destroy() {
  HWND window = GetHandle();
  if (window != nullptr && !IsDestroyedBySystem() && inModalLoop_) {
    // The system ends the dialog and destroys the window; its WM_DESTROY
    // comes back here.
    inModalLoop_ = false;
    ::EndDialog(window, IDCANCEL);
    return;
  }
  // The window is the system's to destroy: only let go of it.
  if (window != nullptr) Detach();
  CNativeTitledWindow::Destroy();
  instance_ = nullptr;
  owner_ = nullptr;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDOK:
        EndDialog(kDialogOk);
        return 1;
      case IDCANCEL:
        EndDialog(kDialogCancel);
        return 1;
      default:
        break;
    }
  }
  return CNativeTitledWindow::WindowProc(message, wParam, lParam);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
    const bool created = Guarded(false, [&] {
      if (dialog == nullptr) return false;
      dialog->SetHandle(window);
      return dialog->Create();
    });
    if (created) return FALSE;
    ::EndDialog(window, 0xFFFF);
    return TRUE;
  }
  return Guarded<INT_PTR>(0, [&]() -> INT_PTR {
    CDialog* dialog = dynamic_cast<CDialog*>(FromHandle(window));
    if (dialog == nullptr || dialog->GetHandle() != window) return 0;
    return dialog->WindowProc(message, wParam, lParam);
  });
}

// ---- Message box ------------------------------------------------------------

CMessageBox::CMessageBox() { ReadBackOnCreate() = true; }

CMessageBox::~CMessageBox() { SuppressEvents(); }

bool CMessageBox::Open(CWidget* owner, DialogClosedCallback closed, bool modal) {
  return RunThen(owner, closed, modal);
}

bool CMessageBox::DoModal(CWidget* owner) { return Run(owner); }

bool CMessageBox::RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) {
  if (owner == nullptr || closed == nullptr || !modal) return false;
  if (!Run(owner)) return false;
  closed(this);
  return true;
}

bool CMessageBox::Run(CWidget* owner) {
  SetResult(kDialogNone);
  CNativeWindow* native = UsableOwner(owner);
  if (native == nullptr) return false;
  const common::CWideString caption = GetTitle();
  MSGBOXPARAMSW params;
  std::memset(&params, 0, sizeof params);
  params.cbSize = sizeof params;
  params.hwndOwner = native->GetHandle();
  params.hInstance = native->GetInstanceHandle();
  params.lpszText = WideText(GetText());
  params.lpszCaption = WideText(caption);
  switch (GetStyle()) {
    case kMessageQuestion: params.dwStyle = MB_YESNO | MB_ICONQUESTION; break;
    case kMessageInformation: params.dwStyle = MB_YESNO | MB_ICONINFORMATION; break;
    default: params.dwStyle = MB_YESNO; break;
  }
  BeginRun(native);
  const int answer = MessageBoxIndirectW(&params);
  EndRun();
  switch (answer) {
    case 0: return false;
    case IDOK:
    case IDYES: SetResult(kDialogOk); return true;
    case IDCANCEL: SetResult(kDialogCancel); return true;
    case IDNO: SetResult(kDialogNo); return true;
    default: return true;
  }
}

}  // namespace Windows
}  // namespace gui
