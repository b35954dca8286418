#pragma once
// The drives of the current machine as the user sees them: one submenu per
// drive in the Drives menu, and per drive kind a label and one small
// picture per drive in the toolbar's status indicator panel.
//
// A drive is named by its drive index: its position in the drive manager's
// combined list (floppy drives, hard disks, cartridge slots, CD drives, ROM
// slots). The submenus, their entries and the indicators hold it in their
// user values and resolve it anew each time. The drive keeps a pointer to
// its indicator (`indicator`, not owned) and the index in `indicatorState`,
// which is the index minus 1000 while the indicator is in its blink phase.
// GUI thread only.
#include "common/path.h"
#include "common/string.h"

namespace gui {
namespace Windows {
class CStateImage;
}  // namespace Windows
}  // namespace gui

namespace emu {

class CDrive;
class CDriveManager;

// The indicator's frame for a drive (0..11):
//   0 green lamp, lever closed: an image, latched, in service (or the
//     emulation not running); 1 red lamp, lever open: an image, unlatched;
//   2 no image, latched; 3 no image, unlatched (and without a drive);
//   8 red lamp, lever closed: as 0 while running, the medium not in service
//     and examined by the device; 9 yellow: as 8, not examined;
//   4..7 and 10, 11: 0..3 and 8, 9 with the face lit (the blink phase).
int GetDriveIndicatorFrame(CDrive* drive, bool emulationRunning);

// The drive's indicator, or null.
gui::Windows::CStateImage* GetIndicator(CDrive* drive);
// Sets the indicator's frame (when the drive has one).
void ShowIndicatorFrame(CDrive* drive, bool emulationRunning);
// Sets the indicator's tooltip: the path while an image is open, else empty.
void ShowIndicatorTooltip(CDrive* drive, const common::CPath& path);

// The text id that names the drive ("Floppy Drive 2", "Hard Drive 1"), by
// its kind and its position within its kind; 0 for a drive the manager
// does not list or a position without a text.
int DriveTextId(CDriveManager* manager, CDrive* drive);

}  // namespace emu
