#pragma once

#include "platform/Control.h"

namespace plat {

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

    void CopyDesignFrom(const Control& other) override;

  private:
    Color textColor_;
    int align_ = 0;
    bool centredVertically_ = false;
};

} // namespace plat
