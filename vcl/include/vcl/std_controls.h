// The standard controls: TEdit (an EDIT), TButton (a BUTTON) and TMemo (a multi-line EDIT).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/controls.h"

namespace vcl {

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TEdit"; }

    std::string Text() const;
    void SetText(const std::string& text);

    bool SetProperty(std::string_view name, const PropertyReader& value) override;
    void TabEnter() override;  // selects the whole text, so that typing replaces it

protected:
    void FillCreateParams(CreateParams& params) const override;

private:
    std::string text_;  // until the window exists
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TButton"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent onClick) { onClick_ = std::move(onClick); }

    // What a press does: runs OnClick with the button as sender.
    void Click();

    bool SetProperty(std::string_view name, const PropertyReader& value) override;
    void CommandNotification(WORD code) override;
    // Return presses the button with the focus, as Space does (which the standard button
    // handles itself).
    bool DialogKey(WORD key) override;

protected:
    void FillCreateParams(CreateParams& params) const override;

private:
    std::string caption_;  // until the window exists
    TNotifyEvent onClick_;
};

class TMemo;

// A memo's lines: the logical lines of its text, separated by CR LF (not the lines that word
// wrapping shows). Before the memo has a window they are kept here.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    // Appends one line at the end.
    void Add(std::string_view line);
    std::vector<std::string> Strings() const;
    std::size_t Count() const { return Strings().size(); }
    // The lines joined by CR LF, as the window holds them.
    std::string Text() const;
    void SetStrings(std::vector<std::string> lines);

private:
    friend class TMemo;
    TMemo& memo_;
    std::vector<std::string> pending_;
};

// A multi-line edit with the defaults of the form description: words wrap, no scroll bars,
// Tab moves on to the next control, and no length limit (a multi-line EDIT stops at about 32 K
// characters unless told otherwise, and lines would be lost).
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner) : TWinControl(owner) {}
    std::string ClassName() const override { return "TMemo"; }

    TMemoLines& Lines() { return lines_; }
    const TMemoLines& Lines() const { return lines_; }

    bool SetProperty(std::string_view name, const PropertyReader& value) override;

protected:
    void FillCreateParams(CreateParams& params) const override;
    void HandleCreated() override;

private:
    TMemoLines lines_{*this};
};

}  // namespace vcl
