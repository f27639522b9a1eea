// Answers what a nested main loop shows (a popup menu, a message box, a file chooser) from inside
// that loop, with a time limit: a test that waits in vain fails with a message naming what it waited
// for, instead of hanging.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/linux/IGraphicsGtkView.h"
#include "graphics/linux/IGraphicsLinux.h"

// Time a menu or dialog has to become ready: long enough for a loaded machine and the sanitizers.
constexpr int kNestedLoopTimeoutMs = 120000;

// The editor's popup menu, null when none is open.
inline GtkWidget* OpenMenuOf(IGraphicsLinux* graphics)
{
  return graphics->GetView() ? graphics->GetView()->OpenMenu() : nullptr;
}

// Whether the editor's popup menu is open and showing.
inline bool MenuShowsIn(IGraphicsLinux* graphics)
{
  GtkWidget* menu = OpenMenuOf(graphics);
  return menu && gtk_widget_get_visible(menu);
}

// The item at a position of a menu.
inline GtkWidget* MenuItemAt(GtkWidget* menu, int index)
{
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  auto* item = static_cast<GtkWidget*>(g_list_nth_data(items, guint(index)));
  g_list_free(items);
  return item;
}

// Chooses an item of the open menu (a path of positions through its submenus) as a user would:
// the item activates and the whole menu closes.
inline void ChooseFromMenu(GtkWidget* menu, std::vector<int> path)
{
  GtkWidget* shell = menu;
  GtkWidget* item = nullptr;
  for (size_t step = 0; step < path.size(); ++step) {
    item = MenuItemAt(shell, path[step]);
    if (step + 1 < path.size()) shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
  }
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu));
}

// A shown top-level window of this process that passes test; null when none does.
inline GtkWidget* ShownToplevel(bool (*test)(GtkWidget*))
{
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item && !found; item = item->next)
    if (gtk_widget_get_visible(GTK_WIDGET(item->data)) && test(GTK_WIDGET(item->data))) found = GTK_WIDGET(item->data);
  g_list_free(windows);
  return found;
}

// The open popup menu of whatever editor shows one, for a test that holds no graphics object (a
// loaded module's editor): GTK puts a shown menu into a popup window of its own.
inline GtkWidget* ShownPopupMenu()
{
  GtkWidget* window = ShownToplevel([](GtkWidget* candidate) {
    GtkWidget* child = GTK_IS_BIN(candidate) ? gtk_bin_get_child(GTK_BIN(candidate)) : nullptr;
    return child && GTK_IS_MENU(child);
  });
  return window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
}

// The open modal dialog (a message box, a file chooser) of whatever editor shows one.
inline GtkWidget* ShownDialog()
{
  return ShownToplevel([](GtkWidget* candidate) -> bool { return GTK_IS_DIALOG(candidate); });
}

class NestedLoopAnswers
{
public:
  // giveUp ends whatever nested loop is open when something is not ready in time.
  explicit NestedLoopAnswers(std::function<void()> giveUp) : mGiveUp(std::move(giveUp)) {}

  // The editor's menu or dialog is ended by closing it.
  explicit NestedLoopAnswers(IGraphicsLinux* graphics) : mGiveUp([graphics] { EndWhatIsOpen(graphics); }) {}

  ~NestedLoopAnswers()
  {
    for (auto& waiter : mWaiters)
      if (waiter->source) g_source_remove(waiter->source);
  }

  NestedLoopAnswers(const NestedLoopAnswers&) = delete;
  NestedLoopAnswers& operator=(const NestedLoopAnswers&) = delete;

  // Runs act from the main loop once ready holds, polled every 10 ms; what names it in the failure.
  void WhenReady(std::string what, std::function<bool()> ready, std::function<void()> act,
                 int timeoutMs = kNestedLoopTimeoutMs)
  {
    mWaiters.emplace_back(new Waiter{this, std::move(what), std::move(ready), std::move(act),
                                     std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)});
    mWaiters.back()->source = g_timeout_add(10, &NestedLoopAnswers::Poll, mWaiters.back().get());
  }

  // Answers the dialog dialog() returns with response once it is open, and again every 200 ms while
  // it stays open: a file chooser still loading its folder ignores an answer.
  void AnswerDialog(std::string what, std::function<GtkWidget*()> dialog, int response,
                    std::function<void(GtkWidget*)> look = nullptr)
  {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNestedLoopTimeoutMs);
    AnswerDialogUntil(std::move(what), std::move(dialog), response, std::move(look), deadline);
  }

  // Ends an open popup menu or modal dialog of graphics; closes its window when there is neither.
  static void EndWhatIsOpen(IGraphicsLinux* graphics)
  {
    if (GtkWidget* dialog = graphics->GetModalDialog())
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    else if (GtkWidget* menu = OpenMenuOf(graphics))
      gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    else
      graphics->CloseWindow();
  }

private:
  struct Waiter
  {
    NestedLoopAnswers* owner;
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
    std::chrono::steady_clock::time_point deadline;
    guint source = 0;  // 0 once finished
  };

  static gboolean Poll(gpointer data)
  {
    auto* waiter = static_cast<Waiter*>(data);
    if (waiter->ready()) {
      waiter->source = 0;
      waiter->act();
      return G_SOURCE_REMOVE;
    }
    if (std::chrono::steady_clock::now() < waiter->deadline) return G_SOURCE_CONTINUE;
    waiter->source = 0;
    ADD_FAILURE() << "waited in vain for " << waiter->what;
    waiter->owner->mGiveUp();
    return G_SOURCE_REMOVE;
  }

  void AnswerDialogUntil(std::string what, std::function<GtkWidget*()> dialog, int response,
                         std::function<void(GtkWidget*)> look, std::chrono::steady_clock::time_point deadline)
  {
    auto ready = [dialog] { return dialog() != nullptr; };
    auto act = [=] {
      if (look) look(dialog());
      gtk_dialog_response(GTK_DIALOG(dialog()), response);
      if (!dialog()) return;
      // Still open: answer again in a while, within the same time limit.
      auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      WhenReady(
          what + " (to close)", [=] { return !dialog() || std::chrono::steady_clock::now() >= next; },
          [=] {
            if (!dialog()) return;
            if (std::chrono::steady_clock::now() >= deadline) {
              ADD_FAILURE() << "waited in vain for " << what << " to take its answer";
              mGiveUp();
              return;
            }
            AnswerDialogUntil(what, dialog, response, nullptr, deadline);
          });
    };
    WhenReady(std::move(what), ready, act,
              int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count()));
  }

  std::function<void()> mGiveUp;
  std::vector<std::unique_ptr<Waiter>> mWaiters;
};
