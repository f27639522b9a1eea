// Popup menus built from an IPopupMenu: the items as GTK shows them, the choice written back to the
// model (or its submenu), the synthetic mouse-up, and an editor closed or destroyed while the menu
// is open.
#include "graphics/IPopupMenu.h"
#include "graphics/linux/IGraphicsGtkMenu.h"
#include "tests/linux/GtkTestSupport.h"
#include "tests/support/NestedLoopAnswers.h"

namespace {

// What GTK shows of one item.
std::string Describe(GtkWidget* item)
{
  // The markers are appended in a fixed order (checked, disabled, indented, submenu), so one item
  // can read "Chosen [x]" or "Off (disabled)"; an item reads as indented when its child label has
  // a start margin, as the title item "Info" does.
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "---";
  std::string text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  if (GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) text += " [x]";
  if (!gtk_widget_get_sensitive(item)) text += " (disabled)";
  if (gtk_widget_get_margin_start(gtk_bin_get_child(GTK_BIN(item))) > 0) text += " (indented)";
  if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) text += " >";
  return text;
}

std::vector<GtkWidget*> Items(GtkWidget* menu)
{
  std::vector<GtkWidget*> items;
  // The GList is a fresh copy that is freed here, but the widgets in it are not referenced, so the
  // returned pointers last only as long as the menu does.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child; child = child->next) items.push_back(GTK_WIDGET(child->data));
  g_list_free(children);
  return items;
}

std::vector<std::string> DescribeAll(GtkWidget* menu)
{
  std::vector<std::string> texts;
  for (GtkWidget* item : Items(menu)) texts.push_back(Describe(item));
  return texts;
}

// The recording control sits exactly under the popup's rectangle, so it receives the synthetic
// mouse-up that the menu code sends.
class MenuTest : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
    mControl = Add(IRECT(10, 20, 110, 40), IColor(255, 200, 10, 10));
    Open();

    mSub.AddItem("Deep one");
    mSub.AddItem("Deep two");
    mMenu.AddItem("Info", -1, IPopupMenuItem::kItemTitle);
    mMenu.AddItem("Plain");
    mMenu.AddSeparator();
    mMenu.AddItem("Off", -1, IPopupMenuItem::kItemDisabled);
    mMenu.AddItem("Chosen", -1, IPopupMenuItem::kItemChecked);
    mMenu.AddItem("More", &mSub);
    // The log is cleared only after Open() and building the model, so events from opening the
    // editor are not counted.
    mControl->mLog.clear();
  }

  // Opens the menu over the control; while it is open, act(menu) runs from the main loop.
  IPopupMenu* Popup(std::function<void(GtkWidget*)> act)
  {
    // The answers must be registered before CreateIPopupMenu, because that call runs the menu in a
    // nested loop and returns only after the menu closes; act therefore runs inside that loop.
    NestedLoopAnswers answers(mGraphics);
    answers.WhenReady(
        "the popup menu", [this] { return MenuShowsIn(mGraphics); },
        [this, act] {
          mSeenOpen = true;
          act(OpenMenuOf(mGraphics));
        });
    // This matches the control's rectangle, and the synthetic mouse-up is expected at its top-left
    // corner, 10,20.
    IRECT rect(10, 20, 110, 40);
    return mGraphics->CreateIPopupMenu(&mMenu, &rect);
  }

  RecordingControl* mControl = nullptr;
  IPopupMenu mMenu, mSub;
  bool mSeenOpen = false;
};

TEST_F(MenuTest, ShowsEveryKindOfItemAndReturnsTheChosenIndex)
{
  std::vector<std::string> shown;
  IPopupMenu* chosen = Popup([&](GtkWidget* menu) {
    shown = DescribeAll(menu);
    // Index 4 is "Chosen": the title and the separator both take a position, so it is the fifth
    // item GTK shows.
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), Items(menu)[4], TRUE);
  });
  EXPECT_TRUE(mSeenOpen);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Info (indented)", "Plain", "---", "Off (disabled)", "Chosen [x]", "More >"}));
  EXPECT_EQ(chosen, &mMenu);
  EXPECT_EQ(mMenu.GetChosenItemIdx(), 4);  // separators count
  // The menu swallowed the real mouse-up: the control gets one at the rectangle's corner.
  EXPECT_EQ(mControl->mLog, std::vector<std::string>{"up 10,20 "});
}

