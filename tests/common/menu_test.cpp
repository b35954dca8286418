/*
 * Exercises a tree of menu items: their checked, enabled and visible states, the actions run by
 * Activate, notifications and child ownership. A test typically adds items below the fixture's
 * root, binds a state to a local variable, a function or another item, then changes that source
 * and asks the item again. The answers follow at once, so bound states are worked out when asked
 * for. Activate answers whether something changed, which is why its result is checked beside the
 * bound variable. Bindings and actions hold pointers to those locals, so items may be queried and
 * activated while the locals are alive.
 */
#include "common/menu.h"

#include <gtest/gtest.h>

#include "common/text.h"

using common::CAnsiString;
using common::CMenu;
using common::CMenuItem;

namespace {

// Google Test builds a new fixture for each test, so root_ starts without children, bindings or
// callback, whatever ran before.
class MenuTest : public testing::Test {
 protected:
  CMenuItem root_;
};

// Ignores its argument, so it can be registered with a null data pointer, both as a condition and
// as an action.
bool ReturnsTrue(void*) { return true; }

// The data pointer must point to an int. Answering false reports "no change", so the counter is
// what proves that the call took place.
bool CountCalls(void* counter) {
  ++*static_cast<int*>(counter);
  return false;
}

}  // namespace

TEST_F(MenuTest, NewItemDefaults) {
  // Stands alone instead of below root_, so that the parent is null and no binding colours the
  // defaults.
  CMenuItem item;
  EXPECT_TRUE(item.IsEnabled());
  EXPECT_TRUE(item.IsVisible());
  EXPECT_FALSE(item.IsChecked());
  EXPECT_FALSE(item.IsCheckable());
  EXPECT_FALSE(item.IsSeparator());
  EXPECT_EQ(item.GetTextId(), -1);
  EXPECT_EQ(item.GetChildCount(), 0);
  EXPECT_EQ(item.GetParent(), nullptr);
  item.SetChecked(true);
  EXPECT_FALSE(item.IsChecked());  // not a check item
  EXPECT_FALSE(item.Activate());   // nothing to do
}

TEST_F(MenuTest, CheckItemFollowsAndTogglesItsBool) {
  bool trace = false;
  CMenu* item = root_.AddCheckItem("Trace", &trace);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetParent(), &root_);
  EXPECT_EQ(item->GetText().CompareAnsi("Trace"), 0);
  EXPECT_TRUE(item->IsCheckable());
  EXPECT_FALSE(item->IsRadioItem());
  EXPECT_FALSE(item->IsChecked());
  // The variable is written directly, without telling the item. IsChecked must read it through the
  // stored pointer.
  trace = true;
  EXPECT_TRUE(item->IsChecked());
  // Activating inverts the bool: trace goes from true to false, and the change makes the answer
  // true.
  EXPECT_TRUE(item->Activate());
  EXPECT_FALSE(trace);
  EXPECT_FALSE(item->IsChecked());
  EXPECT_EQ(root_.AddCheckItem("Null", nullptr), nullptr);

  // With an enable variable it is enabled while that variable has its value.
  bool running = true;
  // The enabling value is false while running is true, so the item starts disabled and Activate
  // must leave trace at false. Once running becomes false the two agree, and the same call turns
  // trace to true.
  CMenu* guarded = root_.AddCheckItem("Guarded", &trace, true, &running, false);
  EXPECT_FALSE(guarded->IsEnabled());
  EXPECT_FALSE(guarded->Activate());
  EXPECT_FALSE(trace);
  running = false;
  EXPECT_TRUE(guarded->Activate());
  EXPECT_TRUE(trace);
}

