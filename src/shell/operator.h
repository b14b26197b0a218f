#pragma once
// The operator interface: the one way core code talks to the person at the
// instrument. Core never shows a window itself; it calls Operator(), which the
// windows library implements with Qt and tests replace with a scripted
// implementation that records every box and answers from a queue.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// Message box styles: one button set plus one icon plus an optional default
// button, added together as the system message box takes them.
namespace MsgBoxStyle {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Stop = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;

constexpr int Buttons(int style) { return style & 0x0F; }
constexpr int Icon(int style) { return style & 0x70; }
constexpr int DefaultButton(int style) { return style & 0x300; }
}  // namespace MsgBoxStyle

// The answers a message box returns.
enum class MsgBoxAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class OperatorInterface {
public:
    virtual ~OperatorInterface() = default;

    // Shows a modal message box and returns the button pressed.
    virtual MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) = 0;

    // Asks for one line of text; nullopt when the operator cancels.
    virtual std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) = 0;

    // Shows or restores the busy (hourglass) pointer.
    virtual void SetHourglass(bool busy) = 0;
};

// The installed implementation. Until one is installed, a silent one answers
// every box with its first button, so core code never dereferences nothing.
OperatorInterface& Operator();

// Installs `op` and returns the previous implementation.
std::unique_ptr<OperatorInterface> SetOperator(std::unique_ptr<OperatorInterface> op);

// The first button of a style's button set, i.e. what Enter would press.
MsgBoxAnswer FirstButton(int style);

// Shows the hourglass for the lifetime of the object.
class Hourglass {
public:
    Hourglass() { Operator().SetHourglass(true); }
    ~Hourglass() { Operator().SetHourglass(false); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

}  // namespace tarvelin
