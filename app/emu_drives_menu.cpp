// The Drives menu and the drive indicators: built afresh from the current
// machine's drives when the menu bar is built and after a machine switch;
// the UI timer makes the indicators of the drives in use blink.
#include "app/emu_drives_menu.h"

#include <memory>

#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/menu.h"
#include "emu/core/emu_core.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "gui/builtin_bitmaps.h"
#include "gui/container.h"
#include "gui/menu.h"
#include "gui/painter.h"
#include "gui/types.h"
#include "gui/windows/button.h"
#include "gui/windows/panel.h"

namespace emu {

namespace {

// The blink phase: the drive's index less this.
constexpr int32_t kBlinkOffset = 1000;

// Text ids of the entries of a drive's submenu.
constexpr int kTextLoadFromFile = 30;
constexpr int kTextUnload = 31;
constexpr int kTextLatch = 32;
constexpr int kTextMountFromFolder = 127;

// The core menu whose model the devices fill with media entries.
constexpr int32_t kMediaMenu = 11;

// Layout parameters: the hiding priorities in a panel too narrow for all.
constexpr int kHideFirst = 1;
constexpr int kHideSecond = 3;
constexpr int kHideThird = 4;

using LoadFrames = common::CImage* (*)(int frame);

// One drive kind as the menu and the panel show it, in building order.
struct CKindView {
  DriveKind kind;
  int firstTextId;   // the drive of position 0
  const char* label; // the group's label
  LoadFrames frames;
};

// The row order is the order on screen, cartridges first. It differs from the drive index order,
// which starts with the floppies, so an index must not be derived from a row's position.
const CKindView kKindViews[] = {
    {kDriveCart, 45, "ROM:", &gui::LoadRomIndicatorImages},
    {kDriveFdd, 50, "FDD: ", &gui::LoadFloppyIndicatorImages},
    {kDriveHdd, 55, "HDD:", &gui::LoadDiskIndicatorImages},
    {kDriveCdrom, 60, "DVD:", &gui::LoadDiskIndicatorImages},
    {kDriveRom, 65, "ROM:", &gui::LoadRomIndicatorImages},
};

// Drive texts exist for the first four drives of a kind.
constexpr int kNamedDrivesPerKind = 4;

// Gives 0 for a kind without a row.
int FirstTextId(DriveKind kind) {
  for (const CKindView& view : kKindViews) {
    if (view.kind == kind) return view.firstTextId;
  }
  return 0;
}

// Adds the control to the panel; a control the panel refuses is deleted.
template <typename Control>
Control* Place(gui::Windows::CPanel* panel, Control* control, int layoutParameter) {
  // The panel must not be null; callers test it. A negative layout parameter leaves the control's
  // own setting untouched.
  if (!panel->AddChild(control)) {
    delete control;
    return nullptr;
  }
  if (layoutParameter >= 0) control->SetLayoutParameter(layoutParameter);
  return control;
}

// Returns a panel nobody owns yet; Place hands it over or deletes it.
gui::Windows::CPanel* Spacer(int width, int edgeStyle) {
  gui::Windows::CPanel* spacer =
      new gui::Windows::CPanel(0, 0, width, 0, gui::DockLeft, edgeStyle, true);
  spacer->SetEraseBackground(true);
  return spacer;
}

// The label width and the font size adjustment for the screen's resolution.
void ResolutionAdjustment(int* widening, int* fontAdjustment) {
  *widening = 0;
  *fontAdjustment = 0;
  if (!gui::g_guiDpiValid) return;
  // For example 96 dpi changes nothing, 120 dpi gives 2 and -1, and 144 dpi gives 5 and -2. The
  // limits 110 and 130 themselves fall into the lower step.
  const int32_t dpi = gui::g_screenDpiValid ? gui::g_screenDpiX : gui::g_guiDpiX;
  if (dpi > 130) {
    *widening = 5;
    *fontAdjustment = -2;
  } else if (dpi > 110) {
    *widening = 2;
    *fontAdjustment = -1;
  }
}

// A drive's submenu: Load From File, Unload, (Mount From Folder), Latch.
bool FillDriveMenu(gui::CMenu* submenu, int32_t index, bool folderMount) {
  // Stops at the first entry that cannot be made and returns false, leaving the submenu partly
  // filled; BuildMediaMenus then empties the whole Drives menu.
  struct CEntry {
    int textId;
    gui::MenuCommandCallback callback;
    bool check;
  };
  const CEntry before[] = {{kTextLoadFromFile, &CEmuMainMenu::OnLoadFromFile, false},
                           {kTextUnload, &CEmuMainMenu::OnUnload, false}};
  for (const CEntry& entry : before) {
    gui::CMenuItem* item = submenu->AddItemById(entry.textId);
    if (item == nullptr) return false;
    // The entry holds the drive's index and no pointer, so it stays meaningful without keeping a
    // drive alive.
    item->SetUserValue(index);
    item->CommandHandler() = entry.callback;
  }
  if (submenu->AddSeparator(false) == nullptr) return false;
  if (folderMount) {
    gui::CMenuItem* item = submenu->AddItemById(kTextMountFromFolder);
    if (item == nullptr) return false;
    item->SetUserValue(index);
    item->CommandHandler() = &CEmuMainMenu::OnMountFromFolder;
    if (submenu->AddSeparator(false) == nullptr) return false;
  }
  gui::CMenuItem* latch = submenu->AddCheckItemById(kTextLatch);
  if (latch == nullptr) return false;
  latch->SetUserValue(index);
  latch->CommandHandler() = &CEmuMainMenu::OnLatch;
  return true;
}

}  // namespace

// ---- Frames and tooltips -------------------------------------------------------------

int GetDriveIndicatorFrame(CDrive* drive, bool emulationRunning) {
  if (drive == nullptr) return 3;
  const bool open = drive->image.IsOpen();
  // An open image gives 0 or 1 and an empty drive 2 or 3; the lower number of each pair is the
  // latched one.
  int frame = open ? (drive->latched ? 0 : 1) : (drive->latched ? 2 : 3);
  // Only an open, latched drive can change to 8 or 9. It needs both accepted and sourceReady to
  // keep frame 0 while the emulation runs.
  if (frame == 0 && emulationRunning && !(drive->accepted && drive->sourceReady)) {
    frame = drive->examined ? 8 : 9;
  }
  // A negative state is the blink phase. Frames 0 to 3 move up by 4 and frames 8 and 9 by 2, so 1
  // becomes 5 and 9 becomes 11.
  if (drive->indicatorState < 0) frame += frame < 4 ? 4 : 2;
  return frame;
}

gui::Windows::CStateImage* GetIndicator(CDrive* drive) {
  // The cast relies on BuildMediaMenus, which stores nothing but a CStateImage or null in this
  // field.
  return drive != nullptr ? static_cast<gui::Windows::CStateImage*>(drive->indicator) : nullptr;
}

void ShowIndicatorFrame(CDrive* drive, bool emulationRunning) {
  if (gui::Windows::CStateImage* indicator = GetIndicator(drive)) {
    indicator->SetCurrentIndex(GetDriveIndicatorFrame(drive, emulationRunning));
  }
}

void ShowIndicatorTooltip(CDrive* drive, const common::CPath& path) {
  gui::Windows::CStateImage* indicator = GetIndicator(drive);
  if (indicator == nullptr) return;
  indicator->SetTooltip(drive->image.IsOpen() ? common::CWideString(path)
                                              : common::CWideString());
}

int DriveTextId(CDriveManager* manager, CDrive* drive) {
  if (manager == nullptr || drive == nullptr) return 0;
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    const std::vector<CDrive*>& drives = manager->kinds[kind].drives;
    for (size_t j = 0; j < drives.size(); ++j) {
      if (drives[j] != drive) continue;
      // The second floppy drive has j = 1 and gets 50 + 1 = 51; a fifth one has j = 4 and gets 0,
      // because its number would lie outside the named texts.
      if (j >= static_cast<size_t>(kNamedDrivesPerKind)) return 0;
      return FirstTextId(static_cast<DriveKind>(kind)) + static_cast<int>(j);
    }
  }
  return 0;
}

