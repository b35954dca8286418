// The generic halves of the dialogs, the push button, the panel, the state
// image and the canvas: placement arithmetic, ownership of images, repaint
// rules and the dispatch of runs and paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/image.h"
#include "fake_elements.h"
#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/panel.h"

namespace {

// Joins the four edges with commas, so an expected place can be one literal and a failed check
// prints the whole rectangle.
std::string Text(const gui::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A 32-bit image that tells when it is deleted.
class TrackedImage : public common::CImage32Bit {
 public:
  // The size is set here so that the pixels can be written at once. The counter may be null for
  // tests that count no deletions; otherwise it must outlive the image, since the destructor
  // writes to it.
  TrackedImage(int width, int height, int* deaths) : deaths_(deaths) { SetSize(width, height); }
  ~TrackedImage() override {
    if (deaths_ != nullptr) ++*deaths_;
  }

 private:
  int* deaths_;
};

// A 3 x 1 image: key colour, other colour, key colour; the key is enabled.
TrackedImage* KeyedImage(int* deaths) {
  // The caller owns the returned image until a control accepts it through AddImage or SetImage.
  auto* image = new TrackedImage(3, 1, deaths);
  const uint32_t key = 0xFFC4C6C4u, other = 0xFF04FE04u;
  // The arguments are row, then column: the image is one row high, so the row stays 0 and the
  // column runs from 0 to 2.
  image->SetPixelColour(0, 0, &key);
  image->SetPixelColour(0, 1, &other);
  image->SetPixelColour(0, 2, &key);
  image->SetKeyColour(key, true);
  return image;
}

// Joins the generic state image to the fake control and counts repaint requests instead of
// drawing, so a test can tell which changes ask for one.
class StateImage : public gui::CStateImage, public fake::Control {
 public:
  StateImage() : fake::Control("image") {}
  // This runs while the object is still whole; once this body ends, virtual calls no longer reach
  // the overrides of this class.
  ~StateImage() override { SuppressEvents(); }
  void Repaint() override { ++repaints; }
  int repaints = 0;
};

// A push button with a fixed caption and dialog action. It lends out its own font member, so the
// pointer from Font is valid only as long as the button.
class Button : public gui::CButton, public fake::Control {
 public:
  Button() : gui::CButton(common::CWideString("Go"), gui::kButtonEndsOk), fake::Control("button") {}
  ~Button() override { SuppressEvents(); }
  gui::CFontBase* Font() override { return &font; }
  void Repaint() override { ++repaints; }
  gui::CFont font;
  int repaints = 0;
};

class Panel : public gui::CPanel, public fake::ControlContainer {
 public:
  // Window is a virtual base, so the most derived class has to initialise it; the name that
  // ControlContainer would hand to Window is ignored here.
  explicit Panel(int edgeStyle) : fake::Window("panel"), gui::CPanel(edgeStyle), fake::ControlContainer("panel") {}
  ~Panel() override { SuppressEvents(); }
};

class Canvas : public gui::CCanvas, public fake::Control {
 public:
  Canvas() : fake::Control("canvas") {}
  ~Canvas() override { SuppressEvents(); }
};

class Dialog : public gui::CDialog, public fake::TitledWindow {
 public:
  Dialog() : fake::Window("dialog"), fake::TitledWindow("dialog") {}
  ~Dialog() override { SuppressEvents(); }
  // Refuses to open, so the dialog test exercises only what the generic class holds: result,
  // placement and DoModal.
  bool Open(gui::CWidget*, gui::DialogClosedCallback, bool) override { return false; }
};

// Records how the generic message box runs itself; the result code comes
// from the generic dialog, as in the native box.
class MessageBox : public gui::CMessageBox, public gui::CDialog, public fake::TitledWindow {
 public:
  MessageBox() : fake::Window("box"), fake::TitledWindow("box") {}
  ~MessageBox() override { SuppressEvents(); }
  using gui::CMessageBox::Open;
  // Names the message box explicitly because the class also derives from CDialog. Declaring this
  // overload would hide the one that takes text and caption, which is why the using-declaration
  // above is needed.
  bool Open(gui::CWidget* owner, gui::DialogClosedCallback closed, bool modal) override {
    return gui::CMessageBox::Open(owner, closed, modal);
  }
  bool DoModal(gui::CWidget* owner) override { return gui::CMessageBox::DoModal(owner); }
  // Logs the request instead of running a box and never calls the callback. Text and title are
  // read at this moment, so an entry is right only if Open stored them before it ran the box.
  bool RunThen(gui::CWidget* owner, gui::DialogClosedCallback closed, bool modal) override {
    calls.push_back(std::string("then ") + (owner != nullptr ? "owner" : "none") + " " +
                    (closed != nullptr ? "callback" : "none") + " " + (modal ? "modal" : "modeless") +
                    " " + GetText().GetAnsi() + "/" + GetTitle().GetAnsi());
    return answer;
  }
  bool Run(gui::CWidget* owner) override {
    calls.push_back(std::string("run ") + (owner != nullptr ? "owner" : "none") + " " +
                    GetText().GetAnsi() + "/" + GetTitle().GetAnsi());
    return answer;
  }
  std::vector<std::string> calls;
  // What both run methods return, so a test can check that a refusal travels back through Show.
  bool answer = true;
};

// Only its address matters: RunThen compares it with null and never calls it.
void Closed(gui::CWidget*) {}

}  // namespace

// ---- Placement arithmetic ---------------------------------------------------

TEST(ButtonContent, ImageAndTextAreCentredTogetherAndMoveWhenPressed) {
  struct Case {
    const char* name;
    // The area is x, y, width and height, while the expected text place is given as left, top,
    // right and bottom edges.
    gui::Bounds area;
    bool pressed;
    int imageWidth, imageHeight, textWidth, textHeight, textLength;
    int imageX, imageY;
    const char* text;
  };
  // In the row with image and text, the 40 pixel text has 4 characters, so the gap is 10 and the
  // whole takes 16 + 10 + 40 = 66 of 100 pixels. Half of the spare 34 puts the image at 17. The
  // text would start at 43; its rectangle runs from 42, one pixel earlier, to 82. The image alone
  // leaves 24 - 15 = 9 spare pixels, 5 of them on the left, hence 2 + 5 = 7. A pressed button
  // moves everything by one pixel right and down.
  const Case cases[] = {
      {"image alone", {2, 2, 24, 24}, false, 15, 14, 0, 0, 0, 7, 7, "21,14,21,13"},
      {"image alone, pushed in", {2, 2, 24, 24}, true, 15, 14, 0, 0, 0, 8, 8, "22,15,22,14"},
      {"text alone", {0, 0, 100, 30}, false, 0, 0, 40, 16, 4, 30, 15, "29,7,69,22"},
      // The text follows the image after one average character width.
      {"image and text", {0, 0, 100, 30}, false, 16, 16, 40, 16, 4, 17, 7, "42,7,82,22"},
      {"an image of width 0 is none", {0, 0, 100, 30}, false, 0, 16, 40, 16, 4, 30, 15,
       "29,7,69,22"},
      {"an odd spare pixel goes to the left", {0, 0, 26, 25}, false, 15, 15, 0, 0, 0, 6, 5,
       "20,12,20,11"},
  };
  for (const Case& c : cases) {
    const gui::ButtonContentPlace place = gui::PlaceButtonContent(
        c.area, c.pressed, c.imageWidth, c.imageHeight, c.textWidth, c.textHeight, c.textLength);
    EXPECT_EQ(place.imageX, c.imageX) << c.name;
    EXPECT_EQ(place.imageY, c.imageY) << c.name;
    EXPECT_EQ(Text(place.text), c.text) << c.name;
  }
}

TEST(StateImagePlace, TheImageIsCentredWithTheOddPixelRightAndBelow) {
  struct Case {
    gui::Rect element;
    int width, height;
    const char* place;
  };
  // Both corners belong to the rectangle, so the first control is 52 by 25 pixels. An image of 47
  // by 16 leaves 5 and 9 spare: 2 on the left and 4 above, and it ends at 2 + 47 - 1 = 48 and 4 +
  // 16 - 1 = 19. In the last row -3 / 2 gives -1, not -2.
  const Case cases[] = {
      {{0, 0, 51, 24}, 47, 16, "2,4,48,19"},
      {{0, 0, 9, 8}, 6, 6, "2,1,7,6"},   // 10 wide: 2 left, 2 right; 9 high: 1 above, 2 below
      {{10, 20, 18, 28}, 9, 9, "10,20,18,28"},
      {{0, 0, 3, 3}, 7, 7, "-1,-1,5,5"},  // larger than the control: cut toward zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(gui::CentreImage(c.element, c.width, c.height)), c.place) << Text(c.element);
  }
}

TEST(PanelEdge, TheEdgeTakesTwoPixelsOnEachSideWithABorder) {
  struct Case {
    const char* name;
    int style;
    bool left, top, right, bottom;
    gui::Bounds area;
    const char* inset;
  };
  // With all four borders, 4,5,100,30 becomes 6,7,96,26: the origin moves by 2 and each dimension
  // loses 4. When the borders need more room than there is, as with 3 pixels against 4, that
  // dimension becomes 0 and its origin stays where it was.
  const Case cases[] = {
      {"no edge, all borders", gui::kEdgeNone, true, true, true, true, {0, 0, 100, 30}, "0,0,100,30"},
      {"etched separator: left only", gui::kEdgeEtched, true, false, false, false, {0, 0, 100, 30},
       "2,0,98,30"},
      {"all four sides", gui::kEdgeSunken, true, true, true, true, {4, 5, 100, 30}, "6,7,96,26"},
      {"an unknown style still takes the room", 9, false, true, false, true, {0, 0, 100, 30},
       "0,2,100,26"},
      {"3 wide with left and right", gui::kEdgeRaised, true, false, true, false, {7, 0, 3, 30},
       "7,0,0,30"},
      {"1 high with top and bottom", gui::kEdgeBump, false, true, false, true, {0, 9, 50, 1},
       "0,9,50,0"},
  };
  for (const Case& c : cases) {
    Panel panel(c.style);
    panel.SetBorders(c.left, c.top, c.right, c.bottom);
    // InsetForEdge changes its arguments in place, so it works on copies of the table's values.
    int x = c.area.x, y = c.area.y, width = c.area.width, height = c.area.height;
    panel.InsetForEdge(x, y, width, height);
    EXPECT_EQ(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                  std::to_string(height),
              c.inset)
        << c.name;
  }
}

// ---- State image ------------------------------------------------------------

TEST(StateImage, AddingRepaintsOnlyTheImageAtTheCurrentIndex) {
  // The repaint count runs through the whole test: 1 for the first image, 2 for the move to index
  // 3, 3 when the fourth image fills that index. The last two fall between the choice of index -1
  // and the end of DeleteAllImages.
  StateImage control;
  int deaths = 0;
  EXPECT_EQ(control.AddImage(KeyedImage(&deaths)), 0);
  EXPECT_EQ(control.repaints, 1) << "image 0 is the current one";
  EXPECT_EQ(control.AddImage(KeyedImage(&deaths)), 1);
  EXPECT_EQ(control.repaints, 1);

  // An index beyond the list is kept; nothing is shown for it.
  EXPECT_FALSE(control.SetCurrentIndex(3));
  // The false result means that no image stands at the index, not that the index was refused.
  EXPECT_EQ(control.GetCurrentIndex(), 3);
  EXPECT_EQ(control.repaints, 2);
  EXPECT_EQ(control.AddImage(KeyedImage(&deaths)), 2);
  EXPECT_EQ(control.repaints, 2);
  EXPECT_EQ(control.AddImage(KeyedImage(&deaths)), 3);
  EXPECT_EQ(control.repaints, 3) << "the list reached the current index";

  // The same call returned false earlier; now four images exist and index 3 has one.
  EXPECT_TRUE(control.SetCurrentIndex(3));
  EXPECT_EQ(control.repaints, 3) << "the same index repaints nothing";
  EXPECT_FALSE(control.SetCurrentIndex(-1));
  EXPECT_EQ(control.GetCurrentIndex(), -1);
  EXPECT_EQ(control.GetImage(-1), nullptr);
  EXPECT_EQ(control.GetImage(4), nullptr);
  EXPECT_EQ(control.AddImage(nullptr), -1);

  control.DeleteAllImages();
  EXPECT_EQ(control.GetImageCount(), 0);
  // An accepted image belongs to the control, so all four are deleted with the list; the refused
  // null added nothing.
  EXPECT_EQ(deaths, 4);
  EXPECT_EQ(control.repaints, 5);
}

TEST(StateImage, ImagesWithAKeyColourGetAMaskOfTheOtherPixels) {
  StateImage control;
  control.AddImage(KeyedImage(nullptr));
  auto* plain = new TrackedImage(2, 1, nullptr);
  control.AddImage(plain);
  // The switch is read when an image is added: image 0 keeps the mask it already has, and only the
  // image added next goes without one.
  control.MakeMasks() = false;
  control.AddImage(KeyedImage(nullptr));

  common::CImage1Bit* mask = control.GetMask(0);
  // An assertion that stops the test is needed here, because the next lines use the pointer.
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->GetWidth(), 3);
  // A mask bit is 0 where the image has its key colour and 1 where the pixel is to be drawn, so
  // this row reads 0, 1, 0.
  EXPECT_EQ(mask->GetPixelValue(0, 0), 0u);
  EXPECT_EQ(mask->GetPixelValue(0, 1), 1u);
  EXPECT_EQ(mask->GetPixelValue(0, 2), 0u);
  EXPECT_EQ(control.GetMask(1), nullptr) << "an image without a key colour is drawn opaque";
  EXPECT_EQ(control.GetMask(2), nullptr) << "masks were turned off";
}

