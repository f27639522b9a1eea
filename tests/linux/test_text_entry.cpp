// The text entry over a control: the character filters and length limit, the font, alignment and
// colours, ending by Return, Tab or losing focus, and an entry open when the editor closes.
#include "graphics/linux/IGraphicsGtkTextFormatter.h"
#include "plug/IParam.h"
#include "tests/linux/GtkTestSupport.h"

namespace {

TEST(TextFormatter, RefusesWhatBreaksARule)
{
  IGraphicsGtkTextFormatter numbers;
  numbers.SetAcceptableCharacters(IGraphicsGtkTextFormatter::kDoubleCharacters);
  numbers.SetMaximumLength(7);
  IGraphicsGtkTextFormatter whole;
  whole.SetAcceptableCharacters(IGraphicsGtkTextFormatter::kIntegerCharacters);
  whole.SetMaximumValue(100);
  IGraphicsGtkTextFormatter free;
  struct Case
  {
    const IGraphicsGtkTextFormatter& formatter;
    const char* text;
    bool valid;
  };
  const Case cases[] = {{numbers, "", true},        {numbers, "-1.5k", true},     {numbers, "+2K", true},
                        {numbers, "1234567", true}, {numbers, "12345678", false}, {numbers, "1e3", false},
                        {numbers, "1,5", false},    {numbers, "5 ", false},       {numbers, "\xc3\xa4", false},
                        {whole, "-12", true},       {whole, "1.5", false},        {whole, "1k", false},
                        {whole, "100", true},       {whole, "101", false},        {free, "anything at all", true}};
  for (const Case& c : cases) EXPECT_EQ(c.formatter.IsPartialStringValid(c.text), c.valid) << c.text;
}

class TextEntryTest : public EditorFixture
{
protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    Add(IRECT(0, 0, kWidth, kHeight), IColor(255, 10, 20, 30));
    mCount = Add(IRECT(10, 20, 110, 40), IColor(255, 200, 10, 10), AAXGainPlug::kCount);
    mGain = Add(IRECT(10, 50, 110, 70), IColor(255, 10, 200, 10), AAXGainPlug::kGain);
    mFree = Add(IRECT(10, 80, 110, 100), IColor(255, 10, 10, 200));
    Open();
  }

  GtkWidget* OpenEntry(RecordingControl* control, const char* text, IParam* param)
  {
    IRECT rect(20, 24, 59, 39);
    mGraphics->CreateTextEntry(control, &control->mText, &rect, text, param);
    GtkWidget* entry = mGraphics->GetView()->TextEntry();
    EXPECT_TRUE(entry);
    EXPECT_TRUE(entry && gtk_widget_is_focus(entry));
    return entry;
  }

  // Types the text key by key into the focused entry.
  void Type(const char* keys)
  {
    for (const char* key = keys; *key; ++key) SendKey(View(), gdk_unicode_to_keyval(guint32(*key)));
  }

  static std::string Text(GtkWidget* entry) { return gtk_entry_get_text(GTK_ENTRY(entry)); }

  RecordingControl *mCount = nullptr, *mGain = nullptr, *mFree = nullptr;
};

TEST_F(TextEntryTest, AnIntParameterRefusesLettersAndAnEighthCharacter)
{
  GtkWidget* entry = OpenEntry(mCount, "", mPlug->GetParam(AAXGainPlug::kCount));
  Type("1a2.k");
  EXPECT_EQ(Text(entry), "12");
  Type("-3456789");
  EXPECT_EQ(Text(entry), "12-3456");  // 7 characters: the control's text-entry length
  gtk_entry_set_text(GTK_ENTRY(entry), "");
  Type("5");
  EXPECT_EQ(Text(entry), "5");
  // Return sends the text: the control takes the parsed value.
  SendKey(View(), GDK_KEY_Return);
  EXPECT_EQ(mGraphics->GetView()->TextEntry(), nullptr);
  EXPECT_DOUBLE_EQ(mCount->GetValue(), mPlug->GetParam(AAXGainPlug::kCount)->ToNormalized(5.0));
  EXPECT_TRUE(gtk_widget_is_focus(View()));
}

TEST_F(TextEntryTest, ADoubleParameterTakesThousandsAndTabEndsTheEntry)
{
  GtkWidget* entry = OpenEntry(mGain, "0.0", mPlug->GetParam(AAXGainPlug::kGain));
  EXPECT_EQ(Text(entry), "0.0");  // the initial text is not filtered
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  Type("-0k0125x");
  EXPECT_EQ(Text(entry), "-0k0125");
  SendKey(View(), GDK_KEY_Tab);
  EXPECT_EQ(mGraphics->GetView()->TextEntry(), nullptr);
  EXPECT_DOUBLE_EQ(mGain->GetValue(), mPlug->GetParam(AAXGainPlug::kGain)->ToNormalized(-12.5));
}

