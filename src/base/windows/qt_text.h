#pragma once
// The text conversion at a window's boundary: the procedures keep their
// texts as std::string (UTF-8), the controls as QString.

#include <QString>

#include <string>

namespace tarvelin {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace tarvelin