TEST_F(MenuTest, AnItemOfASubmenuReturnsTheSubmenu)
{
  std::vector<std::string> shown;
  IPopupMenu* chosen = Popup([&](GtkWidget* menu) {
    // Index 5 is "More"; the submenu's second item, "Deep two", is activated through the parent
    // shell.
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(Items(menu)[5]));
    shown = DescribeAll(sub);
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), Items(sub)[1], TRUE);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"Deep one", "Deep two"}));
  EXPECT_EQ(chosen, &mSub);
  EXPECT_EQ(mSub.GetChosenItemIdx(), 1);
  // A choice made in the submenu leaves the top menu's index at -1.
  EXPECT_EQ(mMenu.GetChosenItemIdx(), -1);
}

TEST_F(MenuTest, ADismissedMenuReturnsNullAndChangesNothing)
{
  // Cancelling still sends the corner mouse-up, but it returns null and leaves the chosen index
  // unset.
  IPopupMenu* chosen = Popup([](GtkWidget* menu) { gtk_menu_shell_cancel(GTK_MENU_SHELL(menu)); });
  EXPECT_TRUE(mSeenOpen);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(mMenu.GetChosenItemIdx(), -1);
  EXPECT_EQ(mControl->mLog, std::vector<std::string>{"up 10,20 "});
}

TEST(MenuModel, NumberingPrefixesAreShownBeforeTheText)
{
  ASSERT_DISPLAY();
  IPopupMenu menu;
  for (int i = 0; i < 5; ++i) menu.AddItem(("Item " + std::to_string(i + 1)).c_str());
  struct Case
  {
    int prefix;
    const char* fifth;
  };
  // With five items, prefix 1 gives "5: ", and prefixes 2 and 3 pad the number with zeros to two
  // and three digits.
  for (const Case& c : {Case{0, "Item 5"}, Case{1, "5: Item 5"}, Case{2, "05: Item 5"}, Case{3, "005: Item 5"}}) {
    menu.mPrefix = c.prefix;
    // A new GTK menu is built for each prefix, after mPrefix is set; AssociatedIPopupMenu maps the
    // built menu back to its model.
    IGraphicsGtkMenu built(&menu);
    EXPECT_EQ(Describe(Items(built.Menu())[4]), c.fifth);
    EXPECT_EQ(IGraphicsGtkMenu::AssociatedIPopupMenu(built.Menu()), &menu);
  }
}

TEST_F(MenuTest, ClosingTheEditorWhileTheMenuIsOpenClosesTheMenu)
{
  // Here the editor is closed from inside the menu's loop, so the menu ends without a choice and
  // no mouse-up is sent into the closed editor.
  IPopupMenu* chosen = Popup([this](GtkWidget*) { mInstance->SetViewContainer(nullptr); });
  EXPECT_TRUE(mSeenOpen);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_FALSE(mGraphics->WindowIsOpen());
  EXPECT_TRUE(mControl->mLog.empty());  // no mouse-up into a closed editor
  Pump(20);
}

TEST(MenuTeardown, DestroyingTheGraphicsObjectWhileTheMenuIsOpenLeavesNoDanglingView)
{
  ASSERT_DISPLAY();
  // A graphics object destroyed with its editor open, from inside the menu's loop.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The graphics object is on the heap because the answer deletes it from inside the menu's loop;
  // the callable given to NestedLoopAnswers closes its window instead.
  auto* graphics = new IGraphicsLinux(nullptr, 100, 50, 30);
  graphics->PrepDraw();
  ASSERT_TRUE(graphics->OpenWindow(window));
  gtk_widget_show_all(window);
  Pump(50);
  IPopupMenu menu;
  menu.AddItem("One");
  bool seenOpen = false;
  NestedLoopAnswers answers([&] { graphics->CloseWindow(); });
  answers.WhenReady(
      "the popup menu", [&] { return OpenMenuOf(graphics) != nullptr; },
      [&] {
        seenOpen = true;
        delete graphics;
      });
  IRECT rect(1, 2, 30, 20);
  // After the delete, CreateIPopupMenu still returns null, and the window is left without a child
  // widget.
  EXPECT_EQ(graphics->CreateIPopupMenu(&menu, &rect), nullptr);
  EXPECT_TRUE(seenOpen);
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(window)), nullptr);
  gtk_widget_destroy(window);
  Pump(20);
}

}  // namespace