TEST_F(MenuTest, RadioItemsSetTheirInt) {
  int32_t mode = 1;
  // Both items share one int and differ in the value they stand for. Choosing one unchecks the
  // other without the items knowing of each other: with mode 1, "One" is checked; after mode
  // becomes 0, "Zero" is.
  CMenu* zero = root_.AddRadioItem("Zero", &mode, 0);
  CMenu* one = root_.AddRadioItem("One", &mode, 1);
  EXPECT_TRUE(zero->IsRadioItem());
  EXPECT_TRUE(zero->IsCheckable());
  EXPECT_FALSE(zero->IsChecked());
  EXPECT_TRUE(one->IsChecked());
  EXPECT_FALSE(one->Activate());  // already 1: no change
  EXPECT_TRUE(zero->Activate());
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(zero->IsChecked());
  EXPECT_FALSE(one->IsChecked());
}

TEST_F(MenuTest, ItemsThatCannotBeChosen) {
  bool flag = false;
  CMenu* disabled = root_.AddItem("Disabled");
  // The disabled, hidden and parent items toggle the same flag. Two stray toggles would cancel out
  // in it, so the loop below also checks the result of each Activate.
  disabled->AddActionToggle(&flag);
  disabled->SetEnabled(false);
  CMenu* hidden = root_.AddItem("Hidden");
  hidden->AddActionToggle(&flag);
  hidden->SetVisible(false);
  CMenu* parent = root_.AddItem("Sub");
  parent->AddActionToggle(&flag);
  // Having a child is what keeps this item from being activated; it is enabled, visible and has an
  // action.
  parent->AddItem("Child");
  CMenu* separator = root_.AddSeparator();
  for (CMenu* item : {disabled, hidden, parent, separator}) {
    SCOPED_TRACE(item->GetText().GetAnsi());
    EXPECT_FALSE(item->Activate());
  }
  EXPECT_FALSE(flag);
  EXPECT_FALSE(separator->IsEnabled());
  EXPECT_FALSE(separator->IsChecked());
  EXPECT_TRUE(separator->IsVisible());
}

TEST_F(MenuTest, SeparatorsRefuseEverything) {
  bool flag = false;
  int32_t number = 0;
  CMenu* separator = root_.AddSeparator();
  ASSERT_NE(separator, nullptr);
  EXPECT_TRUE(separator->IsSeparator());
  EXPECT_TRUE(separator->GetText().IsEmpty());
  // On a separator the adding methods answer null, while the binding and action methods answer
  // false. The child count at the end confirms that no refused item was attached after all.
  EXPECT_EQ(separator->AddItem("x"), nullptr);
  EXPECT_EQ(separator->AddSeparator(), nullptr);
  EXPECT_EQ(separator->AddCheckItem("x", &flag), nullptr);
  EXPECT_FALSE(separator->BindCheckToBool(&flag, true));
  EXPECT_FALSE(separator->BindCheckToInt(&number, 1));
  EXPECT_FALSE(separator->BindCheckToItem(&root_, true));
  EXPECT_FALSE(separator->BindCheckToFunction(&ReturnsTrue, nullptr, true));
  EXPECT_FALSE(separator->BindEnableToBool(&flag, true));
  EXPECT_FALSE(separator->BindVisibleToInt(&number, 0));
  EXPECT_FALSE(separator->AddActionToggle(&flag));
  EXPECT_FALSE(separator->AddActionBool(&flag, true));
  EXPECT_FALSE(separator->AddActionBoolArray(&flag, true, 1));
  EXPECT_FALSE(separator->AddActionInt(&number, 1));
  EXPECT_FALSE(separator->AddActionItem(&root_));
  EXPECT_FALSE(separator->AddActionFunction(&ReturnsTrue, nullptr));
  EXPECT_EQ(separator->GetChildCount(), 0);

  // Null targets are refused everywhere.
  CMenu* item = root_.AddItem("Item");
  EXPECT_FALSE(item->BindCheckToBool(nullptr, true));
  EXPECT_FALSE(item->BindEnableToItem(nullptr, true));
  EXPECT_FALSE(item->AddActionInt(nullptr, 1));
  EXPECT_FALSE(item->AddActionFunction(nullptr, nullptr));
  // A refused check binding must not turn the item into a check item as a side effect.
  EXPECT_FALSE(item->IsCheckable());
}

