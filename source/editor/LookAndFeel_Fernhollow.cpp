#include "editor/LookAndFeel_Fernhollow.h"

#include "editor/Palette.h"

#include <BinaryData.h>

#include <cmath>

namespace glim
{

namespace
{
juce::Typeface::Ptr loadFace (const LookAndFeel_Fernhollow::ResourceLookup& lookup, const char* name)
{
    if (! lookup)
        return nullptr;

    int size = 0;
    const auto* data = lookup (name, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::Font fontOnFace (const juce::Typeface::Ptr& face, float height)
{
    return juce::Font (juce::FontOptions (face)).withHeight (height);
}
} // namespace

LookAndFeel_Fernhollow::LookAndFeel_Fernhollow()
    : LookAndFeel_Fernhollow ([] (const char* name, int& size) -> const void*
                              { return BinaryData::getNamedResource (name, size); })
{
}

LookAndFeel_Fernhollow::LookAndFeel_Fernhollow (const ResourceLookup& lookup)
    : interRegular (loadFace (lookup, "InterRegular_ttf"))
    , interMedium (loadFace (lookup, "InterMedium_ttf"))
    , monoLight (loadFace (lookup, "DMMonoLight_ttf"))
    , monoRegular (loadFace (lookup, "DMMonoRegular_ttf"))
{
    const std::initializer_list<std::pair<int, juce::Colour>> palette{
        { juce::ResizableWindow::backgroundColourId, Palette::paper },
        { juce::Label::textColourId, Palette::ink },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::outlineColourId, juce::Colours::transparentBlack },
        { juce::ComboBox::backgroundColourId, Palette::paper },
        { juce::ComboBox::outlineColourId, Palette::rule },
        { juce::ComboBox::textColourId, Palette::ink },
        { juce::ComboBox::arrowColourId, Palette::mutedInk },
        { juce::ComboBox::buttonColourId, Palette::paper },
        { juce::ComboBox::focusedOutlineColourId, Palette::ink },
        { juce::PopupMenu::backgroundColourId, Palette::paper },
        { juce::PopupMenu::textColourId, Palette::ink },
        { juce::PopupMenu::headerTextColourId, Palette::mutedInk },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::highlight },
        { juce::PopupMenu::highlightedTextColourId, Palette::ink },
        { juce::TextButton::buttonColourId, Palette::paper },
        { juce::TextButton::buttonOnColourId, Palette::highlight },
        { juce::TextButton::textColourOffId, Palette::mutedInk },
        { juce::TextButton::textColourOnId, Palette::ink },
        { juce::Slider::backgroundColourId, Palette::paper },
        { juce::Slider::trackColourId, Palette::rule },
        { juce::Slider::thumbColourId, Palette::ink },
        { juce::Slider::textBoxTextColourId, Palette::ink },
        { juce::Slider::textBoxBackgroundColourId, Palette::paper },
        { juce::Slider::textBoxOutlineColourId, Palette::rule },
        { juce::Slider::textBoxHighlightColourId, Palette::accent },
        { juce::TextEditor::backgroundColourId, Palette::paper },
        { juce::TextEditor::textColourId, Palette::ink },
        { juce::TextEditor::highlightColourId, Palette::accent },
        { juce::TextEditor::highlightedTextColourId, Palette::paper },
        { juce::TextEditor::outlineColourId, Palette::rule },
        { juce::TextEditor::focusedOutlineColourId, Palette::ink },
        { juce::ScrollBar::backgroundColourId, Palette::paper },
        { juce::ScrollBar::thumbColourId, Palette::rule },
        { juce::ScrollBar::trackColourId, Palette::paper },
        { juce::ToggleButton::textColourId, Palette::ink },
        { juce::ToggleButton::tickColourId, Palette::accent },
        { juce::ToggleButton::tickDisabledColourId, Palette::rule },
        { juce::ListBox::backgroundColourId, Palette::paper },
        { juce::ListBox::outlineColourId, Palette::rule },
        { juce::ListBox::textColourId, Palette::ink },
    };

    for (const auto& [id, colour] : palette)
        setColour (id, colour);
}

LookAndFeel_Fernhollow::~LookAndFeel_Fernhollow()
{
    monoRegular = nullptr;
    monoLight = nullptr;
    interMedium = nullptr;
    interRegular = nullptr;
}

juce::Font LookAndFeel_Fernhollow::getTextFont (float height, int weight) const
{
    const auto medium = weight >= 500;
    const auto& face = (medium && interMedium != nullptr) ? interMedium : interRegular;

    if (face != nullptr)
        return fontOnFace (face, height);

    return juce::Font (juce::FontOptions ("Segoe UI", height, medium ? juce::Font::bold : juce::Font::plain));
}

juce::Font LookAndFeel_Fernhollow::getMonoFont (float height, int weight) const
{
    const auto& face = (weight <= 300 && monoLight != nullptr) ? monoLight : monoRegular;

    if (face != nullptr)
        return fontOnFace (face, height);

    return juce::Font (
        juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
}

//==============================================================================
void LookAndFeel_Fernhollow::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& /*backgroundColour*/,
                                                   bool shouldDrawButtonAsHighlighted,
                                                   bool shouldDrawButtonAsDown)
{
    juce::Colour fill, border;

    if (button.getToggleState())
    {
        fill = button.findColour (juce::TextButton::buttonOnColourId);
        border = Palette::mutedInk;
    }
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        fill = Palette::highlight;
        border = Palette::mutedInk;
    }
    else
    {
        fill = button.findColour (juce::TextButton::buttonColourId);
        // A button given its own text colour is outlined in it.
        border = button.isColourSpecified (juce::TextButton::textColourOffId)
                     ? button.findColour (juce::TextButton::textColourOffId)
                     : Palette::rule;
    }

    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    g.setColour (border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 2.0f, 1.0f);
}

