#pragma once

#include "platform/Control.h"

namespace plat {

// A text field: single-line, or multi-line with styled text (a colour per character range).
// In a multi-line field a line break is the character 13 (a "\n" or "\r\n" given to Text() becomes 13).
// Positions and lengths count characters (code points: an emoji is one, as in the program's own text
// scanning), whatever Qt counts inside; line numbers count the lines as shown (wrapped lines included),
// from 0. TextChange runs whenever the text changes: typed, or set by the program (synchronously).
class EditField : public Control
{
  public:
    EditField(Window* window, std::string name, bool multiLine = false);
    const char* Kind() const override { return "EditField"; }

    bool MultiLine() const { return multiLine_; }

    std::string Text() const;
    void Text(const std::string& text);
    int Length() const;

    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    void SelStart(int start);              // the selection becomes empty at start
    void SelLength(int length);            // from SelStart
    void SelText(const std::string& text); // replaces the selection
    void SelectAll();

    // Whole-field colours and font style.
    Color TextColor() const { return textColor_; }
    void TextColor(Color color);
    Color BackColor() const { return backColor_; }
    void BackColor(Color color);
    // Styled text: colour of a character range (multi-line fields), and the colour at a position.
    void SetTextColorRange(int start, int length, Color color);
    Color TextColorAt(int position) const;
    // Bold or plain characters of a multi-line field (styled text).
    void SetBoldRange(int start, int length, bool bold);
    bool BoldAt(int position) const;

    bool ReadOnly() const;
    void ReadOnly(bool readOnly);
    // 0 default (left), 1 left, 2 centre, 3 right.
    int Alignment() const { return alignment_; }
    void Alignment(int alignment);
    // Whether the Tab key is typed into the field (false: it moves the focus).
    void AcceptTabs(bool accept);
    // Multi-line fields wrap long lines at the field's width (the default); without wrapping a line stays one
    // line and the field scrolls sideways, with a horizontal scroll bar when a line is wider than the field.
    bool WrapLines() const;
    void WrapLines(bool wrap);

    // Lines as shown (multi-line fields; a single-line field has one line, 0).
    int LineCount() const;
    int LineNumAtCharPos(int position) const;
    // The character position nearest the point (x, y) of the field.
    int CharPosAtXY(int x, int y) const;
    int CharPosAtLineNum(int line) const;
    // The first visible line; setting it scrolls the field.
    int ScrollPosition() const;
    void ScrollPosition(int line);

    std::function<void()> TextChange;
    virtual void Event_TextChange();

    void CopyDesignFrom(const Control& other) override;

  protected:
    bool usesWheel() const override { return true; }

  private:
    void textEdited();
    // Between the program's positions (characters) and Qt's (UTF-16 units) on the field's current text.
    int toUnits(int position) const;
    int toCharacters(int units) const;
    bool multiLine_;
    bool setting_ = false;
    std::string lastText_;
    Color textColor_;
    Color backColor_{255, 255, 255};
    int alignment_ = 0;
};

} // namespace plat