TEST_F(MenuTest, SubMenuShowsCheckedWhileAnySwitchIsOn) {
  bool flags[3] = {false, false, false};
  CMenu* sub = root_.AddItem("Trace");
  for (int i = 0; i < 3; ++i) {
    CMenu* item = sub->AddCheckItem("Switch", &flags[i]);
    // Adds one more check binding per pass, so the sub-menu ends up with three. One that holds is
    // enough: flags[2] alone makes it checked.
    EXPECT_TRUE(sub->BindCheckToItem(item, true));
  }
  // Chains a second level: the root asks the sub-menu, which asks its switches, which read the
  // flags.
  root_.BindCheckToItem(sub, true);
  EXPECT_TRUE(sub->IsCheckable());
  EXPECT_FALSE(sub->IsChecked());
  flags[2] = true;
  EXPECT_TRUE(sub->IsChecked());
  EXPECT_TRUE(root_.IsChecked());

  // "Select All" and "Clear All" and an item that activates another.
  CMenu* all = sub->AddItem("Select All");
  // The count covers flags[0] to flags[2]. A count of zero is refused, as the next line shows.
  EXPECT_TRUE(all->AddActionBoolArray(flags, true, 3));
  EXPECT_FALSE(all->AddActionBoolArray(flags, true, 0));
  CMenu* none = sub->AddItem("Clear All");
  for (bool& flag : flags) none->AddActionBool(&flag, false);
  CMenu* traceAll = root_.AddItem("Trace All");
  EXPECT_TRUE(traceAll->AddActionItem(all));
  // An item cannot be its own action target; the longer loops are accepted when added and are
  // handled during activation, see ActionLoopsEnd.
  EXPECT_FALSE(traceAll->AddActionItem(traceAll));

  // Here the flags are false, false, true. "Trace All" activates "Select All", which changes the
  // first two, and that change is passed back as true.
  EXPECT_TRUE(traceAll->Activate());
  EXPECT_TRUE(flags[0] && flags[1] && flags[2]);
  EXPECT_FALSE(traceAll->Activate());  // nothing left to change
  EXPECT_TRUE(none->Activate());
  EXPECT_FALSE(flags[0] || flags[1] || flags[2]);
  EXPECT_FALSE(root_.IsChecked());
}

TEST_F(MenuTest, BindingToItselfFollowsItsOwnState) {
  CMenu* item = root_.AddItem("Self");
  // A self-binding has to read the item's own stored flag, since following the binding again would
  // never end. It also makes the item checkable, so SetChecked takes effect here, unlike on a
  // plain item.
  EXPECT_TRUE(item->BindCheckToItem(item, true));
  EXPECT_TRUE(item->IsCheckable());
  EXPECT_FALSE(item->IsChecked());
  item->SetChecked(true);
  EXPECT_TRUE(item->IsChecked());

  EXPECT_TRUE(item->BindEnableToItem(item, true));
  item->SetEnabled(false);
  EXPECT_FALSE(item->IsEnabled());
  // The wanted value is false, which inverts the flag: the default true hides the item, and
  // SetVisible(false) shows it.
  EXPECT_TRUE(item->BindVisibleToItem(item, false));
  EXPECT_FALSE(item->IsVisible());  // visible while its own flag is false
  item->SetVisible(false);
  EXPECT_TRUE(item->IsVisible());
}

TEST_F(MenuTest, BindingLoopsAnswerFalse) {
  CMenu* a = root_.AddItem("A");
  CMenu* b = root_.AddItem("B");
  // A asks B, which asks A again. The repeated question must answer false instead of recursing,
  // and so neither side holds.
  a->BindCheckToItem(b, true);
  b->BindCheckToItem(a, true);
  a->BindEnableToItem(b, true);
  b->BindEnableToItem(a, true);
  a->BindVisibleToItem(b, true);
  b->BindVisibleToItem(a, true);
  EXPECT_FALSE(a->IsChecked());
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_FALSE(a->IsVisible());

  // A loop with a way out: C is checked through D, which is checked by a bool.
  bool on = true;
  CMenu* c = root_.AddItem("C");
  CMenu* d = root_.AddItem("D");
  c->BindCheckToItem(d, true);
  d->BindCheckToItem(c, true);
  // D now has two check bindings. Asking C leads to D and back to C, which answers false, but the
  // bool still holds, so D and then C are checked. With the bool false nothing in the loop holds.
  d->BindCheckToBool(&on, true);
  EXPECT_TRUE(c->IsChecked());
  on = false;
  EXPECT_FALSE(c->IsChecked());
  EXPECT_FALSE(d->IsChecked());
}

