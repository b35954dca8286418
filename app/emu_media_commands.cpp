// The media commands: the entries of a drive's submenu (Load From File,
// Unload, Mount From Folder (Read-Only), Latch) and the drive indicator's
// mouse (a right click toggles the latch, a double click loads an image, or
// a folder with Ctrl held where the drive allows it). Loading pauses the
// emulation while its dialog is open; unloading and latching act at once.
// A file or folder that cannot be mounted is reported with its name and the
// reason, and the drive keeps what it held.
#include <memory>

#include "app/emu_drives_menu.h"
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "gui/keys/key_codes.h"
#include "gui/menu.h"
#include "gui/windows/dialog.h"
#include "gui/windows/file_dialog.h"
#include "gui/windows/panel.h"

namespace emu {

namespace {

constexpr int kTextMountFromFolderPrompt = 128;
constexpr int kTextFirstFloppy = 50;

// Keeps the emulation paused while a dialog is open: paused when it ran and
// was not paused, resumed afterwards only when this paused it.
class CPauseBracket {
 public:
  explicit CPauseBracket(CEmuCore* core) : core_(core), wasPaused_(core->IsPaused()) {
    if (core_->IsActive() && !wasPaused_) core_->Pause(false);
  }
  void End() {
    if (ended_) return;
    ended_ = true;
    if (core_->IsActive() && !wasPaused_ && core_->IsPaused()) core_->Resume();
  }
  ~CPauseBracket() { End(); }

