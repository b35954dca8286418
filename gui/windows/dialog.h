#pragma once
// Win32 modal dialogs. The template dialog runs through
// DialogBoxIndirectParamW from an in-memory template without controls: the
// controls added to it as children become its child windows when the dialog
// window is created, centred over its owner. It is the base of every Win32
// dialog class; the message box wraps MessageBoxIndirectW. The owner is
// disabled while a dialog runs; meanwhile the dialog's parent is the owner
// and its instance handle the owner's. GUI thread only.
#include <windows.h>

#include "gui/dialog.h"
#include "gui/windows/native_window.h"

namespace gui {
namespace Windows {

class CDialog : public gui::CDialog, public CNativeTitledWindow {
 public:
  // Bounds (0, 0, 0, 0): for the dialogs whose window the system makes.
  CDialog();
  // A template dialog of width x height pixels.
  CDialog(int width, int height);
  ~CDialog() override;

  // Called on WM_INITDIALOG (and by the hooks of the system's dialogs): the
  // window is attached, placed over the owner and given its child windows.
  bool Create() override;
  // While the dialog runs this ends it with IDCANCEL (the result code is
  // kept); once the system destroys the window it lets go of the window and
  // the child windows.
  void Destroy() override;
  bool IsDialog() const override { return true; }
  // The owner while the dialog runs, else none.
  CWidget* GetParent() const override;
  bool OnCreate() override { return true; }
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  // Stores the code and ends the running dialog.
  bool EndDialog(int code) override;
  // Runs the template dialog; true when it ran. False, with result 0 and
  // nothing shown, while it runs already, without a usable owner (a created
  // native window with a window and an instance handle) or when the system
  // cannot run it.
  bool DoModal(CWidget* owner) override;
  // IDOK ends the dialog with 1, IDCANCEL (Escape, the close box) with 2.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  HINSTANCE GetInstanceHandle() override { return instance_; }

  bool IsInModalLoop() const { return inModalLoop_; }

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // The owner as a native window that a dialog can run over, or null.
  static CNativeWindow* UsableOwner(CWidget* owner);
  // Around the run of a dialog that the system makes: the owner and its
  // instance kept and the element visible, then all undone.
  void BeginRun(CNativeWindow* owner);
  void EndRun();
  // Set: creating the dialog first reads its real place and size back.
  bool& ReadBackOnCreate() { return readBackOnCreate_; }

 private:
  bool inModalLoop_ = false;
  HINSTANCE instance_ = nullptr;
  CNativeWindow* owner_ = nullptr;  // not owned
  bool readBackOnCreate_ = false;
};

class CMessageBox : public gui::CMessageBox, public CDialog {
 public:
  CMessageBox();
  ~CMessageBox() override;

  using gui::CMessageBox::Open;
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  // Shows the text with Yes and No buttons (and the style's icon); true
  // when it was shown, GetResult then 1 for Yes and 3 for No.
  bool Run(CWidget* owner) override;
};

}  // namespace Windows
}  // namespace gui
