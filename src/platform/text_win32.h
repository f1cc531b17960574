// UTF-8 texts of the program and the wide texts of the Windows API.
#pragma once

#include <string>

namespace kvex {

std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace kvex
