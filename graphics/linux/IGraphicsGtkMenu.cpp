/*
 * A GtkMenu tree mirrors an IPopupMenu tree, and each GTK menu carries a pointer to its model
 * under kMenuModelKey. Every item that can be activated reports to the one IGraphicsGtkMenu that
 * built the tree, which keeps the last item activated. ChosenMenu later maps that widget back to
 * its parent menu's model and position.
 */
#include "graphics/linux/IGraphicsGtkMenu.h"

#include <gtk/gtk.h>

#include "graphics/IPopupMenu.h"

namespace {

constexpr const char* kMenuModelKey = "brelvo-popup-menu";
// Indentation of a title item, one level.
constexpr int kTitleIndent = 12;

}  // namespace

IGraphicsGtkMenu::IGraphicsGtkMenu(IPopupMenu* menu)
{
  mMenu = Build(menu, this);
  // The sink turns the new menu's floating reference into one this object owns; the destructor
  // destroys the widget, then drops that reference.
  g_object_ref_sink(mMenu);
}

IGraphicsGtkMenu::~IGraphicsGtkMenu()
{
  gtk_widget_destroy(mMenu);
  g_object_unref(mMenu);
}

GtkWidget* IGraphicsGtkMenu::Build(IPopupMenu* menu, IGraphicsGtkMenu* receiver)
{
  GtkWidget* gtkMenu = gtk_menu_new();
  g_object_set_data(G_OBJECT(gtkMenu), kMenuModelKey, menu);
  for (int i = 0; i < menu->GetNItems(); ++i) {
    const IPopupMenuItem* item = menu->GetItem(i);
    const std::string title = menu->GetDisplayText(i);
    GtkWidget* gtkItem;
    if (item->GetSubmenu()) {
      gtkItem = gtk_menu_item_new_with_label(title.c_str());
      // Submenu items and separators get no activate handler, so only plain, checked and title
      // items can become the choice.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(gtkItem), Build(item->GetSubmenu(), receiver));
    } else if (item->GetIsSeparator()) {
      gtkItem = gtk_separator_menu_item_new();
    } else {
      if (item->GetChecked()) {
        gtkItem = gtk_check_menu_item_new_with_label(title.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(gtkItem), TRUE);
      } else {
        gtkItem = gtk_menu_item_new_with_label(title.c_str());
      }
      if (item->GetIsTitle()) gtk_widget_set_margin_start(gtk_bin_get_child(GTK_BIN(gtkItem)), kTitleIndent);
      gtk_widget_set_sensitive(gtkItem, item->GetEnabled());
      g_signal_connect(gtkItem, "activate", G_CALLBACK(OnItemActivated), receiver);
    }
    // Every item, separators included, is appended in model order, which lets ChosenMenu take the
    // widget's position in its parent as the model index.
    gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), gtkItem);
    gtk_widget_show(gtkItem);
  }
  return gtkMenu;
}

void IGraphicsGtkMenu::OnItemActivated(GtkWidget* item, void* receiver)
{
  // A later activation overwrites an earlier one.
  static_cast<IGraphicsGtkMenu*>(receiver)->mChosenItem = item;
}

IPopupMenu* IGraphicsGtkMenu::AssociatedIPopupMenu(GtkWidget* menu)
{
  return menu ? static_cast<IPopupMenu*>(g_object_get_data(G_OBJECT(menu), kMenuModelKey)) : nullptr;
}

IPopupMenu* IGraphicsGtkMenu::ChosenMenu() const
{
  if (!mChosenItem) return nullptr;
  GtkWidget* parent = gtk_widget_get_parent(mChosenItem);
  IPopupMenu* menu = AssociatedIPopupMenu(parent);
  if (!menu) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
  const int index = g_list_index(children, mChosenItem);
  // Only the list is freed; the child widgets stay owned by the menu.
  g_list_free(children);
  if (index < 0) return nullptr;
  // The index is written into the model even though this method is const, since only the model
  // changes.
  menu->SetChosenItemIdx(index);
  return menu;
}