TEST(StateImage, ReplacingAnImageDeletesTheOldOneAndRefusalsLeaveTheCallerItsImage) {
  StateImage control;
  int oldDeaths = 0, newDeaths = 0, refusedDeaths = 0;
  control.AddImage(KeyedImage(&oldDeaths));
  control.AddImage(KeyedImage(&oldDeaths));
  // Adding images has already caused repaints, so the later checks compare with this starting
  // value.
  const int repaints = control.repaints;

  TrackedImage* refused = KeyedImage(&refusedDeaths);
  // Index 2 equals the number of images: SetImage replaces but never appends. The same pointer is
  // offered again below, so a refusal must not delete it.
  EXPECT_FALSE(control.SetImage(refused, 2));
  EXPECT_FALSE(control.SetImage(refused, -1));
  EXPECT_FALSE(control.SetImage(nullptr, 0));
  EXPECT_EQ(refusedDeaths, 0);
  // After the refusals the image still belongs to the test, which has to delete it.
  delete refused;

  TrackedImage* replacement = KeyedImage(&newDeaths);
  EXPECT_TRUE(control.SetImage(replacement, 1));
  // One death out of two shows that only the image at index 1 was deleted and its neighbour was
  // left alone.
  EXPECT_EQ(oldDeaths, 1);
  EXPECT_EQ(control.GetImage(1), replacement);
  EXPECT_NE(control.GetMask(1), nullptr) << "the new image gets its own mask";
  EXPECT_EQ(control.repaints, repaints) << "image 1 is not shown";

  // The image already held stays; the current one repaints.
  EXPECT_TRUE(control.SetImage(control.GetImage(0), 0));
  EXPECT_EQ(oldDeaths, 1);
  EXPECT_EQ(control.repaints, repaints + 1);
}

