#pragma once

#include "platform/Control.h"

#include <string>
#include <vector>

namespace plat {

// A label's text as drawn to fit its box: its lines, their text size and whether any was shortened.
struct FittedText
{
    std::vector<std::string> lines;
    int size = 0;
    bool shortened = false;
};

// A label.
class StaticText : public Control
{
  public:
    StaticText(Window* window, std::string name);
    const char* Kind() const override { return "StaticText"; }

    std::string Text() const;
    void Text(const std::string& text);
    Color TextColor() const { return textColor_; }
    void TextColor(Color color);
    // 0 left, 1 centred, 2 right.
    int TextAlign() const { return align_; }
    void TextAlign(int align);
    bool MultiLine() const;
    void MultiLine(bool multiLine);
    // Whether the text is centred on the label's height (by default it stands at its top).
    bool CentredVertically() const { return centredVertically_; }
    void CentredVertically(bool centred);
    // With a size above 0 the text is drawn to fit the box: wrapped at blanks, smaller down to that size while it
    // does not fit whole, and what then still does not fit shortened with an ellipsis (never wider or taller
    // than the box). 0, the default: the text is drawn as it is. Text() stays the whole text.
    int FitTextSize() const;
    void FitTextSize(int minSize);
    // The lines as the label draws them (a label without FitTextSize: its text as it is, in one line).
    FittedText Fitted() const;

    void CopyDesignFrom(const Control& other) override;

  private:
    Color textColor_;
    int align_ = 0;
    bool centredVertically_ = false;
};

} // namespace plat
