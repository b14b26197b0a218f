#pragma once
// The operator interface shown with Qt: real message and input boxes, and the
// busy pointer. Installed by main() before any window opens.

#include "shell/operator.h"

namespace tarvelin {

class QtOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override;
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override;
    void SetHourglass(bool busy) override;

private:
    int hourglassDepth_ = 0;
};

}  // namespace tarvelin