// ---- Push button ------------------------------------------------------------

TEST(Button, FlatAndLatchedRepaintOnlyWhenTheyChange) {
  Button button;
  EXPECT_EQ(button.GetText().CompareAnsi("Go"), 0);
  EXPECT_EQ(button.GetDialogAction(), gui::kButtonEndsOk);
  EXPECT_TRUE(button.IsFocusable());
  // Both properties start as false, so these two calls change nothing and the count stays 0. Of
  // the three calls that follow, the last repeats a value and adds no repaint.
  button.SetFlat(false);
  button.SetLatched(false);
  EXPECT_EQ(button.repaints, 0);
  button.SetFlat(true);
  button.SetLatched(true);
  button.SetLatched(true);
  EXPECT_EQ(button.repaints, 2);
  EXPECT_TRUE(button.IsFlat());
  EXPECT_TRUE(button.IsLatched());
  // CustomResult returns a reference, so the same call serves to write and to read.
  button.CustomResult() = 7;
  EXPECT_EQ(button.CustomResult(), 7);
}

TEST(Button, TheButtonOwnsItsImage) {
  int firstDeaths = 0, secondDeaths = 0;
  {
    // The inner scope ends the button's life before the last check, while both counters are still
    // there to be written.
    Button button;
    auto* first = new TrackedImage(4, 4, &firstDeaths);
    button.SetImage(first);
    // Setting the held image again must not delete it, or the button would keep a pointer to a
    // dead object.
    button.SetImage(first);
    EXPECT_EQ(firstDeaths, 0) << "the image already held stays";
    button.SetImage(new TrackedImage(4, 4, &secondDeaths));
    EXPECT_EQ(firstDeaths, 1);
    EXPECT_EQ(secondDeaths, 0);
  }
  EXPECT_EQ(secondDeaths, 1) << "the button deletes its image";
}

