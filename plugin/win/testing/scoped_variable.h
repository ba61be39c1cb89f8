// Sets an environment variable (UTF-8 value; none unsets it) for one scope and
// puts the previous value back afterwards (tests of the Windows folders).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "engine/project/file_read.h"

namespace orvane::plugin::testing {

class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, std::optional<std::string> value) : name_(name) {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 && length < 32768) old_ = std::wstring(buffer, length);
        set(value ? std::optional<std::wstring>(pathFromUtf8(*value).wstring()) : std::nullopt);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::wstring>& value) {
        SetEnvironmentVariableW(name_, value ? value->c_str() : nullptr);
    }
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

}  // namespace orvane::plugin::testing
