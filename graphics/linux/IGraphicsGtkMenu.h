#pragma once
// A GTK menu built item by item from an IPopupMenu: numbering prefixes, submenus (built the same
// way), separators, indented title items, check marks and disabled items. The GTK menu's item
// index equals the model's, separators included. Activating an item records it as the choice.

typedef struct _GtkWidget GtkWidget;
class IPopupMenu;

class IGraphicsGtkMenu
{
public:
  explicit IGraphicsGtkMenu(IPopupMenu* menu);
  ~IGraphicsGtkMenu();  // destroys the GTK menu and its submenus
  IGraphicsGtkMenu(const IGraphicsGtkMenu&) = delete;
  IGraphicsGtkMenu& operator=(const IGraphicsGtkMenu&) = delete;

  GtkWidget* Menu() const { return mMenu; }

  // The model a GTK menu (this one or one of its submenus) was built from.
  static IPopupMenu* AssociatedIPopupMenu(GtkWidget* menu);

  // The model whose item was activated, with that item's index stored as its choice; null when
  // nothing was chosen.
  IPopupMenu* ChosenMenu() const;

private:
  static GtkWidget* Build(IPopupMenu* menu, IGraphicsGtkMenu* receiver);
  static void OnItemActivated(GtkWidget* item, void* receiver);

  GtkWidget* mMenu = nullptr;
  GtkWidget* mChosenItem = nullptr;
};