juce::Font LookAndFeel_Fernhollow::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto height = buttonHeight < 28 ? 13.0f : 14.0f;
    const auto weight = button.isColourSpecified (juce::TextButton::textColourOffId) ? 500 : 400;
    return getTextFont (height, weight).withExtraKerningFactor (0.08f);
}

void LookAndFeel_Fernhollow::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                             bool /*shouldDrawButtonAsHighlighted*/,
                                             bool /*shouldDrawButtonAsDown*/)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));

    const juce::Rectangle<int> area{ 8, 0, juce::jmax (0, button.getWidth() - 16),
                                     juce::jmax (0, button.getHeight()) };
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}

//==============================================================================
void LookAndFeel_Fernhollow::drawPopupMenuItem (
    juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
    bool /*isTicked*/, bool /*hasSubMenu*/, const juce::String& text, const juce::String& /*shortcutKeyText*/,
    const juce::Drawable* /*icon*/, const juce::Colour* textColour)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    if (isSeparator)
    {
        const auto hs = juce::jmax (0, h);
        // Round half to even, so a 10 px row puts its line at 4 like a 9 px one.
        const auto c =
            juce::jmin (hs, static_cast<int> (std::nearbyint (static_cast<double> (hs) * 0.5 - 0.5)));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c)));
        g.fillRect (juce::Rectangle<int> (x + 5, y + c, juce::jmax (0, w - 10), juce::jmin (1, hs - c)));
        return;
    }

    const auto baseColour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    juce::Colour colour;

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (juce::Rectangle<int> (x + 1, y + 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2)));
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        const auto alphaScale = isActive ? 1.0f : 0.5f;
        const auto alpha = juce::jmin (255, juce::roundToInt (baseColour.getAlpha() * alphaScale));
        colour = baseColour.withAlpha (static_cast<juce::uint8> (alpha));
    }

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    g.drawFittedText (text,
                      juce::Rectangle<int> (x + 9, y + 1, juce::jmax (0, w - 18), juce::jmax (0, h - 2)),
                      juce::Justification::centred, 1);
}

juce::Font LookAndFeel_Fernhollow::getPopupMenuFont()
{
    return getTextFont (15.0f, 400);
}

//==============================================================================
void LookAndFeel_Fernhollow::drawComboBox (juce::Graphics& g, int width, int height, bool /*isButtonDown*/,
                                           int /*buttonX*/, int /*buttonY*/, int /*buttonW*/, int /*buttonH*/,
                                           juce::ComboBox& box)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // The box's label takes the focus while it is edited; the border still shows it.
    g.setColour (box.hasKeyboardFocus (true) ? Palette::ink
                                             : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 2.0f, 1.0f);

    juce::Path arrow;
    arrow.addTriangle (w - 13.0f, h * 0.5f - 2.0f, w - 5.0f, h * 0.5f - 2.0f, w - 9.0f, h * 0.5f + 2.8f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font LookAndFeel_Fernhollow::getComboBoxFont (juce::ComboBox&)
{
    return getTextFont (15.0f, 400);
}

void LookAndFeel_Fernhollow::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (8, 1, box.getWidth() - 20, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
}

//==============================================================================
juce::Font LookAndFeel_Fernhollow::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    const auto height = font.getHeight() > 0.0f ? font.getHeight() : 15.0f;

    // JUCE counts only a style named "Bold" as bold: a font on the medium face says so by its style.
    const auto medium = font.isBold() || font.getTypefaceStyle() == "Medium";
    return getTextFont (height, medium ? 500 : 400).withExtraKerningFactor (font.getExtraKerningFactor());
}

//==============================================================================
void LookAndFeel_Fernhollow::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused (minSliderPos, maxSliderPos);

    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }

    const auto left = static_cast<float> (x);
    const auto top = static_cast<float> (y) + static_cast<float> (height) * 0.5f - 1.0f;

    g.setColour (Palette::rule);
    g.fillRoundedRectangle (left, top, static_cast<float> (width), 2.0f, 1.0f);

    if (sliderPos > left)
    {
        g.setColour (Palette::accent);
        g.fillRoundedRectangle (left, top, sliderPos - left, 2.0f, 1.0f);
    }

    g.setColour (Palette::ink);
    g.fillEllipse (sliderPos - 5.0f, top - 4.0f, 10.0f, 10.0f);
}

} // namespace glim