// ---- The menu and the panel ----------------------------------------------------------

bool CEmuMainMenu::BuildMediaMenus() {
  // A missing window leaves the panel null; the other overload then has no core either and just
  // empties the menu.
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  return BuildMediaMenus(window != nullptr ? window->GetIndicatorPanel() : nullptr);
}

bool CEmuMainMenu::BuildMediaMenus(gui::Windows::CPanel* panel) {
  gui::CMenu* drives = GetDrivesMenu();
  if (drives == nullptr) return false;
  drives->DeleteAllItems();
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(this);
  CEmuCore* core = window != nullptr ? window->GetCore() : nullptr;
  // The drives forget the indicators that go now.
  if (core != nullptr) {
    // Null is passed for the separate counts because just the total is needed here.
    const int32_t total = core->GetDriveCounts(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int32_t i = 0; i < total; ++i) {
      if (CDrive* drive = core->GetDrive(i)) {
        // Must happen before the panel deletes its children, or the drives would keep pointers to
        // destroyed indicators. Writing the plain index also ends a blink phase.
        drive->indicator = nullptr;
        drive->indicatorState = i;
      }
    }
  }
  if (panel != nullptr) panel->DeleteAllChildren();
  // With no core an empty menu and an empty panel are the right result, hence true.
  if (core == nullptr) return true;

  int widening = 0, fontAdjustment = 0;
  ResolutionAdjustment(&widening, &fontAdjustment);
  int32_t counts[kDriveKindCount] = {};
  core->GetDriveCounts(&counts[kDriveFdd], &counts[kDriveHdd], &counts[kDriveCart],
                       &counts[kDriveCdrom], &counts[kDriveRom]);
  // The first drive index of each kind: floppies, hard disks, cartridges,
  // CDs, ROM slots.
  int32_t bases[kDriveKindCount] = {};
  // Each base is the sum of the counts before it. With two floppies, one hard disk and one
  // cartridge slot the bases are 0, 2 and 3, and CD drives start at 4.
  bases[kDriveFdd] = 0;
  bases[kDriveHdd] = counts[kDriveFdd];
  bases[kDriveCart] = bases[kDriveHdd] + counts[kDriveHdd];
  bases[kDriveCdrom] = bases[kDriveCart] + counts[kDriveCart];
  bases[kDriveRom] = bases[kDriveCdrom] + counts[kDriveCdrom];
  const bool running = core->IsActive();
  // Filled in while a cartridge's indicator is made, so without a panel the cartridge submenus
  // keep their numbered texts.
  common::CAnsiString cartridgeName;

  for (const CKindView& view : kKindViews) {
    const int32_t count = counts[view.kind];
    if (count <= 0) continue;
    gui::Windows::CLabel* label = nullptr;
    if (panel != nullptr) {
      Place(panel, Spacer(12, 0), -1);
      label = new gui::Windows::CLabel(0, 0, 42 + widening, 0, common::CWideString(view.label),
                                       gui::DockLeft, true);
      label->SetAlignment(1);
      label->Font().SetFace(1);
      label->Font().SetBoldItalic(true, false);
      label->Font().SetSize(10 + fontAdjustment);
      gui::Colour black;
      black.useDefault = false;
      black.argb = 0xFF000000u;
      label->Font().SetColour(black);
      // Null after a refusal, which is why the label is tested again before a cartridge's prefix
      // replaces its text.
      label = Place(panel, label, kHideFirst);
    }
    for (int32_t j = 0; j < count; ++j) {
      const int32_t index = bases[view.kind] + j;
      CDrive* drive = core->GetDrive(index);
      if (panel != nullptr) {
        // Sets the pictures in pairs: a gap of 2 before the second and fourth drive, and 10 before
        // the third.
        if (j > 0) Place(panel, Spacer((j & 1) != 0 ? 2 : 10, 0), kHideSecond);
        gui::Bounds bounds;
        bounds.width = 9;
        auto* indicator = new gui::Windows::CStateImage(bounds, nullptr, gui::AutoWidthLeft, true,
                                                       gui::Unit::Millimetres);
        // The loader is asked for frames 0, 1, 2 and so on until it returns null. A frame the
        // indicator does not take is deleted here. The order matters, since GetDriveIndicatorFrame
        // returns positions in this list.
        for (int k = 0;; ++k) {
          common::CImage* image = view.frames(k);
          if (image == nullptr) break;
          if (indicator->AddImage(image) < 0) delete image;
        }
        indicator->SetCurrentIndex(GetDriveIndicatorFrame(drive, running));
        indicator->UserValue() = index;
        indicator->MouseHandler() = &CEmuMainWindow::OnIndicatorMouse;
        if (drive != nullptr) {
          indicator->SetTooltip(drive->image.IsOpen() ? common::CWideString(drive->path)
                                                      : common::CWideString());
          if (view.kind == kDriveCart && label != nullptr && !drive->prefix.IsEmpty()) {
            common::CWideString prefix;
            prefix.AssignAnsi(drive->prefix.GetAnsi());
            label->SetText(prefix);
            cartridgeName = drive->name;
          }
        }
        // The first picture of a kind gets no layout parameter; later ones share that of the gap
        // before them.
        indicator = Place(panel, indicator, j > 0 ? kHideSecond : -1);
        // Only an indicator the panel took is the drive's: a refused one is
        // gone already.
        if (indicator != nullptr) {
          if (drive != nullptr) {
            drive->indicator = indicator;
            drive->indicatorState = index;
          }
          if (gui::CCursor* cursor = indicator->EnsureCursor()) cursor->SetSystemCursor(2);
        }
      }
      // Four floppy drives without a hard disk are thus split two and two; with a hard disk
      // present they stay together.
      if (view.kind == kDriveFdd && j == 2 && counts[kDriveHdd] == 0) drives->AddSeparator(false);
      gui::CMenu* submenu = nullptr;
      if (view.kind == kDriveCart && !cartridgeName.IsEmpty()) {
        common::CAnsiString text;
        // The empty precision counts as zero and would print nothing for the value 0, but the
        // number starts at 1.
        text.Format("%s %.ld", cartridgeName.GetAnsi(), static_cast<long>(j + 1));
        submenu = drives->AddSubmenu(common::CWideString(text.GetWide()), true, false, false);
      } else {
        submenu = drives->AddSubmenuById(view.firstTextId + j);
      }
      // A drive outside the hard disk group also gets the folder entry when it is flagged as a
      // hard disk.
      const bool folderMount = view.kind == kDriveHdd || (drive != nullptr && drive->hardDisk);
      if (submenu != nullptr) submenu->SetUserValue(index);
      if (submenu == nullptr || !FillDriveMenu(submenu, index, folderMount)) {
        // One failed submenu empties the menu, so no half-filled one is shown. Indicators placed
        // so far remain, and the result is still true.
        drives->DeleteAllItems();
        return true;
      }
    }
    if (panel != nullptr) {
      Place(panel, Spacer(12, 0), kHideThird);
      gui::Windows::CPanel* line = Spacer(2, 3);
      line->SetEraseBackground(false);
      line->SetBorders(true, false, false, false);
      Place(panel, line, kHideThird);
    }
    // The separators between the kinds.
    const int32_t after = [&] {
      // Counts the drives of the rows after this one. The flag is set after the addition, so the
      // row itself is not counted. With only floppies and CDs, the floppies get a separator after
      // them and the CDs none.
      int32_t sum = 0;
      bool past = false;
      for (const CKindView& other : kKindViews) {
        if (past) sum += counts[other.kind];
        if (&other == &view) past = true;
      }
      return sum;
    }();
    if (after > 0) drives->AddSeparator(false);
  }

  common::CMenu* model = core->GetMenu(kMediaMenu);
  if (model != nullptr && model->GetChildCount() > 0) {
    // The devices' own entries follow the drives; AddModelItems ties them to their model so that
    // MergeCoreMenus can remove them later.
    drives->AddSeparator(true);
    AddModelItems(model, drives, false);
  } else {
    const int count = drives->GetItemCount();
    // With no media entries to follow, a separator in last place would divide nothing, so it is
    // removed.
    if (count > 0 && drives->GetItem(count - 1)->IsSeparator()) drives->DeleteItem(count - 1);
  }
  return true;
}