TEST_F(MenuTest, ActionLoopsEnd) {
  bool flag = false;
  CMenu* a = root_.AddItem("A");
  CMenu* b = root_.AddItem("B");
  a->AddActionToggle(&flag);
  a->AddActionItem(b);
  b->AddActionItem(a);  // activates its own activator
  EXPECT_TRUE(a->Activate());
  EXPECT_TRUE(flag);  // toggled once: the inner activation of A answered false
  // Started from the other end, A runs inside B and its toggle still happens once, taking flag
  // from true back to false.
  EXPECT_TRUE(b->Activate());
  EXPECT_FALSE(flag);

  // The state action: activate the other item unless it already has the state.
  bool trace = false;
  CMenu* check = root_.AddCheckItem("Check", &trace);
  CMenu* on = root_.AddItem("On");
  EXPECT_TRUE(on->AddActionItemState(check, true));
  EXPECT_FALSE(on->AddActionItemState(on, true));
  EXPECT_TRUE(on->Activate());
  EXPECT_TRUE(trace);
  EXPECT_FALSE(on->Activate());  // already on: not activated
  EXPECT_TRUE(trace);

  // A state action whose target cannot reach the state makes the result false.
  check->SetEnabled(false);
  CMenu* off = root_.AddItem("Off");
  off->AddActionToggle(&flag);
  // The disabled check item stays checked, so the wanted state false is not reached. That
  // outweighs the toggle, which by itself would have answered true.
  off->AddActionItemState(check, false);
  EXPECT_FALSE(off->Activate());
  EXPECT_TRUE(trace);
}

TEST_F(MenuTest, FunctionBindingsAndActions) {
  int calls = 0;
  CMenu* item = root_.AddItem("F");
  EXPECT_TRUE(item->BindCheckToFunction(&ReturnsTrue, nullptr, true));
  EXPECT_TRUE(item->IsChecked());
  // The function's answer is compared with the wanted value. ReturnsTrue never gives false, so
  // this binding never holds and the item is disabled.
  EXPECT_TRUE(item->BindEnableToFunction(&ReturnsTrue, nullptr, false));
  EXPECT_FALSE(item->IsEnabled());
  CMenu* action = root_.AddItem("G");
  EXPECT_TRUE(action->AddActionFunction(&CountCalls, &calls));
  EXPECT_FALSE(action->Activate());  // the function answered false: no change
  // Tells a function that ran and answered false from one that was not called.
  EXPECT_EQ(calls, 1);
}

TEST_F(MenuTest, IntBindings) {
  int32_t page = 2;
  CMenu* item = root_.AddItem("Page");
  EXPECT_TRUE(item->BindEnableToInt(&page, 3));
  EXPECT_FALSE(item->IsEnabled());
  EXPECT_FALSE(item->IsCheckable());  // enable bindings do not change the kind
  page = 3;
  EXPECT_TRUE(item->IsEnabled());
  EXPECT_TRUE(item->BindVisibleToInt(&page, 4));
  EXPECT_FALSE(item->IsVisible());
  bool shown = true;
  // page is 3, so the binding to 4 still fails; the added bool binding holds and is enough to show
  // the item.
  EXPECT_TRUE(item->BindVisibleToBool(&shown, true));
  EXPECT_TRUE(item->IsVisible());  // any binding that holds
}

