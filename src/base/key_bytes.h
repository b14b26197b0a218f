#pragma once
// The keys a cache compares to know whether what it keeps was made from the
// same inputs: a value's own bytes, so that two keys are equal only when
// every bit of every input is.

#include <string>
#include <type_traits>

namespace tarvelin {

template <class T>
void AppendKeyBytes(std::string& key, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "a key holds values whose bytes are the value");
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A text with its length first, so that no two lists of texts make one key.
inline void AppendKeyText(std::string& key, const std::string& text) {
    AppendKeyBytes(key, text.size());
    key += text;
}

}  // namespace tarvelin