TEST_F(TextEntryTest, StyleFollowsTheControlsText)
{
  mFree->mText.mAlign = IText::kAlignFar;
  mFree->mText.mSize = 20;
  mFree->mText.SetFont("DejaVu Sans");
  GtkWidget* entry = OpenEntry(mFree, "left alone", nullptr);
  EXPECT_EQ(gtk_entry_get_alignment(GTK_ENTRY(entry)), 1.0f);
  PangoFontDescription* font = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(entry), GTK_STATE_FLAG_NORMAL, "font", &font, nullptr);
  ASSERT_TRUE(font);
  EXPECT_STREQ(pango_font_description_get_family(font), "DejaVu Sans");
  pango_font_description_free(font);
  int width = 0, height = 0;
  gtk_widget_get_size_request(entry, &width, &height);
  EXPECT_EQ(width, 40);  // the rectangle's right and bottom edges are inside it
  EXPECT_EQ(height, 16);
  // Without a parameter nothing is filtered, and the text goes to the control itself.
  gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  Type(" x!");
  gtk_widget_activate(entry);
  EXPECT_EQ(mFree->mLog.back(), "text left alone x!");
}

TEST_F(TextEntryTest, LosingFocusSendsTheTextAndASecondEntryWaits)
{
  GtkWidget* entry = OpenEntry(mCount, "5", mPlug->GetParam(AAXGainPlug::kCount));
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  Type("4");
  IRECT rect(0, 0, 10, 10);
  mGraphics->CreateTextEntry(mGain, &mGain->mText, &rect, "1", mPlug->GetParam(AAXGainPlug::kGain));
  EXPECT_EQ(mGraphics->GetView()->TextEntry(), entry);  // a second request is ignored
  // While it is open, drags do nothing; a click into the view takes the focus and ends it.
  mFree->mLog.clear();
  SendButton(View(), GDK_BUTTON_PRESS, 1, 50, 90, 0, 100);
  SendMotion(View(), 55, 95, GDK_BUTTON1_MASK);
  EXPECT_EQ(mGraphics->GetView()->TextEntry(), nullptr);
  EXPECT_DOUBLE_EQ(mCount->GetValue(), mPlug->GetParam(AAXGainPlug::kCount)->ToNormalized(4.0));
  SendButton(View(), GDK_BUTTON_RELEASE, 1, 55, 95, 0, 110);

  OpenEntry(mFree, "typed", nullptr);
  mFree->mLog.clear();
  SendMotion(View(), 60, 90, GDK_BUTTON1_MASK);
  EXPECT_TRUE(mFree->mLog.empty());
}

// An entry whose text the user left as it opened, or typed back to it, sends nothing, however it
// ends: its text may show a value a host has set since.
TEST_F(TextEntryTest, AnEntryEndingWithTheTextItOpenedWithSendsNothing)
{
  struct Case
  {
    const char* how;
    void (*end)(GtkWidget* view);
  };
  const Case cases[] = {
      {"Return", [](GtkWidget* view) { SendKey(view, GDK_KEY_Return); }},
      {"Tab", [](GtkWidget* view) { SendKey(view, GDK_KEY_Tab); }},
      {"a click elsewhere",
       [](GtkWidget* view) {
         SendButton(view, GDK_BUTTON_PRESS, 1, 50, 90, 0, 200);
         SendButton(view, GDK_BUTTON_RELEASE, 1, 50, 90, 0, 210);
       }},
  };
  IParam* count = mPlug->GetParam(AAXGainPlug::kCount);
  for (const bool typedBack : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (typedBack ? ", typed to 4 and back" : ", left alone"));
      count->Set(3.0);  // not the text the entry opens with
      const double before = count->GetNormalized(), shown = mCount->GetValue();
      GtkWidget* entry = OpenEntry(mCount, "6", count);
      if (typedBack) {
        for (const char* keys : {"4", "6"}) {
          gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
          Type(keys);
        }
        EXPECT_EQ(Text(entry), "6");
      }
      c.end(View());
      EXPECT_EQ(mGraphics->GetView()->TextEntry(), nullptr);
      EXPECT_EQ(count->GetNormalized(), before);
      EXPECT_EQ(mCount->GetValue(), shown);
    }
  }
}

TEST_F(TextEntryTest, TheWheelAndClosingTheEditorEndTheEntryWithoutSendingIt)
{
  OpenEntry(mCount, "6", mPlug->GetParam(AAXGainPlug::kCount));
  const double before = mCount->GetValue();
  SendScroll(View(), GDK_SCROLL_UP, 50, 30, 0);
  EXPECT_EQ(mGraphics->GetView()->TextEntry(), nullptr);
  EXPECT_EQ(mCount->GetValue(), before);

  OpenEntry(mFree, "never sent", nullptr);
  mFree->mLog.clear();
  ASSERT_EQ(mInstance->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_TRUE(mFree->mLog.empty());
  Pump(20);
}

}  // namespace