TEST_F(MenuTest, NotifyReachesTheNearestCallback) {
  struct Seen {
    void* data = nullptr;
    CMenu* source = nullptr;
    int calls = 0;
  };
  // Static, so the lambda can reach it without a capture and remain convertible to a plain
  // function pointer. It is reset because a static outlives one run of the test.
  static Seen seen;
  seen = Seen();
  auto callback = [](void* data, CMenu* source) {
    seen.data = data;
    seen.source = source;
    ++seen.calls;
  };
  CMenu* sub = root_.AddItem("Sub");
  CMenu* leaf = sub->AddItem("Leaf");
  EXPECT_FALSE(leaf->Notify(nullptr));  // nobody listens

  int marker = 0;
  root_.SetCallback(&marker, callback);
  // The call climbs from the leaf past its parent to the root's callback. With a null source the
  // notified item itself is reported; a given source is passed on unchanged, as the call on sub
  // shows.
  EXPECT_TRUE(leaf->Notify(nullptr));
  EXPECT_EQ(seen.source, leaf);
  EXPECT_EQ(seen.data, &marker);
  EXPECT_TRUE(sub->Notify(leaf));
  EXPECT_EQ(seen.source, leaf);
  EXPECT_EQ(seen.calls, 2);
}

TEST_F(MenuTest, ChildrenAndOwnership) {
  CMenu* a = root_.AddItem("A");
  EXPECT_TRUE(root_.AddChild(a));  // already ours: not appended twice
  EXPECT_EQ(root_.GetChildCount(), 1);
  EXPECT_FALSE(root_.AddChild(nullptr));
  EXPECT_FALSE(root_.AddChild(&root_));  // itself
  CMenu* b = a->AddItem("B");
  EXPECT_FALSE(b->AddChild(a));  // an ancestor: the tree would own itself
  // The root is two levels above B, so the check has to follow the whole parent chain, not just
  // the direct parent.
  EXPECT_FALSE(b->AddChild(&root_));

  // CreateItem does not attach the item: it has no parent until AppendChild puts it behind "A", at
  // index 1.
  CMenu* loose = root_.CreateItem(CAnsiString("Loose"));
  EXPECT_EQ(loose->GetParent(), nullptr);
  EXPECT_EQ(root_.AppendChild(loose), loose);
  EXPECT_EQ(root_.GetChild(1), loose);

  // A removed child keeps its parent field; adding it back puts it back.
  CMenu* removed = root_.RemoveChild(0);
  // Removing detaches the child without destroying it, as it is used again below.
  EXPECT_EQ(removed, a);
  EXPECT_EQ(root_.GetChildCount(), 1);
  EXPECT_EQ(a->GetParent(), &root_);
  // The parent field still names the root here, so it cannot serve as the sign that the item is
  // already in the list.
  EXPECT_TRUE(root_.AddChild(a));
  EXPECT_EQ(root_.GetChildCount(), 2);

  root_.RemoveAllChildren();
  EXPECT_EQ(root_.GetChildCount(), 0);

  // GetParentLink gives the parent field itself.
  CMenuItem orphan;
  EXPECT_EQ(*orphan.GetParentLink(), nullptr);
}

TEST_F(MenuTest, TextsHintsAndValue) {
  CMenu* item = root_.AddItem(common::CWideString(u"\u0416"));
  EXPECT_EQ(item->GetText().GetWideCharAt(0), 0x0416);
  item->SetHint(CAnsiString("hint"));
  EXPECT_EQ(item->GetHint().CompareAnsi("hint"), 0);
  // The argument may refer to the very string being replaced. Emptying it before copying would
  // lose the text.
  item->SetText(item->GetText());  // its own text
  EXPECT_EQ(item->GetText().GetLength(), 1);
  // GetValue gives access to the value kept in the item, so a number set through one call is found
  // by the next.
  item->GetValue().SetInt32(7);
  int32_t value = 0;
  EXPECT_TRUE(item->GetValue().GetInt32(value));
  EXPECT_EQ(value, 7);
}
