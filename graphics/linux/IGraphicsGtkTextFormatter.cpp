/*
 * Checks the text an entry would hold after an insertion against the formatter's rules, and hooks
 * that check to a GtkEntry's insert-text signal so a refused insertion is stopped before it lands.
 */
#include "graphics/linux/IGraphicsGtkTextFormatter.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

bool IGraphicsGtkTextFormatter::IsPartialStringValid(const char* text) const
{
  if (!text) text = "";
  if (!mCharacters.empty()) {
    for (const char* c = text; *c; c = g_utf8_next_char(c)) {
      const gunichar character = g_utf8_get_char(c);
      // Every allowed character is ASCII, so anything wider is refused.
      if (character > 127 || !std::strchr(mCharacters.c_str(), int(character))) return false;
    }
  }
  // Counts characters, not bytes, so a limit of 3 refuses a fourth character however many bytes it
  // takes.
  if (mMaxLength > 0 && g_utf8_strlen(text, -1) > mMaxLength) return false;
  // atoi reads only the leading number: with a limit of 100, "150" is refused but "-5000" and
  // "99k" pass.
  if (mMaxValue > 0 && std::atoi(text) > mMaxValue) return false;
  return true;
}

namespace {

// The entry's text with the insertion applied, then the formatter's verdict; a refused insertion
// never reaches the entry.
void OnInsertText(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer data)
{
  const auto* formatter = static_cast<const IGraphicsGtkTextFormatter*>(data);
  const gchar* current = gtk_entry_get_text(GTK_ENTRY(editable));
  const glong characters = g_utf8_strlen(current, -1);
  // A position of -1, or one beyond the end, means the insertion is appended.
  const glong at = *position < 0 || *position > characters ? characters : *position;
  const gchar* split = g_utf8_offset_to_pointer(current, at);
  std::string result(current, size_t(split - current));
  result.append(text, length < 0 ? std::strlen(text) : size_t(length));
  result.append(split);
  if (formatter->IsPartialStringValid(result.c_str())) return;
  g_signal_stop_emission_by_name(editable, "insert-text");
  gtk_widget_error_bell(GTK_WIDGET(editable));
}

}  // namespace

void IGraphicsGtkTextFormatter::Attach(GtkWidget* entry)
{
  g_signal_connect(entry, "insert-text", G_CALLBACK(OnInsertText), this);
}