 private:
  CEmuCore* core_;
  bool wasPaused_;
  bool ended_ = false;
};

// The extension of a filter pattern ("*.fdd" gives "fdd").
common::CWideString ExtensionOf(const common::CString& pattern) {
  common::CWideString text(pattern);
  if (text.GetLength() >= 2 && text.GetWideCharAt(0) == u'*' && text.GetWideCharAt(1) == u'.') {
    std::unique_ptr<common::CString> rest(text.Substring(2, text.GetLength() - 2));
    if (rest) return common::CWideString(*rest);
  }
  return text;
}

common::CPath PathOrEmpty(const common::CPath* path) {
  return path != nullptr ? *path : common::CPath();
}

common::CPath ProgramFolder() {
  common::InitProgramFolders();
  return common::GetProgramFolder();
}

// The drive's file types, then all files; the dialog adds "All Supported Files".
void AddFileTypes(gui::CFileDialogBase& dialog, CDrive* drive) {
  if (drive != nullptr) {
    common::CWideString description, pattern;
    for (int n = 0; drive->GetFileFilter(n, description, pattern); ++n) {
      dialog.AddFileType(ExtensionOf(pattern), description);
    }
  }
  dialog.AddFileType(common::CWideString("*"), common::GetText(gui::kTextAllFiles));
}

// The name the dialogs and reports give the drive.
common::CWideString DriveTitle(CEmuCore* core, CDrive* drive) {
  const int id = DriveTextId(core->GetDriveManager(), drive);
  if (id != 0) return common::GetText(id);
  common::CWideString name;
  if (drive != nullptr) name.AssignAnsi(drive->name.GetAnsi());
  return name;
}

void SetUpFolderDialog(gui::Windows::CFolderDialog& dialog, CEmuCore* core, CDrive* drive) {
  dialog.SetFolder(drive != nullptr ? PathOrEmpty(drive->GetLastFolder()) : ProgramFolder());
  dialog.SetTitle(DriveTitle(core, drive));
  dialog.SetPrompt(common::GetText(kTextMountFromFolderPrompt));
}

// Why the path cannot be mounted; empty when it can be tried.
common::CAnsiString MountRefusal(const common::CPath& path, bool folder) {
  if (folder) {
    if (!common::IsDirectory(path)) return common::CAnsiString("the folder does not exist");
  } else if (!common::FileExists(path)) {
    return common::CAnsiString("the file does not exist");
  } else if (!IsMountableImagePath(path)) {
    return common::CAnsiString("the name is no file that can be mounted");
  }
  CImageStream probe;
  if (!probe.Open(path)) {
    // The drives take image files only: no folder becomes a drive.
    return common::CAnsiString(folder ? "a folder cannot be mounted, only an image file"
                                      : "the file cannot be opened (in use or not readable)");
  }
  probe.Close();
  return common::CAnsiString();
}

}  // namespace

// ---- Mounting -------------------------------------------------------------------------

void CEmuMainWindow::ReportMediaError(const common::CWideString& text) {
  gui::Windows::CMessageBox box;
  box.SetStyle(gui::kMessageError);
  box.Show(this, text, common::CWideString(title_.GetWide()));
}

namespace {

// Puts the file or folder into the drive in place of what it holds. What
// cannot be mounted is reported (a message box and the console) and the
// drive keeps its medium.
bool MountReplacing(CEmuMainWindow* window, CEmuCore* core, CDrive* drive,
                    const common::CPath& path, bool folder) {
  common::CAnsiString reason = MountRefusal(path, folder);
  if (reason.IsEmpty()) {
    const common::CPath previous(drive->path);
    const bool wasLatched = drive->latched;
    drive->Eject();
    if (drive->Mount(path)) return true;
    // The image went between the test and the mount: the old one goes back.
    if (!previous.IsEmpty() && drive->Mount(previous)) drive->SetLatch(wasLatched);
    reason.AssignAnsi("the file cannot be opened");
  }
  const common::CAnsiString name(path.GetFileName().IsEmpty() ? path : path.GetFileName());
  common::CAnsiString line;
  line.Format("[ERROR] %s: can not load \"%s\": %s.",
              common::CAnsiString(DriveTitle(core, drive)).GetAnsi(), name.GetAnsi(),
              reason.GetAnsi());
  core->GetConsole().PrintColoured(line, CEmuCore::kColourError, true);
  common::CAnsiString message;
  message.Format("Can not load \"%s\":\n%s.", common::CAnsiString(path).GetAnsi(),
                 reason.GetAnsi());
  window->ReportMediaError(common::CWideString(message.GetWide()));
  return false;
}

// The entry's main window and core; null core without either.
struct CMediaContext {
  explicit CMediaContext(gui::CMenuItem* item)
      : window(CEmuMainWindow::FromMenuItem(item)),
        core(window != nullptr ? window->GetCore() : nullptr) {}
  bool Pending() const { return window == nullptr || window->Registry().IsAgreementPending(); }
  CEmuMainWindow* window;
  CEmuCore* core;
};

// Kind 1 of every drive entry: enabled (and checked) as the drive stands.
bool UpdateDriveEntry(gui::CMenuItem* item, bool needsImage, bool checkable) {
  CMediaContext c(item);
  CDrive* drive = c.core != nullptr ? c.core->GetDrive(item->GetUserValue()) : nullptr;
  const bool enabled = !c.Pending() && drive != nullptr && (!needsImage || drive->image.IsOpen());
  if (checkable) {
    CEmuMainMenu::SetState(item, enabled, drive != nullptr && drive->latched);
  } else {
    CEmuMainMenu::SetEnabledState(item, enabled);
  }
  return true;
}

void ToggleLatch(CDrive* drive) {
  const bool latched = !drive->latched;
  drive->NotifyChanged(true);
  drive->latched = latched;
  drive->NotifyChanged(false);
}

}  // namespace

// ---- The drive entries ----------------------------------------------------------------

bool CEmuMainMenu::OnLatch(gui::CMenuItem* item, int, int kind, int) {
  if (kind == gui::kMenuUpdate) return UpdateDriveEntry(item, false, true);
  CMediaContext c(item);
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  DisableNow(item);
  if (CDrive* drive = c.core->GetDrive(item->GetUserValue())) {
    ToggleLatch(drive);
    ShowIndicatorFrame(drive, c.core->IsActive());
  }
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnUnload(gui::CMenuItem* item, int, int kind, int) {
  if (kind == gui::kMenuUpdate) return UpdateDriveEntry(item, true, false);
  CMediaContext c(item);
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  DisableNow(item);
  if (CDrive* drive = c.core->GetDrive(item->GetUserValue())) {
    drive->Eject();
    if (drive->latched) ToggleLatch(drive);
    ShowIndicatorFrame(drive, c.core->IsActive());
    ShowIndicatorTooltip(drive, common::CPath());
  }
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnLoadFromFile(gui::CMenuItem* item, int, int kind, int) {
  if (kind == gui::kMenuUpdate) return UpdateDriveEntry(item, false, false);
  CMediaContext c(item);
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  DisableNow(item);
  CDrive* drive = c.core->GetDrive(item->GetUserValue());
  gui::Windows::CFileDialogWindow dialog;
  AddFileTypes(dialog, drive);
  const common::CPath start = drive != nullptr ? PathOrEmpty(drive->GetLastPath()) : ProgramFolder();
  const common::CPath name = drive != nullptr ? drive->path.GetFileName() : common::CPath();
  CPauseBracket pause(c.core);
  const bool shown = dialog.Show(c.window, start, name);
  const common::CPath path = shown ? dialog.GetPath() : common::CPath();
  if (dialog.GetResult() == gui::kDialogOk && drive != nullptr && common::FileExists(path)) {
    MountReplacing(c.window, c.core, drive, path, false);
    ShowIndicatorFrame(drive, c.core->IsActive());
    ShowIndicatorTooltip(drive, drive->path);
  }
  pause.End();
  item->RefreshAll();
  return true;
}

bool CEmuMainMenu::OnMountFromFolder(gui::CMenuItem* item, int, int kind, int) {
  if (kind == gui::kMenuUpdate) return UpdateDriveEntry(item, false, false);
  CMediaContext c(item);
  if (kind != gui::kMenuExecute || c.core == nullptr) return false;
  DisableNow(item);
  CDrive* drive = c.core->GetDrive(item->GetUserValue());
  gui::Windows::CFolderDialog dialog;
  SetUpFolderDialog(dialog, c.core, drive);
  CPauseBracket pause(c.core);
  const bool shown = dialog.Run(c.window);
  const common::CPath folder = shown ? dialog.GetFolder() : common::CPath();
  if (dialog.GetResult() == gui::kDialogOk && drive != nullptr && common::IsDirectory(folder)) {
    MountReplacing(c.window, c.core, drive, folder, true);
    ShowIndicatorFrame(drive, c.core->IsActive());
    ShowIndicatorTooltip(drive, drive->path);
  }
  pause.End();
  item->RefreshAll();
  return true;
}

// ---- The indicator's mouse ------------------------------------------------------------

bool CEmuMainWindow::OnIndicatorMouse(gui::CWidget* indicator, int, int, gui::MouseEvent event) {
  if (event != gui::MouseEvent::RightDown && event != gui::MouseEvent::LeftDoubleClick) {
    return false;
  }
  CEmuMainWindow* self = FromWidget(indicator);
  if (self == nullptr || self->registry_.IsAgreementPending() || self->core_ == nullptr) {
    return false;
  }
  CEmuCore* core = self->core_;
  CDrive* drive = core->GetDrive(indicator->UserValue());
  if (drive == nullptr) return false;
  if (event == gui::MouseEvent::RightDown) {
    ToggleLatch(drive);
    self->UpdateMediaMenus(true);
    self->SyncWithCore(true);
    return true;
  }

  const bool folderMode = drive->hardDisk && self->ctrlHeld_;
  gui::Windows::CFileDialogWindow fileDialog;
  AddFileTypes(fileDialog, drive);
  const common::CPath start =
      PathOrEmpty(folderMode ? drive->GetLastFolder() : drive->GetLastPath());
  const common::CPath name = folderMode ? common::CPath() : drive->path.GetFileName();
  gui::Windows::CFolderDialog folderDialog;
  SetUpFolderDialog(folderDialog, core, drive);

  CPauseBracket pause(core);
  common::CPath path;
  int result = gui::kDialogNone;
  if (folderMode) {
    if (folderDialog.Run(self)) path = folderDialog.GetFolder();
    result = folderDialog.GetResult();
    // The dialog took the Ctrl key's release: the machine sees both keys up.
    OnKey(indicator, gui::KeyLeftControl, false);
    OnKey(indicator, gui::KeyRightControl, false);
  } else {
    if (fileDialog.Show(self, start, name)) path = fileDialog.GetPath();
    result = fileDialog.GetResult();
  }
  // The folder mode wants a folder, the file mode a file: anything else
  // leaves the drive as it was.
  const bool fits = folderMode ? common::IsDirectory(path) : common::FileExists(path);
  if (result == gui::kDialogOk && fits) {
    MountReplacing(self, core, drive, path, folderMode);
    if (auto* control = dynamic_cast<gui::CControlBase*>(indicator)) {
      control->SetTooltip(drive->image.IsOpen() ? common::CWideString(drive->path)
                                                : common::CWideString());
    }
    pause.End();
    self->UpdateMediaMenus(true);
    self->SyncWithCore(true);
  }
  return true;
}

}  // namespace emu
