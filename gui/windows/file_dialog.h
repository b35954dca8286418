#pragma once
// The Win32 file and folder dialogs: GetOpenFileNameW in its Explorer style
// and SHBrowseForFolderW over the whole shell namespace. The system makes
// and owns the dialog window; the toolkit attaches it to the dialog element
// when the system first reports it, centres it over the owner and gives it
// the element's title as its caption when that is not empty. GUI thread only.
#include <windows.h>

#include "gui/file_dialog.h"
#include "gui/windows/dialog.h"

namespace gui {
namespace Windows {

class CFileDialog : public gui::CFileDialog, public CDialog {
 public:
  CFileDialog();
  ~CFileDialog() override;

  using gui::CFileDialog::Open;
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  // Runs the system's dialog; true when it ran (result 1 with the chosen
  // path, or 2 with the path as it was). False, with result 0 and nothing
  // shown, without a usable owner.
  bool Run(CWidget* owner) override;

  // The filter list in the system's form: every line feed a NUL, and a
  // second NUL at the end.
  static std::u16string SystemFilter(const common::CWideString& text);

  static UINT_PTR CALLBACK HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The class the front end makes.
class CFileDialogWindow : public CFileDialog {
 public:
  CFileDialogWindow();
  ~CFileDialogWindow() override;
};

class CFolderDialog : public gui::CFolderDialog, public CDialog {
 public:
  CFolderDialog();
  ~CFolderDialog() override;

  using gui::CFolderDialog::Open;
  bool Open(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  bool DoModal(CWidget* owner) override;
  bool RunThen(CWidget* owner, DialogClosedCallback closed, bool modal) override;
  // Runs the browser; true when it ran. A chosen folder gives result 1 and
  // the folder with a separator at its end; cancelling, or an item that is
  // no folder of the file system (a virtual folder), gives 2 with the folder
  // as it was. False, with result 0 and nothing shown, without a usable owner.
  bool Run(CWidget* owner) override;

  static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);
};

}  // namespace Windows
}  // namespace gui