// ---- Canvas -----------------------------------------------------------------

namespace {

// The callback is a free function without state of its own, so it leaves its count and the painter
// it received in these globals.
int g_canvasPaints = 0;
gui::CPainter* g_canvasPainter = nullptr;

// Paints the canvas again from inside its own callback. Without protection against re-entry in
// OnPaint this would recurse without end; with it, each outer paint raises the count by one.
void PaintAgain(gui::CWidget* element, gui::CPainter* painter) {
  ++g_canvasPaints;
  g_canvasPainter = painter;
  // A paint from inside the callback is no second dispatch.
  dynamic_cast<gui::CCanvas*>(element)->OnPaint(painter);
}

}  // namespace

TEST(Canvas, EveryPaintReachesTheCallbackOnce) {
  Canvas canvas;
  fake::Painter painter;
  EXPECT_FALSE(canvas.DoubleBuffered());
  canvas.OnPaint(&painter);
  EXPECT_EQ(g_canvasPaints, 0) << "no callback yet";
  canvas.PaintCallback = &PaintAgain;
  canvas.OnPaint(&painter);
  // The second paint shows that the protection is lifted once a dispatch is over: two outer paints
  // give a count of 2, where a lock left set would give 1.
  canvas.OnPaint(&painter);
  EXPECT_EQ(g_canvasPaints, 2);
  EXPECT_EQ(g_canvasPainter, &painter);
}