// ---- Blinking and refreshes ----------------------------------------------------------

void CEmuMainWindow::UpdateMediaMenus(bool force) {
  if (core_ == nullptr) return;
  const bool running = core_->IsActive();
  const int32_t total = core_->GetDriveCounts(nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < total; ++i) {
    CDrive* drive = core_->GetDrive(i);
    if (drive == nullptr) continue;
    // A reference, so the changes below are stored in the drive itself.
    int32_t& state = drive->indicatorState;
    if (drive->TakeAccessed()) {
      // Flips the phase, with the sign telling which one it is; this holds for indexes below 1000.
      // Drive 2 goes to -998 on one call and, if accessed again, back to 2 on the next, so steady
      // use makes it blink.
      state = state >= 0 ? state - kBlinkOffset : state + kBlinkOffset;
    } else if (state < 0) {
      // No access since the last call: the blink phase ends and the plain index returns.
      state += kBlinkOffset;
    } else if (!force) {
      // A quiet drive already shows its normal picture, so it is redrawn only when forced.
      continue;
    }
    ShowIndicatorFrame(drive, running);
  }
}

void CEmuMainWindow::RefreshIndicators() {
  if (core_ == nullptr) return;
  const bool running = core_->IsActive();
  const int32_t total = core_->GetDriveCounts(nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < total; ++i) {
    CDrive* drive = core_->GetDrive(i);
    // Covers a missing drive as well, because GetIndicator returns null for it. The blink phase is
    // left as it is.
    if (GetIndicator(drive) == nullptr) continue;
    ShowIndicatorFrame(drive, running);
    ShowIndicatorTooltip(drive, drive->path);
  }
}

}  // namespace emu
