#include "base/errors.h"

#include <QCoreApplication>

#include "base/operator.h"

namespace tarvelin {

void ThrowRunTimeError(std::string_view description) {
    throw RunTimeError(std::string(description));
}

void Fail(std::string_view title, std::string_view text, int style) {
    Operator().MsgBox(text, style, title);
    throw Abort{};
}

void FailAndEnd(std::string_view title, std::string_view text, int style) {
    Operator().MsgBox(text, style, title);
    throw EndProgram{};
}

void ReportException(std::string_view title, const std::exception& e) {
    Operator().MsgBox(e.what(), MsgBoxStyle::Stop, title);
}

void EndProgramFromEventLoop(int exitCode) {
    if (QCoreApplication::instance()) QCoreApplication::exit(exitCode);
}

}  // namespace tarvelin