// ---- Dialogs ----------------------------------------------------------------

TEST(Dialog, TheResultIsWhatEndedTheDialog) {
  Dialog dialog;
  EXPECT_EQ(dialog.GetResult(), gui::kDialogNone);
  EXPECT_EQ(dialog.GetPlacement(), gui::kPlaceCentredOverOwner);
  // EndDialog succeeds and stores its code even though this dialog was never opened.
  EXPECT_TRUE(dialog.EndDialog(gui::kDialogNo));
  EXPECT_EQ(dialog.GetResult(), gui::kDialogNo);
  EXPECT_FALSE(dialog.DoModal(&dialog)) << "nothing to run here";
}

TEST(MessageBox, ShowAndOpenSetTheTextAndCaptionAndRunTheBox) {
  MessageBox box;
  fake::Element owner;
  EXPECT_EQ(box.GetStyle(), gui::kMessageNoIcon);
  box.SetStyle(gui::kMessageInformation);
  EXPECT_EQ(box.GetStyle(), gui::kMessageInformation);

  EXPECT_TRUE(box.Show(&owner, common::CWideString("Sure?"), common::CWideString("Save")));
  // This overload is given no modal flag, and the log shows that it then runs modal.
  EXPECT_TRUE(box.Open(&owner, &Closed, common::CWideString("Load?"), common::CWideString("Load")));
  // This overload brings no text, so the box still shows the text and caption of the call before.
  // DoModal below relies on the same stored values.
  EXPECT_TRUE(box.Open(&owner, nullptr, false));
  EXPECT_TRUE(box.DoModal(nullptr));
  box.answer = false;
  EXPECT_FALSE(box.Show(&owner, common::CWideString("Again?"), common::CWideString("Once more")));
  const std::vector<std::string> expected = {
      "run owner Sure?/Save",
      "then owner callback modal Load?/Load",
      "then owner none modeless Load?/Load",
      "run none Load?/Load",
      "run owner Again?/Once more",
  };
  EXPECT_EQ(box.calls, expected);
  // The qualified name bypasses the recording override, so this call reaches the generic Run and
  // leaves no entry in the log.
  EXPECT_FALSE(box.gui::CMessageBox::Run(&owner)) << "the generic box shows nothing";
}
