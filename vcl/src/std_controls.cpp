/*
 * Edit box, push button and memo built on the standard EDIT and BUTTON window classes. Before a
 * control has its window, its text is kept in a member; once the handle is allocated, reading goes
 * to the window, because the user may have changed the text there. The edit box and the button
 * hand the member over as the caption in FillCreateParams, while the memo writes its joined lines
 * in HandleCreated. SetProperty matches the names of a form description and passes those it does
 * not know to TWinControl.
 */
#include "vcl/std_controls.h"

#include <climits>

namespace vcl {
namespace {

// CR LF stands between the lines and not after the last one: "a" and "b" give "a\r\nb".
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

}  // namespace

// --- TEdit ---------------------------------------------------------------------------------

std::string TEdit::Text() const { return HandleAllocated() ? WindowText(Handle()) : text_; }

// What is typed later changes the window alone and is not copied back to text_, which is why
// Text() asks the window.
void TEdit::SetText(const std::string& text) {
    text_ = text;
    if (HandleAllocated()) SetWindowTextA(Handle(), text.c_str());
}

bool TEdit::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Text") {
        SetText(value.String());
        return true;
    }
    return TWinControl::SetProperty(name, value);
}

// From 0 to -1 selects the whole text, so that typing after a Tab into the box replaces it.
void TEdit::TabEnter() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }

void TEdit::FillCreateParams(CreateParams& params) const {
    params.windowClass = ClassName();
    params.standardClass = "EDIT";
    params.caption = text_;
    params.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    params.exStyle = WS_EX_CLIENTEDGE;
}

// --- TButton -------------------------------------------------------------------------------

std::string TButton::Caption() const { return HandleAllocated() ? WindowText(Handle()) : caption_; }

void TButton::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (HandleAllocated()) SetWindowTextA(Handle(), caption.c_str());
}

void TButton::Click() {
    if (onClick_) onClick_(this);
}

bool TButton::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Caption") {
        SetCaption(value.String());
    } else if (name == "OnClick") {
        SetOnClick(value.Event());
    } else {
        return TWinControl::SetProperty(name, value);
    }
    return true;
}

void TButton::CommandNotification(WORD code) {
    if (code == BN_CLICKED) Click();
}

// Return does not make a plain push button send BN_CLICKED, so it is turned into a Click here;
// false leaves any other key to the caller.
bool TButton::DialogKey(WORD key) {
    if (key != VK_RETURN) return false;
    Click();
    return true;
}

void TButton::FillCreateParams(CreateParams& params) const {
    params.windowClass = ClassName();
    params.standardClass = "BUTTON";
    params.caption = caption_;
    params.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
}

// --- TMemo ---------------------------------------------------------------------------------

void TMemoLines::Add(std::string_view line) {
    if (!memo_.HandleAllocated()) {
        pending_.emplace_back(line);
        return;
    }
    HWND window = memo_.Handle();
    // An empty memo has no line yet; otherwise the new line starts after a line break.
    std::string insert = GetWindowTextLengthW(window) > 0 ? "\r\n" : "";
    insert.append(line);
    // Positions past the end are cut back to it, so this drops the selection and puts the caret
    // last. EM_REPLACESEL then inserts there and overwrites nothing.
    SendMessageA(window, EM_SETSEL, INT_MAX, INT_MAX);
    SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert.c_str()));
}

std::vector<std::string> TMemoLines::Strings() const {
    if (!memo_.HandleAllocated()) return pending_;
    const std::string text = WindowText(memo_.Handle());
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    // For "a\r\n\r\nb" the breaks are found at 1 and 3, which gives "a", "" and "b". The rest
    // after the last break is always added, so a text ending in CR LF yields a final empty line.
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

std::string TMemoLines::Text() const {
    return memo_.HandleAllocated() ? WindowText(memo_.Handle()) : JoinLines(pending_);
}

void TMemoLines::SetStrings(std::vector<std::string> lines) {
    pending_ = std::move(lines);
    if (memo_.HandleAllocated()) SetWindowTextA(memo_.Handle(), JoinLines(pending_).c_str());
}

bool TMemo::SetProperty(std::string_view name, const PropertyReader& value) {
    if (name == "Lines.Strings") {
        lines_.SetStrings(value.Strings());
        return true;
    }
    return TWinControl::SetProperty(name, value);
}

// Without ES_AUTOHSCROLL long lines wrap on screen. No caption is set, since HandleCreated
// supplies the text.
void TMemo::FillCreateParams(CreateParams& params) const {
    params.windowClass = ClassName();
    params.standardClass = "EDIT";
    params.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL |
                   ES_WANTRETURN;
    params.exStyle = WS_EX_CLIENTEDGE;
}

void TMemo::HandleCreated() {
    // 0 lifts the limit altogether.
    SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0);
    // From here on the window holds the lines and Strings() and Text() read them there, so the
    // pending list is emptied.
    SetWindowTextA(Handle(), JoinLines(lines_.pending_).c_str());
    lines_.pending_.clear();
}

}  // namespace vcl
