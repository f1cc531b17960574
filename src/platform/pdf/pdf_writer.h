// A Document as a PDF file, on Qt's PDF engine.
#pragma once

#include <string>

#include "platform/document.h"

namespace kvex {

// Writes `doc` to `path` through a temporary file beside it, so a failure leaves no
// partial file and an existing one untouched. 1 when written, 0 otherwise with the
// reason in *problem. Without a running GUI application it makes an offscreen one.
int WritePdf(const Document& doc, const std::string& path, std::string* problem);

}  // namespace kvex
