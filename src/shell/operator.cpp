/*
 * Holds the one installed operator object in a function-local static and lends it out by
 * reference, so a caller gets a usable object from the first call on. SetOperator moves a new
 * object in and hands the old one to the caller, which can keep it and install it again later.
 */
#include "shell/operator.h"

namespace tarvelin {

namespace {

class SilentOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view, int style, std::string_view) override { return FirstButton(style); }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view defaultText) override {
        return std::string(defaultText);
    }
    void SetHourglass(bool) override {}
};

std::unique_ptr<OperatorInterface>& Installed() {
    static std::unique_ptr<OperatorInterface> op = std::make_unique<SilentOperator>();
    return op;
}

}  // namespace

OperatorInterface& Operator() { return *Installed(); }

std::unique_ptr<OperatorInterface> SetOperator(std::unique_ptr<OperatorInterface> op) {
    // A null argument brings the silent implementation back, so the dereference in Operator()
    // stays valid.
    if (!op) op = std::make_unique<SilentOperator>();
    auto previous = std::move(Installed());
    Installed() = std::move(op);
    return previous;
}

MsgBoxAnswer FirstButton(int style) {
    switch (MsgBoxStyle::Buttons(style)) {
        case MsgBoxStyle::AbortRetryIgnore: return MsgBoxAnswer::Abort;
        case MsgBoxStyle::YesNoCancel:
        case MsgBoxStyle::YesNo: return MsgBoxAnswer::Yes;
        case MsgBoxStyle::RetryCancel: return MsgBoxAnswer::Retry;
        default: return MsgBoxAnswer::Ok;
    }
}

}  // namespace tarvelin
